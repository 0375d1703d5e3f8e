// "Starte": programs are started directly, without a shell; a file that cannot be started
// itself goes to the program the desktop associates with it.
#include "program_start.h"

#include "platform/process_start.h"
#include "platform/desktop_control.h"
#include "script/params.h"
#include "script/paths.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

namespace velmo {

namespace {

constexpr int kWaitStepMs = 100;

// The words are handed on as they are: a name is never put into a command line and split
// again, where a double quote in it could end the quoting and add arguments.
StartedProcess start(QStringList argv, const DriveMap &drives)
{
    if (!argv.isEmpty()) {
        const QString native = NativePath(argv.first(), drives);
        if (!native.isEmpty())
            argv.first() = native;
    }
    return StartProcess(argv);
}

// "http://…", "mailto:…": a scheme of two or more letters, so "C:\\…" stays a path.
bool isAddress(const QString &text)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    return scheme.match(text).hasMatch() && QUrl(text).isValid();
}

bool desktopAskable()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance())
           && QGuiApplication::platformName() != QLatin1String("offscreen");
}

// A console run on a display has no desktop services of its own; the desktop's opener serves.
void openAddress(const QString &address)
{
    if (desktopAskable()) {
        QDesktopServices::openUrl(QUrl(address));
        return;
    }
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (!opener.isEmpty() && !qEnvironmentVariableIsEmpty("DISPLAY"))
        StartProcess({opener, address});
}

// The desktop's default action on a file; where the desktop cannot be asked (no display, no
// opener installed), the associated program, else a program file itself, is started.
void openDocument(const QString &program, const DriveMap &drives)
{
    const QString native = NativePath(program, drives);
    if (native.isEmpty())
        return;
    if (desktopAskable() && QDesktopServices::openUrl(QUrl::fromLocalFile(native)))
        return;
    const QString associated = AssociatedProgram(native);
    if (!associated.isEmpty())
        start(SplitCommandLine(associated) << native, drives);
    else if (QFileInfo(native).isFile() && QFileInfo(native).isExecutable())
        StartProcess({native});
}

} // namespace

int ShowStateOf(const QString &options)
{
    const bool focus = options.contains(u'F');
    if (options.contains(u'I'))
        return focus ? 2 : 6;
    if (options.contains(u'A'))
        return 3;
    return focus ? 5 : 4;
}

void ExecStarte(Interpreter &ip, Exec &exec)
{
    QString text = exec.params;
    QString options;
    SplitFirst(text, options, QStringLiteral("|"));
    if (text.isEmpty()) {
        ip.ReportError(QStringLiteral("Keine Datei angegeben"), QStringLiteral("bei Ausführung"));
        return;
    }
    const int showState = ShowStateOf(options);
    QString program = text;
    QString arguments;
    SplitFirstOutsideQuotes(program, arguments, QStringLiteral(" "));
    Unquote(program);
    // An address is no file name: it goes to the desktop's handler as it stands.
    if (options.contains(u'D') && isAddress(program)) {
        openAddress(program);
        return;
    }
    program = ip.resolveFile(program);
    const QString commandLine = (u'"' + program + QStringLiteral("\" ") + arguments).trimmed();
    const QStringList argv = QStringList{program} + SplitCommandLine(arguments);

    if (options.contains(u'D')) {
        openDocument(program, ip.drives());
        return;
    }

    StartedProcess started = start(argv, ip.drives());
    SystemError error = ErrorFromErrno(started.error);
    if (!started.pid && error.number != 53) {
        const QString associated = AssociatedProgram(NativePath(program, ip.drives()));
        if (!associated.isEmpty()) {
            started = start(SplitCommandLine(associated) + argv, ip.drives());
            if (!started.pid)
                error = ErrorFromErrno(started.error);
        }
    }

    if (started.pid) {
        if (DesktopControl *control = ip.services.desktopControl)
            control->applyShowState(started.pid, showState);
        if (options.contains(u'W')) {
            QCoreApplication::processEvents();
            WaitForProcess(started.pid, kWaitStepMs, [&ip] {
                QCoreApplication::processEvents();
                return !ip.state.StopRequested;
            });
        }
        return;
    }

    if (!ip.state.ErrorDisplay)
        return;
    int answer;
    {
        PointerGuard normal(ip.host(), Pointer::Normal);
        answer = ip.host().messageBox(commandLine + u'\n' + error.text, QStringLiteral("Fehler bei der Ausführung!"),
                                      Buttons::AbortRetryIgnore, Icon::Error);
    }
    if (answer == Answer::Abort) {
        ip.noteFailure(2);
        exec.after = After::StopRun;
    } else if (answer == Answer::Retry) {
        exec.after = After::RepeatLine;
    }
}

} // namespace velmo
