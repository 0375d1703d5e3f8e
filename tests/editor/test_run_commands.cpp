// Running from the editor: the structure check before a run, status texts and captions, the
// breakpoint that halts (except on the run's first line), single steps, slow motion, and the
// variables a run from the top clears.
#include "editor_window_fixture.h"
#include "editor/core/beeper.h"
#include "editor/ui/actions.h"
#include "editor/ui/main_window.h"
#include "editor/ui/run_commands.h"
#include "interpreter/interpreter.h"
#include "platform/host.h"
#include "test_util.h"

#include <QAction>
#include <QCoreApplication>
#include <QTest>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

using namespace velmo;

namespace {

class RunCommandsTest : public test::EditorWindowFixture {
protected:

    void open(const QStringList &lines)
    {
        QByteArray bytes = "^Lauf\r\n\xB0" "1.2\r\n";
        for (const QString &l : lines)
            bytes += l.toUtf8() + "\r\n";
        const QString path = dir.filePath(QStringLiteral("lauf.VLM"));
        test::writeFile(path, bytes);
        ASSERT_TRUE(window->OpenScript(path, 1));
        host.shown.clear();
    }

    void trigger(ActionId id) { window->actions().trigger(id); }
    QString status() { return window->findChild<QLabel *>(QStringLiteral("Status"))->text(); }
    QString startCaption() { return window->findChild<QPushButton *>(QStringLiteral("B_Start"))->text(); }
    bool stopEnabled() { return window->actions().action(ActionId::Stop)->isEnabled(); }

};

} // namespace

TEST_F(RunCommandsTest, StructureErrorRunsNothing)
{
    open({"3\ta|I0", "29\t1=1|", "3\tb|I0"});
    window->SelectLine(0);
    interpreter->SetVariable(QStringLiteral("x"), QStringLiteral("1"));
    trigger(ActionId::Run);
    EXPECT_EQ(beeper.count, 1);
    ASSERT_EQ(host.shown.size(), 1);
    EXPECT_EQ(host.shown[0].text, QStringLiteral("Block nicht abgeschlossen!"));
    EXPECT_EQ(host.shown[0].title, QStringLiteral("Fehler im Skript!"));
    EXPECT_EQ(window->currentIndex(), 2);
    EXPECT_TRUE(interpreter->variables.contains(QStringLiteral("X")));
    EXPECT_EQ(startCaption(), QStringLiteral("[F5] = Start"));
}

TEST_F(RunCommandsTest, BreakpointHaltsExceptOnTheFirstLine)
{
    open({"3\ta|I0", "3\tb|I0", "3\tc|I0", "3\td|I0"});
    EXPECT_EQ(startCaption(), QStringLiteral("[F5] = Start"));
    EXPECT_FALSE(stopEnabled());
    window->SelectLine(2);
    trigger(ActionId::ToggleBreakpoint);
    EXPECT_EQ(interpreter->script.line(2).Flags, LineFlag::Breakpoint);
    EXPECT_FALSE(window->document().modified()); // a breakpoint is no change of the script

    window->SelectLine(0);
    trigger(ActionId::Run);
    EXPECT_EQ(window->currentIndex(), 2);
    EXPECT_EQ(status(), QStringLiteral("Unterbrechung "));
    EXPECT_EQ(startCaption(), QStringLiteral("[F5] = Start"));
    EXPECT_FALSE(stopEnabled());

    // From the breakpoint line itself the run goes on to the end.
    trigger(ActionId::RunFromHere);
    EXPECT_FALSE(interpreter->state.Running);
    EXPECT_NE(window->currentIndex(), 2);

    // The trailing row has no line: a beep.
    window->SelectLine(4);
    const int beeps = beeper.count;
    trigger(ActionId::ToggleBreakpoint);
    EXPECT_EQ(beeper.count, beeps + 1);
}

TEST_F(RunCommandsTest, SingleStepWalksTheScript)
{
    open({"3\ta|I0", "3\tb|I0", "3\tc|I0"});
    window->SelectLine(0);
    trigger(ActionId::SingleStep);
    EXPECT_EQ(window->currentIndex(), 1);
    EXPECT_EQ(status(), QStringLiteral("Unterbrechung "));
    trigger(ActionId::SingleStep);
    EXPECT_EQ(window->currentIndex(), 2);
    EXPECT_FALSE(interpreter->state.Running);
}

TEST_F(RunCommandsTest, VariablesClearedOnlyByARunFromTheTop)
{
    open({"3\ta|I0", "3\tb|I0"});
    interpreter->SetVariable(QStringLiteral("x"), QStringLiteral("1"));
    window->SelectLine(1);
    trigger(ActionId::RunFromHere);
    EXPECT_TRUE(interpreter->variables.contains(QStringLiteral("X")));
    trigger(ActionId::Run);
    EXPECT_FALSE(interpreter->variables.contains(QStringLiteral("X")));
    EXPECT_EQ(window->currentIndex(), 1); // the line current before the run

    interpreter->SetVariable(QStringLiteral("y"), QStringLiteral("2"));
    host.queueAnswer(Answer::No);
    trigger(ActionId::ClearVariables);
    EXPECT_EQ(host.shown.last().text, QStringLiteral("Alle Variablen löschen?"));
    EXPECT_EQ(host.shown.last().title, QStringLiteral("Variablen löschen"));
    EXPECT_TRUE(interpreter->variables.contains(QStringLiteral("Y")));
    host.queueAnswer(Answer::Yes);
    trigger(ActionId::ClearVariables);
    EXPECT_FALSE(interpreter->variables.contains(QStringLiteral("Y")));
}

TEST_F(RunCommandsTest, SlowMotionFlipsOnlyTheSign)
{
    window->settings().Slow = 7;
    QAction *slow = window->actions().action(ActionId::SlowMotion);
    slow->setChecked(true);
    trigger(ActionId::SlowMotion);
    EXPECT_EQ(window->settings().Slow, 7);
    EXPECT_EQ(interpreter->hooks.slowMotion, 7);
    slow->setChecked(false);
    trigger(ActionId::SlowMotion);
    EXPECT_EQ(window->settings().Slow, -7);
    EXPECT_EQ(interpreter->hooks.slowMotion, 0);
}

// A new script opened while the loop runs: the loop unwinds over lines that are gone and must
// neither select nor report on them.
TEST_F(RunCommandsTest, NewScriptDuringARunEndsItQuietly)
{
    open({"19\tA", "3\tx|I0", "6\tA||"});
    window->SelectLine(1);
    QTimer::singleShot(50, window.get(), [this] { trigger(ActionId::NewScript); });
    trigger(ActionId::Run);
    EXPECT_FALSE(interpreter->state.Running);
    // The new script comes once the loop has unwound.
    EXPECT_EQ(interpreter->script.LineCount(), 3);
    QCoreApplication::processEvents();
    EXPECT_EQ(interpreter->script.LineCount(), 0);
    EXPECT_EQ(window->currentIndex(), 0);
    EXPECT_EQ(status(), QString());
    EXPECT_EQ(startCaption(), QStringLiteral("[F5] = Start"));
    EXPECT_FALSE(stopEnabled());
}

TEST_F(RunCommandsTest, StopDuringARun)
{
    open({"19\tA", "3\tx|I0", "6\tA||"});
    QTimer::singleShot(50, window.get(), [this] {
        EXPECT_EQ(status(), QStringLiteral("Ausführung "));
        EXPECT_EQ(startCaption(), QStringLiteral("[F5] = Stopp"));
        EXPECT_TRUE(stopEnabled());
        trigger(ActionId::Stop);
    });
    trigger(ActionId::Run);
    EXPECT_FALSE(interpreter->state.Running);
    EXPECT_EQ(startCaption(), QStringLiteral("[F5] = Start"));
    EXPECT_FALSE(stopEnabled());
}

// F9 during a run sets the breakpoint and the running loop halts there; the run is not
// stopped by the key.
TEST_F(RunCommandsTest, BreakpointSetDuringARunHaltsIt)
{
    open({"19\tA", "22\tn=[Rechne [n]+1]", "6\tA||"});
    bool wasRunning = false;
    QTimer::singleShot(50, window.get(), [&] {
        window->SelectLine(1);
        trigger(ActionId::ToggleBreakpoint);
        wasRunning = interpreter->state.Running;
    });
    trigger(ActionId::Run);
    EXPECT_TRUE(wasRunning);
    EXPECT_EQ(interpreter->script.line(1).Flags, LineFlag::Breakpoint);
    EXPECT_FALSE(interpreter->state.Running);
    EXPECT_EQ(status(), QStringLiteral("Unterbrechung "));
    EXPECT_EQ(window->currentIndex(), 1);
    EXPECT_FALSE(window->document().modified());
    const double n = interpreter->GetVariable(QStringLiteral("n")).toDouble();
    EXPECT_GT(n, 0);

    // Going on from there runs one more round and halts again; F9 there takes it away.
    trigger(ActionId::RunFromHere);
    EXPECT_EQ(interpreter->GetVariable(QStringLiteral("n")).toDouble(), n + 1);
    EXPECT_EQ(window->currentIndex(), 1);
    trigger(ActionId::ToggleBreakpoint);
    EXPECT_EQ(interpreter->script.line(1).Flags, 0);
}

// Going on after a breakpoint in a subroutine: from the line where the run halted, "Zurück"
// returns to the caller; a run from another line starts afresh and has no caller.
TEST_F(RunCommandsTest, GoingOnInsideASubroutineKeepsItsCaller)
{
    open({"44\tSub", "22\tr=zurück", "6\tEnde", "19\tSub", "22\ts=1", "22\tt=1", "45\t", "19\tEnde"});
    window->SelectLine(4);
    trigger(ActionId::ToggleBreakpoint);
    trigger(ActionId::Run);
    EXPECT_EQ(window->currentIndex(), 4);
    EXPECT_EQ(status(), QStringLiteral("Unterbrechung "));

    trigger(ActionId::RunFromHere);
    EXPECT_TRUE(host.shown.isEmpty());
    EXPECT_EQ(interpreter->GetVariable(QStringLiteral("r")), QStringLiteral("zurück"));
    EXPECT_EQ(interpreter->GetVariable(QStringLiteral("t")), QStringLiteral("1"));
    EXPECT_FALSE(interpreter->state.Running);

    // Single steps from the halt walk out of the subroutine to the line after the call.
    trigger(ActionId::Run);
    ASSERT_EQ(window->currentIndex(), 4);
    trigger(ActionId::SingleStep);
    EXPECT_EQ(window->currentIndex(), 5);
    trigger(ActionId::SingleStep);
    EXPECT_EQ(window->currentIndex(), 6);
    trigger(ActionId::SingleStep);
    EXPECT_EQ(window->currentIndex(), 1);
    EXPECT_TRUE(host.shown.isEmpty());

    // From another line there is no caller to go back to.
    window->SelectLine(5);
    trigger(ActionId::RunFromHere);
    ASSERT_EQ(host.shown.size(), 1);
    EXPECT_EQ(host.shown[0].text, QStringLiteral("'Zurück' ohne Aufruf!"));
}

// A breakpoint in an event handler pauses the whole run: the halted line is shown, events wait.
// Going on finishes the handler and the script waits for its events again.
TEST_F(RunCommandsTest, BreakpointInAnEventHandlerPausesTheRun)
{
    open({"6\tAlarm|[go]=1|IV'0.02'", "31\tE", "19\tAlarm", "22\ta=1", "22\tb=1", "45\t"});
    window->SelectLine(3);
    trigger(ActionId::ToggleBreakpoint);
    window->SelectLine(0);
    trigger(ActionId::Run);
    EXPECT_TRUE(interpreter->state.Waiting);
    interpreter->SetVariable(QStringLiteral("go"), QStringLiteral("1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return status() == QStringLiteral("Unterbrechung "); }, 5000));
    EXPECT_EQ(window->currentIndex(), 3);
    EXPECT_FALSE(interpreter->state.Running);
    EXPECT_FALSE(interpreter->state.Waiting);
    EXPECT_EQ(startCaption(), QStringLiteral("[F5] = Start"));
    EXPECT_TRUE(interpreter->GetVariable(QStringLiteral("a")).isEmpty());

    trigger(ActionId::RunFromHere);
    EXPECT_TRUE(host.shown.isEmpty());
    EXPECT_EQ(interpreter->GetVariable(QStringLiteral("b")), QStringLiteral("1"));
    EXPECT_TRUE(interpreter->state.Running);
    EXPECT_TRUE(interpreter->state.Waiting);
    EXPECT_EQ(startCaption(), QStringLiteral("[F5] = Stopp"));
    trigger(ActionId::Run);
    EXPECT_FALSE(interpreter->state.Running);
}

// Quitting during a run: the run ends first (with its "Programm_Abbruch"), then the quit
// question comes once, and the window closes.
TEST_F(RunCommandsTest, QuitDuringARunWaitsForTheRunToEnd)
{
    window->settings().Sicherheitsabfrage = true;
    open({"19\tA", "22\tx=1", "6\tA||", "19\tProgramm_Abbruch", "22\tab=ja", "45\t"});
    window->show();
    QTimer::singleShot(50, window.get(), [this] {
        window->close();
        window->close(); // asked twice: one question
        EXPECT_TRUE(window->isVisible());
    });
    host.queueAnswer(Answer::Yes);
    trigger(ActionId::Run);
    EXPECT_FALSE(interpreter->state.Running);
    EXPECT_EQ(interpreter->GetVariable(QStringLiteral("ab")), QStringLiteral("ja"));
    EXPECT_TRUE(host.shown.isEmpty());
    QCoreApplication::processEvents();
    ASSERT_EQ(host.shown.size(), 1);
    EXPECT_EQ(host.shown[0].text, QStringLiteral("Velmo 2.0 beenden?"));
    EXPECT_FALSE(window->isVisible());
}

// Opening another script during a run: the question about unsaved changes comes after the
// run has ended, and "Abbrechen" keeps the script with its change.
TEST_F(RunCommandsTest, OpenDuringARunAsksOnceTheRunHasEnded)
{
    open({"19\tA", "22\tx=1", "6\tA||"});
    window->document().setModified(true);
    QTimer::singleShot(50, window.get(), [this] {
        trigger(ActionId::Open);
        EXPECT_TRUE(host.shown.isEmpty());
        EXPECT_TRUE(window->hasDeferredRequest());
    });
    host.queueAnswer(Answer::Cancel);
    trigger(ActionId::Run);
    EXPECT_FALSE(interpreter->state.Running);
    QCoreApplication::processEvents();
    ASSERT_EQ(host.shown.size(), 1);
    EXPECT_EQ(host.shown[0].kind, QStringLiteral("message"));
    EXPECT_FALSE(window->hasDeferredRequest());
    EXPECT_EQ(interpreter->script.LineCount(), 3);
    EXPECT_TRUE(window->document().modified());
}

// With the executed line shown the list follows at the screen's rate, not line by line, and
// nothing stale is selected after the run has halted.
TEST_F(RunCommandsTest, ExecutedLineFollowsAtTheScreensRate)
{
    open({"33\t|Z'i'S'1'E'30000'", "22\tx=[i]", "34\t", "22\tende=1"});
    window->actions().action(ActionId::ShowExecutedLine)->setChecked(true);
    window->settings().ZeigeZeile = true;
    window->SelectLine(3);
    trigger(ActionId::ToggleBreakpoint);
    trigger(ActionId::Run);
    EXPECT_EQ(interpreter->GetVariable(QStringLiteral("x")), QStringLiteral("30000"));
    EXPECT_EQ(window->currentIndex(), 3);
    const int updates = window->findChild<RunCommands *>()->lineUpdates();
    EXPECT_LT(updates, 1000); // 90000 lines ran
    QTest::qWait(100);
    EXPECT_EQ(window->currentIndex(), 3);
    EXPECT_EQ(window->findChild<RunCommands *>()->lineUpdates(), updates);
}
