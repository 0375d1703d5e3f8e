// Devices and pipes through plain POSIX calls.
#include "device_files.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmo {

bool IsDeviceOrPipe(const QString &nativePath)
{
    struct stat st;
    // An empty path or a failed stat, such as a missing entry, counts as neither device nor pipe.
    if (nativePath.isEmpty() || ::stat(QFile::encodeName(nativePath).constData(), &st) != 0)
        return false;
    return !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

int WriteToDevice(const QString &nativePath, const QByteArray &bytes)
{
    // Opened non-blocking so that a pipe without a reader fails at once with ENXIO; blocking is
    // restored next, so the writes then wait on a full pipe.
    const int fd = ::open(QFile::encodeName(nativePath).constData(), O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno;
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    int error = 0;
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0) {
            // A write cut short by a signal is retried, and short writes continue from done.
            if (errno == EINTR)
                continue;
            error = errno;
            break;
        }
        done += n;
    }
    ::close(fd);
    return error;
}

} // namespace velmo
