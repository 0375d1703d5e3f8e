// The dialog designer on the real editor window: opening on a block, the runtime's controls
// that never react, drawing, moving and sizing with the mouse, the keys, the property window,
// the preview and closing with each answer.
#include "designer_fixture.h"
#include "designers/dialog_designer.h"
#include "designers/display_preview.h"
#include "designers/property_window.h"
#include "display/view_window.h"
#include "editor/core/beeper.h"
#include "editor/ui/main_window.h"
#include "platform/host.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeView>

using namespace velmo;
using namespace velmo::test;

namespace {

class DialogDesignerTest : public DesignerFixture {
protected:
    DialogDesigner *openDesigner()
    {
        window->actions().trigger(ActionId::InsertDialog);
        return topLevel<DialogDesigner>("frmDesigner");
    }
    static QPoint centreOf(DialogDesigner *d, int index) { return d->control(index)->geometry().center(); }
    static QPoint atMm(DialogDesigner *d, double x, double y) { return QPoint(d->px(x), d->px(y)); }
    static void key(DialogDesigner *d, Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(d->surface(), k, mods);
    }

    const QStringList block = {
        "3\tvorher|I0",
        "39\tDialog|X'20'Y'20'W'120'H'80'E",
        "38\tName:|LX'5'Y'5'",
        "1\tNotiz",
        "38\t|I'Name'TX'30'Y'5'W'50'",
        "38\tOK|I'OK'DX'5'Y'20'W'20'H'8'",
        "38\tMerken|KX'5'Y'35'U",
        "52\tRot¶Blau|I'L'X'60'Y'20'",
        "31\tE",
    };
    const LocaleGuard german{QLocale::German};
};

} // namespace

TEST_F(DialogDesignerTest, OpensOnTheBlockWithTheRuntimesControlsThatNeverReact)
{
    open(block);
    window->SelectLine(1);
    DialogDesigner *d = openDesigner();
    ASSERT_TRUE(d);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(d->windowTitle(), "Dialog");
    EXPECT_EQ(d->clientArea()->size(), QSize(d->px(120), d->px(80)));
    // The whole block is selected in the editor, the comment inside it included.
    EXPECT_EQ(window->document().SelFirst, 1);
    EXPECT_EQ(window->document().SelLast, 7);

    ASSERT_EQ(d->block().elements.size(), 5);
    EXPECT_TRUE(qobject_cast<QLabel *>(d->control(0)));
    EXPECT_TRUE(qobject_cast<QPlainTextEdit *>(d->control(1)));
    auto *ok = qobject_cast<QPushButton *>(d->control(2));
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->text(), "OK");
    EXPECT_EQ(ok->geometry(), QRect(d->px(5), d->px(20), d->px(20), d->px(8)));
    auto *box = qobject_cast<QCheckBox *>(d->control(3));
    ASSERT_TRUE(box);
    // Invisible at run time: there to be selected, drawn faint.
    EXPECT_TRUE(box->isVisible());
    EXPECT_TRUE(box->graphicsEffect());
    EXPECT_FALSE(ok->graphicsEffect());
    auto *list = qobject_cast<QListWidget *>(d->control(4));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->count(), 2);

    // Clicks select; the controls themselves never see them.
    QSignalSpy clicked(ok, &QPushButton::clicked);
    QTest::mouseClick(d->surface(), Qt::LeftButton, Qt::NoModifier, centreOf(d, 2));
    QTest::mouseClick(d->surface(), Qt::LeftButton, Qt::NoModifier, centreOf(d, 3));
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(d->current(), 3);
    EXPECT_EQ(qobject_cast<QLineEdit *>(d->props()->editor(1))->text(), "Merken");

    // Nothing changed: closing asks nothing and the script stays.
    const QStringList before = scriptLines();
    d->close();
    EXPECT_TRUE(host.shown.isEmpty());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(scriptLines(), before);
}

TEST_F(DialogDesignerTest, ALabelDrawnOnTheGridGoesIntoANewScript)
{
    window->NewScript();
    DialogDesigner *d = openDesigner();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->clientArea()->size(), QSize(d->px(100), d->px(80)));
    QTest::mouseClick(d->props()->toolButton(1), Qt::LeftButton);
    EXPECT_EQ(d->tool(), 1);
    EXPECT_EQ(d->surface()->cursor().shape(), Qt::CrossCursor);
    drag(d->surface(), atMm(d, 10.3, 5), atMm(d, 30.1, 9));
    EXPECT_EQ(d->tool(), 0);
    ASSERT_EQ(d->block().elements.size(), 1);
    EXPECT_EQ(d->block().elements[0].params, "Label1|X'10,5'Y'5'W'20'H'4'L");
    EXPECT_EQ(d->selection(), QList<int>{0});
    EXPECT_EQ(qobject_cast<QLabel *>(d->control(0))->text(), "Label1");

    // A second label takes the next number; a button drawn by a click gets the runtime's size.
    d->setTool(1);
    drag(d->surface(), atMm(d, 10, 20), atMm(d, 30, 24));
    d->setTool(3);
    QTest::mouseClick(d->surface(), Qt::LeftButton, Qt::NoModifier, atMm(d, 50, 50));
    ASSERT_EQ(d->block().elements.size(), 3);
    EXPECT_TRUE(d->block().elements[1].params.startsWith("Label2|"));
    EXPECT_EQ(d->block().elements[2].params, "Commandbutton1|X'50'Y'50'W'22,5'H'8,5'");

    host.queueAnswer(Answer::Yes);
    d->close();
    ASSERT_EQ(host.shown.size(), 1);
    EXPECT_EQ(host.shown[0].text, "Erstellten Dialog in das Skript einfügen?");
    EXPECT_EQ(host.shown[0].title, "Dialog übernehmen");
    EXPECT_EQ(host.shown[0].buttons, Buttons::YesNoCancel);
    EXPECT_EQ(host.shown[0].icon, Icon::Question);
    // With no line to insert at, the dialog goes to the end rather than nowhere.
    const QStringList lines = scriptLines();
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], "39\tNeuer Dialog|X'30'Y'30'W'100'H'80'EA");
    EXPECT_EQ(lines[1], "38\tLabel1|X'10,5'Y'5'W'20'H'4'L");
    EXPECT_TRUE(window->document().modified());
    EXPECT_EQ(window->document().SelFirst, 0);
    EXPECT_EQ(window->document().SelLast, 3);
}

TEST_F(DialogDesignerTest, MovingAndSizingWithTheMouseSnapsToTheGrid)
{
    open({"39\tD|W'120'H'80'E", "38\tOK|I'OK'X'10'Y'10'W'20'H'8'", "38\tB|X'60'Y'40'"});
    window->SelectLine(0);
    DialogDesigner *d = openDesigner();
    ASSERT_TRUE(d);
    QWidget *s = d->surface();
    // Dragged by 5 mm and 3 mm, snapped to the grid.
    const QPoint grab = centreOf(d, 0);
    drag(s, grab, grab + QPoint(d->px(5), d->px(3)));
    EXPECT_EQ(d->block().elements[0].params, "OK|I'OK'X'15'Y'13'W'20'H'8'");
    EXPECT_TRUE(d->modified());

    // The bottom-right grip makes it larger; a drag past the opposite side changes nothing.
    QPoint grip = d->gripRect(7).center();
    drag(s, grip, grip + QPoint(d->px(10), d->px(2)));
    EXPECT_EQ(d->block().elements[0].params, "OK|I'OK'X'15'Y'13'W'30'H'10'");
    grip = d->gripRect(4).center();
    press(s, grip);
    moveTo(s, grip - QPoint(d->px(40), 0));
    release(s, grip - QPoint(d->px(40), 0));
    EXPECT_EQ(d->block().elements[0].params, "OK|I'OK'X'15'Y'13'W'30'H'10'");
    // The top-left grip moves the top and left edges only.
    grip = d->gripRect(0).center();
    drag(s, grip, grip + QPoint(d->px(5), d->px(2)));
    EXPECT_EQ(d->block().elements[0].params, "OK|I'OK'X'20'Y'15'W'25'H'8'");

    // Ctrl+click adds the second element; a drag moves both.
    press(s, centreOf(d, 1), Qt::LeftButton, Qt::ControlModifier);
    release(s, centreOf(d, 1));
    EXPECT_EQ(d->selection(), QList<int>({0, 1}));
    const QPoint from = centreOf(d, 1);
    drag(s, from, from + QPoint(d->px(-10), 0));
    EXPECT_EQ(d->block().elements[0].params, "OK|I'OK'X'10'Y'15'W'25'H'8'");
    EXPECT_TRUE(d->block().elements[1].params.startsWith("B|X'50'Y'40'")) << d->block().elements[1].params.toStdString();
}

TEST_F(DialogDesignerTest, KeysMoveSizeSelectCopyPasteAndDelete)
{
    open({"39\tD|W'120'H'80'E", "38\tOK|I'OK'X'10'Y'10'W'20'H'8'", "38\tB|LX'60'Y'40'W'10'H'4'"});
    window->SelectLine(0);
    DialogDesigner *d = openDesigner();
    ASSERT_TRUE(d);
    key(d, Qt::Key_Tab);
    EXPECT_EQ(d->current(), 0);
    key(d, Qt::Key_Right);
    key(d, Qt::Key_Down);
    EXPECT_EQ(d->block().elements[0].params, "OK|I'OK'X'10,5'Y'10,5'W'20'H'8'");
    key(d, Qt::Key_Left, Qt::ShiftModifier);
    key(d, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(d->block().elements[0].params, "OK|I'OK'X'10,5'Y'10,5'W'19,5'H'7,5'");
    // Tab wraps round, Shift+Tab goes back.
    key(d, Qt::Key_Tab);
    EXPECT_EQ(d->current(), 1);
    key(d, Qt::Key_Tab);
    EXPECT_EQ(d->current(), 0);
    key(d, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(d->current(), 1);

    // Shrinking stops at one step.
    key(d, Qt::Key_Tab);
    const int before = beeper.count;
    for (int i = 0; i < 80; ++i)
        key(d, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_GT(beeper.count, before);
    EXPECT_GT(d->control(0)->height(), 0);

    // The copy keeps the ID and goes to the top-left corner, last in tab order.
    key(d, Qt::Key_C, Qt::ControlModifier);
    key(d, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(d->block().elements.size(), 3);
    EXPECT_TRUE(d->block().elements[2].params.startsWith("OK|I'OK'X'0'Y'0'W'19,5'"));
    EXPECT_EQ(d->selection(), QList<int>{2});
    key(d, Qt::Key_Delete);
    EXPECT_EQ(d->block().elements.size(), 2);
    EXPECT_EQ(d->current(), -1);
    // Cut and paste through the element menu.
    d->selectElement(1);
    d->elementMenu()->findChild<QAction *>("mnuAusschneiden")->trigger();
    EXPECT_EQ(d->block().elements.size(), 1);
    d->dialogMenu()->findChild<QAction *>("mnuDlgEinfuegen")->trigger();
    ASSERT_EQ(d->block().elements.size(), 2);
    EXPECT_EQ(d->block().elements[1].params, "B|X'0'Y'0'W'10'H'4'L");
}

TEST_F(DialogDesignerTest, SetzenWritesTheRowsAndTheTabOrder)
{
    open({"39\tD|W'120'H'80'E", "38\tA|X'1'Y'1'", "38\tB|LQ'2'X'-30'Y'20'", "38\tC|X'1'Y'40'"});
    window->SelectLine(0);
    DialogDesigner *d = openDesigner();
    ASSERT_TRUE(d);
    QTest::mouseClick(d->surface(), Qt::LeftButton, Qt::NoModifier, centreOf(d, 1));
    PropertyWindow *p = d->props();
    auto edit = [p](int row) { return qobject_cast<QLineEdit *>(p->editor(row)); };
    EXPECT_EQ(edit(2)->text(), "-30"); // as written, not where it is now
    edit(1)->setText("Neu");
    edit(7)->setText("Tipp");
    // A click on a caption ticks its box.
    QTest::mouseClick(p->caption(11), Qt::LeftButton);
    EXPECT_TRUE(qobject_cast<QCheckBox *>(p->editor(11))->isChecked());
    edit(6)->setText("9");
    QTest::mouseClick(p->setButton(), Qt::LeftButton);
    ASSERT_EQ(d->block().elements.size(), 3);
    // The tab position is limited to the last one; Q has no row and stays.
    EXPECT_EQ(d->block().elements[2].params, "Neu|X'-30'Y'20'?'Tipp'JQ'2'L");
    EXPECT_EQ(d->current(), 2);
    EXPECT_EQ(qobject_cast<QLabel *>(d->control(2))->text(), "Neu");

    d->elementMenu()->findChild<QAction *>("mnuHinten")->trigger();
    EXPECT_TRUE(d->block().elements[0].params.startsWith("Neu|"));
    d->elementMenu()->findChild<QAction *>("mnuVorne")->trigger();
    EXPECT_TRUE(d->block().elements[2].params.startsWith("Neu|"));

    // An apostrophe is refused with a message and changes nothing.
    edit(7)->setText("Don't");
    QTest::keyClick(edit(7), Qt::Key_Return);
    ASSERT_EQ(host.shown.size(), 1);
    EXPECT_EQ(host.shown[0].title, "Eigenschaften");
    EXPECT_TRUE(d->block().elements[2].params.contains("?'Tipp'"));

    // The window's rows: title and background colour through the colour chooser.
    QTest::mouseClick(d->surface(), Qt::LeftButton, Qt::NoModifier, QPoint(d->px(110), d->px(75)));
    EXPECT_EQ(d->current(), -1);
    EXPECT_EQ(p->kind(), DesignKind::Window);
    EXPECT_FALSE(p->editor(0)->isEnabled());
    edit(1)->setText("Neuer Titel");
    QTest::mouseClick(p->setButton(), Qt::LeftButton);
    EXPECT_EQ(d->windowTitle(), "Neuer Titel");
    EXPECT_EQ(d->block().window.params, "Neuer Titel|W'120'H'80'E");

    // "Dialog in Zwischenablage" hands the lines to the editor's paste.
    d->dialogMenu()->findChild<QAction *>("mnuZwischenablage")->trigger();
    ASSERT_EQ(window->document().LineClipboard.size(), 4);
    EXPECT_EQ(window->document().LineClipboard[0].Params, "Neuer Titel|W'120'H'80'E");
    EXPECT_TRUE(window->actions().action(ActionId::Paste)->isEnabled());
}

TEST_F(DialogDesignerTest, ClosingAsksAndYesReplacesTheBlockInPlaceAsOneUndoStep)
{
    open(block);
    const QStringList original = scriptLines();
    window->SelectLine(1);
    DialogDesigner *d = openDesigner();
    ASSERT_TRUE(d);
    key(d, Qt::Key_Tab);
    key(d, Qt::Key_Delete);

    host.queueAnswer(Answer::Cancel);
    d->close();
    EXPECT_TRUE(d->isVisible());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(host.shown.last().text, "Veränderten Dialog in das Skript einsetzen?");

    host.queueAnswer(Answer::No);
    d->close();
    EXPECT_FALSE(d->isVisible());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(scriptLines(), original);

    window->SelectLine(1);
    d = openDesigner();
    ASSERT_TRUE(d);
    key(d, Qt::Key_Tab);
    key(d, Qt::Key_Delete);
    host.queueAnswer(Answer::Yes);
    d->close();
    EXPECT_EQ(scriptLines(), QStringList({
                                 "3\tvorher|I0",
                                 "39\tDialog|X'20'Y'20'W'120'H'80'E",
                                 "38\t|I'Name'TX'30'Y'5'W'50'",
                                 "38\tOK|I'OK'DX'5'Y'20'W'20'H'8'",
                                 "38\tMerken|KX'5'Y'35'U",
                                 "52\tRot¶Blau|I'L'X'60'Y'20'",
                                 "31\tE",
                             }));
    EXPECT_EQ(window->document().SelFirst, 1);
    EXPECT_EQ(window->document().SelLast, 5);
    window->actions().trigger(ActionId::Undo);
    EXPECT_EQ(scriptLines(), original);
}

TEST_F(DialogDesignerTest, MovingOnlyTheMockUpStillAsksAndWritesItsPlace)
{
    open({"39\tD|X'20'Y'20'W'100'H'50'E", "38\tOK|"});
    window->SelectLine(0);
    DialogDesigner *d = openDesigner();
    ASSERT_TRUE(d);
    for (int i = 0; i < 200 && !d->placed(); ++i)
        QTest::qWait(25);
    ASSERT_TRUE(d->placed());
    d->move(d->pos() + QPoint(d->px(10), 0));
    host.queueAnswer(Answer::Yes);
    d->close();
    ASSERT_EQ(host.shown.size(), 1);
    EXPECT_EQ(scriptLines().first(), "39\tD|X'30'Y'20'W'100'H'50'E");
    EXPECT_EQ(scriptLines().at(1), "38\tOK|");
}

TEST_F(DialogDesignerTest, PreviewRunsTheLinesInTheRuntimesDisplayCode)
{
    open({"39\tVorschau|W'100'H'50'EQD", "38\tOK|I'OK'X'5'Y'5'", "38\tName|I'N'LX'5'Y'20'", "52\ta¶b|I'L'C"});
    window->SelectLine(0);
    DialogDesigner *d = openDesigner();
    ASSERT_TRUE(d);
    // Q (modal) and D (print) would block or print: the preview leaves them out.
    d->showPreview();
    ASSERT_TRUE(d->preview());
    ViewWindow *view = d->preview()->window();
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->windowTitle(), "Vorschau");
    auto *ok = view->findChild<QPushButton *>("OK");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->geometry().topLeft(), QPoint(view->pxX(5), view->pxY(5)));
    EXPECT_TRUE(view->findChild<QLabel *>("N"));
    EXPECT_TRUE(view->findChild<QWidget *>("L"));
    // The editor's own interpreter saw nothing of it.
    EXPECT_TRUE(interpreter->GetVariable("AktivesFenster").isEmpty());
    d->close();
    EXPECT_FALSE(d->preview() && d->preview()->window());
}

TEST_F(DialogDesignerTest, TheColourAndPictureChoosersFillTheirRowsAndSetThem)
{
    DesignerSetup setup;
    setup.host = &host;
    setup.beeper = &beeper;
    setup.programDir = QStringLiteral("/opt/velmo");
    QString offered;
    setup.chooseColour = [&offered](QWidget *, const QString &given) {
        offered = given;
        return QStringLiteral("4");
    };
    DialogDesigner d(QVector<ScriptLine>{{39, "D|W'100'H'50'E", 0}, {38, "Hallo|LF'2'", 0}, {38, "alt.bmp|B", 0}},
                     setup);
    d.show();
    d.selectElement(0);
    d.chooseMore(12); // "Textfarbe"
    EXPECT_EQ(offered, "2");
    EXPECT_EQ(d.block().elements[0].params, "Hallo|F'4'L");

    // A picture inside the program folder is kept relative to it; a folder that only starts
    // with the same letters is another folder.
    d.selectElement(1);
    host.queueChoice(QStringLiteral("/opt/velmo/bilder/logo.bmp"));
    d.chooseMore(1);
    EXPECT_EQ(d.block().elements[1].params, "bilder/logo.bmp|B");
    EXPECT_EQ(host.shown.last().title, "Bild wählen");
    EXPECT_TRUE(host.shown.last().mustExist);
    host.queueChoice(QStringLiteral("/opt/velmo2/logo.bmp"));
    d.chooseMore(1);
    EXPECT_EQ(d.block().elements[1].params, "/opt/velmo2/logo.bmp|B");
    // Cancelled: nothing changes.
    host.queueChoiceCancel();
    d.chooseMore(1);
    EXPECT_EQ(d.block().elements[1].params, "/opt/velmo2/logo.bmp|B");
    EXPECT_TRUE(d.modified());
}
