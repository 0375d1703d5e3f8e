// Script lines taken apart once for the run loop: where their placeholders are, what they name,
// and where their blocks and loops end. Running a prepared line gives exactly what running the
// text gives; the preparation only skips work whose result cannot differ.
#pragma once

#include "variables.h"

#include <QString>
#include <vector>

namespace velmo {

struct PlaceholderEntry;

// A parameter text as literal pieces, variable references and placeholders whose inner text is
// built from such pieces, in postfix order. Expansion falls back to the full scan of the text
// whenever a value holds a bracket (it would be scanned again) or a placeholder could do more
// than give a value (a dialog, a file listing), before anything of that kind has happened.
struct ExpansionPlan {
    enum class Op : quint8 { Literal, Variable, Resolve };
    struct Step {
        Op op = Op::Literal;
        int count = 0;          // Resolve: number of pieces that form the inner text
        QString text;           // Literal; Resolve with entry: the upper-case name
        VariableStore::Ref var; // Variable
        // Resolve of a placeholder whose name stands in the text: its table entry, and where
        // the name ends in the inner text (-1: no argument).
        const PlaceholderEntry *entry = nullptr;
        qsizetype nameEnd = -1;
    };
    QString source;          // the text as written
    std::vector<Step> steps;
    bool generic = true;     // always through the full scan
    bool plain = false;      // neither placeholders nor caret sequences: the text itself
};

ExpansionPlan PlanExpansion(const QString &text);

struct PreparedLine {
    bool ready = false;
    ExpansionPlan params;
    // "Setze": options, result name and value as split before expansion.
    QString options;
    ExpansionPlan name;
    ExpansionPlan value;
    bool directTarget = false;   // the name is plain and no special name: set through `target`
    VariableStore::Ref target;
    // End and start of the loop around or at this line, -1 when missing, -2 not looked up yet.
    int loopEnd = -2;
    int loopStart = -2;
    // Where SkipBlock from here ends, without and with stopping at a "Sonst" (-2 unknown).
    int skipTo[2] = {-2, -2};
};

} // namespace velmo
