// Running the script from the editor: run, run from here, single step, stop, breakpoints, slow
// motion, the executed line in the list, the status texts and variables cleared on request.
#pragma once

#include <QObject>
#include <QString>

namespace velmo {

class Beeper;
class Host;
class Interpreter;
class MainWindow;

class RunCommands : public QObject {
    Q_OBJECT
public:
    // Registers the handlers in the window's action table; lives as long as the window.
    RunCommands(MainWindow &window, Interpreter &interpreter, Host &host, Beeper &beeper);

    // mode 1 = run, 0 = single step; startLine is 0-based. Refused (beep, box "Fehler im
    // Skript!", faulty line selected) when the structure check finds a problem.
    void StartRun(int startLine, int mode);
    // Called by the run loop before each line (force off) and where a run halts (force on).
    void ShowExecutedLine(int line, bool force);

    QString statusText() const;

private:
    void installHooks();
    void showRunning(bool running);
    void toggleBreakpoint();
    void toggleSlowMotion();

    MainWindow &m_window;
    Interpreter &m_ip;
    Host &m_host;
    Beeper &m_beeper;
    int m_depth = 0;              // RunScript frames of ours on the stack
    bool m_linesChanged = false;  // the lines changed under a run (a new script, an edit)
};

} // namespace velmo
