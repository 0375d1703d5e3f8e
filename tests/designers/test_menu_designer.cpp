// The menu designer on the real editor window: a new menu, editing rows with the fields,
// buttons and scroll bars, the check messages, the test window and inserting or cancelling.
#include "designer_fixture.h"
#include "designers/menu_designer.h"
#include "display/view_window.h"
#include "editor/core/beeper.h"
#include "editor/ui/main_window.h"
#include "platform/host.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>

using namespace velmo;
using namespace velmo::test;

namespace {

// Fixture on the real editor window: the designer is opened through the editor's own action and
// its parts are reached by object name, so each test drives it the way a user would.
class MenuDesignerTest : public DesignerFixture {
protected:
    // Triggers InsertMenu and looks the dialog up among the top-level widgets by its object name;
    // the tests treat a null result as the designer not being shown.
    MenuDesigner *openDesigner()
    {
        window->actions().trigger(ActionId::InsertMenu);
        return topLevel<MenuDesigner>("frmMenuDesigner");
    }
    // A name that matches no child gives null, so the name must match the designer's object names
    // exactly.
    static QPushButton *button(MenuDesigner *d, const char *name) { return d->findChild<QPushButton *>(name); }
    // Flattens each top-level tree item into "caption|ID|mark" so whole rows compare as one
    // string; e.g. the menu row "&Datei" with no ID and no tick gives "&Datei||", and a ticked
    // item gives "X" in the last column.
    static QStringList listTexts(MenuDesigner *d)
    {
        QStringList out;
        for (int i = 0; i < d->list()->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *it = d->list()->topLevelItem(i);
            out << it->text(0) + u'|' + it->text(1) + u'|' + it->text(2);
        }
        return out;
    }
};

} // namespace

TEST_F(MenuDesignerTest, ANewMenuIsBuiltWithTheFieldsButtonsAndScrollBars)
{
    // The current line is no menu line, so the designer starts from its default menu of one menu
    // row and one item.
    open({"3\tHallo|I0"});
    window->SelectLine(0);
    MenuDesigner *d = openDesigner();
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->isModal());
    // Items are indented by "-  " per level; the menu row at level 0 has no ID or mark.
    EXPECT_EQ(listTexts(d), QStringList({"&Datei||", "-  &Neu|mnuNeu|"}));
    EXPECT_EQ(d->currentRow(), 0);
    // With the menu row current, neither an ID nor deleting is offered for it.
    EXPECT_FALSE(d->idEdit()->isEnabled());
    EXPECT_FALSE(button(d, "cmdLoeschen")->isEnabled());

    // A submenu under "&Neu": an item, one level deeper, with an ID and a check mark.
    d->selectRow(1);
    // The new row goes right after the current one, one level deeper, so with row 1 current it
    // becomes row 2.
    QTest::mouseClick(button(d, "cmdUntermenue"), Qt::LeftButton);
    EXPECT_EQ(d->currentRow(), 2);
    // Focus is only required when the dialog is the active window, since an inactive window gives
    // no widget focus.
    EXPECT_TRUE(d->captionEdit()->hasFocus() || !d->isActiveWindow());
    d->captionEdit()->selectAll();
    QTest::keyClicks(d->captionEdit(), "Text");
    QTest::keyClicks(d->idEdit(), "mnuText");
    // Clicks 6 pixels from the left edge at mid-height, where the box itself is drawn.
    QTest::mouseClick(d->checkBox(), Qt::LeftButton, Qt::NoModifier, QPoint(6, d->checkBox()->height() / 2));
    // The bar reads back 1 after being set to 2 while the row stays two indents deep, so the bar
    // does not simply take the value it is given.
    d->levelBar()->setValue(2); // one level deeper
    EXPECT_EQ(d->levelBar()->value(), 1);
    EXPECT_EQ(listTexts(d).at(2), "-  -  Text|mnuText|X");
    // A "|" would split the line: refused with a word why.
    QTest::keyClicks(d->captionEdit(), "|");
    // The typed "|" is dropped and "Text" stays; a reason appears in the hint label rather than in
    // a message box.
    EXPECT_EQ(d->captionEdit()->text(), "Text");
    EXPECT_FALSE(d->hint()->text().isEmpty());

    // A second menu at the end; moving a row up and the first row only beeps.
    d->selectRow(2);
    // With the last row current, the new menu row lands at the end of the list.
    QTest::mouseClick(button(d, "cmdHauptmenue"), Qt::LeftButton);
    d->captionEdit()->selectAll();
    QTest::keyClicks(d->captionEdit(), "&Hilfe");
    // The item under "&Hilfe" keeps the caption it is given; it is written out as "NEU" in the
    // lines checked below.
    QTest::mouseClick(button(d, "cmdUntermenue"), Qt::LeftButton);
    QTest::keyClicks(d->idEdit(), "mnuInfo");
    // Beeps are counted from here, so any earlier beeps do not disturb the counts below.
    int beeps = beeper.count;
    d->selectRow(0);
    // Moving the menu row at the very top has nowhere to go, so it beeps.
    d->moveBar()->setValue(2);
    QTest::mouseClick(button(d, "cmdLoeschen"), Qt::LeftButton);
    EXPECT_EQ(beeper.count, beeps + 1); // moving the first row; deleting it is not offered
    d->selectRow(1);
    // Moving row 1 to the top would put an item before the first menu row; this too only beeps.
    d->moveBar()->setValue(0);
    EXPECT_EQ(beeper.count, beeps + 2);

    // Each item becomes one line: the menu's caption, or the opener's ID for a submenu item, then
    // caption, ID and the flags, with S on an opener and C'1' for a tick; menu rows give no line
    // of their own.
    QTest::mouseClick(button(d, "cmdEinsetzen"), Qt::LeftButton);
    EXPECT_FALSE(topLevel<MenuDesigner>("frmMenuDesigner"));
    EXPECT_TRUE(host.shown.isEmpty()); // no question after "Einsetzen"
    // Inserted at the current line, selected.
    EXPECT_EQ(scriptLines(), QStringList({
                                 "50\t&Datei|&Neu|mnuNeu|S",
                                 "50\tmnuNeu|Text|mnuText|C'1'",
                                 "50\t&Hilfe|NEU|mnuInfo|",
                                 "3\tHallo|I0",
                             }));
    // The three new lines are selected, not the line that was current before.
    EXPECT_EQ(window->document().SelFirst, 0);
    EXPECT_EQ(window->document().SelLast, 2);
}

TEST_F(MenuDesignerTest, TheCheckStopsInsertingAndSelectsTheRow)
{
    open({"3\tvorher|I0", "50\tD|A|a|S", "50\ta|B|b|", "50\tD|C|c|", "31\tE"});
    window->SelectLine(2);
    MenuDesigner *d = openDesigner();
    ASSERT_TRUE(d);
    // The current line lies inside the menu block, so the designer edits that block instead of the
    // default menu.
    EXPECT_TRUE(d->existing());
    EXPECT_EQ(listTexts(d), QStringList({"D||", "-  A|a|", "-  -  B|b|", "-  C|c|"}));
    d->selectRow(1);
    d->idEdit()->selectAll();
    // With its ID cleared, "A" is an opener without ID, since "B" hangs under it.
    QTest::keyClick(d->idEdit(), Qt::Key_Backspace);
    // Row 3 is current when inserting, so the check must move the selection to the failing row
    // itself.
    d->selectRow(3);
    QTest::mouseClick(button(d, "cmdEinsetzen"), Qt::LeftButton);
    ASSERT_EQ(host.shown.size(), 1);
    EXPECT_EQ(host.shown[0].text, "Submenü muss eine ID haben");
    EXPECT_EQ(host.shown[0].title, "Ungültige Zeile");
    EXPECT_EQ(host.shown[0].icon, Icon::Warning);
    EXPECT_EQ(d->currentRow(), 1);
    EXPECT_TRUE(d->isVisible());
    // The warning stopped the insertion, so the script still holds the old line.
    EXPECT_EQ(scriptLines().at(1), "50\tD|A|a|S");

    // Two IDs that differ only in case.
    QTest::keyClicks(d->idEdit(), "C");
    // Copying to the clipboard runs the same check; this time the second row of the clashing pair,
    // row 3, is reported and selected.
    QTest::mouseClick(button(d, "cmdZwischenablage"), Qt::LeftButton);
    EXPECT_EQ(host.shown.last().text, "ID schon vergeben");
    EXPECT_EQ(d->currentRow(), 3);
    d->selectRow(1);
    d->idEdit()->selectAll();
    QTest::keyClicks(d->idEdit(), "a");
    QTest::mouseClick(button(d, "cmdZwischenablage"), Qt::LeftButton);
    // With the ID back to "a" the check passes, and the clipboard holds one line per item, three
    // here.
    EXPECT_EQ(window->document().LineClipboard.size(), 3);

    // Inserting replaces the block in place; one "Rückgängig" brings the old lines back.
    const QStringList before = scriptLines();
    d->selectRow(3);
    // Ticking "C" is the only change, so only its line gains C'1' and the others are written back
    // as they were read.
    QTest::mouseClick(d->checkBox(), Qt::LeftButton, Qt::NoModifier, QPoint(6, d->checkBox()->height() / 2));
    QTest::mouseClick(button(d, "cmdEinsetzen"), Qt::LeftButton);
    EXPECT_EQ(scriptLines(),
              QStringList({"3\tvorher|I0", "50\tD|A|a|S", "50\ta|B|b|", "50\tD|C|c|C'1'", "31\tE"}));
    // Undo puts back all the replaced lines in one step.
    window->actions().trigger(ActionId::Undo);
    EXPECT_EQ(scriptLines(), before);
}

TEST_F(MenuDesignerTest, CancellingAChangedMenuAsks)
{
    open({"50\tD|A|a|"});
    window->SelectLine(0);
    MenuDesigner *d = openDesigner();
    ASSERT_TRUE(d);
    d->selectRow(1);
    // A changed caption is what makes cancelling ask before closing.
    QTest::keyClicks(d->captionEdit(), "x");
    host.queueAnswer(Answer::No);
    // Answering No to the question keeps the designer open.
    QTest::mouseClick(button(d, "cmdAbbrechen"), Qt::LeftButton);
    ASSERT_EQ(host.shown.size(), 1);
    EXPECT_EQ(host.shown[0].text, "Änderungen im Menü verwerfen?");
    EXPECT_EQ(host.shown[0].title, "Schließen");
    EXPECT_EQ(host.shown[0].buttons, Buttons::YesNo);
    EXPECT_TRUE(d->isVisible());
    host.queueAnswer(Answer::Yes);
    // Closing the window asks the same question; Yes discards, and the script is left untouched.
    d->close();
    EXPECT_FALSE(topLevel<MenuDesigner>("frmMenuDesigner"));
    EXPECT_EQ(scriptLines(), QStringList({"50\tD|A|a|"}));
}

TEST_F(MenuDesignerTest, TheTestWindowSaysWhichItemWasChosen)
{
    // "Mehr" is an opener (S) whose ID mnuMehr is the menu of "Tief", which is ticked; "Info"
    // under "&Hilfe" has no ID.
    open({"50\t&Datei|&Neu|mnuNeu|", "50\t&Datei|Mehr|mnuMehr|S", "50\tmnuMehr|Tief|mnuTief|C'1'",
          "50\t&Hilfe|Info||"});
    window->SelectLine(0);
    MenuDesigner *d = openDesigner();
    ASSERT_TRUE(d);
    // The test window is built with a real menu bar from the current rows.
    QTest::mouseClick(button(d, "cmdTesten"), Qt::LeftButton);
    ViewWindow *test = d->testWindow();
    ASSERT_TRUE(test);
    EXPECT_TRUE(test->isVisible());
    EXPECT_EQ(test->windowTitle(), "Menütest");
    ASSERT_TRUE(test->menuBar());
    QList<QMenu *> menus;
    // Only bar actions that carry a menu are counted: "&Datei" and "&Hilfe".
    for (QAction *a : test->menuBar()->actions())
        if (a->menu())
            menus << a->menu();
    ASSERT_EQ(menus.size(), 2);
    EXPECT_EQ(menus[0]->title(), "&Datei");
    // Action 1 of "&Datei" is "Mehr", which carries the submenu holding "Tief".
    QMenu *sub = menus[0]->actions().at(1)->menu();
    ASSERT_TRUE(sub);
    QAction *deep = sub->actions().at(0);
    EXPECT_TRUE(deep->isChecked());
    // Triggering an item reports its ID in an information box.
    deep->trigger();
    ASSERT_EQ(host.shown.size(), 1);
    EXPECT_EQ(host.shown[0].text, "Es wurde das Menü mit der ID\nmnuTief\nangeklickt.");
    EXPECT_EQ(host.shown[0].title, "Menü angeklickt");
    EXPECT_EQ(host.shown[0].icon, Icon::Information);
    // An item without ID has the number the runtime gives it.
    menus[1]->actions().at(0)->trigger();
    EXPECT_EQ(host.shown.last().text, "Es wurde das Menü mit der ID\n4\nangeklickt.");
    // After closing, the test window is either gone or hidden.
    QTest::mouseClick(test->findChild<QPushButton *>("cmdSchliessen"), Qt::LeftButton);
    EXPECT_FALSE(d->testWindow() && d->testWindow()->isVisible());
}
