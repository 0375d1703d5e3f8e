// Line operations of the editor: each records its undo step, marks the script changed and
// tells the views which rows changed.
#include "document.h"

#include "script/catalogue.h"

#include <algorithm>

namespace velmo {

EditorDocument::EditorDocument(Script &script, QObject *parent) : QObject(parent), m_script(script) {}

void EditorDocument::setModified(bool modified)
{
    // Only a real change emits modifiedChanged, so repeated calls send no extra signals.
    if (m_modified == modified)
        return;
    m_modified = modified;
    emit modifiedChanged(modified);
}

bool EditorDocument::hasClipboardLines() const
{
    // A single line with code 0 is how an empty buffer is marked.
    return LineClipboard.size() > 1 || (LineClipboard.size() == 1 && LineClipboard.first().Code != 0);
}

void EditorDocument::clearUndo()
{
    m_undo.clear();
    emit undoChanged();
}

bool EditorDocument::canInsert(int count) const
{
    // The last new line would get index LineCount() + count - 1; qint64 keeps a large count from
    // overflowing the sum.
    return qint64(m_script.LineCount()) + count - 1 <= kMaxLineIndex;
}

void EditorDocument::changed(int first, int last)
{
    setModified(true);
    emit linesChanged(first, last);
}

void EditorDocument::record(int action, int index, int count)
{
    // SetUndo reads the script as it is now, so Change and Delete steps are recorded before the
    // lines change and Insert steps after.
    m_undo.SetUndo(action, index, count, m_script);
    emit undoChanged();
}

bool EditorDocument::InsertLine(const ScriptLine &line, int index, int mode, bool noUndo)
{
    const int count = m_script.LineCount();
    if (mode == 0) {
        // The trailing row has no line behind it.
        if (index < 0 || index >= count)
            return false;
        if (!noUndo)
            record(UndoAction::Change, index, 1);
        m_script.editLine(index) = line;
        // A replacement adds no line, so a cancelled edit afterwards has nothing to take back.
        InsertedLineCount = 0;
        changed(index, index);
        return true;
    }
    // count + 1 is allowed here; it means behind the trailing row.
    if (index < 0 || index > count + 1)
        return false;
    const quint16 kind = GetCommandInfo(line.Code).Kind;
    ScriptLine blockEnd;
    // The block end is only added in mode -1, with AutoAdd on, for a line whose kind opens an
    // if-block or a loop.
    const bool addEnd = mode == -1 && AutoAdd && (kind & (Kind::OpensIf | Kind::OpensLoop));
    if (addEnd)
        blockEnd.Code = (kind & Kind::OpensIf) ? Cmd::EndeWenn : Cmd::SchleifeBis;

    // Behind the trailing row: the trailing row first becomes an empty line of its own.
    QVector<ScriptLine> lines;
    int at = index;
    // With 5 lines and index 6, lines becomes [empty, line] and is inserted at 5, so the new line
    // ends up at 6.
    if (index == count + 1) {
        lines.append(ScriptLine());
        at = count;
    }
    lines.append(line);
    if (addEnd)
        lines.append(blockEnd);
    // canInsert counts the padding line and the block end too; a refusal leaves the script and
    // undo untouched.
    if (!canInsert(int(lines.size())) || !m_script.insertLines(at, lines))
        return false;
    if (!noUndo) {
        // The step points at index, the new line itself; a padding line gets no step of its own.
        record(UndoAction::Insert, index, 1);
        if (addEnd)
            record(UndoAction::Insert, index + 1, 1);
    }
    InsertedLineCount = addEnd ? 2 : 1;
    // -1 because the line count changed and every row below may have moved.
    changed(at, -1);
    return true;
}

ScriptLine EditorDocument::NewLineFromCommand(int code)
{
    ScriptLine line;
    line.Code = code;
    line.Params = GetCommandInfo(code).DefaultParams;
    return line;
}

bool EditorDocument::InsertNewCommand(int code, int index, bool autoAdd)
{
    // AutoAdd is set only for this insertion and restored, so the document's own setting survives.
    const bool saved = AutoAdd;
    AutoAdd = autoAdd;
    const bool ok = InsertLine(NewLineFromCommand(code), index, -1);
    AutoAdd = saved;
    return ok;
}

bool EditorDocument::InsertLines(int index, const QVector<ScriptLine> &lines, UndoRecord record)
{
    if (lines.isEmpty())
        return true;
    // Unlike InsertLine, index LineCount() + 1 is not accepted here.
    if (index < 0 || index > m_script.LineCount() || !canInsert(int(lines.size())))
        return false;
    if (!m_script.insertLines(index, lines))
        return false;
    if (record == UndoRecord::OneStep) {
        this->record(UndoAction::Insert, index, int(lines.size()));
    } else if (record == UndoRecord::StepPerLine) {
        // Only the newest steps survive; recording the older ones would be dropped at once.
        const int first = std::max(0, int(lines.size()) - UndoStore::kMaxSteps);
        for (int i = first; i < lines.size(); ++i)
            m_undo.SetUndo(UndoAction::Insert, index + i, 1, m_script);
        emit undoChanged();
    }
    InsertedLineCount = int(lines.size());
    changed(index, -1);
    return true;
}

void EditorDocument::RemoveLine(int index, bool noUndo)
{
    RemoveLines(index, 1, noUndo ? UndoRecord::None : UndoRecord::OneStep);
}

void EditorDocument::RemoveLines(int first, int count, UndoRecord record)
{
    if (first < 0 || count <= 0 || first >= m_script.LineCount())
        return;
    // Clipped to the real lines: with 10 lines, first 8 and count 5 removes 2.
    count = std::min(count, m_script.LineCount() - first);
    if (record == UndoRecord::OneStep) {
        this->record(UndoAction::Delete, first, count);
    } else if (record == UndoRecord::StepPerLine) {
        // As if removed one by one at first: undone newest first, each line goes back in front
        // of the ones after it.
        const int from = std::max(0, count - UndoStore::kMaxSteps);
        for (int i = from; i < count; ++i)
            m_undo.SetUndoLines(UndoAction::Delete, first, {m_script.line(first + i)});
        emit undoChanged();
    }
    // Removal comes after recording, since the steps copy the lines from the script.
    m_script.removeLines(first, count);
    changed(first, -1);
}

void EditorDocument::DeleteSelection()
{
    // The selection may have been made upwards, so the ends are ordered first.
    const int first = std::min(SelFirst, SelLast);
    const int last = std::max(SelFirst, SelLast);
    RemoveLines(first, last - first + 1, UndoRecord::OneStep);
}

bool EditorDocument::MoveLine(int index, int delta)
{
    const int target = index + delta;
    if (delta == 0 || index < 0 || index >= m_script.LineCount() || target < 0 || target >= m_script.LineCount())
        return false;
    std::swap(m_script.editLine(index), m_script.editLine(target));
    // A swap keeps the line count, so only the rows between the two positions are repainted.
    changed(std::min(index, target), std::max(index, target));
    return true;
}

void EditorDocument::RevertCancelledInsert()
{
    if (!EditCancelled)
        return;
    // One DoUndo per inserted line; this relies on the insertion's steps still being the newest.
    for (int i = 0; i < InsertedLineCount; ++i)
        DoUndo();
    InsertedLineCount = 0;
}

bool EditorDocument::DoUndo(int *lineToShow)
{
    if (m_undo.isEmpty())
        return false;
    // The newest step is read before m_undo.DoUndo removes it.
    const UndoStore::Step &newest = m_undo.steps().back();
    const int first = newest.index;
    // A change step keeps the line count, so only its own rows need repainting.
    const int last = newest.action == UndoAction::Change ? first + newest.count - 1 : -1;
    const int line = m_undo.DoUndo(m_script);
    emit undoChanged();
    // After undoing an insertion at the end, first may lie beyond the shortened script, so it is
    // clamped.
    changed(std::min(first, m_script.LineCount()), last);
    if (lineToShow)
        *lineToShow = line;
    return true;
}

void EditorDocument::ChangeLines(int first, const QVector<ScriptLine> &lines)
{
    // Every replaced line must already exist; otherwise nothing is changed and no step is
    // recorded.
    if (lines.isEmpty() || first < 0 || first + lines.size() > m_script.LineCount())
        return;
    // Recorded before the overwrite so the step keeps the old text.
    record(UndoAction::Change, first, int(lines.size()));
    for (qsizetype i = 0; i < lines.size(); ++i)
        m_script.editLine(first + int(i)) = lines.at(i);
    changed(first, first + int(lines.size()) - 1);
}

bool EditorDocument::DragMoveLine(int source, int target, int *newIndex)
{
    if (source < 0 || source >= m_script.LineCount() || source == target || target < 0
        || target > m_script.LineCount() || !canInsert(1))
        return false;
    const ScriptLine copy = m_script.line(source);
    // RemoveLine records the Delete half of the move.
    RemoveLine(source);
    // Removing the source moves later rows up one: source 2 dropped on row 5 is inserted at 4.
    if (source < target)
        --target;
    InsertLine(copy, target, 1, true);
    // The insert is recorded here rather than by InsertLine, with the last argument binding it to
    // the Delete step just made.
    m_undo.SetUndo(UndoAction::Insert, target, 1, m_script, true);
    emit undoChanged();
    if (newIndex)
        *newIndex = target;
    return true;
}

int EditorDocument::ToggleFlag(int first, int last, quint16 flag)
{
    // Clipped to real lines, so the trailing row never gets a flag.
    first = std::max(first, 0);
    last = std::min(last, m_script.LineCount() - 1);
    if (last < first)
        return 0;
    for (int i = first; i <= last; ++i) {
        // Breakpoints go through the script's setBreakpoint; every other bit is flipped directly
        // in the line.
        if (flag == LineFlag::Breakpoint)
            m_script.setBreakpoint(i, !(m_script.line(i).Flags & LineFlag::Breakpoint));
        else
            m_script.editLine(i).Flags ^= flag;
    }
    if (flag & LineFlag::CommentedOut)
        setModified(true);
    // linesChanged is emitted directly instead of changed(), so only a comment flag marks the
    // script modified.
    emit linesChanged(first, last);
    return last - first + 1;
}

void EditorDocument::newScript()
{
    m_script.clear();
    m_script.header.Title = QStringLiteral("Neues Skript");
    SelFirst = SelLast = 0;
    InsertedLineCount = 0;
    EditCancelled = false;
    // Undo is cleared before the modified flag is reset, so the fresh script starts with nothing
    // to undo and nothing to save.
    clearUndo();
    setModified(false);
    emit linesChanged(0, -1);
}

void EditorDocument::scriptReplaced()
{
    // Only the selection and views are reset; the caller decides about undo and the modified flag.
    SelFirst = SelLast = 0;
    emit linesChanged(0, -1);
}

} // namespace velmo
