// Program start with posix_spawnp, waiting with a pidfd, and the command that opens a document
// (the shared association lookup of shell_association.h).
#include "process_start.h"

#include "shell_association.h"

#include <QFile>
#include <QSet>
#include <QStandardPaths>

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

// The "Terminal" key of a desktop file's main group.
bool wantsTerminal(const QString &desktopFile)
{
    QFile file(desktopFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    bool mainGroup = false;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.startsWith('['))
            mainGroup = line == "[Desktop Entry]";
        const qsizetype equals = line.indexOf('=');
        if (mainGroup && equals > 0 && line.left(equals).trimmed() == "Terminal")
            return line.mid(equals + 1).trimmed() == "true";
    }
    return false;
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
    const std::optional<FileApplication> app = ApplicationForFile(path);
    if (!app)
        return {};
    QStringList command = QStringList{app->program} + app->arguments;
    // A program made for a terminal gets one of its own; started bare it would share the
    // runtime's input or sit unseen in the background.
    if (wantsTerminal(app->desktopFile)) {
        const QString terminal = QStandardPaths::findExecutable(QStringLiteral("x-terminal-emulator"));
        if (terminal.isEmpty() || qEnvironmentVariableIsEmpty("DISPLAY"))
            return {};
        command = QStringList{terminal, QStringLiteral("-e")} + command;
    }
    // Quoted where SplitCommandLine would split; a double quote cannot be passed on.
    QStringList words;
    for (const QString &word : command) {
        QString plain = word;
        plain.remove(u'"');
        words << (plain.isEmpty() || plain.contains(u' ') ? u'"' + plain + u'"' : plain);
    }
    return words.join(u' ');
}

} // namespace velmo
