// Start-up of VelmoEdit. Scripts run the same in the editor and in VelmoRun, so run-only mode
// uses the runtime's own start-up, host choice and exit codes.
#include "startup.h"

#include "main_window.h"
#include "commands/system/sound.h"
#include "editor/core/beeper.h"
#include "interpreter/expression.h"
#include "interpreter/interpreter.h"
#include "platform/single_instance.h"
#include "platform/x11/x11_desktop.h"
#include "runtime/environment.h"
#include "script/params.h"
#include "script/paths.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSessionManager>
#include <cstdio>
#include <memory>

namespace velmo {

namespace {

QString findAutorun(const QString &folder)
{
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names)
        if (name.compare(QLatin1String("AUTORUN.VLM"), Qt::CaseInsensitive) == 0)
            return QDir(folder).filePath(name);
    return {};
}

QString absoluteIn(const QString &folder, const QString &path)
{
    const QString native = NativePath(path);
    if (native.isEmpty())
        return {};
    return QDir::cleanPath(QDir(folder).absoluteFilePath(native));
}

// The shared composition of host, desktop, commands and display windows, as VelmoRun has it.
std::unique_ptr<Environment> compose(bool console)
{
    // Keys, pointer and foreign windows need an X server; without one they fail quietly.
    std::unique_ptr<X11Desktop> desktop = qEnvironmentVariableIsEmpty("DISPLAY") ? nullptr : X11Desktop::open(LikeMatch);
    return std::make_unique<Environment>(console ? HostKind::Console : HostKind::Widgets, std::move(desktop));
}

int runOnly(const EditorStart &start, const QStringList &args, bool console)
{
    const std::unique_ptr<Environment> env = compose(console);
    Interpreter &in = env->interpreter;
    // A caller (scheduler, shell) must learn that nothing ran.
    const QString resolved = NativePath(ResolveFile(start.run.scriptFile, in.searchContext()));
    if (resolved.isEmpty() || !QFileInfo(resolved).isFile()) {
        std::fprintf(stderr, "VelmoEdit: Skript %s nicht gefunden.\n", qPrintable(start.run.scriptFile));
        return 1;
    }
    Runtime runtime(in);
    const int status = runtime.start(args);
    if (status >= 0)
        return status;
    // The script waits for events; it ends through a stop.
    QObject::connect(&in, &Interpreter::programEnding, qApp,
                     [&in] { QCoreApplication::exit(in.exitCode); }, Qt::QueuedConnection);
    return QApplication::exec();
}

int editor(const EditorStart &start, const EditorExtension &extend)
{
    const std::unique_ptr<Environment> env = compose(false);
    Interpreter &in = env->interpreter;
    if (OtherInstanceRunning()
        && env->host->messageBox(QStringLiteral("Es läuft bereits eine Instanz des Programms."),
                                QStringLiteral("Hinweis"), Buttons::OkCancel, Icon::Information)
               != Answer::Ok)
        return 0;
    Beeper beeper(&SoundOf(in));
    EditorPaths paths;
    paths.programDir = QCoreApplication::applicationDirPath();
    MainWindow window(in, *env->host, beeper, paths);
    if (extend)
        extend(window, *env->host, beeper, paths);
    window.setStartFile(start.file.isEmpty() ? window.settings().Skript : start.file);
    // Logging out asks like quitting does, and a refusal keeps the session.
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, &window, [&window](QSessionManager &manager) {
        if (manager.allowsInteraction()) {
            const bool quit = window.requestQuit();
            manager.release();
            if (!quit)
                manager.cancel();
        }
    });
    window.show();
    return QApplication::exec();
}

} // namespace

EditorStart ParseEditorArguments(const QStringList &args, const QString &programFolder, const QString &callerFolder)
{
    EditorStart start;
    QStringList elements = args;
    const QString whole = TrimBlanks(JoinArguments(args));
    if (whole.isEmpty() || whole.startsWith(u'\\')) {
        const QString autorun = findAutorun(programFolder);
        if (!autorun.isEmpty())
            elements = QStringList{autorun, QStringLiteral("/E")};
    }
    start.run = ParseRunArguments(elements, programFolder, true);
    if (start.run.rest.isEmpty())
        return start;
    if (!start.run.editMode) {
        start.runOnly = true;
        return start;
    }
    QString name = start.run.rest;
    Unquote(name);
    name = TrimBlanks(name);
    QString path = absoluteIn(callerFolder, name);
    // "VelmoEdit demo /E" means demo.VLM when only that exists.
    if (!QFileInfo::exists(path) && !name.endsWith(QLatin1String(".VLM"), Qt::CaseInsensitive)
        && QFileInfo::exists(path + QStringLiteral(".VLM")))
        path += QStringLiteral(".VLM");
    start.file = path;
    return start;
}

int VelmoEditMain(int argc, char **argv, const EditorExtension &extend)
{
    // Taken before Qt sees argv: script parameters such as "-style" belong to the script.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);

    const bool forced = qEnvironmentVariable("VELMO_CONSOLE") == QLatin1String("1");
    const bool noDisplay = qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    // The program folder is known only once Qt runs; /proc gives it now.
    const QString programFolder = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
    const EditorStart start = ParseEditorArguments(args, programFolder, QDir::currentPath());

    // Run-only mode picks its host as VelmoRun does; the editor needs some screen, even an
    // off-screen one that was asked for.
    const bool console = ConsoleWanted();
    if (!start.runOnly && (forced || (noDisplay && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")))) {
        std::fprintf(stderr, "VelmoEdit: Ohne grafische Oberfläche (DISPLAY) kann nur ein Skript ausgeführt "
                             "werden: VelmoEdit SKRIPT [Parameter]\n");
        return 1;
    }
    PrepareProcessEnvironment(console);
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("VelmoEdit"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.2.0"));
    // Qt's own texts (shortcut names in menus, the text boxes' context menu, file dialogs).
    InstallQtTranslations(app);

    if (start.runOnly) {
        app.setQuitOnLastWindowClosed(false);
        return runOnly(start, args, console);
    }
    return editor(start, extend);
}

} // namespace velmo
