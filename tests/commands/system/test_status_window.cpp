// "Status": the window's texts, bar, position and closing, and the cancel button that runs
// "Status_Abbruch" and may be vetoed through [Status_KeinAbbruch].
#include "commands/system/dialog_commands.h"
#include "host/status_window.h"
#include "host/widget_host.h"
#include "dialog_test_util.h"
#include "interpreter/expression.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace velmo;
using namespace velmo::test;

namespace {

// Runs one "Status" command as a script line would. Exec gets a modifiable copy of the parameters
// and a line number of 0.
void status(Interpreter &ip, const QString &params)
{
    QString p = params;
    int line = 0;
    Exec exec{p, line};
    ExecStatus(ip, exec);
}

} // namespace

TEST(Status, OptionsInStoredOrder)
{
    // Each case runs all of its lines in one interpreter and then checks only the final state. The
    // expected values show that the label keeps what was written while the percentage is clamped
    // to 0..100: P'150' shows "150 %" but gives 100. F replaces the progress text whatever its
    // place relative to P.
    struct Case {
        QStringList lines;  // parameter strings of successive "Status" commands
        const char *text;
        const char *progress;
        int percent;
    } cases[] = {
        {{"Bitte warten|P'50'"}, "Bitte warten", "50 %", 50},
        {{"|P'150'"}, "", "150 %", 100},
        {{"|P'-20'"}, "", "-20 %", 0},
        {{"|P'49.6'"}, "", "50 %", 50},
        {{"|F'Datei x'P'30'"}, "", "Datei x", 30},
        {{"|P'30'F'Datei x'"}, "", "Datei x", 30},
        {{"|P'abc'"}, "", "0 %", 0},
        // A value that does not fit keeps the last percentage of the command.
        {{"|P'40'", "|P'1e9'"}, "", "40 %", 40},
        // An empty text keeps the main text; the progress line is emptied each time.
        {{"Kopiere|F'a.txt'", "|"}, "Kopiere", "", 0},
        {{"Eins|", "Zwei|P'10'"}, "Zwei", "10 %", 10},
    };
    // A fresh host and interpreter for each case, so nothing carries over from the case before.
    for (const Case &c : cases) {
        // Failures are labelled with the case's commands joined by " / ".
        SCOPED_TRACE(c.lines.join(" / ").toStdString());
        ScriptedHost host;
        Interpreter ip(&host);
        for (const QString &l : c.lines)
            status(ip, l);
        EXPECT_TRUE(host.status.open);
        EXPECT_EQ(host.status.text, QString::fromUtf8(c.text));
        EXPECT_EQ(host.status.progressText, QString::fromUtf8(c.progress));
        EXPECT_EQ(host.status.percent, c.percent);
    }
}

TEST(Status, CloseReopenLockAndPosition)
{
    ScriptedHost host;
    Interpreter ip(&host);
    // The expected pixel positions below follow from X and Y through this ratio.
    ip.setTwipsPerPixel(15);
    status(ip, QStringLiteral("Eins|P'20'NX'10'Y'20'"));
    EXPECT_EQ(host.status.left, 38);
    EXPECT_EQ(host.status.top, 76);
    // N in the command leaves the cancel button disabled, so a press is refused.
    EXPECT_FALSE(host.status.cancelEnabled);
    EXPECT_FALSE(host.pressStatusCancel());
    // Enabling again after a cancel does not undo N.
    host.setStatusCancelEnabled(true);
    EXPECT_FALSE(host.status.cancelEnabled);

    // U closes the window even though P and F come in the same command, and closing does not count
    // as an opening.
    status(ip, QStringLiteral("|P'70'UF'x'"));
    EXPECT_FALSE(host.status.open);
    EXPECT_EQ(host.status.opened, 1);

    // Reopening counts as a second opening and starts over: percent 0, cancel enabled again
    // despite the earlier N, and no stored left position.
    status(ip, QStringLiteral("Zwei|"));
    EXPECT_TRUE(host.status.open);
    EXPECT_EQ(host.status.opened, 2);
    EXPECT_EQ(host.status.percent, 0);
    EXPECT_TRUE(host.status.cancelEnabled);
    EXPECT_FALSE(host.status.left.has_value());
}

TEST(StatusWidget, BarFollowsThePercentage)
{
    WidgetHost host;
    Interpreter ip(&host);
    status(ip, QStringLiteral("Bitte warten|P'50'"));
    StatusWindow *w = host.statusWindow();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), "Status");
    EXPECT_EQ(w->textLabel()->text(), "Bitte warten");
    EXPECT_EQ(w->progressLabel()->text(), "50 %");
    EXPECT_TRUE(w->progressLabel()->alignment() & Qt::AlignHCenter);
    // Reference width for the bar. At 50 % the bar may differ from half of it by one pixel through
    // rounding.
    const int full = w->barFrame()->contentsRect().width();
    EXPECT_NEAR(w->bar()->width(), full / 2, 1);

    // Over 100 % the bar fills the frame exactly while the label still shows the written value,
    // and the same window object is reused.
    status(ip, QStringLiteral("|P'150'"));
    EXPECT_EQ(host.statusWindow(), w);
    EXPECT_EQ(w->bar()->width(), full);
    EXPECT_EQ(w->progressLabel()->text(), "150 %");

    // Very long texts wrap or are cut, the window stays within bounds.
    status(ip, QString(2000, u'x') + QStringLiteral("|F'") + QString(2000, u'y') + u'\'');
    // 2000-character texts must not widen the window past 720 pixels.
    EXPECT_LE(w->width(), 720);

    status(ip, QStringLiteral("|U"));
    EXPECT_FALSE(host.statusOpen());
    // After U and a new opening the bar starts empty again.
    status(ip, QStringLiteral("Neu|"));
    ASSERT_TRUE(host.statusWindow());
    EXPECT_EQ(host.statusWindow()->bar()->width(), 0);
    EXPECT_EQ(host.statusWindow()->textLabel()->text(), "Neu");
}

TEST(StatusWidget, CancelRunsTheHandlerWhichMayVeto)
{
    // Case fields: whether the script has a Status_Abbruch handler, the value it puts in
    // Status_KeinAbbruch, and whether the run should go on after cancel.
    struct Case {
        bool withHandler;
        const char *veto;
        bool continues;
    } cases[] = {
        {true, "1", true},
        {true, "0", false},
        {false, "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.withHandler ? "handler veto " : "no handler ") + c.veto);
        WidgetHost host;
        ScriptRun r(host);
        // The handler line "Status_KeinAbbruch=[VETO]" reads this variable, so each case sets its
        // veto here.
        r.ip.SetVariable(QStringLiteral("VETO"), QString::fromUtf8(c.veto));
        bool openAfterCancel = false, enabledAfterCancel = false;
        // While the modal named Meldung is open, the cancel button is clicked, the window's state
        // is recorded, and then Return closes the modal so the script can go on.
        onModal(QStringLiteral("Meldung"), [&](QWidget *box) {
            StatusWindow *w = host.statusWindow();
            if (!w) {
                ADD_FAILURE() << "no status window";
            } else {
                QTest::mouseClick(w->cancelButton(), Qt::LeftButton);
                openAfterCancel = host.statusOpen();
                // The button is read only while the window is open, so a closed window is never
                // dereferenced.
                enabledAfterCancel = openAfterCancel && host.statusWindow()->cancelButton()->isEnabled();
            }
            QTest::keyClick(box, Qt::Key_Return);
        });
        QStringList lines{"41\tLäuft|", "3\tWarten|0", "6\tende"};
        // The handler lines come after the main script's last line, so they run only when the
        // cancel calls them.
        if (c.withHandler)
            lines << "19\tStatus_Abbruch" << "22\tIM_HANDLER=1" << "22\tStatus_KeinAbbruch=[VETO]" << "45\t";
        lines << "19\tende";
        r.run(lines);
        // IM_HANDLER is set only inside the handler, which proves that it ran.
        EXPECT_EQ(r.var("IM_HANDLER"), c.withHandler ? "1" : "");
        EXPECT_EQ(r.ranToEnd(), c.continues);
        EXPECT_EQ(openAfterCancel, c.continues);
        EXPECT_EQ(enabledAfterCancel, c.continues);
        if (c.continues) {
            // After a veto the variable reads "0" again.
            EXPECT_EQ(r.var("Status_KeinAbbruch"), "0");
        } else {
            // A cancel that is not vetoed ends the run with exit code 3.
            EXPECT_EQ(r.ip.exitCode, 3);
        }
        // The end of the run closes the window either way.
        EXPECT_FALSE(host.statusOpen());
    }
}

// A bare window with no interpreter checks only its own signal.
TEST(StatusWidget, EscAndCloseAskForCancelOnlyWhileEnabled)
{
    StatusWindow w;
    int asked = 0;
    QObject::connect(&w, &StatusWindow::cancelRequested, [&] { ++asked; });
    w.show();
    QTest::keyClick(&w, Qt::Key_Escape);
    w.close();
    // Esc and close each emit cancelRequested once. The window stays visible because close only
    // asks.
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(w.isVisible());
    // After lockCancel, enabling again has no effect and Esc asks nothing.
    w.lockCancel();
    w.setCancelEnabled(true);
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(w.cancelButton()->isEnabled());
}
