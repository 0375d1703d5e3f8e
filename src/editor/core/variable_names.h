// The names the line dialog offers: variables and labels the script uses, the special names,
// and the placeholder topics of the chooser. No widgets here.
#pragma once

#include "script/script.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace velmo {

// Appends every variable name the script uses, in script order; names already in the list
// (compared case-blind), empty names and "DATEIEN" are skipped.
void CollectVariableNames(const Script &script, QStringList &names);

// The parameter string of every label line, in script order.
QStringList LabelNames(const Script &script);

// The 35 dashes between the script's names and the special names.
QString VariableListSeparator();
// "Clipboard", "DDE", "Pfad", ".Element ".
QStringList SpecialVariableNames();

struct VariableListData {
    QStringList entries;
    int selected = -1;  // the entry equal to the current text, -1 when none
};
// What the variable list shows: the script's names sorted, then, with withSpecial, the
// separator (when names came before it) and the special names.
VariableListData VariableListEntries(const Script &script, bool withSpecial, const QString &current);

// Topics of the placeholder chooser with their entries; the first, "Variablen", is filled
// from the script and has no fixed entries.
struct PlaceholderTopic {
    QString name;
    QStringList entries;
};
const QVector<PlaceholderTopic> &PlaceholderTopics();
// The entries of one topic (the script's variables for "Variablen"), sorted.
QStringList PlaceholderTopicEntries(const Script &script, int topic);

} // namespace velmo
