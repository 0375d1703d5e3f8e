// File-system work of the file commands on POSIX calls, so that every failure keeps its errno.
#include "file_ops.h"

#include "file_attributes.h"

#include <QAtomicInteger>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace velmo {

namespace {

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
            for (ssize_t done = 0; n > 0 && done < n;) {
                const ssize_t w = ::write(out, buffer.constData() + done, size_t(n - done));
                if (w < 0) {
                    if (errno == EINTR)
                        continue;
                    return errno;
                }
                done += w;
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

// Creates a new hidden name in folder (O_EXCL); the open descriptor, or -errno.
int openTemporary(const QString &folder, const QString &hint, mode_t mode, QString &path)
{
    static QAtomicInteger<quint32> counter = 0;
    const QString base = folder.endsWith(u'/') ? folder : folder + u'/';
    for (int attempt = 0; attempt < 100; ++attempt) {
        static const quint64 pid = quint64(::getpid());
        const quint64 stamp = quint64(QDateTime::currentMSecsSinceEpoch()) * 1000003u + pid * 7919u
                              + counter.fetchAndAddRelaxed(1);
        path = base + u'.' + hint.left(64) + QStringLiteral(".velmo-") + QString::number(stamp % 0xFFFFFFFFull, 36);
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST)
            return -errno;
    }
    return -EEXIST;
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

// A link is written through, so the file it points to gets the new content and the link stays.
static QString throughLink(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isSymLink())
        return path;
    const QString resolved = info.canonicalFilePath();
    return resolved.isEmpty() ? path : resolved;
}

int ReplacingWriter::open()
{
    m_target = throughLink(m_target);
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
    while (size > 0) {
        const ssize_t n = ::write(m_fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return m_error = errno;
        }
        data += n;
        size -= n;
    }
    return 0;
}

int ReplacingWriter::commit()
{
    if (!m_error && m_fd < 0)
        m_error = EBADF;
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
    Fd fd;
    struct stat st;
    if (const int e = openFile(path, O_WRONLY | O_APPEND, fd, st))
        return e;
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd.get(), bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int e = errno;
            [[maybe_unused]] const int cut = ::ftruncate(fd.get(), st.st_size); // no half line stays behind
            return e;
        }
        done += n;
    }
    return fd.close();
}

int WriteAtOffset(const QString &path, qint64 offset, const QByteArray &bytes)
{
    const QByteArray p = QFile::encodeName(path);
    if (const int e = refuseReadOnly(p))
        return e;
    Fd fd(::open(p.constData(), O_WRONLY | O_CLOEXEC));
    if (fd.get() < 0)
        return errno;
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd.get(), bytes.constData() + done, size_t(bytes.size() - done), off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        done += n;
    }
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
    while (done < bytes.size()) {
        const ssize_t n = ::pread(fd.get(), bytes.data() + done, size_t(bytes.size() - done), off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            break;
        done += n;
    }
    bytes.resize(qsizetype(done));
    return 0;
}

int CopyFileSafely(const QString &source, const QString &target, const CopyOptions &options)
{
    Fd in;
    struct stat st;
    if (const int e = openFile(source, O_RDONLY, in, st))
        return e;
    const QString finalTarget = options.mayExist ? throughLink(target) : target;
    const QByteArray dst = QFile::encodeName(finalTarget);
    struct stat existing;
    const bool exists = options.mayExist && ::stat(dst.constData(), &existing) == 0;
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
    const QString folder = folderOf(finalTarget);
    // A new target is written as a file without a name, which gets the target's name once it
    // is complete: nothing half-written can ever carry the name, not even after a crash. An
    // existing target is replaced by a temporary file through rename. Either way the data goes
    // through the descriptor that created the file: opening it again with O_TRUNC would make
    // ext4 flush the whole file on close (its rename-safety heuristic), doubling a large copy.
    int created = -1;
    QString temp;
    static const bool canName = ::access("/proc/self/fd", X_OK) == 0; // linkat names it through /proc
    if (!exists && canName)
        created = ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, createMode);
    const bool anonymous = created >= 0;
    if (!anonymous) {
        created = openTemporary(folder, nameOf(finalTarget), createMode, temp);
        if (created < 0)
            return -created;
    }
    Fd out(created);
    QByteArray tmp = QFile::encodeName(temp);
    const auto fail = [&](int e) {
        if (!tmp.isEmpty())
            ::unlink(tmp.constData());
        return e;
    };
    if (st.st_size > (1 << 20))
        ::posix_fadvise(in.get(), 0, 0, POSIX_FADV_SEQUENTIAL);

    qint64 total = 0;
    if (const int e = copyData(in.get(), out.get(), st.st_size, total))
        return fail(e);
    // The copy counts only when every byte of the source arrived; a move checks the file too.
    if (total != st.st_size)
        return fail(EIO);
    struct stat written;
    if (options.durable && (::fstat(out.get(), &written) != 0 || written.st_size != st.st_size))
        return fail(EIO);

    if (options.attributes >= 0) {
        const QString name = nameOf(finalTarget);
        const QByteArray value
            = AttributeXattr(options.attributes, name.startsWith(u'.'), st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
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
    if (anonymous) {
        char self[40];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", out.get());
        if (::linkat(AT_FDCWD, self, AT_FDCWD, dst.constData(), AT_SYMLINK_FOLLOW) == 0)
            return out.close(); // closing a local file does not fail; the copy is complete
        if (errno != EEXIST)
            return errno;
        // The name appeared meanwhile: replace it like an existing target.
        for (int attempt = 0; attempt < 100; ++attempt) {
            temp = folder + QStringLiteral("/.") + nameOf(finalTarget).left(64) + QStringLiteral(".velmo-")
                   + QString::number(attempt);
            tmp = QFile::encodeName(temp);
            if (::linkat(AT_FDCWD, self, AT_FDCWD, tmp.constData(), AT_SYMLINK_FOLLOW) == 0)
                break;
            tmp.clear();
            if (errno != EEXIST)
                return errno;
        }
        if (tmp.isEmpty())
            return EEXIST;
    }
    if (const int e = out.close())
        return fail(e);
    if (::rename(tmp.constData(), dst.constData()) != 0)
        return fail(errno);
    return 0;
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

int ScanFolder(const QString &folder, std::vector<ScanEntry> &entries)
{
    const QByteArray path = QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder);
    DIR *dir = ::opendir(path.constData());
    if (!dir)
        return errno;
    const int fd = ::dirfd(dir);
    while (const dirent *d = ::readdir(dir)) {
        const char *n = d->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
            continue;
        ScanEntry e;
        e.name = QString::fromUtf8(n);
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
