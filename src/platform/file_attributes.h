// File attributes as scripts know them (read-only 1, hidden 2, system 4, folder 16, archive 32),
// kept on Linux in the write bits, the name and the extended attribute "user.velmo.attr".
#pragma once

#include <QByteArray>
#include <QString>

namespace velmo {

class FolderHandle;

namespace Attr {
enum : int { Normal = 0, ReadOnly = 1, Hidden = 2, System = 4, Folder = 16, Archive = 32 };
}

// Bits of a native path (links followed); -1 when it cannot be read, with errno in *error.
// Read-only: no owner write bit. Hidden: a dot-name or the stored bit. Archive: set unless it
// was cleared while the file had its current modification time (so a write sets it again).
int ReadAttributes(const QString &nativePath, int *error = nullptr, qint64 *mtimeSec = nullptr);
// The same for a name (native bytes) inside an open folder, without a walk along the whole path.
int ReadAttributes(const FolderHandle &folder, const QByteArray &name, int *error = nullptr,
                   qint64 *mtimeSec = nullptr);

// For a name that a listing gave as a file, where neither the read-only bit nor the time is
// wanted: the bits from the stored xattr alone, without a status call where it tells all
// (then *readOnlyKnown is false and the bit is left out). -1 when the name is gone.
int ListedFileAttributes(const FolderHandle &folder, const QByteArray &name, bool *readOnlyKnown);

// Gives the path the bits ReadOnly, Hidden, System and Archive (Folder is ignored); 0 or errno.
// Where the file system keeps no user xattrs, archive stays set and hidden or system cannot be
// set (ENOTSUP). A dot-name stays hidden whatever the bits say.
int WriteAttributes(const QString &nativePath, int bits);

// The xattr text that keeps bits for a file with this name and modification time; empty when
// nothing needs keeping (a normal file with archive set). Used where a copy sets it on a new file.
QByteArray AttributeXattr(int bits, bool dotName, qint64 mtimeSec, qint64 mtimeNsec);

// Name of the extended attribute.
inline constexpr char kAttributeXattr[] = "user.velmo.attr";

} // namespace velmo
