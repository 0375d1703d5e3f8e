// The file and text commands as a user meets them: VelmoRun on script files in a sandbox,
// messages and error reports read back from standard error, answers typed on standard input.
#include "runtime/process_util.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace velmo::test;

namespace {

struct ScriptRun {
    int exitCode = -1;
    QString err;
};

// Runs the lines as scripts/test.VLM with the sandbox's work folder as the current folder.
ScriptRun runScript(const Sandbox &box, const QStringList &lines, const QByteArray &input = QByteArray())
{
    QDir(box.path("scripts")).mkpath(QStringLiteral("."));
    const QString script = box.path("scripts") + QStringLiteral("/test.VLM");
    writeFile(script, scriptText(lines));
    const ProcessResult p = box.run(binPath(QStringLiteral("VelmoRun")), {script}, QString(), 20000, input);
    if (!p.finished)
        ADD_FAILURE() << "VelmoRun did not end";
    ScriptRun r;
    r.exitCode = p.crashed ? -1 : p.exitCode;
    r.err = p.err;
    return r;
}

bool haveRuntime()
{
    return QFileInfo(binPath(QStringLiteral("VelmoRun"))).isExecutable();
}

} // namespace

TEST(FileScripts, WriteThenReadLineByLineUntilTheEnd)
{
    if (!haveRuntime())
        GTEST_SKIP() << "VelmoRun is not built";
    Sandbox box;
    // Relative names: "Schreibe in Datei" writes into the current folder; "Lese aus Datei" also
    // finds a file that only the script's folder holds.
    QDir(box.path("scripts")).mkpath(QStringLiteral("."));
    writeFile(box.path("scripts") + QStringLiteral("/beim-skript.txt"), "aus dem Skriptordner\r\n");
    const ScriptRun r = runScript(box, {
                                           "8\tliste.txt|Apfel|L",
                                           "8\tliste.txt|Kirsche|A",
                                           "8\tliste.txt|Birne|H Z'1'",
                                           "8\tliste.txt|Banane|V T'b*'",
                                           "8\tliste.txt|Kiwi|R T'KIRSCHE'",
                                           "22\tN=0",
                                           "19\tweiter",
                                           "22\tN=[N]+1|C",
                                           "47\tZ=liste.txt|Z'[N]'",
                                           "7\tK=[Z]|P'2'L",
                                           "22\tALLE=[ALLE][K];",
                                           "6\tweiter|[Datei.Ende]+1",
                                           "47\tS=beim-skript.txt|Z'1'",
                                           "3\t<[ALLE]> <[N]> <[Datei.ZeilenAnzahl liste.txt]> <[S]>|N",
                                       });
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(readFile(box.path("work") + QStringLiteral("/liste.txt")), QByteArray("Apfel\r\nBanane\r\nBirne\r\nKiwi\r\n"));
    EXPECT_TRUE(r.err.contains(QStringLiteral("<Ap;Ba;Bi;Ki;> <4> <4> <aus dem Skriptordner>"))) << r.err.toStdString();
}

TEST(FileScripts, FailuresAreReportedAndTheAnswerDecides)
{
    if (!haveRuntime())
        GTEST_SKIP() << "VelmoRun is not built";
    Sandbox box;
    const QString work = box.path("work");
    writeFile(work + QStringLiteral("/kurz.txt"), "abc");
    const QStringList lines = {
        "47\tX=fehlt.txt|Z'1'",
        "47\tY=kurz.txt|O'9'L'2'",
        "8\t" + work + "/gibt/es/nicht.txt|x|L",
        "8\tweiter.txt|angekommen|L",
    };
    // Ignore goes on after each report; the reports carry the exact texts.
    ScriptRun r = runScript(box, lines, "i\ni\ni\n");
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("[Fehler beim Lesen aus Datei] Fehlschlag\nDatei nicht gefunden\n")))
        << r.err.toStdString();
    EXPECT_EQ(r.err.count(QStringLiteral("[Fehler beim Lesen aus Datei] Fehlschlag\n")), 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("[Fehler beim Schreiben in Datei] Fehlschlag\n"))) << r.err.toStdString();
    EXPECT_EQ(readFile(work + QStringLiteral("/weiter.txt")), QByteArray("angekommen\r\n"));

    // The end of the input answers the first report with Beenden: nothing after it runs.
    QFile::remove(work + QStringLiteral("/weiter.txt"));
    r = runScript(box, lines);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_EQ(r.err.count(QStringLiteral("[Fehler beim")), 1) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(work + QStringLiteral("/weiter.txt")));

    // With the reports switched off the same script runs through silently.
    r = runScript(box, QStringList{"25\tNein"} + lines);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(QStringLiteral("Fehler"))) << r.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(work + QStringLiteral("/weiter.txt")));
}

TEST(FileScripts, FoldersSearchAndChanges)
{
    if (!haveRuntime())
        GTEST_SKIP() << "VelmoRun is not built";
    Sandbox box;
    const ScriptRun r = runScript(box, {
                                           "11\tbaum\\a\\b|A",
                                           "8\tbaum\\wurzel.log|w|L",
                                           "8\tbaum\\a\\b\\tief.log|t|L",
                                           "8\tbaum\\a\\mitte.txt|m|L",
                                           "35\tERSTE=baum\\*.txt|",
                                           "35\tTREFFER=baum\\*.log|L'Treffer'",
                                           "16\tbaum\\a\\*.txt|N'umbenannt.txt'",
                                           "22\tN=[AnzahlDateien baum\\a\\*]",
                                           "11\tbaum\\a|L",
                                           "3\t<[ERSTE]> <[LISTE]> <[N]> <[Datei.Existiert baum\\a\\umbenannt.txt]>|N",
                                           "11\tbaum|I",
                                           "3\tweg: [Datei.Existiert baum]|N",
                                           "6\tEnde",
                                           "19\tTreffer",
                                           "22\tLISTE=[LISTE][TREFFER];",
                                           "45\t",
                                           "19\tEnde",
                                       },
                                       "i\n");
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Depth first: a folder's own match comes before its subfolders'; found paths keep the
    // folder as the script wrote it.
    EXPECT_TRUE(r.err.contains(QStringLiteral("<baum\\a/mitte.txt> <baum\\wurzel.log;baum\\a/b/tief.log;> <1> <-1>")))
        << r.err.toStdString();
    // A folder that still holds a file is not removed, and the report says which.
    EXPECT_TRUE(r.err.contains(QStringLiteral("[Fehler beim Löschen des Verzeichnisses] baum\\a\n"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("weg: 0"))) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(box.path("work") + QStringLiteral("/baum")));
}
