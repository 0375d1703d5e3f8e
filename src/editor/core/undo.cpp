// Undo steps over whole lines; the oldest step goes when a 21st arrives.
#include "undo.h"

#include <algorithm>

namespace velmo {

QString UndoActionName(int action)
{
    switch (action) {
    case UndoAction::Delete: return QStringLiteral("Löschen");
    case UndoAction::Insert: return QStringLiteral("Einfügen");
    case UndoAction::Change: return QStringLiteral("Änderung");
    default: return QStringLiteral("Nicht möglich");
    }
}

void UndoStore::SetUndo(int action, int index, int count, const Script &script, bool withPrevious)
{
    // A step with no lines or a negative index is not recorded.
    if (count <= 0 || index < 0)
        return;
    // withPrevious is dropped when no earlier step exists to bind to.
    Step step{action, index, count, {}, withPrevious && !m_steps.empty()};
    if (action == UndoAction::Delete || action == UndoAction::Change) {
        // Only real lines can be deleted or changed; the trailing row has nothing to keep.
        const int last = std::min(index + count, script.LineCount());
        if (last <= index)
            return;
        step.count = last - index;
        step.lines = QVector<ScriptLine>(script.lines().begin() + index, script.lines().begin() + last);
    }
    makeRoom();
    m_steps.push_back(std::move(step));
}

void UndoStore::SetUndoLines(int action, int index, const QVector<ScriptLine> &lines)
{
    if (lines.isEmpty() || index < 0)
        return;
    makeRoom();
    m_steps.push_back(Step{action, index, int(lines.size()), lines, false});
}

void UndoStore::SetUndoReplace(int index, int newCount, const QVector<ScriptLine> &oldLines)
{
    if (index < 0 || newCount < 0 || (newCount == 0 && oldLines.isEmpty()))
        return;
    makeRoom();
    m_steps.push_back(Step{UndoAction::Change, index, newCount, oldLines, false});
}

// At 20 steps the oldest goes, and so does every step bound to it by withPrevious, so no bound
// half is left behind.
void UndoStore::makeRoom()
{
    if (int(m_steps.size()) < kMaxSteps)
        return;
    m_steps.pop_front();
    while (!m_steps.empty() && m_steps.front().withPrevious)
        m_steps.pop_front();
}

int UndoStore::DoUndo(Script &script)
{
    if (m_steps.empty())
        return -1;
    Step step = std::move(m_steps.back());
    m_steps.pop_back();
    switch (step.action) {
    case UndoAction::Delete:
        // The lines were taken out here, so they fit back in (the limit held before).
        script.insertLines(std::min(step.index, script.LineCount()), step.lines);
        return step.index + step.count;
    case UndoAction::Insert:
        script.removeLines(step.index, step.count);
        return step.index;
    case UndoAction::Change:
        // Counts differ only for SetUndoReplace steps: the newCount current lines are removed and
        // the old ones put back.
        if (step.count != step.lines.size()) {
            script.removeLines(step.index, std::min(step.count, script.LineCount() - step.index));
            script.insertLines(std::min(step.index, script.LineCount()), step.lines);
            return step.index;
        }
        // With equal counts the lines are overwritten in place, stopping at the script's end.
        for (int i = 0; i < step.lines.size() && step.index + i < script.LineCount(); ++i)
            script.editLine(step.index + i) = step.lines[i];
        return step.index;
    default:
        return step.index;
    }
}

QString UndoStore::NextUndoAction() const
{
    return UndoActionName(m_steps.empty() ? UndoAction::None : m_steps.back().action);
}

} // namespace velmo
