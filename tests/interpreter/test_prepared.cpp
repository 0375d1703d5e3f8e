// Prepared lines: a planned expansion must give exactly what the full scan gives, placeholders
// with effects must act once, and a changed script must never run from stale preparations.
#include "interpreter/interpreter.h"
#include "platform/host.h"
#include "script_builder.h"
#include "test_util.h"

#include <gtest/gtest.h>

using namespace velmo;
using velmo::test::makeScript;

namespace {

class Prepared : public ::testing::Test {
protected:
    ScriptedHost host;
    Interpreter ip{&host};
    velmo::test::LocaleGuard locale{QLocale::German};

    void SetUp() override
    {
        const std::pair<const char *, const char *> vars[] = {
            {"A", "Alpha"},   {"B", "beta"},      {"I", "3"},       {"V3", "drei"},  {"N", "12,5"},
            {"BR", "x[A]y"},  {"OPEN", "a[b"},    {"CLOSE", "c]d"}, {"MEIN WERT", "mw"},
            {"T", "Velmo"},   {"EMPTY", ""},      {"NAME", "A"},    {"RAWV", "r[B]"},  {"FMT", "§000"},
            {"LI", "Links"},
        };
        for (const auto &[name, value] : vars)
            ip.SetVariable(QString::fromUtf8(name), QString::fromUtf8(value));
    }

    QString full(const QString &text)
    {
        QString t = text;
        ip.ExpandPlaceholders(t);
        return t;
    }
    QString planned(const QString &text)
    {
        QString t;
        ip.ExpandPrepared(PlanExpansion(text), t);
        return t;
    }
};

TEST_F(Prepared, PlanGivesWhatTheFullScanGives)
{
    const char *texts[] = {
        "", "ohne Platzhalter", "[A]", "x[A]y[B]z", "[a] [ a ]", "[A ]", "[MEIN WERT]", "[unbekannt]", "[]",
        "[V[I]]", "[[NAME]]", "[Links 3,[T]]-[I]-[Rechts 2,[T]]", "[Rechne ([I]*3+[I])/2-1]", "[Rechne [N]*2]",
        "[Mitte 2,3,[A]]", "[HEX4 255]", "[Bin [I]]", "[Pi]", "[ASCII 65][ASCII [Rechne 60+[I]]]",
        "[BR]", "[OPEN]]", "[CLOSE]", "[A][BR][B]", "[RAWV$]", "[A$]", "[I§000]", "[N§0,00]",
        "a]b[A]", "[A]]x[B]", "[[A]", "[A[B", "x[y[A]z", "[ungeschlossen", "^M[A]^t", "^^M", "[Links 2,^T[A]]",
        "[EMPTY]", "[Datei.Irgendwas]", "[OLEOBJEKT.X]", "[Anzeige.Unbekannt]", "[Links 99,[A]]",
        "[Rechne 1/0]", "[Links x,[A]]", "[Rechne [I][FMT]]", "[ Links 2,[A]]", "[Links  [I] , [A] ]", "[Pi ]",
        "[Pi [A]]", "[Anzeige.Links 2,[A]]", "[[LI] 2,[A]]", "[Links 2,[A]§X]", "[Links§ 2,[A]]",
        "[Links 3,[A]$]", "[A[B$]][C]", "[EMPTY[Links 3,[A]$]][B]", "[Links 3,[RAWV$]]", "[Rechne [I]$][A]", "[[Rechne 1+] ][[", "[[[Rechne 1+$[]]]]", "[[Links 1,[A]] 2]",
    };
    for (const char *t : texts) {
        const QString text = QString::fromUtf8(t);
        EXPECT_EQ(planned(text), full(text)) << t;
    }
}

TEST_F(Prepared, SeesChangedValuesAndNewVariables)
{
    const ExpansionPlan plan = PlanExpansion(QStringLiteral("[NEU]-[A]-[V[I]]"));
    QString out;
    ip.ExpandPrepared(plan, out);
    EXPECT_EQ(out, u"-Alpha-drei");
    ip.SetVariable(QStringLiteral("NEU"), QStringLiteral("da"));
    ip.SetVariable(QStringLiteral("a"), QStringLiteral("Anders"));
    ip.SetVariable(QStringLiteral("I"), QStringLiteral("4"));
    ip.SetVariable(QStringLiteral("V4"), QStringLiteral("vier"));
    ip.ExpandPrepared(plan, out);
    EXPECT_EQ(out, u"da-Anders-vier");
    // A cleared store moves the variables; the plan must find them anew.
    ip.variables.clear();
    ip.SetVariable(QStringLiteral("Z"), QStringLiteral("1"));
    ip.SetVariable(QStringLiteral("A"), QStringLiteral("neu"));
    ip.ExpandPrepared(plan, out);
    EXPECT_EQ(out, u"-neu-");
    ip.SetVariable(QStringLiteral("BR"), QStringLiteral("[A]!"));
    ip.ExpandPrepared(PlanExpansion(QStringLiteral("[BR]")), out);
    EXPECT_EQ(out, u"neu!");
}

// A dialog placeholder next to planned ones: shown once, whatever came before it.
TEST_F(Prepared, PlaceholderWithEffectActsOnce)
{
    host.queueChoice(QStringLiteral("/tmp"));
    QString out;
    ip.ExpandPrepared(PlanExpansion(QStringLiteral("[A]:[Verzeichniswahl Wo[I]?;/]:[B]")), out);
    EXPECT_EQ(out, u"Alpha:/tmp:beta");
    EXPECT_EQ(host.shown.size(), 1);

    // The same with the name of the dialog placeholder built from a variable.
    ip.SetVariable(QStringLiteral("W"), QStringLiteral("Verzeichniswahl"));
    host.queueChoice(QStringLiteral("/var"));
    ip.ExpandPrepared(PlanExpansion(QStringLiteral("[Links 2,[A]][[W] Wohin?;/]")), out);
    EXPECT_EQ(out, u"Al/var");
    EXPECT_EQ(host.shown.size(), 2);
}

// Lines changed between runs (as the editor does) run as they now read.
TEST(PreparedScript, ChangedLinesRunAsTheyNowRead)
{
    ScriptedHost host;
    Interpreter ip(&host);
    ip.setCommandTable(CoreCommandTable());
    ip.endsProgramOnStop = false;
    ip.script = makeScript({"22\tX=1", "33\t|Z'I'S'1'E'3'", "22\tX=[X]a", "34\t"});
    ip.run();
    EXPECT_EQ(ip.GetVariable(QStringLiteral("X")), u"1aaa");

    ip.script.editLine(2).Params = QStringLiteral("X=[X]b");
    ip.run();
    EXPECT_EQ(ip.GetVariable(QStringLiteral("X")), u"1bbb");

    ip.script.insertLine(3, {22, QStringLiteral("Y=[X]"), 0});
    ip.script.editLine(1).Params = QStringLiteral("|Z'I'S'1'E'2'");
    ip.run();
    EXPECT_EQ(ip.GetVariable(QStringLiteral("X")), u"1bb");
    EXPECT_EQ(ip.GetVariable(QStringLiteral("Y")), u"1bb");

    // A line that becomes commented out ends the loop's block early: the loop end moves.
    ip.script.removeLine(3);
    ip.script.editLine(3).Code = 1;
    ip.script.appendLine({34, QString(), 0});
    ip.run();
    EXPECT_EQ(ip.GetVariable(QStringLiteral("X")), u"1bb");

    // A whole new script in the same interpreter.
    ip.script = makeScript({"22\tX=neu", "29\t[X]=neu|", "22\tX=gleich", "18\t"});
    ip.run();
    EXPECT_EQ(ip.GetVariable(QStringLiteral("X")), u"gleich");
}

// "Setze" keeps its special names, raw values and options when run from its prepared form.
TEST(PreparedScript, SetzeKeepsSpecialNamesRawValuesAndOptions)
{
    ScriptedHost host;
    Interpreter ip(&host);
    ip.setCommandTable(CoreCommandTable());
    ip.endsProgramOnStop = false;
    ip.script = makeScript({"22\tA=wert", "22\tR$=[A]¶x", "22\tU=[A]¶x|U", "22\tantwort=7", "22\tN[A]=[A]",
                            "22\t  leer  =1"});
    ip.run();
    EXPECT_EQ(ip.GetVariable(QStringLiteral("R$")), u"[A]¶x");
    EXPECT_EQ(ip.GetVariable(QStringLiteral("U")), u"WERT\r\nX");
    EXPECT_EQ(ip.state.LastAnswer, 7);
    EXPECT_FALSE(ip.variables.contains(QStringLiteral("ANTWORT")));
    EXPECT_EQ(ip.GetVariable(QStringLiteral("NWERT")), u"wert");
    EXPECT_EQ(ip.GetVariable(QStringLiteral("LEER")), u"1");
}

} // namespace
