// "Anzeige-Menü": menus built item by item, renaming, separators, check marks, greyed items,
// submenus, and the events of chosen items.
#include "display_fixture.h"

#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include "interpreter/expression.h"

using namespace velmo;
using namespace velmo::test;

namespace {

class Menus : public DisplayTest {
protected:
    QMenuBar *bar() { return view()->findChild<QMenuBar *>(); }
    QList<QMenu *> menus()
    {
        QList<QMenu *> out;
        for (QAction *a : bar()->actions())
            if (a->menu())
                out << a->menu();
        return out;
    }
    static QStringList texts(QMenu *menu)
    {
        QStringList out;
        for (QAction *a : menu->actions())
            out << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return out;
    }
};

} // namespace

TEST_F(Menus, BuildRenameSeparatorsAndSubmenus)
{
    run({
        "50\tDatei|Öffnen|1|",
        "50\tDatei|Ende|2|",
        "50\tDatei|&Beenden|2|",
        "50\tDatei|-|3|",
        "50\tDatei|Neu|Neu|S",
        "50\tNeu|Text|NeuText|",
        "50\tNeu|Bild|NeuBild|",
        "50\t&Hilfe|Info||",
        "50\t2|Suchen|Suchen|",
        "31\tE",
    });
    ASSERT_TRUE(bar());
    const QList<QMenu *> m = menus();
    ASSERT_EQ(m.size(), 2);
    EXPECT_EQ(m[0]->title(), "Datei");
    EXPECT_EQ(texts(m[0]), QStringList({"Öffnen", "&Beenden", "-", "Neu"}));
    QMenu *sub = m[0]->actions().at(3)->menu();
    ASSERT_TRUE(sub);
    EXPECT_EQ(texts(sub), QStringList({"Text", "Bild"}));
    // The menu number 2 names the menu made second.
    EXPECT_EQ(m[1]->title(), "&Hilfe");
    EXPECT_EQ(texts(m[1]), QStringList({"Info", "Suchen"}));
}

TEST_F(Menus, CheckMarksAndGreyingFollowTheLatestLine)
{
    run({
        "22\tAN=1",
        "50\tAnsicht|Raster|Raster|C'[AN]=1'",
        "50\tAnsicht|Lineal|Lineal|D'1'",
        "50\tAnsicht|Leer|Leer|C''",
        "50\tAnsicht|Alt|Alt|C'1'D'1'",
        "50\tAnsicht|Alt|Alt|",
        "31\tE",
    });
    QMenu *menu = menus().value(0);
    ASSERT_TRUE(menu);
    const QList<QAction *> a = menu->actions();
    ASSERT_EQ(a.size(), 4);
    EXPECT_TRUE(a[0]->isChecked());
    EXPECT_FALSE(a[1]->isEnabled());
    EXPECT_FALSE(a[2]->isChecked());
    EXPECT_TRUE(a[2]->isEnabled());
    // Repeating a line without C and D takes mark and grey away.
    EXPECT_FALSE(a[3]->isChecked());
    EXPECT_TRUE(a[3]->isEnabled());
}

TEST_F(Menus, ChoosingAnItemRaisesItsEvent)
{
    run({
        "50\tDatei|Öffnen|Oeffnen|",
        "50\tDatei|Gewählt|Haken|C'1'",
        "50\tDatei|Neu|Neu|S",
        "50\tNeu|Text|NeuText|",
        "31\tE",
        "19\tAnzeige_Menü_Oeffnen", logLine("/öffnen:[Anzeige.Element]"), "45\t",
        "19\tAnzeige_Menü_Haken", logLine("/haken"), "45\t",
        "19\tAnzeige_Menü_NeuText", logLine("/text"), "45\t",
    });
    ASSERT_TRUE(ip.state.Waiting);
    QMenu *datei = menus().value(0);
    ASSERT_TRUE(datei);
    datei->actions().at(0)->trigger();
    QAction *haken = datei->actions().at(1);
    haken->trigger();
    // The item keeps the mark the script gave it.
    EXPECT_TRUE(haken->isChecked());
    datei->actions().at(2)->menu()->actions().at(0)->trigger();
    EXPECT_EQ(log(), "/öffnen:Oeffnen/haken/text");
}

TEST_F(Menus, TheBarTakesItsRowAboveTheClientArea)
{
    run({
        "39\tT|W'100'H'60'EB'15'", // white client area 100 x 60 mm
        "38\tOben|I'Oben'X'0'Y'0'",
        "22\tVORHER=[Anzeige.Höhe]",
        "50\tDatei|Öffnen|1|",
        "22\tNACHHER=[Anzeige.Höhe]",
        "22\tBREIT=[Anzeige.Breite]",
        "15\tX'0'Y'0'W'100'H'3'C'12'FR", // red band along the client area's top
        "31\tE",
        "19\tAnzeige_Klick", logLine("/klick:[Anzeige.MausKnopf]"), "45\t",
    });
    ASSERT_TRUE(ip.state.Waiting);
    ViewWindow *v = view();
    QMenuBar *menuBar = bar();
    ASSERT_TRUE(menuBar);
    const int barHeight = menuBar->height();
    ASSERT_GT(barHeight, 5);
    // The window keeps its outer size; its client area loses the bar's row.
    EXPECT_NEAR(ParseNumber(ip.GetVariable("VORHER")), 60, 0.5);
    EXPECT_NEAR(ParseNumber(ip.GetVariable("NACHHER")), 60 - v->mmY(barHeight), 0.5);
    EXPECT_NEAR(ParseNumber(ip.GetVariable("BREIT")), 100, 0.5);

    // Elements and drawings at the client area's top sit below the bar, not under it.
    auto *button = widget<QPushButton>("Oben");
    ASSERT_TRUE(button);
    EXPECT_GE(button->mapTo(v, QPoint(0, 0)).y(), barHeight);
    const QImage shown = v->grab().toImage();
    EXPECT_EQ(QColor(shown.pixel(v->width() - 5, barHeight + 2)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(shown.pixel(v->width() - 5, barHeight + v->pxY(10))), QColor(255, 255, 255));

    // Mouse positions count from the client area's corner, whether the window or its client
    // area gets the event first.
    moveMouse(v, QPoint(v->pxX(20), barHeight + v->pxY(10)));
    EXPECT_NEAR(ParseNumber(placeholder("[Anzeige.MausY]")), 10, 0.5);
    EXPECT_NEAR(ParseNumber(placeholder("[Anzeige.MausX]")), 20, 0.5);
    moveMouse(v->clientArea(), QPoint(v->pxX(30), v->pxY(20)));
    EXPECT_NEAR(ParseNumber(placeholder("[Anzeige.MausY]")), 20, 0.5);
    EXPECT_NEAR(ParseNumber(placeholder("[Anzeige.MausX]")), 30, 0.5);
    QTest::mouseClick(v->clientArea(), Qt::RightButton, {}, QPoint(v->pxX(30), v->pxY(20)));
    EXPECT_EQ(log(), "/klick:2");
    EXPECT_EQ(placeholder("[Anzeige.Farbe 50,1]"), QString::number(0x0000FF));
}
