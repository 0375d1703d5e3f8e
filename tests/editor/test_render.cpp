// The line renderer, row text with block depth, and row looks.
#include "editor/core/render.h"
#include "editor/core/settings.h"
#include "script/catalogue.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace velmo;

namespace {

// Builds a script line from a command code, a raw parameter string and flag bits. The defaults
// give a line with no parameters that is neither commented out nor marked as a breakpoint.
ScriptLine makeLine(int code, const QString &params = QString(), quint16 flags = 0)
{
    ScriptLine l;
    l.Code = code;
    l.Params = params;
    l.Flags = flags;
    return l;
}

// Renders a single line through RowText at block depth 0 with default options, so the expected
// text carries no block indentation. A plugin registry is passed only for codes that a plugin
// supplies.
QString row(int code, const QString &params, PluginRegistry *plugins = nullptr)
{
    RowTextOptions o;
    o.plugins = plugins;
    return RowText(makeLine(code, params), 0, o);
}

// Lines are appended in order, so each index in the script matches the index in the vector it was
// built from.
Script scriptOf(const QVector<ScriptLine> &lines)
{
    Script s;
    for (const ScriptLine &l : lines)
        s.appendLine(l);
    return s;
}

} // namespace

// Each case pairs a command code and its raw parameters with the exact row expected, including the
// two spaces between the command name and the phrase.
TEST(RenderLine, RowTextsOfTheDocumentedCases)
{
    struct Case {
        int code;
        QString params;
        QString expected;
    };
    // Some cases sit on boundaries. Code 31 gives "Sekunde" for 1 and "Sekunden" for 2. Code 1
    // with ">=" after "Teil 1" pads with 92 '=' signs. Code 1 with 98 'a's drops the ">-" suffix,
    // while 99 'a's keep ">-" as literal text.
    const Case cases[] = {
        {4, "notepad.exe|NFW", "Starte  notepad.exe (Aktivieren, Warten)"},
        {4, "doc.txt|DW", "Starte  doc.txt (Dokument)"},
        {3, "Hallo|I1", "Meldung  \"Hallo\" (Titel: 'Info', 'OK, Abbrechen')"},
        {3, "x|A4-", "Meldung  \"x\" (Titel: 'Achtung!', 'Ja, Nein', kein Stopp bei 'Abbrechen')"},
        {3, "x|TMein Titel", "Meldung  \"x\" (Titel: 'Mein Titel', 'OK, Abbrechen')"},
        {33, "|Z'i'S'1'E'10'", "Schleife Ab   ([i]  von 1  bis 10)"},
        {14, "|B'Q'W", "Soundeffekt  Beep (Frage)"},
        {14, "Ding.wav|FW", "Soundeffekt  Datei 'Ding.wav' (Warten)"},
        {31, "P'1'", "Warte  (Pause für 1 Sekunde)"},
        {31, "P'2'", "Warte  (Pause für 2 Sekunden)"},
        {31, "X", "Warte  Fehler!"},
        {31, "E", "Warte  endlos..."},
        {31, "A'\"[a]=x'", "Warte  bis Textvergleich '[a]=x' wahr"},
        {1, "Teil 1>=", "***  Teil 1" + QString(92, u'=')},
        {1, "x", "***  x"},
        {1, QString(98, u'a') + ">-", "***  " + QString(98, u'a')},
        {1, QString(99, u'a') + ">-", "***  " + QString(99, u'a') + ">-"},
        {7, "E=a|b|D'x|y'", "Bearbeite  'a' in [E] (Suche nach 'x|y')"},
        {12, "a|b'|c|M", "Datei kopieren  a => b' (Verschieben)"},
        {17, "", "Sonst"},
        {17, "|", "Sonst  "},
        {17, "|F", "Sonst  "},
        {17, "[a]=1|", "Sonst  wenn Wahr: '[a]=1'"},
        {29, "\"[a]=x|", "Wenn  Wahr:  Textvergleich '[a]=x'"},
        {29, "Weiter?|J", "Wenn  Wahr:  'Ja' auf Frage: 'Weiter?'"},
        {29, "|FE", "Wenn  Unwahr:  Datei existiert"},
        {6, "Start|[x]>1|F", "GeheZu  Start, wenn Unwahr: '[x]>1'"},
        {44, "Unter||IS", "Aufruf  Unter (Hintergrund, ständig)"},
        {7, "Ergebnis=[Text]|D'x'H", "Bearbeite  '[Text]' in [Ergebnis] (Suche nach 'x')"},
        {7, "E=[T]|HUN'2'", "Bearbeite  '[T]' in [E] (von hinten, Teilstück Nr. 2)"},
        {50, "Datei|-||", "Anzeige-Menü  Trennlinie"},
        {50, "Datei|Öffnen|ID1|C'1'", "Anzeige-Menü  'Öffnen' (ID='ID1', Menü 'Datei', Checkhäkchen '1')"},
        {37, "ASX'10'Y'20'", "Mauszeiger  'Standard', Position setzen  (X=10, Y=20)"},
        {37, "X'10'", "Mauszeiger  "},
        {21, "|R", "Windows-Ende   (Neustart)"},
        {28, "test|Abschnitt|Schluessel|Wert|E", "INI schreiben  'test.INI, [Abschnitt], Schluessel'=Wert (Eintrag löschen)"},
        {28, "a.ini||k|v|EA", "INI schreiben  'a.ini, k'=v (Abschnitt löschen)"},
        {27, "V=x|S|K|D", "INI lesen  'x.INI, [S], K' in [V], Vorgabe='D'"},
        {26, "HCU\\Software\\X|Wert|5|W", "Reg. schreiben  \"5\" in 'HCU\\Software\\X': Wert eintragen (DWORD)"},
        {26, "Software\\X|Wert||ML", "Reg. schreiben  'Wert' aus 'HLM\\Software\\X' löschen"},
        {26, "Software\\X|||RL", "Reg. schreiben  'HCR\\Software\\X' löschen"},
        {13, "V=HLM\\Software\\X|Wert|R", "Reg. lesen  \"HLM\\Software\\X\": Wert in [V]"},
        {13, "V=Software\\X|Wert|U", "Reg. lesen  \"HCU\\Software\\X\": Wert in [V]"},
        {32, "Arial|arial.ttf|IT", "Windows-Schrift  installieren: 'Arial' (Datei 'arial.ttf') (vorübergehend)"},
        {32, "Arial|arial.ttf|D", "Windows-Schrift  entfernen: 'Arial' (Datei 'arial.ttf')"},
        {12, "a.txt|b.txt|MR", "Datei kopieren  a.txt => b.txt (Verschieben, auch Unterverzeichnisse)"},
        {55, "TQ'a'Z'b'", "Variablen  tauschen (Variable [a]  mit [b])"},
        {55, "SA'x*'", "Variablen  sichern (Ausnahme: x*)"},
        {46, "Daten=C'1'E", "Seriell-IO  Empfang in [Daten] (COM1:)"},
        {46, "D=EST'AT'R", "Seriell-IO  Senden: 'AT'; Empfang in [D] (CR/LF anhängen)"},
        {46, "D=ST'AT'MW'x'", "Seriell-IO  Senden: 'AT' (Modem-Befehl)"},
        {19, "Start", "::  Start"},
        {45, "", "Zurück"},
        {18, "", "Ende Wenn"},
        {0, "", ""},
        {25, "Ja", "Fehler zeigen  Ja"},
        {8, "a.txt|Hallo|Z'3'L", "Schreibe in Datei  'a.txt' die Zeile 'Hallo' (Zeile 3, erst löschen)"},
        {8, "a.txt|Hallo|LZ'3'", "Schreibe in Datei  'a.txt' die Zeile 'Hallo' (erst löschen)"},
        {10, "E=Wer?|Max|P", "Eingabe  \"Wer?\" in [E], Vorgabe='Max' (Passwort)"},
        {11, "/tmp/x|AI", "Verzeichnis  löschen samt Inhalt: anlegen: /tmp/x"},
        {15, "PAERX'1'", "Zeichne  auf Drucker: Papierposition, EllipseRechteck (X=1)"},
        {15, "BI'a.bmp'Z", "Zeichne  auf Fenster:  (Bild: 'a.bmp')"},
        {16, "a.txt|LQR", "Datei ändern  'a.txt' (Löschen, mit Sicherheitsabfrage)"},
        {16, "a.txt|N'b.txt'X", "Datei ändern  'a.txt' (Umbenennen in b.txt, +Read Only)"},
        {22, "V=x|UC", "Setze  'x' in [V] (Großbuchstaben, berechnen)"},
        {24, "D=T'Wähle'SE'*.txt'", "Dateiwahl  'Wähle' in [D] (Für Speichern, Typ(en)='*.txt')"},
        {30, "XT'Titel'", "Setze Fenster  Position, 'Titel',  (Position)"},
        {36, "Text|LW'0'S'12'", "Drucke  \"Text\" (neue Seite, 12 Punkt)"},
        {40, "Text|LW'90'", "Ausgabe  \"Text\" (löschen, 90 Grad)"},
        {38, "Name|TI'E1'MV", "Anzeige-Element  Eingabe: 'Name' (ID='E1', mehrzeilig)"},
        {38, "Ja|KVQ'1'", "Anzeige-Element  Schalter: 'Ja' (Aktiviert, Ausrichtung rechts)"},
        {39, "Titel|DG'x'", "Anzeigefenster  Fenster ausdrucken"},
        {39, "Titel|I'-'Q", "Anzeigefenster  'Titel' (Kein Icon, modal)"},
        {41, "Bitte warten|P'50'N", "Status  \"Bitte warten\" (50 %, Kein Abbruch)"},
        {41, "x|UP'5'", "Status  Fenster entfernen"},
        {43, "a|Beschr|Menü|g|G", "Startmenü-Eintrag  Untermenü 'Menü' löschen"},
        {48, "Text|X'ProgMan'R", "DDE senden   (Programm: 'ProgMan', Abfragen)"},
        {52, "Eins|CMS", "Anzeige-Liste  'Eins' (Dropdown-Liste, sortiert)"},
        {53, "f|m.vbs|code|V", "Externe Funktion  Funktion 'f' aus Datei 'm.vbs' , eingegebenes Skript (VBScript)"},
        {53, "||code|J", "Externe Funktion  = eingegebenes Skript (JavaScript)"},
        {54, "Menü|I'P1'", "Popup-Menü  'Menü' (ID 'P1')"},
        {56, "Tipp|EF|a.ico", "Taskleisten-Symbol  Infotext: 'Tipp' (entfernen, Icon aus 'a.ico')"},
        {2, "film.avi|ZS", "Video  'film.avi' (Zentriert, Ohne Sound)"},
        {5, "CM'Ende'", "Beende  Skript (mit Meldung 'Ende')"},
        {5, "LB'[a]=1'", "Beende  Block, wenn [a]=1"},
        {35, "D=*.txt|UL'Marke'", "Datei suchen  '*.txt', Ergebnis in [D] (ohne Unterverzeichnisse, je Datei 'Marke' aufrufen)"},
        {47, "T=a.txt|Z'2'", "Lese aus Datei  'a.txt' in [T] (Zeile 2)"},
        {49, "S=Frage|x", "Schrift wählen  in [S]"},
        {23, "P=Wo?|/tmp|MC", "Pfadwahl  'Wo?' in [P], Vorgabe='/tmp' (Muss existieren, kein Abbruch)"},
        {42, "G=Gruppe?|", "Wähle Gruppe  'Gruppe?' in [G]"},
        {34, "[i]>3", "Schleife Bis  hier; Abbruch wenn [i]>3"},
        {51, "b.bmp|PA", "Drucke Bild  'b.bmp' (Papierposition, im Verhältnis)"},
        {20, "abc|W", "Tasten  \"abc\" (Warten)"},
    };
    // The code and parameters are streamed into the failure message, because one loop covers every
    // case.
    for (const Case &c : cases)
        EXPECT_EQ(row(c.code, c.params), c.expected) << "code " << c.code << " params " << c.params.toStdString();
}

// Every catalogue entry inserted with its default parameters gives a row of its name and a
// phrase without stray separators.
TEST(RenderLine, DefaultParametersOfEveryCommand)
{
    // Codes between 1 and Cmd::Last that IsCatalogueCode rejects are skipped, so only real
    // catalogue entries are rendered.
    for (int code = 1; code <= Cmd::Last; ++code) {
        if (!IsCatalogueCode(code))
            continue;
        const CommandInfo info = GetCommandInfo(code);
        const QString text = row(code, info.DefaultParams);
        EXPECT_TRUE(text.startsWith(info.Name)) << code;
        // After the name, no '|' may be left, so every field separator in the default parameters
        // must have been consumed. Sonst, Wenn, Marke, FehlerZeigen and commands with empty
        // default parameters are exempt from this check.
        if (code != Cmd::Sonst && code != Cmd::Wenn && code != Cmd::Marke && code != Cmd::FehlerZeigen
            && !info.DefaultParams.isEmpty()) {
            EXPECT_FALSE(text.mid(info.Name.size()).contains(u'|')) << code << " " << text.toStdString();
        }
    }
    // Three spot checks pin the exact rows for default parameters; for Wenn the default yields
    // only "Wenn  Wahr:".
    EXPECT_EQ(row(Cmd::Meldung, GetCommandInfo(Cmd::Meldung).DefaultParams),
              QStringLiteral("Meldung  \"Hinweistext\" (Titel: 'Info', 'OK, Abbrechen')"));
    EXPECT_EQ(row(Cmd::Beende, GetCommandInfo(Cmd::Beende).DefaultParams), QStringLiteral("Beende  Skript"));
    EXPECT_EQ(row(Cmd::Wenn, GetCommandInfo(Cmd::Wenn).DefaultParams), QStringLiteral("Wenn  Wahr:"));
}

// When RenderLine has nothing to build a phrase from, it returns the raw text it was given. That
// is empty for an empty string, "a|b" when the second argument is empty and a third is given, and
// the unchanged parameters for code 300 and code 9.
TEST(RenderLine, EmptyParamsOrFormatAndUnknownCodesShowTheRawText)
{
    EXPECT_EQ(RenderLine(Cmd::Starte, QString()), QString());
    EXPECT_EQ(RenderLine(Cmd::Starte, QString(), QStringLiteral("a|b")), QStringLiteral("a|b"));
    EXPECT_EQ(RenderLine(300, QStringLiteral("roh|x")), QStringLiteral("roh|x"));
    EXPECT_EQ(RenderLine(9, QStringLiteral("roh")), QStringLiteral("roh"));
}

namespace {
// Stands in as a plugin command. ComParas reports the name "Extra" and the format "%T|%O".
// GetShowLine turns the split fields into a main text and a word list that ends in ", ".
class ShowLinePlugin : public PluginCommand {
public:
    void ComParas(QString &name, QString &, QString &format, QString &, QString &) override
    {
        name = QStringLiteral("Extra");
        format = QStringLiteral("%T|%O");
    }
    void GetShowLine(QStringList &fields, QString &a, QString &b) override
    {
        // QStringList::value returns an empty string for a missing index, so parameters with fewer
        // fields do not fault here.
        a = QStringLiteral("mit ") + fields.value(0);
        b = QStringLiteral("Option ") + fields.value(1) + QStringLiteral(", ");
    }
};
} // namespace

// "x|Q" splits into the fields "x" and "Q". The renderer puts the main text after the name and
// wraps the words in parentheses without the trailing ", ", giving "Extra  mit x (Option Q)".
TEST(RenderLine, PluginsFillMainTextAndWords)
{
    PluginRegistry plugins;
    plugins.add(200, std::make_shared<ShowLinePlugin>());
    EXPECT_EQ(row(200, QStringLiteral("x|Q"), &plugins), QStringLiteral("Extra  mit x (Option Q)"));
}

// Garbage parameters never crash and never lose the command name.
TEST(RenderLine, OddParametersNeverCrash)
{
    // The alphabet mixes the separators, quotes and brackets that parameters use with letters,
    // digits and non-ASCII characters.
    const QString alphabet = QStringLiteral("|'=\"%[]?-ABCDEFGHIJKLMNOPQRSTUVWXYZabcxyz0123 ¶\\>äß");
    // The fixed seed makes every run draw the same 20000 strings, so a failure can be reproduced.
    QRandomGenerator rng(1234);
    for (int i = 0; i < 20000; ++i) {
        QString params;
        // bounded(24) yields lengths 0 to 23, and bounded(60) below yields codes 0 to 59, which
        // covers gaps and codes outside the catalogue.
        const int length = int(rng.bounded(24));
        for (int k = 0; k < length; ++k)
            params += alphabet.at(int(rng.bounded(alphabet.size())));
        const int code = int(rng.bounded(60));
        const QString text = row(code, params);
        // Whatever the parameters, the row must still begin with CommandName for that code.
        EXPECT_TRUE(text.startsWith(CommandName(code)));
    }
    // These degenerate strings are only separators, a lone quote, or up to 200 '>' characters.
    // They run over codes -1 to 60, and the result is not checked: the test only requires that
    // RenderLine returns.
    for (const QString &odd : {QStringLiteral("|"), QStringLiteral("||||||||"), QStringLiteral("'"),
                               QStringLiteral(">"), QStringLiteral(">="), QString(200, u'>')}) {
        for (int code = -1; code <= 60; ++code)
            RenderLine(code, odd);
    }
}

TEST(RowText, BlockDepthAndIndent)
{
    // Ten lines mix an If/Else/End block, a label, a loop, a commented-out Wenn and a Zurück, to
    // exercise how depth opens and closes.
    const Script s = scriptOf({makeLine(Cmd::Wenn, "a|"), makeLine(Cmd::Meldung, "x|I1"), makeLine(Cmd::Sonst, "|"),
                               makeLine(Cmd::Meldung, "y|I1"), makeLine(Cmd::EndeWenn), makeLine(Cmd::Marke, "M"),
                               makeLine(Cmd::SchleifeAb, "|"), makeLine(Cmd::Wenn, "b|", LineFlag::CommentedOut),
                               makeLine(Cmd::Zurueck), makeLine(Cmd::SchleifeBis, "1")});
    const QVector<int> depths = BlockDepths(s);
    EXPECT_EQ(depths, (QVector<int>{0, 1, 0, 1, 0, 0, 0, 1, 1, 0, 0}));
    RowTextOptions o;
    // Even without the indent option, a depth-1 line gets a three-space prefix, while Sonst and
    // Ende Wenn at depth 0 get none.
    EXPECT_EQ(RowText(s, 1, depths[1], o), QStringLiteral("   Meldung  \"x\" (Titel: 'Info', 'OK, Abbrechen')"));
    EXPECT_EQ(RowText(s, 2, depths[2], o), QStringLiteral("Sonst  "));
    EXPECT_EQ(RowText(s, 4, depths[4], o), QStringLiteral("Ende Wenn"));
    EXPECT_EQ(RowText(s, 8, depths[8], o), QStringLiteral("   Zurück"));
    // The row at index LineCount is the trailing row past the last line and renders as empty.
    EXPECT_EQ(RowText(s, s.LineCount(), depths.last(), o), QString());

    // With indent on, the depth-1 Meldung starts at column 6 and "Ende Wenn" gains three spaces.
    // The label row and Zurück are unchanged.
    o.indent = true;
    EXPECT_EQ(RowText(s, 5, depths[5], o), QStringLiteral("::  M"));
    EXPECT_EQ(RowText(s, 4, depths[4], o), QStringLiteral("   Ende Wenn"));
    EXPECT_EQ(RowText(s, 1, depths[1], o).indexOf(u'M'), 6);
    EXPECT_EQ(RowText(s, 8, depths[8], o), QStringLiteral("   Zurück"));
    // With blockIndent at 0 all leading space disappears, so 'M' sits at column 0; the indentation
    // width comes from blockIndent.
    o.blockIndent = 0;
    EXPECT_EQ(RowText(s, 1, depths[1], o).indexOf(u'M'), 0);
}

TEST(RowText, UnbalancedEndsStayAtZeroAndDeepNestingStaysBounded)
{
    // Ending lines at the very top must not push the depth below 0. Sonst at depth 0 still raises
    // the line after it.
    QVector<ScriptLine> lines{makeLine(Cmd::EndeWenn), makeLine(Cmd::SchleifeBis, "x"), makeLine(Cmd::Sonst, "|")};
    for (int i = 0; i < 5000; ++i)
        lines.append(makeLine(Cmd::Wenn, "|"));
    const Script s = scriptOf(lines);
    const QVector<int> depths = BlockDepths(s);
    EXPECT_EQ(depths[0], 0);
    EXPECT_EQ(depths[2], 0);
    EXPECT_EQ(depths[3], 1); // after "Sonst" the depth rises
    // Each of the 5000 Wenn lines raises the next by one. The first Wenn, at index 3, has depth 1,
    // so the trailing row reaches 1 + 5000 = 5001.
    EXPECT_EQ(depths.last(), 5001);
    RowTextOptions o;
    o.blockIndent = 12;
    // Even at depth 5000 with blockIndent 12, the row must stay within 64 × 12 + 20 = 788
    // characters, so the indentation stops growing at some depth.
    EXPECT_LE(RowText(s, s.LineCount() - 1, depths[s.LineCount() - 1], o).size(), 64 * 12 + 20);
}

TEST(LineLook, ColoursAndIcons)
{
    // Default EditorSettings supply the colour numbers that LineLook returns.
    EditorSettings s;
    struct Case {
        int code;
        quint16 flags;
        int colour;
        RowLook::Icon icon;
    };
    // Kommentar maps to colour 2, and Marke and Zurück to 8. Commented-out lines get colour 1 and
    // the Next icon, except Kommentar, which keeps 2. A breakpoint gives colour 4 and Stop, but
    // when the line is also commented out, the icon becomes Next while the colour stays 4.
    const Case cases[] = {
        {Cmd::Meldung, 0, 0, RowLook::None},
        {Cmd::Kommentar, 0, 2, RowLook::None},
        {Cmd::Marke, 0, 8, RowLook::None},
        {Cmd::Zurueck, 0, 8, RowLook::None},
        {Cmd::Meldung, LineFlag::CommentedOut, 1, RowLook::Next},
        {Cmd::Kommentar, LineFlag::CommentedOut, 2, RowLook::Next},
        {Cmd::Meldung, LineFlag::Breakpoint, 4, RowLook::Stop},
        {Cmd::Meldung, LineFlag::Breakpoint | LineFlag::CommentedOut, 4, RowLook::Next},
    };
    for (const Case &c : cases) {
        const RowLook look = LineLook(makeLine(c.code, "x", c.flags), s);
        EXPECT_EQ(look.colour, c.colour) << c.code << " " << c.flags;
        EXPECT_EQ(look.icon, c.icon) << c.code << " " << c.flags;
    }
    // A ColorBreak of 99 does not pass through as the colour: the breakpoint row comes out as
    // colour 15.
    s.ColorBreak = 99;
    EXPECT_EQ(LineLook(makeLine(Cmd::Meldung, "x", LineFlag::Breakpoint), s).colour, 15);
}
