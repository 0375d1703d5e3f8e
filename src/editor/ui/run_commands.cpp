// The editor's side of a run: the structure check first, then the interpreter's run loop with
// the editor's hooks; the window shows running, paused or idle.
#include "run_commands.h"

#include "main_window.h"
#include "variables_window.h"
#include "editor/core/beeper.h"
#include "editor/core/structure_check.h"
#include "display/view_registry.h"
#include "interpreter/interpreter.h"
#include "platform/host.h"

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTreeView>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace velmo {

namespace {

int slowHook(int slow) { return slow > 0 ? slow : 0; }

} // namespace

RunCommands::RunCommands(MainWindow &window, Interpreter &interpreter, Host &host, Beeper &beeper)
    : QObject(&window), m_window(window), m_ip(interpreter), m_host(host), m_beeper(beeper)
{
    ActionTable &a = window.actions();
    a.setHandler(ActionId::Run, [this] {
        if (m_ip.state.Running || m_ip.state.Waiting) {
            m_ip.StopRun(-1);
            return;
        }
        AttachDisplay(m_ip).UnloadAllViews();
        StartRun(0, 1);
    });
    a.setHandler(ActionId::RunFromHere, [this] {
        const int row = m_window.currentIndex();
        if (row < 0)
            return;
        StartRun(row, 1, true);
    });
    a.setHandler(ActionId::ShowVariables, [this] { showVariables(); });
    a.setHandler(ActionId::SingleStep, [this] {
        const int row = m_window.currentIndex();
        if (row < 0)
            return;
        StartRun(row, 0, true);
    });
    a.setHandler(ActionId::Stop, [this] { m_ip.StopRun(-1); });
    a.setHandler(ActionId::SlowMotion, [this] { toggleSlowMotion(); });
    a.setHandler(ActionId::ToggleBreakpoint, [this] { toggleBreakpoint(); });
    a.setHandler(ActionId::ClearVariables, [this] {
        if (m_host.messageBox(QStringLiteral("Alle Variablen löschen?"), QStringLiteral("Variablen löschen"),
                              Buttons::YesNo, Icon::Question)
            == Answer::Yes) {
            m_ip.variables.clear();
            if (m_vars)
                m_vars->refresh();
        }
    });
    a.setAvailable(ActionId::Stop, false);
    // Slow motion is always off at start; its factor is kept.
    m_window.settings().Slow = -std::abs(m_window.settings().Slow);
    a.action(ActionId::SlowMotion)->setChecked(false);

    connect(&m_ip, &Interpreter::runStopped, this, [this](int mode) {
        m_lineTimer.stop();
        m_pendingLine = -1;
        showRunning(false);
        // A pause reached from an event (a breakpoint in a handler, a step): where it halted.
        if (mode == 0 && m_depth == 0)
            ShowExecutedLine(m_ip.pause.active ? m_ip.pause.line : m_ip.state.CurrentLine, true);
    });
    connect(m_window.actions().action(ActionId::ShowExecutedLine), &QAction::toggled, this,
            [this] { installHooks(); });
    // A halt that can no longer be gone on from (another script, an edit) is no halt any more.
    connect(&m_window.document(), &EditorDocument::linesChanged, this, [this] {
        if (m_ip.runDepth() == 0 && !m_ip.state.Running && !m_ip.state.Waiting && linesChanged())
            if (auto *status = m_window.findChild<QLabel *>(QStringLiteral("Status")))
                status->clear();
    });
    m_lineTimer.setSingleShot(true);
    const QScreen *screen = QGuiApplication::primaryScreen();
    const double rate = screen && screen->refreshRate() > 1 ? screen->refreshRate() : 60.0;
    m_lineTimer.setInterval(std::clamp(int(std::lround(1000.0 / rate)), 8, 50));
    connect(&m_lineTimer, &QTimer::timeout, this, &RunCommands::showPendingLine);
    installHooks();
}

// Opening or editing stops the run first; the loop then unwinds over lines that are no longer
// the ones it ran, and must not select or report anything on them. Breakpoints change no line.
bool RunCommands::linesChanged() const { return m_window.document().script().revision() != m_runRevision; }

void RunCommands::installHooks()
{
    RunHooks hooks;
    // Without the line display the run loop's trap stays off and lines run at full speed; the
    // places where a run halts are shown after it returns (see StartRun and runStopped).
    if (m_window.actions().action(ActionId::ShowExecutedLine)->isChecked())
        hooks.showLine = [this](int line, bool force) { ShowExecutedLine(line, force); };
    hooks.statusText = [this](const QString &text) {
        if (linesChanged())
            return;
        if (auto *status = m_window.findChild<QLabel *>(QStringLiteral("Status")))
            status->setText(text);
    };
    hooks.slowMotion = slowHook(m_window.settings().Slow);
    m_ip.setHooks(std::move(hooks));
}

QString RunCommands::statusText() const
{
    const auto *status = m_window.findChild<QLabel *>(QStringLiteral("Status"));
    return status ? status->text() : QString();
}

void RunCommands::ShowExecutedLine(int line, bool force)
{
    if (force) {
        m_lineTimer.stop();
        m_pendingLine = -1;
        if (!linesChanged())
            m_window.SelectLine(line);
        return;
    }
    if (!m_window.settings().ZeigeZeile)
        return;
    // Only the latest line counts; the timer shows it when the loop next lets events through.
    m_pendingLine = line;
    if (!m_lineTimer.isActive())
        m_lineTimer.start();
}

void RunCommands::showPendingLine()
{
    const int line = std::exchange(m_pendingLine, -1);
    if (line < 0 || linesChanged() || m_ip.runDepth() == 0)
        return;
    ++m_lineUpdates;
    m_window.SelectLine(line);
}

VariablesWindow *RunCommands::variablesWindow() const { return m_vars.data(); }

void RunCommands::showVariables()
{
    if (m_vars) {
        m_vars->show();
        m_vars->raise();
        m_vars->activateWindow();
        return;
    }
    if (VariablesWindow::Names(m_ip).isEmpty()) {
        m_host.messageBox(QStringLiteral("Keine Variablen definiert"), QStringLiteral("Variablen anzeigen"),
                          Buttons::Ok, Icon::Information);
        return;
    }
    m_vars = new VariablesWindow(m_ip, m_host, m_window.paths().settingsFile, &m_window);
    m_vars->setAttribute(Qt::WA_DeleteOnClose);
    m_vars->show();
    m_vars->raise();
    m_vars->activateWindow();
}

void RunCommands::showRunning(bool running)
{
    m_window.actions().setAvailable(ActionId::Stop, running);
    if (auto *start = m_window.findChild<QPushButton *>(QStringLiteral("B_Start")))
        start->setText(running ? QStringLiteral("[F5] = Stopp") : QStringLiteral("[F5] = Start"));
    if (running)
        m_window.list()->setCursor(Qt::WaitCursor);
    else
        m_window.list()->unsetCursor();
}

void RunCommands::StartRun(int startLine, int mode, bool mayContinue)
{
    QString message;
    if (const int bad = CheckStructure(m_window.document().script(), message)) {
        m_beeper.beep();
        m_window.SelectLine(bad - 1);
        m_host.messageBox(message, QStringLiteral("Fehler im Skript!"), Buttons::Ok, Icon::Error);
        return;
    }
    const int before = m_window.currentIndex();
    m_ip.state.StopRequested = false;
    showRunning(true);
    const bool continuing = mayContinue && m_ip.canContinue(startLine);
    if (mode == 1 && startLine == 0 && !continuing)
        m_ip.variables.clear();
    const int slow = m_window.settings().Slow;
    if (auto *status = m_window.findChild<QLabel *>(QStringLiteral("Status")))
        status->setText(slow > 0 ? QStringLiteral("Ausführung (Zeitlupe) ") : QStringLiteral("Ausführung "));
    installHooks();

    int line = startLine;
    int runMode = mode;
    m_runRevision = m_window.document().script().revision();
    ++m_depth;
    // From the line where a run halted it goes on as if it had not: a "Zurück" still returns
    // to its caller, a handler to where its event came.
    if (continuing)
        m_ip.ContinueRun(line, runMode);
    else
        m_ip.RunScript(line, runMode);
    --m_depth;
    // A waiting script goes on from its events later.
    if (m_ip.state.Running || m_ip.state.Waiting)
        return;
    showRunning(false);
    if (linesChanged())
        return;
    // Where the run halted (a breakpoint, the line after a step, the end).
    ShowExecutedLine(line, true);
    // A run halted at a breakpoint keeps that line in view; a finished one returns to where
    // the user was.
    const Script &script = m_window.document().script();
    const bool halted = (m_ip.pause.active && mode == 1)
                        || (line >= 0 && line < script.LineCount() && (script.line(line).Flags & LineFlag::Breakpoint));
    if (mode == 1 && startLine == 0 && before >= 0 && !halted)
        m_window.SelectLine(before);
    m_window.list()->setFocus();
}

void RunCommands::toggleBreakpoint()
{
    const int row = m_window.currentIndex();
    if (row < 0)
        return;
    if (row >= m_window.document().script().LineCount()) {
        m_beeper.beep();
        return;
    }
    m_window.document().ToggleFlag(row, row, LineFlag::Breakpoint);
    m_ip.updateTrap();
}

void RunCommands::toggleSlowMotion()
{
    int &slow = m_window.settings().Slow;
    const bool on = m_window.actions().action(ActionId::SlowMotion)->isChecked();
    slow = on ? std::abs(slow) : -std::abs(slow);
    // Read by the run loop at every line, so a run in progress follows at once.
    m_ip.hooks.slowMotion = slowHook(slow);
    m_ip.updateTrap();
    if (auto *status = m_window.findChild<QLabel *>(QStringLiteral("Status"));
        status && (m_ip.state.Running || m_ip.state.Waiting))
        status->setText(on ? QStringLiteral("Ausführung (Zeitlupe) ") : QStringLiteral("Ausführung "));
}

} // namespace velmo
