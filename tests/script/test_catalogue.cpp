// The command catalogue: every code present with its name and kind, a
// selection of entries compared byte for byte, and the plug-in registry for other codes.
#include "script/catalogue.h"

#include <QSet>
#include <QStringList>
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <stdexcept>
#include <string_view>

// gtest's argument-dependent lookup finds this overload, so failing QString comparisons print the
// text in quotes.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace velmo {
namespace {

// Passes the size explicitly, so the view needs no terminating null. An empty view gives an empty
// QString.
QString q(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

// ---------------------------------------------------------------------------------------------
// Names and kinds of all 55 commands and the empty line.

struct NameKind {
    int code;
    std::u16string_view name;
    // Expected kind: a bit set, checked by KindBitsMarkBlocksAndLoops.
    quint16 kind;
};

constexpr NameKind kNamesAndKinds[] = {
    {0, u"", 0},
    {1, u"***", 1},
    {2, u"Video", 2},
    {3, u"Meldung", 2},
    {4, u"Starte", 2},
    {5, u"Beende", 2},
    {6, u"GeheZu", 2},
    {7, u"Bearbeite", 2},
    {8, u"Schreibe in Datei", 2},
    {10, u"Eingabe", 2},
    {11, u"Verzeichnis", 2},
    {12, u"Datei kopieren", 2},
    {13, u"Reg. lesen", 2},
    {14, u"Soundeffekt", 2},
    {15, u"Zeichne", 2},
    {16, u"Datei ändern", 2},
    {17, u"Sonst", 17},
    {18, u"Ende Wenn", 8},
    {19, u"::", 2},
    {20, u"Tasten", 2},
    {21, u"Windows-Ende", 2},
    {22, u"Setze", 2},
    {23, u"Pfadwahl", 2},
    {24, u"Dateiwahl", 2},
    {25, u"Fehler zeigen", 2},
    {26, u"Reg. schreiben", 2},
    {27, u"INI lesen", 2},
    {28, u"INI schreiben", 2},
    {29, u"Wenn", 6},
    {30, u"Setze Fenster", 2},
    {31, u"Warte", 2},
    {32, u"Windows-Schrift", 2},
    {33, u"Schleife Ab", 33},
    {34, u"Schleife Bis", 65},
    {35, u"Datei suchen", 2},
    {36, u"Drucke", 2},
    {37, u"Mauszeiger", 2},
    {38, u"Anzeige-Element", 2},
    {39, u"Anzeigefenster", 2},
    {40, u"Ausgabe", 2},
    {41, u"Status", 2},
    {42, u"Wähle Gruppe", 2},
    {43, u"Startmenü-Eintrag", 2},
    {44, u"Aufruf", 2},
    {45, u"Zurück", 0},
    {46, u"Seriell-IO", 2},
    {47, u"Lese aus Datei", 2},
    {48, u"DDE senden", 2},
    {49, u"Schrift wählen", 2},
    {50, u"Anzeige-Menü", 2},
    {51, u"Drucke Bild", 2},
    {52, u"Anzeige-Liste", 2},
    {53, u"Externe Funktion", 2},
    {54, u"Popup-Menü", 2},
    {55, u"Variablen", 2},
    {56, u"Taskleisten-Symbol", 2},
};

class CatalogueNameKindTest : public testing::TestWithParam<NameKind> {};

// Every listed code, the empty line included, must have a description. IsCatalogueCode is false
// only for 0.
TEST_P(CatalogueNameKindTest, NameAndKindAsListed)
{
    const NameKind &e = GetParam();
    const CommandInfo info = GetCommandInfo(e.code);
    EXPECT_EQ(info.Name, q(e.name));
    EXPECT_EQ(info.Kind, e.kind);
    EXPECT_FALSE(info.Description.isEmpty());
    EXPECT_EQ(IsCatalogueCode(e.code), e.code != 0);
}

INSTANTIATE_TEST_SUITE_P(AllCodes, CatalogueNameKindTest, testing::ValuesIn(kNamesAndKinds));

TEST(Catalogue, HoldsTheEmptyLineAnd55Commands)
{
    // 56 rows means the empty line plus 55 commands.
    EXPECT_EQ(std::size(kNamesAndKinds), 56u);
    int commands = 0;
    QSet<QString> names;
    // Counts the codes the catalogue claims and requires their names to be non-empty and pairwise
    // different.
    for (int code = 1; code <= Cmd::Last; ++code) {
        if (!IsCatalogueCode(code))
            continue;
        ++commands;
        const CommandInfo info = GetCommandInfo(code);
        EXPECT_FALSE(info.Name.isEmpty()) << code;
        EXPECT_FALSE(names.contains(info.Name)) << code;
        names.insert(info.Name);
    }
    EXPECT_EQ(commands, 55);
    EXPECT_EQ(Cmd::Last, 56);
}

TEST(Catalogue, CodeNineAndCodesOutsideAreNotCommands)
{
    // Code 9 lies inside the range yet is no command. The others lie above 56 or below 0. All of
    // them get the fallback entry: kind 2 and every text empty.
    for (int code : {9, 57, 58, 100, 255, 1000, 32767, -1}) {
        EXPECT_FALSE(IsCatalogueCode(code)) << code;
        const CommandInfo info = GetCommandInfo(code);
        EXPECT_EQ(info.Kind, 2) << code;
        EXPECT_TRUE(info.Name.isEmpty()) << code;
        EXPECT_TRUE(info.DefaultParams.isEmpty()) << code;
        EXPECT_TRUE(info.ParamFormat.isEmpty()) << code;
        EXPECT_TRUE(info.OptionTemplate.isEmpty()) << code;
        EXPECT_TRUE(info.Description.isEmpty()) << code;
    }
}

TEST(Catalogue, KindsTakeOnlyTheKnownValues)
{
    // The only kinds the table above uses.
    const QSet<int> allowed{0, 1, 2, 6, 8, 17, 33, 65};
    for (int code = 0; code <= Cmd::Last; ++code)
        EXPECT_TRUE(allowed.contains(GetCommandInfo(code).Kind)) << code;
}

TEST(Catalogue, KindBitsMarkBlocksAndLoops)
{
    // Collects codes whose Kind shares any bit with the argument, scanning 0 to Cmd::Last.
    const auto commandsWith = [](quint16 bit) {
        QList<int> codes;
        for (int code = 0; code <= Cmd::Last; ++code)
            if (GetCommandInfo(code).Kind & bit)
                codes.append(code);
        return codes;
    };
    // Kind is a bit set. Sonst's 17, SchleifeAb's 33 and SchleifeBis's 65 each add one block or
    // loop bit to the bit they share with the comment line's 1.
    EXPECT_EQ(commandsWith(Kind::EditableMayBeEmpty), (QList<int>{1, 17, 33, 34}));
    EXPECT_EQ(commandsWith(Kind::OpensIf), (QList<int>{Cmd::Wenn}));
    EXPECT_EQ(commandsWith(Kind::ClosesIf), (QList<int>{Cmd::EndeWenn}));
    EXPECT_EQ(commandsWith(Kind::Branch), (QList<int>{Cmd::Sonst}));
    EXPECT_EQ(commandsWith(Kind::OpensLoop), (QList<int>{Cmd::SchleifeAb}));
    EXPECT_EQ(commandsWith(Kind::ClosesLoop), (QList<int>{Cmd::SchleifeBis}));
    // Nothing to edit: the empty line, "Ende Wenn", "Zurück".
    QList<int> nothingToEdit;
    // Codes outside the catalogue are skipped, so they cannot join the list with their fallback
    // kind.
    for (int code = 0; code <= Cmd::Last; ++code)
        if (IsCatalogueCode(code) || code == 0)
            if (!(GetCommandInfo(code).Kind & (Kind::EditableMayBeEmpty | Kind::Editable)))
                nothingToEdit.append(code);
    EXPECT_EQ(nothingToEdit, (QList<int>{0, Cmd::EndeWenn, Cmd::Zurueck}));
}

// ---------------------------------------------------------------------------------------------
// Selected entries in full, byte for byte.

struct FullEntry {
    int code;
    std::u16string_view name;
    quint16 kind;
    std::u16string_view defaultParams;
    std::u16string_view paramFormat;
    std::u16string_view optionTemplate;
    std::u16string_view description;
};

class CatalogueEntryTest : public testing::TestWithParam<FullEntry> {};

// All six columns must match the stored text exactly, blanks and punctuation included.
TEST_P(CatalogueEntryTest, MatchesStoredText)
{
    const FullEntry &e = GetParam();
    const CommandInfo info = GetCommandInfo(e.code);
    EXPECT_EQ(info.Name, q(e.name));
    EXPECT_EQ(info.Kind, e.kind);
    EXPECT_EQ(info.DefaultParams, q(e.defaultParams));
    EXPECT_EQ(info.ParamFormat, q(e.paramFormat));
    EXPECT_EQ(info.OptionTemplate, q(e.optionTemplate));
    EXPECT_EQ(info.Description, q(e.description));
}

// The texts keep their inner runs of blanks and their unclosed or trailing quote marks, so a
// trimmed or normalized copy would fail here.
INSTANTIATE_TEST_SUITE_P(Selected, CatalogueEntryTest, testing::Values(
    FullEntry{0, u"", 0, u"", u"", u"", u"Leerzeile"},
    FullEntry{1, u"***", 1, u"Kommentar", u"%I", u"", u"Kommentar"},
    FullEntry{2, u"Video", 2, u"`Video-Datei°AVI;*.mpg;*.mpeg;*.fli|", u"%F|%O",
              u"S'c&Ohne Sound'I'cIm &Hintergrund'O'cSt&oppen'P'c&Pause'R'c&Weiter'Z'c&Zentriert'"
              u"X'm&X'Y'm&Y'B'm&Breite'H'm&Höhe'",
              u"Videoclip in Anzeigefenster abspielen"},
    FullEntry{3, u"Meldung", 2, u"Hinweistext|I1", u"%M|%C", u"", u"Meldung anzeigen"},
    FullEntry{7, u"Bearbeite", 2, u"Ergebnis=`Text|L", u"%V=%T|%O",
              u"D't&Suchen von:'E't&Ersetzen durch:'H'cSuche von &hinten'T'm&Trennzeichen'"
              u"P'm&Position'L'o&Links davon'R'o&Rechts davon'U'o&Teilstück'N'mTeilstück &Nr.'"
              u"A'cAnf&ührungszeichen entfernen'",
              u"Text zerlegen, durchsuchen oder verändern"},
    FullEntry{10, u"Eingabe", 2, u"Eingabe=Aufforderungstext|`Vorgabe|", u"%V=%M|%T|%O",
              u"P'c&Passwort-Zeichen'N'cKein &Abbruch'", u"Texteingabe (Text steht dann in [Variable])"},
    FullEntry{12, u"Datei kopieren", 2, u"||", u"%T|%T|%T", u"",
              u"Datei(en) kopieren (Wildcards und Attribute möglich)"},
    FullEntry{16, u"Datei ändern", 2, u"`Datei|", u"%T|%O",
              u"L'c&Löschen'Q'3c.. &mit Sicherheitsabfrage'N't&Umbenennen in'"
              u"A'c&Archiv-Attribut zurücksetzen'W'3c... setzen'R'c&Read Only  \"'X'3c... setzen'"
              u"H'c&Hidden       \"'Y'3c... setzen'S'c&System       \"'Z'3c... setzen'",
              u"Datei(en) löschen, umbenennen oder Attribute einstellen"},
    FullEntry{18, u"Ende Wenn", 8, u"", u"", u"", u"Wenn-Block Ende"},
    FullEntry{22, u"Setze", 2, u"Variable=|", u"%V=%T|%T", u"",
              u"Variable=Inhalt setzen (Inhalt steht dann in [Variable])"},
    FullEntry{24, u"Dateiwahl", 2, u"Datei=O", u"%V=%O",
              u"O'oFür `Datei &öffnen´'S'oFür `Datei &speichern´'T't&Titeltext'V'mVor&gabe'"
              u"E'mDateit&yp(en)'M'cDatei &muss existieren'C'cBei A&bbruch nicht stoppen'",
              u"Datei wählen (Dateiname steht dann in [Variable])"},
    FullEntry{25, u"Fehler zeigen", 2, u"Nein", u"", u"", u"Fehlermeldungen an/aus"},
    FullEntry{27, u"INI lesen", 2, u"Variable=`INI-Datei°INI|`Abschnitt|`Eintrag|`Vorgabe",
              u"%V=%F|%T|%T|%T", u"", u"Eintrag aus INI-Datei lesen"},
    FullEntry{29, u"Wenn", 6, u"|", u"%T|%T", u"", u"Block ausführen, wenn Bedingung erfüllt"},
    FullEntry{30, u"Setze Fenster", 2, u"", u"%O",
              u"T'tFenster&titel'X'm&X'Y'm&Y'W'm&Breite'H'm&Höhe'Z'c&Zentriert'A'cAktivieren'"
              u"C'cSchließen'N't&Neuer Fenstertitel'",
              u"Fenster einstellen (Position, Größe etc.)"},
    FullEntry{34, u"Schleife Bis", 65, u"`Bedingung", u"%T", u"",
              u"Schleife fortführen, ggf. mit Abbruch-Bedingung"},
    FullEntry{45, u"Zurück", 0, u"", u"", u"", u"Unterprogramm beenden und zurück zum Aufruf"},
    FullEntry{46, u"Seriell-IO", 2, u"Daten=C'1'E", u"%V=%O",
              u"C'mS&chnittstelle  COM'B'm&Baud'E'c&Empfang in obige Variable'A'm   &Anzahl Zeichen'"
              u"W'm   &Warten auf:'O'm   &Timeout-Zeit'S'c&Senden'T't   Sende&text'"
              u"R'c   &CR/LF anhängen'M'c   Erst in &Modem-Befehlsmodus schalten'",
              u"Senden/Empfangen auf serieller Schnittstelle"},
    FullEntry{47, u"Lese aus Datei", 2, u"Text=`Datei|Z'1'", u"%V=%F|%O",
              u"Z's&Zeilennummer'T't&Suchtext'O'm&Lesen ab'L'm&Anzahl Bytes'", u"Text aus Datei lesen"},
    FullEntry{48, u"DDE senden", 2, u"`Text|X'ProgMan'T'ProgMan'I'ProgMan'R", u"%T|%O",
              u"X'm&Programm'T'mLink-&Topic'I'mLink-&Item'K'cText in [&Klammern]'P'o&Text senden'"
              u"E'o&Befehl senden'R'o&Abfrage'",
              u"Kommunikation mit einem anderen Programm per DDE"},
    FullEntry{50, u"Anzeige-Menü", 2, u"`Menü|`Eintrag|`ID|", u"%T|%T|%T|%O",
              u"C'm&Checkhäkchen'D'm&Deaktivieren'S'c&Untermenü", u"Menü in Anzeigefenster einsetzen"},
    FullEntry{53, u"Externe Funktion", 2, u"`Funktionsname|`Makro-Skriptdatei°VLM;*.VBS;*.JS|`MS-Skript|D",
              u"%T|%F|%M|%O", u"D'o&Skriptdatei'V'o&VBScript'J'o&JavaScript'",
              u"Unterprogramm aus anderer Skriptdatei (Makro) ausführen"},
    FullEntry{54, u"Popup-Menü", 2, u"`Einträge|", u"%U|%O", u"I't&ID'",
              u"Popup-Menü einblenden, Ergebnis in [PopupMenü]"},
    FullEntry{55, u"Variablen", 2, u"L", u"%O",
              u"L'o&löschen'S'o&Sichern'W'o&Wiederherstellen'A't  &Ausnahmen:'T'o&Tauschen:'"
              u"Q'm  tausche &Variable'Z'm  &mit Variable'",
              u"Variablen manipulieren"},
    FullEntry{56, u"Taskleisten-Symbol", 2, u"`Infotext|E|`Icon-Datei°ICO", u"%T|%O|%F",
              u"E'o&Erstellen/Ändern'F'oEnt&fernen'", u"Symbol in Taskleiste setzen/bearbeiten"}));

TEST(Catalogue, SpecialCharactersAreKept)
{
    // Grave accent U+0060 before prompts, degree sign U+00B0 before file types, acute U+00B4.
    EXPECT_EQ(GetCommandInfo(Cmd::Video).DefaultParams.at(0).unicode(), 0x60);
    // "`Video-Datei" is 12 characters, so the degree sign before the file types sits at index 12.
    EXPECT_EQ(GetCommandInfo(Cmd::Video).DefaultParams.at(12).unicode(), 0xB0);
    EXPECT_EQ(GetCommandInfo(Cmd::Dateiwahl).OptionTemplate.count(QChar(0xB4)), 2);
    EXPECT_EQ(GetCommandInfo(Cmd::Dateiwahl).OptionTemplate.count(QChar(0x60)), 2);
    EXPECT_EQ(GetCommandInfo(Cmd::DateiAendern).OptionTemplate.count(u'"'), 3);
    // Unlike most templates, this one ends on "Untermenü" without a closing quote, and the test
    // pins that.
    EXPECT_FALSE(GetCommandInfo(Cmd::AnzeigeMenue).OptionTemplate.endsWith(u'\''));
    EXPECT_TRUE(GetCommandInfo(Cmd::SeriellIO).OptionTemplate.contains(QStringLiteral("S&chnittstelle  COM'")));
    // The umlauts are single precomposed characters.
    EXPECT_EQ(GetCommandInfo(Cmd::DateiAendern).Name.size(), 12);
    EXPECT_EQ(GetCommandInfo(Cmd::DateiAendern).Name.at(6).unicode(), 0xE4);
}

// ---------------------------------------------------------------------------------------------
// Consistency between the columns, to catch a slip in any entry.

TEST(Catalogue, OptionTemplatesBelongToTheirCommands)
{
    // The codes whose option template is not empty, in ascending order. Any extra or missing
    // template fails the comparison.
    const QList<int> expected{2, 4, 5, 7, 8, 10, 11, 13, 15, 16, 20, 21, 23, 24, 26, 28, 30,
                              32, 33, 35, 37, 41, 43, 46, 47, 48, 50, 51, 52, 53, 54, 55, 56};
    QList<int> withTemplate;
    for (int code = 0; code <= Cmd::Last; ++code)
        if (!GetCommandInfo(code).OptionTemplate.isEmpty())
            withTemplate.append(code);
    EXPECT_EQ(withTemplate, expected);
    // Only codes 13 and 26 share a template prefix.
    EXPECT_TRUE(GetCommandInfo(Cmd::RegSchreiben).OptionTemplate.startsWith(
        GetCommandInfo(Cmd::RegLesen).OptionTemplate));
}

TEST(Catalogue, FormatsUseKnownFieldKinds)
{
    const QStringList kinds{"%V", "%L", "%T", "%M", "%U", "%F", "%O", "%C", "%I"};
    for (int code = 0; code <= Cmd::Last; ++code) {
        const QString format = GetCommandInfo(code).ParamFormat;
        if (format.isEmpty())
            continue;
        // The fields are split on "|". Only the first may carry the "%V=" prefix of a result
        // variable, which is stripped before the check.
        const QStringList fields = format.split(u'|');
        for (qsizetype i = 0; i < fields.size(); ++i) {
            QString field = fields[i];
            if (i == 0 && field.startsWith(QStringLiteral("%V=")))
                field = field.mid(3);
            EXPECT_TRUE(kinds.contains(field)) << code << " " << field.toStdString();
            // A bare "%V" is rejected in every position, so a variable appears only as the leading
            // "%V=".
            EXPECT_NE(field, QStringLiteral("%V")) << code;
        }
        // The options field, when present, is the last one; "Taskleisten-Symbol" alone puts a
        // file field after it.
        const qsizetype options = fields.indexOf(QStringLiteral("%O"));
        // The exception lets code 56 keep "%T|%O|%F", where "%O" sits in the middle.
        if (options >= 0 && code != Cmd::TaskleistenSymbol) {
            EXPECT_EQ(options, fields.size() - 1) << code;
        }
    }
}

TEST(Catalogue, ResultVariableDefaultsMatchFormats)
{
    // The codes whose format starts with "%V=", each with its default variable name. Both
    // directions are checked: no other code's format may start that way.
    const std::map<int, QString> variables{
        {7, "Ergebnis"}, {10, "Eingabe"}, {13, "Inhalt"}, {22, "Variable"}, {23, "Verzeichnis"},
        {24, "Datei"}, {27, "Variable"}, {35, "Datei"}, {42, "Gruppe"}, {46, "Daten"},
        {47, "Text"}, {49, "Schriftart"}};
    for (int code = 0; code <= Cmd::Last; ++code) {
        const CommandInfo info = GetCommandInfo(code);
        const auto it = variables.find(code);
        EXPECT_EQ(info.ParamFormat.startsWith(QStringLiteral("%V=")), it != variables.end()) << code;
        if (it != variables.end()) {
            // For example, code 7 has defaults "Ergebnis=`Text|L" under the format "%V=%T|%O".
            EXPECT_TRUE(info.DefaultParams.startsWith(it->second + u'=')) << code;
        }
    }
}

TEST(Catalogue, DefaultsHaveNoMoreFieldsThanFormats)
{
    for (int code = 0; code <= Cmd::Last; ++code) {
        const CommandInfo info = GetCommandInfo(code);
        if (info.ParamFormat.isEmpty() || info.DefaultParams.isEmpty())
            continue;
        // Defaults may leave trailing fields out but never add one. Code 10 has two bars in both
        // "Eingabe=Aufforderungstext|`Vorgabe|" and "%V=%M|%T|%O".
        EXPECT_LE(info.DefaultParams.count(u'|'), info.ParamFormat.count(u'|')) << code;
    }
}

TEST(Catalogue, MouseTemplateComesBackWhole)
{
    // The mouse command's option template, asked twice: the same text, all 353 characters of it.
    const CommandInfo a = GetCommandInfo(Cmd::Mauszeiger);
    const CommandInfo b = GetCommandInfo(Cmd::Mauszeiger);
    // Two separate calls must give equal texts, the full 353 characters each time.
    EXPECT_EQ(a.OptionTemplate, b.OptionTemplate);
    EXPECT_EQ(a.OptionTemplate.size(), 353);
}

// ---------------------------------------------------------------------------------------------
// Plug-in registry

class FakePlugin : public PluginCommand {
public:
    // Counts Init calls, so initAll can be shown to call it exactly once.
    int inits = 0;
    // Keeps the text Execute received, to check the input apart from the value written back.
    QString executed;

    void Init() override { ++inits; }
    // Fills all five texts. GetCommandInfo then reports them with kind 2.
    void ComParas(QString &name, QString &defaultParams, QString &paramFormat, QString &optionTemplate,
                  QString &description) override
    {
        name = QStringLiteral("Plug");
        defaultParams = QStringLiteral("x|A");
        paramFormat = QStringLiteral("%T|%O");
        optionTemplate = QStringLiteral("A'cAn'");
        description = QStringLiteral("Ein Zusatzbefehl");
    }
    // Records the input and then overwrites it, so the test sees both directions of the reference.
    void Execute(QString &params) override
    {
        executed = params;
        params = QStringLiteral("done");
    }
    // Appends "!" and returns 1. The registry must pass both the changed text and the result back.
    int Edit(QString &params) override
    {
        params += QStringLiteral("!");
        return 1;
    }
    void GetShowLine(QStringList &fields, QString &a, QString &b) override
    {
        fields.append(QStringLiteral("f"));
        a = QStringLiteral("a");
        b = QStringLiteral("b");
    }
};

// Every method throws. Execute throws an int rather than a std::exception, so FailuresAreIgnored
// requires the registry to contain any thrown type.
class ThrowingPlugin : public PluginCommand {
public:
    void Init() override { throw std::runtime_error("init"); }
    // Sets the name before throwing. FailuresAreIgnored checks only Kind and Description of the
    // result.
    void ComParas(QString &name, QString &, QString &, QString &, QString &) override
    {
        name = QStringLiteral("Teil");
        throw std::runtime_error("comparas");
    }
    void Execute(QString &) override { throw 42; }
    int Edit(QString &) override { throw std::runtime_error("edit"); }
    void GetShowLine(QStringList &, QString &, QString &) override { throw std::runtime_error("show"); }
};

class PluginRegistryTest : public testing::Test {
protected:
    // A fresh registry for each test, so registrations never leak between tests.
    PluginRegistry registry;
};

TEST_F(PluginRegistryTest, KeysAreCPlusDecimalCode)
{
    // The key is "C" followed by the decimal code, with no padding and no range check.
    EXPECT_EQ(PluginRegistry::keyFor(57), QStringLiteral("C57"));
    EXPECT_EQ(PluginRegistry::keyFor(9), QStringLiteral("C9"));
    EXPECT_EQ(PluginRegistry::keyFor(1000), QStringLiteral("C1000"));
}

// Unregistered codes make every call a no-op. Edit returns 0, params stays "p" and fields stays
// empty.
TEST_F(PluginRegistryTest, StartsEmptyAndCallsFailSilently)
{
    EXPECT_TRUE(registry.isEmpty());
    EXPECT_EQ(registry.find(57), nullptr);
    QString params = QStringLiteral("p");
    registry.initAll();
    registry.execute(57, params);
    EXPECT_EQ(registry.edit(57, params), 0);
    QStringList fields;
    QString a;
    QString b;
    registry.getShowLine(57, fields, a, b);
    EXPECT_EQ(params, QStringLiteral("p"));
    EXPECT_TRUE(fields.isEmpty());
}

TEST_F(PluginRegistryTest, RegisteredObjectAnswersForItsCode)
{
    auto plugin = std::make_shared<FakePlugin>();
    registry.add(57, plugin);
    EXPECT_EQ(registry.find(57), plugin.get());
    EXPECT_EQ(registry.find(58), nullptr);

    // Code 57 lies outside the catalogue, so the registry is asked. Code 58 has no object and gets
    // empty texts.
    const CommandInfo info = GetCommandInfo(57, &registry);
    EXPECT_EQ(info.Kind, 2);
    EXPECT_EQ(info.Name, QStringLiteral("Plug"));
    EXPECT_EQ(info.DefaultParams, QStringLiteral("x|A"));
    EXPECT_EQ(info.ParamFormat, QStringLiteral("%T|%O"));
    EXPECT_EQ(info.OptionTemplate, QStringLiteral("A'cAn'"));
    EXPECT_EQ(info.Description, QStringLiteral("Ein Zusatzbefehl"));
    EXPECT_TRUE(GetCommandInfo(58, &registry).Name.isEmpty());

    // initAll calls Init on the registered object once.
    registry.initAll();
    EXPECT_EQ(plugin->inits, 1);
    QString params = QStringLiteral("abc");
    registry.execute(57, params);
    EXPECT_EQ(plugin->executed, QStringLiteral("abc"));
    EXPECT_EQ(params, QStringLiteral("done"));
    EXPECT_EQ(registry.edit(57, params), 1);
    EXPECT_EQ(params, QStringLiteral("done!"));
    QStringList fields;
    QString a;
    QString b;
    registry.getShowLine(57, fields, a, b);
    EXPECT_EQ(fields, QStringList{QStringLiteral("f")});
    EXPECT_EQ(a, QStringLiteral("a"));
    EXPECT_EQ(b, QStringLiteral("b"));
}

// A catalogue code is answered from the catalogue even with an object registered for it. Code 9 is
// not a catalogue code, so its object answers.
TEST_F(PluginRegistryTest, CatalogueCodesDoNotAskTheRegistry)
{
    registry.add(Cmd::Bearbeite, std::make_shared<FakePlugin>());
    EXPECT_EQ(GetCommandInfo(Cmd::Bearbeite, &registry).Name, QStringLiteral("Bearbeite"));
    registry.add(9, std::make_shared<FakePlugin>());
    EXPECT_EQ(GetCommandInfo(9, &registry).Name, QStringLiteral("Plug"));
}

TEST_F(PluginRegistryTest, FailuresAreIgnored)
{
    auto good = std::make_shared<FakePlugin>();
    registry.add(60, std::make_shared<ThrowingPlugin>());
    registry.add(61, good);
    // A null object may be registered. Calls on code 62 must neither throw nor crash, and its info
    // falls back to kind 2.
    registry.add(62, nullptr);

    EXPECT_NO_THROW(registry.initAll());
    // The throwing object does not stop the good one from being initialized.
    EXPECT_EQ(good->inits, 1);
    CommandInfo info;
    EXPECT_NO_THROW(info = GetCommandInfo(60, &registry));
    EXPECT_EQ(info.Kind, 2);
    EXPECT_TRUE(info.Description.isEmpty());
    QString params = QStringLiteral("p");
    EXPECT_NO_THROW(registry.execute(60, params));
    int edited = -1;
    EXPECT_NO_THROW(edited = registry.edit(60, params));
    EXPECT_EQ(edited, 0);
    QStringList fields;
    QString a;
    QString b;
    EXPECT_NO_THROW(registry.getShowLine(60, fields, a, b));
    EXPECT_NO_THROW(registry.execute(62, params));
    EXPECT_EQ(GetCommandInfo(62, &registry).Kind, 2);
}

// Clears the registry that owns it from inside its own Execute call.
class SelfClearingPlugin : public PluginCommand {
public:
    explicit SelfClearingPlugin(PluginRegistry &registry) : m_registry(registry) {}
    void Execute(QString &params) override
    {
        m_registry.clear();
        params = QStringLiteral("still alive");
    }

private:
    PluginRegistry &m_registry;
};

TEST_F(PluginRegistryTest, ObjectMayClearTheRegistryWhileItRuns)
{
    // The registry holds the only owner of this object. Execute must therefore finish and write
    // params after clear() has dropped the registry's entry.
    registry.add(70, std::make_shared<SelfClearingPlugin>(registry));
    QString params;
    registry.execute(70, params);
    EXPECT_EQ(params, QStringLiteral("still alive"));
    EXPECT_TRUE(registry.isEmpty());
}

} // namespace
} // namespace velmo
