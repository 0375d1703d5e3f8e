// "Externe Funktion" in process with the scripted host: JavaScript that never ends is ended by a
// stop, its message boxes go through the host, and jumps aim only at the script's own lines.
#include "dialog_test_util.h"
#include "test_util.h"

#include <QTemporaryDir>
#include <QTimer>

using namespace velmo;
using namespace velmo::test;

TEST(ExternalFunctionInProcess, StopEndsCodeThatNeverEnds)
{
    const char *lines[] = {
        "53\t||Var('vor', 1);¶while (true) {}|J",
        // Busy with the script all the time: the stop must still get through.
        "53\t||Var('vor', 1);¶for (var i = 0; ; ++i) Var('n', i)|J",
        "53\t||Var(\"vor\") = 1¶Do¶Loop|V",
    };
    for (const char *line : lines) {
        SCOPED_TRACE(line);
        ScriptedHost host;
        ScriptRun r(host);
        // Stands for the user's stop (the editor's F5, a closed window).
        QTimer::singleShot(300, &r.ip, [&] { r.ip.StopRun(-1); });
        r.run({QString::fromUtf8(line)});
        EXPECT_EQ(r.var("vor"), "1");
        EXPECT_FALSE(r.ranToEnd());
        // A stopped run is no error of the code.
        EXPECT_TRUE(host.shown.isEmpty()) << host.shown.value(0).text.toStdString();

        // The engine the stop interrupted serves the next run.
        ScriptRun next(host);
        next.run({"53\t||Var('nach', 1)|J"});
        EXPECT_EQ(next.var("nach"), "1");
    }
}

TEST(ExternalFunctionInProcess, EachCallStartsWithAFreshGlobalScope)
{
    ScriptedHost host;
    ScriptRun r(host);
    r.run({"53\t||var a = 1; b = 2; let c = 3; function f() {} Var = 5; Velmo = null;|J",
           "53\t||let c = 4; Var('t', typeof a + ' ' + typeof b + ' ' + typeof f + ' ' + c)|J"});
    EXPECT_TRUE(r.ranToEnd());
    EXPECT_EQ(r.var("t"), "undefined undefined undefined 4");
    EXPECT_TRUE(host.shown.isEmpty()) << host.shown.value(0).text.toStdString();
}

TEST(ExternalFunctionInProcess, MessageBoxesOfTheCodeGoThroughTheHost)
{
    ScriptedHost host;
    host.queueAnswer(Answer::No);
    host.queueText(QStringLiteral("Erika"));
    host.queueCancel();
    ScriptRun r(host);
    r.run({"53\t||Var('a', MsgBox('Speichern?', 3 + 48, 'Frage'));¶Var('b', MsgBox('Fertig'));¶"
           "Var('c', InputBox('Name?', 'Eingabe', 'Max'));¶Var('d', InputBox('Noch?') + '|')|J"});
    EXPECT_TRUE(r.ranToEnd());
    EXPECT_EQ(r.var("a"), "7");
    EXPECT_EQ(r.var("b"), "1");
    EXPECT_EQ(r.var("c"), "Erika");
    EXPECT_EQ(r.var("d"), "|");
    ASSERT_EQ(host.shown.size(), 4);
    EXPECT_EQ(host.shown[0].title, "Frage");
    EXPECT_EQ(host.shown[0].buttons, Buttons::YesNoCancel);
    EXPECT_EQ(host.shown[0].icon, Icon::Warning);
    EXPECT_EQ(host.shown[1].buttons, Buttons::Ok);
    EXPECT_EQ(host.shown[2].kind, "text");
    EXPECT_EQ(host.shown[2].initial, "Max");
}

TEST(ExternalFunctionInProcess, JumpsFromCodeInAMacroAimOnlyAtTheScriptsOwnLabels)
{
    LocaleGuard german(QLocale::German);
    QTemporaryDir dir;
    const QString macro = dir.filePath(QStringLiteral("m.vlm"));
    writeFile(macro, "^M\r\n19\tStart\r\n53\t||Var('innen', GeheZu('Innen'))|J\r\n45\t\r\n19\tInnen\r\n45\t\r\n");
    ScriptedHost host;
    ScriptRun r(host);
    r.run({QStringLiteral("53\tStart|") + macro + QStringLiteral("||D"), "22\tzeilen=[innen]"});
    EXPECT_TRUE(r.ranToEnd());
    EXPECT_EQ(r.var("zeilen"), "Falsch");
    // The macro's lines are gone again.
    EXPECT_EQ(r.ip.script.LineCount(), 3);
    EXPECT_TRUE(host.shown.isEmpty());
}

TEST(ExternalFunctionInProcess, AStopInsideAMacroTakesItsLinesAwayBeforeTheEditorTouchesTheScript)
{
    QTemporaryDir dir;
    const QString macro = dir.filePath(QStringLiteral("m.vlm"));
    writeFile(macro, "^M\r\n19\tWarten\r\n22\tim=1\r\n31\tP'20'\r\n22\tnie=1\r\n45\t\r\n");
    ScriptedHost host;
    ScriptRun r(host);
    // As in the editor: a stop pauses the run, then the user's edit comes at once.
    r.ip.endsProgramOnStop = false;
    ScriptLine edit;
    edit.Code = Cmd::Kommentar;
    edit.Params = QStringLiteral("vom Benutzer");
    int linesAtStop = -1;
    QTimer::singleShot(200, &r.ip, [&] {
        r.ip.StopRun(-1);
        linesAtStop = r.ip.script.LineCount();
        r.ip.script.appendLine(edit);
    });
    r.run({QStringLiteral("53\tWarten|") + macro + QStringLiteral("||D")});
    EXPECT_EQ(r.var("im"), "1");
    EXPECT_EQ(r.var("nie"), "");
    EXPECT_EQ(linesAtStop, 2);
    ASSERT_EQ(r.ip.script.LineCount(), 3);
    EXPECT_EQ(r.ip.script.line(2).Params, "vom Benutzer");
}

TEST(ExternalFunctionInProcess, ANewRunReadsTheMacroFileAgain)
{
    QTemporaryDir dir;
    const QString macro = dir.filePath(QStringLiteral("m.vlm"));
    const QString call = QStringLiteral("53\tF|") + macro + QStringLiteral("||D");
    ScriptedHost host;
    ScriptRun r(host);
    r.ip.endsProgramOnStop = false;
    writeFile(macro, "^M\r\n19\tF\r\n22\tv=alt\r\n45\t\r\n");
    r.run({call});
    EXPECT_EQ(r.var("v"), "alt");
    writeFile(macro, "^M\r\n19\tF\r\n22\tv=neu\r\n45\t\r\n");
    r.run({call});
    EXPECT_EQ(r.var("v"), "neu");
    EXPECT_TRUE(host.shown.isEmpty());
}
