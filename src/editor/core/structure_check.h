// The check a script must pass before it runs (broken jumps, calls, blocks and loops), and the
// longer list of problems the command-line checker prints.
#pragma once

#include "script/script.h"

#include <QString>
#include <QVector>

namespace velmo {

class PluginRegistry;

// 0 when the script is sound; otherwise the 1-based number of the line to show, and message
// holds the German text (with line breaks) of the first problem found.
int CheckStructure(const Script &script, QString &message);

struct ScriptProblem {
    enum Kind {
        Structure,      // what CheckStructure reports
        UnknownCommand, // a code neither the catalogue nor a plug-in knows
        UnusedLabel,    // no jump, call, event or other line names it
        UnknownOption,  // an option letter the command's template does not list
    };
    int line = 0;       // 1-based
    Kind kind = Structure;
    QString message;    // German, may hold line breaks
};

// Every problem of the script in line order (CheckStructure's as well, each one, not only the
// first).
QVector<ScriptProblem> FindScriptProblems(const Script &script, const PluginRegistry *plugins = nullptr);

// "structure", "unknown-command", "unused-label", "unknown-option".
QString ProblemKindName(ScriptProblem::Kind kind);

} // namespace velmo
