// The command catalogue as one table indexed by command code, and the plug-in
// registry that answers for codes outside it.
#include "catalogue.h"

#include <QStringList>
#include <array>
#include <string_view>

namespace velmo {

namespace {

// One catalogue row. Texts are stored exactly as the editor and files expect them; prompt fields of a
// default carry their leading grave accent, fields are joined with "|".
struct Entry {
    // Must equal the row's index. codesMatchIndex checks this at compile time, because every
    // lookup indexes kCatalogue by code directly.
    int code = 0;
    // This is false only for the code 9 row. IsCatalogueCode and GetCommandInfo treat such a row
    // as absent, so code 9 falls through to the plug-in path.
    bool exists = false;
    // Kind bits combined with |. kindsValid limits them to 0, 1, 2, 6, 8, 17, 33 and 65; for
    // example, 6 is Editable (2) plus OpensIf (4).
    quint16 kind = 0;
    // Views into string literals in static storage, which rawText wraps without copying. An empty
    // view, as in the empty-line row, yields a default-constructed QString.
    std::u16string_view name;
    // Fields are joined with "|", and a field starting with a grave accent is a prompt. For
    // example, GeheZu's "`Marke||" splits into three fields, the first one a prompt.
    std::u16string_view defaultParams;
    // Placeholders joined with "|". Setze's "%V=%T|%T" lines up with its default "Variable=|". It
    // may be empty while defaultParams is not, as for code 25.
    std::u16string_view paramFormat;
    // Kept verbatim, unbalanced apostrophes and literal quotes included, and empty for commands
    // without options.
    std::u16string_view optionTemplate;
    // For the empty-line row this is the only non-empty text.
    std::u16string_view description;
};

// The texts of code 16 contain literal double quotes and code 50's template lacks its closing
// apostrophe; both are part of the stored templates. Blanks inside templates are significant.
constexpr std::array<Entry, Cmd::Last + 1> kCatalogue = {{
    {.code = Cmd::Leer, .exists = true, .kind = 0,
     .name = u"",
     .defaultParams = u"",
     .paramFormat = u"",
     .optionTemplate = u"",
     .description = u"Leerzeile"},
    {.code = Cmd::Kommentar, .exists = true, .kind = 1,
     .name = u"***",
     .defaultParams = u"Kommentar",
     .paramFormat = u"%I",
     .optionTemplate = u"",
     .description = u"Kommentar"},
    {.code = Cmd::Video, .exists = true, .kind = 2,
     .name = u"Video",
     .defaultParams = u"`Video-Datei°AVI;*.mpg;*.mpeg;*.fli|",
     .paramFormat = u"%F|%O",
     .optionTemplate = u"S'c&Ohne Sound'I'cIm &Hintergrund'O'cSt&oppen'P'c&Pause'R'c&Weiter'Z'c&Zentriert'X'm&X'Y'm&Y'B'm&Breite'H'm&Höhe'",
     .description = u"Videoclip in Anzeigefenster abspielen"},
    {.code = Cmd::Meldung, .exists = true, .kind = 2,
     .name = u"Meldung",
     .defaultParams = u"Hinweistext|I1",
     .paramFormat = u"%M|%C",
     .optionTemplate = u"",
     .description = u"Meldung anzeigen"},
    {.code = Cmd::Starte, .exists = true, .kind = 2,
     .name = u"Starte",
     .defaultParams = u"`Programm|NF",
     .paramFormat = u"%F|%O",
     .optionTemplate = u"N'o&Normal'I'oM&inimiert'A'oMa&ximiert'F'2cA&ktivieren'W'2c&Warten, bis beendet'D'2c&Dokument starten'",
     .description = u"Shell-Befehl ausführen"},
    {.code = Cmd::Beende, .exists = true, .kind = 2,
     .name = u"Beende",
     .defaultParams = u"C",
     .paramFormat = u"%O",
     .optionTemplate = u"B't&Bedingung'M't&Meldung'C'oS&kript beenden'S'o&Schleife verlassen'L'oB&lock verlassen'",
     .description = u"Skript / Schleife / Block verlassen"},
    {.code = Cmd::GeheZu, .exists = true, .kind = 2,
     .name = u"GeheZu",
     .defaultParams = u"`Marke||",
     .paramFormat = u"%L|%T|%T",
     .optionTemplate = u"",
     .description = u"Sprung zu Marke, ggf. mit Bedingung"},
    {.code = Cmd::Bearbeite, .exists = true, .kind = 2,
     .name = u"Bearbeite",
     .defaultParams = u"Ergebnis=`Text|L",
     .paramFormat = u"%V=%T|%O",
     .optionTemplate = u"D't&Suchen von:'E't&Ersetzen durch:'H'cSuche von &hinten'T'm&Trennzeichen'P'm&Position'L'o&Links davon'R'o&Rechts davon'U'o&Teilstück'N'mTeilstück &Nr.'A'cAnf&ührungszeichen entfernen'",
     .description = u"Text zerlegen, durchsuchen oder verändern"},
    {.code = Cmd::SchreibeInDatei, .exists = true, .kind = 2,
     .name = u"Schreibe in Datei",
     .defaultParams = u"`Datei|`Text|L",
     .paramFormat = u"%F|%T|%O",
     .optionTemplate = u"L'oErst &löschen'A'oA&nhängen'V'o&Vor'H'o&Hinter'R'oA&nstatt'Z'm&Zeilennummer'T'tTe&xt in der Zeile'P'o&Patchen'O'mPatchp&osition'",
     .description = u"Text in Datei schreiben"},
    {.code = 9, .exists = false, .kind = 0, // converted on load; not a command
     .name = {}, .defaultParams = {}, .paramFormat = {}, .optionTemplate = {}, .description = {}},
    {.code = Cmd::Eingabe, .exists = true, .kind = 2,
     .name = u"Eingabe",
     .defaultParams = u"Eingabe=Aufforderungstext|`Vorgabe|",
     .paramFormat = u"%V=%M|%T|%O",
     .optionTemplate = u"P'c&Passwort-Zeichen'N'cKein &Abbruch'",
     .description = u"Texteingabe (Text steht dann in [Variable])"},
    {.code = Cmd::Verzeichnis, .exists = true, .kind = 2,
     .name = u"Verzeichnis",
     .defaultParams = u"`Verzeichnis|A",
     .paramFormat = u"%T|%O",
     .optionTemplate = u"A'o&Anlegen'L'o&Löschen, wenn leer'I'o&Löschen samt Inhalt'",
     .description = u"Verzeichnis anlegen oder löschen"},
    {.code = Cmd::DateiKopieren, .exists = true, .kind = 2,
     .name = u"Datei kopieren",
     .defaultParams = u"||",
     .paramFormat = u"%T|%T|%T",
     .optionTemplate = u"",
     .description = u"Datei(en) kopieren (Wildcards und Attribute möglich)"},
    {.code = Cmd::RegLesen, .exists = true, .kind = 2,
     .name = u"Reg. lesen",
     .defaultParams = u"Inhalt=`Schlüssel|`Eintrag|R",
     .paramFormat = u"%V=%T|%T|%O",
     .optionTemplate = u"R'oHKEY_CLASSES_&ROOT'U'oHKEY_CURRENT_USER'M'oHKEY_LOCAL_MACHINE'S'oHKEY_USERS'C'oHKEY_CURRENT_CONFIG'D'oHKEY_DYN_DATA'",
     .description = u"Eintrag aus der Registrierungs-Datenbank lesen"},
    {.code = Cmd::Soundeffekt, .exists = true, .kind = 2,
     .name = u"Soundeffekt",
     .defaultParams = u"|B",
     .paramFormat = u"%T|%O",
     .optionTemplate = u"",
     .description = u"Soundeffekt (Beep, Sounddatei)"},
    {.code = Cmd::Zeichne, .exists = true, .kind = 2,
     .name = u"Zeichne",
     .defaultParams = u"R",
     .paramFormat = u"%O",
     .optionTemplate = u"P'cAuf &Drucker'A'2c&Papierposition'N'c&Negative Werte zulassen'Z'2cErst Anzeige &löschen'X'm&X'Y'm&Y'W'm&Breite'H'm&Höhe'C'm&Farbe'F'4cF&üllen'E'o&Ellipse'R'o&Rechteck'L'o&Linie'B'o&Bild'I'tB&ildelement oder -datei'J'mAusschnitts-X'K'mAusschnitts-Y'S'mAusschnitts-Breite'T'mAusschnitts-Höhe'",
     .description = u"Zeichnen im Anzeigefenster oder auf Drucker"},
    {.code = Cmd::DateiAendern, .exists = true, .kind = 2,
     .name = u"Datei ändern",
     .defaultParams = u"`Datei|",
     .paramFormat = u"%T|%O",
     .optionTemplate = u"L'c&Löschen'Q'3c.. &mit Sicherheitsabfrage'N't&Umbenennen in'A'c&Archiv-Attribut zurücksetzen'W'3c... setzen'R'c&Read Only  \"'X'3c... setzen'H'c&Hidden       \"'Y'3c... setzen'S'c&System       \"'Z'3c... setzen'",
     .description = u"Datei(en) löschen, umbenennen oder Attribute einstellen"},
    {.code = Cmd::Sonst, .exists = true, .kind = 17,
     .name = u"Sonst",
     .defaultParams = u"|",
     .paramFormat = u"%T|%T",
     .optionTemplate = u"",
     .description = u"Sonst-Zweig, ggf. mit weiterer Bedingung"},
    {.code = Cmd::EndeWenn, .exists = true, .kind = 8,
     .name = u"Ende Wenn",
     .defaultParams = u"",
     .paramFormat = u"",
     .optionTemplate = u"",
     .description = u"Wenn-Block Ende"},
    {.code = Cmd::Marke, .exists = true, .kind = 2,
     .name = u"::",
     .defaultParams = u"Marke",
     .paramFormat = u"%T",
     .optionTemplate = u"",
     .description = u"Sprungmarke (Label)"},
    {.code = Cmd::Tasten, .exists = true, .kind = 2,
     .name = u"Tasten",
     .defaultParams = u"`Tastatursequenz|",
     .paramFormat = u"%T|%O",
     .optionTemplate = u"W'c&Warten, bis bearbeitet'",
     .description = u"Tastatursequenz senden"},
    {.code = Cmd::WindowsEnde, .exists = true, .kind = 2,
     .name = u"Windows-Ende",
     .defaultParams = u"`Meldung|N",
     .paramFormat = u"%T|%O",
     .optionTemplate = u"N'o&Beenden'R'o&Neuanmeldung'B'oNeu &booten'S'o&Standby, wenn möglich'H'o&Ruhezustand, wenn möglich'",
     .description = u"Windows beenden/Restart (ggf. mit Sicherheitsabfrage)"},
    {.code = Cmd::Setze, .exists = true, .kind = 2,
     .name = u"Setze",
     .defaultParams = u"Variable=|",
     .paramFormat = u"%V=%T|%T",
     .optionTemplate = u"",
     .description = u"Variable=Inhalt setzen (Inhalt steht dann in [Variable])"},
    {.code = Cmd::Pfadwahl, .exists = true, .kind = 2,
     .name = u"Pfadwahl",
     .defaultParams = u"Verzeichnis=`Aufforderungstext|`Vorgabe|F",
     .paramFormat = u"%V=%M|%T|%O",
     .optionTemplate = u"F'o&Beliebiges Verzeichnis'M'o&Verzeichnis muss existieren'N'oVerzeichnis darf &nicht existieren'V'm&Unterverzeichnis'C'cBei A&bbruch nicht stoppen'",
     .description = u"Pfad wählen (Pfad steht dann in [Variable])"},
    {.code = Cmd::Dateiwahl, .exists = true, .kind = 2,
     .name = u"Dateiwahl",
     .defaultParams = u"Datei=O",
     .paramFormat = u"%V=%O",
     .optionTemplate = u"O'oFür `Datei &öffnen´'S'oFür `Datei &speichern´'T't&Titeltext'V'mVor&gabe'E'mDateit&yp(en)'M'cDatei &muss existieren'C'cBei A&bbruch nicht stoppen'",
     .description = u"Datei wählen (Dateiname steht dann in [Variable])"},
    {.code = Cmd::FehlerZeigen, .exists = true, .kind = 2,
     .name = u"Fehler zeigen",
     .defaultParams = u"Nein",
     .paramFormat = u"",
     .optionTemplate = u"",
     .description = u"Fehlermeldungen an/aus"},
    {.code = Cmd::RegSchreiben, .exists = true, .kind = 2,
     .name = u"Reg. schreiben",
     .defaultParams = u"`Schlüssel|`Eintrag|`Inhalt|R",
     .paramFormat = u"%T|%T|%T|%O",
     .optionTemplate = u"R'oHKEY_CLASSES_&ROOT'U'oHKEY_CURRENT_USER'M'oHKEY_LOCAL_MACHINE'S'oHKEY_USERS'C'oHKEY_CURRENT_CONFIG'D'oHKEY_DYN_DATA'L'2cEintrag &löschen'W'2cDatentyp DWORD'B'2cDatentyp Binary'",
     .description = u"Eintrag in die Registrierungs-Datenbank schreiben"},
    {.code = Cmd::IniLesen, .exists = true, .kind = 2,
     .name = u"INI lesen",
     .defaultParams = u"Variable=`INI-Datei°INI|`Abschnitt|`Eintrag|`Vorgabe",
     .paramFormat = u"%V=%F|%T|%T|%T",
     .optionTemplate = u"",
     .description = u"Eintrag aus INI-Datei lesen"},
    {.code = Cmd::IniSchreiben, .exists = true, .kind = 2,
     .name = u"INI schreiben",
     .defaultParams = u"`INI-Datei°INI|`Abschnitt|`Eintrag|`Wert|",
     .paramFormat = u"%F|%T|%T|%T|%O",
     .optionTemplate = u"A'c&Abschnitt löschen'E'c&Eintrag löschen'",
     .description = u"Eintrag in INI-Datei schreiben"},
    {.code = Cmd::Wenn, .exists = true, .kind = 6,
     .name = u"Wenn",
     .defaultParams = u"|",
     .paramFormat = u"%T|%T",
     .optionTemplate = u"",
     .description = u"Block ausführen, wenn Bedingung erfüllt"},
    {.code = Cmd::SetzeFenster, .exists = true, .kind = 2,
     .name = u"Setze Fenster",
     .defaultParams = u"",
     .paramFormat = u"%O",
     .optionTemplate = u"T'tFenster&titel'X'm&X'Y'm&Y'W'm&Breite'H'm&Höhe'Z'c&Zentriert'A'cAktivieren'C'cSchließen'N't&Neuer Fenstertitel'",
     .description = u"Fenster einstellen (Position, Größe etc.)"},
    {.code = Cmd::Warte, .exists = true, .kind = 2,
     .name = u"Warte",
     .defaultParams = u"E",
     .paramFormat = u"%T",
     .optionTemplate = u"",
     .description = u"Pause oder warten bis zu einem Ereignis"},
    {.code = Cmd::WindowsSchrift, .exists = true, .kind = 2,
     .name = u"Windows-Schrift",
     .defaultParams = u"`Schriftname|`Schriftdatei°TTF|I",
     .paramFormat = u"%T|%F|%O",
     .optionTemplate = u"I'o&Installieren'T'2cnur &vorübergehend'D'o&Entfernen'",
     .description = u"Windows-Schriftart hinzufügen bzw. entfernen"},
    {.code = Cmd::SchleifeAb, .exists = true, .kind = 33,
     .name = u"Schleife Ab",
     .defaultParams = u"`Bedingung|",
     .paramFormat = u"%T|%O",
     .optionTemplate = u"Z't&Zähler-Variable'S'm&Startwert'E'm&Endwert'W'mSchritt&weite'",
     .description = u"Schleife durchlaufen, ggf. mit Bedingung"},
    {.code = Cmd::SchleifeBis, .exists = true, .kind = 65,
     .name = u"Schleife Bis",
     .defaultParams = u"`Bedingung",
     .paramFormat = u"%T",
     .optionTemplate = u"",
     .description = u"Schleife fortführen, ggf. mit Abbruch-Bedingung"},
    {.code = Cmd::DateiSuchen, .exists = true, .kind = 2,
     .name = u"Datei suchen",
     .defaultParams = u"Datei=`Datei|",
     .paramFormat = u"%V=%T|%O",
     .optionTemplate = u"S'c&Pfad in Status anzeigen'L'mA&ufruf je Datei'U'c&Unterverzeichnisse nicht durchsuchen'V'cAuch &Ordner suchen'",
     .description = u"Nach Datei suchen, Ergebnis in [Variable], ggf. Sprung zu Marke"},
    {.code = Cmd::Drucke, .exists = true, .kind = 2,
     .name = u"Drucke",
     .defaultParams = u"Text|R",
     .paramFormat = u"%M|%T",
     .optionTemplate = u"",
     .description = u"Text auf Drucker ausgeben, ggf. mit Attributen"},
    {.code = Cmd::Mauszeiger, .exists = true, .kind = 2,
     .name = u"Mauszeiger",
     .defaultParams = u"A",
     .paramFormat = u"%O",
     .optionTemplate = u"A'o&Standard'B'o&Pfeil'C'o&Fadenkreuz'D'o&Eingabemarke'F'o&Vierfachpfeil'G'oPfeil NO SW'H'oPfeil &NS'I'oPfeil NW SO'J'2oPfeil &WO'K'2o&Aufwärtspfeil'L'2oSand&uhr'M'2o&Kein Ablegen'O'2oPfeil und &Sanduhr'P'2oPfeil und &Fragezeichen'N'2o&Unsichtbar'S'c&Position festlegen'X'mX-Position'Y'mY-Position'T'mTaste (1-4)'U'cmit Umschalt-Taste'V'cmit Strg-Taste'",
     .description = u"Mauszeiger setzen (Form, wahlweise auch Position und/oder Taste)"},
    {.code = Cmd::AnzeigeElement, .exists = true, .kind = 2,
     .name = u"Anzeige-Element",
     .defaultParams = u"Text|",
     .paramFormat = u"%T|%O",
     .optionTemplate = u"",
     .description = u"Element (Button, Schalter, Bild) in Anzeigefenster einsetzen"},
    {.code = Cmd::Anzeigefenster, .exists = true, .kind = 2,
     .name = u"Anzeigefenster",
     .defaultParams = u"Fenstertitel|C",
     .paramFormat = u"%T|%T",
     .optionTemplate = u"",
     .description = u"Fenster anzeigen bzw. ausblenden"},
    {.code = Cmd::Ausgabe, .exists = true, .kind = 2,
     .name = u"Ausgabe",
     .defaultParams = u"Ausgabetext|R",
     .paramFormat = u"%M|%T",
     .optionTemplate = u"",
     .description = u"Ausgabe in Fenster vornehmen, ggf. mit Attributen"},
    {.code = Cmd::Status, .exists = true, .kind = 2,
     .name = u"Status",
     .defaultParams = u"`Statustext|",
     .paramFormat = u"%M|%O",
     .optionTemplate = u"U'cFenster &entfernen'F't&Fortschrittstext'P'm&Prozent'N'c&Keine Abbruchmöglichkeit'X't&X-Position'Y't&Y-Position'",
     .description = u"Statusanzeige ein-/ausblenden bzw. aktualisieren"},
    {.code = Cmd::WaehleGruppe, .exists = true, .kind = 2,
     .name = u"Wähle Gruppe",
     .defaultParams = u"Gruppe=Aufforderungstext|`Vorgabe",
     .paramFormat = u"%V=%M|%T",
     .optionTemplate = u"",
     .description = u"Startmenü-Gruppe wählen"},
    {.code = Cmd::StartmenueEintrag, .exists = true, .kind = 2,
     .name = u"Startmenü-Eintrag",
     .defaultParams = u"`Dateiname|`Dateibeschr.|`Untermenü|`Gruppendatei°GRP|N",
     .paramFormat = u"%F|%T|%T|%F|%O",
     .optionTemplate = u"N'oEintrag &anlegen'I'oEintrag &löschen'G'2o&Untermenü löschen'",
     .description = u"Startmenü-Eintrag einsetzen"},
    {.code = Cmd::Aufruf, .exists = true, .kind = 2,
     .name = u"Aufruf",
     .defaultParams = u"`Marke||",
     .paramFormat = u"%L|%T|%O",
     .optionTemplate = u"",
     .description = u"Unterprogramm aufrufen, ggf. mit Bedingung"},
    {.code = Cmd::Zurueck, .exists = true, .kind = 0,
     .name = u"Zurück",
     .defaultParams = u"",
     .paramFormat = u"",
     .optionTemplate = u"",
     .description = u"Unterprogramm beenden und zurück zum Aufruf"},
    {.code = Cmd::SeriellIO, .exists = true, .kind = 2,
     .name = u"Seriell-IO",
     .defaultParams = u"Daten=C'1'E",
     .paramFormat = u"%V=%O",
     .optionTemplate = u"C'mS&chnittstelle  COM'B'm&Baud'E'c&Empfang in obige Variable'A'm   &Anzahl Zeichen'W'm   &Warten auf:'O'm   &Timeout-Zeit'S'c&Senden'T't   Sende&text'R'c   &CR/LF anhängen'M'c   Erst in &Modem-Befehlsmodus schalten'",
     .description = u"Senden/Empfangen auf serieller Schnittstelle"},
    {.code = Cmd::LeseAusDatei, .exists = true, .kind = 2,
     .name = u"Lese aus Datei",
     .defaultParams = u"Text=`Datei|Z'1'",
     .paramFormat = u"%V=%F|%O",
     .optionTemplate = u"Z's&Zeilennummer'T't&Suchtext'O'm&Lesen ab'L'm&Anzahl Bytes'",
     .description = u"Text aus Datei lesen"},
    {.code = Cmd::DdeSenden, .exists = true, .kind = 2,
     .name = u"DDE senden",
     .defaultParams = u"`Text|X'ProgMan'T'ProgMan'I'ProgMan'R",
     .paramFormat = u"%T|%O",
     .optionTemplate = u"X'm&Programm'T'mLink-&Topic'I'mLink-&Item'K'cText in [&Klammern]'P'o&Text senden'E'o&Befehl senden'R'o&Abfrage'",
     .description = u"Kommunikation mit einem anderen Programm per DDE"},
    {.code = Cmd::SchriftWaehlen, .exists = true, .kind = 2,
     .name = u"Schrift wählen",
     .defaultParams = u"Schriftart=`Aufforderungstext|`Vorgabe",
     .paramFormat = u"%V=%T|%T",
     .optionTemplate = u"",
     .description = u"Windows-Schriftart wählen"},
    {.code = Cmd::AnzeigeMenue, .exists = true, .kind = 2,
     .name = u"Anzeige-Menü",
     .defaultParams = u"`Menü|`Eintrag|`ID|",
     .paramFormat = u"%T|%T|%T|%O",
     .optionTemplate = u"C'm&Checkhäkchen'D'm&Deaktivieren'S'c&Untermenü",
     .description = u"Menü in Anzeigefenster einsetzen"},
    {.code = Cmd::DruckeBild, .exists = true, .kind = 2,
     .name = u"Drucke Bild",
     .defaultParams = u"`Bilddatei°BMP;*.WMF;*.ICO;*.GIF;*.JPG|",
     .paramFormat = u"%F|%O",
     .optionTemplate = u"X'mPosition &X'Y'mPosition &Y'P'c&Papierposition'W'm&Breite'H'm&Höhe'A'cBreiten-/Höhen-&Verhältnis beibehalten'O'cH&orizontal spiegeln'E'cV&ertikal spiegeln'D'c&Sofort drucken'",
     .description = u"Bild auf Drucker ausgeben"},
    {.code = Cmd::AnzeigeListe, .exists = true, .kind = 2,
     .name = u"Anzeige-Liste",
     .defaultParams = u"Eintrag|",
     .paramFormat = u"%M|%O",
     .optionTemplate = u"I'm&ID'X'm&X'Y'm&Y'W'm&Breite'H'm&Höhe'L'cErst &löschen'D'3c&Deaktiviert'S'c&Sortiert'U'3c&Unsichtbar'R'cDa&teiliste'C'2c&Dropdown-Liste'M'c&Mehrfachmarkierung'N'3c&Markierung entfernen'A'm&Markieren: Eintrag Nr.'E'm&Entfernen: Eintrag Nr.'?'tT&ooltiptext'",
     .description = u"Liste in Anzeigefenster einsetzen"},
    {.code = Cmd::ExterneFunktion, .exists = true, .kind = 2,
     .name = u"Externe Funktion",
     .defaultParams = u"`Funktionsname|`Makro-Skriptdatei°VLM;*.VBS;*.JS|`MS-Skript|D",
     .paramFormat = u"%T|%F|%M|%O",
     .optionTemplate = u"D'o&Skriptdatei'V'o&VBScript'J'o&JavaScript'",
     .description = u"Unterprogramm aus anderer Skriptdatei (Makro) ausführen"},
    {.code = Cmd::PopupMenue, .exists = true, .kind = 2,
     .name = u"Popup-Menü",
     .defaultParams = u"`Einträge|",
     .paramFormat = u"%U|%O",
     .optionTemplate = u"I't&ID'",
     .description = u"Popup-Menü einblenden, Ergebnis in [PopupMenü]"},
    {.code = Cmd::Variablen, .exists = true, .kind = 2,
     .name = u"Variablen",
     .defaultParams = u"L",
     .paramFormat = u"%O",
     .optionTemplate = u"L'o&löschen'S'o&Sichern'W'o&Wiederherstellen'A't  &Ausnahmen:'T'o&Tauschen:'Q'm  tausche &Variable'Z'm  &mit Variable'",
     .description = u"Variablen manipulieren"},
    {.code = Cmd::TaskleistenSymbol, .exists = true, .kind = 2,
     .name = u"Taskleisten-Symbol",
     .defaultParams = u"`Infotext|E|`Icon-Datei°ICO",
     .paramFormat = u"%T|%O|%F",
     .optionTemplate = u"E'o&Erstellen/Ändern'F'oEnt&fernen'",
     .description = u"Symbol in Taskleiste setzen/bearbeiten"},
}};

// Proves at compile time that row i carries code i. If a row were dropped, for instance the code 9
// placeholder, every later row would shift. If the brace list were short, the missing tail would
// be filled with code 0 rows. Either mistake fails here.
constexpr bool codesMatchIndex()
{
    // kCatalogue.size() is Cmd::Last + 1, so codes 0..56 each get exactly one row.
    for (size_t i = 0; i < kCatalogue.size(); ++i)
        if (kCatalogue[i].code != int(i))
            return false;
    return true;
}
// A mismatch stops the build, rather than letting kCatalogue[Cmd::Wenn] quietly return another
// command's texts.
static_assert(codesMatchIndex(), "catalogue entry i must describe code i");

// Counts rows whose exists flag is set. With 57 rows and one placeholder the expected result is
// 56.
constexpr int entryCount()
{
    int n = 0;
    // The code 0 row counts here, although IsCatalogueCode rejects code 0.
    for (const Entry &e : kCatalogue)
        n += e.exists ? 1 : 0;
    return n;
}
// Adding or removing a command requires changing this number, Cmd::Last and the array in step.
static_assert(entryCount() == 56, "the empty line plus 55 commands");
// If exists were set on this row, IsCatalogueCode(9) would become true and GetCommandInfo(9) would
// return empty texts with kind 0.
static_assert(!kCatalogue[9].exists, "code 9 is not part of the catalogue");

// Rejects any kind outside the eight combinations in use, so a mistyped kind in a row fails the
// build.
constexpr bool kindsValid()
{
    for (const Entry &e : kCatalogue) {
        switch (e.kind) {
        case 0: case 1: case 2: case 6: case 8: case 17: case 33: case 65:
            break;
        default:
            // A single bad row is enough to fail the whole check.
            return false;
        }
    }
    return true;
}
static_assert(kindsValid(), "kinds take only the values 0, 1, 2, 6, 8, 17, 33 and 65");
// Pins the block-structure rows to their bits: Wenn 2|4 = 6, Ende Wenn 8, Sonst 1|16 = 17,
// Schleife Ab 1|32 = 33, Schleife Bis 1|64 = 65.
static_assert(kCatalogue[Cmd::Wenn].kind == (Kind::Editable | Kind::OpensIf));
static_assert(kCatalogue[Cmd::EndeWenn].kind == Kind::ClosesIf);
static_assert(kCatalogue[Cmd::Sonst].kind == (Kind::EditableMayBeEmpty | Kind::Branch));
static_assert(kCatalogue[Cmd::SchleifeAb].kind == (Kind::EditableMayBeEmpty | Kind::OpensLoop));
static_assert(kCatalogue[Cmd::SchleifeBis].kind == (Kind::EditableMayBeEmpty | Kind::ClosesLoop));
// Comment lines are editable and may be left empty, while Zurück and the empty line carry no edit
// bit at all.
static_assert(kCatalogue[Cmd::Kommentar].kind == Kind::EditableMayBeEmpty);
static_assert(kCatalogue[Cmd::Zurueck].kind == 0 && kCatalogue[Cmd::Leer].kind == 0);

// The table lives in static storage, so the strings can point at it without copying.
QString rawText(std::u16string_view text)
{
    // An empty view gives a null QString instead of a raw-data wrapper around a zero-length span.
    if (text.empty())
        return QString();
    // fromRawData shares the table's UTF-16 buffer. Because the table lives for the whole program,
    // the string stays valid, and writing to it makes Qt detach into its own copy first.
    return QString::fromRawData(reinterpret_cast<const QChar *>(text.data()), qsizetype(text.size()));
}

} // namespace

// The range check runs before indexing, so the array is never read out of bounds. The lower bound
// also excludes code 0 even though its row exists. Examples: 0 gives false through the bound, 9
// through the exists flag, and 57 through the upper bound.
bool IsCatalogueCode(int code)
{
    // Code 1 is the first accepted value. Negative codes and codes above 56 never touch the table.
    return code >= 1 && code <= Cmd::Last && kCatalogue[size_t(code)].exists;
}

// Codes 0..56 other than 9 are answered from the table. Every other code, negative ones included,
// gets kind Editable and whatever texts a registered plug-in supplies.
CommandInfo GetCommandInfo(int code, const PluginRegistry *plugins)
{
    // All texts start out empty, which is what a code without a plug-in returns.
    CommandInfo info;
    if (code >= 0 && code <= Cmd::Last && kCatalogue[size_t(code)].exists) {
        const Entry &e = kCatalogue[size_t(code)];
        // All five texts are taken from the same row, so they always describe the same command.
        info.Name = rawText(e.name);
        info.DefaultParams = rawText(e.defaultParams);
        info.ParamFormat = rawText(e.paramFormat);
        info.OptionTemplate = rawText(e.optionTemplate);
        info.Description = rawText(e.description);
        // Kind is copied straight from the row, so block structure for catalogue codes never
        // depends on the registry.
        info.Kind = e.kind;
        return info;
    }
    // Kind is set before the plug-in call. It therefore holds when no registry is passed, when no
    // object is registered for the code, or when ComParas throws.
    info.Kind = Kind::Editable;
    // With a null registry or no matching key, the texts stay empty and the kind stays 2.
    if (PluginCommand *plugin = plugins ? plugins->find(code) : nullptr) {
        try {
            // ComParas writes directly into info's fields. If it throws partway, whatever it had
            // already written is kept.
            plugin->ComParas(info.Name, info.DefaultParams, info.ParamFormat, info.OptionTemplate,
                             info.Description);
        } catch (...) {
            // Late-bound calls into plug-ins ignore every failure.
        }
    }
    return info;
}

// Builds the map key for a code, e.g. 57 gives "C57" and -3 gives "C-3".
QString PluginRegistry::keyFor(int code)
{
    return QLatin1Char('C') + QString::number(code);
}

void PluginRegistry::add(int code, std::shared_ptr<PluginCommand> command)
{
    // Replaces any object already stored for the same code. A null pointer may be stored: execute,
    // edit and getShowLine then act as if nothing were registered, and initAll skips it.
    m_commands[keyFor(code)] = std::move(command);
}

void PluginRegistry::clear()
{
    // Drops only the registry's references. An object held by a call running through findShared
    // stays alive until that call returns.
    m_commands.clear();
}

std::shared_ptr<PluginCommand> PluginRegistry::findShared(int code) const
{
    // Skips building the key string when the registry is empty.
    if (m_commands.empty())
        return nullptr;
    const auto it = m_commands.find(keyFor(code));
    // Returns a copy of the shared pointer, so the caller co-owns the object for as long as it
    // holds that copy.
    return it == m_commands.end() ? nullptr : it->second;
}

// The shared pointer from findShared is released on return. The object behind the raw pointer is
// therefore kept alive only by its registry entry.
PluginCommand *PluginRegistry::find(int code) const
{
    return findShared(code).get();
}

void PluginRegistry::initAll()
{
    // Copy first: an Init that registers or removes objects must not invalidate the walk.
    const auto commands = m_commands;
    // The copy is walked in key order, which is string order, so "C100" is initialized before
    // "C57". Objects added during the walk wait for the next call. Objects removed during the walk
    // still get Init, because the copy holds them.
    for (const auto &[key, command] : commands) {
        // Null entries stored through add are skipped.
        if (!command)
            continue;
        // A throwing Init is swallowed, so the objects after it are still initialized.
        try {
            command->Init();
        } catch (...) {
        }
    }
}

void PluginRegistry::execute(int code, QString &params)
{
    // The local shared pointer keeps the object alive even if Execute clears the registry.
    if (const auto command = findShared(code)) {
        try {
            // params is both input and output. When no object is registered it is unchanged; when
            // Execute throws it holds whatever Execute had written so far.
            command->Execute(params);
        } catch (...) {
        }
    }
}

int PluginRegistry::edit(int code, QString &params)
{
    // This uses the same lookup as execute, with the same lifetime guarantee.
    if (const auto command = findShared(code)) {
        try {
            return command->Edit(params);
        } catch (...) {
        }
    }
    // The result is 0 both when no object exists and when Edit throws, the same value the base
    // class's default Edit returns.
    return 0;
}

void PluginRegistry::getShowLine(int code, QStringList &fields, QString &a, QString &b)
{
    // fields, a and b are only written by the plug-in. With no object they keep the caller's
    // contents.
    if (const auto command = findShared(code)) {
        try {
            // If GetShowLine throws, anything it wrote before the throw stays in the caller's
            // variables.
            command->GetShowLine(fields, a, b);
        } catch (...) {
        }
    }
}

} // namespace velmo
