// The other instance is found by walking /proc: a process of the same user whose executable is
// this process's file.
#include "single_instance.h"

#include <QDir>
#include <QStringList>

#include <sys/stat.h>
#include <unistd.h>

namespace velmo {

namespace {

bool isProcessId(const QString &name)
{
    if (name.isEmpty())
        return false;
    for (QChar c : name) {
        if (!c.isDigit())
            return false;
    }
    return true;
}

} // namespace

bool OtherInstanceRunning()
{
    struct stat self {};
    if (::stat("/proc/self/exe", &self) != 0)
        return false;
    const QString own = QString::number(::getpid());
    const uid_t uid = ::getuid();
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : entries) {
        if (pid == own || !isProcessId(pid))
            continue;
        const QByteArray dir = "/proc/" + pid.toLatin1();
        struct stat owner {};
        struct stat exe {};
        if (::stat(dir.constData(), &owner) != 0 || owner.st_uid != uid)
            continue;
        if (::stat((dir + "/exe").constData(), &exe) == 0 && exe.st_dev == self.st_dev && exe.st_ino == self.st_ino)
            return true;
    }
    return false;
}

} // namespace velmo
