// The edit state around the script: selection, the changed flag, the line clipboard, undo, and
// every change of the lines, so that views learn exactly which rows changed.
#pragma once

#include "undo.h"
#include "script/script.h"

#include <QObject>
#include <QVector>

namespace velmo {

// How a range operation records undo steps.
enum class UndoRecord {
    None,        // nothing
    OneStep,     // one step for the whole range
    StepPerLine, // one step of one line each (paste: each undo takes one line away)
};

class EditorDocument : public QObject {
    Q_OBJECT
public:
    explicit EditorDocument(Script &script, QObject *parent = nullptr);

    Script &script() { return m_script; }
    const Script &script() const { return m_script; }

    int SelFirst = 0, SelLast = 0;          // selected line range (current row = SelFirst)
    QVector<ScriptLine> LineClipboard{ScriptLine()}; // one empty line = empty buffer
    int InsertedLineCount = 0;
    bool EditCancelled = false;
    // Mode -1 insertions add the block end ("Ende Wenn", "Schleife Bis") when set.
    bool AutoAdd = false;

    bool modified() const { return m_modified; }
    void setModified(bool modified);
    // True when LineClipboard holds something to paste.
    bool hasClipboardLines() const;

    UndoStore &undo() { return m_undo; }
    const UndoStore &undo() const { return m_undo; }
    // A fresh undo store (open, append, drop, new script).
    void clearUndo();

    // Room for count more lines below the line limit.
    bool canInsert(int count) const;

    // mode 0: replace the line at index (undo "Änderung", refused on the trailing row);
    // mode 1: insert before index (undo "Einfügen");
    // mode -1: as 1, and with AutoAdd the block end below a "Wenn"/"Schleife Ab" (own step).
    // index = LineCount() + 1 first turns the trailing row into an empty line. Refused (false,
    // script unchanged) beyond the line limit or for an index out of range.
    bool InsertLine(const ScriptLine &line, int index, int mode, bool noUndo = false);
    // The palette's command with its default parameters, inserted before index; autoAdd adds
    // the block end. Sets InsertedLineCount (1 or 2). All or nothing.
    bool InsertNewCommand(int code, int index, bool autoAdd);
    // The line a palette command starts as: code, default parameters, no flags.
    static ScriptLine NewLineFromCommand(int code);
    // All or nothing; O(lines + script).
    bool InsertLines(int index, const QVector<ScriptLine> &lines, UndoRecord record = UndoRecord::StepPerLine);
    // Lines first..first+count-1 give way to lines, as one "Änderung" step that "Rückgängig"
    // takes back whole (a designer's block written back). All or nothing.
    bool ReplaceLines(int first, int count, const QVector<ScriptLine> &lines);
    // Removes one line ("Löschen" step unless noUndo); nothing for index < 0 or >= LineCount().
    void RemoveLine(int index, bool noUndo = false);
    // Removes lines first..first+count-1 (clipped; the trailing row stays).
    void RemoveLines(int first, int count, UndoRecord record = UndoRecord::OneStep);
    // One "Löschen" step for SelFirst..SelLast, then those lines go.
    void DeleteSelection();
    // Swaps the line with the one delta (-1/+1) away; no undo step. False (caller beeps) at the
    // ends and on the trailing row.
    bool MoveLine(int index, int delta);
    // When EditCancelled: undoes InsertedLineCount steps.
    void RevertCancelledInsert();
    // Undoes the newest step; false when there is none. lineToShow gets the row to show.
    bool DoUndo(int *lineToShow = nullptr);
    // Puts lines first..first+size-1 in place as one "Änderung" step (search and replace,
    // translation); marks the script changed.
    void ChangeLines(int first, const QVector<ScriptLine> &lines);
    // A line dragged to another row: "Löschen" plus "Einfügen", bound together so the step
    // limit never drops one half without the other. target is the row it was dropped on.
    bool DragMoveLine(int source, int target, int *newIndex = nullptr);
    // Flips a flag bit (LineFlag) of the real lines first..last; no undo step. A comment flag
    // marks the script changed, a breakpoint does not (it is never saved). Returns how many
    // lines were toggled.
    int ToggleFlag(int first, int last, quint16 flag);
    // The "Neues Skript" state: empty script named "NEU", fresh undo, not modified.
    void newScript();
    // Tells views that the whole script was replaced (after LoadScript and the like).
    void scriptReplaced();

signals:
    // Rows first..last changed; last = -1: everything from first to the end (count changed).
    void linesChanged(int first, int last);
    void modifiedChanged(bool modified);
    // The undo store changed (menu caption "Rückgängig: " + NextUndoAction()).
    void undoChanged();

private:
    void changed(int first, int last);
    void record(int action, int index, int count);

    Script &m_script;
    UndoStore m_undo;
    bool m_modified = false;
};

} // namespace velmo
