// The menu designer's model without widgets: "Anzeige-Menü" lines as rows with levels, the
// check of a menu before it is used, and the lines written back grouped by menu.
#pragma once

#include "script/script.h"

#include <QString>
#include <QVector>
#include <optional>

namespace velmo {

struct MenuRow {
    int level = 0;        // 0: a top-level menu of the bar; 1: its items; 2: a submenu's items ...
    QString caption;      // the menu's name for level 0
    QString id;
    bool checked = false; // the "Check" column
    // The conditions as written: C is kept while the check mark is not changed, D always.
    QString checkCondition;
    bool checkKept = false;
    QString greyCondition;
    bool grey = false;

    // The list's text: one "-  " per level below the menu, then the caption.
    QString text() const;
};

// The rows of the lines: grouped by menu (compared without regard to case), each submenu's
// items right below the item that opens it. Every line is placed once, cycles included.
QVector<MenuRow> MenuRowsFromLines(const QVector<ScriptLine> &lines);
// The rows as "Anzeige-Menü" lines: menu field, caption, ID, then S when the next row is
// deeper, the check mark (C'1', or the condition as written) and the grey condition.
QVector<ScriptLine> MenuLinesFromRows(const QVector<MenuRow> &rows);

struct MenuProblem {
    int row = -1;        // the row to select
    QString text;        // "Submenü muss eine ID haben", "ID schon vergeben", "Ebene übersprungen"
    bool focusId = false;
};
// The first problem from the top, if any.
std::optional<MenuProblem> CheckMenu(const QVector<MenuRow> &rows);

// The run of "Anzeige-Menü" lines around the current line (empty lines and comments between
// them belong to it); a line that is not part of such a run gives a new menu.
struct MenuRange {
    bool existing = false;
    int first = -1, last = -1;
    QVector<ScriptLine> lines;
};
MenuRange FindMenuBlock(const Script &script, int current);
ScriptLine NewMenuLine();

} // namespace velmo
