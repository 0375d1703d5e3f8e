// VelmoRun: runs a script file or the script appended to its own file.
#include "environment.h"
#include "interpreter/expression.h"
#include "platform/x11/x11_desktop.h"
#include "runtime.h"

#include <QApplication>
#include <memory>

int main(int argc, char **argv)
{
    using namespace velmo;

    // Taken before Qt sees argv: script parameters such as "-style" belong to the script.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);

    const bool console = ConsoleWanted();
    PrepareProcessEnvironment(console);
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    app.setQuitOnLastWindowClosed(false);
    InstallQtTranslations(app);

    // Keys, pointer and foreign windows need an X server; without one they fail quietly.
    std::unique_ptr<X11Desktop> desktop = qEnvironmentVariableIsEmpty("DISPLAY") ? nullptr : X11Desktop::open(LikeMatch);
    Environment environment(console ? HostKind::Console : HostKind::Widgets, std::move(desktop));
    Interpreter &interpreter = environment.interpreter;
    Runtime runtime(interpreter);

    const int status = runtime.start(args);
    if (status >= 0)
        return status;
    // The script waits for events; it ends through a stop.
    QObject::connect(&interpreter, &Interpreter::programEnding, &app,
                     [&interpreter] { QCoreApplication::exit(interpreter.exitCode); }, Qt::QueuedConnection);
    return app.exec();
}
