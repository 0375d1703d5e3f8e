// The undo store: up to 20 steps; a step remembers whole lines so that undoing brings text and
// flags back exactly.
#pragma once

#include "script/script.h"

#include <QString>
#include <QVector>
#include <deque>

namespace velmo {

namespace UndoAction {
enum : int { None = 0, Delete = 1, Insert = 2, Change = 3 };
}

// "Löschen", "Einfügen", "Änderung", anything else "Nicht möglich".
QString UndoActionName(int action);

class UndoStore {
public:
    static constexpr int kMaxSteps = 20;

    // Records a step over lines index..index+count-1 of script. Delete and change steps keep
    // copies of those lines (taken now, before the change); insert steps keep none.
    // withPrevious binds the step to the one before (a dragged line's delete and insert): when
    // the step limit drops the older, the newer goes with it, so no half is left to undo alone.
    void SetUndo(int action, int index, int count, const Script &script, bool withPrevious = false);
    // Records a step with the given line copies (for steps whose lines are no longer in place).
    void SetUndoLines(int action, int index, const QVector<ScriptLine> &lines);
    // Records the replacement of oldLines at index by newCount lines: one "Änderung" step that
    // puts the old lines back whatever their number.
    void SetUndoReplace(int index, int newCount, const QVector<ScriptLine> &oldLines);
    // Undoes the newest step on script. Returns the index after the last undone line, or -1
    // when there was nothing to undo.
    int DoUndo(Script &script);
    // Name of the newest step's action ("Nicht möglich" when empty).
    QString NextUndoAction() const;
    int UndoSteps() const { return int(m_steps.size()); }
    bool isEmpty() const { return m_steps.empty(); }
    void clear() { m_steps.clear(); }

    struct Step {
        int action = UndoAction::None;
        int index = 0;
        int count = 0;
        QVector<ScriptLine> lines;
        bool withPrevious = false;
    };
    const std::deque<Step> &steps() const { return m_steps; }

private:
    void makeRoom();

    std::deque<Step> m_steps;
};

} // namespace velmo
