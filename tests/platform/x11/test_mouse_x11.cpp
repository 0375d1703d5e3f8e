// "Mauszeiger" on a real display: xev fills the screen and reports where the clicks land.
#include "runtime/environment.h"
#include "x11_test_util.h"

#include <QCursor>
#include <QGuiApplication>
#include <QRegularExpression>

using namespace velmo;
using namespace velmo::test;

namespace {

struct Press {
    QPoint at;
    int state = 0;
    int button = 0;
};

class MouseX11 : public X11Test {
protected:
    void SetUp() override
    {
        X11Test::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ComposeInterpreter(ip, {.desktop = desktop.get()});
        ip.commandTable().run[Cmd::Meldung] = [](Interpreter &ip, Exec &) {
            const QCursor *c = QGuiApplication::overrideCursor();
            ip.SetVariable(QStringLiteral("FORM"), QString::number(c ? int(c->shape()) : -1));
        };
        receiver = new QProcess;
        receiver->start(QStringLiteral("stdbuf"), {QStringLiteral("-oL"), QStringLiteral("xev"), QStringLiteral("-name"),
                                                   QStringLiteral("Mausziel"), QStringLiteral("-geometry"),
                                                   QStringLiteral("1280x1024+0+0"), QStringLiteral("-event"), QStringLiteral("button")});
        clients.append(receiver);
        ASSERT_TRUE(waitUntil([&] { return desktop->windowExists(QStringLiteral("MAUSZIEL")); }));
        for (const WindowInfo &w : desktop->windows()) {
            if (w.title == QStringLiteral("Mausziel"))
                desktop->activateWindow(w.id);
        }
        // On a busy machine the window manager may still be placing the target: clicks must wait.
        ASSERT_TRUE(waitUntil([&] { return desktop->foregroundTitle() == QStringLiteral("Mausziel"); }));
        QThread::msleep(200);
        receiver->readAllStandardOutput();
    }

    // Runs the command; shape() then tells the override cursor the run had after it.
    void runLine(const QString &params)
    {
        Script s;
        ScriptLine line;
        line.Code = Cmd::Mauszeiger;
        line.Params = params;
        s.appendLine(line);
        line.Code = Cmd::Meldung;
        line.Params.clear();
        s.appendLine(line);
        ip.script = s;
        ip.run();
    }
    int shape() const { return ip.GetVariable(QStringLiteral("FORM")).toInt(); }

    // Button presses xev has reported so far.
    QList<Press> presses(int atLeast)
    {
        waitUntil([&] {
            output += receiver->readAllStandardOutput();
            return output.count("ButtonPress") >= atLeast;
        }, 5000);
        QList<Press> list;
        static const QRegularExpression re(QStringLiteral(
            "ButtonPress event.*?root:\\((\\d+),(\\d+)\\),\\s*state 0x([0-9a-f]+), button (\\d+)"),
                                           QRegularExpression::DotMatchesEverythingOption);
        auto it = re.globalMatch(QString::fromLatin1(output));
        while (it.hasNext()) {
            const auto m = it.next();
            list.append({QPoint(m.captured(1).toInt(), m.captured(2).toInt()), m.captured(3).toInt(nullptr, 16),
                         m.captured(4).toInt()});
        }
        return list;
    }

    ScriptedHost host;
    Interpreter ip{&host};
    QProcess *receiver = nullptr;
    QByteArray output;
};

} // namespace

TEST_F(MouseX11, HourglassAndALeftClickInTheMiddleOfTheScreen)
{
    runLine(QStringLiteral("LS X'0.5' Y'0.5' T'1'"));
    EXPECT_EQ(shape(), Qt::WaitCursor);
    // The end of the run gives the pointer its normal shape back.
    EXPECT_FALSE(QGuiApplication::overrideCursor());
    EXPECT_EQ(desktop->pointerPosition(), QPoint(640, 512));
    const QList<Press> p = presses(1);
    ASSERT_EQ(p.size(), 1);
    EXPECT_EQ(p[0].at, QPoint(640, 512));
    EXPECT_EQ(p[0].button, 1);
    EXPECT_EQ(p[0].state & 0x5, 0);
}

TEST_F(MouseX11, MillimetresButtonsAndModifiers)
{
    struct Case {
        const char *options;
        QPoint at;
        QList<int> buttons;
        int state; // X modifier bits: 1 Shift, 4 Control
    };
    // 100 mm = 378 px, 50 mm = 189 px, 10 mm = 38 px at 96 dpi.
    const Case cases[] = {
        {"AS X'100' Y'50' T'2'", {378, 189}, {3}, 0},
        {"AS X'10' Y'10' T'3'", {38, 38}, {2}, 0},
        {"AS X'0.25' Y'0.75' T'4'", {320, 768}, {1, 1}, 0},
        {"AS X'50' Y'50' T'1' U V", {189, 189}, {1}, 0x5},
        {"AS X'60' Y'60' T'1' V", {227, 227}, {1}, 0x4},
        {"AS X'70' Y'70' T'9'", {265, 265}, {}, 0},
        // A marker click: once it is seen, a late click of the step before would be seen too.
        {"AS X'80' Y'80' T'1'", {302, 302}, {1}, 0},
    };
    int seen = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.options);
        runLine(QString::fromLatin1(c.options));
        EXPECT_EQ(desktop->pointerPosition(), c.at);
        seen += int(c.buttons.size());
        const QList<Press> p = presses(seen);
        ASSERT_EQ(p.size(), seen);
        for (int i = 0; i < c.buttons.size(); ++i) {
            const Press &press = p[seen - int(c.buttons.size()) + i];
            EXPECT_EQ(press.button, c.buttons[i]);
            EXPECT_EQ(press.at, c.at);
            EXPECT_EQ(press.state & 0x5, c.state);
        }
    }
    // The modifiers were let go again.
    EXPECT_EQ(desktop->shiftState(), 0);
}

TEST_F(MouseX11, ShapesByLetterAndOnlySMovesThePointer)
{
    desktop->setPointerPosition(QPoint(10, 20));
    const struct {
        const char *options;
        int shape;
    } shapes[] = {{"N", Qt::BlankCursor}, {"A", -1}, {"B", Qt::ArrowCursor}, {"D", Qt::IBeamCursor},
                  {"H", Qt::SizeVerCursor}, {"M", Qt::ForbiddenCursor}, {"O", Qt::BusyCursor}, {"1", -1}};
    for (const auto &s : shapes) {
        runLine(QString::fromLatin1(s.options));
        EXPECT_EQ(shape(), s.shape) << s.options;
    }
    // Without S directly after the shape, positions are not read.
    runLine(QStringLiteral("C X'0.5' Y'0.5'"));
    EXPECT_EQ(shape(), Qt::CrossCursor);
    EXPECT_EQ(desktop->pointerPosition(), QPoint(10, 20));
    runLine(QStringLiteral("PS Y'0.5'"));
    EXPECT_EQ(shape(), Qt::WhatsThisCursor);
    EXPECT_EQ(desktop->pointerPosition(), QPoint(10, 512));
}

TEST_F(MouseX11, WritableMouseNamesAndScreenPlaceholders)
{
    desktop->setPointerPosition(QPoint(10, 20));
    Script s;
    for (const char *params : {"Bildschirm.MausX=0.5|", "Bildschirm.MausY=10|", "Bildschirm.MausKnopf=2|"}) {
        ScriptLine line;
        line.Code = Cmd::Setze;
        line.Params = QString::fromLatin1(params);
        s.appendLine(line);
    }
    ip.script = s;
    ip.run();
    // A share of the width, then millimetres from the top; the click comes without modifiers.
    EXPECT_EQ(desktop->pointerPosition(), QPoint(640, 38));
    const QList<Press> p = presses(1);
    ASSERT_EQ(p.size(), 1);
    EXPECT_EQ(p[0].button, 3);
    EXPECT_EQ(p[0].at, QPoint(640, 38));
    EXPECT_EQ(p[0].state & 0x5, 0);

    // The placeholders read the display back in millimetres (1280 x 1024 at 96 dpi).
    QString text = QStringLiteral("[Bildschirm.MausX] [Bildschirm.MausY] [Bildschirm.Breite] [Bildschirm.Höhe] "
                                  "[Farben] [Bildschirm.MausKnopf] [Bildschirm.UmschaltTaste]");
    ip.ExpandPlaceholders(text);
    EXPECT_EQ(text.replace(u',', u'.'), QStringLiteral("169.33 10.05 338.4 270.67 16777216 0 0"));
}
