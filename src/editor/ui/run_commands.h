// Running the script from the editor: run, run from here, single step, stop, breakpoints, slow
// motion, the executed line in the list, the status texts and variables cleared on request.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

namespace velmo {

class Beeper;
class Host;
class Interpreter;
class MainWindow;
class VariablesWindow;

class RunCommands : public QObject {
    Q_OBJECT
public:
    // Registers the handlers in the window's action table; lives as long as the window.
    RunCommands(MainWindow &window, Interpreter &interpreter, Host &host, Beeper &beeper);

    // mode 1 = run, 0 = single step; startLine is 0-based. Refused (beep, box "Fehler im
    // Skript!", faulty line selected) when the structure check finds a problem. mayContinue:
    // on the line where the last run halted, that run goes on (Interpreter::ContinueRun).
    void StartRun(int startLine, int mode, bool mayContinue = false);
    // Called by the run loop before each line (force off) and where a run halts (force on).
    // Without force the list follows at the screen's rate, so painting never slows the loop.
    void ShowExecutedLine(int line, bool force);

    QString statusText() const;
    // "&Variablen anzeigen": F_Variablen, or a box when there is nothing to show.
    void showVariables();
    VariablesWindow *variablesWindow() const;
    // How often the list followed the run (for the benchmark).
    int lineUpdates() const { return m_lineUpdates; }

private:
    void installHooks();
    void showRunning(bool running);
    void toggleBreakpoint();
    void toggleSlowMotion();

    MainWindow &m_window;
    Interpreter &m_ip;
    Host &m_host;
    Beeper &m_beeper;
    void showPendingLine();
    bool linesChanged() const;

    int m_depth = 0;              // RunScript frames of ours on the stack
    quint64 m_runRevision = 0;    // the lines as the run started on them
    QTimer m_lineTimer;           // the list follows the run at the screen's rate
    int m_pendingLine = -1;
    int m_lineUpdates = 0;
    QPointer<VariablesWindow> m_vars;
};

} // namespace velmo
