// "Anzeige-Element": kinds, IDs, placement, the options, and reading and writing element
// values and properties by ID.
#include "display_fixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

using namespace velmo;
using namespace velmo::test;

namespace {

class Elements : public DisplayTest {
protected:
    QRectF mmRect(QWidget *w)
    {
        ViewWindow *v = view();
        return QRectF(v->mmX(w->x()), v->mmY(w->y()), v->mmX(w->width()), v->mmY(w->height()));
    }
};

} // namespace

// Elements without an I'…' option get their position in the creation order, counted from 0 over
// every kind: A becomes "0", label B "1", text box C "2"; D takes its own ID "eigen" but still
// uses position 3, so E becomes "4".
TEST_F(Elements, ElementsWithoutIdAreNumberedInOrder)
{
    run({"38\tA|", "38\tB|L", "38\tC|T", "38\tD|I'eigen'", "38\tE|P", "31\tE"});
    EXPECT_EQ(widget<QPushButton>("0")->text(), "A");
    EXPECT_EQ(widget<QLabel>("1")->text(), "B");
    EXPECT_EQ(widget<QPlainTextEdit>("2")->toPlainText(), "C");
    EXPECT_EQ(widget<QPushButton>("eigen")->text(), "D");
    EXPECT_EQ(widget<QRadioButton>("4")->text(), "E");
    // Tab order follows the order of creation.
    QWidget *next = widget<QPushButton>("0")->nextInFocusChain();
    // Widgets that take no focus, such as the label "1", are skipped. The next stop after button
    // "0" must therefore be text box "2".
    while (next && next->focusPolicy() == Qt::NoFocus)
        next = next->nextInFocusChain();
    EXPECT_EQ(next, widget<QPlainTextEdit>("2"));
}

TEST_F(Elements, PlacementAndSizes)
{
    // The temporary directory and the 40 × 20 pixel picture in it give the image button "Bild" a
    // real file to load.
    QTemporaryDir dir;
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::green);
    ASSERT_TRUE(picture.save(dir.filePath("bild.png")));
    run({
        "39\tT|W'150'H'100'E",
        "38\tx|I'Links'",
        "38\t|I'T1'TX'10'Y'10'W'30'",
        "38\t|I'T2'T",
        "38\tschmal|I'Schmal'X'50'W'1'",
        "38\t" + dir.filePath("bild.png") + "|I'Bild'BX'60'Y'30'H'20'",
        "38\tmitte|I'Mitte'LZW'20'H'10'",
        "38\tunten|I'Unten'X'-30'Y'-20'",
        "31\tE",
    });
    // Each case compares one element's millimetre rectangle with the expected one. In the window
    // "T" of 150 × 100, "Mitte" of 20 × 10 lands at (150 − 20) / 2 = 65 and (100 − 10) / 2 = 45.
    // The negative X'-30' and Y'-20' of "Unten" count from the right and bottom edges: 150 − 30 =
    // 120 and 100 − 20 = 80.
    struct Case {
        const char *id;
        // For "Schmal", y and height are left unchecked this way, and only x and the widened width
        // of 2 are compared.
        QRectF expected; // negative: not checked
    } cases[] = {
        {"Links", {0, 0, 22.5, 8.7}},
        {"T1", {10, 10, 30, 5.1}},
        {"T2", {10, 16, 30, 5.1}},
        {"Schmal", {50, -1, 2, -1}},
        {"Bild", {60, 30, 40, 20}},
        {"Mitte", {65, 45, 20, 10}},
        {"Unten", {120, 80, 22.5, 8.7}},
    };
    for (const Case &c : cases) {
        QWidget *w = view()->findChild<QWidget *>(c.id);
        ASSERT_TRUE(w) << c.id;
        const QRectF r = mmRect(w);
        const double got[] = {r.x(), r.y(), r.width(), r.height()};
        const double want[] = {c.expected.x(), c.expected.y(), c.expected.width(), c.expected.height()};
        // The tolerance of 0.6 mm leaves room for rounding to whole pixels.
        for (int i = 0; i < 4; ++i)
            if (want[i] >= 0) {
                EXPECT_NEAR(got[i], want[i], 0.6) << c.id << " " << i;
            }
    }
    EXPECT_NEAR(placeholder("[Anzeige.Element.Breite Bild]").replace(',', '.').toDouble(), 40 * 25.4 / 96, 0.01);
    EXPECT_EQ(placeholder("[Anzeige.Element Bild Typ]"), "1");
}

TEST_F(Elements, OptionsOfTheKinds)
{
    run({
        "38\tLesen|I'Fest'TC",
        "38\tWeg|I'Weg'OU",
        "38\tAus|I'Aus'AK",
        "38\tAn|I'An'KV",
        "38\tTipp|I'Tipp'?'<b>fett</b>'",
        "38\tlang|I'Kurz'TE'3'",
        "38\t&Datei|I'Beschriftung'L",
        "31\tE",
    });
    EXPECT_TRUE(widget<QPlainTextEdit>("Fest")->isReadOnly());
    EXPECT_FALSE(widget<QPushButton>("Weg")->isVisibleTo(view()));
    EXPECT_FALSE(widget<QCheckBox>("Aus")->isEnabled());
    EXPECT_TRUE(widget<QCheckBox>("An")->isChecked());
    // TE'3' cuts the text "lang" to its first three characters.
    EXPECT_EQ(widget<QPlainTextEdit>("Kurz")->toPlainText(), "lan");
    EXPECT_EQ(widget<QLabel>("Beschriftung")->text(), "Datei");
    // The label shows "Datei", but reading the element back returns the text as the script gave
    // it, ampersand included.
    EXPECT_EQ(placeholder("[Anzeige.Element Beschriftung]"), "&Datei");
    // A tooltip shows the script's text as written, not as markup.
    EXPECT_TRUE(widget<QPushButton>("Tipp")->toolTip().contains("&lt;b&gt;"));
    // After options such as O, A and K, events must not be left suppressed.
    EXPECT_FALSE(ip.state.EventsSuppressed);
}

TEST_F(Elements, ChangingByIdReappliesTheOptions)
{
    // The second line names the ID "knopf", which differs from "Knopf" only in case. It changes
    // the existing button instead of adding one: there is still one button, it shows the new text
    // "Zwei", and the D from the first line is dropped because the new line's options are applied
    // again.
    run({"38\tEins|I'Knopf'X'10'D", "38\tZwei|I'knopf'", "31\tE"});
    auto *b = widget<QPushButton>("knopf");
    ASSERT_TRUE(b);
    EXPECT_EQ(view()->elements(ElementKind::Button).size(), 1u);
    EXPECT_EQ(b->text(), "Zwei");
    EXPECT_NEAR(view()->mmX(b->x()), 10, 0.6); // position not given: unchanged
    EXPECT_FALSE(view()->elements(ElementKind::Button)[0]->isDefault);
}

TEST_F(Elements, FocusOnlyMovesTheFocus)
{
    // The "nie" line has G, so it only moves the focus. It neither writes "nie" into "Zwei" nor
    // makes a third text box, as the checks below show.
    run({"39\tT|", "38\t|I'Eins'T", "38\t|I'Zwei'T", "38\tnie|I'Zwei'G", "31\tE"});
    view()->activateWindow();
    // Qt reports no focus widget while the window is inactive, so the G line is run again only
    // once the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(view()));
    run({"38\t|I'Zwei'G", "31\tE"});
    EXPECT_EQ(QApplication::focusWidget(), widget<QPlainTextEdit>("Zwei"));
    EXPECT_EQ(widget<QPlainTextEdit>("Zwei")->toPlainText(), "");
    EXPECT_EQ(view()->elements(ElementKind::Text).size(), 2u);
}

TEST_F(Elements, ReadingValuesAndProperties)
{
    run({
        "38\tHaken|I'3'KV",
        "38\tStart|I'Start'",
        "38\tBeschriftung|I'Start'L",
        "38\tzwei¶Zeilen|I'Feld'TM",
        "38\tRot|I'Rot'P",
        "31\tE",
    });
    // Each placeholder is expanded and compared with its expected value. The first four spellings
    // all read the checked check box with ID "3": its value is "-1" and its text is "Haken". The
    // multi-line "Feld" reads "¶" as CR LF, so "zwei" (4) + CR LF (2) + "Zeilen" (6) gives the
    // length 12. The ID "rot" matches "Rot" regardless of case, and an unknown ID reads as empty.
    struct Case {
        const char *placeholder;
        const char *value;
    } cases[] = {
        {"[Anzeige.Element 3]", "-1"},
        {"[Anzeige.Element.Text 3]", "Haken"},
        {"[Anzeige.Element 3 Text]", "Haken"},
        {"[.ELEMENT.TEXT 3]", "Haken"},
        {"[Anzeige.Element Start]", "Beschriftung"}, // the label is read after the button
        {"[Anzeige.Element Feld]", "zwei\r\nZeilen"},
        {"[Anzeige.Element.Länge Feld]", "12"},
        {"[Anzeige.Element rot]", "0"},
        {"[Anzeige.Element Fehlt]", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(placeholder(c.placeholder), QString::fromUtf8(c.value)) << c.placeholder;
}

TEST_F(Elements, WritingValuesAndProperties)
{
    run({
        "38\tOK|I'OK'",
        "38\t|I'Feld'TY'20'",
        "38\tRot|I'Rot'PY'30'V",
        "38\tBlau|I'Blau'PX'30'Y'30'",
        "38\tKasten|I'Kasten'KY'40'",
        "38\tText|I'Schild'LY'50'",
        "22\tAnzeige.Element OK=1",
        "22\tAnzeige.Element Feld=eins¶zwei",
        "22\tAnzeige.Element Blau=1",
        "22\tAnzeige.Element Kasten=1",
        "22\tAnzeige.Element.Text Schild=neu",
        "22\tAnzeige.Element.Sichtbar OK=0",
        "22\tAnzeige.Element.Links Schild=12",
        "22\tAnzeige.Element.Schriftfett Schild=1",
        "22\tAnzeige.Element.ID Kasten=Box",
        "22\tAnzeige.Element Fehlt=1",
        "31\tE",
        "19\tAnzeige_Element_OK", logLine("/ok"), "45\t",
        "19\tAnzeige_Element_Blau", logLine("/blau"), "45\t",
        "19\tAnzeige_Element_Kasten", logLine("/kasten"), "45\t",
        "19\tAnzeige_Element_Feld_Verändert", logLine("/feld"), "45\t",
    });
    EXPECT_EQ(log(), "/ok/feld/blau/kasten");
    // A one-line text box shows line breaks as "¶".
    EXPECT_EQ(widget<QPlainTextEdit>("Feld")->toPlainText(), "eins¶zwei");
    // Checking "Blau" unchecks "Rot" in the same group, even though "Rot" was created with V.
    EXPECT_TRUE(widget<QRadioButton>("Blau")->isChecked());
    EXPECT_FALSE(widget<QRadioButton>("Rot")->isChecked());
    EXPECT_TRUE(widget<QCheckBox>("Box")->isChecked());
    EXPECT_EQ(widget<QLabel>("Schild")->text(), "neu");
    EXPECT_TRUE(widget<QLabel>("Schild")->font().bold());
    EXPECT_NEAR(view()->mmX(widget<QLabel>("Schild")->x()), 12, 0.6);
    EXPECT_FALSE(widget<QPushButton>("OK")->isVisible());
    // An assignment to a missing element must not create a variable of that name.
    EXPECT_FALSE(ip.variables.contains("ANZEIGE.ELEMENT FEHLT"));
}
