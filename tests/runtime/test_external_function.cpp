// "Externe Funktion" through VelmoRun on script files in console mode: macro scripts, code
// files and inline JavaScript with the Velmo object, and the messages of each failure.
#include "process_util.h"

#include <gtest/gtest.h>

using namespace velmo;
using namespace velmo::test;

namespace {

struct Outcome {
    int exitCode = -1;
    QString err;
};

// Writes the files (name -> lines) into the sandbox's work folder and runs the first one.
Outcome runScripts(const Sandbox &box, const QList<std::pair<QString, QStringList>> &files,
               const QByteArray &input = QByteArray())
{
    for (const auto &[name, lines] : files)
        writeFile(box.path("work") + u'/' + name, scriptText(lines));
    const ProcessResult p = box.run(binPath(QStringLiteral("VelmoRun")), {files.first().first}, QString(), 30000, input);
    EXPECT_TRUE(p.finished) << "VelmoRun did not end";
    EXPECT_FALSE(p.crashed) << p.err.toStdString();
    return {p.crashed ? -1 : p.exitCode, p.err};
}

} // namespace

TEST(ExternalFunction, MacrosShareVariablesFindLabelsCaseBlindAndAreReadOncePerRun)
{
    Sandbox box;
    const Outcome r = runScripts(
        box, {{"haupt.vlm",
               {
                   "22\tx=innen",
                   "53\tEINS|makros.vlm||D",
                   // The file is gone, but its lines are held for the rest of the run.
                   "16\tmakros.vlm|L",
                   "53\tzwei|makros.vlm||D",
                   // Without extension it is a macro too; the script's own label of that name wins.
                   "53\tEigen|makros||D",
                   "3\t<[spur]> <[aus]> <[z]>|N",
                   "5\tC",
                   "19\tEigen",
                   "22\tspur=[spur]S",
                   "45\t",
               }},
              {"makros.vlm",
               {
                   "19\tEins",
                   "22\tspur=[spur]e",
                   "22\taus=[x]",
                   "-- 22\tspur=[spur]AUSKOMMENTIERT",
                   "45\t",
                   "19\tEigen",
                   "22\tspur=[spur]M",
                   "45\t",
                   // The last function has no "Zurück": it returns after its last line.
                   "19\tZwei",
                   "22\tspur=[spur]z",
                   "22\tz=zuletzt",
               }}});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.err.toStdString(), "[] <ezS> <innen> <zuletzt>\n");
}

TEST(ExternalFunction, FailuresAreReportedAndTheRunGoesOn)
{
    const struct Case {
        const char *line;
        const char *message;
    } cases[] = {
        {"53\tfehlt|makros.vlm||D", "[Externe Funktion] Funktion 'fehlt' nicht gefunden!\n"},
        {"53\tx|nichtda.vlm||D",
         "[Makro laden] Fehler beim Laden des Makro-Skripts!\n[Externe Funktion] Funktion 'x' nicht gefunden!\n"},
        {"53\tx|nichtda.js|Var(\"a\", 1)|D", "[Fehler] Skriptdatei 'nichtda.js' nicht gefunden!\n"},
        // Nothing of code that does not compile runs: [a] stays empty.
        {"53\t||Var(\"a\", 1);¶var b = ;|J", "[Fehler im Skript] SyntaxError: Expected token `numeric literal'\n"
                                           "Zeile 2, Spalte 9\n"},
        // An error while running (the engine knows its line only): what ran before it stays done.
        {"53\t||Var(\"a\", 1);¶¶  gibtsNicht();|J", "[Fehler im Skript] ReferenceError: gibtsNicht is not defined\n"
                                                 "Zeile 3, Spalte 0\n"},
        {"53\t||throw 'eigener Fehler'|J", "[Fehler im Skript] Ausnahme: eigener Fehler\nZeile 1, Spalte 0\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        Sandbox box;
        const Outcome r = runScripts(box, {{"haupt.vlm", {QString::fromUtf8(c.line), "3\tweiter <[a]>|N"}},
                                       {"makros.vlm", {"19\tDa", "45\t"}}});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        const bool ran = QString::fromUtf8(c.line).contains(u"gibtsNicht");
        EXPECT_EQ(r.err.toStdString(), std::string(c.message) + (ran ? "[] weiter <1>\n" : "[] weiter <>\n"));
    }
}

TEST(ExternalFunction, WaitInsideAMacroWaitsThereAndNeverResumesOnItsLines)
{
    Sandbox box;
    const Outcome r = runScripts(box, {{"haupt.vlm",
                                    {
                                        "53\tWarten|m.vlm||D",
                                        "22\tspur=[spur]H",
                                        "53\tWarten|m.vlm||D",
                                        "3\t<[spur]>|N",
                                    }},
                                   {"m.vlm",
                                    {
                                        "19\tWarten",
                                        "22\tspur=[spur]a",
                                        "31\tP'0,2'",
                                        "22\tspur=[spur]b",
                                        "45\t",
                                    }}});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err.toStdString(), "[] <abHab>\n");

    // Waiting for events only would leave the macro for good: refused as in a subroutine.
    Sandbox endless;
    const Outcome e = runScripts(endless, {{"haupt.vlm", {"53\tEndlos|m.vlm||D", "3\tweiter|N"}},
                                       {"m.vlm", {"19\tEndlos", "31\tE", "45\t"}}});
    EXPECT_EQ(e.exitCode, 2);
    EXPECT_EQ(e.err.toStdString(), "[Fehler!] Endlos warten in Unterprogramm ungültig (\"Zurück\" verwenden!)!\n");
}

TEST(ExternalFunction, MacrosCallingThemselvesStopAtTheCallOrLineLimit)
{
    const struct Case {
        int filler;          // lines in the macro besides label, call and "Zurück"
        const char *message;
    } cases[] = {
        {1, "[Fehler!] Stapel-Überlauf!\n"},
        {120, "[Fehler!] Das Makro 'Tief' passt nicht mehr in das Skript: Skript und Makros dürfen zusammen "
              "höchstens 32000 Zeilen haben.\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.filler);
        QStringList macro = {"19\tTief"};
        for (int i = 0; i < c.filler; ++i)
            macro << "22\tn=[n]";
        macro << "53\tTief|m.vlm||D"
              << "45\t";
        Sandbox box;
        const Outcome r = runScripts(box, {{"haupt.vlm", {"53\tTief|m.vlm||D", "3\tweiter|N"}}, {"m.vlm", macro}});
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.err.toStdString(), c.message);
    }
}

TEST(ExternalFunction, JavaScriptReachesTheScriptThroughVelmo)
{
    Sandbox box;
    box.env.insert(QStringLiteral("LC_ALL"), QStringLiteral("de_DE.UTF-8"));
    writeFile(box.path("work") + QStringLiteral("/rechne.txt"), "var x = 6;\r\nVar('x', x * 7);\r\n");
    const Outcome r = runScripts(
        box,
        {{"haupt.vlm",
          {
              "22\tname=Welt",
              // "||" stays code, "¶" breaks lines; the function name is not called for JavaScript.
              "53\tMain||var n = Var('name') || 'niemand';¶function Main() { Var('falsch', 1); }¶"
              "Var('gruss', 'Hallo ' + n);¶Var('zahl', 1.5);¶Var('wahr', n.length > 3 || false);¶"
              "Var('version', Velmo.Version());¶Var('aufruf', Aufruf('Unter') + ' ' + Var('unter'));¶"
              "Var('frage', MsgBox('Weiter?', 4 + 32, 'Frage'));¶Var('eingabe', InputBox('Wer?', '', 'Vorgabe'));¶"
              "Var('fehlt', GeheZu('gibtsnicht'));|J",
              "3\t<[gruss]> <[zahl]> <[wahr]> <[version]> <[aufruf]> <[frage]> <[eingabe]> <[fehlt]> <[falsch]>|N",
              // A code file decides by its extension; the code field is not used then.
              "53\t|rechne.txt|Var('x', 'Feld')|D",
              "3\t<[x]>|N",
              // The jump comes when messages are next let through: at the latest in the wait.
              "53\t||GeheZu('ziel')|J",
              "31\tP'5'",
              "3\tnie|N",
              "5\tC",
              "19\tUnter",
              "22\tunter=gerufen",
              "45\t",
              "19\tZiel",
              "3\tam Ziel|N",
          }}},
        "n\nErika\n");
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.startsWith("[Frage] Weiter?\n(J)a, (N)ein [Ja]: [Velmo] Wer?\n(Vorgabe: Vorgabe) > "))
        << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("[] <Hallo Welt> <1,5> <Wahr> <1.2.0> <false gerufen> <7> <Erika> <Falsch> <>\n"))
        << r.err.toStdString();
    EXPECT_TRUE(r.err.endsWith("[] <42>\n[] am Ziel\n")) << r.err.toStdString();
}

TEST(ExternalFunction, RunningOffTheScriptsEndDuringAMacroEndsTheRunThere)
{
    // The subroutine has no "Zurück": it ends with the script's last line, as without a macro,
    // and never goes on into the macro's lines behind it.
    Sandbox box;
    const Outcome r = runScripts(box, {{"haupt.vlm", {"53\tF|m.vlm||D", "3\tweiter|N", "5\tC", "19\tUnter", "22\tu=1",
                                                      "3\tEnde [u] <[danach]>|N"}},
                                       {"m.vlm", {"19\tF", "44\tUnter", "22\tdanach=1", "45\t"}}});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err.toStdString(), "[] Ende 1 <>\n");
}

TEST(ExternalFunction, VBScriptRunsItsSubAndReachesTheScript)
{
    Sandbox box;
    box.env.insert(QStringLiteral("LC_ALL"), QStringLiteral("de_DE.UTF-8"));
    writeFile(box.path("work") + QStringLiteral("/gruss.vbs"),
              "Var(\"oben\") = \"ja\"\r\nSub Begruessung()\r\n  Var(\"gruss\") = \"Hallo \" & Var(\"name\")\r\nEnd Sub\r\n");
    const Outcome r = runScripts(
        box, {{"haupt.vlm",
               {
                   "22\tname=Welt",
                   // A code file: the top level runs, then the Sub of the function's name.
                   "53\tBegruessung|gruss.vbs|Var(\"feld\") = 1|D",
                   // Inline with an empty name: Sub Main runs when there is one.
                   "53\t||Sub Main()¶  Var(\"haupt\") = 1.5¶End Sub|V",
                   // One line is one statement.
                   "53\t||Var(\"Summe\") = 2 + 3|V",
                   "3\t<[oben]> <[gruss]> <[feld]> <[haupt]> <[Summe]>|N",
                   // A syntax error on line 3: reported before anything runs, then the run goes on.
                   "53\t||Var(\"vorher\") = 1¶x = 1¶If x Then Then¶|V",
                   "3\tweiter <[vorher]>|N",
               }}});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.startsWith("[] <ja> <Hallo Welt> <> <1,5> <5>\n[Fehler im Skript] ")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("\nZeile 3, Spalte ")) << r.err.toStdString();
    EXPECT_TRUE(r.err.endsWith("[] weiter <>\n")) << r.err.toStdString();
}
