// Editing operations on the document with their undo steps: delete, paste, duplicate, empty
// line, comment and label lines, moves, search, search and replace, translation, and the page
// layout of the printout.
#include "editor/core/document.h"
#include "editor/core/editing.h"
#include "editor/core/render.h"
#include "script/catalogue.h"
#include "script_builder.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velmo;
using velmo::test::makeScript;

namespace {

// Renders each line as "Code:Params" so one expectation checks command code and raw parameters
// together; line flags are left out and are checked separately where they matter.
QStringList linesOf(const Script &s)
{
    QStringList out;
    for (int i = 0; i < s.LineCount(); ++i)
        out << QString::number(s.line(i).Code) + u':' + s.line(i).Params;
    return out;
}

QString rowOf(const Script &s, int i) { return RowText(s, i, 0, RowTextOptions()); }

// Writes the bytes exactly as given, so a test controls the file's encoding and line ends; a
// failed open stops only this helper.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

// Each operation as the window carries it out, then one undo per recorded step brings the
// script back exactly.
TEST(EditingUndo, EveryOperationIsTakenBack)
{
    // One table row per operation: what the window does, how many undo steps it must record, and
    // the script it leaves; every row must undo back to start.
    struct Case {
        const char *title;
        std::function<void(EditorDocument &)> operation;
        int steps;                 // undo steps it records
        QStringList after;
    };
    const QStringList start = {"3:a|I0", "29:[x]=1|", "3:b|I0", "18:", "3:c|I0"};
    const Case cases[] = {
        {"delete a selection",
         [](EditorDocument &d) {
             // Selection bounds are inclusive: rows 1 to 3 go, leaving a and c, and the whole
             // removal is still one undo step.
             d.SelFirst = 1;
             d.SelLast = 3;
             d.DeleteSelection();
         },
         1, {"3:a|I0", "3:c|I0"}},
        {"delete including the trailing row keeps no phantom line",
         [](EditorDocument &d) {
             // Row 5 is the trailing row after the five real lines; only rows 3 and 4 are removed,
             // so the script ends at b.
             d.SelFirst = 3;
             d.SelLast = 5;
             d.DeleteSelection();
         },
         1, {"3:a|I0", "29:[x]=1|", "3:b|I0"}},
        {"paste three lines: one step each",
         [](EditorDocument &d) {
             // Several lines inserted at index 1 record one undo step per line, three here, so
             // three undos are needed to take them out.
             d.InsertLines(1, {ScriptLine{3, "p", 0}, ScriptLine{3, "q", 0}, ScriptLine{3, "r", 0}});
         },
         3, {"3:a|I0", "3:p", "3:q", "3:r", "29:[x]=1|", "3:b|I0", "18:", "3:c|I0"}},
        {"duplicate a Wenn with AutoAdd: Wenn, Ende Wenn, then the duplicated Wenn",
         [](EditorDocument &d) {
             d.AutoAdd = true;
             d.InsertLine(d.script().line(1), 1, -1);
         },
         2, {"3:a|I0", "29:[x]=1|", "18:", "29:[x]=1|", "3:b|I0", "18:", "3:c|I0"}},
        {"empty line before the current one",
         [](EditorDocument &d) { d.InsertLine(ScriptLine(), 2, -1); },
         1, {"3:a|I0", "29:[x]=1|", "0:", "3:b|I0", "18:", "3:c|I0"}},
        {"comment line",
         [](EditorDocument &d) { d.InsertLine(ScriptLine{Cmd::Kommentar, "Kommentar", 0}, 0, -1); },
         1, {"1:Kommentar", "3:a|I0", "29:[x]=1|", "3:b|I0", "18:", "3:c|I0"}},
        {"label line",
         [](EditorDocument &d) { d.InsertLine(ScriptLine{Cmd::Marke, "Marke", 0}, 5, -1); },
         1, {"3:a|I0", "29:[x]=1|", "3:b|I0", "18:", "3:c|I0", "19:Marke"}},
        {"a changed line",
         [](EditorDocument &d) { d.InsertLine(ScriptLine{3, "neu|I1", 0}, 2, 0); },
         1, {"3:a|I0", "29:[x]=1|", "3:neu|I1", "18:", "3:c|I0"}},
        {"a line dragged down: delete plus insert",
         [](EditorDocument &d) { d.DragMoveLine(0, 3); },
         2, {"29:[x]=1|", "3:b|I0", "3:a|I0", "18:", "3:c|I0"}},
        {"replace: one step",
         [](EditorDocument &d) { EXPECT_EQ(ReplaceInScript(d, "|I0", "|I2"), 3); },
         1, {"3:a|I2", "29:[x]=1|", "3:b|I2", "18:", "3:c|I2"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        Script s = makeScript({"3\ta|I0", "29\t[x]=1|", "3\tb|I0", "18\t", "3\tc|I0"});
        s.editLine(2).Flags = LineFlag::Breakpoint;
        // The document edits s in place: the checks below read s itself after each operation.
        EditorDocument doc(s);
        c.operation(doc);
        EXPECT_EQ(linesOf(s), c.after);
        EXPECT_TRUE(doc.modified());
        EXPECT_EQ(doc.undo().UndoSteps(), c.steps);
        for (int i = 0; i < c.steps; ++i)
            EXPECT_TRUE(doc.DoUndo());
        EXPECT_EQ(linesOf(s), start);
        EXPECT_EQ(s.line(2).Flags, LineFlag::Breakpoint); // flags come back too
    }
}

TEST(EditingUndo, MovesWithTheArrowsRecordNothing)
{
    Script s = makeScript({"3\ta", "3\tb", "3\tc"});
    EditorDocument doc(s);
    // Moves off either end fail: the first line up, the last line down, and the trailing row at
    // index 3 of three lines, and none of them marks the document modified.
    EXPECT_FALSE(doc.MoveLine(0, -1));
    EXPECT_FALSE(doc.MoveLine(2, 1));
    EXPECT_FALSE(doc.MoveLine(3, -1)); // the trailing row
    EXPECT_FALSE(doc.modified());
    EXPECT_TRUE(doc.MoveLine(1, 1));
    EXPECT_EQ(linesOf(s), QStringList({"3:a", "3:c", "3:b"}));
    EXPECT_TRUE(doc.modified());
    EXPECT_TRUE(doc.undo().isEmpty());
}

TEST(EditingUndo, TwentyOneDeletionsLeaveTwenty)
{
    Script s;
    for (int i = 0; i < 25; ++i)
        s.appendLine({Cmd::Meldung, QString::number(i), 0});
    EditorDocument doc(s);
    for (int i = 0; i < 21; ++i) {
        // Always deletes the current first line, so the deletions take lines "0" to "20" in that
        // order.
        doc.SelFirst = doc.SelLast = 0;
        doc.DeleteSelection();
    }
    // Only 20 steps are kept: the oldest, the deletion of line "0", was dropped when the 21st was
    // recorded.
    EXPECT_EQ(doc.undo().UndoSteps(), 20);
    while (doc.DoUndo()) {
    }
    // Line "0" went with the step that was dropped.
    EXPECT_EQ(s.LineCount(), 24);
    // 25 lines less 21 leave 4; 20 undos restore lines "1" to "20", giving 24 with "1" first.
    EXPECT_EQ(s.line(0).Params, QStringLiteral("1"));
}

// The step limit must never drop the delete half of a drag move and keep the insert half: an
// undo of that would take the moved line away for good.
TEST(EditingUndo, StepLimitNeverSplitsAMove)
{
    Script s = makeScript({"3\ta", "3\tb", "3\tc"});
    EditorDocument doc(s);
    ASSERT_TRUE(doc.DragMoveLine(0, 2));
    EXPECT_EQ(linesOf(s), QStringList({"3:b", "3:a", "3:c"}));
    // 19 more steps push the move's delete half out; its insert half must go with it.
    for (int i = 0; i < 19; ++i)
        doc.InsertLine(ScriptLine{Cmd::Meldung, QString::number(i), 0}, 3, 1);
    // Two move steps plus 19 inserts make 21; dropping only the oldest would keep the insert half
    // alone, so both halves go and 19 remain instead of 20.
    EXPECT_EQ(doc.undo().UndoSteps(), 19);
    while (doc.DoUndo()) {
    }
    // Undoing all 19 inserts leaves the move in place with line a still present, rather than
    // losing it.
    EXPECT_EQ(linesOf(s), QStringList({"3:b", "3:a", "3:c"}));
}

TEST(EditingUndo, UndoneMultiLineDeleteShowsTheLineAfterIt)
{
    Script s = makeScript({"3\ta", "3\tb", "3\tc", "3\td"});
    EditorDocument doc(s);
    doc.SelFirst = 1;
    doc.SelLast = 2;
    doc.DeleteSelection();
    doc.InsertLine(ScriptLine{3, "x", 0}, 0, 0);
    EXPECT_EQ(doc.undo().NextUndoAction(), QStringLiteral("Änderung"));
    ASSERT_TRUE(doc.DoUndo());
    EXPECT_EQ(doc.undo().NextUndoAction(), QStringLiteral("Löschen"));
    int show = -1;
    // DoUndo can report which row to show; after rows 1 and 2 come back it gives 3, the first line
    // after the restored block.
    ASSERT_TRUE(doc.DoUndo(&show));
    EXPECT_EQ(linesOf(s), QStringList({"3:a", "3:b", "3:c", "3:d"}));
    EXPECT_EQ(show, 3);
}

TEST(EditingPaste, StartBufferPastesNothing)
{
    Script s = makeScript({"3\ta"});
    EditorDocument doc(s);
    EXPECT_FALSE(doc.hasClipboardLines());
    // A clipboard holding one Cmd::Leer line alone counts as nothing to paste.
    doc.LineClipboard = {ScriptLine{Cmd::Leer, QString(), 0}};
    EXPECT_FALSE(doc.hasClipboardLines());
    doc.LineClipboard = {ScriptLine{Cmd::Leer, QString(), 0}, ScriptLine()};
    EXPECT_TRUE(doc.hasClipboardLines()); // two copied empty lines are something to paste
}

TEST(EditingSearch, FindsFromTheLineAfterAndNeverWraps)
{
    const Script s = makeScript({"3\tHallo|I0", "6\tende||", "3\tnichts|I0", "19\tEnde", "1\tEin Kommentar"});
    const auto row = [&](int i) { return rowOf(s, i); };
    struct Case {
        const char *term;
        int from;
        int found;
    };
    const Case cases[] = {
        {"hallo", 0, 0},
        {"hallo", 1, -1},          // no wrap to the top
        {"ENDE", 0, 1},            // case-blind in the parameters
        {"ende", 2, 3},            // search next from the line after the current match
        {"gehezu", 0, 1},          // the command name counts
        {"Meldung\tnichts", 0, 2}, // name + TAB + parameters
        {"kommentar", 0, 4},
        {"", 0, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.term);
        // FindLine starts at index from itself, as "hallo" from 0 is found at 0; the caller passes
        // the line after the current match. It searches downward only and ignores case, and
        // returns -1 when nothing matches, an empty term included.
        EXPECT_EQ(FindLine(s, QString::fromUtf8(c.term), c.from, row), c.found);
    }
    // A text only the row shows ("Gehe zu" from the rendered phrase, not in the parameters).
    const QString shown = rowOf(s, 1);
    // The last six characters of row 1's rendered text; the next assert makes sure its parameters
    // do not contain them, so a hit must come from the row text.
    const QString tail = shown.right(6);
    ASSERT_FALSE(s.line(1).Params.contains(tail, Qt::CaseInsensitive)) << shown.toStdString();
    EXPECT_EQ(FindLine(s, tail, 0, row), 1);
    // With no row function only the line's own text is searched, so the same term finds nothing.
    EXPECT_EQ(FindLine(s, tail, 0, {}), -1);
}

TEST(EditingReplace, InputRulesAndCounting)
{
    // Terms under three characters are refused with this message; three characters pass, as the
    // empty result for "abc" shows.
    EXPECT_EQ(ReplaceTermProblem("ab"), QStringLiteral("Suchbegriff für Suchen&Ersetzen muss min. 3 Zeichen lang sein!"));
    EXPECT_TRUE(ReplaceTermProblem("abc").isEmpty());
    // An apostrophe or a pipe in the replacement is refused; text without either passes.
    EXPECT_EQ(ReplacementProblem("a'b"), QStringLiteral("Ungültiges Zeichen in Ersetzungsbegriff!"));
    EXPECT_EQ(ReplacementProblem("a|b"), QStringLiteral("Ungültiges Zeichen in Ersetzungsbegriff!"));
    EXPECT_TRUE(ReplacementProblem("ab").isEmpty());

    // A term that matches only the command name changes nothing and counts nothing.
    Script s = makeScript({"3\tMeldung: Hallo hallo|I0", "3\tkein Treffer|I0", "20\tHALLO"});
    EditorDocument doc(s);
    EXPECT_EQ(ReplaceInScript(doc, "Tasten", "Taste"), 0);
    EXPECT_FALSE(doc.modified());
    EXPECT_TRUE(doc.undo().isEmpty());
    EXPECT_EQ(ReplaceInScript(doc, "hallo", "Welt"), 2);
    EXPECT_EQ(linesOf(s), QStringList({"3:Meldung: Welt Welt|I0", "3:kein Treffer|I0", "20:Welt"}));
    EXPECT_TRUE(doc.modified());
    // All changed lines together make one undo step, named "Änderung", which restores every
    // original spelling.
    EXPECT_EQ(doc.undo().UndoSteps(), 1);
    EXPECT_EQ(doc.undo().NextUndoAction(), QStringLiteral("Änderung"));
    ASSERT_TRUE(doc.DoUndo());
    EXPECT_EQ(linesOf(s), QStringList({"3:Meldung: Hallo hallo|I0", "3:kein Treffer|I0", "20:HALLO"}));
}

TEST(EditingTranslate, ListPairsAndDirections)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString list = dir.filePath("VMTrans.lst");
    // Heading first; a line without ";" or starting with one is no pair; blanks are trimmed.
    writeFile(list, "Deutsch;English\r\n  Datei ; file \r\n;nichts\r\nohne Trenner\r\nSchl\xc3\xbcssel;key\r\nleer;\r\n");
    // Of the six lines the heading, ";nichts" and "ohne Trenner" are dropped; "Datei", "Schlüssel"
    // and "leer" with its empty English side stay, three pairs.
    const QVector<TranslationPair> pairs = ReadTranslationList(list);
    ASSERT_EQ(pairs.size(), 3);
    EXPECT_EQ(pairs[0].german, QStringLiteral("Datei"));
    EXPECT_EQ(pairs[0].english, QStringLiteral("file"));
    EXPECT_EQ(pairs[1].german, QStringLiteral("Schlüssel"));

    // Windows-1252 lists read as such.
    writeFile(list, "Kopf;Head\nT\xfcr;door\n");
    ASSERT_EQ(ReadTranslationList(list).size(), 1);
    EXPECT_EQ(ReadTranslationList(list)[0].german, QStringLiteral("Tür"));
    EXPECT_TRUE(ReadTranslationList(dir.filePath("fehlt.lst")).isEmpty());

    Script s = makeScript({"3\tDatei und datei|I0", "1\tDatei im Kommentar", "13\tW=Schlüssel|deutsch|R",
                           "3\tnichts|I0", "3\t|I0"});
    EditorDocument doc(s);
    EXPECT_EQ(TranslateScript(doc, pairs, true), 2);
    EXPECT_EQ(linesOf(s), QStringList({"3:file und file|I0", "1:Datei im Kommentar", "13:W=key|deutsch|R",
                                       "3:nichts|I0", "3:|I0"}));
    EXPECT_EQ(doc.undo().UndoSteps(), 1);
    // Back again; the empty English side of "leer" must not match everywhere.
    EXPECT_EQ(TranslateScript(doc, pairs, false), 2);
    EXPECT_EQ(linesOf(s)[0], QStringLiteral("3:Datei und Datei|I0"));
    EXPECT_EQ(linesOf(s)[3], QStringLiteral("3:nichts|I0"));
    ASSERT_TRUE(doc.DoUndo());
    ASSERT_TRUE(doc.DoUndo());
    EXPECT_EQ(linesOf(s)[0], QStringLiteral("3:Datei und datei|I0"));
    // The heading alone translates nothing.
    EXPECT_EQ(TranslateScript(doc, {}, true), 0);
}

TEST(EditingTranslate, ListFoundInProgramFolderThenDataHome)
{
    QTemporaryDir program, data;
    ASSERT_TRUE(program.isValid() && data.isValid());
    // Points the user data folder at a temporary one so the search cannot see real files; both
    // temporary folders start empty, so nothing is found yet.
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    EXPECT_TRUE(FindTranslationList(program.path()).isEmpty());
    QDir(data.path()).mkpath("velmo");
    writeFile(data.filePath("velmo/vmtrans.LST"), "a;b\n");
    // The file name is matched without regard to case: "vmtrans.LST" in velmo under the data
    // folder is found.
    EXPECT_EQ(FindTranslationList(program.path()), data.filePath("velmo/vmtrans.LST"));
    writeFile(program.filePath("VMTrans.lst"), "a;b\n");
    EXPECT_EQ(FindTranslationList(program.path()), program.filePath("VMTrans.lst"));
    qunsetenv("XDG_DATA_HOME");
}

// An installed editor (prefix/bin) finds the list in its install data folder (prefix/share/velmo).
TEST(EditingTranslate, ListFoundInTheInstallDataFolder)
{
    QTemporaryDir prefix, data;
    ASSERT_TRUE(prefix.isValid() && data.isValid());
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    QDir(prefix.path()).mkpath("bin");
    QDir(prefix.path()).mkpath("share/velmo");
    writeFile(prefix.filePath("share/velmo/VMTrans.lst"), "Deutsch;English\n");
    EXPECT_EQ(FindTranslationList(prefix.filePath("bin")), prefix.filePath("share/velmo/VMTrans.lst"));
    // The user's own list comes first.
    QDir(data.path()).mkpath("velmo");
    writeFile(data.filePath("velmo/VMTrans.lst"), "a;b\n");
    EXPECT_EQ(FindTranslationList(prefix.filePath("bin")), data.filePath("velmo/VMTrans.lst"));
    qunsetenv("XDG_DATA_HOME");
}

TEST(EditingPrint, PagesOfSixtyWithoutAnEmptyLastPage)
{
    struct Case {
        int lines, first, last, firstPage;
        QVector<int> rowsPerPage;
    };
    // first and last are inclusive indexes, so 0 to 60 gives 61 rows split 60 and 1; a count that
    // is a multiple of 60 leaves no empty page.
    const Case cases[] = {
        {61, 0, 60, 1, {60, 1}},
        {60, 0, 59, 1, {60}},
        {120, 0, 119, 1, {60, 60}},
        {1, 0, 0, 1, {1}},
        {200, 60, 119, 2, {60}},       // page range 2..2
        {200, 120, 199, 3, {60, 20}},  // page range 3..4
        {10, 3, 5, 1, {3}},            // a selection: page numbers from 1
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lines);
        Script s;
        for (int i = 0; i < c.lines; ++i)
            s.appendLine({i == c.first ? Cmd::Kommentar : Cmd::Meldung, QString::number(i), 0});
        const QVector<PrintPage> pages = LayoutPrintout(s, c.first, c.last, c.firstPage, [](int i) {
            return QString::number(i);
        });
        ASSERT_EQ(pages.size(), c.rowsPerPage.size());
        for (int p = 0; p < pages.size(); ++p) {
            EXPECT_EQ(pages[p].number, c.firstPage + p);
            EXPECT_EQ(pages[p].rows.size(), c.rowsPerPage[p]);
        }
        EXPECT_EQ(pages[0].rows[0].text, QString::number(c.first));
        EXPECT_TRUE(pages[0].rows[0].italic);
        if (c.last > c.first) {
            EXPECT_FALSE(pages.last().rows.last().italic);
        }
    }
    // The page count rounds up at 60 rows per page: 61 lines need 2, and no lines need none.
    EXPECT_EQ(PrintPageCount(0), 0);
    EXPECT_EQ(PrintPageCount(1), 1);
    EXPECT_EQ(PrintPageCount(60), 1);
    EXPECT_EQ(PrintPageCount(61), 2);
    ScriptHeader h;
    h.Title = QStringLiteral("Titel");
    h.FileName = QStringLiteral("/a/b.VLM");
    EXPECT_EQ(PrintHeading(h), QStringLiteral("Titel   (/a/b.VLM)"));
}

TEST(EditingJump, ContextMenuItemFindsTheLabel)
{
    const Script s = makeScript({
        "6\tziel|[a]|=|1",                // 0: jump, case-blind
        "44\tfehlt|",                     // 1: call to a missing label
        "38\tText|I'OK'",                 // 2: display element with ID OK
        "38\tText|X'5'",                  // 3: element without ID
        "50\tDatei|Öffnen|M1|",           // 4: menu entry with ID M1
        "52\tEintrag|I'L1'",              // 5: list L1
        "3\tx|I0",                        // 6: any other line
        "-- 19\tZiel",                    // 7: commented out: not a target
        "19\tZiel",                       // 8
        "19\tAnzeige_Element_ok",         // 9
        "19\tAnzeige_Menü_M1",            // 10
        "19\tAnzeige_Liste_L1",           // 11
    });
    struct Case {
        int row;
        int target;
        const char *caption;
    };
    const Case cases[] = {
        {0, 8, "=> &zur Marke"},          {1, -1, "&Gehe zu Zeile..."}, {2, 9, "=> &zum Ereignis"},
        {3, -1, "&Gehe zu Zeile..."},     {4, 10, "=> &zum Ereignis"},  {5, 11, "=> &zum Ereignis"},
        {6, -1, "&Gehe zu Zeile..."},     {12, -1, "&Gehe zu Zeile..."}, {-1, -1, "&Gehe zu Zeile..."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.row);
        // A jump, or an element, menu entry or list with an ID, whose label exists gets that
        // label's index and an arrow caption, matched regardless of case and skipping the
        // commented-out label; everything else, rows 12 and -1 included, gets -1 and the
        // go-to-line caption.
        const JumpItem item = PrepareJumpItem(s, c.row);
        EXPECT_EQ(item.target, c.target);
        EXPECT_EQ(item.caption, QString::fromUtf8(c.caption));
    }
}
