// The edit state: line insertion modes, block ends, undo steps, the line limit, the trailing
// row, and the signals views rely on.
#include "editor/core/beeper.h"
#include "editor/core/document.h"
#include "script/catalogue.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace velmo;

namespace {

// Builds a ScriptLine; params default to an empty QString and flags to zero, which linesOf shows
// as "code:" with nothing after the colon.
ScriptLine makeLine(int code, const QString &params = QString(), quint16 flags = 0)
{
    ScriptLine l;
    l.Code = code;
    l.Params = params;
    l.Flags = flags;
    return l;
}

// Codes and params of the real lines, as "code:params".
QStringList linesOf(const Script &s)
{
    QStringList out;
    for (int i = 0; i < s.LineCount(); ++i)
        out << QString::number(s.line(i).Code) + u':' + s.line(i).Params;
    return out;
}

// Appends count Meldung lines whose params are their index as text. A second call on the same
// script starts again at "0" behind the existing lines, which the paste test relies on.
void fill(Script &s, int count)
{
    for (int i = 0; i < count; ++i)
        s.appendLine(makeLine(Cmd::Meldung, QString::number(i)));
}

} // namespace

TEST(EditorDocument, InsertModesRecordTheirSteps)
{
    Script s;
    EditorDocument doc(s);
    // The assertions below read linesChanged's first int as the line index, and compare its second
    // with -1 after an insertion and 0 after a replacement.
    QSignalSpy changed(&doc, &EditorDocument::linesChanged);
    QSignalSpy modified(&doc, &EditorDocument::modifiedChanged);

    ASSERT_TRUE(doc.InsertLine(makeLine(Cmd::Meldung, "a"), 0, 1));
    ASSERT_TRUE(doc.InsertLine(makeLine(Cmd::Meldung, "b"), 1, 1));
    EXPECT_TRUE(doc.modified());
    // Two insertions switch the modified state only once, so modifiedChanged fires a single time.
    EXPECT_EQ(modified.count(), 1);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(changed.last().at(0).toInt(), 1);
    EXPECT_EQ(changed.last().at(1).toInt(), -1);
    // InsertedLineCount is the number of lines the last call added: 1 for an insertion, 0 for a
    // replacement, 2 when a block end comes along.
    EXPECT_EQ(doc.InsertedLineCount, 1);
    EXPECT_EQ(doc.undo().NextUndoAction(), QStringLiteral("Einfügen"));

    // Replacing keeps the old text and flags for undo.
    s.editLine(0).Flags = LineFlag::CommentedOut | LineFlag::Breakpoint;
    ASSERT_TRUE(doc.InsertLine(makeLine(Cmd::Tasten, "x"), 0, 0));
    EXPECT_EQ(doc.InsertedLineCount, 0);
    EXPECT_EQ(changed.last().at(0).toInt(), 0);
    EXPECT_EQ(changed.last().at(1).toInt(), 0);
    EXPECT_EQ(doc.undo().NextUndoAction(), QStringLiteral("Änderung"));
    int show = -1;
    // Given a pointer, DoUndo writes the row a view should show; here that is the replaced line at
    // 0.
    ASSERT_TRUE(doc.DoUndo(&show));
    EXPECT_EQ(show, 0);
    EXPECT_EQ(s.line(0).Code, Cmd::Meldung);
    EXPECT_EQ(s.line(0).Params, QStringLiteral("a"));
    EXPECT_EQ(s.line(0).Flags, LineFlag::CommentedOut | LineFlag::Breakpoint);

    // The trailing row has no line to replace; indexes beyond it are refused.
    EXPECT_FALSE(doc.InsertLine(makeLine(Cmd::Tasten, "x"), s.LineCount(), 0));
    EXPECT_FALSE(doc.InsertLine(makeLine(Cmd::Tasten, "x"), -1, 1));
    EXPECT_FALSE(doc.InsertLine(makeLine(Cmd::Tasten, "x"), s.LineCount() + 2, 1));
    EXPECT_EQ(linesOf(s), (QStringList{"3:a", "3:b"}));

    ASSERT_TRUE(doc.DoUndo());
    ASSERT_TRUE(doc.DoUndo());
    EXPECT_EQ(s.LineCount(), 0);
    // Once both insertions are undone, DoUndo returns false and the label reads "Nicht möglich".
    EXPECT_FALSE(doc.DoUndo());
    EXPECT_EQ(doc.undo().NextUndoAction(), QStringLiteral("Nicht möglich"));
}

TEST(EditorDocument, BehindTheTrailingRowLeavesAnEmptyLine)
{
    Script s;
    fill(s, 2);
    EditorDocument doc(s);
    // Index 3 is one past the trailing row of a two-line script. The gap at index 2 is filled with
    // an empty code-0 line and the new line lands at 3.
    ASSERT_TRUE(doc.InsertLine(makeLine(Cmd::Tasten, "x"), 3, 1));
    EXPECT_EQ(linesOf(s), (QStringList{"3:0", "3:1", "0:", "20:x"}));
    EXPECT_EQ(s.line(s.LineCount()).Code, 0);
    // Undo takes back only the inserted line; the filler stays as a real line.
    ASSERT_TRUE(doc.DoUndo());
    EXPECT_EQ(linesOf(s), (QStringList{"3:0", "3:1", "0:"}));
}

TEST(EditorDocument, NewCommandsGetTheirBlockEndAndCancelRemovesBoth)
{
    Script s;
    fill(s, 1);
    EditorDocument doc(s);
    // A Wenn with its block end adds two lines and records two undo steps, pushing the existing
    // line to index 2.
    ASSERT_TRUE(doc.InsertNewCommand(Cmd::Wenn, 0, true));
    EXPECT_EQ(linesOf(s), (QStringList{"29:|", "18:", "3:0"}));
    EXPECT_EQ(doc.InsertedLineCount, 2);
    EXPECT_EQ(doc.undo().UndoSteps(), 2);

    // RevertCancelledInsert does nothing unless EditCancelled is set. Once it is set, both new
    // lines go and the undo stack is left empty.
    doc.EditCancelled = false;
    doc.RevertCancelledInsert();
    EXPECT_EQ(s.LineCount(), 3);
    doc.EditCancelled = true;
    doc.RevertCancelledInsert();
    EXPECT_EQ(linesOf(s), (QStringList{"3:0"}));
    EXPECT_TRUE(doc.undo().isEmpty());

    ASSERT_TRUE(doc.InsertNewCommand(Cmd::SchleifeAb, 1, true));
    EXPECT_EQ(linesOf(s), (QStringList{"3:0", "33:`Bedingung|", "34:"}));
    // With false, only the command is inserted: InsertedLineCount is 1 and the count goes from 3
    // to 4.
    ASSERT_TRUE(doc.InsertNewCommand(Cmd::SchleifeAb, 0, false));
    EXPECT_EQ(doc.InsertedLineCount, 1);
    EXPECT_EQ(s.LineCount(), 4);
    ASSERT_TRUE(doc.InsertNewCommand(Cmd::Meldung, 0, true));
    EXPECT_EQ(doc.InsertedLineCount, 1);
    EXPECT_EQ(s.line(0).Params, GetCommandInfo(Cmd::Meldung).DefaultParams);
}

TEST(EditorDocument, DuplicatedWennGetsItsBlockEndWithAutoAdd)
{
    Script s;
    s.appendLine(makeLine(Cmd::Wenn, "[a]=1|"));
    EditorDocument doc(s);
    doc.AutoAdd = true;
    // With AutoAdd set, mode -1 still gives the copied Wenn a block end, three lines in all. With
    // AutoAdd cleared, mode 1 adds a single line.
    ASSERT_TRUE(doc.InsertLine(s.line(0), 0, -1));
    EXPECT_EQ(linesOf(s), (QStringList{"29:[a]=1|", "18:", "29:[a]=1|"}));
    doc.AutoAdd = false;
    ASSERT_TRUE(doc.InsertLine(s.line(0), 0, 1));
    EXPECT_EQ(s.LineCount(), 4);
}

TEST(EditorDocument, LineLimitIsAllOrNothing)
{
    Script s;
    // kMaxLineIndex lines leave room for exactly one more, so canInsert(1) is true and
    // canInsert(2) false.
    fill(s, kMaxLineIndex); // lines 0..31999
    EditorDocument doc(s);
    EXPECT_TRUE(doc.canInsert(1));
    EXPECT_FALSE(doc.canInsert(2));

    // The revision lets the checks below prove that a refused multi-line insert leaves no partial
    // lines, no undo step and no modified flag.
    const quint64 before = s.revision();
    EXPECT_FALSE(doc.InsertNewCommand(Cmd::Wenn, 0, true)); // needs two rows
    EXPECT_FALSE(doc.InsertLines(5, {makeLine(Cmd::Tasten, "a"), makeLine(Cmd::Tasten, "b")}));
    EXPECT_FALSE(doc.InsertLine(makeLine(Cmd::Tasten, "x"), s.LineCount() + 1, 1)); // empty line + line
    EXPECT_EQ(s.revision(), before);
    EXPECT_EQ(s.LineCount(), kMaxLineIndex);
    EXPECT_TRUE(doc.undo().isEmpty());
    EXPECT_FALSE(doc.modified());

    ASSERT_TRUE(doc.InsertLine(makeLine(Cmd::Tasten, "last"), s.LineCount(), 1));
    EXPECT_EQ(s.LineCount(), kMaxLineIndex + 1);
    // After the last free row is used, inserting fails, but mode 0 still replaces in place.
    EXPECT_FALSE(doc.InsertLine(makeLine(Cmd::Tasten, "x"), 0, 1));
    EXPECT_FALSE(doc.canInsert(1));
    // A replacement still works at the limit.
    EXPECT_TRUE(doc.InsertLine(makeLine(Cmd::Tasten, "y"), 0, 0));
}

TEST(EditorDocument, TwentyStepsAtMost)
{
    Script s;
    fill(s, 30);
    EditorDocument doc(s);
    for (int i = 0; i < 21; ++i) {
        doc.SelFirst = doc.SelLast = 0;
        doc.DeleteSelection();
    }
    EXPECT_EQ(doc.undo().UndoSteps(), 20);
    // Undoing everything restores 20 of the 21 deletions: 30 - 21 + 20 = 29 lines, with "1" first.
    while (doc.DoUndo()) {
    }
    // The first deletion ("0") can no longer be undone.
    EXPECT_EQ(s.LineCount(), 29);
    EXPECT_EQ(s.line(0).Params, QStringLiteral("1"));
    EXPECT_EQ(s.line(19).Params, QStringLiteral("20"));
}

TEST(EditorDocument, MultiLineDeleteComesBackInOrder)
{
    Script s;
    fill(s, 6);
    EditorDocument doc(s);
    ASSERT_TRUE(doc.InsertLine(makeLine(Cmd::Tasten, "x"), 0, 1));
    doc.SelFirst = 2;
    doc.SelLast = 4;
    // After the "x" at 0, the selection 2..4 covers "1", "2" and "3", removed as one step labelled
    // "Löschen".
    doc.DeleteSelection();
    EXPECT_EQ(linesOf(s), (QStringList{"20:x", "3:0", "3:4", "3:5"}));
    EXPECT_EQ(doc.undo().NextUndoAction(), QStringLiteral("Löschen"));
    int show = -1;
    ASSERT_TRUE(doc.DoUndo(&show));
    EXPECT_EQ(show, 5);
    EXPECT_EQ(linesOf(s), (QStringList{"20:x", "3:0", "3:1", "3:2", "3:3", "3:4", "3:5"}));
    EXPECT_EQ(doc.undo().NextUndoAction(), QStringLiteral("Einfügen"));

    // A selection reaching the trailing row removes only real lines.
    doc.SelFirst = 5;
    doc.SelLast = s.LineCount();
    doc.DeleteSelection();
    EXPECT_EQ(s.LineCount(), 5);
    EXPECT_EQ(s.line(5).Code, 0);
    // RemoveLine on the trailing row or on -1 leaves the count unchanged.
    doc.RemoveLine(s.LineCount());
    doc.RemoveLine(-1);
    EXPECT_EQ(s.LineCount(), 5);
}

TEST(EditorDocument, PasteRecordsOneStepPerLine)
{
    Script s;
    fill(s, 2);
    EditorDocument doc(s);
    const QVector<ScriptLine> pasted{makeLine(Cmd::Tasten, "a"), makeLine(Cmd::Tasten, "b"), makeLine(Cmd::Tasten, "c")};
    // Each pasted line is its own step, so the first undo removes only "c", the last one pasted.
    ASSERT_TRUE(doc.InsertLines(1, pasted));
    EXPECT_EQ(linesOf(s), (QStringList{"3:0", "20:a", "20:b", "20:c", "3:1"}));
    EXPECT_EQ(doc.undo().UndoSteps(), 3);
    ASSERT_TRUE(doc.DoUndo());
    EXPECT_EQ(linesOf(s), (QStringList{"3:0", "20:a", "20:b", "3:1"}));
    ASSERT_TRUE(doc.DoUndo());
    ASSERT_TRUE(doc.DoUndo());
    EXPECT_EQ(linesOf(s), (QStringList{"3:0", "3:1"}));

    ASSERT_TRUE(doc.InsertLines(0, pasted, UndoRecord::OneStep));
    EXPECT_EQ(doc.undo().UndoSteps(), 1);
    ASSERT_TRUE(doc.DoUndo());
    EXPECT_EQ(linesOf(s), (QStringList{"3:0", "3:1"}));

    // Removing line by line: each undo puts one line back in its place.
    fill(s, 3); // 0 1 0 1 2
    // The lines are now 0 1 0 1 2, and this call removes "1", "0", "1". Each of the three undos
    // restores one of them, ending at the original order.
    doc.RemoveLines(1, 3, UndoRecord::StepPerLine);
    EXPECT_EQ(linesOf(s), (QStringList{"3:0", "3:2"}));
    ASSERT_TRUE(doc.DoUndo());
    EXPECT_EQ(linesOf(s), (QStringList{"3:0", "3:1", "3:2"}));
    ASSERT_TRUE(doc.DoUndo());
    ASSERT_TRUE(doc.DoUndo());
    EXPECT_EQ(linesOf(s), (QStringList{"3:0", "3:1", "3:0", "3:1", "3:2"}));
}

TEST(EditorDocument, MovingRefusesTheEndsAndTheTrailingRow)
{
    Script s;
    fill(s, 3);
    EditorDocument doc(s);
    EXPECT_FALSE(doc.MoveLine(0, -1));
    EXPECT_FALSE(doc.MoveLine(2, 1));
    EXPECT_FALSE(doc.MoveLine(3, -1)); // the trailing row never swaps with the last line
    EXPECT_FALSE(doc.modified());
    ASSERT_TRUE(doc.MoveLine(1, 1));
    EXPECT_EQ(linesOf(s), (QStringList{"3:0", "3:2", "3:1"}));
    EXPECT_TRUE(doc.modified());
    EXPECT_TRUE(doc.undo().isEmpty());
    EXPECT_EQ(s.line(3).Code, 0);
}

TEST(EditorDocument, NewScriptAndClipboardState)
{
    Script s;
    fill(s, 3);
    s.header.FileName = QStringLiteral("/x.VLM");
    EditorDocument doc(s);
    EXPECT_FALSE(doc.hasClipboardLines());
    doc.LineClipboard = {makeLine(Cmd::Tasten, "a")};
    EXPECT_TRUE(doc.hasClipboardLines());
    // Two default-constructed lines still count as clipboard content.
    doc.LineClipboard = {ScriptLine(), ScriptLine()};
    EXPECT_TRUE(doc.hasClipboardLines());

    doc.SelFirst = doc.SelLast = 1;
    doc.DeleteSelection();
    QSignalSpy changed(&doc, &EditorDocument::linesChanged);
    // newScript empties the lines and the undo stack, sets the header names and clears modified.
    // It resets SelFirst to 0 and emits one linesChanged with -1, leaving LineClipboard as it was.
    doc.newScript();
    EXPECT_EQ(s.LineCount(), 0);
    EXPECT_EQ(s.header.FileName, QStringLiteral("NEU"));
    EXPECT_EQ(s.header.Title, QStringLiteral("Neues Skript"));
    EXPECT_TRUE(doc.undo().isEmpty());
    EXPECT_FALSE(doc.modified());
    EXPECT_EQ(doc.SelFirst, 0);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.first().at(1).toInt(), -1);
    EXPECT_EQ(doc.LineClipboard.size(), 2); // survives a new script
}

TEST(ScriptRanges, InsertAndRemoveKeepTheTerminator)
{
    Script s;
    fill(s, 3);
    const quint64 r0 = s.revision();
    // insertLines accepts LineCount() as the index. With four lines it refuses 5 and -1.
    ASSERT_TRUE(s.insertLines(3, {makeLine(Cmd::Tasten, "a")}));
    EXPECT_NE(s.revision(), r0);
    EXPECT_FALSE(s.insertLines(5, {makeLine(Cmd::Tasten, "a")}));
    EXPECT_FALSE(s.insertLines(-1, {makeLine(Cmd::Tasten, "a")}));
    const quint64 r1 = s.revision();
    // Out-of-range starts and a zero count leave the revision unchanged.
    s.removeLines(4, 3); // nothing behind the last line
    s.removeLines(-1, 1);
    s.removeLines(0, 0);
    EXPECT_EQ(s.revision(), r1);
    s.removeLines(1, 100);
    EXPECT_EQ(s.LineCount(), 1);
    EXPECT_EQ(s.line(1).Code, 0);
}

TEST(Beeper, CountsInTests)
{
    CountingBeeper beeper;
    // beep is called through the Beeper base, so the CountingBeeper override does the counting.
    Beeper &b = beeper;
    b.beep();
    b.beep();
    EXPECT_EQ(beeper.count, 2);
}
