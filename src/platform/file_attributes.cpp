// Attribute bits on Linux: write bits for read-only, the name or an xattr for hidden, the xattr
// for system and for a cleared archive bit (stored with the modification time it was cleared at).
#include "file_attributes.h"

#include "file_ops.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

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

namespace {

// The bits of a file from its status, its name and its stored xattr (n < 0: none).
int attributesOf(const struct stat &st, bool dotName, const char *stored, ssize_t n)
{
    int bits = 0;
    if (S_ISDIR(st.st_mode))
        bits |= Attr::Folder;
    if (!(st.st_mode & S_IWUSR))
        bits |= Attr::ReadOnly;
    if (dotName)
        bits |= Attr::Hidden;
    bool archive = true;
    if (n > 0) {
        const Stored s = parseStored(stored, n);
        bits |= s.bits;
        archive = !(s.archiveCleared && s.sec == st.st_mtim.tv_sec && s.nsec == st.st_mtim.tv_nsec);
    }
    if (archive)
        bits |= Attr::Archive;
    return bits;
}

// getxattrat (Linux 6.13): an xattr of a name inside an open folder. The call's number is the
// same on every architecture that has it; older kernels answer ENOSYS.
#ifndef SYS_getxattrat
#define SYS_getxattrat 464
#endif
struct XattrArgs {
    quint64 value;
    quint32 size;
    quint32 flags;
};

ssize_t getXattrAt(const FolderHandle &folder, const QByteArray &name, char *buffer, size_t size)
{
    static std::atomic<bool> available{true};
    if (available.load(std::memory_order_relaxed)) {
        XattrArgs args{quint64(quintptr(buffer)), quint32(size), 0};
        const long n = ::syscall(SYS_getxattrat, folder.descriptor(), name.constData(), 0, kAttributeXattr, &args,
                                 sizeof args);
        if (n >= 0 || (errno != ENOSYS && errno != EINVAL))
            return ssize_t(n);
        available.store(false, std::memory_order_relaxed);
    }
    return ::getxattr(folder.pathOf(name).constData(), kAttributeXattr, buffer, size);
}

} // namespace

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
    char buffer[64];
    const ssize_t n = ::getxattr(path.constData(), kAttributeXattr, buffer, sizeof buffer);
    return attributesOf(st, isDotName(path), buffer, n);
}

int ReadAttributes(const FolderHandle &folder, const QByteArray &name, int *error, qint64 *mtimeSec)
{
    struct stat st;
    if (!folder.isOpen() || ::fstatat(folder.descriptor(), name.constData(), &st, 0) != 0) {
        if (error)
            *error = folder.isOpen() ? errno : folder.error();
        return -1;
    }
    if (mtimeSec)
        *mtimeSec = st.st_mtim.tv_sec;
    char buffer[64];
    const ssize_t n = getXattrAt(folder, name, buffer, sizeof buffer);
    return attributesOf(st, name.startsWith('.'), buffer, n);
}

int ListedFileAttributes(const FolderHandle &folder, const QByteArray &name, bool *readOnlyKnown)
{
    if (!folder.isOpen())
        return -1;
    char buffer[64];
    const ssize_t n = getXattrAt(folder, name, buffer, sizeof buffer);
    const int dot = name.startsWith('.') ? Attr::Hidden : 0;
    // No xattr, or one without a cleared archive bit: the xattr tells all but read-only. That
    // it could be read also tells that the name still leads to a file.
    if (n < 0 && errno == ENODATA) {
        *readOnlyKnown = false;
        return Attr::Archive | dot;
    }
    if (n > 0) {
        const Stored s = parseStored(buffer, n);
        if (!s.archiveCleared) {
            *readOnlyKnown = false;
            return s.bits | Attr::Archive | dot;
        }
    }
    *readOnlyKnown = true;
    return ReadAttributes(folder, name);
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
