// The generic line dialog F_Dialog, its template model, the placeholder chooser F_SelVar and
// the collection of variable names.
#include "editor/core/collation.h"
#include "editor/core/option_template.h"
#include "editor/core/variable_names.h"
#include "editor/ui/edit_dialog.h"
#include "editor/ui/help_window.h"
#include "editor/ui/select_variable.h"
#include "interpreter/interpreter.h"
#include "platform/host.h"
#include "script/catalogue.h"
#include "script/script.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>

// Readable failures; internal so that other test files may print texts their own way.
static void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace velmo {
namespace {

// Builds a Script by appending the given lines in their order, so a test can write a whole script
// as one brace list of ScriptLine values; every call here leaves the third value at 0.
Script MakeScript(const QVector<ScriptLine> &lines)
{
    Script s;
    for (const ScriptLine &l : lines)
        s.appendLine(l);
    return s;
}

// ---------------------------------------------------------------------------------------
// Round trip over every command the generic dialog edits: the default parameters and a
// typical line, loaded and built again without a change.

struct RoundTrip {
    // Command code looked up with GetCommandInfo; the same table also drives the layout test
    // further down, so every entry must open the generic dialog without an interpreter.
    int code;
    const char16_t *defaults;  // what the untouched default gives (prompts become empty)
    const char16_t *typical;   // a line in the order the dialog writes, given back unchanged
};

// Each typical line is already in the order and letter case the dialog writes, so building it
// again must give it back unchanged. For example, Starte "notepad.exe|NFW" keeps N, F and W in
// template order. A line in any other order would be rewritten, as NormalisationRules shows.
const RoundTrip kRoundTrips[] = {
    {Cmd::Video, u"|", u"film.avi|ZX'10'Y'20'"},
    {Cmd::Meldung, u"Hinweistext|I1", u"Hallo Welt¶Zeile 2|I1-TMein Titel"},
    {Cmd::Starte, u"|NF", u"notepad.exe|NFW"},
    {Cmd::Beende, u"C", u"B'[a]=1'M'Ende'S"},
    {Cmd::GeheZu, u"||", u"Start|[x]>1|F"},
    {Cmd::Bearbeite, u"Ergebnis=|L", u"Ergebnis=[Text]|D'x'H"},
    {Cmd::SchreibeInDatei, u"||L", u"test.txt|Hallo|AZ'3'"},
    {Cmd::Eingabe, u"Eingabe=Aufforderungstext||", u"Name=Wie heißen Sie?|Max|PN"},
    {Cmd::Verzeichnis, u"|A", u"C:\\Temp\\neu|I"},
    {Cmd::DateiKopieren, u"||", u"a.txt|b.txt|MR"},
    {Cmd::RegLesen, u"Inhalt=||R", u"Wert=HCU\\Software\\X|Eintrag|U"},
    {Cmd::Soundeffekt, u"|B", u"ding.wav|FW"},
    {Cmd::Zeichne, u"R", u"PX'10'Y'20'W'50'H'30'C'4'FE"},
    {Cmd::DateiAendern, u"|", u"*.bak|LQ"},
    {Cmd::Sonst, u"|", u"[a]=1|"},
    {Cmd::Marke, u"Marke", u"Start"},
    {Cmd::Tasten, u"|", u"{ENTER}|W"},
    {Cmd::WindowsEnde, u"|N", u"Jetzt neu starten?|R"},
    {Cmd::Setze, u"Variable=|", u"Zaehler=[Zaehler]+1|"},
    {Cmd::Pfadwahl, u"Verzeichnis=||F", u"Ziel=Ordner wählen|C:\\|MV'sub'C"},
    {Cmd::Dateiwahl, u"Datei=O", u"Datei=OT'Öffnen'E'*.txt'M"},
    {Cmd::RegSchreiben, u"|||R", u"HCU\\Software\\X|Wert|5|UW"},
    {Cmd::IniLesen, u"Variable=|||", u"Wert=test.ini|Abschnitt|Eintrag|leer"},
    {Cmd::IniSchreiben, u"||||", u"test.ini|Abschnitt|Schluessel|Wert|E"},
    {Cmd::Wenn, u"|", u"\"[a]=x|"},
    {Cmd::SetzeFenster, u"", u"T'Editor'X'0'Y'0'ZA"},
    {Cmd::Warte, u"E", u"P'2'"},
    {Cmd::WindowsSchrift, u"||I", u"Meine Schrift|schrift.ttf|IT"},
    {Cmd::SchleifeAb, u"|", u"|Z'i'S'1'E'10'"},
    {Cmd::SchleifeBis, u"", u"[i]>10"},
    {Cmd::DateiSuchen, u"Datei=|", u"Datei=*.txt|SL'Gefunden'"},
    {Cmd::Drucke, u"Text|R", u"Zeile 1¶Zeile 2|R"},
    {Cmd::Mauszeiger, u"A", u"ASX'10'Y'20'"},
    {Cmd::AnzeigeElement, u"Text|", u"OK|I'OK'X'10'"},
    {Cmd::Anzeigefenster, u"Fenstertitel|C", u"Mein Fenster|C"},
    {Cmd::Ausgabe, u"Ausgabetext|R", u"Hallo|R"},
    {Cmd::Status, u"|", u"Bitte warten...|F'Schritt 1'P'50'"},
    {Cmd::WaehleGruppe, u"Gruppe=Aufforderungstext|", u"Gruppe=Gruppe wählen|Zubehör"},
    {Cmd::StartmenueEintrag, u"||||N", u"notepad.exe|Editor|Zubehör|zubehoer.grp|N"},
    {Cmd::Aufruf, u"||", u"Unterprogramm|[x]=1|I"},
    {Cmd::SeriellIO, u"Daten=C'1'E", u"Daten=C'2'B'9600'SR"},
    {Cmd::LeseAusDatei, u"Text=|Z'1'", u"Text=test.txt|Z'3'"},
    {Cmd::DdeSenden, u"|X'ProgMan'T'ProgMan'I'ProgMan'R", u"Hallo|X'ProgMan'T'ProgMan'I'ProgMan'P"},
    {Cmd::SchriftWaehlen, u"Schriftart=|", u"Schrift=Schrift wählen|Arial"},
    {Cmd::AnzeigeMenue, u"|||", u"Datei|Öffnen|OPEN|C'1'S"},
    {Cmd::DruckeBild, u"|", u"bild.bmp|X'10'Y'10'A"},
    {Cmd::AnzeigeListe, u"Eintrag|", u"Eins¶Zwei|I'Liste'X'10'L"},
    {Cmd::ExterneFunktion, u"|||D", u"Teil|makro.vlm|MsgBox 1¶MsgBox 2|D"},
    {Cmd::PopupMenue, u"|", u"Eins¶Zwei¶Drei|I'Menü'"},
    {Cmd::Variablen, u"L", u"A'Zaehler'"},
    {Cmd::TaskleistenSymbol, u"|E|", u"Info|E|icon.ico"},
};

// Every code with something to edit, except the comment (its own input box) and
// "Fehler zeigen" (a question box), goes through the generic dialog.
TEST(TemplateRoundTrip, CoversEveryGenericCommand)
{
    // Gathers the codes the table covers, so the loop below can report any generic-dialog command
    // that has no entry.
    QSet<int> covered;
    for (const RoundTrip &r : kRoundTrips)
        covered.insert(r.code);
    // Walks every code from 1 up to and including Cmd::Last. Codes that are not in the catalogue
    // are skipped, and so are the comment and "Fehler zeigen", which use their own boxes.
    for (int code = 1; code <= Cmd::Last; ++code) {
        if (!IsCatalogueCode(code) || code == Cmd::Kommentar || code == Cmd::FehlerZeigen)
            continue;
        // Only commands whose kind carries Editable or EditableMayBeEmpty open an edit dialog. A
        // command with neither bit has nothing to edit and needs no table entry.
        const quint16 kind = GetCommandInfo(code).Kind;
        if (!(kind & (Kind::Editable | Kind::EditableMayBeEmpty)))
            continue;
        // The code is streamed into the failure message so it names the command that is missing
        // from kRoundTrips.
        EXPECT_TRUE(covered.contains(code)) << "code " << code;
    }
}

// TemplateEdit is the model without widgets. It parses the parameter text into fields and option
// states, and build() puts them together again. Both the catalogue default and the typical line
// must come out exactly as the table says.
TEST(TemplateRoundTrip, ModelGivesBackDefaultsAndTypicalLines)
{
    for (const RoundTrip &r : kRoundTrips) {
        const CommandInfo info = GetCommandInfo(r.code);
        // Defaults go through the same parse and build. A prompt in the default, marked with a
        // grave accent as in the Video case of NormalisationRules, builds as an empty field.
        EXPECT_EQ(TemplateEdit(r.code, info.DefaultParams).build(), QString::fromUtf16(r.defaults))
            << "default of code " << r.code;
        const QString typical = QString::fromUtf16(r.typical);
        EXPECT_EQ(TemplateEdit(r.code, typical).build(), typical) << "code " << r.code;
    }
}

// Runs the same table through the real EditDialog. The check is that the widgets it creates from
// the text, read back by result(), keep every line. An empty script and a null interpreter are
// enough for each entry.
TEST(TemplateRoundTrip, DialogGivesBackDefaultsAndTypicalLines)
{
    const Script script;
    ScriptedHost host;
    for (const RoundTrip &r : kRoundTrips) {
        const CommandInfo info = GetCommandInfo(r.code);
        // The dialog is only constructed, never shown or accepted. result() reads the current
        // state of its controls, so no user action is needed.
        EditDialog fromDefault(r.code, info.DefaultParams, script, host, nullptr);
        EXPECT_EQ(fromDefault.result(), QString::fromUtf16(r.defaults)) << "default of code " << r.code;
        const QString typical = QString::fromUtf16(r.typical);
        EditDialog dialog(r.code, typical, script, host, nullptr);
        EXPECT_EQ(dialog.result(), typical) << "code " << r.code;
    }
}

// The rules by which the dialog rewrites what it did not change.
TEST(TemplateRoundTrip, NormalisationRules)
{
    // Each case gives the text that is loaded, the text built without touching anything, and the
    // rule behind the difference, which is printed when the case fails.
    struct Case {
        int code;
        const char16_t *params;
        const char16_t *built;
        const char *why;
    } cases[] = {
        {Cmd::Starte, u"notepad.exe|WN", u"notepad.exe|NW", "template order"},
        {Cmd::Starte, u"notepad.exe|NQFZ", u"notepad.exe|NF", "unknown letters disappear"},
        {Cmd::Starte, u"notepad.exe|nfw", u"notepad.exe|NFW", "letters in template case"},
        {Cmd::Starte, u"notepad.exe|NIA", u"notepad.exe|A", "one option button of the group"},
        {Cmd::Starte, u"notepad.exe", u"notepad.exe|", "missing separators are written"},
        {Cmd::Starte, u"  notepad.exe  |NF", u"notepad.exe|NF", "values are trimmed"},
        {Cmd::Zeichne, u"X'   'R", u"R", "a blank text value writes nothing"},
        {Cmd::Zeichne, u"X' 5 'R", u"X'5'R", "text values are trimmed"},
        {Cmd::RegSchreiben, u"a|b|c|RBW", u"a|b|c|RW", "DWORD wins over Binary"},
        {Cmd::RegSchreiben, u"a|b|c|RB", u"a|b|c|RB", "Binary alone stays"},
        {Cmd::Meldung, u"x|IT", u"x|I1", "T as second character is set 1"},
        {Cmd::Meldung, u"x|IN", u"x|I0", "N is set 0"},
        {Cmd::Meldung, u"x|I9", u"x|I1", "a set beyond the six is read as the default set"},
        {Cmd::Meldung, u"x|I0-", u"x|I0", "no stop only with a Cancel button"},
        {Cmd::Meldung, u"x|I-", u"x|I1-", "read as a run reads it: default set, no stop"},
        {Cmd::Meldung, u"x|i3-tKlein", u"x|I3-TKlein", "letters in any case"},
        {Cmd::Meldung, u"x|", u"x|F1", "no symbol writes F"},
        {Cmd::Meldung, u"x|S5-Tab", u"x|S5-Tab", "title after the first T"},
        {Cmd::Video, u"`Video-Datei°AVI;*.mpg;*.mpeg;*.fli|S", u"|S", "an untouched prompt is empty"},
        {Cmd::Video, u"`anders|S", u"|S", "a value with a grave accent is a prompt"},
        {Cmd::Sonst, u"a|b|c", u"a|b|c", "the last field runs to the end"},
        {Cmd::Soundeffekt, u"x.wav|W'1'Q", u"x.wav|W'1'Q", "options without a template are kept"},
        {Cmd::Marke, u"", u"", "nothing stays nothing"},
        {Cmd::SchleifeBis, u"`Bedingung", u"", "a structure line may become empty"},
    };
    // Only the model is used here. The widget tests further down show several of the same rules
    // through the controls, such as W winning over B for RegSchreiben and a blank option text
    // writing nothing.
    for (const Case &c : cases)
        EXPECT_EQ(TemplateEdit(c.code, QString::fromUtf16(c.params)).build(), QString::fromUtf16(c.built)) << c.why;
}

// ---------------------------------------------------------------------------------------
// Templates and fields

TEST(OptionTemplate, ParsesKindsColumnsAndLabels)
{
    // ParseOptionTemplate gives one OptionEntry per letter, holding a kind, a column and the label
    // with its & accelerator. The widget names in StarteShowsItsOptionsAndKeepsThem show that kind
    // O becomes a radio button and kind C a check box.
    const QVector<OptionEntry> starte = ParseOptionTemplate(GetCommandInfo(Cmd::Starte).OptionTemplate);
    // Starte has six entries: three option buttons in column 0, then three check boxes, the first
    // of which (index 3) is in column 2.
    ASSERT_EQ(starte.size(), 6);
    EXPECT_EQ(starte[0].letter, u'N');
    EXPECT_EQ(starte[0].kind, u'O');
    EXPECT_EQ(starte[0].column, 0);
    EXPECT_EQ(starte[0].label, QStringLiteral("&Normal"));
    EXPECT_EQ(starte[3].kind, u'C');
    EXPECT_EQ(starte[3].column, 2);
    EXPECT_EQ(starte[4].label, QStringLiteral("&Warten, bis beendet"));

    // "Anzeige-Menü" lacks the closing apostrophe of its last entry.
    const QVector<OptionEntry> menu = ParseOptionTemplate(GetCommandInfo(Cmd::AnzeigeMenue).OptionTemplate);
    // The parser still yields the third entry although its closing apostrophe is missing; the
    // entry simply runs to the end of the template.
    ASSERT_EQ(menu.size(), 3);
    EXPECT_EQ(menu[2].letter, u'S');
    EXPECT_EQ(menu[2].kind, u'C');
    EXPECT_EQ(menu[2].label, QStringLiteral("&Untermenü"));

    // Disabled entries, lists, kinds without a control, and lower-case kinds.
    const QVector<OptionEntry> other = ParseOptionTemplate(QStringLiteral("A'2-cAus'B'bRot|Grün'C'x?'D'-t&Text'"));
    ASSERT_EQ(other.size(), 4);
    EXPECT_TRUE(other[0].disabled);
    EXPECT_EQ(other[0].column, 2);
    EXPECT_EQ(other[1].kind, u'B');
    EXPECT_EQ(other[1].items, QStringList({QStringLiteral("Rot"), QStringLiteral("Grün")}));
    EXPECT_FALSE(other[2].hasControl());
    EXPECT_TRUE(other[3].disabled);
    // 4575 twips is the text-box width; the "Umbenennen in" box of DateiAendern has the same width
    // in the layout test below.
    EXPECT_EQ(other[3].boxWidth(), 4575);

    // The letters of "Dateiwahl" carry accents in their labels.
    const QVector<OptionEntry> wahl = ParseOptionTemplate(GetCommandInfo(Cmd::Dateiwahl).OptionTemplate);
    // ASSERT_GE stops the test before wahl[0] could be read from an empty vector.
    ASSERT_GE(wahl.size(), 2);
    EXPECT_EQ(wahl[0].label, QStringLiteral("Für `Datei &öffnen´"));
}

TEST(OptionTemplate, LaysOutColumnsAndRows)
{
    // All numbers are in twips. The first row lies at y 270 and rows step by 300 (270, 570, 870).
    // The first column starts at x 120 and the next one used by Starte at 3480, half the 6960
    // frame.
    OptionMetrics m; // twips, frame 6960 wide
    // "Starte": three option buttons left, three check boxes right, both from the first row.
    const OptionLayout starte = LayoutOptions(ParseOptionTemplate(GetCommandInfo(Cmd::Starte).OptionTemplate), m);
    // Starte's option buttons take rows 270, 570 and 870 at x 120. The check boxes start again at
    // row 270 at x 3480, because each column counts its rows from the top.
    EXPECT_EQ(starte.places[0].x, 120);
    EXPECT_EQ(starte.places[0].y, 270);
    EXPECT_EQ(starte.places[2].y, 870);
    EXPECT_EQ(starte.places[3].x, 3480);
    EXPECT_EQ(starte.places[3].y, 270);
    EXPECT_EQ(starte.places[5].y, 870);
    EXPECT_EQ(starte.height, 1170);
    // The right column runs to 30 twips short of the frame edge, so its width is 6960 - 30 - 3480
    // = 3450. The height of 1170 is one row step past the last row at 870.
    EXPECT_EQ(starte.places[3].width, 6960 - 30 - 3480);

    // "Datei ändern": "3" stands on the row of the entry before it.
    const OptionLayout aendern = LayoutOptions(ParseOptionTemplate(GetCommandInfo(Cmd::DateiAendern).OptionTemplate), m);
    // DateiAendern's second entry shares the first entry's row and moves to x 3480, so the next
    // entry only starts on row two at 570.
    EXPECT_EQ(aendern.places[1].y, aendern.places[0].y);
    EXPECT_EQ(aendern.places[1].x, 3480);
    EXPECT_EQ(aendern.places[2].y, 570); // "Umbenennen in" on the next row, a text box
    // A text entry puts its label at the row position and the box beside it: x 120 + 1680 = 1800,
    // and y 60 above the row, so 570 - 60 = 510, with width 4575.
    EXPECT_EQ(aendern.places[2].boxX, 120 + 1680);
    EXPECT_EQ(aendern.places[2].boxY, 570 - 60);
    EXPECT_EQ(aendern.places[2].boxWidth, 4575);

    // "Zeichne": Füllen on the Farbe row at two thirds of the width.
    const QVector<OptionEntry> zeichne = ParseOptionTemplate(GetCommandInfo(Cmd::Zeichne).OptionTemplate);
    // The Zeichne entries are looked up by letter below, because their indexes are not fixed by
    // anything in this test.
    const OptionLayout z = LayoutOptions(zeichne, m);
    // Gives the place of the first entry with that letter; a letter that is not in the template
    // gives a default OptionPlace.
    const auto at = [&](QChar letter) {
        for (qsizetype i = 0; i < zeichne.size(); ++i)
            if (zeichne[i].letter == letter)
                return z.places[i];
        return OptionPlace{};
    };
    EXPECT_EQ(at(u'F').y, at(u'C').y);
    // 4640 is two thirds of the 6960 frame. The Füllen check box F shares the row of the colour
    // entry C, whose box is 2500 wide.
    EXPECT_EQ(at(u'F').x, 4640);
    EXPECT_EQ(at(u'C').boxWidth, 2500);

    // A list row is 330 high.
    const OptionLayout list = LayoutOptions(ParseOptionTemplate(QStringLiteral("A'bx|y'B'cZwei'")), m);
    // A list row takes 330 instead of the usual 300, so the second entry starts at 270 + 330 = 600
    // rather than 570.
    EXPECT_EQ(list.places[1].y, 270 + 330);
}

TEST(OptionTemplate, ReadsAndWritesListIndexesInRange)
{
    // F is a list of three items and E a list of one. ReadOptions returns one OptionControlState
    // per entry, and index is the chosen list item.
    const QVector<OptionEntry> entries = ParseOptionTemplate(QStringLiteral("F'bRot|Grün|Blau'E'bLeer'"));
    struct Case {
        const char *options;
        int index;
        const char *written;
    } cases[] = {
        {"F'1'", 1, "F'1'E'0'"}, {"F'7'", 2, "F'2'E'0'"}, {"F'-3'", 0, "F'0'E'0'"},
        {"F'x'", 0, "F'0'E'0'"}, {"", -1, "E'0'"},
    };
    for (const Case &c : cases) {
        // Traced cases: F'1' gives 1. F'7' is clamped to the last item, 2, and F'-3' to 0. A value
        // that is not a number reads as 0. If F is absent, the index is -1.
        QVector<OptionControlState> s = ReadOptions(entries, QString::fromLatin1(c.options));
        EXPECT_EQ(s[0].index, c.index) << c.options;
        // E's index is set to 0 every time, so each written text ends with E'0' and only F's part
        // differs between cases.
        s[1].index = 0;
        // Entries are written in template order, F before E. An index of -1 writes nothing for F,
        // so the empty case gives only "E'0'".
        EXPECT_EQ(WriteOptions(0, entries, s), QString::fromLatin1(c.written)) << c.options;
    }
}

TEST(ParamFields, SplitsByTheFormat)
{
    // The format holds four fields, V, M, T and O, separated by the literal pieces "=", "|" and
    // "|". SplitFields cuts the text at those pieces in order.
    const QString format = QStringLiteral("%V=%M|%T|%O");
    EXPECT_EQ(SplitFields(format, QStringLiteral("Eingabe=Wer?|Max|P")),
              QStringList({"Eingabe", "Wer?", "Max", "P"}));
    // Without "=" the whole text is the first field and the others are empty.
    EXPECT_EQ(SplitFields(format, QStringLiteral("abc|d")), QStringList({"abc|d", "", "", ""}));
    // A "|" inside an option value ends a field that is not the last.
    EXPECT_EQ(SplitFields(QStringLiteral("%T|%O|%F"), QStringLiteral("a|X'1|2'|c")),
              QStringList({"a", "X'1", "2'|c"}));
    // With a single field the whole text is that field, including any "|", because the last field
    // runs to the end.
    EXPECT_EQ(SplitFields(QStringLiteral("%O"), QStringLiteral("X'a|b'")), QStringList({"X'a|b'"}));
    // A null format yields no fields at all; it does not give one field holding the text.
    EXPECT_TRUE(SplitFields(QString(), QStringLiteral("x")).isEmpty());

    // ParseParamFormat keeps one more piece than there are kinds: the text before the first field,
    // each separator, and the text after the last field, both of the outer ones being empty here.
    const ParamFormatParts parts = ParseParamFormat(format);
    EXPECT_EQ(parts.kinds, QVector<QChar>({u'V', u'M', u'T', u'O'}));
    EXPECT_EQ(parts.pieces, QStringList({"", "=", "|", "|", ""}));
}

TEST(ParamFields, LabelsAndFileTypesComeFromTheDefaults)
{
    // Video's default prompt gives the field label "&Video-Datei", and its file types are the part
    // after "°". The value stays empty because a prompt is not a value.
    const TemplateEdit video(Cmd::Video, GetCommandInfo(Cmd::Video).DefaultParams);
    ASSERT_EQ(video.fields.size(), 2);
    EXPECT_EQ(video.fields[0].label, QStringLiteral("&Video-Datei"));
    EXPECT_EQ(video.fields[0].fileTypes, QStringLiteral("AVI;*.mpg;*.mpeg;*.fli"));
    EXPECT_EQ(video.fields[0].value, QString());

    // "Name" goes into the combo, the %V part. The "¶" in "Wer?¶Du" becomes a newline for the box.
    // "`Vorgabe" is a prompt, so it gives the label "&Vorgabe" and an empty value.
    const TemplateEdit eingabe(Cmd::Eingabe, QStringLiteral("Name=Wer?¶Du|`Vorgabe|P"));
    EXPECT_EQ(eingabe.combo, QStringLiteral("Name"));
    // The second field holds a plain value, not a prompt, so its label comes from the catalogue
    // default, not from the loaded text.
    EXPECT_EQ(eingabe.fields[1].label, QStringLiteral("&Aufforderungstext"));
    EXPECT_EQ(eingabe.fields[1].value, QStringLiteral("Wer?\nDu"));
    EXPECT_EQ(eingabe.fields[2].label, QStringLiteral("&Vorgabe"));
    EXPECT_EQ(eingabe.fields[2].value, QString());

    // A default without prompts gives numbered labels, not separators.
    const TemplateEdit kopieren(Cmd::DateiKopieren, QStringLiteral("a|b|c"));
    // Numbering counts the fields from 1, so the third field of "a|b|c" is "Feld &3".
    EXPECT_EQ(kopieren.fields[0].label, QStringLiteral("Feld &1"));
    EXPECT_EQ(kopieren.fields[2].label, QStringLiteral("Feld &3"));
}

TEST(ParamFields, KeepsOldParametersWhenAnEditableLineWouldBecomeEmpty)
{
    // Marke is editable but may not become empty, so clearing its only field makes build() return
    // the loaded "Start".
    TemplateEdit label(Cmd::Marke, QStringLiteral("Start"));
    label.fields[0].value.clear();
    EXPECT_EQ(label.build(), QStringLiteral("Start"));

    TemplateEdit loopEnd(Cmd::SchleifeBis, QStringLiteral("[i]>3"));
    // SchleifeBis may be empty, so clearing its field builds an empty text instead of keeping
    // "[i]>3".
    loopEnd.fields[0].value.clear();
    EXPECT_EQ(loopEnd.build(), QString()); // kind 65 may be empty
}

TEST(ParamFields, OneLineFieldsKeepTheFirstLineMultiLineFieldsJoinWithMark)
{
    // Meldung's text is a multi-line field. Each line break, whether "\n" or "\r\n", becomes
    // exactly one "¶" in the built line.
    TemplateEdit m(Cmd::Meldung, QStringLiteral("x|I1"));
    m.fields[0].value = QStringLiteral("eins\nzwei");
    EXPECT_EQ(m.build(), QStringLiteral("eins¶zwei|I1"));
    m.fields[0].value = QStringLiteral("eins\r\nzwei");
    EXPECT_EQ(m.build(), QStringLiteral("eins¶zwei|I1"));

    // Verzeichnis has a one-line field, so a value with a newline is cut after its first line:
    // "erste" is kept and "zweite" is dropped.
    TemplateEdit t(Cmd::Verzeichnis, QStringLiteral("x|A"));
    t.fields[0].value = QStringLiteral("erste\nzweite");
    EXPECT_EQ(t.build(), QStringLiteral("erste|A"));
}

// ---------------------------------------------------------------------------------------
// Variable and label names

TEST(VariableNames, CollectsFromEveryKindOfUse)
{
    // Traced: the comment line adds nothing. Bearbeite gives Ergebnis and Text, while the Setze
    // prompt adds nothing. The I'...' values give ".Element Knopf" and ".Element Liste", skipping
    // the empty one, and Z'i' gives i. The outer bracket of "[Links [ergebnis], 2]" is taken
    // whole, "Datei§x" gives Datei, and "[a[b]]" gives both "a[b]" and "b".
    const Script script = MakeScript({
        {Cmd::Kommentar, QStringLiteral("[NichtImKommentar]"), 0},
        {Cmd::Bearbeite, QStringLiteral("Ergebnis=[Text]|D'x'"), 0},
        {Cmd::Setze, QStringLiteral("`Prompt=1|"), 0},
        {Cmd::AnzeigeElement, QStringLiteral("OK|X'1'I'Knopf'"), 0},
        {Cmd::AnzeigeListe, QStringLiteral("a|I''I'Liste'"), 0},
        {Cmd::SchleifeAb, QStringLiteral("|Z'i'S'1'"), 0},
        {Cmd::Meldung, QStringLiteral("[Links [ergebnis], 2] [Datei§x] [ DATEIEN ] [ ] [offen|I1"), 0},
        {Cmd::Starte, QStringLiteral("[a[b]]|N"), 0},
    });
    // The list starts with "Vorher", which shows that CollectVariableNames appends to the names it
    // is given and keeps them first.
    QStringList names{QStringLiteral("Vorher")};
    CollectVariableNames(script, names);
    // The names are in script order, not sorted. "[ DATEIEN ]", the blank "[ ]" and the unclosed
    // "[offen" add no entry, and the inner "[ergebnis]" adds no entry of its own.
    EXPECT_EQ(names, QStringList({"Vorher", "Ergebnis", "Text", ".Element Knopf", ".Element Liste", "i",
                                  "Links [ergebnis], 2", "Datei", "a[b]", "b"}));
}

TEST(VariableNames, LabelsInScriptOrder)
{
    const Script script = MakeScript({{Cmd::Marke, QStringLiteral("Zebra"), 0},
                                      {Cmd::Meldung, QStringLiteral("x|I1"), 0},
                                      {Cmd::Marke, QStringLiteral("Anfang"), 0}});
    // Only Marke lines count, and they come in script order: "Zebra" before "Anfang".
    EXPECT_EQ(LabelNames(script), QStringList({"Zebra", "Anfang"}));
}

TEST(VariableNames, VariableListEndsWithTheSpecialNames)
{
    const Script script = MakeScript({{Cmd::Setze, QStringLiteral("zahl=1|"), 0},
                                      {Cmd::Setze, QStringLiteral("Äpfel=[DDE]|"), 0},
                                      {Cmd::Setze, QStringLiteral("Birne=[clipboard]|"), 0}});
    // With special names, the script's names come sorted, then a separator of 35 hyphens, then the
    // specials. The script's "clipboard" and "DDE" are not listed twice; the special list's
    // spelling "Clipboard" is used.
    const VariableListData with = VariableListEntries(script, true, QStringLiteral("Birne"));
    EXPECT_EQ(with.entries, QStringList({"Äpfel", "Birne", "zahl", QString(35, u'-'), "Clipboard", "DDE", "Pfad",
                                         ".Element "}));
    // selected is the index of the requested name in entries, so "Birne" gives 1.
    EXPECT_EQ(with.selected, 1);
    const VariableListData without = VariableListEntries(script, false, QStringLiteral("nicht da"));
    // Without specials, every script name stays in, sorted case-blind so that "clipboard" comes
    // before "DDE". A name that is not in the list gives -1.
    EXPECT_EQ(without.entries, QStringList({"Äpfel", "Birne", "clipboard", "DDE", "zahl"}));
    EXPECT_EQ(without.selected, -1);
    // No names of the script: no separator.
    EXPECT_EQ(VariableListEntries(Script(), true, QString()).entries, SpecialVariableNames());
}

TEST(Collation, GermanCaseBlindHyphensIgnored)
{
    QStringList names{"DDE senden", "Datei kopieren", "Anzeige-Liste", "Datei ändern", "Anzeigefenster",
                      "Anzeige-Element", "ölen", "Ofen", "Straße", "Strasse", "Strand"};
    // CollateSort ignores case and hyphens and sorts umlauts with their base letters. Compared as
    // "anzeigee", "anzeigef" and "anzeigel", the three Anzeige names come out as shown. "Ofen"
    // precedes "ölen" because f < l. "Strasse" and "Straße" tie, and Strasse comes first.
    CollateSort(names);
    EXPECT_EQ(names, QStringList({"Anzeige-Element", "Anzeigefenster", "Anzeige-Liste", "Datei ändern",
                                  "Datei kopieren", "DDE senden", "Ofen", "ölen", "Strand", "Strasse", "Straße"}));
    // The order is decided by c < d, not by the upper-case letters of "ABD".
    EXPECT_LT(CollateCompare(QStringLiteral("abc"), QStringLiteral("ABD")), 0);
}

// ---------------------------------------------------------------------------------------
// F_Dialog as the user meets it

template <typename T>
T *Child(QWidget *parent, const char *name)
{
    // EXPECT_NE rather than ASSERT_NE, because gtest's ASSERT macros can only be used in functions
    // returning void.
    T *w = parent->findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

TEST(EditDialogWidgets, StarteShowsItsOptionsAndKeepsThem)
{
    const Script script;
    ScriptedHost host;
    // The child names follow a pattern: O_Opt plus a letter is an option button, C_Opt plus a
    // letter a check box, T_Feld1 and L_Feld1 the first field and its label, and B_Suchen1 that
    // field's file search button.
    EditDialog d(Cmd::Starte, QStringLiteral("notepad.exe|NFW"), script, host, nullptr);
    EXPECT_EQ(d.objectName(), QStringLiteral("F_Dialog"));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Shell-Befehl ausführen"));
    EXPECT_TRUE(Child<QRadioButton>(&d, "O_OptN")->isChecked());
    EXPECT_FALSE(Child<QRadioButton>(&d, "O_OptI")->isChecked());
    EXPECT_TRUE(Child<QCheckBox>(&d, "C_OptF")->isChecked());
    EXPECT_TRUE(Child<QCheckBox>(&d, "C_OptW")->isChecked());
    EXPECT_FALSE(Child<QCheckBox>(&d, "C_OptD")->isChecked());
    EXPECT_EQ(Child<QLineEdit>(&d, "T_Feld1")->text(), QStringLiteral("notepad.exe"));
    EXPECT_EQ(Child<QLabel>(&d, "L_Feld1")->text(), QStringLiteral("&Programm"));
    EXPECT_NE(Child<QPushButton>(&d, "B_Suchen1"), nullptr);
    EXPECT_EQ(Child<QGroupBox>(&d, "Fr_Optionen")->title(), QStringLiteral("Optionen:"));
    EXPECT_EQ(d.result(), QStringLiteral("notepad.exe|NFW"));

    // Clicking A clears N, because the three option buttons form one group. Unticking W leaves F,
    // and the letters are written in template order: "notepad.exe|AF".
    QTest::mouseClick(Child<QRadioButton>(&d, "O_OptA"), Qt::LeftButton);
    QTest::mouseClick(Child<QCheckBox>(&d, "C_OptW"), Qt::LeftButton);
    EXPECT_FALSE(Child<QRadioButton>(&d, "O_OptN")->isChecked());
    EXPECT_EQ(d.result(), QStringLiteral("notepad.exe|AF"));
}

TEST(EditDialogWidgets, ChoosingNurOkClearsAndHidesNoStop)
{
    const Script script;
    ScriptedHost host;
    EditDialog d(Cmd::Meldung, QStringLiteral("Hallo|I1-TMein Titel"), script, host, nullptr);
    // The dialog is shown so that isVisible() can report whether the no-stop check box is hidden.
    d.show();
    auto *symbol = Child<QComboBox>(&d, "L_Symbol");
    auto *buttons = Child<QComboBox>(&d, "L_Schaltflaechen");
    auto *noStop = Child<QCheckBox>(&d, "C_KeinStopp");
    EXPECT_EQ(symbol->currentText(), QStringLiteral("Info"));
    EXPECT_EQ(buttons->currentText(), QStringLiteral("OK, Abbrechen"));
    EXPECT_TRUE(noStop->isChecked());
    EXPECT_TRUE(noStop->isVisible());
    EXPECT_EQ(Child<QLineEdit>(&d, "T_Titel")->text(), QStringLiteral("Mein Titel"));

    // Button set 0 has no Cancel button, so choosing it clears and hides no stop. The "-" then
    // drops out, giving "Hallo|I0TMein Titel".
    buttons->setCurrentIndex(0);
    EXPECT_FALSE(noStop->isChecked());
    EXPECT_FALSE(noStop->isVisible());
    EXPECT_EQ(d.result(), QStringLiteral("Hallo|I0TMein Titel"));
    // Choosing set 5 shows the box again but does not tick it again.
    buttons->setCurrentIndex(5);
    EXPECT_TRUE(noStop->isVisible());
    EXPECT_FALSE(noStop->isChecked());
}

TEST(EditDialogWidgets, RegSchreibenWritesOnlyDwordWhenBothAreTicked)
{
    const Script script;
    ScriptedHost host;
    // W and then B are ticked on top of the loaded R. Only W is written, following the same rule
    // as "DWORD wins over Binary" in the model.
    EditDialog d(Cmd::RegSchreiben, QStringLiteral("HCU\\X|Wert|5|R"), script, host, nullptr);
    QTest::mouseClick(Child<QCheckBox>(&d, "C_OptW"), Qt::LeftButton);
    QTest::mouseClick(Child<QCheckBox>(&d, "C_OptB"), Qt::LeftButton);
    EXPECT_EQ(d.result(), QStringLiteral("HCU\\X|Wert|5|RW"));
}

TEST(EditDialogWidgets, BlankOptionTextWritesNothing)
{
    const Script script;
    ScriptedHost host;
    EditDialog d(Cmd::Zeichne, QStringLiteral("X'10'R"), script, host, nullptr);
    // T_Opt plus a letter is the text box of a text option. Three blanks are trimmed to nothing,
    // so X'...' is left out and only R remains.
    auto *x = Child<QLineEdit>(&d, "T_OptX");
    EXPECT_EQ(x->text(), QStringLiteral("10"));
    x->setText(QStringLiteral("   "));
    EXPECT_EQ(d.result(), QStringLiteral("R"));
}

TEST(EditDialogWidgets, MultiLineFieldStoresOneMarkPerBreak)
{
    const Script script;
    ScriptedHost host;
    EditDialog d(Cmd::Meldung, QStringLiteral("eins¶zwei|I1"), script, host, nullptr);
    // The ¶ in the loaded text is shown as a real line break in the QPlainTextEdit.
    auto *box = Child<QPlainTextEdit>(&d, "T_Feld1");
    EXPECT_EQ(box->toPlainText(), QStringLiteral("eins\nzwei"));
    // Enter makes a new line there, so OK is no default button.
    EXPECT_FALSE(Child<QPushButton>(&d, "B_OK")->isDefault());
    // Return inserts a line break in the box; typing b after it and building gives one "¶" for
    // that break: "a¶b|I1".
    box->setPlainText(QStringLiteral("a"));
    box->moveCursor(QTextCursor::End);
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClicks(box, QStringLiteral("b"));
    EXPECT_EQ(d.result(), QStringLiteral("a¶b|I1"));
}

TEST(EditDialogWidgets, KeysPasteAndInsertsCannotBringSeparators)
{
    const Script script;
    ScriptedHost host;
    // The apostrophe loaded in "it's" is kept. Typing "x||y''z" drops the "|" and "'" characters
    // and keeps "xyz".
    EditDialog d(Cmd::Bearbeite, QStringLiteral("Ergebnis=it's|L"), script, host, nullptr);
    d.show();
    auto *field = Child<QLineEdit>(&d, "T_Feld1");
    // A loaded apostrophe stays; new ones and "|" do not get in.
    field->setFocus();
    // end(false) moves the cursor to the end without selecting, so the typed keys are appended
    // after the loaded text.
    field->end(false);
    QTest::keyClicks(field, QStringLiteral("x||y''z"));
    EXPECT_EQ(field->text(), QStringLiteral("it'sxyz"));
    // Pasting into a one-line field keeps only the first line and drops the separators, so
    // "1|2'3\nzweite Zeile" adds "123".
    QGuiApplication::clipboard()->setText(QStringLiteral("1|2'3\nzweite Zeile"));
    field->paste();
    EXPECT_EQ(field->text(), QStringLiteral("it'sxyz123"));
    // insertIntoBox, used for placeholders, filters the same way, so "[a|b]" goes in as "[ab]".
    EditDialog::insertIntoBox(field, QStringLiteral("[a|b]"));
    EXPECT_EQ(field->text(), QStringLiteral("it'sxyz123[ab]"));
    // Option text boxes too.
    auto *search = Child<QLineEdit>(&d, "T_OptD");
    search->setFocus();
    QGuiApplication::clipboard()->setText(QStringLiteral("a'b|c"));
    search->paste();
    EXPECT_EQ(search->text(), QStringLiteral("abc"));
    // The variable name may not hold "=" either.
    auto *combo = Child<QComboBox>(&d, "Combo1");
    combo->lineEdit()->setFocus();
    combo->lineEdit()->end(false);
    QTest::keyClicks(combo->lineEdit(), QStringLiteral("=|x"));
    EXPECT_EQ(combo->currentText(), QStringLiteral("Ergebnisx"));
    // The built text combines every change: combo name, "=", field text, "|", then the options in
    // template order, D'abc' before L.
    EXPECT_EQ(d.result(), QStringLiteral("Ergebnisx=it'sxyz123[ab]|D'abc'L"));

    // Multi-line boxes: typed and pasted.
    EditDialog m(Cmd::Meldung, QStringLiteral("x|I1"), script, host, nullptr);
    m.show();
    // In the multi-line box of a second dialog, typing "|'y" keeps only y.
    auto *box = Child<QPlainTextEdit>(&m, "T_Feld1");
    box->setFocus();
    box->moveCursor(QTextCursor::End);
    QTest::keyClicks(box, QStringLiteral("|'y"));
    QGuiApplication::clipboard()->setText(QStringLiteral("a|b'c\nd"));
    box->paste();
    // A paste into the multi-line box keeps its line break but loses "|" and "'", so "a|b'c\nd"
    // becomes "abc\nd" after the typed "xy".
    EXPECT_EQ(box->toPlainText(), QStringLiteral("xyabc\nd"));
}

TEST(EditDialogWidgets, OneLineFieldKeepsFirstLineOfAPaste)
{
    const Script script;
    ScriptedHost host;
    // The field is one-line, so pasting two lines builds only "erste".
    EditDialog d(Cmd::Verzeichnis, QStringLiteral("|A"), script, host, nullptr);
    d.show();
    auto *field = Child<QLineEdit>(&d, "T_Feld1");
    field->setFocus();
    QGuiApplication::clipboard()->setText(QStringLiteral("erste\nzweite"));
    field->paste();
    EXPECT_EQ(d.result(), QStringLiteral("erste|A"));
}

TEST(EditDialogWidgets, F8PutsBracketsAroundTheCursor)
{
    const Script script;
    ScriptedHost host;
    EditDialog d(Cmd::Verzeichnis, QStringLiteral("ab|A"), script, host, nullptr);
    d.show();
    auto *field = Child<QLineEdit>(&d, "T_Feld1");
    field->setFocus();
    // With the cursor between a and b, F8 inserts "[]" and leaves the cursor between the brackets
    // at position 2. The multi-line box behaves the same below.
    field->setCursorPosition(1);
    QTest::keyClick(field, Qt::Key_F8);
    EXPECT_EQ(field->text(), QStringLiteral("a[]b"));
    EXPECT_EQ(field->cursorPosition(), 2);

    EditDialog m(Cmd::Meldung, QStringLiteral("ab|I1"), script, host, nullptr);
    m.show();
    auto *box = Child<QPlainTextEdit>(&m, "T_Feld1");
    box->setFocus();
    QTextCursor c = box->textCursor();
    c.setPosition(1);
    box->setTextCursor(c);
    QTest::keyClick(box, Qt::Key_F8);
    EXPECT_EQ(box->toPlainText(), QStringLiteral("a[]b"));
    EXPECT_EQ(box->textCursor().position(), 2);
}

TEST(EditDialogWidgets, LabelComboKeepsTheLinesLabel)
{
    // The script has two Marke lines. The GeheZu line is not a label, so the label combo offers
    // exactly two entries.
    const Script script = MakeScript({{Cmd::Marke, QStringLiteral("Start"), 0},
                                      {Cmd::Marke, QStringLiteral("Ende"), 0},
                                      {Cmd::GeheZu, QStringLiteral("Ende||"), 0}});
    ScriptedHost host;
    EditDialog d(Cmd::GeheZu, QStringLiteral("Ende||"), script, host, nullptr);
    auto *combo = Child<QComboBox>(&d, "Combo1");
    EXPECT_EQ(combo->count(), 2);
    EXPECT_EQ(Child<QLabel>(&d, "L_Combo1")->text(), QStringLiteral("&Sprungmarke eingeben bzw. auswählen"));
    EXPECT_EQ(d.result(), QStringLiteral("Ende||"));
    // A label not (yet) in the script stays; an empty one takes the first label.
    EditDialog later(Cmd::GeheZu, QStringLiteral("Später|x|"), script, host, nullptr);
    // A label that is not in the script, here "Später", is kept as typed.
    EXPECT_EQ(later.result(), QStringLiteral("Später|x|"));
    // GeheZu's default has an empty label, and the dialog fills in the first label of the script,
    // "Start".
    EditDialog fresh(Cmd::GeheZu, GetCommandInfo(Cmd::GeheZu).DefaultParams, script, host, nullptr);
    EXPECT_EQ(fresh.result(), QStringLiteral("Start||"));
}

TEST(EditDialogWidgets, VariableComboOffersNamesAndSpecials)
{
    // The variable combo lists the script names a and b sorted, then the separator, then the four
    // special names: 7 entries in all. The line's own name "a" is the current index 0.
    const Script script = MakeScript({{Cmd::Setze, QStringLiteral("b=1|"), 0}, {Cmd::Bearbeite, QStringLiteral("a=[b]|L"), 0}});
    ScriptedHost host;
    EditDialog d(Cmd::Bearbeite, QStringLiteral("a=[b]|L"), script, host, nullptr);
    auto *combo = Child<QComboBox>(&d, "Combo1");
    EXPECT_EQ(Child<QLabel>(&d, "L_Combo1")->text(), QStringLiteral("&Variablennamen eingeben bzw. auswählen"));
    ASSERT_EQ(combo->count(), 7);
    EXPECT_EQ(combo->itemText(2), QString(35, u'-'));
    // Index 0 is "a", the name the loaded line starts with.
    EXPECT_EQ(combo->currentIndex(), 0);
    combo->setCurrentIndex(1);
    EXPECT_EQ(d.result(), QStringLiteral("b=[b]|L"));
    // The separator is no name.
    combo->setCurrentIndex(2);
    // Picking the separator row is not taken as a name: the combo text stays "b" and the result is
    // unchanged.
    EXPECT_EQ(combo->currentText(), QStringLiteral("b"));
    EXPECT_EQ(d.result(), QStringLiteral("b=[b]|L"));
    // Index 3 is the first special name, "Clipboard", in its listed spelling.
    combo->setCurrentIndex(3);
    EXPECT_EQ(d.result(), QStringLiteral("Clipboard=[b]|L"));
}

TEST(EditDialogWidgets, VariablesFrameOnlyWithTextBoxes)
{
    const Script script;
    ScriptedHost host;
    EditDialog starte(Cmd::Starte, QStringLiteral("x|N"), script, host, nullptr);
    // Starte has a text box, so the Fr_Variablen frame with the F6 placeholder button is shown.
    EXPECT_FALSE(Child<QGroupBox>(&starte, "Fr_Variablen")->isHidden());
    EXPECT_EQ(Child<QPushButton>(&starte, "B_Variable")->toolTip(), QStringLiteral("Platzhalter wählen (F6)"));
    // "Mauszeiger" shows the mouse position box.
    EditDialog maus(Cmd::Mauszeiger, QStringLiteral("A"), script, host, nullptr);
    // Mauszeiger gets a P_Maus label that shows the current mouse position, ending in " mm".
    EXPECT_TRUE(Child<QLabel>(&maus, "P_Maus")->text().startsWith(QStringLiteral(" Aktuelle Mausposition:\n X=")));
    EXPECT_TRUE(Child<QLabel>(&maus, "P_Maus")->text().endsWith(QStringLiteral(" mm")));
    // A plug-in command with only check boxes needs no chooser.
    struct Plugin : PluginCommand {
        // The plug-in supplies the command name, default, format, option template and description
        // through its out parameters. The description becomes the window title below.
        void ComParas(QString &name, QString &def, QString &format, QString &tmpl, QString &desc) override
        {
            name = QStringLiteral("Test");
            def = QStringLiteral("A");
            format = QStringLiteral("%O");
            // Only check boxes and a list: B is disabled, and F is a column 2 list of three
            // colours. No entry has a text box, so the placeholder frame stays hidden.
            tmpl = QStringLiteral("A'cEins'B'-cZwei'F'2bRot|Grün|Blau'");
            desc = QStringLiteral("Prüfbefehl");
        }
    };
    Interpreter withPlugin(&host);
    // The plug-in is registered on the interpreter under code 57, and the dialog reaches it
    // through the interpreter passed as its last argument.
    withPlugin.services.plugins.add(57, std::make_shared<Plugin>());
    // "AF'9'" asks for list item 9 of three. It is clamped to the last item, "Blau", and written
    // back as F'2'.
    EditDialog plugin(57, QStringLiteral("AF'9'"), script, host, &withPlugin);
    EXPECT_TRUE(Child<QGroupBox>(&plugin, "Fr_Variablen")->isHidden());
    EXPECT_EQ(plugin.windowTitle(), QStringLiteral("Prüfbefehl"));
    EXPECT_FALSE(Child<QCheckBox>(&plugin, "C_OptB")->isEnabled());
    EXPECT_EQ(Child<QComboBox>(&plugin, "Co_OptF")->currentText(), QStringLiteral("Blau"));
    EXPECT_EQ(plugin.result(), QStringLiteral("AF'2'"));
}

TEST(EditDialogWidgets, ControlsStayInsideTheFormAndDoNotOverlap)
{
    const Script script;
    ScriptedHost host;
    for (const RoundTrip &r : kRoundTrips) {
        EditDialog d(r.code, QString::fromUtf16(r.typical), script, host, nullptr);
        // d.rect() is in the dialog's own coordinates, starting at 0,0.
        const QRect form = d.rect();
        QList<QWidget *> controls;
        // Only named controls with an underscore count, and only those that are not windows, not
        // hidden, and sit directly on the form or in Fr_Optionen.
        for (QWidget *w : d.findChildren<QWidget *>()) {
            if (w->isWindow() || w->isHidden() || !w->objectName().contains(u'_'))
                continue;
            if (w->parentWidget() != &d && w->parentWidget()->objectName() != QStringLiteral("Fr_Optionen"))
                continue;
            controls.append(w);
        }
        for (QWidget *w : controls) {
            // mapTo converts a control inside Fr_Optionen into form coordinates, so the
            // containment check compares like with like.
            const QRect g(w->mapTo(&d, QPoint(0, 0)), w->size());
            EXPECT_TRUE(form.contains(g)) << r.code << " " << w->objectName().toStdString();
            // Nothing shown narrower than it needs (clipped captions).
            if (qobject_cast<QCheckBox *>(w) || qobject_cast<QRadioButton *>(w)) {
                // A check box or option button narrower than its size hint would show a clipped
                // caption.
                EXPECT_GE(w->width(), w->sizeHint().width()) << r.code << " " << w->objectName().toStdString();
            }
            for (QWidget *o : controls) {
                // Only siblings are compared, so geometry(), which is in parent coordinates, is
                // comparable. A frame and the controls inside it are skipped, because one holds
                // the other.
                if (o == w || o->parentWidget() != w->parentWidget() || w->isAncestorOf(o) || o->isAncestorOf(w))
                    continue;
                EXPECT_FALSE(w->geometry().intersects(o->geometry()))
                    << r.code << " " << w->objectName().toStdString() << " / " << o->objectName().toStdString();
            }
        }
    }
}

// Runs fn once the modal dialog with the object name is up.
void WhenModal(const QString &name, std::function<void(QWidget *)> fn)
{
    // A zero-time single shot runs once the event loop turns again, which is inside the exec() of
    // the modal dialog that the caller opens next. WhenModal must therefore be called before the
    // call that blocks.
    QTimer::singleShot(0, [name, fn] {
        // If the named dialog is not yet the active modal widget, the callback schedules itself
        // again on the next turn of the event loop until it is.
        QWidget *w = QApplication::activeModalWidget();
        if (w && w->objectName() == name) {
            fn(w);
            return;
        }
        WhenModal(name, fn);
    });
}

TEST(EditWithTemplate, OkGivesTheNewTextEscapeLeavesIt)
{
    const Script script;
    ScriptedHost host;
    // EditWithTemplate opens F_Dialog modally. On OK it writes the built text into params and
    // returns true; on cancel it returns false and leaves params as they were.
    QString params = QStringLiteral("notepad.exe|NFW");
    WhenModal(QStringLiteral("F_Dialog"), [](QWidget *d) {
        auto *field = d->findChild<QLineEdit *>(QStringLiteral("T_Feld1"));
        // The first text box has the focus with its text selected.
        EXPECT_EQ(d->focusWidget(), field);
        EXPECT_EQ(field->selectedText(), QStringLiteral("notepad.exe"));
        // The loaded text is selected, so typing "gedit" replaces it. Return in a one-line box
        // accepts the dialog.
        QTest::keyClicks(field, QStringLiteral("gedit"));
        QTest::keyClick(field, Qt::Key_Return); // one-line box: Enter is OK
    });
    EXPECT_TRUE(EditWithTemplate(nullptr, Cmd::Starte, params, script, host));
    EXPECT_EQ(params, QStringLiteral("gedit|NFW"));

    WhenModal(QStringLiteral("F_Dialog"), [](QWidget *d) {
        auto *field = d->findChild<QLineEdit *>(QStringLiteral("T_Feld1"));
        QTest::keyClicks(field, QStringLiteral("anders"));
        QTest::keyClick(d, Qt::Key_Escape);
    });
    // Escape cancels, so the typed "anders" is lost and params keeps "gedit|NFW".
    EXPECT_FALSE(EditWithTemplate(nullptr, Cmd::Starte, params, script, host));
    EXPECT_EQ(params, QStringLiteral("gedit|NFW"));

    // Enter in the variable name is OK too.
    QString edit = QStringLiteral("Ergebnis=[a]|L");
    WhenModal(QStringLiteral("F_Dialog"), [](QWidget *d) {
        // For Bearbeite the focus starts in the variable combo, because that is the first control.
        // Typing "Neu" replaces the name, giving "Neu=[a]|L".
        auto *combo = d->findChild<QComboBox *>(QStringLiteral("Combo1"));
        EXPECT_EQ(d->focusWidget(), combo);
        QTest::keyClicks(combo->lineEdit(), QStringLiteral("Neu"));
        QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    });
    EXPECT_TRUE(EditWithTemplate(nullptr, Cmd::Bearbeite, edit, script, host));
    EXPECT_EQ(edit, QStringLiteral("Neu=[a]|L"));

    // In a message text Enter makes a new line; Escape still cancels.
    QString message = QStringLiteral("Hallo|I1");
    WhenModal(QStringLiteral("F_Dialog"), [](QWidget *d) {
        auto *box = d->findChild<QPlainTextEdit *>(QStringLiteral("T_Feld1"));
        box->moveCursor(QTextCursor::End);
        QTest::keyClick(box, Qt::Key_Return);
        // The dialog is still open after Return, because the multi-line box takes Return as a new
        // line.
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(box->toPlainText(), QStringLiteral("Hallo\n"));
        QTest::keyClick(box, Qt::Key_Escape);
    });
    EXPECT_FALSE(EditWithTemplate(nullptr, Cmd::Meldung, message, script, host));
    EXPECT_EQ(message, QStringLiteral("Hallo|I1"));

    // Clearing the only field of an editable command keeps the old text.
    QString label = QStringLiteral("Start");
    // Clearing and then OK still returns true, but the built text keeps "Start", following the
    // rule in KeepsOldParametersWhenAnEditableLineWouldBecomeEmpty.
    WhenModal(QStringLiteral("F_Dialog"), [](QWidget *d) {
        d->findChild<QLineEdit *>(QStringLiteral("T_Feld1"))->clear();
        QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("B_OK")), Qt::LeftButton);
    });
    EXPECT_TRUE(EditWithTemplate(nullptr, Cmd::Marke, label, script, host));
    EXPECT_EQ(label, QStringLiteral("Start"));
}

TEST(EditWithTemplate, F1ShowsTheCommandsHelpPage)
{
    const Script script;
    ScriptedHost host;
    EditDialog d(Cmd::Zeichne, QStringLiteral("R"), script, host, nullptr);
    // The help topic is stored as a dynamic property on the dialog.
    EXPECT_EQ(d.property("helpTopic").toInt(), 1015);
    // showHelp creates a HelpWindow as a child object of the dialog. It is a separate visible
    // window, and it shows the same topic.
    d.showHelp();
    auto *help = d.findChild<HelpWindow *>();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isWindow());
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->topic(), 1015);
}

TEST(EditWithTemplate, TabOrderEndsWithOkAndCancel)
{
    const Script script;
    ScriptedHost host;
    // The dialog is shown so that the focus chain reflects the controls as laid out.
    EditDialog d(Cmd::Starte, QStringLiteral("x|N"), script, host, nullptr);
    d.show();
    QWidget *w = d.findChild<QWidget *>(QStringLiteral("T_Feld1"));
    QStringList order;
    // The focus chain is circular, so the walk stops after 12 steps. Widgets without tab focus are
    // skipped, and the first 11 names must match.
    for (int i = 0; i < 12 && w; ++i) {
        order << w->objectName();
        w = w->nextInFocusChain();
        while (w && !(w->focusPolicy() & Qt::TabFocus))
            w = w->nextInFocusChain();
    }
    // The expected order is field, its search button, the option buttons and check boxes in
    // template order, then the placeholder button, OK and Cancel last.
    EXPECT_EQ(order.mid(0, 11), QStringList({"T_Feld1", "B_Suchen1", "O_OptN", "O_OptI", "O_OptA", "C_OptF", "C_OptW",
                                             "C_OptD", "B_Variable", "B_OK", "B_Abbruch"}));
}

TEST(EditWithTemplate, F6InsertsTheChosenPlaceholder)
{
    const Script script = MakeScript({{Cmd::Setze, QStringLiteral("zahl=1|"), 0}});
    ScriptedHost host;
    EditDialog d(Cmd::Verzeichnis, QStringLiteral("ab|A"), script, host, nullptr);
    d.show();
    auto *field = Child<QLineEdit>(&d, "T_Feld1");
    field->setFocus();
    // Selecting the "b" makes the inserted placeholder replace it instead of going in at the
    // cursor.
    field->setSelection(1, 1); // "b" selected: replaced
    // F_SelVar opens with its first topic showing the script's variables; "zahl" is the only one
    // and is already current. B_Einsetzen inserts it as "[zahl]".
    WhenModal(QStringLiteral("F_SelVar"), [](QWidget *s) {
        auto *entries = s->findChild<QListWidget *>(QStringLiteral("List2"));
        EXPECT_EQ(entries->currentItem()->text(), QStringLiteral("zahl"));
        QTest::mouseClick(s->findChild<QPushButton *>(QStringLiteral("B_Einsetzen")), Qt::LeftButton);
    });
    // F6 in the field opens F_SelVar modally. The callback registered above clicks Einsetzen, so
    // keyClick returns after the insert.
    QTest::keyClick(field, Qt::Key_F6);
    EXPECT_EQ(field->text(), QStringLiteral("a[zahl]"));

    // The button does the same for the box that last had the focus; Enter inserts.
    field->setCursorPosition(1);
    // Topic row 6 is "Sonstiges", whose first sorted entry is "Antwort". Return in the entry list
    // inserts it.
    WhenModal(QStringLiteral("F_SelVar"), [](QWidget *s) {
        auto *topics = s->findChild<QListWidget *>(QStringLiteral("List1"));
        topics->setCurrentRow(6);
        auto *entries = s->findChild<QListWidget *>(QStringLiteral("List2"));
        entries->setFocus();
        QTest::keyClick(entries, Qt::Key_Return);
    });
    // Clicking B_Variable moves the focus to the button, yet the insert goes into T_Feld1 at
    // position 1, the box that last had the focus.
    QTest::mouseClick(Child<QPushButton>(&d, "B_Variable"), Qt::LeftButton);
    EXPECT_EQ(field->text(), QStringLiteral("a[Antwort][zahl]"));

    // Escape in the chooser inserts nothing.
    WhenModal(QStringLiteral("F_SelVar"), [](QWidget *s) { QTest::keyClick(s, Qt::Key_Escape); });
    // Escape in the chooser leaves the field exactly as before.
    QTest::keyClick(field, Qt::Key_F6);
    EXPECT_EQ(field->text(), QStringLiteral("a[Antwort][zahl]"));
}

TEST(EditWithTemplate, SearchButtonPutsTheChosenFileIntoTheField)
{
    const Script script;
    ScriptedHost host;
    // queueChoice sets the answer for the next file chooser. host.shown records each box the host
    // was asked to show, with title, filter items, mustExist and kind.
    host.queueChoice(QStringLiteral("/tmp/film.avi"));
    EditDialog d(Cmd::Video, GetCommandInfo(Cmd::Video).DefaultParams, script, host, nullptr);
    QTest::mouseClick(Child<QPushButton>(&d, "B_Suchen1"), Qt::LeftButton);
    ASSERT_EQ(host.shown.size(), 1);
    EXPECT_EQ(host.shown[0].title, QStringLiteral("Video-Datei: Datei suchen"));
    // The filter is built from the field's file types with "*." put in front: "AVI;*.mpg;..."
    // becomes "*.AVI;*.mpg;...". "Alle Dateien|*.*" always follows it.
    EXPECT_EQ(host.shown[0].items,
              QStringList({"Passende Dateien|*.AVI;*.mpg;*.mpeg;*.fli", "Alle Dateien|*.*"}));
    EXPECT_TRUE(host.shown[0].mustExist);
    EXPECT_EQ(d.result(), QStringLiteral("/tmp/film.avi|"));

    // A name with "|" is refused; one with an apostrophe is taken as it is.
    host.queueChoice(QStringLiteral("/tmp/a|b.avi"));
    // The chosen name holds "|", so the host is asked for a message box and the field keeps
    // "/tmp/film.avi".
    QTest::mouseClick(Child<QPushButton>(&d, "B_Suchen1"), Qt::LeftButton);
    EXPECT_EQ(host.shown.last().kind, QStringLiteral("message"));
    EXPECT_EQ(d.result(), QStringLiteral("/tmp/film.avi|"));
    // An apostrophe from the chooser is not filtered, unlike typed or pasted ones.
    host.queueChoice(QStringLiteral("/tmp/Peter's.avi"));
    QTest::mouseClick(Child<QPushButton>(&d, "B_Suchen1"), Qt::LeftButton);
    EXPECT_EQ(d.result(), QStringLiteral("/tmp/Peter's.avi|"));

    // Cancel changes nothing; no types: only "Alle Dateien".
    host.queueChoiceCancel();
    // The cancel is queued before this dialog opens its chooser. Starte's field has no file types,
    // so only "Alle Dateien" is offered, and "alt" stays.
    EditDialog s(Cmd::Starte, QStringLiteral("alt|N"), script, host, nullptr);
    QTest::mouseClick(Child<QPushButton>(&s, "B_Suchen1"), Qt::LeftButton);
    EXPECT_EQ(host.shown.last().items, QStringList({"Alle Dateien|*.*"}));
    EXPECT_EQ(s.result(), QStringLiteral("alt|N"));
}

// ---------------------------------------------------------------------------------------
// F_SelVar

TEST(SelectVariable, TopicsAndTheirEntries)
{
    // topicList is List1 and entryList is List2. The first topic lists the script's names sorted,
    // zahl and Wert, with "Wert" current at row 0.
    const Script script = MakeScript({{Cmd::Setze, QStringLiteral("zahl=[Wert]|"), 0}});
    ScriptedHost host;
    SelectVariableDialog s(script, host, nullptr);
    EXPECT_EQ(s.windowTitle(), QStringLiteral("Platzhalter bzw. Variable einsetzen"));
    QStringList topics;
    for (int i = 0; i < s.topicList()->count(); ++i)
        topics << s.topicList()->item(i)->text();
    EXPECT_EQ(topics, QStringList({"Variablen", "Anzeige", "Datei", "System", "Umgebung", "Bildschirm", "Sonstiges"}));
    EXPECT_EQ(s.entryList()->count(), 2);
    EXPECT_EQ(s.entryList()->currentItem()->text(), QStringLiteral("Wert"));
    // The entry counts per topic, in topic order. Switching topics always makes row 0 current.
    const int sizes[] = {2, 15, 15, 23, 12, 10, 20};
    for (int i = 0; i < 7; ++i) {
        s.topicList()->setCurrentRow(i);
        EXPECT_EQ(s.entryList()->count(), sizes[i]) << i;
        EXPECT_EQ(s.entryList()->currentRow(), 0);
    }
    // Sorted, entries with arguments keep their blank.
    QStringList sonstiges;
    for (int i = 0; i < s.entryList()->count(); ++i)
        sonstiges << s.entryList()->item(i)->text();
    // Entries are sorted case-blind, so "ASCII " follows "AntwortText". Entries that take
    // arguments keep a trailing blank or sample arguments such as "Links 1,".
    EXPECT_EQ(sonstiges.mid(0, 4), QStringList({"Antwort", "AntwortText", "ASCII ", "BildSpeichern "}));
    EXPECT_TRUE(sonstiges.contains(QStringLiteral("Links 1,")));
}

TEST(SelectVariable, ContentButtonShowsTheValueOrThatItIsEmpty)
{
    const Script script = MakeScript({{Cmd::Setze, QStringLiteral("a=1|"), 0}, {Cmd::Setze, QStringLiteral("b=|"), 0}});
    ScriptedHost host;
    Interpreter ip(&host);
    // The interpreter passed to the dialog supplies a's value, "42". b has no value there and
    // gives the empty message.
    ip.SetVariable(QStringLiteral("a"), QStringLiteral("42"));
    SelectVariableDialog s(script, host, &ip);
    auto *content = s.findChild<QPushButton *>(QStringLiteral("B_Inhalt"));
    EXPECT_EQ(content->toolTip(), QStringLiteral("Wert des gewählten Platzhalters anzeigen"));
    s.entryList()->setCurrentRow(0);
    QTest::mouseClick(content, Qt::LeftButton);
    s.entryList()->setCurrentRow(1);
    QTest::mouseClick(content, Qt::LeftButton);
    ASSERT_EQ(host.shown.size(), 2);
    EXPECT_EQ(host.shown[0].title, QStringLiteral("Platzhalter-Inhalt"));
    // The message text is the tag, a blank line, "ergibt", a blank line, then the value, shown
    // with the Information icon.
    EXPECT_EQ(host.shown[0].text, QStringLiteral("[a]\n\nergibt\n\n42"));
    EXPECT_EQ(host.shown[0].icon, Icon::Information);
    EXPECT_EQ(host.shown[1].text, QStringLiteral("[b]\n\nist leer!"));
}

TEST(SelectVariable, ContentWithoutARunningScriptShowsSystemValues)
{
    const Script script;
    ScriptedHost host;
    SelectVariableDialog s(script, host, nullptr);
    // Topic 6 is "Sonstiges". Without an interpreter, Pi is still evaluated and starts with 3.
    s.topicList()->setCurrentRow(6);
    const auto items = s.entryList()->findItems(QStringLiteral("Pi"), Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1);
    s.entryList()->setCurrentItem(items.first());
    QTest::mouseClick(s.findChild<QPushButton *>(QStringLiteral("B_Inhalt")), Qt::LeftButton);
    ASSERT_EQ(host.shown.size(), 1);
    EXPECT_TRUE(host.shown[0].text.startsWith(QStringLiteral("[Pi]\n\nergibt\n\n3"))) << host.shown[0].text.toStdString();
}

// Every entry can be looked at, arguments missing included, with one box each.
TEST(SelectVariable, ContentOfEveryEntryShowsOneBox)
{
    const Script script;
    ScriptedHost host;
    SelectVariableDialog s(script, host, nullptr);
    int shown = 0;
    // Topics from 1 on are checked, skipping the script's variables topic, which is empty here.
    // Each click must add exactly one box whose text starts with the bracketed entry.
    for (int topic = 1; topic < s.topicList()->count(); ++topic) {
        s.topicList()->setCurrentRow(topic);
        for (int row = 0; row < s.entryList()->count(); ++row) {
            // Hands out a new file each time.
            if (s.entryList()->item(row)->text() == QStringLiteral("TempDatei"))
                continue;
            s.entryList()->setCurrentRow(row);
            QTest::mouseClick(s.findChild<QPushButton *>(QStringLiteral("B_Inhalt")), Qt::LeftButton);
            ++shown;
            ASSERT_EQ(host.shown.size(), shown) << s.entryList()->item(row)->text().toStdString();
            EXPECT_EQ(host.shown.last().title, QStringLiteral("Platzhalter-Inhalt"));
            EXPECT_TRUE(host.shown.last().text.startsWith(u'[' + s.entryList()->item(row)->text() + u']'));
        }
    }
    // The per-topic counts from TopicsAndTheirEntries, with "Sonstiges" at 19 instead of 20
    // because TempDatei is skipped.
    EXPECT_EQ(shown, 15 + 15 + 23 + 12 + 10 + 19);
}

TEST(SelectVariable, OpensBelowTheBoxAndStaysOnTheScreen)
{
    const Script script;
    ScriptedHost host;
    QWidget form;
    // The form is placed and shown so that mapToGlobal gives real screen positions.
    form.setGeometry(40, 40, 300, 200);
    auto *box = new QLineEdit(&form);
    box->setGeometry(10, 20, 200, 24);
    form.show();
    SelectVariableDialog s(script, host, nullptr);
    // placeBelow puts the chooser's top-left corner at the bottom-left corner of the box, in
    // global coordinates.
    s.placeBelow(box);
    EXPECT_EQ(s.pos(), box->mapToGlobal(QPoint(0, box->height())));

    const QRect area = form.screen()->availableGeometry();
    // The form is moved so that the box sits near the bottom-right corner of the screen's
    // available area, where a chooser placed below it would not fit.
    form.move(area.right() - 100, area.bottom() - 60);
    SelectVariableDialog corner(script, host, nullptr);
    corner.placeBelow(box);
    EXPECT_NE(corner.pos(), box->mapToGlobal(QPoint(0, box->height())));
    // There the chooser is moved away from the box's corner so that its whole rectangle stays
    // inside the available area.
    EXPECT_TRUE(area.contains(QRect(corner.pos(), corner.size())));
}

TEST(SelectVariable, InsertAndCancel)
{
    const Script script;
    ScriptedHost host;
    SelectVariableDialog s(script, host, nullptr);
    s.topicList()->setCurrentRow(6);
    s.entryList()->setCurrentRow(0);
    QTest::mouseClick(s.findChild<QPushButton *>(QStringLiteral("B_Einsetzen")), Qt::LeftButton);
    // tag() returns the chosen entry in brackets, "[Antwort]" for the first entry of "Sonstiges".
    EXPECT_EQ(s.tag(), QStringLiteral("[Antwort]"));
    // No variables: nothing to insert.
    SelectVariableDialog empty(script, host, nullptr);
    // With an empty script the first topic has no entries, so Einsetzen starts disabled.
    EXPECT_EQ(empty.entryList()->count(), 0);
    EXPECT_FALSE(empty.findChild<QPushButton *>(QStringLiteral("B_Einsetzen"))->isEnabled());
    QTest::mouseClick(empty.findChild<QPushButton *>(QStringLiteral("B_Abbruch")), Qt::LeftButton);
    // After Cancel the tag stays empty.
    EXPECT_EQ(empty.tag(), QString());
}

} // namespace
} // namespace velmo
