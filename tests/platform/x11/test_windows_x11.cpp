// "Setze Fenster", the title search and the window placeholders on real windows under openbox,
// checked with xdotool and xprop.
#include "commands/system/windows.h"
#include "runtime/environment.h"
#include "x11_test_util.h"

#include <QRegularExpression>

using namespace velmo;
using namespace velmo::test;

namespace {

class WindowsX11 : public X11Test {
protected:
    // Both terminals are started in a known order, and the second is made active, so the tests can
    // rely on "Zwei" being the foreground window.
    void SetUp() override
    {
        X11Test::SetUp();
        // X11Test::SetUp skips when there is no Xvfb fixture and fails fatally when the display
        // cannot be opened; going on would use a null desktop.
        if (IsSkipped() || HasFatalFailure())
            return;
        ComposeInterpreter(ip, {.desktop = desktop.get()});
        // The titles must differ because startClient waits for an exact title and returns 0 if it
        // never appears; the geometries place the terminals apart at +10+10 and +300+300.
        one = startClient(QStringLiteral("xterm"), {QStringLiteral("-T"), QStringLiteral("Velmo Fenster Eins"),
                                                     QStringLiteral("-geometry"), QStringLiteral("60x20+10+10")},
                          QStringLiteral("Velmo Fenster Eins"));
        two = startClient(QStringLiteral("xterm"), {QStringLiteral("-T"), QStringLiteral("Velmo Fenster Zwei"),
                                                     QStringLiteral("-geometry"), QStringLiteral("60x20+300+300")},
                          QStringLiteral("Velmo Fenster Zwei"));
        ASSERT_NE(one, 0u);
        ASSERT_NE(two, 0u);
        desktop->activateWindow(two);
        // Without this wait, a later front-to-back search or a command without T could still see
        // "Eins" in front.
        ASSERT_TRUE(waitUntil([&] { return activeWindow() == two; }));
    }

    // Builds a script of exactly one line and runs it; each call replaces ip.script, so lines from
    // earlier calls are never run again.
    void runLine(int code, const QString &params)
    {
        Script s;
        ScriptLine line;
        line.Code = code;
        line.Params = params;
        s.appendLine(line);
        ip.script = s;
        ip.run();
    }

    // Takes the text by value, so ExpandPlaceholders changes only the copy that is returned.
    QString expand(QString text)
    {
        ip.ExpandPlaceholders(text);
        return text;
    }

    WindowId activeWindow()
    {
        const QByteArray out = runTool(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW")});
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("window id # (0x[0-9a-f]+)")).match(QString::fromLatin1(out));
        // xprop prints "window id # 0x…"; with no match, for example when the property is unset,
        // the result is 0.
        return m.hasMatch() ? m.captured(1).toULong(nullptr, 16) : 0;
    }

    // Outer rectangle as xwininfo and xprop see it: client geometry plus the frame.
    QRect outerRect(WindowId w)
    {
        const QString info = QString::fromLatin1(runTool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(w)}));
        auto value = [&](const char *key) {
            // A label that is missing from xwininfo's output captures nothing, and toInt gives 0.
            const QRegularExpressionMatch m = QRegularExpression(QString::fromLatin1(key) + QStringLiteral(":\\s+(-?\\d+)")).match(info);
            return m.captured(1).toInt();
        };
        const QString extents = QString::fromLatin1(
            runTool(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(w), QStringLiteral("_NET_FRAME_EXTENTS")}));
        // The extents come in the order left, right, top, bottom. For example, extents 2, 2, 20, 2
        // and a client at (80, 120) sized 300x200 give an outer rect at (78, 100) sized 304x222.
        // Before the window manager frames the window, the match fails and all four are 0.
        const QRegularExpressionMatch e =
            QRegularExpression(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)")).match(extents);
        const int left = e.captured(1).toInt(), right = e.captured(2).toInt(), top = e.captured(3).toInt(),
                  bottom = e.captured(4).toInt();
        return QRect(value("Absolute upper-left X") - left, value("Absolute upper-left Y") - top,
                     value("Width") + left + right, value("Height") + top + bottom);
    }

    bool rectSettles(WindowId w, const std::function<bool(const QRect &)> &ok)
    {
        // The window manager applies moves and resizes some time after the request, so the rect is
        // polled for up to 5 s.
        return waitUntil([&] { return ok(outerRect(w)); }, 5000);
    }

    // The tests check host.shown to see whether the command showed any message.
    ScriptedHost host;
    Interpreter ip{&host};
    WindowId one = 0, two = 0;
};

} // namespace

TEST_F(WindowsX11, TitleSearchGoesFrontToBackWithWildcardsInAnyCase)
{
    // Both titles match, and case does not count; "Zwei" wins because it is frontmost.
    EXPECT_EQ(FindWindowByTitle(ip, QStringLiteral("*fenster*")), QStringLiteral("Velmo Fenster Zwei"));
    EXPECT_EQ(FindWindowByTitle(ip, QStringLiteral("velmo fenster ein?")), QStringLiteral("Velmo Fenster Eins"));
    // The character before the last three must not be "Z": "Eins" passes and "Zwei" does not.
    EXPECT_EQ(FindWindowByTitle(ip, QStringLiteral("*[!Z]???")), QStringLiteral("Velmo Fenster Eins"));
    // Without a leading "*", the pattern must match from the start of the title, and no title
    // starts with "Fenster", so the result is an empty string.
    EXPECT_EQ(FindWindowByTitle(ip, QStringLiteral("Fenster*")), QString());
    EXPECT_EQ(expand(QStringLiteral("[AktFenster]")), QStringLiteral("Velmo Fenster Zwei"));
    EXPECT_EQ(expand(QStringLiteral("[FENSTERDA *EINS]")), QStringLiteral("1"));
    EXPECT_EQ(expand(QStringLiteral("[FENSTERDA gibtsnicht*]")), QStringLiteral("0"));

    // Both searches compare character by character: "ß" stays one character for "?".
    desktop->setWindowTitle(one, QStringLiteral("Velmo Straße"));
    EXPECT_EQ(FindWindowByTitle(ip, QStringLiteral("*stra?e")), QStringLiteral("Velmo Straße"));
    EXPECT_EQ(expand(QStringLiteral("[FENSTERDA *stra?e]")), QStringLiteral("1"));
}

TEST_F(WindowsX11, MovesSizesAndActivatesTheWindowFoundByTitle)
{
    runLine(Cmd::SetzeFenster, QStringLiteral("T'*eins'X'20'Y'30'W'100'H'80'A"));
    EXPECT_TRUE(host.shown.isEmpty());
    // 20 mm = 76 px, 30 mm = 113 px at 96 dpi; a terminal rounds its size to whole cells.
    EXPECT_TRUE(rectSettles(one, [](const QRect &r) { return r.topLeft() == QPoint(76, 113); })) << outerRect(one).x()
                                                                                                 << "," << outerRect(one).y();
    const QRect r = outerRect(one);
    // 100 mm is 378 px and 80 mm is 302 px at 96 dpi; the 20 px tolerance absorbs the terminal's
    // rounding to whole cells.
    EXPECT_NEAR(r.width(), 378, 20);
    EXPECT_NEAR(r.height(), 302, 20);
    // The trailing A is what makes "Eins" active in place of "Zwei".
    EXPECT_TRUE(waitUntil([&] { return activeWindow() == one; }));
}

TEST_F(WindowsX11, NegativePositionsCountFromTheRightAndBottomEdges)
{
    const QRect before = outerRect(two);
    // Without T, the command acts on the foreground window, "Zwei". The negative offsets place the
    // top-left corner at 1280 − 189 = 1091 and 1024 − 151 = 873.
    runLine(Cmd::SetzeFenster, QStringLiteral("X'-50'Y'-40'"));
    // 50 mm = 189 px, 40 mm = 151 px; the size stays, and so does the focus.
    EXPECT_TRUE(rectSettles(two, [](const QRect &r) { return r.topLeft() == QPoint(1280 - 189, 1024 - 151); }));
    EXPECT_EQ(outerRect(two).size(), before.size());
}

TEST_F(WindowsX11, CentresTheForegroundWindowWithoutResizingIt)
{
    const QRect before = outerRect(two);
    runLine(Cmd::SetzeFenster, QStringLiteral("Z"));
    // Integer division: a 400 px wide outer rect, for example, goes to x = (1280 − 400) / 2 = 440.
    const QPoint centred((1280 - before.width()) / 2, (1024 - before.height()) / 2);
    EXPECT_TRUE(rectSettles(two, [&](const QRect &r) { return r.topLeft() == centred; }));
    EXPECT_EQ(outerRect(two).size(), before.size());
    EXPECT_EQ(activeWindow(), two);
}

TEST_F(WindowsX11, RenamesAndClosesAWindow)
{
    runLine(Cmd::SetzeFenster, QStringLiteral("T'*Eins'N'Umbenannt ÄÖÜ'"));
    EXPECT_TRUE(waitUntil([&] {
        // xdotool's output is decoded as UTF-8, so the umlauts must come through the rename
        // intact.
        return QString::fromUtf8(runTool(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), QString::number(one)}))
                   .trimmed() == QStringLiteral("Umbenannt ÄÖÜ");
    }));
    // The lower-case pattern finds the renamed window. Closing takes effect later, so the check
    // below waits until FENSTERDA no longer sees the window.
    runLine(Cmd::SetzeFenster, QStringLiteral("T'umbenannt*'C"));
    EXPECT_TRUE(waitUntil([&] { return expand(QStringLiteral("[FENSTERDA Umbenannt*]")) == QStringLiteral("0"); }));
    EXPECT_EQ(expand(QStringLiteral("[FENSTERDA *Zwei]")), QStringLiteral("1"));
}

TEST_F(WindowsX11, AnUnmatchedTitleEndsTheCommandSilently)
{
    const QRect before = outerRect(two);
    // The title matches nothing, so neither the X move nor the C close may happen, and no message
    // may be shown.
    runLine(Cmd::SetzeFenster, QStringLiteral("T'gibtsnicht'X'100'C"));
    // A marker: the server handles requests in order, so once the rename is seen, a move or
    // close of the line before would have been seen too.
    runLine(Cmd::SetzeFenster, QStringLiteral("T'*Zwei'N'Marke Zwei'"));
    EXPECT_TRUE(waitUntil([&] {
        return QString::fromUtf8(runTool(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), QString::number(two)}))
                   .trimmed() == QStringLiteral("Marke Zwei");
    }));
    EXPECT_TRUE(host.shown.isEmpty());
    // The rect must be equal exactly, not within a tolerance.
    EXPECT_EQ(outerRect(two), before);
    EXPECT_EQ(expand(QStringLiteral("[FENSTERDA *Zwei]")), QStringLiteral("1"));
}
