// Files that are not regular files (devices such as /dev/null or a terminal, pipes): written
// to as they are, never replaced or read through.
#pragma once

#include <QByteArray>
#include <QString>

namespace velmo {

// True when the native path names an existing entry that is neither a regular file nor a folder.
bool IsDeviceOrPipe(const QString &nativePath);

// Writes the bytes to such an entry; a pipe without a reader fails at once (ENXIO) instead of
// blocking. Returns 0 or errno.
int WriteToDevice(const QString &nativePath, const QByteArray &bytes);

} // namespace velmo
