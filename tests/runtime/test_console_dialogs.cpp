// The dialog commands in console mode: VelmoRun on script files, answers typed on standard
// input, boxes and prompts read back from standard error.
#include "process_util.h"

#include <gtest/gtest.h>

using namespace velmo;
using namespace velmo::test;

namespace {

struct ConsoleRun {
    int exitCode = -1;
    QString err;
};

// Writes the lines as the script dialoge.VLM in the sandbox's work folder and runs VelmoRun on it
// with a 20 s limit, feeding the given bytes on standard input. Each call writes the same file
// name, so each run gets its own sandbox.
ConsoleRun runWithInput(const Sandbox &box, const QStringList &lines, const QByteArray &input)
{
    const QString script = box.path("work") + QStringLiteral("/dialoge.VLM");
    writeFile(script, scriptText(lines));
    const ProcessResult p = box.run(binPath(QStringLiteral("VelmoRun")), {script}, QString(), 20000, input);
    // A run that does not end is marked as a failure, but the result is still returned so the
    // checks below report what was printed.
    if (!p.finished)
        ADD_FAILURE() << "VelmoRun did not end";
    ConsoleRun r;
    // A crash is turned into -1, so it can never equal an expected exit code such as 0 or 3.
    r.exitCode = p.crashed ? -1 : p.exitCode;
    r.err = p.err;
    return r;
}

} // namespace

// The input lines are used in order. "2" and "n" answer the first two questions, and "Erika"
// answers the name. The empty line takes the default "Vorgabe". The path ending in a[b draws the
// invalid-path message, so the folder is asked for again. The plain folder is then taken and shown
// with a slash added.
TEST(ConsoleDialogs, AnswersFromInputReachTheVariables)
{
    Sandbox box;
    const QString folder = box.path("work");
    const ConsoleRun r = runWithInput(box,
                                      {
                                          "3\tZeile 1¶Zeile 2|I1-",
                                          "22\tA=[Antwort]",
                                          "3\tWeiter?|F4",
                                          "22\tB=[AntwortText]",
                                          "10\tName=Wie heißen Sie?|Niemand|",
                                          "10\tLeer=Noch etwas?|Vorgabe|",
                                          "23\tOrdner=Wohin?||M",
                                          "41\tKopiere|P'40'",
                                          "3\t<[A]> <[B]> <[Name]> <[Leer]> <[Ordner]>|N",
                                      },
                                      QByteArray("2\nn\nErika\n\n") + folder.toUtf8() + "/a[b\n" + folder.toUtf8() + "\n");
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The first box must be the first output; its two lines are split where ¶ stood in the script.
    EXPECT_TRUE(r.err.startsWith("[Info] Zeile 1\nZeile 2\n")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("[Frage] Weiter?\n"));
    EXPECT_TRUE(r.err.contains("[Eingabe] Wie heißen Sie?\n(Vorgabe: Niemand) > "));
    EXPECT_TRUE(r.err.contains("[Bitte Verzeichnis wählen] Der eingegebene Pfad ist ungültig!\n"));
    // The status line shows the value in P'40' as "- 40 %".
    EXPECT_TRUE(r.err.contains("[Status] Kopiere - 40 %\n"));
    EXPECT_TRUE(r.err.contains("[] <2> <Nein> <Erika> <Vorgabe> <" + folder + "/>\n")) << r.err.toStdString();
}

// With empty input every prompt meets end of input. Cases without N or C end the run with exit
// code 3 before the next line. N and C let the run go on to "weiter" and exit with 0.
TEST(ConsoleDialogs, EndOfInputCancelsAndEndsTheRun)
{
    struct Case {
        const char *line;
        int exitCode;
    } cases[] = {
        {"3\tFrage|I1", 3},
        {"10\tE=Name?|x|", 3},
        {"24\tD=O", 3},
        {"49\tS=Schrift?|Serif", 3},
        {"23\tP=Wohin?||", 3},
        // N and C turn the cancel into an empty answer.
        {"10\tE=Name?|x|N", 0},
        {"24\tD=C", 0},
        {"23\tP=Wohin?||C", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        // A fresh sandbox for each case, so no script or state of one case carries over.
        Sandbox box;
        const ConsoleRun r = runWithInput(box, {c.line, "3\tweiter|N"}, QByteArray());
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        // "weiter" must be printed exactly when the run went on, which is tied to the expected
        // exit code 0.
        EXPECT_EQ(r.err.contains("[] weiter"), c.exitCode == 0);
    }
}

// Without a display the clipboard is the process's own: what the script put there stays for
// the rest of the run. [PopupMenü] is a number before any popup menu was shown.
TEST(ConsoleDialogs, ClipboardKeepsTheScriptsTextAndPopupChoiceStartsAtZero)
{
    Sandbox box;
    const ConsoleRun r = runWithInput(box,
                                      {
                                          "3\t<[PopupMenü]> <[Clipboard]>|N",
                                          "22\tCLIPBOARD=Für später",
                                          "22\tAblage=",
                                          "44\tAblage",
                                          "3\t<[Clipboard]> <[Ablage]>|N",
                                          "22\tCLIPBOARD=Zweiter Text",
                                          "3\t<[Clipboard]>|N",
                                          "5\tC",
                                          "19\tAblage",
                                          "22\tAblage=[Clipboard]",
                                          "45\t",
                                      },
                                      QByteArray());
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The whole error output is compared, so nothing else may be printed. The first line shows 0
    // and an empty clipboard. The second shows the script's text both in the clipboard and in
    // Ablage. The third shows the replaced text.
    EXPECT_EQ(r.err, QStringLiteral("[] <0> <>\n[] <Für später> <Für später>\n[] <Zweiter Text>\n")) << r.err.toStdString();
}
