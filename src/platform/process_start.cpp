// Program start with posix_spawnp, waiting with a pidfd, and the default application of a
// file type from the XDG MIME tables.
#include "process_start.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSet>
#include <QTextStream>

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace velmo {

namespace {

// Children are not waited for unless the script asks; they are reaped once they have ended.
QSet<pid_t> &startedChildren()
{
    static QSet<pid_t> children;
    return children;
}

void reapEnded()
{
    auto &children = startedChildren();
    for (auto it = children.begin(); it != children.end();) {
        int status = 0;
        const pid_t r = waitpid(*it, &status, WNOHANG);
        if (r == *it || (r < 0 && errno == ECHILD))
            it = children.erase(it);
        else
            ++it;
    }
}

QStringList xdgDirs(const char *homeVar, const QString &homeDefault, const char *dirsVar, const QString &dirsDefault)
{
    QStringList dirs;
    const QString home = qEnvironmentVariable(homeVar);
    dirs << (home.isEmpty() ? QDir::homePath() + homeDefault : home);
    QString rest = qEnvironmentVariable(dirsVar);
    if (rest.isEmpty())
        rest = dirsDefault;
    dirs << rest.split(u':', Qt::SkipEmptyParts);
    return dirs;
}

// Values of key in section of a desktop-style file (";"-separated lists stay one string).
QString iniValue(const QString &file, const QString &section, const QString &key)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QTextStream in(&f);
    bool inSection = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(u'[')) {
            inSection = line == u'[' + section + u']';
            continue;
        }
        if (!inSection)
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0 && line.left(eq).trimmed() == key)
            return line.mid(eq + 1).trimmed();
    }
    return {};
}

QString desktopFilePath(const QString &id, const QStringList &dataDirs)
{
    for (const QString &dir : dataDirs) {
        const QString candidate = dir + QStringLiteral("/applications/") + id;
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    return {};
}

// Exec line without its field codes.
QString execCommand(const QString &desktopFile)
{
    const QString exec = iniValue(desktopFile, QStringLiteral("Desktop Entry"), QStringLiteral("Exec"));
    QString command;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        if (exec.at(i) == u'%' && i + 1 < exec.size()) {
            if (exec.at(i + 1) == u'%')
                command += u'%';
            ++i;
            continue;
        }
        command += exec.at(i);
    }
    return command.simplified();
}

} // namespace

QStringList SplitCommandLine(const QString &line)
{
    QStringList args;
    QString current;
    bool inQuotes = false;
    bool any = false;
    for (QChar c : line) {
        if (c == u'"') {
            inQuotes = !inQuotes;
            any = true;
        } else if (c == u' ' && !inQuotes) {
            if (any)
                args << current;
            current.clear();
            any = false;
        } else {
            current += c;
            any = true;
        }
    }
    if (any)
        args << current;
    return args;
}

StartedProcess StartProcess(const QStringList &argv)
{
    reapEnded();
    StartedProcess result;
    if (argv.isEmpty() || argv.first().isEmpty()) {
        result.error = ENOENT;
        return result;
    }
    QList<QByteArray> encoded;
    for (const QString &a : argv)
        encoded << QFile::encodeName(a);
    std::vector<char *> args;
    for (QByteArray &a : encoded)
        args.push_back(a.data());
    args.push_back(nullptr);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // The child starts with default signal handling, whatever this process has blocked.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], nullptr, &attr, args.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        result.error = rc;
        return result;
    }
    startedChildren().insert(pid);
    result.pid = pid;
    return result;
}

void WaitForProcess(long long pid, int stepMs, const std::function<bool()> &keepWaiting)
{
    if (pid <= 0)
        return;
    const int fd = int(syscall(SYS_pidfd_open, pid_t(pid), 0));
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(pid_t(pid), &status, WNOHANG);
        if (r == pid_t(pid) || (r < 0 && errno != EINTR))
            break;
        if (fd >= 0) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, stepMs) < 0 && errno != EINTR)
                break;
        } else {
            usleep(useconds_t(stepMs) * 1000);
        }
        if (keepWaiting && !keepWaiting())
            break;
    }
    if (fd >= 0)
        close(fd);
    reapEnded();
}

QString AssociatedProgram(const QString &path)
{
    const QStringList configDirs = xdgDirs("XDG_CONFIG_HOME", QStringLiteral("/.config"), "XDG_CONFIG_DIRS",
                                           QStringLiteral("/etc/xdg"));
    const QStringList dataDirs = xdgDirs("XDG_DATA_HOME", QStringLiteral("/.local/share"), "XDG_DATA_DIRS",
                                         QStringLiteral("/usr/local/share:/usr/share"));
    QStringList lists;
    for (const QString &dir : configDirs)
        lists << dir + QStringLiteral("/mimeapps.list");
    for (const QString &dir : dataDirs)
        lists << dir + QStringLiteral("/applications/mimeapps.list");
    QStringList caches;
    for (const QString &dir : dataDirs)
        caches << dir + QStringLiteral("/applications/mimeinfo.cache");

    QMimeDatabase db;
    const QMimeType type = db.mimeTypeForFile(path);
    QStringList types{type.name()};
    types << type.allAncestors();
    for (const QString &mime : types) {
        QStringList candidates;
        for (const QString &list : lists)
            candidates << iniValue(list, QStringLiteral("Default Applications"), mime).split(u';', Qt::SkipEmptyParts);
        for (const QString &list : lists)
            candidates << iniValue(list, QStringLiteral("Added Associations"), mime).split(u';', Qt::SkipEmptyParts);
        for (const QString &cache : caches)
            candidates << iniValue(cache, QStringLiteral("MIME Cache"), mime).split(u';', Qt::SkipEmptyParts);
        for (const QString &id : candidates) {
            const QString file = desktopFilePath(id.trimmed(), dataDirs);
            if (file.isEmpty())
                continue;
            const QString command = execCommand(file);
            if (!command.isEmpty())
                return command;
        }
    }
    return {};
}

} // namespace velmo
