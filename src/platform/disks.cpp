// Drive facts from QStorageInfo, the file-system type and the block device's "removable" flag.
#include "disks.h"

#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

namespace velmo {

namespace {

// Maps the file-system type to the drive-type number: RAM and optical types first, then network
// ones; otherwise the block device's removable flag decides between 2 and 3.
int typeOf(const QStorageInfo &info)
{
    const QByteArray fs = info.fileSystemType().toLower();
    if (fs == "tmpfs" || fs == "ramfs")
        return 6;
    if (fs == "iso9660" || fs == "udf")
        return 5;
    if (fs.startsWith("nfs") || fs == "cifs" || fs == "smb3" || fs == "smbfs" || fs == "sshfs" || fs == "fuse.sshfs")
        return 4;
    // /dev/sdb1 -> /sys/class/block/sdb1; a partition's "removable" sits with its disk.
    const QString device = QFileInfo(QString::fromLocal8Bit(info.device())).fileName();
    if (!device.isEmpty()) {
        const QString block = QFileInfo(QStringLiteral("/sys/class/block/") + device).canonicalFilePath();
        if (!block.isEmpty()) {
            for (const QString &candidate : {block + QStringLiteral("/removable"), block + QStringLiteral("/../removable")}) {
                QFile f(candidate);
                // The first flag file that opens decides: "1" gives removable, anything else gives
                // fixed.
                if (f.open(QIODevice::ReadOnly))
                    return f.read(1) == "1" ? 2 : 3;
            }
        }
    }
    // No device name, no sysfs entry or no readable flag: treated as fixed.
    return 3;
}

} // namespace

DiskInfo QueryDisk(const QString &nativeFolder)
{
    DiskInfo disk;
    // A missing folder or an unready mount returns the defaults: invalid, type 1, both sizes 0.
    if (nativeFolder.isEmpty() || !QFileInfo::exists(nativeFolder))
        return disk;
    const QStorageInfo info(nativeFolder);
    if (!info.isValid() || !info.isReady())
        return disk;
    disk.valid = true;
    disk.label = info.name();
    disk.type = typeOf(info);
    disk.total = info.bytesTotal();
    disk.available = info.bytesAvailable();
    return disk;
}

} // namespace velmo
