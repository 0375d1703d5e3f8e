// The menu designer's model: lines to rows and back, grouping, submenus, cycles, the check
// messages, kept conditions and the block around the current line.
#include "designers/menu_model.h"
#include "script_builder.h"

#include <gtest/gtest.h>

using namespace velmo;
using namespace velmo::test;

// Makes failing comparisons of QString values print the text in quotes.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Turns lines back into "code<TAB>params", the form the tests write scripts in, so a round trip
// compares as plain strings.
QStringList asText(const QVector<ScriptLine> &lines)
{
    QStringList out;
    for (const ScriptLine &l : lines)
        out << QString::number(l.Code) + u'\t' + l.Params;
    return out;
}

// A row's shown text plus "=ID" when it has one; e.g. the level-1 item "&Neu" with ID mnuNeu gives
// "-  &Neu=mnuNeu".
QStringList texts(const QVector<MenuRow> &rows)
{
    QStringList out;
    for (const MenuRow &r : rows)
        out << r.text() + (r.id.isEmpty() ? QString() : u'=' + r.id);
    return out;
}

QVector<ScriptLine> linesOf(const QStringList &text) { return makeScript(text).lines(); }

// Builds a row directly, without parsing; check and kept flags stay at MenuRow's defaults.
MenuRow item(int level, const QString &caption, const QString &id = {})
{
    MenuRow r;
    r.level = level;
    r.caption = caption;
    r.id = id;
    return r;
}

} // namespace

TEST(MenuModel, AnUnchangedMenuIsWrittenBackAsItWasRead)
{
    const QStringList menu = {
        "50\t&Datei|&Neu|mnuNeu|",
        "50\t&Datei|Ö&ffnen|mnuOpen|C'1'",
        "50\t&Datei|Export|mnuExp|S",
        "50\tmnuExp|PDF|mnuPdf|C'[Format]=1'",
        "50\tmnuExp|Bild|mnuBild|D'[Leer]'",
        "50\t&Datei|-|sep1|",
        "50\t&Hilfe|Info|mnuInfo|",
    };
    const QVector<MenuRow> rows = MenuRowsFromLines(linesOf(menu));
    // Items keep their line order, and an opener's submenu items follow right after it, one level
    // deeper; the separator "-" keeps its ID.
    EXPECT_EQ(texts(rows), QStringList({"&Datei", "-  &Neu=mnuNeu", "-  Ö&ffnen=mnuOpen", "-  Export=mnuExp",
                                        "-  -  PDF=mnuPdf", "-  -  Bild=mnuBild", "-  -=sep1", "&Hilfe",
                                        "-  Info=mnuInfo"}));
    // rows[2] is "Ö&ffnen", ticked through C'1'; row 0 is the menu row "&Datei".
    EXPECT_TRUE(rows[2].checked);
    // Conditions such as C'[Format]=1' and D'[Leer]' come back unchanged.
    EXPECT_EQ(asText(MenuLinesFromRows(rows)), menu);
}

TEST(MenuModel, ScatteredLinesAreGroupedAndSubmenusFollowTheirOpener)
{
    // The menus are spread over the lines; "datei" joins "Datei" because menu captions match
    // without regard to case.
    const QVector<MenuRow> rows = MenuRowsFromLines(linesOf({
        "50\tsub2|Tief|t|",
        "50\tDatei|A|a|",
        "50\tHilfe|H|h|",
        "50\tsub|Unten|u|",
        "50\tdatei|Mehr|sub|S",
        "50\tsub|Noch tiefer|sub2|S",
        "1\tKommentar",
        "-- 50\tDatei|aus|x|",
    }));
    // Menus come in order of first appearance of a menu caption; the comment line and the
    // commented-out line "aus" give no rows, and the submenu chain nests to level 3.
    EXPECT_EQ(texts(rows), QStringList({"Datei", "-  A=a", "-  Mehr=sub", "-  -  Unten=u", "-  -  Noch tiefer=sub2",
                                        "-  -  -  Tief=t", "Hilfe", "-  H=h"}));
    // Written back, the "Mehr" line carries "Datei", the caption the menu row took from its first
    // line.
    EXPECT_EQ(asText(MenuLinesFromRows(rows)), QStringList({
                                                   "50\tDatei|A|a|",
                                                   "50\tDatei|Mehr|sub|S",
                                                   "50\tsub|Unten|u|",
                                                   "50\tsub|Noch tiefer|sub2|S",
                                                   "50\tsub2|Tief|t|",
                                                   "50\tHilfe|H|h|",
                                               }));
}

TEST(MenuModel, SubmenuCyclesArePlacedOnceAndNothingIsLost)
{
    const QVector<ScriptLine> lines = linesOf({
        "50\tX|Selbst|X|S",  // opens the menu it stands in
        "50\tX|Eintrag|e|",
        "50\tM|A|a|S",
        "50\ta|B|b|S",
        "50\tb|C|a|S",       // back to a
    });
    const QVector<MenuRow> rows = MenuRowsFromLines(lines);
    int items = 0;
    for (const MenuRow &r : rows)
        items += r.level > 0;
    // Each of the five item lines gives exactly one row above level 0, even though "Selbst" opens
    // its own menu X and "C" opens "a" again.
    EXPECT_EQ(items, 5);
    // Menu rows are bounded too, so the cycle is not followed without end.
    EXPECT_LE(rows.size(), 9);
}

TEST(MenuModel, CheckReportsTheFirstProblemWithItsRow)
{
    // A case holds rows, the row expected to be reported (-1 when none) and the expected text.
    struct Case {
        const char *name;
        QVector<MenuRow> rows;
        int row;
        const char *text;
    } cases[] = {
        {"fine", {item(0, "Datei"), item(1, "A"), item(1, "B"), item(0, "Datei"), item(1, "-")}, -1, ""},
        {"opener without ID", {item(0, "Datei"), item(1, "Mehr"), item(2, "x", "x")}, 1, "Submenü muss eine ID haben"},
        {"same ID, other case", {item(0, "D"), item(1, "a", "Neu"), item(1, "b", "c"), item(1, "c", "NEU")}, 3,
         "ID schon vergeben"},
        {"level skipped", {item(0, "D"), item(1, "a", "a"), item(3, "b", "b")}, 2, "Ebene übersprungen"},
        {"from the menu row", {item(0, "D"), item(2, "b", "b")}, 1, "Ebene übersprungen"},
    };
    // The "fine" case shows that two separate menu rows with the same caption and a "-" item
    // without ID pass.
    for (const Case &c : cases) {
        const std::optional<MenuProblem> p = CheckMenu(c.rows);
        if (c.row < 0) {
            EXPECT_FALSE(p) << c.name;
            continue;
        }
        // ASSERT ends the whole test at the first case that finds no problem where one is
        // expected.
        ASSERT_TRUE(p) << c.name;
        EXPECT_EQ(p->row, c.row) << c.name;
        EXPECT_EQ(p->text, QString::fromUtf8(c.text)) << c.name;
    }
}

TEST(MenuModel, CheckMarksAndGreyConditionsAreKeptUntilChanged)
{
    QVector<MenuRow> rows = MenuRowsFromLines(linesOf({
        "50\tD|A|a|C'[Modus]=2'D'[Gesperrt]'",
        "50\tD|B|b|S",
        "50\tb|C|c|",
    }));
    // The C and D conditions of one line are written back together, exactly as read.
    EXPECT_EQ(asText(MenuLinesFromRows(rows)).first(), "50\tD|A|a|C'[Modus]=2'D'[Gesperrt]'");
    // The user ticks the check mark anew: written as C'1'; an opener is written S first.
    rows[2].checked = true;
    rows[2].checkKept = false;
    // rows[3] is "C", read without a condition, so a tick alone writes C'1'.
    rows[3].checked = true;
    EXPECT_EQ(asText(MenuLinesFromRows(rows)),
              QStringList({"50\tD|A|a|C'[Modus]=2'D'[Gesperrt]'", "50\tD|B|b|SC'1'", "50\tb|C|c|C'1'"}));
}

TEST(MenuModel, TheBlockAroundTheCurrentLine)
{
    const Script s = makeScript({
        "3\tvorher",
        "50\tD|A|a|",
        "0\t",
        "1\tNotiz",
        "50\tD|B|b|",
        "31\tE",
    });
    for (int current : {1, 2, 3, 4}) {
        const MenuRange r = FindMenuBlock(s, current);
        EXPECT_TRUE(r.existing) << current;
        EXPECT_EQ(r.first, 1);
        EXPECT_EQ(r.last, 4);
        EXPECT_EQ(asText(r.lines), QStringList({"50\tD|A|a|", "50\tD|B|b|"}));
    }
    // Before the block, after it or outside the script, no block is found and the default one-item
    // menu is offered.
    for (int current : {-1, 0, 5, 6}) {
        const MenuRange r = FindMenuBlock(s, current);
        EXPECT_FALSE(r.existing) << current;
        EXPECT_EQ(asText(r.lines), QStringList({"50\t&Datei|&Neu|mnuNeu|"}));
    }
}
