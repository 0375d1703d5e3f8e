// Attribute bits on Linux: write bits for read-only, the name or an xattr for hidden, the xattr
// for system and for a cleared archive bit (stored with the modification time it was cleared at).
#include "file_attributes.h"

#include <QFile>

#include <cerrno>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace velmo {

namespace {

struct Stored {
    int bits = 0;            // Hidden | System
    bool archiveCleared = false;
    qint64 sec = 0;
    qint64 nsec = 0;
};

// Format: "<bits>" or "<bits>;<sec>.<nsec>" (archive cleared at that modification time).
Stored parseStored(const char *data, ssize_t size)
{
    Stored s;
    const QByteArray text(data, size);
    const qsizetype semi = text.indexOf(';');
    s.bits = text.left(semi < 0 ? text.size() : semi).toInt() & (Attr::Hidden | Attr::System);
    if (semi >= 0) {
        const QByteArray stamp = text.mid(semi + 1);
        const qsizetype dot = stamp.indexOf('.');
        bool okSec = false, okNsec = true;
        s.sec = stamp.left(dot < 0 ? stamp.size() : dot).toLongLong(&okSec);
        if (dot >= 0)
            s.nsec = stamp.mid(dot + 1).toLongLong(&okNsec);
        s.archiveCleared = okSec && okNsec;
    }
    return s;
}

bool isDotName(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return path.size() > slash + 1 && path[slash + 1] == '.';
}

bool notSupported(int e)
{
    return e == ENOTSUP || e == EOPNOTSUPP;
}

} // namespace

QByteArray AttributeXattr(int bits, bool dotName, qint64 mtimeSec, qint64 mtimeNsec)
{
    int stored = bits & Attr::System;
    if ((bits & Attr::Hidden) && !dotName)
        stored |= Attr::Hidden;
    const bool cleared = !(bits & Attr::Archive);
    if (stored == 0 && !cleared)
        return {};
    QByteArray value = QByteArray::number(stored);
    if (cleared)
        value += ';' + QByteArray::number(mtimeSec) + '.' + QByteArray::number(mtimeNsec);
    return value;
}

int ReadAttributes(const QString &nativePath, int *error, qint64 *mtimeSec)
{
    const QByteArray path = QFile::encodeName(nativePath);
    struct stat st;
    if (::stat(path.constData(), &st) != 0) {
        if (error)
            *error = errno;
        return -1;
    }
    if (mtimeSec)
        *mtimeSec = st.st_mtim.tv_sec;
    int bits = 0;
    if (S_ISDIR(st.st_mode))
        bits |= Attr::Folder;
    if (!(st.st_mode & S_IWUSR))
        bits |= Attr::ReadOnly;
    if (isDotName(path))
        bits |= Attr::Hidden;
    char buffer[64];
    const ssize_t n = ::getxattr(path.constData(), kAttributeXattr, buffer, sizeof buffer);
    bool archive = true;
    if (n > 0) {
        const Stored s = parseStored(buffer, n);
        bits |= s.bits;
        archive = !(s.archiveCleared && s.sec == st.st_mtim.tv_sec && s.nsec == st.st_mtim.tv_nsec);
    }
    if (archive)
        bits |= Attr::Archive;
    return bits;
}

int WriteAttributes(const QString &nativePath, int bits)
{
    const QByteArray path = QFile::encodeName(nativePath);
    struct stat st;
    if (::stat(path.constData(), &st) != 0)
        return errno;
    const bool readOnly = bits & Attr::ReadOnly;
    mode_t mode = st.st_mode & 07777;
    if (readOnly)
        mode &= ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH);
    else if (!(mode & S_IWUSR))
        mode |= S_IWUSR;
    const bool chmodNeeded = mode != (st.st_mode & 07777);
    // A read-only file refuses xattr changes to its owner: unlock first, lock last.
    if (chmodNeeded && !readOnly && ::chmod(path.constData(), mode) != 0)
        return errno;

    const QByteArray value = AttributeXattr(bits, isDotName(path), st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    int result = 0;
    if (value.isEmpty()) {
        if (::removexattr(path.constData(), kAttributeXattr) != 0 && errno != ENODATA && !notSupported(errno))
            result = errno;
    } else if (::setxattr(path.constData(), kAttributeXattr, value.constData(), size_t(value.size()), 0) != 0) {
        const int e = errno;
        const bool needsStore = (bits & Attr::System) || ((bits & Attr::Hidden) && !isDotName(path));
        // Without user xattrs the archive bit simply stays set; hidden and system cannot be kept.
        if (!notSupported(e) || needsStore)
            result = e;
    }
    if (chmodNeeded && readOnly && ::chmod(path.constData(), mode) != 0 && result == 0)
        result = errno;
    return result;
}

} // namespace velmo
