// Elements of display windows: buttons, check boxes, option buttons, pictures, text boxes,
// labels (and the slots lists use), the "Anzeige-Element" command and element values.
#pragma once

#include "pictures.h"

#include <QSizeF>
#include <QString>

class QWidget;

namespace velmo {

class Interpreter;
class ViewSystem;
struct Exec;

// Element arrays of a window, in the order reading visits them (lists last).
enum class ElementKind { Button, Option, Text, Label, Image, List, Combo };
inline constexpr int kElementKinds = 7;

// Position and size options X, Y, W, H of elements and lists: negative values count from the
// far edge of the window's inner area.
struct Placement {
    double left = -1, top = -1, width = 0, height = 0;
    bool leftGiven = false, topGiven = false;
    // Takes one option; false when the letter is not a placement option.
    bool take(QChar letter, const QString &value, double clientW, double clientH);
};

// The kind a "Anzeige-Element" option string makes: the first of L, T, B, P in this order
// wins; K makes a check box only when none of them is given. Letters are read one by one, so
// a value such as I'OK' never counts.
struct ElementType {
    ElementKind kind = ElementKind::Button;
    bool checkBox = false;
};
ElementType ElementTypeOf(const QString &options);
// The size an element gets when its line gives none (millimetres).
QSizeF BuiltInElementSize(ElementKind kind);
// The control of a kind as display windows show it (class, font and settings), not yet
// shown; the designer's mock-up uses the same.
QWidget *CreateElementWidget(QWidget *parent, ElementKind kind, bool checkBox);

struct Element {
    ElementKind kind = ElementKind::Button;
    int index = 0;
    QWidget *widget = nullptr; // child of the window
    QString id;
    bool checkBox = false;
    // Text boxes.
    bool numbersOnly = false;
    bool multiLine = false;
    bool selectOnFocus = false;
    int maxLength = 0;
    // Lists: several entries may be selected.
    bool multiSelect = false;
    bool dropMode = false;
    bool isDefault = false;
    bool isCancel = false;
    bool afterDoubleClick = false;
    bool pressed = false;
    int tabIndex = -1;
    QString caption; // as given, "&" included
    Picture picture;
};

// Command "Anzeige-Element".
void ExecAnzeigeElement(Interpreter &ip, Exec &exec);

// The drop-down list or list box of the current window with this ID (drop-down lists first);
// null when there is none. Lists get their own command; reading and writing them works here.
Element *FindListElement(Interpreter &ip, const QString &id);

// [Anzeige.Element ...]: name upper case without "ANZEIGE", arg upper case.
QString readElementPlaceholder(ViewSystem &views, const QString &name, const QString &arg);
// ".ELEMENT id" / ".ELEMENT.property id" assignments; the name arrives upper case.
void writeElement(ViewSystem &views, const QString &name, const QString &value);

// Text shown for a caption: "&" marks an access key, "&&" is one "&".
QString displayCaption(const QString &caption);

} // namespace velmo
