// The run loop: labels, jumps, calls, blocks, loops, "Beende", waits, events and stops, run on
// small scripts with a scripted host.
#include "interpreter/interpreter.h"
#include "platform/host.h"
#include "script_builder.h"

#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace velmo;
using velmo::test::line;
using velmo::test::makeScript;

namespace {

// Records every "Meldung" text so a script can report what it saw.
void recordMessage(Interpreter &ip, Exec &exec)
{
    // Appends each message text to LOG, separated by commas, so a whole run can be compared as one
    // string such as "1,2,3". The first entry gets no leading comma because LOG reads as empty
    // before anything is recorded.
    QString log = ip.GetVariable(QStringLiteral("LOG"));
    ip.SetVariable(QStringLiteral("LOG"), log.isEmpty() ? exec.params : log + u',' + exec.params);
}

// The fixture's message command only writes to LOG. Tests read what a script reached from that
// variable, while host.shown still collects the dialogs the interpreter itself raises.
class RunLoop : public ::testing::Test {
protected:
    ScriptedHost host;
    Interpreter ip{&host};

    // Replaces the message entry in this interpreter's command table before any run. From then on
    // every message line in every test records into LOG instead of reaching the host.
    void SetUp() override { ip.commandTable().run[Cmd::Meldung] = recordMessage; }

    // Clearing all variables also empties LOG, so the result holds only what this script recorded.
    // It returns as soon as run() comes back, which for waits can be before the script has
    // finished.
    QString run(const QStringList &lines)
    {
        ip.variables.clear();
        ip.script = makeScript(lines);
        ip.run();
        return log();
    }
    QString log() const { return ip.GetVariable(QStringLiteral("LOG")); }
    // Titles of every dialog shown so far, in order, so a whole sequence can be checked at once.
    QStringList titles() const
    {
        QStringList t;
        for (const auto &s : host.shown)
            t << s.title;
        return t;
    }
};

} // namespace

// The jump skips lines until the first label matching in any letter case, so "nie" never runs and
// "erste" is logged. The run then ends before "zweite", and the later ZIEL label is never a
// target.
TEST_F(RunLoop, LabelsJumpToTheFirstMatchInAnyLetterCase)
{
    EXPECT_EQ(run({"6\tziel", "3\tnie", "19\tZiel", "3\terste", "5\tC", "19\tZIEL", "3\tzweite"}), "erste");
    EXPECT_TRUE(ip.programEnded);
    EXPECT_EQ(ip.exitCode, 0);
}

TEST_F(RunLoop, JumpConditionsDecide)
{
    // With A set to 2 the first jump skips "nicht". The second condition fails, so execution falls
    // through and logs "weiter".
    EXPECT_EQ(run({"22\tA=2", "6\tx|[A]=2|", "3\tnicht", "19\tx", "6\ty|[A]=3|", "3\tweiter", "19\ty"}), "weiter");
    // "F" negates, "T" tests for an empty text.
    EXPECT_EQ(run({"6\tx|1|F", "3\ta", "19\tx", "6\ty||T", "3\tb", "19\ty", "3\tc"}), "a,c");
}

// An unknown target shows exactly one dialog naming the kind of line and the label, logs nothing
// and leaves exit code 2. The second run expects the same message with the kind "Unterprogramm".
TEST_F(RunLoop, MissingLabelEndsTheRunWithItsMessage)
{
    run({"6\tnirgends", "3\tnie"});
    ASSERT_EQ(host.shown.size(), 1);
    EXPECT_EQ(host.shown[0].text, "Sprungmarke\nnirgends\nMarke nicht gefunden!");
    EXPECT_EQ(host.shown[0].title, "Ungültiges Sprungziel!");
    EXPECT_EQ(log(), "");
    EXPECT_EQ(ip.exitCode, 2);

    host.shown.clear();
    run({"44\tweg"});
    EXPECT_EQ(host.shown.value(0).text, "Unterprogramm\nweg\nMarke nicht gefunden!");
}

// The nested case logs only "aussen" because the inner block is skipped whole. A line with a
// leading "-- " does not close the block, so the later end line does. A condition starting with a
// quote matches "Hans" against "hans".
TEST_F(RunLoop, IfBlocksAndBranches)
{
    struct Case {
        QStringList lines;
        QString expected;
    } cases[] = {
        {{"29\t|", "3\tja", "18\t"}, "ja"},                                         // empty condition: true
        {{"29\t0|", "3\tja", "17\t|", "3\tsonst", "18\t", "3\tnach"}, "sonst,nach"}, // plain else
        {{"29\t1|", "3\tja", "17\t|", "3\tsonst", "18\t", "3\tnach"}, "ja,nach"},
        {{"29\t0|", "3\ta", "17\t0|", "3\tb", "17\t1|", "3\tc", "17\t|", "3\td", "18\t"}, "c"},
        {{"29\t0|", "29\t1|", "3\tinnen", "17\t|", "3\tinnen2", "18\t", "17\t|", "3\taussen", "18\t"}, "aussen"},
        {{"29\t0|", "-- 18\t", "3\tversteckt", "18\t", "3\tda"}, "da"},
        {{"22\tN=Hans", "29\t\"[N]=hans|", "3\tgleich", "18\t"}, "gleich"},
    };
    for (const Case &c : cases) {
        ip.variables.clear();
        // The joined lines name the failing case in the assertion message.
        EXPECT_EQ(run(c.lines), c.expected) << c.lines.join(" / ").toStdString();
    }
}

// A block left open to the end of the script shows an error mentioning the missing end instead of
// scanning forever. It also ends the program with exit code 2.
TEST_F(RunLoop, IfWithoutEndStopsWithAMessageInsteadOfHanging)
{
    run({"29\t0|", "3\tnie"});
    ASSERT_EQ(host.shown.size(), 1);
    EXPECT_EQ(host.shown[0].title, "Fehler!");
    EXPECT_TRUE(host.shown[0].text.contains("Ende Wenn"));
    EXPECT_TRUE(ip.programEnded);
    EXPECT_EQ(ip.exitCode, 2);
}

TEST_F(RunLoop, CounterLoops)
{
    // The counter is left one past the end value, hence "danach 4". A start above the end still
    // runs the body once and logs "5", and W'-1' counts down from 3.
    EXPECT_EQ(run({"33\t|Z'I'S'1'E'3'", "3\t[I]", "34\t", "3\tdanach [I]"}), "1,2,3,danach 4");
    ip.variables.clear();
    EXPECT_EQ(run({"33\t|Z'I'S'5'E'1'", "3\t[I]", "34\t"}), "5");
    ip.variables.clear();
    EXPECT_EQ(run({"33\t|Z'I'S'3'E'1'W'-1'", "3\t[I]", "34\t"}), "3,2,1");
    ip.variables.clear();
    // Nested loops, an abort condition on "Schleife Bis" and a condition loop.
    EXPECT_EQ(run({"33\t|Z'A'S'1'E'2'", "33\t|Z'B'S'1'E'2'", "3\t[A][B]", "34\t", "34\t"}), "11,12,21,22");
    ip.variables.clear();
    // The condition on the loop's end line stops the loop once N is 3, after three passes that log
    // nothing.
    EXPECT_EQ(run({"22\tN=0", "33\t", "22\tN=[Rechne [N]+1]", "34\t[N]>2"}), "");
    EXPECT_EQ(ip.GetVariable("N"), "3");
    ip.variables.clear();
    // The condition on the opening line keeps the loop going while N is below 3, giving "1,2,3".
    EXPECT_EQ(run({"22\tN=0", "33\t[N]<3|", "22\tN=[Rechne [N]+1]", "3\t[N]", "34\t"}), "1,2,3");
}

TEST_F(RunLoop, BeendeLeavesLoopsBlocksAndTheScript)
{
    EXPECT_EQ(run({"33\t|Z'I'S'1'E'9'", "3\t[I]", "5\tB'[I]=2'S", "34\t", "3\traus"}), "1,2,raus");
    ip.variables.clear();
    // This form of the line leaves the enclosing block: "nie" is skipped and "b" after the block
    // is logged.
    EXPECT_EQ(run({"29\t1|", "3\ta", "5\tL", "3\tnie", "18\t", "3\tb"}), "a,b");
    ip.variables.clear();
    // A false condition lets the run go on. A true one with M'Fertig' shows that text titled
    // "Abbruch", ends before "nie" and keeps exit code 0.
    EXPECT_EQ(run({"5\tB'0'C", "3\tweiter", "5\tB'1'M'Fertig'C", "3\tnie"}), "weiter");
    ASSERT_EQ(host.shown.size(), 1);
    EXPECT_EQ(host.shown[0].text, "Fertig");
    EXPECT_EQ(host.shown[0].title, "Abbruch");
    EXPECT_EQ(ip.exitCode, 0);
}

// A call returns to the line after it, so the label body logs before "zurück".
TEST_F(RunLoop, CallsReturnAndUnbalancedReturnIsReported)
{
    EXPECT_EQ(run({"44\tsub", "3\tzurück", "5\tC", "19\tsub", "3\tin sub", "45\t"}), "in sub,zurück");
    host.shown.clear();
    // A return with nothing to return to raises its own dialog.
    run({"45\t", "3\tnie"});
    ASSERT_EQ(host.shown.size(), 1);
    EXPECT_EQ(host.shown[0].text, "'Zurück' ohne Aufruf!");
    EXPECT_EQ(host.shown[0].title, "Aufruf fehlt!");
}

TEST_F(RunLoop, RunawayRecursionStopsAtTheCallLimit)
{
    // The label calls itself with no way out. The run ends with a stack overflow as the only
    // dialog, and N counts the passes made, 502 here.
    run({"19\tr", "22\tN=[Rechne [N]+1]", "44\tr"});
    EXPECT_EQ(titles(), QStringList{"Fehler!"});
    EXPECT_EQ(host.shown[0].text, "Stapel-Überlauf!");
    EXPECT_EQ(ip.GetVariable("N"), "502");
    EXPECT_TRUE(ip.programEnded);
}

TEST_F(RunLoop, ErrorDisplaySwitch)
{
    struct Case {
        QString text;
        bool on;
    } cases[] = {{"Ja", true}, {"ja", false}, {"Nein", false}, {"", false}};
    // Only the exact text "Ja" switches the error display on. Lower case, "Nein" and empty text
    // all leave it off.
    for (const Case &c : cases) {
        ip.endsProgramOnStop = false;
        run({"25\t" + c.text, "3\tx"});
        EXPECT_EQ(ip.state.ErrorDisplay, c.on) << c.text.toStdString();
    }
}

// ReportError returns true only on Abort. With the display off, a pending error shows nothing.
// With no error pending it returns false even with the third argument set.
TEST_F(RunLoop, ReportErrorShowsOnlyWhileTheDisplayIsOnAndAbortStops)
{
    ip.endsProgramOnStop = false;
    ip.state.ErrorDisplay = false;
    ip.setError(53);
    EXPECT_FALSE(ip.ReportError("Fehlschlag", "beim Lesen"));
    EXPECT_TRUE(host.shown.isEmpty());

    ip.state.ErrorDisplay = true;
    ip.clearError();
    EXPECT_FALSE(ip.ReportError("x", "y", true)); // nothing pending
    ip.setError(53);
    host.queueAnswer(Answer::Ignore);
    // Ignore gives false after one Abort/Retry/Ignore dialog whose text joins the message with the
    // error's own text and whose title is "Fehler " plus the second argument.
    EXPECT_FALSE(ip.ReportError("Fehlschlag", "beim Lesen"));
    ASSERT_EQ(host.shown.size(), 1);
    EXPECT_EQ(host.shown[0].text, "Fehlschlag\nDatei nicht gefunden");
    EXPECT_EQ(host.shown[0].title, "Fehler beim Lesen");
    EXPECT_EQ(host.shown[0].buttons, Buttons::AbortRetryIgnore);
    host.queueAnswer(Answer::Abort);
    // Abort returns true and also requests a stop.
    EXPECT_TRUE(ip.ReportError("Fehlschlag", "beim Lesen"));
    EXPECT_TRUE(ip.state.StopRequested);
}

TEST_F(RunLoop, QuestionsInConditions)
{
    // Answers are consumed in order: Yes runs the first block and No skips the second. The empty
    // question with N shows no dialog, since only two were shown, and its block runs.
    host.queueAnswer(Answer::Yes);
    host.queueAnswer(Answer::No);
    EXPECT_EQ(run({"29\tWeiter?|J", "3\tja", "18\t", "29\tNoch mal?|J", "3\tnein", "18\t", "29\t|N", "3\tleer", "18\t"}),
              "ja,leer");
    EXPECT_EQ(host.shown.size(), 2);
    EXPECT_EQ(host.shown[0].title, "Frage:");
    EXPECT_EQ(host.shown[0].buttons, Buttons::YesNoCancel);
    EXPECT_EQ(ip.exitCode, 0);

    host.queueAnswer(Answer::Cancel);
    // Cancel ends the run before any later line and sets exit code 3.
    EXPECT_EQ(run({"29\tAbbrechen?|J", "3\tnie", "18\t", "3\tnie"}), "");
    EXPECT_EQ(ip.exitCode, 3);
}

TEST_F(RunLoop, PausesAndEndlessWaits)
{
    // A zero pause continues at once within the same run call.
    run({"31\tP'0'", "3\tsofort"});
    EXPECT_EQ(log(), "sofort");

    ip.variables.clear();
    // A long pause returns with Waiting set and the next line unrun. The timer is stopped so it
    // cannot fire into later tests.
    run({"31\tP'100'", "3\tspäter"});
    EXPECT_TRUE(ip.state.Waiting);
    EXPECT_EQ(ip.WaitTimer.interval(), 65000);
    EXPECT_EQ(log(), "");
    ip.WaitTimer.stop();

    ip.variables.clear();
    // A short pause resumes from the event loop, so the test spins it until the log fills.
    run({"31\tP'0.05'", "3\tnach Pause"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !log().isEmpty(); }, 2000));
    EXPECT_EQ(log(), "nach Pause");
}

TEST_F(RunLoop, ConditionWaitResumesWhenTheConditionHolds)
{
    // The wait condition is rechecked while waiting, so setting X afterwards resumes the script at
    // the next line.
    run({"31\tA'[X]=1'", "3\tX ist 1"});
    EXPECT_TRUE(ip.state.Waiting);
    ip.SetVariable("X", "1");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !log().isEmpty(); }, 3000));
    EXPECT_EQ(log(), "X ist 1");
}

TEST_F(RunLoop, EventsRunTheirLabelsAndQueueLastInFirstOut)
{
    // The endless wait leaves the interpreter idle for events. An unknown label shows nothing, and
    // "klick" finds the label Klick in another letter case.
    run({"31\tE", "19\tKlick", "3\tklick", "45\t", "19\tZwei", "3\tzwei", "45\t", "19\tDrei", "3\tdrei", "45\t"});
    ASSERT_TRUE(ip.state.Waiting);
    ip.FireEventLabel("gibtsnicht", EventPolicy::Queue);
    EXPECT_TRUE(host.shown.isEmpty());
    ip.FireEventLabel("klick", EventPolicy::Queue);
    EXPECT_EQ(log(), "klick");

    // Two events arriving while a handler runs are handled after it, the later one first.
    ip.commandTable().run[Cmd::Meldung] = [](Interpreter &in, Exec &exec) {
        recordMessage(in, exec);
        if (exec.params == "klick") {
            in.FireEventLabel("Zwei", EventPolicy::Queue);
            in.FireEventLabel("Drei", EventPolicy::Queue);
            in.FireEventLabel("Drei", EventPolicy::Drop);
        }
    };
    ip.variables.clear();
    ip.FireEventLabel("Klick", EventPolicy::Queue);
    EXPECT_EQ(log(), "klick,drei,zwei");
    // Once the queue drains, no call frame is left and the busy flag is cleared.
    EXPECT_TRUE(ip.state.CallStack.isEmpty());
    EXPECT_FALSE(ip.state.EventBusy);
}

TEST_F(RunLoop, EndlessWaitInsideAHandlerIsRefused)
{
    // The handler itself waits endlessly, which is refused with an error and a stop request.
    run({"31\tE", "19\tH", "31\tE", "45\t"});
    ip.FireEventLabel("H", EventPolicy::Queue);
    ASSERT_EQ(host.shown.size(), 1);
    EXPECT_EQ(host.shown[0].text, "Endlos warten in Unterprogramm ungültig (\"Zurück\" verwenden!)!");
    EXPECT_EQ(host.shown[0].title, "Fehler!");
    EXPECT_TRUE(ip.state.StopRequested);
}

TEST_F(RunLoop, BackgroundConditionCallsItsLabel)
{
    // IV'0.02' arms a 20 ms background check. While X is unset nothing runs; once X is 1 the label
    // runs from the timer and its last line ends the program.
    run({"6\tAlarm|[X]=1|IV'0.02'", "31\tE", "19\tAlarm", "3\talarm", "5\tC"});
    EXPECT_TRUE(ip.InterruptTimer.isActive());
    EXPECT_EQ(ip.InterruptTimer.interval(), 20);
    QTest::qWait(60);
    EXPECT_EQ(log(), "");
    ip.SetVariable("X", "1");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !log().isEmpty(); }, 2000));
    EXPECT_EQ(log(), "alarm");
    EXPECT_TRUE(ip.programEnded);
}

TEST_F(RunLoop, StopEventRunsBeforeTheEnd)
{
    // StopRun runs the Programm_Abbruch handler before ending, then leaves the interpreter not
    // running.
    run({"31\tE", "19\tProgramm_Abbruch", "3\taufräumen", "45\t"});
    ip.StopRun(1);
    EXPECT_EQ(log(), "aufräumen");
    EXPECT_TRUE(ip.programEnded);
    EXPECT_FALSE(ip.state.Running);
}

TEST_F(RunLoop, EditorPausesAtBreakpointsButNotOnTheStartLine)
{
    ip.endsProgramOnStop = false;
    ip.script = makeScript({"3\ta", "3\tb", "3\tc"});
    ip.script.editLine(0).Flags = LineFlag::Breakpoint;
    ip.script.editLine(2).Flags = LineFlag::Breakpoint;
    // A breakpoint on the start line does not pause, so a and b run. RunScript writes the paused
    // line, 2, back through the reference.
    int line = 0, mode = RunMode::Full;
    ip.RunScript(line, mode);
    EXPECT_EQ(log(), "a,b");
    EXPECT_EQ(line, 2);

    // Single step runs one line and moves on.
    ip.variables.clear();
    // SingleStep then runs only the line it starts on.
    mode = RunMode::SingleStep;
    ip.RunScript(line, mode);
    EXPECT_EQ(log(), "c");
}

// The editor arms its hooks and breakpoints while a run goes on: a line display set between
// runs sees every line, and a breakpoint set during a tight loop pauses it there.
TEST_F(RunLoop, HooksAndBreakpointsSetByTheEditorTakeEffect)
{
    ip.endsProgramOnStop = false;
    QList<int> shown;
    RunHooks hooks;
    // Forced calls are ignored, so only ordinary line displays are recorded.
    hooks.showLine = [&](int line, bool force) {
        if (!force)
            shown << line;
    };
    ip.setHooks(hooks);
    run({line(Cmd::Meldung, "a"), line(Cmd::Meldung, "b")});
    EXPECT_EQ(shown, QList<int>({0, 1}));
    ip.setHooks({});

    ip.variables.clear();
    // The end value is too large to finish. The breakpoint is set 30 ms into the loop, and the 3 s
    // fallback stops the run so a missed breakpoint fails the test instead of hanging it.
    ip.script = makeScript({line(Cmd::SchleifeAb, "|Z'I'S'1'E'1e15'"), line(Cmd::Setze, "X=[I]"), line(Cmd::SchleifeBis)});
    QTimer::singleShot(30, &ip, [this] { ip.script.editLine(1).Flags = LineFlag::Breakpoint; });
    bool missed = false;
    QTimer::singleShot(3000, &ip, [&] {
        missed = true;
        ip.StopRun(-1);
    });
    int start = 0, mode = RunMode::Full;
    ip.RunScript(start, mode);
    EXPECT_FALSE(missed);
    EXPECT_EQ(start, 1);
    EXPECT_TRUE(ip.state.StopRequested);
    // The hooks were cleared before this run, so no further lines were recorded.
    EXPECT_FALSE(shown.size() > 2) << "hooks cleared";
}

// Labels are looked up by name once per revision of the lines; a renamed label is found under
// its new name only.
TEST_F(RunLoop, RenamedLabelsAreFoundUnderTheirNewName)
{
    ip.script = makeScript({line(Cmd::Marke, "alt"), line(Cmd::Marke, "Zweite"), line(Cmd::Marke, "ALT")});
    EXPECT_EQ(ip.FindLabel("Alt"), 0);
    ip.script.editLine(0).Params = QStringLiteral("neu");
    EXPECT_EQ(ip.FindLabel("alt"), 2);
    EXPECT_EQ(ip.FindLabel("NEU"), 0);
    ip.script.editLine(1).Flags = LineFlag::CommentedOut;
    EXPECT_EQ(ip.FindLabel("zweite"), -1);
}

// A tight endless loop still lets timers and window events through: a stop and a display event
// arriving while it runs are handled, and the loop ends.
TEST_F(RunLoop, TightLoopStillHandlesTimersAndEvents)
{
    ip.endsProgramOnStop = false;
    QTimer::singleShot(30, &ip, [this] { ip.FireEventLabel(QStringLiteral("Klick"), EventPolicy::Queue); });
    QTimer::singleShot(80, &ip, [this] { ip.StopRun(-1); });
    run({"33\t|Z'I'S'1'E'1e15'", "22\tX=[I]", "34\t", "19\tKlick", "3\tKlick bei [X]", "45\t"});
    EXPECT_TRUE(log().startsWith(u"Klick bei ")) << qPrintable(log());
    EXPECT_GT(ip.GetVariable(QStringLiteral("I")).toLongLong(), 1000);
    EXPECT_FALSE(ip.state.Running);
}
