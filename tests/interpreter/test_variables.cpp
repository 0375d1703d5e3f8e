// Variables: names and values in the store, "Setze" with its options, "Variablen" with its
// actions and exceptions, and the writable special names that need no desktop.
#include "interpreter/interpreter.h"
#include "interpreter/variable_commands.h"
#include "platform/host.h"
#include "test_util.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velmo;
using velmo::test::LocaleGuard;

namespace {

// Holds one scripted host and an interpreter over it. setze and variablen call the command
// handlers directly with a line counter of 0, outside any run, so each test sees only what one
// handler does to the store and the host.
class Variables : public ::testing::Test {
protected:
    ScriptedHost host;
    Interpreter ip{&host};

    void setze(const QString &params)
    {
        QString p = params;
        int line = 0;
        Exec exec{p, line};
        ExecSetze(ip, exec);
    }
    void variablen(const QString &params)
    {
        QString p = params;
        int line = 0;
        Exec exec{p, line};
        ExecVariablen(ip, exec);
    }
    // Both go through GetVariable and SetVariable, so name trimming, upper-casing and the special
    // names apply as they do for scripts.
    QString get(const char *name) const { return ip.GetVariable(QString::fromUtf8(name)); }
    void set(const char *name, const char *value)
    {
        ip.SetVariable(QString::fromUtf8(name), QString::fromUtf8(value));
    }
    // The store as "NAME=value" pairs without the empty first pair.
    QStringList storeContents() const
    {
        QStringList pairs;
        for (const auto &pair : ip.variables.pairs()) {
            // Skips the unnamed first pair so that an emptied store compares equal to an empty
            // list.
            if (!pair.name.isEmpty())
                pairs << pair.name + u'=' + pair.value;
        }
        return pairs;
    }
};

TEST_F(Variables, NamesAreTrimmedOnSetAndUpperCasedOnRead)
{
    set("  mY vaR  ", "v");
    // "  mY vaR  " was stored as "MY VAR", so a read in any case finds it once the reader
    // upper-cases the name.
    EXPECT_EQ(get("my var"), u"v");
    EXPECT_EQ(get("MY VAR"), u"v");
    EXPECT_EQ(get(" my var"), u""); // reading does not trim
    set("straße", "s");
    EXPECT_EQ(get("STRAßE"), u"s"); // "ß" keeps its length
    // Only trimmed, upper-cased names reach the store.
    EXPECT_EQ(storeContents(), (QStringList{QStringLiteral("MY VAR=v"), QStringLiteral("STRAßE=s")}));
    EXPECT_EQ(get("never"), u"");
}

TEST_F(Variables, IncrementVariable)
{
    LocaleGuard german(QLocale::German);
    // A missing name yields 0 and is not created by the attempt.
    EXPECT_EQ(ip.IncrementVariable(QStringLiteral("missing"), 1), 0);
    EXPECT_FALSE(ip.variables.contains(QStringLiteral("MISSING")));
    set("I", "1,5");
    EXPECT_EQ(ip.IncrementVariable(QStringLiteral("i"), 1), 2.5);
    EXPECT_EQ(get("I"), u"2,5");
    EXPECT_EQ(ip.IncrementVariable(QStringLiteral("I"), -3), -0.5);
    EXPECT_EQ(get("I"), u"-0,5");
}

// Each case starts from B=5, N=7 and Y=abc. For example, "X=[B]1|" expands [B] to 5 and stores
// "51". "Y=def|UA" upper-cases to DEF and then appends it to abc. "X=1/4|C" computes 0.25 and
// writes it with the German comma.
TEST_F(Variables, SetzeOptions)
{
    LocaleGuard german(QLocale::German);
    struct Case {
        const char *params;
        const char *name;
        const char *expected;
    };
    const Case cases[] = {
        {"X=abc|U", "X", "ABC"},
        {"X=AbC|L", "X", "abc"},
        {"X=AbC|LU", "X", "ABC"},                 // U wins over L
        {"X=abc|u", "X", "abc"},                  // only capital letters count
        {"X=C:\\a|B", "X", "C:\\a/"},
        {"X=C:\\a\\|B", "X", "C:\\a\\"},
        {"X=|B", "X", "/"},
        {"X=a\\\\|R", "X", "a\\"},                // one separator only
        {"X=a/|R", "X", "a"},
        {"X=/p/q/f.txt|P", "X", "/p/q/"},
        {"X=C:f.txt|P", "X", "C:"},
        {"X=/p/q/f.txt|F", "X", "f.txt"},
        {"X=f.tar.gz|X", "X", "f.tar"},
        {"X=ohne|X", "X", "ohne"},
        {"X=/p/q/f.txt|FX", "X", "f"},
        {"X=  a b  |T", "X", "a b"},
        {"X= v|", "X", " v"},                     // the value keeps its blanks
        {"X=1+2*3|C", "X", "7"},
        {"X=1/4|C", "X", "0,25"},
        {"X=\"a=A|C", "X", "-1"},
        {"X=|C", "X", "0"},
        {"X=\u201A|O", "X", "\u00E9"},            // OEM 130 is "é"
        {"X=a¶b|", "X", "a\r\nb"},
        {"X=[B]1|", "X", "51"},
        {"X=a|b|", "X", "a|b"},                   // options after the last "|"
        {"X$=[B]¶|", "X$", "[B]¶"},               // raw: neither expanded nor converted
        {"[N]=q|", "7", "q"},                     // the name may come from a variable
        {"Y=def|A", "Y", "abcdef"},
        {"Y=def|UA", "Y", "abcDEF"},              // U comes before A
        {"Variable=|", "Variable", ""},
    };
    for (const Case &c : cases) {
        // The store is cleared before each case so that an X left by the previous case cannot pass
        // for the expected value.
        ip.variables.clear();
        set("B", "5");
        set("N", "7");
        set("Y", "abc");
        // The option letters come after the last "|". Everything before it is the assignment.
        setze(QString::fromUtf8(c.params));
        EXPECT_EQ(get(c.name), QString::fromUtf8(c.expected)) << c.params;
    }
}

TEST_F(Variables, SetzeAppendsToItsOwnValue)
{
    set("X", "a");
    // [X] expands to the old value before the write, so "a" becomes "a1" and then "a11". The A
    // option on "x=2" appends, which gives "a112".
    setze(QStringLiteral("X=[X]1|"));
    setze(QStringLiteral("X=[X]1|"));
    EXPECT_EQ(get("X"), u"a11");
    setze(QStringLiteral("x=2|A"));
    EXPECT_EQ(get("X"), u"a112");
}

// A's value names A itself, so expanding [A] never settles. The handler shows one "Fehler!" box
// and sets StopRequested instead of writing B.
TEST_F(Variables, SetzeOnSelfReferenceStopsTheRun)
{
    set("A", "[A]");
    setze(QStringLiteral("B=[A]|"));
    EXPECT_TRUE(ip.state.StopRequested);
    ASSERT_EQ(host.shown.size(), 1);
    EXPECT_EQ(host.shown[0].title, u"Fehler!");
}

// Each case starts with X=1, Y=2 and Z=3 and no saved copy. It checks the store afterwards and the
// saved copy as NAME=value pairs. For example, "SA'Z'" copies all three and keeps only Z.
// "TQ'X'Z'Z'" exchanges the values of X and Z.
TEST_F(Variables, VariablenActions)
{
    struct Case {
        const char *options;
        const char *storeAfter;
        const char *savedAfter; // "-" when no copy
    };
    const Case cases[] = {
        {"L", "", "-"},
        {"", "X=1,Y=2,Z=3", "-"},
        {"LA'X,Y'", "X=1,Y=2", "-"},
        {"LA' y , Q '", "Y=2,Q=", "-"},  // names trimmed; a missing one comes back empty
        {"S", "", "X=1,Y=2,Z=3"},
        {"SA'Z'", "Z=3", "X=1,Y=2,Z=3"},
        {"W", "X=1,Y=2,Z=3", "-"},       // nothing saved: nothing happens
        {"WA'X'", "X=1,Y=2,Z=3", "-"},
        {"LA'X'S", "", "X=1"},           // the second action runs at the end, without exceptions
        {"LS", "", "X=1,Y=2,Z=3"},       // only the last remembered action runs
        {"TQ'X'Z'Z'", "X=3,Y=2,Z=1", "-"},
        {"TQ'X'", "X=1,Y=2,Z=3", "-"},   // both names are needed
        {"Q'X'Z'Y'", "X=1,Y=2,Z=3", "-"}, // and T
    };
    for (const Case &c : cases) {
        ip.variables.clear();
        // The copy is reset as well as the store, so a "-" expectation really means that this case
        // made no copy.
        ip.SavedVariables.reset();
        set("X", "1");
        set("Y", "2");
        set("Z", "3");
        variablen(QString::fromUtf8(c.options));
        EXPECT_EQ(storeContents().join(u','), QString::fromUtf8(c.storeAfter)) << c.options;
        QStringList saved;
        // The saved copy is listed the same way storeContents lists the store.
        if (ip.SavedVariables) {
            for (const auto &pair : ip.SavedVariables->pairs()) {
                if (!pair.name.isEmpty())
                    saved << pair.name + u'=' + pair.value;
            }
        }
        EXPECT_EQ(ip.SavedVariables ? saved.join(u',') : QStringLiteral("-"), QString::fromUtf8(c.savedAfter))
            << c.options;
    }
}

// The store is saved with only X, Y is set afterwards, and W with the exception Y restores X while
// keeping Y=neu. The copy is used up by the restore.
TEST_F(Variables, VariablenSaveAndRestore)
{
    set("X", "1");
    variablen(QStringLiteral("S"));
    set("Y", "neu");
    variablen(QStringLiteral("WA'Y'"));
    EXPECT_EQ(storeContents(), (QStringList{QStringLiteral("X=1"), QStringLiteral("Y=neu")}));
    EXPECT_FALSE(ip.SavedVariables.has_value());

    // A saved empty store counts as no copy: W keeps the current variables.
    ip.variables.clear();
    variablen(QStringLiteral("S"));
    set("Z", "z");
    variablen(QStringLiteral("W"));
    EXPECT_EQ(storeContents(), QStringList{QStringLiteral("Z=z")});
}

TEST_F(Variables, AnswerIsClampedAsWritten)
{
    // The value is computed first, so "1+1" gives 2. Values above 7 and below 0 both become 7, and
    // 0 stays 0 with an empty text.
    for (const auto &[value, answer, text] : std::initializer_list<std::tuple<const char *, int, const char *>>{
             {"9", 7, "Nein"},
             {"-1", 7, "Nein"},
             {"0", 0, ""},
             {"3", 3, "Beenden"},
             {"6", 6, "Ja"},
             {"7", 7, "Nein"},
             {"1+1", 2, "Abbrechen"},
         }) {
        setze(QStringLiteral("Antwort=") + QString::fromUtf8(value) + u'|');
        EXPECT_EQ(ip.state.LastAnswer, answer) << value;
        QString shown = QStringLiteral("[Antwort] [AntwortText]");
        // AntwortText is read as the text for the current answer number: 3 reads as "Beenden", 6
        // as "Ja" and 7 as "Nein".
        ip.ExpandPlaceholders(shown);
        EXPECT_EQ(shown, QString::number(answer) + u' ' + QString::fromUtf8(text)) << value;
    }
    // Antwort goes to state.LastAnswer and never into the store.
    EXPECT_FALSE(ip.variables.contains(QStringLiteral("ANTWORT")));
}

TEST_F(Variables, SpecialNamesAreHandledNotStored)
{
    // [DDENAME] reads "Velmo" until a script names another topic.
    EXPECT_EQ(ip.DdeName, u"Velmo");
    // "DDE" sets what the server offers; [DDE] keeps what arrived.
    ip.DdeText = QStringLiteral("empfangen");
    set("DDE", "daten");
    set("DDENAME", "Thema");
    EXPECT_EQ(ip.DdeItem, u"daten");
    EXPECT_EQ(ip.DdeText, u"empfangen");
    EXPECT_EQ(ip.DdeName, u"Thema");

    set("Multimedia", "play x");
    // With no device open, "play x" fails: the answer is empty and the error text is not, so the
    // joined string starts with "|" and runs past it.
    QString media = QStringLiteral("[MULTIMEDIA]|[MULTIMEDIAFEHLER]");
    ip.ExpandPlaceholders(media);
    EXPECT_TRUE(media.startsWith(u"|"));
    EXPECT_GT(media.size(), 1);

    // Each of these names is taken by the interpreter and nothing is stored, even with no desktop
    // composed.
    for (const char *handled : {"OLEOBJEKT", "OLEOBJEKT.Farbe", "Anzeige.Element OK", "Anzeige.Element.Text OK",
                                ".ELEMENT", "Drucker.Kopien", "Drucker.Ausrichtung", "BildSpeichern %CLIP%",
                                "Clipboard", "Bildschirm.MausX"})
        set(handled, "1");
    // Nothing from the loop above reached the store.
    EXPECT_EQ(storeContents(), QStringList());

    // Printer names that cannot be written are ordinary variables.
    set("Drucker.Name", "x");
    set("Anzeige.Taste", "y");
    EXPECT_EQ(storeContents(), (QStringList{QStringLiteral("DRUCKER.NAME=x"), QStringLiteral("ANZEIGE.TASTE=y")}));
}

TEST_F(Variables, CurrentFolder)
{
    QTemporaryDir dir;
    const QString old = QDir::currentPath();
    set("Pfad", dir.path().toUtf8().constData());
    // The paths are compared in canonical form because the temporary folder's path may pass
    // through a symbolic link.
    EXPECT_EQ(QDir::currentPath(), QDir(dir.path()).canonicalPath());
    set("AKTPFAD", "/gibt/es/nicht");
    EXPECT_EQ(QDir::currentPath(), QDir(dir.path()).canonicalPath());
    // Restores the process-wide current folder before the temporary folder is removed.
    QDir::setCurrent(old);
}

TEST_F(Variables, DiallingReportsMissingDialer)
{
    set("NummerWählen", "0123, Amt");
    ASSERT_EQ(host.shown.size(), 1);
    EXPECT_TRUE(host.shown[0].text.startsWith(u"Keine Wählanwendung gefunden.")) << qPrintable(host.shown[0].text);
    EXPECT_TRUE(host.shown[0].title.endsWith(u"Fehler beim Wählen"));

    host.shown.clear();
    // With ErrorDisplay off, the same failure shows nothing, and the name is still not stored as a
    // variable.
    ip.state.ErrorDisplay = false;
    set("NummerWählen", "0123");
    EXPECT_TRUE(host.shown.isEmpty());
    EXPECT_FALSE(ip.variables.contains(QStringLiteral("NUMMERWÄHLEN")));
}

TEST(CoreCommands, TableHoldsSetzeAndVariablen)
{
    // The core table fills only its own commands. Meldung has no entry in it.
    const CommandTable table = CoreCommandTable();
    EXPECT_EQ(table.run[Cmd::Setze], &ExecSetze);
    EXPECT_EQ(table.run[Cmd::Variablen], &ExecVariablen);
    EXPECT_EQ(table.run[Cmd::Meldung], nullptr);
}

} // namespace
