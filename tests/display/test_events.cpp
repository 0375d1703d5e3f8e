// What a user does in a display window reaches the script: clicks, typing, option buttons,
// check boxes, default and cancel buttons, closing, and the queue and drop policies.
#include "display_fixture.h"

#include <QCheckBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>

using namespace velmo;
using namespace velmo::test;

namespace {

class Events : public DisplayTest {
protected:
    // A form: a default button, a cancel button, a text box, a check box and two options.
    QStringList form(const QStringList &handlers)
    {
        // "OK" is the default button (D) and "Ende" the cancel button (C). "Rot" starts checked
        // (V), and the two option buttons form one group.
        QStringList lines = {
            "39\tEingabe|W'120'H'80'",
            "38\tOK|I'OK'D",
            "38\tEnde|I'Ende'X'30'C",
            "38\t|I'Name'TX'5'Y'20'",
            "38\tHaken|I'Haken'KX'5'Y'30'",
            "38\tRot|I'Rot'PX'5'Y'45'V",
            "38\tBlau|I'Blau'PX'40'Y'45'",
            "31\tE",
        };
        // The handler blocks come after the 31 line, so the run builds the window and then waits
        // for user actions.
        return lines + handlers;
    }
};

} // namespace

TEST_F(Events, ClicksAndTypingRunTheirLabelsWithTheStateSet)
{
    run(form({
        "19\tAnzeige_Element_OK", logLine("/ok:[Anzeige.Element]:[Anzeige.Element Name]"), "45\t",
        "19\tAnzeige_Element_Haken", logLine("/haken:[Anzeige.Element Haken]"), "45\t",
        "19\tAnzeige_Element_Blau", logLine("/blau:[Anzeige.Element Blau]:[Anzeige.Element Rot]"), "45\t",
        "19\tAnzeige_Element_Name_Verändert", "22\tTEXT=[Anzeige.Element Name]", "45\t",
        "19\tAnzeige_Taste", logLine("/t[Anzeige.Taste][Anzeige.TastenCode]"), "45\t",
        "19\tAnzeige_Klick", logLine("/klick[Anzeige.MausKnopf]"), "45\t",
        "19\tanzeige_doppelklick", logLine("/doppel"), "45\t",
    }));
    ASSERT_TRUE(ip.state.Waiting);
    auto *ok = widget<QPushButton>("OK");
    auto *name = widget<QPlainTextEdit>("Name");
    auto *haken = widget<QCheckBox>("Haken");
    auto *blau = widget<QRadioButton>("Blau");
    ASSERT_TRUE(ok && name && haken && blau);
    EXPECT_TRUE(widget<QRadioButton>("Rot")->isChecked());
    EXPECT_TRUE(view()->isVisible());

    // Each key press runs Anzeige_Taste with the character and Qt's key code: 'H' gives 72, and
    // 'i' gives 73, the code of Qt::Key_I. After each change, Anzeige_Element_Name_Verändert
    // copies the box's text into TEXT.
    QTest::keyClicks(name, "Hi");
    EXPECT_EQ(log(), "/tH72/ti73");
    EXPECT_EQ(ip.GetVariable("TEXT"), "Hi");

    ip.SetVariable("LOG", "");
    QTest::mouseClick(haken, Qt::LeftButton);
    QTest::mouseClick(blau, Qt::LeftButton);
    QTest::mouseClick(ok, Qt::LeftButton);
    // A check box reads "-1" when checked. Clicking "Blau" unchecks "Rot", so it reads 0. In the
    // OK handler, [Anzeige.Element] holds the ID of the clicked element.
    EXPECT_EQ(log(), "/haken:-1/blau:-1:0/ok:OK:Hi");

    ip.SetVariable("LOG", "");
    // The point near the bottom-right corner lies outside every element, so the clicks reach the
    // window itself.
    const QPoint empty(view()->width() - 10, view()->height() - 10);
    QTest::mouseClick(view(), Qt::RightButton, {}, empty);
    QTest::mouseDClick(view(), Qt::LeftButton, {}, empty);
    // The right button is reported as MausKnopf 2. A double click also delivers single clicks, so
    // only the start and the end of the log are checked.
    EXPECT_TRUE(log().startsWith("/klick2")) << log().toStdString();
    EXPECT_TRUE(log().endsWith("/doppel")) << log().toStdString();
}

TEST_F(Events, EnterAndEscapeReachTheDefaultAndCancelButtons)
{
    run(form({
        "19\tAnzeige_Element_OK", logLine("/ok"), "45\t",
        "19\tAnzeige_Element_Ende", logLine("/ende"), "45\t",
    }));
    auto *name = widget<QPlainTextEdit>("Name");
    ASSERT_TRUE(name);
    name->setFocus();
    QTest::keyClicks(name, "ab");
    // Return in a one-line text box presses the default button, and Escape presses the cancel
    // button.
    QTest::keyClick(name, Qt::Key_Return);
    QTest::keyClick(name, Qt::Key_Escape);
    EXPECT_EQ(log(), "/ok/ende");
    // A one-line text box takes no line break.
    EXPECT_EQ(name->toPlainText(), "ab");
}

TEST_F(Events, ElementsWithoutLabelsRunNothingButTheirIdIsRead)
{
    run({"38\tLos|I'OK'", "31\tE"});
    QTest::mouseClick(widget<QPushButton>("OK"), Qt::LeftButton);
    // Without a label for "Los", the click shows nothing through the host, yet the clicked
    // element's ID is still recorded.
    EXPECT_TRUE(host.shown.isEmpty());
    EXPECT_EQ(placeholder("[Anzeige.Element]"), "OK");
    // ".Element" is a short form of "Anzeige.Element".
    EXPECT_EQ(placeholder("[.Element]"), "OK");
}

TEST_F(Events, UserActionsDuringAHandlerAreQueuedOrDropped)
{
    // While "Eins" runs, the user clicks "Zwei" and then "Drei", moves the mouse and types.
    run({
        "38\tEins|I'Eins'",
        "38\tZwei|I'Zwei'X'30'",
        "38\tDrei|I'Drei'X'60'",
        "38\t|I'Feld'TY'20'",
        "31\tE",
        "19\tAnzeige_Element_Eins", logLine("/eins"), logLine("/eins-ende"), "45\t",
        "19\tAnzeige_Element_Zwei", logLine("/zwei"), "45\t",
        "19\tAnzeige_Element_Drei", logLine("/drei"), "45\t",
        "19\tAnzeige_Mausbewegung", logLine("/maus"), "45\t",
        "19\tAnzeige_Element_Feld_Verändert", logLine("/verändert"), "45\t",
    });
    // busyLine is the first line inside the "Eins" handler. The hook fires there once, guarded by
    // acted, so the simulated user acts while that handler is running.
    const int busyLine = ip.FindLabel("Anzeige_Element_Eins") + 1;
    ViewWindow *v = view();
    const QPoint empty(v->width() - 5, v->height() - 5);
    moveMouse(v, empty); // the first move only looks for the label
    bool acted = false;
    ip.hooks.showLine = [&](int line, bool) {
        if (line != busyLine || acted)
            return;
        acted = true;
        QTest::mouseClick(widget<QPushButton>("Zwei"), Qt::LeftButton);
        QTest::mouseClick(widget<QPushButton>("Drei"), Qt::LeftButton);
        moveMouse(v, empty - QPoint(2, 2));
        widget<QPlainTextEdit>("Feld")->setPlainText("x");
    };
    QTest::mouseClick(widget<QPushButton>("Eins"), Qt::LeftButton);
    ip.hooks.showLine = nullptr;
    EXPECT_TRUE(acted);
    // Clicks wait for the handler, the later one first; moves and changes are dropped.
    EXPECT_EQ(log(), "/eins/eins-ende/drei/zwei");
    // Both queued clicks have run, and nothing is left waiting.
    EXPECT_TRUE(ip.state.PendingEvents.isEmpty());

    // Once no handler is running, mouse moves and text changes raise their events again.
    ip.SetVariable("LOG", "");
    moveMouse(v, empty - QPoint(4, 4));
    widget<QPlainTextEdit>("Feld")->setPlainText("y");
    EXPECT_EQ(log(), "/maus/verändert");
}

TEST_F(Events, NumbersOnlyTextBoxSwallowsOtherCharacters)
{
    run({"38\t|I'Zahl'TR", "38\t|I'Alles'TMY'20'", "31\tE"});
    auto *zahl = widget<QPlainTextEdit>("Zahl");
    auto *alles = widget<QPlainTextEdit>("Alles");
    ASSERT_TRUE(zahl && alles);
    // The R option keeps digits, comma, minus and colon, and swallows letters and spaces: "12,5a
    // -3:00x" becomes "12,5-3:00". Backspace still deletes.
    QTest::keyClicks(zahl, "12,5a -3:00x");
    EXPECT_EQ(zahl->toPlainText(), "12,5-3:00");
    QTest::keyClick(zahl, Qt::Key_Backspace);
    EXPECT_EQ(zahl->toPlainText(), "12,5-3:0");
    // A multi-line box keeps its line breaks and reads them as CR LF.
    QTest::keyClicks(alles, "a");
    QTest::keyClick(alles, Qt::Key_Return);
    QTest::keyClicks(alles, "b");
    EXPECT_EQ(placeholder("[Anzeige.Element Alles]"), "a\r\nb");
}

TEST_F(Events, FocusEventsAndSelectOnFocus)
{
    run({
        "39\tFokus|",
        "38\talt|I'A'TN",
        "38\t|I'B'TY'20'",
        "31\tE",
        "19\tAnzeige_Element_A_Aktiviert", logLine("/a+"), "45\t",
        "19\tAnzeige_Element_A_Deaktiviert", logLine("/a-"), "45\t",
        "19\tAnzeige_Element_B_Aktiviert", logLine("/b+"), "45\t",
    });
    view()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view()));
    auto *a = widget<QPlainTextEdit>("A");
    auto *b = widget<QPlainTextEdit>("B");
    // "B" takes the focus first, and the log is cleared afterwards. This way only the switch from
    // A to B, and back, is recorded.
    b->setFocus(Qt::TabFocusReason);
    ip.SetVariable("LOG", "");
    a->setFocus(Qt::TabFocusReason);
    // The N option selects the whole text "alt" when the box gets the focus.
    EXPECT_EQ(a->textCursor().selectedText(), "alt");
    b->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(log(), "/a+/a-/b+");
}

TEST_F(Events, DroppedFilesMustMatchTheMask)
{
    run({"38\t|I'Ziel'T", "31\tE", "19\tAnzeige_Element_Ziel_Drop", logLine("/drop:[DropDateiname]"), "45\t",
         "19\tAnzeige_Element_Ziel_Drag", logLine("/drag"), "45\t"});
    // A QPlainTextEdit receives drag and drop events on its viewport, so the events are sent
    // there.
    QWidget *target = widget<QPlainTextEdit>("Ziel")->viewport();
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile("/tmp/a.txt")});
    auto drop = [&] {
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(target, &enter);
        QDropEvent dropped(QPointF(5, 5), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(target, &dropped);
        return enter.isAccepted();
    };
    // No mask: nothing is accepted, nothing is raised.
    EXPECT_FALSE(drop());
    EXPECT_EQ(log(), "");
    // The mask "*.TXT" matches "/tmp/a.txt" regardless of case. The Drag label then runs before
    // the Drop label, and DropDateiname holds the full path.
    ip.SetVariable("DropDateiMaske", "*.TXT");
    EXPECT_TRUE(drop());
    EXPECT_EQ(log(), "/drag/drop:/tmp/a.txt");
}

TEST_F(Events, ClosingTheLastWindowEndsTheRunUnlessTheScriptKeepsIt)
{
    run({"39\tEins|", "31\tE", "19\tAnzeige_Schließen", logLine("/zu"), "22\tFensterNichtSchließen=[Halten]",
         "45\t", "19\tProgramm_Abbruch", logLine("/abbruch"), "45\t"});
    ViewWindow *v = view();
    // The close handler copies Halten into FensterNichtSchließen. With 1, close() is refused and
    // the run goes on. The variable reads "0" afterwards.
    ip.SetVariable("Halten", "1");
    EXPECT_FALSE(v->close());
    EXPECT_TRUE(v->isVisible());
    EXPECT_TRUE(ip.state.Running);
    EXPECT_EQ(ip.GetVariable("FensterNichtSchließen"), "0");

    ip.SetVariable("Halten", "0");
    // With 0, the window closes. Closing the last window ends the run and raises Programm_Abbruch
    // once, after the second "/zu".
    EXPECT_TRUE(v->close());
    EXPECT_EQ(log(), "/zu/zu/abbruch");
    EXPECT_FALSE(ip.state.Running);
    EXPECT_TRUE(ip.programEnded);
    // The window list is checked only after settle() has returned.
    settle();
    EXPECT_TRUE(views->views().isEmpty());
}

TEST_F(Events, ResizeRunsNestedInTheLineThatShowsTheWindow)
{
    run({"39\tGröße|W'50'H'40'", logLine("/danach"), "31\tE", "19\tAnzeige_Größe",
         logLine("/größe[Anzeige.Breite]"), "45\t"});
    // The Anzeige_Größe handler runs while the 39 line is still being executed, so its log entry
    // comes before "/danach".
    EXPECT_TRUE(log().startsWith("/größe"));
    EXPECT_TRUE(log().endsWith("/danach"));
}

TEST_F(Events, TheRunEndClosesEveryWindow)
{
    // The run has no 31 line, so it ends after showing the second window, and ending closes both
    // windows.
    run({"39\tA|", "39\tB|G'B'"});
    settle();
    EXPECT_TRUE(views->views().isEmpty());
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<ViewWindow *>(w) && w->isVisible());
}
