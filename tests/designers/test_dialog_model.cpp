// The dialog designer's model: reading a block and writing it back, kinds, the grid, names,
// the runtime's layout, the window's sizes and the property rows with "Setzen".
#include "designers/dialog_model.h"
#include "platform/units.h"
#include "script_builder.h"
#include "test_util.h"

#include <gtest/gtest.h>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

using namespace velmo;
using namespace velmo::test;

namespace {

QStringList asText(const QVector<ScriptLine> &lines)
{
    QStringList out;
    for (const ScriptLine &l : lines)
        out << QString::number(l.Code) + u'\t' + l.Params;
    return out;
}

QVector<ScriptLine> linesOf(const QStringList &text) { return makeScript(text).lines(); }

DesignElement element(int kind, const QString &params)
{
    DesignElement e;
    e.kind = kind;
    e.params = params;
    return e;
}

} // namespace

TEST(DialogModel, UnchangedBlockIsWrittenBackAsItWasRead)
{
    const QStringList block = {
        "39\tAnmeldung|X'-50'Y'[Oben]'W'100'H'80'EI'app.ico'G'Login'",
        "38\tName:|LX'5'Y'5'Q'1'",
        "38\t|I'Name'TX'30'Y'5'W'50'?'Ihr Name'",
        "38\t&OK|I'OK'D",
        "38\tMerken|KV",
        "38\tbild.png|I'Logo'B",
        "38\tA|P",
        "52\tRot¶Grün|I'Farben'SC",
        "38\tZweimal|I'x'L",
        "38\tZweimal|I'x'L",
    };
    const DialogBlock b = ReadDialogBlock(linesOf(block));
    ASSERT_EQ(b.elements.size(), 9);
    EXPECT_EQ(asText(WriteDialogBlock(b)), block);
}

TEST(DialogModel, KindsFollowTheRuntimesPrecedenceLetterByLetter)
{
    struct Case {
        int code;
        const char *params;
        int kind;
    } cases[] = {
        {38, "x|", DesignKind::Button},
        {38, "x|L", DesignKind::Label},
        {38, "x|T", DesignKind::Text},
        {38, "x|B", DesignKind::Picture},
        {38, "x|K", DesignKind::Check},
        {38, "x|P", DesignKind::Option},
        {38, "x|KT", DesignKind::Text},     // K only when no other kind letter is given
        {38, "x|PL", DesignKind::Label},    // L before T, B, P
        {38, "x|BT", DesignKind::Text},
        {38, "x|I'OK'", DesignKind::Button}, // a value is no letter
        {38, "x|I'LOGO'", DesignKind::Button},
        {38, "x|?'Tipp'", DesignKind::Button},
        {52, "a¶b|C", DesignKind::List},
        {39, "T|", DesignKind::Window},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DesignKindOf(c.code, QString::fromUtf8(c.params)), c.kind) << c.params;
}

TEST(DialogModel, GridRoundsHalfAwayFromZeroAndZeroMeansNoSnapping)
{
    struct Case {
        double value, grid, expected;
    } cases[] = {
        {10.3, 0.5, 10.5}, {10.2, 0.5, 10.0}, {10.25, 0.5, 10.5}, {-10.25, 0.5, -10.5},
        {7.3, 0, 7.3},     {7.3, -1, 7.3},    {12.4, 5, 10},      {12.5, 5, 15},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(Runden(c.value, c.grid), c.expected) << c.value << " " << c.grid;
    EXPECT_NEAR(TwipsRunden(10.3 * kTwipsPerMm, 0.5), 10.5 * kTwipsPerMm, 1e-9);
    EXPECT_DOUBLE_EQ(TwipsRunden(123.0, 0), 123.0);

    const LocaleGuard german(QLocale::German);
    EXPECT_EQ(MmText(10.3, 0.5), "10,5");
    EXPECT_EQ(MmText(19.8, 0.5), "20");
    EXPECT_EQ(MmText(0.3, 0.1), "0,3");
    EXPECT_EQ(MmText(-0.1, 0.5), "0");
}

TEST(DialogModel, GeometryIsWrittenInTheOrderIdXYWHOthersTypeLetterLast)
{
    const LocaleGuard german(QLocale::German);
    const QRectF r(10.3, 5, 19.8, 4);
    EXPECT_EQ(WithGeometry(element(DesignKind::Label, "Text|LQ'1'I'a'X'-5'J"), r, 0.5),
              "Text|I'a'X'10,5'Y'5'W'20'H'4'Q'1'JL");
    EXPECT_EQ(WithGeometry(element(DesignKind::Button, "OK|D"), r, 0.5), "OK|X'10,5'Y'5'W'20'H'4'D");
    EXPECT_EQ(WithGeometry(element(DesignKind::List, "a¶b|I'l'SW'3'"), r, 0.5), "a¶b|I'l'X'10,5'Y'5'W'20'H'4'S");
    // The window's I is its icon: it stays among the other options.
    EXPECT_EQ(WithGeometry(element(DesignKind::Window, "T|I'a.ico'EW'1'"), QRectF(30, 30, 100, 80), 0.5),
              "T|X'30'Y'30'W'100'H'80'I'a.ico'E");
    // A missing option field is made, the type letter goes into it.
    const DialogBlock b{element(DesignKind::Window, "T|"), {element(DesignKind::Text, "nur Text")}};
    EXPECT_EQ(WriteDialogBlock(b).at(1).Params, "nur Text|T");
}

TEST(DialogModel, TheBlockEndsAtTheFirstOtherLineAndSkipsCommentsAndEmptyLines)
{
    const Script s = makeScript({
        "3\tdavor",
        "39\tDialog|",
        "38\tA|",
        "1\tKommentar",
        "0\t",
        "52\tListe|",
        "-- 38\tauskommentiert|",
        "38\tB|",
        "31\tE",
        "38\tdanach|",
    });
    // The window line alone takes the block below it.
    DialogRange r = FindDialogBlock(s, 1, 1);
    EXPECT_TRUE(r.existing);
    EXPECT_EQ(r.first, 1);
    EXPECT_EQ(r.last, 7);
    EXPECT_EQ(asText(r.lines), QStringList({"39\tDialog|", "38\tA|", "52\tListe|", "38\tB|"}));
    // A selection ends where it ends.
    r = FindDialogBlock(s, 1, 5);
    EXPECT_EQ(r.last, 5);
    EXPECT_EQ(r.lines.size(), 3);
    // "Warte" ends a selection that goes beyond it.
    r = FindDialogBlock(s, 1, 9);
    EXPECT_EQ(r.last, 7);
    // Not on a window line: a new dialog of 100 x 80 mm client area at 30, 30 mm.
    r = FindDialogBlock(s, 2, 4);
    EXPECT_FALSE(r.existing);
    EXPECT_EQ(asText(r.lines), QStringList({"39\tNeuer Dialog|X'30'Y'30'W'100'H'80'EA"}));
    const WindowPlacement p = WindowPlacementOf(r.lines.first().Params);
    EXPECT_TRUE(p.clientSize);
    EXPECT_EQ(QRectF(p.x, p.y, p.width, p.height), QRectF(30, 30, 100, 80));
}

TEST(DialogModel, EBeforeTheSizesMeansOuterSize)
{
    EXPECT_TRUE(WindowPlacementOf("T|W'100'H'80'E").clientSize);
    EXPECT_FALSE(WindowPlacementOf("T|EW'100'H'80'").clientSize);
    EXPECT_FALSE(WindowPlacementOf("T|W'100'H'80'").clientSize);
}

TEST(DialogModel, NamesComeFromIdsOrTheLowestFreeNumber)
{
    DialogBlock b = ReadDialogBlock(linesOf({
        "39\tD|",
        "38\tx|L",
        "38\tx|I'Label2'L",
        "38\tx|L",
        "38\tx|I'mit Blank'",
        "38\tx|I'OK'",
    }));
    QStringList names;
    for (const DesignElement &e : b.elements)
        names << e.name;
    EXPECT_EQ(names, QStringList({"IDLabel1", "IDLabel2", "IDLabel3", "IDCommandbutton1", "IDOK"}));
    int n = 0;
    EXPECT_EQ(GeneratedName(DesignKind::Label, UsedNames(b), &n), "IDLabel4");
    EXPECT_EQ(n, 4);
    EXPECT_EQ(GeneratedName(DesignKind::List, {"IDListbox1", "idlistbox3"}), "IDListbox2");
}

TEST(DialogModel, LayoutFollowsTheRuntime)
{
    const DialogBlock b = ReadDialogBlock(linesOf({
        "39\tD|W'150'H'100'E",
        "38\tx|",                          // built-in button size at the corner
        "38\t|TX'10'Y'10'W'30'",           // first text box
        "38\t|T",                          // below the one before, same width
        "38\tschmal|X'50'W'1'",            // under 3 mm: 2 mm
        "38\tmitte|LZW'20'H'10'",          // centred
        "38\tunten|X'-30'Y'-20'",          // from the far edges
        "52\ta|C",                         // drop-down list keeps its height
        "38\tzweiter|",                    // a later button starts from the first one's place
    }));
    const QVector<QRectF> r = LayoutElements(b, QSizeF(150, 100));
    ASSERT_EQ(r.size(), 8);
    EXPECT_EQ(r[0], QRectF(0, 0, 22.5, 8.7));
    EXPECT_EQ(r[1], QRectF(10, 10, 30, 5.1));
    EXPECT_EQ(r[2], QRectF(10, 16, 30, 5.1));
    EXPECT_EQ(r[3].width(), 2);
    EXPECT_EQ(r[4], QRectF(65, 45, 20, 10));
    EXPECT_EQ(r[5].topLeft(), QPointF(120, 80));
    EXPECT_EQ(r[6].size(), QSizeF(34.1, 5.8));
    EXPECT_EQ(r[7], r[0]);
}

TEST(DialogModel, PropertyRowsShowWhatIsWrittenAndSetKeepsOptionsWithoutRows)
{
    const LocaleGuard german(QLocale::German);
    DesignElement label = element(DesignKind::Label, "Hallo|I'lbl'X'-10'Q'2'JL");
    const QVector<PropRow> rows = PropRows(DesignKind::Label);
    ASSERT_EQ(rows.size(), 13);
    EXPECT_EQ(rows[12].caption, "Textfarbe");
    QStringList hints;
    QStringList values = PropValues(label, QRectF(40, 5.2, 20, 3.4), 3, 0.5, &hints);
    // ID, text, X as written, Y/W/H not written, tab, tooltip, Z A U J F.
    EXPECT_EQ(values, QStringList({"lbl", "Hallo", "-10", "", "", "", "3", "", "", "", "", "1", ""}));
    // The rows not written show where the element is as a hint.
    EXPECT_EQ(hints.mid(2, 4), QStringList({"40", "5", "20", "3,5"}));

    values[1] = "Neu";
    values[11] = "";    // J off
    values[12] = "4";   // text colour
    values[6] = "99";   // tab position, limited by the designer
    QString params;
    int tab = -1;
    ASSERT_TRUE(ApplyPropValues(label, values, params, &tab, nullptr));
    EXPECT_EQ(params, "Neu|I'lbl'X'-10'F'4'Q'2'L");
    EXPECT_EQ(tab, 99);

    // An apostrophe would end the value early: refused, with the row named.
    values[7] = "Don't";
    QString error;
    EXPECT_FALSE(ApplyPropValues(label, values, params, &tab, &error));
    EXPECT_TRUE(error.contains("Tooltiptext")) << error.toStdString();
    values[7] = "a|b";
    EXPECT_FALSE(ApplyPropValues(label, values, params, &tab, &error));
    // The text itself may hold both.
    values[7] = "";
    values[1] = "Don't|stop";
    ASSERT_TRUE(ApplyPropValues(label, values, params, &tab, nullptr));
    QString text, options;
    SplitDesignParams(params, text, options);
    EXPECT_EQ(text, "Don't|stop");
}

TEST(DialogModel, TheWindowsRowsLeaveItsIconAndGradientOptionsAlone)
{
    DesignElement window = element(DesignKind::Window, "Titel|X'1'Y'2'W'3'H'4'EI'x.ico'B'4'R'9'VO");
    QStringList values = PropValues(window, QRectF(), 0, 0.5);
    ASSERT_EQ(values.size(), 20);
    EXPECT_EQ(values[0], "Anzeigefenster");
    EXPECT_EQ(values[17], "4");
    EXPECT_EQ(values[18], "1");
    values[1] = "Neuer Titel";
    values[16] = "1"; // always on top
    QString params;
    ASSERT_TRUE(ApplyPropValues(window, values, params, nullptr, nullptr));
    EXPECT_EQ(params, "Neuer Titel|X'1'Y'2'W'3'H'4'ETB'4'VI'x.ico'R'9'O");
}
