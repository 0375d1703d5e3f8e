// The table of system placeholders ("[Datei.Länge x]", "[Rechne 1+2]", ...) as expansion sees
// it: a handler per upper-case name.
#pragma once

#include "interpreter.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace velmo {

// Per-interpreter state of placeholders that remember something between expansions.
struct PlaceholderState {
    QStringList listing; // names of the listing started by the last "Dateien" with a pattern
    qsizetype next = 0;
};

// One use of a placeholder, as its handler gets it.
struct PlaceholderCall {
    Interpreter &ip;
    QString name;     // upper case, up to the first blank
    QString arg;      // after the first blank, trimmed, in its own letter case
    QString argUpper; // the same upper-cased
    bool noDialogs = false;
    int param = 0;                  // the table entry's number (digits of HEX1..HEX8, ...)
    const QString *format = nullptr; // text after "§", when there is one
    bool formatted = false;          // the handler applied the format itself
};

using PlaceholderHandler = QString (*)(PlaceholderCall &);

struct PlaceholderEntry {
    PlaceholderHandler fn = nullptr;
    int param = 0;
    // The value depends on the text alone: nothing is shown, read or changed. Only such
    // placeholders are worked out ahead by prepared lines.
    bool pure = false;
    // Reading it does something: shows a dialog, makes a file or moves a listing on.
    bool acts = false;
};

// By upper-case name without "ANZEIGE"; ".ELEMENT" stands for every ".ELEMENT.x".
const QHash<QString, PlaceholderEntry> &placeholderTable();
// The placeholder's own name as its value ("Datei." and "Drucker." names not in the table).
QString placeholderOwnName(PlaceholderCall &p);

} // namespace velmo
