// Default applications from mimeapps.list (XDG MIME Applications spec) and desktop files.
#include "shell_association.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>

namespace velmo {

namespace {

QStringList splitDirs(const char *variable, const QString &fallback)
{
    QStringList dirs = qEnvironmentVariable(variable).split(u':', Qt::SkipEmptyParts);
    return dirs.isEmpty() ? fallback.split(u':') : dirs;
}

QString homeDir(const char *variable, const QString &fallback)
{
    const QString value = qEnvironmentVariable(variable);
    return value.isEmpty() || !QDir::isAbsolutePath(value) ? QDir::homePath() + fallback : value;
}

QStringList dataDirs()
{
    return QStringList{homeDir("XDG_DATA_HOME", QStringLiteral("/.local/share"))}
           + splitDirs("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"));
}

// The values of key in group of an ini-style file, split at ";".
QStringList readList(const QString &file, const QString &group, const QString &key)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QTextStream in(&f);
    bool inGroup = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(u'[')) {
            inGroup = line == u'[' + group + u']';
        } else if (inGroup) {
            const qsizetype eq = line.indexOf(u'=');
            if (eq > 0 && line.left(eq).trimmed() == key)
                return line.mid(eq + 1).trimmed().split(u';', Qt::SkipEmptyParts);
        }
    }
    return {};
}

QString desktopFilePath(const QString &id)
{
    for (const QString &dir : dataDirs()) {
        const QString path = dir + QStringLiteral("/applications/") + id;
        if (QFileInfo::exists(path))
            return path;
    }
    return {};
}

// mimeapps.list files in the order of the freedesktop MIME-applications rules.
QString lookUpMimeApps(const QString &mimeType)
{
    QStringList files;
    const QStringList desktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP").toLower().split(u':', Qt::SkipEmptyParts);
    QStringList configDirs{homeDir("XDG_CONFIG_HOME", QStringLiteral("/.config"))};
    configDirs += splitDirs("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg"));
    for (const QString &dir : std::as_const(configDirs)) {
        for (const QString &desktop : desktops)
            files << dir + u'/' + desktop + QStringLiteral("-mimeapps.list");
        files << dir + QStringLiteral("/mimeapps.list");
    }
    for (const QString &dir : dataDirs()) {
        for (const QString &desktop : desktops)
            files << dir + QStringLiteral("/applications/") + desktop + QStringLiteral("-mimeapps.list");
        files << dir + QStringLiteral("/applications/mimeapps.list");
    }
    for (const QString &file : std::as_const(files)) {
        for (const QString &id : readList(file, QStringLiteral("Default Applications"), mimeType)) {
            if (!desktopFilePath(id).isEmpty())
                return id;
        }
    }
    return {};
}

// The program of a desktop file's Exec line, as an absolute path.
QString programOf(const QString &desktopFile)
{
    const QStringList exec = readList(desktopFile, QStringLiteral("Desktop Entry"), QStringLiteral("Exec"));
    if (exec.isEmpty())
        return {};
    const QString line = exec.join(u';');
    QString program;
    if (line.startsWith(u'"')) {
        program = line.mid(1, line.indexOf(u'"', 1) - 1);
    } else {
        program = line.section(u' ', 0, 0);
    }
    if (program.isEmpty())
        return {};
    if (QDir::isAbsolutePath(program))
        return QFileInfo(program).isExecutable() ? program : QString();
    return QStandardPaths::findExecutable(program);
}

} // namespace

QString DefaultApplication(const QString &mimeType)
{
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (!xdgMime.isEmpty()) {
        QProcess p;
        p.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), mimeType});
        if (p.waitForFinished(3000) && p.exitStatus() == QProcess::NormalExit) {
            const QString id = QString::fromLocal8Bit(p.readAllStandardOutput()).section(u'\n', 0, 0).trimmed();
            if (!id.isEmpty() && !desktopFilePath(id).isEmpty())
                return id;
        } else {
            p.kill();
            p.waitForFinished(1000);
        }
    }
    return lookUpMimeApps(mimeType);
}

QString ProgramForFile(const QString &nativeFile)
{
    if (nativeFile.isEmpty() || !QFileInfo::exists(nativeFile))
        return {};
    const QMimeType type = QMimeDatabase().mimeTypeForFile(nativeFile);
    if (!type.isValid())
        return {};
    // The type itself first, then what it derives from (a C++ source is also plain text).
    for (const QString &name : QStringList{type.name()} + type.allAncestors()) {
        const QString id = DefaultApplication(name);
        if (id.isEmpty())
            continue;
        const QString program = programOf(desktopFilePath(id));
        if (!program.isEmpty())
            return program;
    }
    return {};
}

} // namespace velmo
