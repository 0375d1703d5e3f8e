// "Windows-Ende" against a recording power service: which action is asked for, the question
// before it and what a refusal does. Nothing here reaches the real session.
#include "platform/power.h"
#include "runtime/environment.h"

#include <gtest/gtest.h>

using namespace velmo;

namespace {

// Tests the Windows-Ende command with a PowerService fake that records each requested PowerAction
// and returns accept, so no request leaves the test. The fixture puts the fake into the
// interpreter's services and composes it; run builds a script of the command followed by a Meldung
// line showing "weiter". Whether that message was the last one shown tells whether the run went
// past Windows-Ende, and host.shown shows any question or error before it.
class RecordingPower : public PowerService {
public:
    bool request(PowerAction action) override
    {
        requests.append(action);
        return accept;
    }
    QList<PowerAction> requests;
    bool accept = true;
};

class WindowsEndeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ip.services.power = &power;
        ComposeInterpreter(ip, {});
    }

    // Runs the command followed by a message line; true when the run reached that line.
    bool run(const QString &params)
    {
        // Cleared so messages from an earlier run in the same test don't count.
        host.shown.clear();
        Script s;
        ScriptLine line;
        line.Code = Cmd::WindowsEnde;
        line.Params = params;
        s.appendLine(line);
        line.Code = Cmd::Meldung;
        line.Params = QStringLiteral("weiter|N");
        s.appendLine(line);
        ip.script = s;
        ip.run();
        return !host.shown.isEmpty() && host.shown.last().text == QStringLiteral("weiter");
    }

    RecordingPower power;
    ScriptedHost host;
    Interpreter ip{&host};
};

} // namespace

TEST_F(WindowsEndeTest, TheLaterOptionOfNRBSHWins)
{
    const struct {
        const char *options;
        PowerAction action;
    } cases[] = {
        {"", PowerAction::ShutDown},   {"N", PowerAction::ShutDown}, {"R", PowerAction::LogOff},
        {"B", PowerAction::Restart},   {"RB", PowerAction::Restart}, {"BR", PowerAction::Restart},
        {"S", PowerAction::Suspend},   {"H", PowerAction::Hibernate}, {"HS", PowerAction::Hibernate},
        {"NRBS", PowerAction::Suspend}, {"r", PowerAction::ShutDown},
    };
    for (const auto &c : cases) {
        power.requests.clear();
        // The field before the bar is the question; it is empty here so no question is asked.
        run(QStringLiteral("|") + QString::fromLatin1(c.options));
        ASSERT_EQ(power.requests.size(), 1) << c.options;
        EXPECT_EQ(power.requests[0], c.action) << c.options;
    }
}

TEST_F(WindowsEndeTest, AnAcceptedRequestEndsTheRunOutsideTheEditor)
{
    // The accepted shutdown ends the program, so the message line is never reached.
    EXPECT_FALSE(run(QStringLiteral("|N")));
    EXPECT_TRUE(ip.programEnded);
    // With endsProgramOnStop cleared and inEditor set, an accepted request lets the script go on.
    ip.endsProgramOnStop = false;
    ip.inEditor = true;
    EXPECT_TRUE(run(QStringLiteral("|B")));
}

TEST_F(WindowsEndeTest, TheQuestionComesFirstAndOnlyOkGoesOn)
{
    host.queueAnswer(Answer::Cancel);
    // Cancel on the question skips the request, yet the run still reaches the message, so the host
    // shows two texts.
    EXPECT_TRUE(run(QStringLiteral("Rechner jetzt ausschalten?|N")));
    EXPECT_TRUE(power.requests.isEmpty());
    ASSERT_EQ(host.shown.size(), 2);
    EXPECT_EQ(host.shown[0].text, QStringLiteral("Rechner jetzt ausschalten?"));
    EXPECT_EQ(host.shown[0].title, QStringLiteral("Wirklich?"));
    EXPECT_EQ(host.shown[0].buttons, Buttons::OkCancel);
    EXPECT_EQ(host.shown[0].icon, Icon::Question);
    // The pointer must be the normal one while the question is open.
    EXPECT_EQ(host.pointersWhileShown.value(0), QList<Pointer>{Pointer::Normal});

    host.queueAnswer(Answer::Ok);
    run(QStringLiteral("Rechner jetzt ausschalten?|N"));
    EXPECT_EQ(power.requests, QList<PowerAction>{PowerAction::ShutDown});
}

TEST_F(WindowsEndeTest, RefusalsGoOnAndOnlyStandByIsReported)
{
    power.accept = false;
    // A refused shutdown, log-off or restart goes on silently: only the "weiter" message is shown.
    for (const char *options : {"N", "R", "B"}) {
        EXPECT_TRUE(run(QStringLiteral("|") + QString::fromLatin1(options))) << options;
        EXPECT_EQ(host.shown.size(), 1) << options;
    }
    for (const char *options : {"S", "H"}) {
        // A refused standby or hibernation shows an error first; Ignore lets the run continue to
        // the message.
        host.queueAnswer(Answer::Ignore);
        EXPECT_TRUE(run(QStringLiteral("|") + QString::fromLatin1(options))) << options;
        ASSERT_EQ(host.shown.size(), 2) << options;
        EXPECT_EQ(host.shown[0].title, QStringLiteral("Fehler bei Windows beenden"));
        EXPECT_TRUE(host.shown[0].text.startsWith(QStringLiteral("Standby/Ruhezustand nicht möglich"))) << options;
    }
}
