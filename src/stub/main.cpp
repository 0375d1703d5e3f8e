// VelmoStub: starts VelmoRun on the script appended to its own file. Its three messages are
// boxes on a display and lines on the terminal otherwise (or with VELMO_CONSOLE=1). The runtime is the one registered for script files (registry
// store, then the desktop's default application), else the one beside the stub, else the one
// along the search path.
#include "platform/host.h"
#include "platform/registry_store.h"
#include "script/executable.h"
#include "script/paths.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>

#include <memory>

namespace {

using namespace velmo;

constexpr auto kMimeType = "application/x-velmo-script";

QString envFolder(const char *name, const QString &fallback)
{
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() || !QDir::isAbsolutePath(value) ? fallback : value;
}

QStringList envFolders(const char *name, const QString &fallback)
{
    QStringList out;
    const QString value = qEnvironmentVariable(name);
    for (const QString &f : (value.isEmpty() ? fallback : value).split(u':', Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(f))
            out << f;
    return out;
}

// Desktop-entry values are read by hand: QSettings would take ";" and "," as list separators.
QString entryValue(const QString &file, const QString &group, const QString &key)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    bool inGroup = false;
    const QString head = u'[' + group + u']';
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line.startsWith(u'[')) {
            inGroup = line == head;
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (inGroup && eq > 0 && line.left(eq).trimmed() == key)
            return line.mid(eq + 1).trimmed();
    }
    return {};
}

// First word of an Exec line; double quotes group a word with blanks.
QString firstWord(const QString &exec)
{
    QString word;
    bool quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (c == u'"') {
            quoted = !quoted;
        } else if (c == u'\\' && quoted && i + 1 < exec.size()) {
            word += exec[++i];
        } else if (c == u' ' && !quoted) {
            if (!word.isEmpty())
                break;
        } else {
            word += c;
        }
    }
    return word;
}

// The runtime the user registered for script files: the default application in mimeapps.list.
QString registeredRuntime()
{
    const QString home = QDir::homePath();
    const QString configHome = envFolder("XDG_CONFIG_HOME", home + QStringLiteral("/.config"));
    const QString dataHome = envFolder("XDG_DATA_HOME", home + QStringLiteral("/.local/share"));
    QStringList lists{configHome + QStringLiteral("/mimeapps.list")};
    for (const QString &d : envFolders("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg")))
        lists << d + QStringLiteral("/mimeapps.list");
    QStringList appDirs{dataHome + QStringLiteral("/applications")};
    for (const QString &d : envFolders("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share")))
        appDirs << d + QStringLiteral("/applications");
    for (const QString &d : std::as_const(appDirs))
        lists << d + QStringLiteral("/mimeapps.list");

    for (const QString &list : std::as_const(lists)) {
        const QString value = entryValue(list, QStringLiteral("Default Applications"), QLatin1String(kMimeType));
        for (const QString &id : value.split(u';', Qt::SkipEmptyParts)) {
            // A desktop-file id names a file, never a path.
            if (id.contains(u'/') || id.startsWith(u'.'))
                continue;
            for (const QString &dir : std::as_const(appDirs)) {
                const QString desktop = dir + u'/' + id;
                if (!QFileInfo(desktop).isFile())
                    continue;
                const QString program = firstWord(entryValue(desktop, QStringLiteral("Desktop Entry"), QStringLiteral("Exec")));
                if (program.isEmpty())
                    return {};
                return QDir::isAbsolutePath(program) ? program : QStandardPaths::findExecutable(program);
            }
        }
    }
    return {};
}

// The runtime written by the file-type registration into the registry store:
// "\"<runtime>\" \"%1\"" as the open command of the script file type.
QString registryRuntime()
{
    RegistryStore store;
    const auto value = store.value(RegistryRootKey::ClassesRoot, QStringLiteral("Velmo-Skript\\Shell\\Open\\Command"),
                                   QString());
    if (!value)
        return {};
    QString command = RegistryStringText(value->data);
    if (command.isEmpty())
        return {};
    command.remove(u'"');
    command.chop(3); // the blank and "%1"
    return NativePath(command.trimmed());
}

// Without a registration: the runtime beside the stub, then along the search path, by exact
// name. Never the current folder (a download folder may hold anything called "velmorun") and
// never a relative search-path entry, which would mean the current folder again.
QString runtimeNearby(const QString &ownFolder)
{
    const auto runnable = [](const QString &path) {
        const QFileInfo info(path);
        return info.isFile() && info.isExecutable();
    };
    for (const char *name : {"VelmoRun", "VelmoRun.EXE"}) {
        const QString path = ownFolder + u'/' + QLatin1String(name);
        if (runnable(path))
            return path;
    }
    for (const QString &dir : qEnvironmentVariable("PATH").split(u':', Qt::SkipEmptyParts)) {
        const QString path = dir + QStringLiteral("/VelmoRun");
        if (QDir::isAbsolutePath(dir) && runnable(path))
            return path;
    }
    return {};
}

// Started from a file manager the stub has no terminal: with a display its messages are boxes.
bool hasDisplay()
{
    return qEnvironmentVariable("VELMO_CONSOLE") != QLatin1String("1")
           && !(qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"));
}

int fail(std::unique_ptr<QCoreApplication> &app, char **argv, const QString &text, const QString &title)
{
    if (!hasDisplay()) {
        ConsoleHost().messageBox(text, title, Buttons::Ok, Icon::Error);
        return 1;
    }
    // Widgets only for this one box, so a normal start stays quick.
    app.reset();
    static int guiArgc = 1;
    QApplication gui(guiArgc, argv);
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok);
    box.exec();
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    auto app = std::make_unique<QCoreApplication>(argc, argv);
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);

    QString own = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    if (own.isEmpty() || !QFileInfo::exists(own))
        return fail(app, argv, QStringLiteral("Fehler beim Ausführen:\n") + (own.isEmpty() ? QStringLiteral("/proc/self/exe") : own),
                    QStringLiteral("Datei nicht gefunden"));

    const auto offset = ReadTrailer(own);
    if (!offset)
        return fail(app, argv, QStringLiteral("Kein Skript enthalten!"), QStringLiteral("Fehler"));

    QString runtime = registryRuntime();
    if (runtime.isEmpty())
        runtime = registeredRuntime();
    if (runtime.isEmpty())
        runtime = runtimeNearby(QFileInfo(own).absolutePath());
    const QFileInfo runtimeInfo(runtime);
    if (runtime.isEmpty() || !runtimeInfo.exists())
        return fail(app, argv, QStringLiteral("Laufzeit-Modul nicht gefunden!"), QStringLiteral("Fehler"));

    // No shell: the arguments reach the runtime exactly as the stub got them.
    QStringList runArgs{own, QStringLiteral("/O") + QString::number(qint64(*offset) + 1)};
    runArgs += args;
    QProcess::startDetached(runtimeInfo.absoluteFilePath(), runArgs);
    return 0;
}
