// Placeholder expansion: the bracket algorithm, the format after "§", the text, number, file,
// program and screen placeholders, and the bound that ends a self-referencing variable.
#include "interpreter/interpreter.h"
#include "platform/host.h"
#include "script_builder.h"
#include "test_util.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <optional>

using namespace velmo;
using velmo::test::LocaleGuard;

using velmo::test::CurrentDirGuard;
using velmo::test::EnvGuard;
using velmo::test::makeScript;

namespace {

// A desktop with fixed answers that records what the interpreter does to it.
class FakeDesktop : public Desktop {
public:
    bool available() const override { return true; }
    QString clipboardText() const override { return clipboard; }
    void setClipboardText(const QString &text) override { clipboard = text; }
    QSize screenSize() const override { return {1920, 1080}; }
    int colourDepth() const override { return depth; }
    // Encodes the point in the colour, so the pointer at (96,192) reads 96192 and a test can tell
    // which point was asked.
    long pixelColour(QPoint p) const override { return p.x() * 1000 + p.y(); }
    QPoint pointerPosition() const override { return pointer; }
    void setPointerPosition(QPoint p) override { pointer = p; }
    int mouseButtons() const override { return 5; }
    // Only the button is recorded; the two flags are ignored.
    void clickMouse(int button, bool, bool) override { clicked = button; }
    int keyDown() const override { return 65; }
    int shiftState() const override { return 3; }
    // Gives 150 characters, more than the 100 that [AktFenster] is expected to return.
    QString foregroundTitle() const override { return QString(150, u'T'); }
    // Only the exact pattern text "Editor*" counts as an open window; no matching is done here.
    bool windowExists(const QString &pattern) const override { return pattern == u"Editor*"; }
    QStringList screenFonts() const override { return {QStringLiteral("Alpha"), QStringLiteral("Beta")}; }

    // Written by setClipboardText and read by clipboardText, so a clipboard set through the
    // interpreter can be read back.
    QString clipboard;
    // The answer of colourDepth; a test changes it to see [Farben] follow.
    int depth = 24;
    // Starts at (96,192); setPointerPosition overwrites it.
    QPoint pointer{96, 192};
    // The last button passed to clickMouse, or 0 before any click.
    int clicked = 0;
};

// host is declared before ip, so it is built first and destroyed last, and the interpreter can
// hold its address for the whole test.
class Placeholders : public ::testing::Test {
protected:
    ScriptedHost host;
    Interpreter ip{&host};

    // Takes the text by value, lets ExpandPlaceholders change that copy in place and returns it,
    // so callers can pass temporaries.
    QString expand(QString text, bool noDialogs = false)
    {
        ip.ExpandPlaceholders(text, noDialogs);
        return text;
    }
    // Stores through SetVariable, so names follow the interpreter's own rules, such as
    // case-blindness and special names.
    void set(const char *name, const QString &value) { ip.SetVariable(QString::fromUtf8(name), value); }

    struct Case {
        const char *input;
        const char *expected;
    };
    // Compares each input with its expected text and prints the input on failure.
    void expectCases(std::initializer_list<Case> cases)
    {
        for (const Case &c : cases)
            EXPECT_EQ(expand(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected)) << "input: " << c.input;
    }
};

// A holds a placeholder, and A$ holds the same text under a raw name. OPEN$ and CLOSE each hold
// half a bracket pair, and "5" is a name produced by another value.
TEST_F(Placeholders, BracketAlgorithm)
{
    set("A", QStringLiteral("[B]"));
    set("B", QStringLiteral("5"));
    set("A$", QStringLiteral("[B]"));
    set("N", QStringLiteral("3"));
    set("MY VAR", QStringLiteral("mine"));
    set("OPEN$", QStringLiteral("[B"));
    set("CLOSE", QStringLiteral("x]"));
    set("5", QStringLiteral("five"));
    set("LEER", QString());
    // "^M" becomes CR LF, "^t" a tab and "^e" ESC. In "^^M" the first "^" stays and the following
    // pair expands, and "^x" is left alone. Unknown names and "[]" give empty text, and an empty
    // format after "§" leaves the value as it is.
    expectCases({
        {"no brackets at all", "no brackets at all"},
        {"a^Mb^tc^e^^M^x", "a\r\nb\tc\x1b^\r\n^x"},
        {"[NEVERSET]", ""},
        {"lone [B without close", "lone [B without close"},
        {"[A]", "5"},                       // a value is scanned again
        {"[a]", "5"},                       // names are case-blind
        {"[A$]", "[B]"},                    // raw: inserted as it is
        {"x[A$]y[B]", "x[B]y5"},            // scanning goes on after the raw value
        {"[Links [N],Hallo Welt]", "Hal"},  // innermost pair first
        {"[[B]]", "five"},                  // the inner result names a variable
        {"[my var  ]", "mine"},             // right-trimmed
        {"[ B]", ""},                       // the key keeps its leading blank
        {"a]b[B]", "a]b[B]"},               // an unmatched "]" ends everything
        {"[B] ] [B]", "5 ] [B]"},
        {"[B]]", "5]"},
        {"[OPEN$]]", "5"},                  // a "[" inside a raw value still pairs
        {"[CLOSE][B]", "x][B]"},            // a "]" from a value is unmatched: the end
        {"[LEER]|[B]", "|5"},
        {"[]", ""},
        {"[B§]", "5"}});
}

// Looking on (the editor's variables window): what would act stays as written, everything
// around it expands as usual, and nothing is shown, made or moved on.
TEST_F(Placeholders, QuietExpansionNeverActs)
{
    set("B", QStringLiteral("5"));
    set("T", QStringLiteral("[TempDatei]"));
    set("A", QStringLiteral("[B]"));
    // ExpandQuietly leaves placeholders that would make a file or open a dialog as written, also
    // when they come from a value. It still expands what surrounds them, so "[Links
    // 3,[TempDatei]]" takes three characters of the kept text.
    const struct {
        const char *input;
        const char *expected;
    } cases[] = {
        {"[TempDatei]", "[TempDatei]"},
        {"[T]", "[TempDatei]"},                 // also inside a value
        {"[Links 3,[TempDatei]]", "[Te"},       // the pure part around it still works
        {"[Verzeichniswahl Wohin?]-[B]", "[Verzeichniswahl Wohin?]-5"},
        {"[Farbwahl]", "[Farbwahl]"},
        {"[Dateien]", "[Dateien]"},
        {"[A]/[Rechne [B]*2]", "5/10"},
        {"[TempDatei]]", "[TempDatei]]"},
    };
    for (const auto &c : cases) {
        QString text = QString::fromUtf8(c.input);
        ip.ExpandQuietly(text);
        EXPECT_EQ(text, QString::fromUtf8(c.expected)) << c.input;
    }
    // Nothing was shown and no temporary file was handed out.
    EXPECT_TRUE(host.shown.isEmpty());
    EXPECT_TRUE(ip.TempFileHandedOut.isEmpty());
}

// Datum is kept as a variable and GetVariable finds it under any case, yet the placeholder answers
// with the system value.
TEST_F(Placeholders, SystemNamesWinOverVariables)
{
    set("Datum", QStringLiteral("mine"));
    EXPECT_EQ(ip.GetVariable(QStringLiteral("DATUM")), u"mine");
    EXPECT_NE(expand(QStringLiteral("[Datum]")), u"mine");
    // A printer name that cannot be written is stored, but the placeholder answers instead.
    set("Drucker.Name", QStringLiteral("mine"));
    EXPECT_EQ(expand(QStringLiteral("[Drucker.Name]")), u"");
}

// Sets German settings, an answer of 4 and a command line with a double blank.
TEST_F(Placeholders, TextAndNumbers)
{
    LocaleGuard german(QLocale::German);
    ip.state.LastAnswer = 4;
    ip.script.header.CommandLine = QStringLiteral("a b  d");
    // In "a b  d" the double blank makes an empty third word; a number past the end gives the last
    // word, and 0 or no number gives empty text. Out-of-range counts are clipped. The count is
    // calculated, and the text runs to the closing bracket, commas included. ASCII takes the code
    // modulo 256 (321 - 256 = 65). Hex works on 32 bits, and a digit count keeps the lowest digits
    // (4095 is FFF, so Hex2 gives FF). Bin without a count writes 16 digits.
    expectCases({
        {"[Links 3,Hallo]", "Hal"},
        {"[Links 0,Hallo]", ""},
        {"[Links 9,Hallo]", "Hallo"},
        {"[Links -1,Hallo]", ""},
        {"[Links 2, Hallo]", " H"},
        {"[Rechts 2,Hallo]", "lo"},
        {"[Mitte 2,3,Hallo]", "all"},
        {"[Mitte 4,9,Hallo]", "lo"},
        {"[Mitte 9,2,Hallo]", ""},
        {"[Mitte 0,2,Hallo]", ""},
        {"[Mitte 2,Hallo]", "allo"},
        {"[Links 1+1,a,b]", "a,"},
        {"[ASCII 65]", "A"},
        {"[ASCII 321]", "A"},
        {"[ASCII 128]", "€"},
        {"[Hex 255]", "FF"},
        {"[Hex4 255]", "00FF"},
        {"[hex2 4095]", "FF"},
        {"[Hex -1]", "FFFFFFFF"},
        {"[Hex 99999999999]", ""},
        {"[Oct 8]", "10"},
        {"[Oct3 8]", "010"},
        {"[Bin4 5]", "0101"},
        {"[Bin 5]", "0000000000000101"},
        {"[Bin8 -1]", "11111111"},
        {"[HEX9 1]", ""}, // not a placeholder: a variable of that name
        {"[Rechne 1+2]", "3"},
        {"[Rechne 1/4]", "0,25"},
        {"[Rechne \"abc=ABC]", "-1"},
        {"[Antwort]", "4"},
        {"[AntwortText]", "Wiederholen"},
        {"[CmdLine]", "a b  d"},
        {"[CmdPara 1]", "a"},
        {"[CmdPara 2]", "b"},
        {"[CmdPara 3]", ""}, // two blanks make an empty word
        {"[CmdPara 4]", "d"},
        {"[CmdPara 9]", "d"},
        {"[CmdPara 0]", ""},
        {"[CmdPara]", ""},
        {"[ImEditor]", "0"},
        {"[WinNT]", "Wahr"},
        {"[GRADINRAD]", "0,017453292"}});
    // Only the leading digits are checked, so the written length may vary.
    EXPECT_TRUE(expand(QStringLiteral("[Pi]")).startsWith(u"3,14159265"));
    // Both version texts are checked by shape only: WinVersion uses the German separator, while
    // APPVERSION uses dots.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+,\\d+$")).match(expand(QStringLiteral("[WinVersion]"))).hasMatch());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+$")).match(expand(QStringLiteral("[APPVERSION]"))).hasMatch());
    // The editor flag turns [ImEditor] from 0 into -1.
    ip.inEditor = true;
    EXPECT_EQ(expand(QStringLiteral("[ImEditor]")), u"-1");

    // Under English, numbers use "." and the truth text changes from Wahr to True.
    LocaleGuard english(QLocale::English);
    EXPECT_EQ(expand(QStringLiteral("[Rechne 1/4]")), u"0.25");
    EXPECT_EQ(expand(QStringLiteral("[WinNT]")), u"True");
}

TEST_F(Placeholders, DateAndTime)
{
    // Writes day, month and year without leading zeros, the form [Datum] is expected to give.
    const auto dateText = [] {
        const QDate d = QDate::currentDate();
        return QStringLiteral("%1.%2.%3").arg(d.day()).arg(d.month()).arg(d.year());
    };
    // The date is taken before and after the expansion, so a day change in between still passes.
    const QString before = dateText();
    const QString date = expand(QStringLiteral("[Datum]"));
    EXPECT_TRUE(date == before || date == dateText());
    // A format after "§" applies to the date; only the year is compared.
    EXPECT_EQ(expand(QStringLiteral("[Datum§yyyy]")).toInt(), QDate::currentDate().year());
    const auto matches = [](const char *pattern, const QString &text) {
        return QRegularExpression(QString::fromUtf8(pattern)).match(text).hasMatch();
    };
    EXPECT_TRUE(matches("^\\d\\d:\\d\\d:\\d\\d$", expand(QStringLiteral("[Zeit]"))));
    EXPECT_TRUE(matches("^\\d\\d\\.\\d\\d$", expand(QStringLiteral("[Zeit§hh.nn]"))));
    EXPECT_TRUE(matches("^\\d+$", expand(QStringLiteral("[Ticks]"))));
    LocaleGuard english(QLocale::English);
    const double seconds = expand(QStringLiteral("[lfdZeit]")).toDouble();
    // The value must lie within the seconds of one day.
    EXPECT_GE(seconds, 0);
    EXPECT_LT(seconds, 86400);
}

// Each value is stored in V and written through "[V§format]", then compared with the text for the
// current language.
TEST_F(Placeholders, FormatAfterParagraphSign)
{
    struct FormatCase {
        const char *value;
        const char *format;
        const char *german;
        const char *english;
    };
    // "2.675" rounds up to 2.68, and "#.##" drops the leading zero. Sections split by ";" give the
    // negative and zero forms. A text that is neither a number nor a date stays as it is, except
    // that ">" upper-cases it.
    const FormatCase cases[] = {
        {"1234,5", "#,0.00", "1.234,50", ""},
        {"1234.5", "#,0.00", "1.234,50", "1,234.50"},
        {"5", "0.00", "5,00", "5.00"},
        {"2.675", "0.00", "2,68", "2.68"},
        {"3", "000", "003", "003"},
        {"0.5", "0%", "50%", "50%"},
        {"0.5", "#.##", ",5", ".5"},
        {"-5", "0.0", "-5,0", "-5.0"},
        {"-5", "0;(0)", "(5)", "(5)"},
        {"0", "0;-0;null", "null", "null"},
        {"12345", "0.00E+00", "1,23E+04", "1.23E+04"},
        {"1234567", "#,##0", "1.234.567", "1,234,567"},
        {"7", "0 \"Stück\"", "7 Stück", "7 Stück"},
        {"1.3.2004", "dd.mm.yyyy", "01.03.2004", "01.03.2004"},
        {"1.3.2004", "d. mmmm yyyy", "1. März 2004", "1. March 2004"},
        {"2004-03-01 13:05:09", "hh:mm:ss", "13:05:09", "13:05:09"},
        {"13:05:09", "h:nn", "13:05", "13:05"},
        {"13:05:09", "hh:mm AM/PM", "01:05 PM", "01:05 PM"},
        {"abc", "0.00", "abc", "abc"},     // not a number: left as it is
        {"abc", "dd.mm.yyyy", "abc", "abc"},
        {"abc", ">", "ABC", "ABC"},
        {"5", "Yes/No", "Ja", "Yes"},
        {"5", "Fixed", "5,00", "5.00"},
    };
    for (const QLocale::Language language : {QLocale::German, QLocale::English}) {
        LocaleGuard locale(language);
        for (const FormatCase &c : cases) {
            const char *expected = language == QLocale::German ? c.german : c.english;
            // An empty expectation means the case is not run in this language; only the first case
            // has one, for English.
            if (!*expected)
                continue;
            set("V", QString::fromUtf8(c.value));
            // The language name is printed so a failure shows which setting broke.
            EXPECT_EQ(expand(QStringLiteral("[V§") + QString::fromUtf8(c.format) + u']'), QString::fromUtf8(expected))
                << c.value << " with " << c.format << " in " << qPrintable(QLocale::languageToString(language));
        }
    }
}

// The program's state fields and the key, mouse and popup results are set directly, then read back
// through placeholders.
TEST_F(Placeholders, ProgramStateAndEnvironment)
{
    ip.DdeText = QStringLiteral("received");
    ip.DdeName = QStringLiteral("Thema");
    ip.MultimediaResult = QStringLiteral("ok");
    ip.MultimediaError = QStringLiteral("bad");
    ip.FileEnd = true;
    ip.input.LastKeyText = QStringLiteral("q");
    ip.input.LastKeyCode = 81;
    ip.input.LastShift = 2;
    ip.input.LastMouseButton = 1;
    ip.input.LastElementId = QStringLiteral("OK");
    ip.input.PopupChoice = QStringLiteral("3");
    // [%name%] prefers the exact name, then the upper-case one, and a lower-case name finds an
    // entry that exists only in upper case; a name set nowhere gives empty text. The guards
    // restore the environment when the test ends.
    EnvGuard exact("VelmoTestVar", QStringLiteral("exact"));
    EnvGuard upper("VELMOTESTVAR", QStringLiteral("upper"));
    EnvGuard other("VELMO_ONLY_UPPER", QStringLiteral("found"));
    // An unknown Drucker. or Datei. name gives the name upper-cased without its argument, while an
    // unknown Anzeige. name gives empty text. [Farbwahl 4] with no dialog answered gives its
    // argument back.
    expectCases({
        {"[DDE]", "received"},
        {"[DDENAME]", "Thema"},
        {"[MULTIMEDIA]/[MULTIMEDIAFEHLER]", "ok/bad"},
        {"[Datei.Ende]", "-1"},
        {"[Anzeige.Taste][.TastenCode][Anzeige.Umschalt][Anzeige.UmschaltTaste]", "q8122"},
        {"[Anzeige.MausKnopf]", "1"},
        {"[Anzeige.Element]", "OK"},
        {"[Anzeige.Element OK]", ""},
        {"[PopupMenü]", "3"},
        {"[Drucker.Kopien]", ""},
        {"[Drucker.Unbekannt x]", "DRUCKER.UNBEKANNT"},
        {"[Datei.Unbekannt]", "DATEI.UNBEKANNT"},
        {"[Anzeige.Unbekannt]", ""},
        {"[Joystick.Anzahl]", "0"},
        {"[OLEOBJEKT.Name 1]", ""},
        {"[%VelmoTestVar%]", "exact"},
        {"[%VELMOTESTVAR%]", "upper"},
        {"[%velmo_only_upper%]", "found"},
        {"[%VELMO_NOT_SET_ANYWHERE%]", ""},
        {"[Farbwahl 4]", "4"},
        {"[ProgrammFür x.txt]", ""}});
    // With dialogs turned off, the colour and folder dialogs give empty text instead.
    EXPECT_EQ(expand(QStringLiteral("[Farbwahl 4]"), true), u"");
    EXPECT_EQ(expand(QStringLiteral("[Verzeichniswahl Wohin?;/tmp]"), true), u"");
}

TEST_F(Placeholders, ScreenWithoutDesktop)
{
    // The null desktop answers like a desktop whose queries fail.
    expectCases({{"[Bildschirm.Breite]", ""},
                 {"[Bildschirm.Höhe]", ""},
                 {"[Farben]", ""},
                 {"[Clipboard]", ""},
                 {"[AnzahlSchriften]", "0"},
                 {"[Schrift 1]", ""},
                 {"[Bildschirm.MausKnopf]", "0"},
                 {"[FENSTERDA *]", "0"},
                 {"[AktFenster]", ""}});
}

TEST_F(Placeholders, ScreenAndDesktopNames)
{
    LocaleGuard german(QLocale::German);
    FakeDesktop desktop;
    // The fake is a local of this test, so it is detached again at the end.
    ip.setDesktop(&desktop);
    // Positions are in millimetres: 96 pixels at 96 dpi make 25.4 mm, so the pointer at (96,192)
    // reads 25,4/50,8. The colour at the pointer is 96*1000+192 = 96192, and "25.4,50.8" names the
    // same point in millimetres. A depth of 24 gives 2^24 = 16777216 colours.
    expectCases({{"[Bildschirm.Breite]", "507,74"}, // 1919 px at 96 dpi
                 {"[Bildschirm.Höhe]", "285,49"},
                 {"[Bildschirm.Farben]", "16777216"},
                 {"[Bildschirm.MausX]/[Bildschirm.MausY]", "25,4/50,8"},
                 {"[Bildschirm.MausKnopf]", "5"},
                 {"[Bildschirm.Taste]", "65"},
                 {"[Bildschirm.UmschaltTaste]", "3"},
                 {"[Bildschirm.Farbe]", "96192"},
                 {"[Bildschirm.Farbe 25.4,50.8]", "96192"},
                 {"[FENSTERDA Editor*]", "1"},
                 {"[FENSTERDA Other]", "0"},
                 {"[Schrift 2]", "Beta"},
                 {"[Schrift 3]", ""},
                 {"[AnzahlSchriften]", "2"}});
    // The 150-character title is cut to 100.
    EXPECT_EQ(expand(QStringLiteral("[AktFenster]")).size(), 100);
    EXPECT_TRUE(expand(QStringLiteral("[PixelPerMM]")).startsWith(u"3,77952"));
    desktop.depth = 1;
    EXPECT_EQ(expand(QStringLiteral("[Farben]")), u"16");

    // Special names that act on the desktop.
    ip.SetVariable(QStringLiteral("Clipboard"), QStringLiteral("Zwischenablage"));
    // Setting Clipboard writes to the desktop instead of storing a variable, and reading it asks
    // the desktop again.
    EXPECT_EQ(desktop.clipboard, u"Zwischenablage");
    EXPECT_EQ(expand(QStringLiteral("[Clipboard]")), u"Zwischenablage");
    EXPECT_FALSE(ip.variables.contains(QStringLiteral("CLIPBOARD")));
    // 0.5 moves the pointer to x 960, half the 1920-pixel width, and leaves y alone.
    ip.SetVariable(QStringLiteral("Bildschirm.MausX"), QStringLiteral("0.5"));
    EXPECT_EQ(desktop.pointer, QPoint(960, 192));
    // 10 moves y to 38, which is 10 mm at 96 dpi (37.8) rounded.
    ip.SetVariable(QStringLiteral("Bildschirm.MausY"), QStringLiteral("10"));
    EXPECT_EQ(desktop.pointer, QPoint(960, 38));
    // The value is calculated before the click, so "1+1" clicks button 2.
    ip.SetVariable(QStringLiteral("Bildschirm.MausKnopf"), QStringLiteral("1+1"));
    EXPECT_EQ(desktop.clicked, 2);
    // Detached before the desktop goes out of scope, so the interpreter keeps no pointer to it.
    ip.setDesktop(nullptr);
}

// Adds a temporary folder, removed with the fixture, and helpers that name and write files inside
// it.
class PlaceholderFiles : public Placeholders {
protected:
    QTemporaryDir dir;
    QString path(const QString &name) const { return dir.filePath(name); }
    void write(const QString &name, const QByteArray &bytes) { velmo::test::writeFile(path(name), bytes); }
};

// Line counting treats CR LF, LF and a lone CR as line ends and adds no line after the last end,
// so "x\r\n" is 1 line and "a\rb\r" is 2. Missing files and /dev/zero give 0 lines.
TEST_F(PlaceholderFiles, FileFacts)
{
    LocaleGuard german(QLocale::German);
    write(QStringLiteral("drei.txt"), "eins\r\nzwei\ndrei");
    write(QStringLiteral("eine.txt"), "x\r\n");
    write(QStringLiteral("cr.txt"), "a\rb\r");
    write(QStringLiteral("leer.txt"), "");
    QDir(dir.path()).mkdir(QStringLiteral("ordner"));
    const QString p = dir.path() + u'/';
    // Länge counts bytes: "eins\r\nzwei\ndrei" is 4+2+4+1+4 = 15. Existiert holds for folders too.
    // Name returns the path as written, while LangerName returns the spelling on disk; for a
    // missing file, Länge and KurzerName give empty text.
    for (const auto &[text, expected] : std::initializer_list<std::pair<QString, QString>>{
             {QStringLiteral("[Datei.ZeilenAnzahl ") + p + QStringLiteral("drei.txt]"), QStringLiteral("3")},
             {QStringLiteral("[Datei.ZeilenAnzahl ") + p + QStringLiteral("eine.txt]"), QStringLiteral("1")},
             {QStringLiteral("[Datei.ZeilenAnzahl ") + p + QStringLiteral("cr.txt]"), QStringLiteral("2")},
             {QStringLiteral("[Datei.ZeilenAnzahl ") + p + QStringLiteral("leer.txt]"), QStringLiteral("0")},
             {QStringLiteral("[Datei.ZeilenAnzahl ") + p + QStringLiteral("fehlt.txt]"), QStringLiteral("0")},
             {QStringLiteral("[Datei.ZeilenAnzahl /dev/zero]"), QStringLiteral("0")},
             {QStringLiteral("[Datei.Länge ") + p + QStringLiteral("drei.txt]"), QStringLiteral("15")},
             {QStringLiteral("[Datei.Länge ") + p + QStringLiteral("fehlt.txt]"), QString()},
             {QStringLiteral("[Datei.Existiert ") + p + QStringLiteral("drei.txt]"), QStringLiteral("-1")},
             {QStringLiteral("[Datei.Existiert ") + p + QStringLiteral("ordner]"), QStringLiteral("-1")},
             {QStringLiteral("[Datei.Existiert ") + p + QStringLiteral("fehlt.txt]"), QStringLiteral("0")},
             {QStringLiteral("[Datei.Name ") + p + QStringLiteral("DREI.TXT]"), p + QStringLiteral("DREI.TXT")},
             {QStringLiteral("[Datei.LangerName ") + p + QStringLiteral("DREI.TXT]"), p + QStringLiteral("drei.txt")},
             {QStringLiteral("[Datei.KurzerName ") + p + QStringLiteral("fehlt.txt]"), QString()},
         }) {
        EXPECT_EQ(expand(text), expected) << qPrintable(text);
    }
    // The expected date and time come from the file itself, written as German day.month.year and
    // hours:minutes.
    const QDateTime changed = QFileInfo(path(QStringLiteral("drei.txt"))).lastModified();
    EXPECT_EQ(expand(QStringLiteral("[Datei.Datum ") + p + QStringLiteral("drei.txt]")), changed.date().toString(QStringLiteral("dd.MM.yyyy")));
    EXPECT_EQ(expand(QStringLiteral("[Datei.Zeit ") + p + QStringLiteral("drei.txt]")), changed.time().toString(QStringLiteral("HH:mm")));

    // A bare name is found in the script's folder.
    ip.script.header.FileName = p + QStringLiteral("skript.vlm");
    EXPECT_EQ(expand(QStringLiteral("[Datei.Name drei.txt]")), p + QStringLiteral("drei.txt"));
    EXPECT_EQ(expand(QStringLiteral("[Pfad]")), p);
}

// The folder named ordner.txt is not counted but the hidden file is, giving three .txt files and
// four files in all.
TEST_F(PlaceholderFiles, ListingsCountFilesOnly)
{
    write(QStringLiteral("b.txt"), "b");
    write(QStringLiteral("a.txt"), "a");
    write(QStringLiteral(".versteckt.txt"), "h");
    write(QStringLiteral("c.dat"), "c");
    QDir(dir.path()).mkdir(QStringLiteral("ordner.txt"));
    // Patterns are relative to the current folder, which the guard sets for this test and restores
    // afterwards.
    CurrentDirGuard cwd(dir.path());
    EXPECT_EQ(expand(QStringLiteral("[AnzahlDateien *.txt]")), QStringLiteral("3"));
    EXPECT_EQ(expand(QStringLiteral("[AnzahlDateien *.*]")), QStringLiteral("4"));
    EXPECT_EQ(expand(QStringLiteral("[AnzahlDateien *.xyz]")), QStringLiteral("0"));
    // Before any pattern is given, [Dateien] has nothing to list.
    EXPECT_EQ(expand(QStringLiteral("[Dateien]")), QStringLiteral("")); // no listing started
    // A pattern starts a listing, matched without case and sorted, which later bare [Dateien]
    // continue; past the end they give empty text.
    EXPECT_EQ(expand(QStringLiteral("[Dateien *.TXT]|[Dateien]|[Dateien]|[Dateien]|[Dateien]")),
              QStringLiteral(".versteckt.txt|a.txt|b.txt||"));
    EXPECT_EQ(expand(QStringLiteral("[Dateien c.*]")), QStringLiteral("c.dat"));
    // Still inside the guard, so the current folder is the temporary one, written with a trailing
    // slash.
    EXPECT_EQ(expand(QStringLiteral("[AKTPFAD]")), QDir::currentPath() + u'/');
}

TEST_F(PlaceholderFiles, TemporaryFiles)
{
    // TEMP points at the temporary folder, so files made here land in it and are removed with it.
    EnvGuard temp("TEMP", dir.path());
    EXPECT_EQ(expand(QStringLiteral("[TempPfad]")), dir.path() + u'/');
    const QString first = expand(QStringLiteral("[TempDatei]"));
    const QString second = expand(QStringLiteral("[TempDatei]"));
    // Each [TempDatei] makes a new file, and TempFileHandedOut keeps only the latest.
    EXPECT_NE(first, second);
    EXPECT_EQ(ip.TempFileHandedOut, second);
    // Each file must be empty, start with TMP, lie in the folder and be closed to group and others
    // for reading and writing.
    for (const QString &name : {first, second}) {
        const QFileInfo info(name);
        EXPECT_TRUE(info.isFile()) << qPrintable(name);
        EXPECT_EQ(info.absolutePath(), QDir(dir.path()).absolutePath());
        EXPECT_TRUE(info.fileName().startsWith(QStringLiteral("TMP")));
        EXPECT_EQ(info.size(), 0);
        EXPECT_EQ(info.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                  QFile::Permissions());
    }
}

TEST_F(PlaceholderFiles, FoldersAndDisks)
{
    // The XDG variables move the data and config folders into the temporary folder. As the
    // expectations show, 28, 20 and 26 give the data folder, its fonts folder and the config
    // folder, and 99 gives empty text.
    EnvGuard data("XDG_DATA_HOME", path(QStringLiteral("data")));
    EnvGuard config("XDG_CONFIG_HOME", path(QStringLiteral("config")));
    EXPECT_EQ(expand(QStringLiteral("[SpezialVerzeichnis 28]")), path(QStringLiteral("data")));
    EXPECT_EQ(expand(QStringLiteral("[SpezialVerzeichnis 20]")), path(QStringLiteral("data/fonts")));
    EXPECT_EQ(expand(QStringLiteral("[SpezialVerzeichnis 26]")), path(QStringLiteral("config")));
    EXPECT_EQ(expand(QStringLiteral("[SpezialVerzeichnis 99]")), QStringLiteral(""));
    // WinDir is a folder under the config folder, while WinSysDir is a fixed path.
    EXPECT_EQ(expand(QStringLiteral("[WinDir]")), path(QStringLiteral("config/velmo/")));
    EXPECT_EQ(expand(QStringLiteral("[WinSysDir]")), QStringLiteral("/usr/bin/"));

    EXPECT_EQ(expand(QStringLiteral("[DiskTyp Q]")), QStringLiteral("1")); // unmapped drive letter
    EXPECT_EQ(expand(QStringLiteral("[DiskGröße Q]")), QStringLiteral("0"));
    // Drive C must report a size above 0.
    EXPECT_GT(expand(QStringLiteral("[DiskGröße C]")).toLongLong(), 0);
    // Free space of a real folder: a number, more than nothing (an empty answer would read as 0).
    const QString free = expand(QStringLiteral("[DiskFrei ") + dir.path() + u']');
    EXPECT_GT(free.toLongLong(), 0) << free.toStdString();
    // Checked only where /dev/shm exists.
    if (QFileInfo(QStringLiteral("/dev/shm")).isDir()) {
        EXPECT_EQ(expand(QStringLiteral("[DiskTyp /dev/shm]")), QStringLiteral("6"));
    }
}

TEST_F(Placeholders, SelfReferenceEndsWithOneMessage)
{
    // Each value refers to A directly, after text, twice or through an inner pair. Every expansion
    // must keep the text before it, show exactly one message titled Fehler! and set StopRequested.
    for (const char *value : {"[A]", "x[A]", "[A][A]", "[[A]]"}) {
        // Reset for each value, so every value's message and stop are counted alone.
        host.shown.clear();
        ip.state.StopRequested = false;
        set("A", QString::fromUtf8(value));
        const QString result = expand(QStringLiteral("vorher [A] nachher"));
        EXPECT_TRUE(result.startsWith(u"vorher ")) << value;
        ASSERT_EQ(host.shown.size(), 1) << value;
        EXPECT_EQ(host.shown[0].title, u"Fehler!");
        EXPECT_TRUE(ip.state.StopRequested);
    }
    // The variable view expands without dialogs: it just gets the partial text.
    host.shown.clear();
    ip.state.StopRequested = false;
    // With dialogs off, the same loop ends silently, with no message and no stop request.
    expand(QStringLiteral("[A]"), true);
    EXPECT_TRUE(host.shown.isEmpty());
    EXPECT_FALSE(ip.state.StopRequested);
}

TEST_F(Placeholders, LongTextsAndManyVariables)
{
    // A megabyte of placeholders and 10,000 variables: checked for correctness only.
    set("V", QStringLiteral("ab"));
    QString text;
    for (int k = 0; k < 250000; ++k)
        text += QStringLiteral("[V] ");
    const QString result = expand(text);
    // Each "[V] " of 4 characters becomes "ab " of 3, so 250000 copies give 750000 characters.
    // ASSERT stops before the prefix check if the size is wrong.
    ASSERT_EQ(result.size(), 250000 * 3);
    EXPECT_EQ(result.left(9), u"ab ab ab ");
    // No message means the bound for self-reference was not reached by plain repetition.
    EXPECT_TRUE(host.shown.isEmpty());

    QString names, expected;
    for (int k = 0; k < 10000; ++k) {
        // Names are set in mixed case and read upper-cased, so this depends on case-blind names.
        ip.SetVariable(QStringLiteral("Var%1").arg(k), QString::number(k * 7));
        names += QStringLiteral("[VAR%1],").arg(k);
        expected += QString::number(k * 7) + u',';
    }
    EXPECT_EQ(expand(names), expected);
}

} // namespace

// A script line gets the chosen colour as a number, or its own argument when the dialog is
// cancelled; the dialog opens again on every pass, starting on the colour the argument names.
TEST(Farbwahl, ChosenColourOrTheArgumentBack)
{
    ScriptedHost host;
    Interpreter ip(&host);
    ip.setCommandTable(CoreCommandTable());
    ip.endsProgramOnStop = false;
    QStringList notations;
    // The hook records each argument and returns ten times its number, so the dialogs must open on
    // 10, 20 and 30.
    ip.display.parseColour = [&notations](const QString &text) {
        notations << text;
        return quint32(text.toUInt() * 10);
    };
    // One choice and one cancel are queued; the third dialog finds nothing.
    host.queueColourChoice(0xFF8000);
    host.queueColourCancel();
    // The script fills F[I] from a colour dialog on each pass, as F1 to F3 and the three notations
    // below show.
    ip.script = makeScript({"33\t|Z'I'S'1'E'3'", "22\tF[I]=[Farbwahl [I]]", "34\t"});
    ip.run();
    // 0xFF8000 written in decimal is 16744448.
    EXPECT_EQ(ip.GetVariable(QStringLiteral("F1")), u"16744448");
    EXPECT_EQ(ip.GetVariable(QStringLiteral("F2")), u"2");
    // Nothing queued: a dialog nobody answers counts as cancelled.
    EXPECT_EQ(ip.GetVariable(QStringLiteral("F3")), u"3");
    // The argument reaches the hook as text, once per pass and in order.
    EXPECT_EQ(notations, QStringList({"1", "2", "3"}));
    ASSERT_EQ(host.shown.size(), 3);
    for (int i = 0; i < 3; ++i) {
        // Every dialog shown must be a colour dialog, opened on ten times the pass number.
        EXPECT_EQ(host.shown[i].kind, u"colour");
        EXPECT_EQ(host.shown[i].initial, QString::number((i + 1) * 10));
    }
}
