// The dialog designer's model without widgets: a display window's block of lines as elements
// that keep their parameter text, the grid, the layout the runtime would give them, the
// property rows and the rules that turn moves and "Setzen" back into lines.
#pragma once

#include "script/script.h"

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVector>

namespace velmo {

// Kind digits of the designer: 0 the window, 1 to 7 the element kinds (also the tool numbers).
namespace DesignKind {
enum : int { Window = 0, Label = 1, Text = 2, Button = 3, Picture = 4, Check = 5, Option = 6, List = 7 };
}
inline constexpr int kDesignKinds = 8;

// "Label", "Textbox", ... (empty for the window).
QString DesignKindName(int kind);
// The letter that makes the kind in a line (L, T, B, K, P); null for window, button and list.
QChar DesignTypeLetter(int kind);

// One option of an option string, as written.
struct OptionToken {
    QChar letter;  // upper case
    QString value;
    bool hasValue = false;
};
QVector<OptionToken> OptionTokens(const QString &options);
QString OptionText(const OptionToken &token);
QString OptionText(QChar letter, const QString &value);
// Letters are walked one by one: a value such as I'OK' never counts as K.
bool HasOption(const QString &options, QChar letter);
QString OptionValue(const QString &options, QChar letter, bool *found = nullptr);

// Rounding to the grid (millimetres), half away from zero; a grid of 0 or below snaps nothing.
double Runden(double mm, double grid);
double TwipsRunden(double twips, double grid);
// A millimetre value as lines hold it: on the grid, the user's decimal separator.
QString MmText(double mm, double grid);

// Text field and option field of a parameter string, blanks kept.
void SplitDesignParams(const QString &params, QString &text, QString &options);

// The designer kind of a line: 39 the window, 52 a list, 38 by the runtime's precedence.
int DesignKindOf(int code, const QString &params);

struct DesignElement {
    int kind = DesignKind::Window;
    QString params;  // text|options, as written until the element is moved, sized or set
    QString name;    // "ID" + ID, or a generated "ID" + kind name + number

    QString text() const;
    QString options() const;
    // The element's ID (the window's I is its icon: no ID).
    QString id() const;
};

struct DialogBlock {
    DesignElement window;
    QVector<DesignElement> elements;  // tab order = stacking order = write order
};

// The window line a new dialog starts with.
ScriptLine NewDialogLine();
// Entry 0 the window line, the rest element and list lines; other codes are skipped.
DialogBlock ReadDialogBlock(const QVector<ScriptLine> &lines);
// The block as lines: the window as code 39, lists as 52, the rest as 38 with their type letter.
QVector<ScriptLine> WriteDialogBlock(const DialogBlock &block);

// The block the designer opens on: when the first selected line is an "Anzeigefenster" line,
// it and the element and list lines after it (empty lines and comments skipped, any other
// line ends it). A selection of that one line takes the lines below it as far as they go.
struct DialogRange {
    bool existing = false;
    int first = -1, last = -1;  // script lines the block replaces
    QVector<ScriptLine> lines;
};
DialogRange FindDialogBlock(const Script &script, int selFirst, int selLast);

// Control names: "ID" + ID when the ID makes a name, else the lowest free generated one.
bool UsableControlName(const QString &name);
QString GeneratedName(int kind, const QStringList &used, int *number = nullptr);
void AssignNames(DialogBlock &block);
QStringList UsedNames(const DialogBlock &block);

// Where the runtime would put every element in a client area of this size (millimetres).
QVector<QRectF> LayoutElements(const DialogBlock &block, QSizeF clientMm);

// The window's placement as its line gives it, in millimetres; outer or client size by E.
struct WindowPlacement {
    double x = 0, y = 0, width = 0, height = 0;  // negative x/y: counted from the screen's far edge
    bool xGiven = false, yGiven = false, widthGiven = false, heightGiven = false;
    bool clientSize = false;  // E after the sizes: W and H mean the client area
};
WindowPlacement WindowPlacementOf(const QString &params);

// The parameters after a move or resize: I, X, Y, W, H first, the other options in their
// order, the type letter last. The window keeps its I (the icon) among the others.
QString WithGeometry(const DesignElement &element, const QRectF &mm, double grid);

// A property row of frmProps: field kind (T text, V number, B check box, C colour, F file),
// the option it edits ("-" the text, "~" the tab position, "?" the tooltip) and the caption.
struct PropRow {
    QChar field;
    QChar option;
    QString caption;
};
QVector<PropRow> PropRows(int kind);

// What the rows show: the ID, the text, X, Y, W, H as written, the tab position and every
// option; B rows hold "1" when ticked. A position or size the line does not give stays empty
// (the runtime then keeps its own) and hints gets the geometry for it.
QStringList PropValues(const DesignElement &element, const QRectF &geometryMm, int tabPosition, double grid,
                       QStringList *hints = nullptr);

// "Setzen": the new parameters from the rows. Options without a row stay; the tab row goes to
// tabPosition. False with a message when a value cannot be written into a line.
bool ApplyPropValues(DesignElement &element, const QStringList &values, QString &params, int *tabPosition,
                     QString *error);

} // namespace velmo
