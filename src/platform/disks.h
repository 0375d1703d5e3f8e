// Drives as scripts ask about them: the file system that holds a folder, with its label, the
// drive-type number (2 removable, 3 fixed, 4 network, 5 CD-ROM, 6 RAM disk, 1 unknown) and sizes.
#pragma once

#include <QString>

namespace velmo {

struct DiskInfo {
    bool valid = false;   // false: the folder does not resolve to a mounted file system
    QString label;        // empty when the volume has none
    int type = 1;
    qint64 total = 0;     // bytes
    qint64 available = 0; // bytes free for this user
};

// The file system that holds a native folder.
DiskInfo QueryDisk(const QString &nativeFolder);

} // namespace velmo
