// The check before a run: each rule with the message and the line it selects, and the longer
// list of problems the command-line checker prints.
#include "editor/core/structure_check.h"
#include "script_builder.h"

#include <gtest/gtest.h>

using namespace velmo;
using velmo::test::makeScript;

namespace {

// One case for CheckStructure: the script lines, the line it must return and the message it must
// set.
struct StructureCase {
    const char *title;
    QStringList lines;   // "code<TAB>params"; "-- " comments a line out
    int line;            // 1-based line reported, 0 = sound
    const char *message; // UTF-8
};

} // namespace

TEST(CheckStructure, TableOfScripts)
{
    // An unclosed block or loop is reported at the last line of the script, and a stray end or
    // else at its own line. A duplicate label is reported at its second occurrence, a missing
    // label at the jump or call, and a subroutine without a return at its label. Lines commented
    // out with "-- " take no part.
    const StructureCase cases[] = {
        {"empty script", {}, 0, ""},
        {"sound blocks and loops",
         {"29\t[a]=1|", "3\tx|I0", "17\t|", "33\t[i]<3|", "3\ty|I0", "34\t", "18\t"}, 0, ""},
        {"if without end", {"29\t1=1|", "3\tx|I0", "3\ty|I0"}, 3, "Block nicht abgeschlossen!"},
        {"else outside a block", {"3\tx|I0", "17\t|", "3\ty|I0"}, 2, "Blockende ohne -Beginn"},
        {"end if outside a block", {"18\t"}, 1, "Blockende ohne -Beginn"},
        {"else counts once, then opens again", {"29\t1=1|", "17\t|", "17\t|", "18\t"}, 0, ""},
        {"loop end without begin", {"3\tx|I0", "34\t[i]>1"}, 2, "Schleife ohne -Beginn"},
        {"loop begin alone", {"33\t1=1|", "3\tx|I0"}, 2, "Schleife nicht abgeschlossen!"},
        {"an open block wins over an open loop", {"33\t1=1|", "29\t1=1|"}, 2, "Block nicht abgeschlossen!"},
        {"commented-out end if leaves the block open", {"29\t1=1|", "-- 18\t", "3\tx|I0"}, 3,
         "Block nicht abgeschlossen!"},
        {"commented-out if is not counted", {"-- 29\t1=1|", "3\tx|I0"}, 0, ""},
        {"duplicate label, case-blind", {"19\tA", "3\tx|I0", "19\ta"}, 3, "Doppelte Sprungmarke:\na"},
        {"commented-out label is no duplicate", {"19\tA", "-- 19\ta"}, 0, ""},
        {"jump to a missing label", {"6\tX||"}, 1, "Label\n'X'\nfür GeheZu fehlt!"},
        {"call to a missing label", {"3\tx|I0", "44\tSub|"}, 2, "Label\n'Sub'\nfür Aufruf fehlt!"},
        {"jump to a commented-out label", {"6\tX", "-- 19\tX"}, 1, "Label\n'X'\nfür GeheZu fehlt!"},
        {"jump with a condition finds its label", {"6\tende|[a]|=|1", "19\tEnde"}, 0, ""},
        {"label from a placeholder is not tested", {"6\t[x]||"}, 0, ""},
        {"call without return, reported at the label", {"44\tSub|", "5\tC", "3\tx|I0", "19\tSub", "3\ty|I0"}, 4,
         "Unterprogramm\n'Sub'\nnicht abgeschlossen!"},
        {"return before the label does not count", {"45\t", "44\tSub|", "19\tSub"}, 3,
         "Unterprogramm\n'Sub'\nnicht abgeschlossen!"},
        {"commented-out return does not count", {"44\tSub|", "19\tSub", "-- 45\t"}, 2,
         "Unterprogramm\n'Sub'\nnicht abgeschlossen!"},
        {"sound subroutine", {"44\tSub|", "5\tC", "19\tSub", "3\tx|I0", "45\t"}, 0, ""},
        {"the first problem ends the check", {"17\t|", "6\tnirgends"}, 1, "Blockende ohne -Beginn"},
    };
    for (const StructureCase &c : cases) {
        SCOPED_TRACE(c.title);
        // The message starts as "old", so each case also proves that CheckStructure overwrites it,
        // with an empty string when the script is sound.
        QString message = QStringLiteral("old");
        EXPECT_EQ(CheckStructure(makeScript(c.lines), message), c.line);
        EXPECT_EQ(message, QString::fromUtf8(c.message));
    }
}

TEST(ScriptProblems, ListsEveryProblemInLineOrder)
{
    // Unlike CheckStructure, FindScriptProblems does not stop at the first problem; it collects
    // each one with its line and kind.
    const Script s = makeScript({
        "17\t|",                 // 1: stray else
        "6\tfehlt||",            // 2: missing label
        "19\tUngenutzt",         // 3: never reached
        "19\tAnzeige_Klick",     // 4: event label
        "19\tZiel",              // 5: reached by the jump below
        "6\tZiel||",             // 6
        "19\tSchleife_3",        // 7: reached by a jump built from a placeholder
        "6\tSchleife_[n]||",     // 8
        "19\tProDatei",          // 9: named by "Datei suchen" option L
        "35\tD=*.txt|L'ProDatei'",
        "57\tirgendwas",         // 11: unknown code
        "4\tprog|NQ",            // 12: Q is no option of "Starte"
        "-- 4\tprog|Q",          // 13: commented out: not checked
        "53\tf|s.vbs||V",        // 14: known
        "14\t|B",                // 15: no template: not checked
        "18\t",                  // 16: closes the block the stray else opened
        "34\t",                  // 17: loop end without begin
    });
    const QVector<ScriptProblem> problems = FindScriptProblems(s);
    QStringList got;
    for (const ScriptProblem &p : problems)
        got << QString::number(p.line) + u' ' + ProblemKindName(p.kind) + u' ' + p.message;
    const QStringList expected = {
        QStringLiteral("1 structure Blockende ohne -Beginn"),
        QStringLiteral("2 structure Label\n'fehlt'\nfür GeheZu fehlt!"),
        QStringLiteral("3 unused-label Sprungmarke\n'Ungenutzt'\nwird nie angesprungen"),
        QStringLiteral("11 unknown-command Unbekannter Befehl (Code 57)"),
        QStringLiteral("12 unknown-option Unbekannte Option 'Q' für Starte"),
        QStringLiteral("17 structure Schleife ohne -Beginn"),
    };
    EXPECT_EQ(got, expected);
}

TEST(ScriptProblems, CleanScriptHasNone)
{
    // A block around a call, a label reached by that call and a return after it: there is nothing
    // to report, not even an unused label.
    const Script s = makeScript({"29\t[a]=1|", "44\tSub|", "18\t", "5\tC", "19\tSub", "3\tx|I1", "45\t"});
    EXPECT_TRUE(FindScriptProblems(s).isEmpty());
}
