// The desktop's read side on a real display: screen, pointer, buttons and keys, driven with
// xdotool; the show state of a started program; and what happens without a display.
#include "x11_test_util.h"

#include "interpreter/interpreter.h"
#include "platform/process_start.h"

#include <csignal>

using namespace velmo;
using namespace velmo::test;

namespace {

using DesktopX11 = X11Test;

void xdotool(const QStringList &args) { runTool(QStringLiteral("xdotool"), args); }

} // namespace

TEST_F(DesktopX11, ScreenOfTheTestServer)
{
    EXPECT_EQ(desktop->screenSize(), QSize(1280, 1024));
    EXPECT_DOUBLE_EQ(desktop->dpiX(), 96.0);
    EXPECT_EQ(desktop->colourDepth(), 24);
    EXPECT_TRUE(desktop->hasWindowManager());
}

TEST_F(DesktopX11, PointerPositionAndButtons)
{
    desktop->setPointerPosition(QPoint(123, 456));
    EXPECT_EQ(desktop->pointerPosition(), QPoint(123, 456));
    EXPECT_EQ(runTool(QStringLiteral("xdotool"), {QStringLiteral("getmouselocation")}).left(12), QByteArray("x:123 y:456 "));
    xdotool({QStringLiteral("mousemove"), QStringLiteral("5"), QStringLiteral("6")});
    EXPECT_EQ(desktop->pointerPosition(), QPoint(5, 6));
    const struct {
        const char *button;
        int bits;
    } buttons[] = {{"1", 1}, {"3", 2}, {"2", 4}};
    for (const auto &b : buttons) {
        xdotool({QStringLiteral("mousedown"), QString::fromLatin1(b.button)});
        EXPECT_EQ(desktop->mouseButtons(), b.bits) << b.button;
        xdotool({QStringLiteral("mouseup"), QString::fromLatin1(b.button)});
    }
    EXPECT_EQ(desktop->mouseButtons(), 0);
}

TEST_F(DesktopX11, KeysHeldDownAndPressedSinceTheLastQuery)
{
    EXPECT_EQ(desktop->keyDown(), 0);
    xdotool({QStringLiteral("keydown"), QStringLiteral("shift+ctrl+b")});
    EXPECT_EQ(desktop->keyDown(), 'B'); // the left-hand modifiers do not count
    EXPECT_EQ(desktop->shiftState(), 3);
    xdotool({QStringLiteral("keyup"), QStringLiteral("shift+ctrl+b")});
    EXPECT_EQ(desktop->keyDown(), 0);
    xdotool({QStringLiteral("keydown"), QStringLiteral("Shift_R")});
    EXPECT_EQ(desktop->keyDown(), 0xA1);
    xdotool({QStringLiteral("keyup"), QStringLiteral("Shift_R")});

    // Asked once per press: the second query sees nothing new.
    desktop->keyPressedSinceLastQuery(0x74);
    xdotool({QStringLiteral("key"), QStringLiteral("F5")});
    EXPECT_TRUE(waitUntil([&] { return desktop->keyPressedSinceLastQuery(0x74); }, 3000));
    EXPECT_FALSE(desktop->keyPressedSinceLastQuery(0x74));
    xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    EXPECT_FALSE(desktop->keyPressedSinceLastQuery(0x74));

    // The wait condition of the run loop reads the same latch.
    ScriptedHost host;
    Interpreter ip(&host);
    ip.setDesktop(desktop.get());
    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    EXPECT_TRUE(waitUntil([&] { return ip.CheckWaitCondition(QStringLiteral("Q'-1'K'27'")); }, 3000));
}

TEST(DesktopWithoutX, OpeningAMissingDisplayGivesNoDesktop)
{
    EXPECT_FALSE(X11Desktop::open(LikeMatch, QByteArrayLiteral(":4999")));
}

TEST_F(DesktopX11, AStartedProgramGetsItsShowStateAlsoWhenTheRunEndsAtOnce)
{
    const QString title = QStringLiteral("Velmo Sofort Minimiert");
    const StartedProcess started = StartProcess({QStringLiteral("xterm"), QStringLiteral("-T"), title, QStringLiteral("-e"),
                                                 QStringLiteral("sleep"), QStringLiteral("30")});
    ASSERT_NE(started.pid, 0);
    // As at the end of a script whose last line started the program: the desktop goes at once.
    desktop->applyShowState(started.pid, 6);
    desktop.reset();

    const QByteArray window = runTool(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--name"), title}).trimmed();
    ASSERT_FALSE(window.isEmpty());
    const QByteArray state =
        runTool(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::fromLatin1(window.split('\n').first()), QStringLiteral("WM_STATE")});
    EXPECT_TRUE(state.contains("Iconic")) << state.constData();
    kill(pid_t(started.pid), SIGTERM);
    WaitForProcess(started.pid, 50, [] { return true; });
}
