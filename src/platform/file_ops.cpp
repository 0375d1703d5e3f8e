// File-system work of the file commands on POSIX calls, so that every failure keeps its errno.
#include "file_ops.h"

#include "file_attributes.h"

#include <QAtomicInteger>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace velmo {

namespace {

// Reads until `size` bytes are in or the file ends (offset < 0: from the current position);
// `done` tells how many came. 0 or errno.
int readFull(int fd, char *data, qint64 size, qint64 &done, qint64 offset = -1)
{
    done = 0;
    while (done < size) {
        const ssize_t n = offset < 0 ? ::read(fd, data + done, size_t(size - done))
                                     : ::pread(fd, data + done, size_t(size - done), off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            break;
        done += n;
    }
    return 0;
}

// Writes all `size` bytes (offset < 0: at the current position). 0 or errno.
int writeFull(int fd, const char *data, qint64 size, qint64 offset = -1)
{
    for (qint64 done = 0; done < size;) {
        const ssize_t n = offset < 0 ? ::write(fd, data + done, size_t(size - done))
                                     : ::pwrite(fd, data + done, size_t(size - done), off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        done += n;
    }
    return 0;
}

class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return m_fd; }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    // Closes and reports a delayed write error (network file systems report them here).
    int close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd >= 0 && ::close(fd) != 0 ? errno : 0;
    }

private:
    int m_fd;
};

QString folderOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return QStringLiteral(".");
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

QString nameOf(const QString &path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

// Copies size bytes from in to out (fewer when the source shrinks meanwhile); the kernel moves
// the data where it can, else 1 MiB blocks go through a buffer.
int copyData(int in, int out, qint64 size, qint64 &total)
{
    total = 0;
    bool kernelCopy = true;
    QByteArray buffer;
    while (total < size) {
        ssize_t n;
        if (kernelCopy) {
            n = ::copy_file_range(in, nullptr, out, nullptr, size_t(qMin<qint64>(size - total, qint64(1) << 30)), 0);
            if (n < 0 && total == 0
                && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL || errno == EBADF)) {
                kernelCopy = false;
                continue;
            }
        } else {
            if (buffer.isEmpty())
                buffer.resize(int(qMin<qint64>(size, 1 << 20)));
            n = ::read(in, buffer.data(), size_t(qMin<qint64>(buffer.size(), size - total)));
            if (n > 0) {
                if (const int e = writeFull(out, buffer.constData(), n))
                    return e;
            }
        }
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return 0;
        total += n;
    }
    return 0;
}

// The process's umask, read once without changing it.
mode_t currentUmask()
{
    static const mode_t mask = [] {
        QFile status(QStringLiteral("/proc/self/status"));
        if (status.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : status.readAll().split('\n')) {
                if (line.startsWith("Umask:"))
                    return mode_t(line.mid(6).trimmed().toUInt(nullptr, 8));
            }
        }
        return mode_t(022);
    }();
    return mask;
}

// A hint cut to at most 64 bytes without splitting a UTF-8 sequence.
QByteArray shortHint(const QByteArray &hint)
{
    if (hint.size() <= 64)
        return hint;
    qsizetype n = 64;
    while (n > 0 && (uchar(hint[n]) & 0xC0) == 0x80)
        --n;
    return hint.left(n);
}

// Creates a new hidden name (O_EXCL) in the folder dirFd, named prefix + "." + hint + a stamp;
// the open descriptor, or -errno. name receives prefix + the new name.
int openTemporaryAt(int dirFd, const QByteArray &prefix, const QByteArray &hint, mode_t mode, QByteArray &name)
{
    static QAtomicInteger<quint32> counter = 0;
    static const quint64 pid = quint64(::getpid());
    const QByteArray head = prefix + '.' + shortHint(hint) + ".velmo-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        const quint64 stamp = quint64(QDateTime::currentMSecsSinceEpoch()) * 1000003u + pid * 7919u
                              + counter.fetchAndAddRelaxed(1);
        name = head + QByteArray::number(stamp % 0xFFFFFFFFull, 36);
        const int fd = ::openat(dirFd, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST)
            return -errno;
    }
    return -EEXIST;
}

// The same for a folder path; path receives the whole native path of the new file.
int openTemporary(const QString &folder, const QString &hint, mode_t mode, QString &path)
{
    QByteArray prefix = QFile::encodeName(folder);
    if (!prefix.endsWith('/'))
        prefix += '/';
    QByteArray name;
    const int fd = openTemporaryAt(AT_FDCWD, prefix, QFile::encodeName(hint), mode, name);
    path = fd >= 0 ? QFile::decodeName(name) : QString();
    return fd;
}

} // namespace

QString CreateTemporaryIn(const QString &folder, const QString &hint, int *error)
{
    QString path;
    const int fd = openTemporary(folder, hint, 0600, path);
    if (fd < 0) {
        if (error)
            *error = -fd;
        return {};
    }
    ::close(fd);
    return path;
}

namespace {

// EACCES when path names an existing file whose attributes say read-only.
int refuseReadOnly(const QByteArray &path)
{
    struct stat st;
    if (::stat(path.constData(), &st) == 0 && !S_ISDIR(st.st_mode) && !(st.st_mode & S_IWUSR))
        return EACCES;
    return 0;
}

// Opens an existing file with flags and reads its status; 0 or errno (EISDIR for a folder).
int openFile(const QString &path, int flags, Fd &fd, struct stat &st)
{
    fd.reset(::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC));
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0)
        return errno;
    return S_ISDIR(st.st_mode) ? EISDIR : 0;
}

} // namespace

ReplacingWriter::~ReplacingWriter()
{
    discard();
}

void ReplacingWriter::discard()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_temp.isEmpty())
        ::unlink(QFile::encodeName(m_temp).constData());
    m_temp.clear();
}

namespace {

// The kernel's rule for links in shared folders (fs.protected_symlinks): in a sticky,
// world-writable folder a link is followed only when it belongs to the follower or to the
// folder's owner. Checked here too, since the rule may be switched off.
bool plantedLink(const QByteArray &path, const struct stat &link)
{
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
    struct stat st;
    if (::stat(folder.constData(), &st) != 0)
        return true;
    const bool shared = (st.st_mode & S_ISVTX) && (st.st_mode & S_IWOTH);
    return shared && link.st_uid != ::geteuid() && link.st_uid != st.st_uid;
}

} // namespace

int WriteTargetOf(const QString &path, QString &target)
{
    target = path;
    const QByteArray p = QFile::encodeName(path);
    if (p.contains('\0'))
        return EINVAL;
    struct stat st;
    if (::lstat(p.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
        return 0;
    if (plantedLink(p, st))
        return EACCES;
    // Opened through the link by the kernel itself, so its own protection applies as well.
    Fd fd(::open(p.constData(), O_PATH | O_CLOEXEC));
    if (fd.get() < 0)
        return errno == ENOENT ? 0 : errno; // a dangling link is replaced by the file
    char self[40];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd.get());
    QByteArray resolved(PATH_MAX, Qt::Uninitialized);
    const ssize_t n = ::readlink(self, resolved.data(), size_t(resolved.size()));
    if (n > 0 && n < resolved.size() && resolved.startsWith('/')) {
        resolved.truncate(n);
    } else if (char *r = ::realpath(p.constData(), nullptr)) {
        resolved = r;
        std::free(r);
    } else {
        return errno;
    }
    target = QFile::decodeName(resolved);
    return 0;
}

int OpenForWrite(const QString &path, int flags, unsigned mode)
{
    const QByteArray p = QFile::encodeName(path);
    if (p.contains('\0'))
        return -EINVAL;
    const int fd = ::open(p.constData(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0 || errno != ELOOP || (flags & O_NOFOLLOW))
        return fd >= 0 ? fd : -errno;
    struct stat st;
    if (::lstat(p.constData(), &st) == 0 && S_ISLNK(st.st_mode) && plantedLink(p, st))
        return -EACCES;
    const int through = ::open(p.constData(), flags | O_CLOEXEC, mode);
    return through >= 0 ? through : -errno;
}

int ReplacingWriter::open()
{
    if ((m_error = WriteTargetOf(m_target, m_target)))
        return m_error;
    const QByteArray target = QFile::encodeName(m_target);
    if ((m_error = refuseReadOnly(target)))
        return m_error;
    const int fd = openTemporary(folderOf(m_target), nameOf(m_target), 0666, m_temp);
    if (fd < 0) {
        m_temp.clear();
        return m_error = -fd;
    }
    m_fd = fd;
    struct stat st;
    if (::stat(target.constData(), &st) == 0) {
        ::fchmod(m_fd, st.st_mode & 07777);
        char value[64];
        const ssize_t n = ::getxattr(target.constData(), kAttributeXattr, value, sizeof value);
        if (n > 0)
            ::fsetxattr(m_fd, kAttributeXattr, value, size_t(n), 0);
    }
    return 0;
}

int ReplacingWriter::write(const char *data, qint64 size)
{
    if (m_error)
        return m_error;
    if (m_fd < 0)
        return m_error = EBADF;
    return m_error = writeFull(m_fd, data, size);
}

int ReplacingWriter::commit()
{
    if (!m_error && m_fd < 0)
        m_error = EBADF;
    // The data must be on the disk before the name moves to it: else a crash right after the
    // rename can leave the name on an empty file, and some file systems report a full disk or
    // an I/O error only here.
    if (!m_error && ::fdatasync(m_fd) != 0 && errno != EINVAL)
        m_error = errno;
    if (!m_error) {
        const int fd = m_fd;
        m_fd = -1;
        if (::close(fd) != 0)
            m_error = errno;
    }
    if (!m_error
        && ::rename(QFile::encodeName(m_temp).constData(), QFile::encodeName(m_target).constData()) != 0)
        m_error = errno;
    if (m_error) {
        discard();
        return m_error;
    }
    m_temp.clear();
    return 0;
}

int CommitFile(const QString &path, const QByteArray &bytes, int mode)
{
    ReplacingWriter out(path);
    if (const int e = out.open())
        return e;
    if (mode >= 0 && ::fchmod(out.descriptor(), mode_t(mode)) != 0)
        return errno;
    out.write(bytes);
    return out.commit();
}

FileLock::Result FileLock::acquire(const QString &path, bool create, int *error)
{
    const QByteArray p = QFile::encodeName(path);
    int dummy = 0;
    int &e = error ? *error : dummy;
    e = 0;
    for (int attempt = 0; attempt < 10000; ++attempt) {
        release();
        m_created = false;
        // Without waiting (a pipe), and never through a link.
        m_fd = ::open(p.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (m_fd < 0 && errno == ENOENT) {
            if (!create)
                return Result::Missing;
            m_fd = ::open(p.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (m_fd < 0 && errno == EEXIST)
                continue;
            m_created = m_fd >= 0;
        }
        struct stat st;
        if (m_fd < 0 || ::fstat(m_fd, &st) != 0) {
            e = errno;
            release();
            return Result::Failed;
        }
        if (!S_ISREG(st.st_mode)) {
            e = S_ISDIR(st.st_mode) ? EISDIR : ENXIO;
            release();
            return Result::Failed;
        }
        while (::flock(m_fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                e = errno;
                release();
                return Result::Failed;
            }
        }
        struct stat now;
        if (::lstat(p.constData(), &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino
            && ::fstat(m_fd, &st) == 0) {
            m_size = st.st_size;
            m_writable = st.st_mode & S_IWUSR;
            m_dev = st.st_dev;
            m_ino = st.st_ino;
            return Result::Locked;
        }
    }
    release();
    e = EBUSY;
    return Result::Failed;
}

void FileLock::release()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void IgnoreFileSizeSignal()
{
    ::signal(SIGXFSZ, SIG_IGN);
}

int ReadWholeFile(const QString &path, QByteArray &bytes)
{
    bytes.clear();
    Fd fd;
    struct stat st;
    if (const int e = openFile(path, O_RDONLY, fd, st))
        return e;
    bytes.resize(qsizetype(st.st_size));
    qint64 done = 0;
    for (;;) {
        if (done == bytes.size())
            bytes.resize(bytes.size() + 65536); // the file grew, or reports no size
        const ssize_t n = ::read(fd.get(), bytes.data() + done, size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int e = errno;
            bytes.clear();
            return e;
        }
        if (n == 0)
            break;
        done += n;
    }
    bytes.resize(qsizetype(done));
    return 0;
}

int AppendToFile(const QString &path, const QByteArray &bytes)
{
    const QByteArray p = QFile::encodeName(path);
    if (const int e = refuseReadOnly(p))
        return e;
    const int opened = OpenForWrite(path, O_WRONLY | O_APPEND);
    if (opened < 0)
        return -opened;
    Fd fd(opened);
    struct stat st;
    if (::fstat(fd.get(), &st) != 0)
        return errno;
    if (S_ISDIR(st.st_mode))
        return EISDIR;
    if (const int e = writeFull(fd.get(), bytes.constData(), bytes.size())) {
        [[maybe_unused]] const int cut = ::ftruncate(fd.get(), st.st_size); // no half line stays behind
        return e;
    }
    return fd.close();
}

int WriteAtOffset(const QString &path, qint64 offset, const QByteArray &bytes)
{
    const QByteArray p = QFile::encodeName(path);
    if (const int e = refuseReadOnly(p))
        return e;
    const int opened = OpenForWrite(path, O_WRONLY);
    if (opened < 0)
        return -opened;
    Fd fd(opened);
    if (const int e = writeFull(fd.get(), bytes.constData(), bytes.size(), offset))
        return e;
    return fd.close();
}

int ReadAtOffset(const QString &path, qint64 offset, qint64 size, QByteArray &bytes, qint64 *fileSize)
{
    bytes.clear();
    Fd fd;
    struct stat st;
    if (const int e = openFile(path, O_RDONLY, fd, st))
        return e;
    if (fileSize)
        *fileSize = st.st_size;
    bytes.resize(qsizetype(qMax<qint64>(0, size)));
    qint64 done = 0;
    if (const int e = readFull(fd.get(), bytes.data(), bytes.size(), done, offset))
        return e;
    bytes.resize(qsizetype(done));
    return 0;
}

FolderHandle::FolderHandle(const QString &folder) : m_path(QFile::encodeName(folder))
{
    if (m_path.isEmpty()) {
        m_error = ENOENT; // no folder at all (an unmapped drive)
        return;
    }
    while (m_path.size() > 1 && m_path.endsWith('/'))
        m_path.chop(1);
    m_fd = ::open(m_path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    m_error = m_fd >= 0 ? 0 : errno;
}

FolderHandle::FolderHandle(const FolderHandle &parent, const QByteArray &name) : m_path(parent.pathOf(name))
{
    if (!parent.isOpen()) {
        m_error = parent.error() ? parent.error() : ENOENT;
        return;
    }
    m_fd = ::openat(parent.descriptor(), name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    m_error = m_fd >= 0 ? 0 : errno;
}

FolderHandle::~FolderHandle()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QByteArray FolderHandle::pathOf(const QByteArray &name) const
{
    return m_path.endsWith('/') ? m_path + name : m_path + '/' + name;
}

namespace {

// Gives the unnamed file fd the name in the folder dirFd. Through the descriptor itself where
// the kernel lets its opener do that, else through /proc/self/fd. 0 or errno.
int nameAnonymous(int fd, int dirFd, const char *name)
{
    static std::atomic<bool> emptyPath{true};
    if (emptyPath.load(std::memory_order_relaxed)) {
        if (::linkat(fd, "", dirFd, name, AT_EMPTY_PATH) == 0)
            return 0;
        if (errno != ENOENT && errno != EPERM && errno != EINVAL)
            return errno;
    }
    char self[40];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    if (::linkat(AT_FDCWD, self, dirFd, name, AT_SYMLINK_FOLLOW) != 0)
        return errno;
    emptyPath.store(false, std::memory_order_relaxed); // older kernels want a capability for it
    return 0;
}

// Files up to this size go through one buffer in one read and one write; for a few KiB that is
// cheaper than the kernel's splice behind copy_file_range.
constexpr qint64 kSmallFile = 64 * 1024;

// Copies a small file of size bytes (fewer when it shrinks meanwhile); 0 or errno.
int copySmall(int in, int out, qint64 size, qint64 &total)
{
    alignas(64) char buffer[kSmallFile];
    if (const int e = readFull(in, buffer, size, total))
        return e;
    return writeFull(out, buffer, total);
}

} // namespace

int CopyFileSafely(const FolderHandle &sourceFolder, const QByteArray &sourceName, const FolderHandle &targetFolder,
                   const QByteArray &targetName, const CopyOptions &options)
{
    if (!sourceFolder.isOpen())
        return sourceFolder.error() ? sourceFolder.error() : ENOENT;
    // Without waiting: opening a pipe that nobody writes would block for good.
    Fd in(::openat(sourceFolder.descriptor(), sourceName.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat st;
    if (in.get() < 0 || ::fstat(in.get(), &st) != 0)
        return errno;
    if (S_ISDIR(st.st_mode))
        return EISDIR;
    // A pipe or socket has no content to copy, only a stream that may never end.
    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))
        return ENXIO;
    ::fcntl(in.get(), F_SETFL, ::fcntl(in.get(), F_GETFL) & ~O_NONBLOCK);
    if (!targetFolder.isOpen())
        return targetFolder.error() ? targetFolder.error() : ENOENT;

    // Where the new file goes: the target's folder and name, or, when the target is a link, the
    // file it points to (a link is written through, so the link stays).
    int dirFd = targetFolder.descriptor();
    QByteArray name = targetName;
    std::optional<FolderHandle> linkedFolder;
    struct stat existing;
    bool exists = false;
    if (options.mayExist && ::fstatat(dirFd, name.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
        exists = true;
        if (S_ISLNK(existing.st_mode)) {
            exists = false;
            QString through;
            if (const int e = WriteTargetOf(QFile::decodeName(targetFolder.pathOf(name)), through))
                return e;
            const QByteArray r = QFile::encodeName(through);
            if (r != targetFolder.pathOf(name)) {
                const qsizetype slash = r.lastIndexOf('/');
                linkedFolder.emplace(QFile::decodeName(slash == 0 ? QByteArray("/") : r.left(slash)));
                if (linkedFolder->isOpen()) {
                    dirFd = linkedFolder->descriptor();
                    name = r.mid(slash + 1);
                    exists = ::fstatat(dirFd, name.constData(), &existing, 0) == 0;
                }
            }
        }
    }
    if (exists) {
        if (S_ISDIR(existing.st_mode))
            return EISDIR;
        if (!(existing.st_mode & S_IWUSR))
            return EACCES; // read-only, also for root
        // A file onto itself is refused as the original system refuses it; a move would
        // otherwise delete the only copy.
        if (existing.st_dev == st.st_dev && existing.st_ino == st.st_ino)
            return EACCES;
    }

    // Created with the source's mode where the umask lets it through, so no chmod follows; a
    // read-only mode comes last, as the attributes need a writable file.
    const mode_t mode = st.st_mode & 07777;
    const bool modeAtOnce = (mode & S_IWUSR) && !(mode & ~mode_t(0777)) && (mode & currentUmask()) == 0;
    const mode_t createMode = modeAtOnce ? mode : 0600;
    // A new target is written as a file without a name, which gets the target's name once it
    // is complete: nothing half-written can ever carry the name, not even after a crash. Over
    // an existing target the complete file gets a temporary name and is renamed over it. The data goes
    // through the descriptor that created the file: opening it again with O_TRUNC would make
    // ext4 flush the whole file on close (its rename-safety heuristic), doubling a large copy.
    int created = -1;
    QByteArray temp;
    // In a folder nobody can see yet the file may carry its name from the start; a failure
    // removes it again.
    bool direct = false;
    if (!exists && options.unpublished && !linkedFolder) {
        created = ::openat(dirFd, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, createMode);
        direct = created >= 0;
    }
    static const bool canName = ::access("/proc/self/fd", X_OK) == 0; // the fallback for naming it
    // Also over an existing target: a copy killed half way then leaves no temporary file.
    if (created < 0 && canName)
        created = ::openat(dirFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, createMode);
    const bool anonymous = created >= 0 && !direct;
    if (created < 0) {
        created = openTemporaryAt(dirFd, QByteArray(), name, createMode, temp);
        if (created < 0)
            return -created;
    }
    Fd out(created);
    const auto fail = [&](int e) {
        if (!temp.isEmpty())
            ::unlinkat(dirFd, temp.constData(), 0);
        if (direct)
            ::unlinkat(dirFd, name.constData(), 0);
        return e;
    };

    qint64 total = 0;
    if (st.st_size <= kSmallFile) {
        if (const int e = copySmall(in.get(), out.get(), st.st_size, total))
            return fail(e);
    } else {
        if (st.st_size > (1 << 20))
            ::posix_fadvise(in.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
        if (const int e = copyData(in.get(), out.get(), st.st_size, total))
            return fail(e);
    }
    // The copy counts only when every byte of the source arrived; a move checks the file too.
    if (total != st.st_size)
        return fail(EIO);
    struct stat written;
    if (options.durable && (::fstat(out.get(), &written) != 0 || written.st_size != st.st_size))
        return fail(EIO);

    if (options.attributes >= 0) {
        const QByteArray value
            = AttributeXattr(options.attributes, name.startsWith('.'), st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
        // Attributes are a courtesy: the copy's success is judged by its data alone.
        if (!value.isEmpty())
            ::fsetxattr(out.get(), kAttributeXattr, value.constData(), size_t(value.size()), 0);
    }
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (::futimens(out.get(), times) != 0)
        return fail(errno);
    if (!modeAtOnce && ::fchmod(out.get(), mode) != 0)
        return fail(errno);
    if (options.durable && ::fdatasync(out.get()) != 0)
        return fail(errno);
    if (direct) {
        if (const int e = out.close())
            return fail(e);
        return 0;
    }
    if (anonymous) {
        if (!exists) {
            const int e = nameAnonymous(out.get(), dirFd, name.constData());
            if (e == 0)
                return out.close(); // closing a local file does not fail; the copy is complete
            if (e != EEXIST)
                return e;
        }
        // An existing target (or one that appeared meanwhile) is replaced through a name of
        // its own, given only now that the copy is complete.
        const QByteArray head = '.' + shortHint(name) + ".velmo-";
        for (int attempt = 0; attempt < 100; ++attempt) {
            temp = head + QByteArray::number(attempt);
            const int t = nameAnonymous(out.get(), dirFd, temp.constData());
            if (t == 0)
                break;
            temp.clear();
            if (t != EEXIST)
                return t;
        }
        if (temp.isEmpty())
            return EEXIST;
    }
    if (const int e = out.close())
        return fail(e);
    if (::renameat(dirFd, temp.constData(), dirFd, name.constData()) != 0)
        return fail(errno);
    return 0;
}

int CopyFileSafely(const QString &source, const QString &target, const CopyOptions &options)
{
    const FolderHandle sourceFolder(folderOf(source));
    const FolderHandle targetFolder(folderOf(target));
    return CopyFileSafely(sourceFolder, QFile::encodeName(nameOf(source)), targetFolder,
                          QFile::encodeName(nameOf(target)), options);
}

std::atomic<bool> StagedFolder::s_noReplace{true};

StagedFolder::~StagedFolder()
{
    if (m_active && publish() != 0)
        discard();
}

bool StagedFolder::begin(const QString &folder)
{
    if (m_active || !s_noReplace.load(std::memory_order_relaxed))
        return false;
    QByteArray path = QFile::encodeName(folder);
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf('/');
    m_name = path.mid(slash + 1);
    if (m_name.isEmpty() || m_name == "." || m_name == "..")
        return false;
    struct stat st;
    if (::lstat(path.constData(), &st) == 0 || errno != ENOENT)
        return false;
    const QByteArray parent = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
    if (MakeFolderPath(QFile::decodeName(parent)) != 0)
        return false;
    m_parent = std::make_unique<FolderHandle>(QFile::decodeName(parent));
    if (!m_parent->isOpen())
        return false;
    static QAtomicInteger<quint32> counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        m_hidden = '.' + shortHint(m_name) + ".velmo-"
                   + QByteArray::number(quint64(::getpid()) * 7919u + counter.fetchAndAddRelaxed(1), 36);
        if (::mkdirat(m_parent->descriptor(), m_hidden.constData(), 0777) == 0)
            break;
        m_hidden.clear();
        if (errno != EEXIST)
            return false;
    }
    if (m_hidden.isEmpty())
        return false;
    m_folder = std::make_unique<FolderHandle>(*m_parent, m_hidden);
    if (!m_folder->isOpen()) {
        ::unlinkat(m_parent->descriptor(), m_hidden.constData(), AT_REMOVEDIR);
        return false;
    }
    m_active = true;
    return true;
}

int StagedFolder::publish()
{
    if (!m_active)
        return 0;
    // Never over a folder of that name that appeared meanwhile.
    if (::renameat2(m_parent->descriptor(), m_hidden.constData(), m_parent->descriptor(), m_name.constData(),
                    RENAME_NOREPLACE)
        != 0) {
        const int e = errno;
        if (e == EINVAL || e == ENOSYS)
            s_noReplace.store(false, std::memory_order_relaxed); // file systems without it: no staging
        return e;
    }
    m_active = false;
    return 0;
}

void StagedFolder::discard()
{
    if (!m_active)
        return;
    m_active = false;
    std::vector<ScanEntry> entries;
    ScanFolder(*m_folder, entries);
    for (const ScanEntry &e : entries)
        ::unlinkat(m_folder->descriptor(), e.native.constData(), 0);
    ::unlinkat(m_parent->descriptor(), m_hidden.constData(), AT_REMOVEDIR);
}

int RemoveFileNative(const QString &path)
{
    return ::unlink(QFile::encodeName(path).constData()) == 0 ? 0 : errno;
}

int RemoveFolderNative(const QString &path)
{
    return ::rmdir(QFile::encodeName(path).constData()) == 0 ? 0 : errno;
}

int MakeFolderPath(const QString &folder, bool *created)
{
    if (created)
        *created = false;
    QByteArray path = QFile::encodeName(folder);
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    struct stat st;
    if (::stat(path.constData(), &st) == 0)
        return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    const qsizetype slash = path.lastIndexOf('/');
    if (slash > 0) {
        if (const int e = MakeFolderPath(QFile::decodeName(path.left(slash))))
            return e;
    }
    if (::mkdir(path.constData(), 0777) != 0)
        return errno == EEXIST ? 0 : errno;
    if (created)
        *created = true;
    return 0;
}

int CopyModificationTime(const QString &from, const QString &to)
{
    struct stat st;
    if (::stat(QFile::encodeName(from).constData(), &st) != 0)
        return errno;
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    return ::utimensat(AT_FDCWD, QFile::encodeName(to).constData(), times, 0) == 0 ? 0 : errno;
}

int RenameNoReplace(const QString &from, const QString &to)
{
    const QByteArray a = QFile::encodeName(from), b = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // File systems without the flag: check, then rename (a small window, as elsewhere).
    struct stat st;
    if (::lstat(b.constData(), &st) == 0)
        return EEXIST;
    return ::rename(a.constData(), b.constData()) == 0 ? 0 : errno;
}

int RenameReplace(const QString &from, const QString &to)
{
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0 ? 0 : errno;
}

namespace {

int scan(DIR *dir, std::vector<ScanEntry> &entries)
{
    if (!dir)
        return errno;
    const int fd = ::dirfd(dir);
    while (const dirent *d = ::readdir(dir)) {
        const char *n = d->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
            continue;
        ScanEntry e;
        e.native = QByteArray(n);
        e.name = QString::fromUtf8(e.native);
        unsigned char type = d->d_type;
        struct stat st;
        if (type == DT_UNKNOWN) {
            if (::fstatat(fd, n, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue; // gone meanwhile
            type = S_ISLNK(st.st_mode) ? DT_LNK : S_ISDIR(st.st_mode) ? DT_DIR : DT_REG;
        }
        if (type == DT_LNK) {
            e.link = true;
            e.folder = ::fstatat(fd, n, &st, 0) == 0 && S_ISDIR(st.st_mode);
        } else {
            e.folder = type == DT_DIR;
        }
        entries.push_back(std::move(e));
    }
    ::closedir(dir);
    return 0;
}

} // namespace

int ScanFolder(const QString &folder, std::vector<ScanEntry> &entries)
{
    const QByteArray path = QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder);
    return scan(::opendir(path.constData()), entries);
}

int ScanFolder(const FolderHandle &folder, std::vector<ScanEntry> &entries)
{
    if (!folder.isOpen())
        return folder.error() ? folder.error() : ENOENT;
    // A descriptor of its own: the listing reads from its start and closes it.
    const int fd = ::openat(folder.descriptor(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        const int e = errno;
        ::close(fd);
        return e;
    }
    return scan(dir, entries);
}

bool ListingLess(const QString &a, const QString &b)
{
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}

QString MountRootOf(const QString &path)
{
    const QStorageInfo info(path);
    return info.isValid() ? info.rootPath() : QStringLiteral("/");
}

} // namespace velmo
