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
