// The line renderer: cuts the parameters into fields by the command's format, then builds the
// German phrase and the option words by the command's rule. It only scans strings.
#include "render.h"

#include "settings.h"
#include "script/catalogue.h"
#include "script/message_options.h"
#include "script/params.h"

#include <QStringList>
#include <algorithm>
#include <array>

namespace velmo {

namespace {

// The double quote wraps message and key texts, and as the first character of a condition or wait
// value it marks a text comparison.
const QChar DQ = u'"';

// One command's name, parameter format and kind bits, copied from the catalogue so each row render
// avoids building a CommandInfo.
struct CachedEntry {
    QString name;
    QString format;
    quint16 kind = 0;
};

// The catalogue's strings built once; the renderer runs for every row on every rebuild.
const std::array<CachedEntry, Cmd::Last + 1> &cachedCatalogue()
{
    // A function-local static is filled once, on first use. Codes that are neither 0 nor catalogue
    // codes keep default empty entries, which isCached keeps from being read.
    static const std::array<CachedEntry, Cmd::Last + 1> table = [] {
        std::array<CachedEntry, Cmd::Last + 1> t;
        for (int code = 0; code <= Cmd::Last; ++code) {
            if (code == 0 || IsCatalogueCode(code)) {
                const CommandInfo info = GetCommandInfo(code);
                t[size_t(code)] = {info.Name, info.ParamFormat, info.Kind};
            }
        }
        return t;
    }();
    return table;
}

// Only codes that pass this go through the cached table and renderRule. Every other code is looked
// up with the plugin registry.
bool isCached(int code) { return code >= 0 && code <= Cmd::Last && (code == 0 || IsCatalogueCode(code)); }

// Up to five fields cut out of params by the separators of the format.
struct Fields {
    // Fields the format does not have stay empty strings, so the rules may read F[3] or F[4] for
    // any code without a range check.
    std::array<QString, 5> f;
    const QString &operator[](int i) const { return f[size_t(i)]; }
    QString &operator[](int i) { return f[size_t(i)]; }
};

// Each "%" in the format starts a field. The literal before it is the separator searched in params
// after the previous separator. The literal two characters after the "%" ends the field. For
// format "%V,%T" and params "a,b": field 0 runs to the first ",", giving "a". The separator "," is
// then found at 1, so field 1 runs from 2 to the end, giving "b". A sixth "%" is ignored.
Fields splitFields(const QString &format, const QString &params)
{
    Fields fields;
    int count = 0;
    qsizetype pos = -1; // the field starts right after this position
    bool stopped = false;
    for (qsizetype p = format.indexOf(u'%'); p >= 0 && count < 5; p = format.indexOf(u'%', p + 1)) {
        // Once a separator is missing, stopped stays true. That field and every later one keep
        // their empty default, so with "%V,%T" and params "a" field 1 is empty.
        if (p > 0 && !stopped) {
            const qsizetype found = params.indexOf(format[p - 1], pos + 1);
            if (found < 0)
                stopped = true;
            else
                pos = found;
        }
        if (stopped)
            continue;
        const qsizetype start = pos + 1;
        qsizetype end = -1;
        // A field that ends the format, or whose end literal does not occur, runs to the end of
        // params.
        if (p + 2 < format.size())
            end = params.indexOf(format[p + 2], start);
        if (end < 0)
            end = params.size();
        fields[count++] = params.mid(start, end - start);
    }
    return fields;
}

// The letter is looked for anywhere in the field, in either case, option values included.
bool has(const QString &options, char16_t letter) { return options.contains(QChar(letter), Qt::CaseInsensitive); }

// The leading number of a text as the language's Val reads it.
double numberOf(const QString &text)
{
    // An optional sign is followed by digits with at most one dot, and the first other character
    // ends the number. " 1.50s" gives 1.5, "1,5" gives 1, and text with no digits, or just "-",
    // gives 0.
    const QString t = TrimBlanks(text);
    qsizetype end = 0;
    if (end < t.size() && (t[end] == u'-' || t[end] == u'+'))
        ++end;
    bool dot = false;
    while (end < t.size() && ((t[end] >= u'0' && t[end] <= u'9') || (!dot && t[end] == u'.'))) {
        dot = dot || t[end] == u'.';
        ++end;
    }
    bool ok = false;
    const double v = t.left(end).toDouble(&ok);
    return ok ? v : 0.0;
}

// Walks an options field letter by letter (upper-cased) with its value.
template <typename F>
void readOptions(const QString &options, F &&handle)
{
    QChar letter;
    QString value;
    int position = 0;
    // NextOption advances position through the field. A handler that returns false ends the walk,
    // so later letters are not shown.
    while (NextOption(options, letter, value, position)) {
        if (!handle(letter.unicode(), value))
            break;
    }
}

// Codes 6/44 and 17/29 share the condition text.
void appendCondition(QString &main, QString condition, const QString &options)
{
    // A leading double quote marks a text comparison: it adds "Textvergleich" and is cut off
    // before the condition is quoted. With condition "\"abc" and options "J" the result is "
    // Textvergleich  'Ja' auf Frage: 'abc'".
    if (!condition.isEmpty()) {
        if (condition.startsWith(DQ)) {
            main += QStringLiteral("  Textvergleich");
            condition.remove(0, 1);
        }
    }
    // "auf Frage:" follows 'Ja' or 'Nein' only when there is a condition text to print after it.
    const QString question = condition.isEmpty() ? QString() : QStringLiteral(" auf Frage:");
    if (has(options, u'E'))
        main += QStringLiteral("  Datei existiert");
    if (has(options, u'T'))
        main += QStringLiteral("  Text leer");
    if (has(options, u'J'))
        main += QStringLiteral("  'Ja'") + question;
    if (has(options, u'N'))
        main += QStringLiteral("  'Nein'") + question;
    if (!condition.isEmpty())
        main += QStringLiteral(" '") + condition + u'\'';
}

QString buttonText(Buttons buttons)
{
    // Each of the six button sets gets its German button names. Any other value gives an empty
    // text.
    switch (buttons) {
    case Buttons::Ok: return QStringLiteral("OK");
    case Buttons::OkCancel: return QStringLiteral("OK, Abbrechen");
    case Buttons::AbortRetryIgnore: return QStringLiteral("Abbrechen, Wiederholen, Ignorieren");
    case Buttons::YesNoCancel: return QStringLiteral("Ja, Nein, Abbrechen");
    case Buttons::YesNo: return QStringLiteral("Ja, Nein");
    case Buttons::RetryCancel: return QStringLiteral("Wiederholen, Abbrechen");
    }
    return QString();
}

// Key fields of "Reg. lesen" and "Reg. schreiben": the root prefix, else the options' first letter.
QString registryKey(const QString &key, const QString &options)
{
    // A root prefix in the key wins over the options' first letter, and four characters are cut
    // for the prefix plus backslash. Key "hlm\Soft\X" with options "U" gives "HLM\Soft\X". An
    // unknown letter leaves the abbreviation empty, so the result starts with a backslash.
    static const std::array<std::pair<const char16_t *, char16_t>, 6> prefixes{{
        {u"HCU\\", u'U'}, {u"HLM\\", u'M'}, {u"HKU\\", u'S'}, {u"HCC\\", u'C'}, {u"HDD\\", u'D'}, {u"HCR\\", u'R'}}};
    QString rest = key;
    QChar letter = options.isEmpty() ? QChar() : options.at(0).toUpper();
    for (const auto &[prefix, root] : prefixes) {
        if (key.startsWith(QStringView(prefix), Qt::CaseInsensitive)) {
            letter = QChar(root);
            rest = key.mid(4);
            break;
        }
    }
    QString abbreviation;
    switch (letter.unicode()) {
    case u'R': abbreviation = QStringLiteral("HCR"); break;
    case u'U': abbreviation = QStringLiteral("HCU"); break;
    case u'M': abbreviation = QStringLiteral("HLM"); break;
    case u'S': abbreviation = QStringLiteral("HKU"); break;
    case u'C': abbreviation = QStringLiteral("HCC"); break;
    case u'D': abbreviation = QStringLiteral("HDD"); break;
    default: break;
    }
    return abbreviation + u'\\' + rest;
}

QString iniFile(QString file)
{
    // An empty file name prints nothing. A name without a dot gets ".INI", so "app" shows as
    // "app.INI, ", and the trailing ", " joins it to the section or key that follows.
    if (file.isEmpty())
        return QString();
    if (!file.contains(u'.'))
        file += QStringLiteral(".INI");
    return file + QStringLiteral(", ");
}

QString quoted(const QString &text) { return u'\'' + text + u'\''; }
QString dq(const QString &text) { return DQ + text + DQ; }

// main and words for one code; false when the code has no rule.
bool renderRule(int code, const QString &params, const Fields &F, QString &main, QString &words)
{
    switch (code) {
    // A comment whose second-to-last character is ">" is padded to 100 characters by repeating its
    // last character in place of the two. "Titel>-" (7 characters) becomes "Titel" plus 93 "-".
    // The 2..100 range keeps the repeat count from going negative.
    case Cmd::Kommentar: {
        const QString &c = F[0];
        main = c;
        if (c.size() >= 2 && c.size() <= 100 && c.at(c.size() - 2) == u'>')
            main = c.left(c.size() - 2) + QString(100 - c.size(), c.back());
        return true;
    }
    // The video name is quoted only when present. Its option words follow in the order the letters
    // stand in the options field.
    case Cmd::Video:
        if (!F[0].isEmpty())
            main = quoted(F[0]);
        readOptions(F[1], [&](char16_t l, const QString &) {
            switch (l) {
            case u'Z': words += QStringLiteral("Zentriert, "); break;
            case u'S': words += QStringLiteral("Ohne Sound, "); break;
            case u'I': words += QStringLiteral("Im Hintergrund, "); break;
            case u'O': words += QStringLiteral("Stoppen, "); break;
            case u'P': words += QStringLiteral("Pause, "); break;
            case u'R': words += QStringLiteral("Weiter, "); break;
            default: break;
            }
            return true;
        });
        return true;
    // The words always carry the title and the button set; the "kein Stopp" note is added only
    // when cancelStops is false.
    case Cmd::Meldung: {
        main = dq(F[0]);
        const MessageOptions o = ParseMessageOptions(F[1]);
        words = QStringLiteral("Titel: '") + o.title + QStringLiteral("', '") + buttonText(o.buttons) + QStringLiteral("', ");
        if (!o.cancelStops)
            words += QStringLiteral("kein Stopp bei 'Abbrechen', ");
        return true;
    }
    case Cmd::Starte:
        main = F[0];
        if (has(F[1], u'I'))
            words += QStringLiteral("Minimiert, ");
        if (has(F[1], u'A'))
            words += QStringLiteral("Maximiert, ");
        if (has(F[1], u'F'))
            words += QStringLiteral("Aktivieren, ");
        // D and W are alternatives here, and D wins when both are present.
        if (has(F[1], u'D'))
            words += QStringLiteral("Dokument, ");
        else if (has(F[1], u'W'))
            words += QStringLiteral("Warten, ");
        return true;
    // main starts empty, so the letter order shapes the text: "C" then "B" gives "Skript, wenn x",
    // while "B" then "C" gives "Skript, wenn x" too, since C prepends. Each C, S or L prepends
    // again.
    case Cmd::Beende:
        readOptions(F[0], [&](char16_t l, const QString &v) {
            switch (l) {
            case u'B': main += QStringLiteral(", wenn ") + v; break;
            case u'C': main = QStringLiteral("Skript") + main; break;
            case u'S': main = QStringLiteral("Schleife") + main; break;
            case u'L': main = QStringLiteral("Block") + main; break;
            case u'M': words += QStringLiteral("mit Meldung '") + v + QStringLiteral("', "); break;
            default: break;
            }
            return true;
        });
        return true;
    case Cmd::GeheZu:
    case Cmd::Aufruf:
        main = F[0];
        // Without a condition and without options the line shows just the target. Otherwise "wenn
        // Wahr:" or, with F, "wenn Unwahr:" appears only if field 1 holds a condition.
        if (!F[1].isEmpty() || !F[2].isEmpty()) {
            if (!F[1].isEmpty())
                main += has(F[2], u'F') ? QStringLiteral(", wenn Unwahr:") : QStringLiteral(", wenn Wahr:");
            appendCondition(main, F[1], F[2]);
            if (has(F[2], u'I'))
                words += QStringLiteral("Hintergrund, ");
            if (has(F[2], u'S'))
                words += QStringLiteral("ständig, ");
        }
        return true;
    case Cmd::Bearbeite: {
        main = quoted(F[1]) + QStringLiteral(" in [") + F[0] + u']';
        // mode follows the letters in order. D (search) sets 2 and hides later H, L and R words. U
        // sets 1 so that a later N shows its piece number. Letters before D still show.
        int mode = 0;
        readOptions(F[2], [&](char16_t l, const QString &v) {
            switch (l) {
            case u'D': mode = 2; words += QStringLiteral("Suche nach '") + v + QStringLiteral("', "); break;
            case u'E': words += QStringLiteral("Ersetzen gegen '") + v + QStringLiteral("', "); break;
            case u'H': if (mode == 0) words += QStringLiteral("von hinten, "); break;
            case u'L': if (mode == 0) words += QStringLiteral("Linker Teil, "); break;
            case u'R': if (mode == 0) words += QStringLiteral("Rechter Teil, "); break;
            case u'U': mode = 1; break;
            case u'N': if (mode == 1) words += QStringLiteral("Teilstück Nr. ") + v + QStringLiteral(", "); break;
            case u'T': words += QStringLiteral("Trennzeichen '") + v + QStringLiteral("', "); break;
            case u'P': words += QStringLiteral("Position ") + v + QStringLiteral(", "); break;
            case u'A': words += QStringLiteral("Anführungszeichen entfernen, "); break;
            default: break;
            }
            return true;
        });
        return true;
    }
    case Cmd::SchreibeInDatei:
        main = quoted(F[0]) + QStringLiteral(" die Zeile ") + quoted(F[1]);
        readOptions(F[2], [&](char16_t l, const QString &v) {
            switch (l) {
            // L and A end the walk, so letters after them are not shown.
            case u'L': words += QStringLiteral("erst löschen, "); return false;
            case u'A': words += QStringLiteral("Anhängen, "); return false;
            // V, H and R print only a position word, and only when they carry a value; the Z or T
            // words that follow name the line.
            case u'V': if (!v.isEmpty()) words += QStringLiteral("vor  "); break;
            case u'H': if (!v.isEmpty()) words += QStringLiteral("hinter  "); break;
            case u'R': if (!v.isEmpty()) words += QStringLiteral("anstatt  "); break;
            case u'Z': words += QStringLiteral("Zeile ") + v + QStringLiteral(", "); break;
            case u'T': words += QStringLiteral("Zeile mit '") + v + QStringLiteral("', "); break;
            default: break;
            }
            return true;
        });
        return true;
    case Cmd::Eingabe:
        main = dq(F[1]) + QStringLiteral(" in [") + F[0] + u']';
        if (!F[2].isEmpty())
            main += QStringLiteral(", Vorgabe='") + F[2] + u'\'';
        if (has(F[3], u'P'))
            words += QStringLiteral("Passwort, ");
        if (has(F[3], u'N'))
            words += QStringLiteral("Kein Abbruch, ");
        return true;
    case Cmd::Verzeichnis:
        main = F[0];
        if (has(F[1], u'A'))
            main.prepend(QStringLiteral("anlegen: "));
        if (has(F[1], u'L'))
            main.prepend(QStringLiteral("löschen: "));
        if (has(F[1], u'I'))
            main.prepend(QStringLiteral("löschen samt Inhalt: "));
        return true;
    case Cmd::DateiKopieren:
        main = F[0] + QStringLiteral(" => ") + F[1];
        readOptions(F[2], [&](char16_t l, const QString &v) {
            switch (l) {
            case u'D': words += QStringLiteral("Neue, "); break;
            case u'A': words += QStringLiteral("Veränderte, "); break;
            case u'H': words += QStringLiteral("auch versteckte, "); break;
            case u'S': words += QStringLiteral("nicht überschreiben, "); break;
            case u'M': words += QStringLiteral("Verschieben, "); break;
            case u'R': words += QStringLiteral("auch Unterverzeichnisse, "); break;
            case u'P': words += v + QStringLiteral(" %, "); break;
            case u'T': words += QStringLiteral("Statustext, "); break;
            case u'U': words += QStringLiteral("Datei anzeigen, "); break;
            default: break;
            }
            return true;
        });
        return true;
    // The fields are, in order: variable, key, value name and options; the options also pick the
    // root when the key has no prefix.
    case Cmd::RegLesen:
        // The quote closes after the key, so value name and variable stand outside it.
        main = DQ + registryKey(F[1], F[3]) + DQ + QStringLiteral(": ") + F[2] + QStringLiteral(" in [") + F[0] + u']';
        return true;
    case Cmd::Soundeffekt:
        readOptions(F[1], [&](char16_t l, const QString &v) {
            switch (l) {
            // B stands alone. It replaces main and words with "Beep" and an optional sound name,
            // and ends the walk, so later letters are dropped. An unknown sound value leaves words
            // empty, so nothing is put in parentheses.
            case u'B':
                main = QStringLiteral("Beep");
                if (v == u"A")
                    words = QStringLiteral("Stern  ");
                else if (v == u"E")
                    words = QStringLiteral("Hinweis  ");
                else if (v == u"H")
                    words = QStringLiteral("Abbruch  ");
                else if (v == u"Q")
                    words = QStringLiteral("Frage  ");
                else
                    words.clear();
                return false;
            case u'F': if (!F[0].isEmpty()) main = QStringLiteral("Datei '") + F[0] + u'\''; break;
            case u'W': words += QStringLiteral("Warten, "); break;
            case u'S': words += QStringLiteral("Wiederholen, "); break;
            case u'P': words += QStringLiteral("Nur stoppen, "); break;
            default: break;
            }
            return true;
        });
        return true;
    case Cmd::Zeichne: {
        main = QStringLiteral("auf Fenster: ");
        bool printerOrPicture = false;
        readOptions(F[0], [&](char16_t l, const QString &v) {
            switch (l) {
            case u'P': main = QStringLiteral("auf Drucker: "); printerOrPicture = true; break;
            case u'A': if (printerOrPicture) main += QStringLiteral("Papierposition, "); break;
            case u'N': main += QStringLiteral("negativ OK, "); break;
            case u'E': main += QStringLiteral("Ellipse"); break;
            case u'R': main += QStringLiteral("Rechteck"); break;
            case u'L': main += QStringLiteral("Linie"); break;
            case u'C': words += QStringLiteral("Farbig, "); break;
            case u'F': words += QStringLiteral("Füllen, "); break;
            case u'B': printerOrPicture = true; words += QStringLiteral("Bild: "); break;
            case u'I': if (printerOrPicture) words += quoted(v) + QStringLiteral(", "); break;
            case u'X': words += QStringLiteral("X=") + v + QStringLiteral(", "); break;
            case u'Y': words += QStringLiteral("Y=") + v + QStringLiteral(", "); break;
            case u'W': words += QStringLiteral("B=") + v + QStringLiteral(", "); break;
            case u'H': words += QStringLiteral("H=") + v + QStringLiteral(", "); break;
            case u'J': words += QStringLiteral("Teil-X=") + v + QStringLiteral(", "); break;
            case u'K': words += QStringLiteral("Teil-Y=") + v + QStringLiteral(", "); break;
            case u'S': words += QStringLiteral("Teil-W=") + v + QStringLiteral(", "); break;
            case u'T': words += QStringLiteral("Teil-H=") + v + QStringLiteral(", "); break;
            case u'Z': if (!printerOrPicture) words += QStringLiteral("Erst löschen, "); break;
            default: break;
            }
            return true;
        });
        return true;
    }
    case Cmd::DateiAendern: {
        main = quoted(F[0]);
        bool deleting = false;
        // L starts the delete form. After it every attribute letter is skipped, and Q adds the
        // safety question and ends the walk.
        readOptions(F[1], [&](char16_t l, const QString &v) {
            if (l == u'L') {
                deleting = true;
                words += QStringLiteral("Löschen, ");
                return true;
            }
            if (deleting) {
                if (l == u'Q') {
                    words += QStringLiteral("mit Sicherheitsabfrage, ");
                    return false;
                }
                return true;
            }
            switch (l) {
            case u'N': words += QStringLiteral("Umbenennen in ") + v + QStringLiteral(", "); break;
            case u'A': words += QStringLiteral("-Archiv, "); break;
            case u'W': words += QStringLiteral("+Archiv, "); break;
            case u'R': words += QStringLiteral("-Read Only, "); break;
            case u'X': words += QStringLiteral("+Read Only, "); break;
            case u'H': words += QStringLiteral("-Hidden, "); break;
            case u'Y': words += QStringLiteral("+Hidden, "); break;
            case u'S': words += QStringLiteral("-System, "); break;
            case u'Z': words += QStringLiteral("+System, "); break;
            default: break;
            }
            return true;
        });
        return true;
    }
    // A Sonst with no condition and no options other than "F" shows only its name. Otherwise it
    // takes the Wenn form with "wenn " in front.
    case Cmd::Sonst:
    case Cmd::Wenn:
        if (code == Cmd::Sonst) {
            if (F[0].isEmpty() && (F[1].isEmpty() || F[1] == u"F"))
                return true;
            main = QStringLiteral("wenn ");
        }
        main += has(F[1], u'F') ? QStringLiteral("Unwahr:") : QStringLiteral("Wahr:");
        appendCondition(main, F[0], F[1]);
        return true;
    case Cmd::Tasten:
        main = dq(F[0]);
        if (has(F[1], u'W'))
            words += QStringLiteral("Warten, ");
        return true;
    case Cmd::WindowsEnde:
        if (!F[0].isEmpty())
            main = QStringLiteral("Meldung ") + dq(F[0]);
        if (has(F[1], u'R'))
            words += QStringLiteral("Neustart, ");
        if (has(F[1], u'B'))
            words += QStringLiteral("Neu booten, ");
        if (has(F[1], u'S'))
            words += QStringLiteral("Standby, ");
        if (has(F[1], u'H'))
            words += QStringLiteral("Ruhezustand, ");
        return true;
    case Cmd::Setze: {
        main = quoted(F[1]) + QStringLiteral(" in [") + F[0] + u']';
        // The words come in this table's fixed order, not in the order of the letters in the
        // field.
        static const std::array<std::pair<char16_t, const char16_t *>, 10> table{{
            {u'U', u"Großbuchstaben, "}, {u'L', u"Kleinbuchstaben, "}, {u'A', u"Anhängen, "},
            {u'B', u"'\\' dazu, "}, {u'R', u"'\\' weg, "}, {u'P', u"nur Pfad, "},
            {u'X', u"Erweiterung entfernen, "}, {u'F', u"nur Dateiname, "}, {u'T', u"ohne Leerzeichen, "},
            {u'C', u"berechnen, "}}};
        for (const auto &[letter, word] : table) {
            if (has(F[2], letter))
                words += QString::fromUtf16(word);
        }
        return true;
    }
    case Cmd::Pfadwahl:
        main = quoted(F[1]) + QStringLiteral(" in [") + F[0] + u']';
        if (!F[2].isEmpty())
            main += QStringLiteral(", Vorgabe='") + F[2] + u'\'';
        readOptions(F[3], [&](char16_t l, const QString &v) {
            switch (l) {
            case u'M': words += QStringLiteral("Muss existieren, "); break;
            case u'N': words += QStringLiteral("Darf nicht existieren, "); break;
            case u'V': words += QStringLiteral("Unterverzeichnis '") + v + QStringLiteral("', "); break;
            case u'C': words += QStringLiteral("kein Abbruch, "); break;
            default: break;
            }
            return true;
        });
        return true;
    case Cmd::Dateiwahl:
        readOptions(F[1], [&](char16_t l, const QString &v) {
            switch (l) {
            case u'T': main = quoted(v) + u' '; break;
            case u'S': words += QStringLiteral("Für Speichern, "); break;
            case u'V': words += QStringLiteral("Vorgabe='") + v + QStringLiteral("', "); break;
            case u'E': words += QStringLiteral("Typ(en)='") + v + QStringLiteral("', "); break;
            case u'M': words += QStringLiteral("muss existieren, "); break;
            case u'C': words += QStringLiteral("kein Abbruch, "); break;
            default: break;
            }
            return true;
        });
        main += QStringLiteral("in [") + F[0] + u']';
        return true;
    // L makes a delete line: of a value when a value name is given, else of the whole key.
    // Otherwise W (DWORD) is checked before B, so W wins when both are set.
    case Cmd::RegSchreiben: {
        const QString key = registryKey(F[0], F[3]);
        if (has(F[3], u'L')) {
            main = F[1].isEmpty() ? quoted(key) + QStringLiteral(" löschen")
                                  : quoted(F[1]) + QStringLiteral(" aus ") + quoted(key) + QStringLiteral(" löschen");
        } else {
            main = dq(F[2]) + QStringLiteral(" in ") + quoted(key) + QStringLiteral(": ") + F[1] + QStringLiteral(" eintragen");
            if (has(F[3], u'W'))
                words += QStringLiteral("DWORD, ");
            else if (has(F[3], u'B'))
                words += QStringLiteral("Binary, ");
        }
        return true;
    }
    case Cmd::IniLesen:
        // File "app", section "S", key "k" and variable "v" give "'app.INI, [S], k' in [v]". An
        // empty section leaves out the brackets and their comma.
        main = u'\'' + iniFile(F[1]) + (F[2].isEmpty() ? QString() : u'[' + F[2] + QStringLiteral("], ")) + F[3]
               + QStringLiteral("' in [") + F[0] + u']';
        if (!F[4].isEmpty())
            main += QStringLiteral(", Vorgabe='") + F[4] + u'\'';
        return true;
    case Cmd::IniSchreiben:
        main = u'\'' + iniFile(F[0]) + (F[1].isEmpty() ? QString() : u'[' + F[1] + QStringLiteral("], ")) + F[2]
               + QStringLiteral("'=") + F[3];
        if (has(F[4], u'A'))
            words += QStringLiteral("Abschnitt löschen, ");
        else if (has(F[4], u'E'))
            words += QStringLiteral("Eintrag löschen, ");
        return true;
    case Cmd::SetzeFenster:
        // T sets main to the words collected so far plus the quoted title; without T main stays
        // "Aktuell".
        main = QStringLiteral("Aktuell");
        readOptions(F[0], [&](char16_t l, const QString &v) {
            switch (l) {
            case u'T': main = words + quoted(v) + QStringLiteral(", "); break;
            case u'X': words += QStringLiteral("Position, "); break;
            case u'W': words += QStringLiteral("Größe, "); break;
            case u'Z': words += QStringLiteral("Zentrieren, "); break;
            case u'A': words += QStringLiteral("Aktivieren, "); break;
            case u'C': words += QStringLiteral("Schließen, "); break;
            case u'N': words += QStringLiteral("Neuer Fenstertitel: '") + v + QStringLiteral("', "); break;
            default: break;
            }
            return true;
        });
        return true;
    case Cmd::Warte:
        main = QStringLiteral("bis ");
        // Every piece ends in two separator characters, which chop(2) removes afterwards. P, E, K
        // and Y replace main, while A, C, L, D and T extend it. Any unknown letter makes main
        // "Fehler!  ".
        readOptions(F[0], [&](char16_t l, const QString &v) {
            switch (l) {
            case u'P':
                // The plural "n" is left out only when the value reads as exactly 1: "1" gives
                // "Sekunde", "2" or "1.5" give "Sekunden".
                main = QStringLiteral("(Pause für ") + v + QStringLiteral(" Sekunde")
                       + (numberOf(v) == 1.0 ? QString() : QStringLiteral("n")) + QStringLiteral("), ");
                break;
            case u'E': main = QStringLiteral("endlos...  "); break;
            case u'A':
                if (v.startsWith(DQ))
                    main += QStringLiteral("Textvergleich '") + v.mid(1) + QStringLiteral("' wahr, ");
                else
                    main += quoted(v) + QStringLiteral(" wahr, ");
                break;
            case u'C': main += QStringLiteral("Fenster '") + v + QStringLiteral("', "); break;
            case u'L': main += QStringLiteral("Fenster nicht vorhanden: "); break;
            case u'D': main += QStringLiteral("Datum ") + v + QStringLiteral(", "); break;
            case u'T': main += QStringLiteral("Zeit ") + v + QStringLiteral(", "); break;
            case u'K': main = QStringLiteral("auf Tastendruck: Tastencode ") + v + QStringLiteral(", "); break;
            case u'Y': main = QStringLiteral("auf beliebigen Tastendruck, "); break;
            default: main = QStringLiteral("Fehler!  "); break;
            }
            return true;
        });
        main.chop(2);
        return true;
    case Cmd::WindowsSchrift:
        // The parenthesis closes after the file name; the option words follow as usual.
        main = QStringLiteral(": '") + F[0] + QStringLiteral("' (Datei '") + F[1] + QStringLiteral("')");
        if (has(F[2], u'I'))
            main.prepend(QStringLiteral("installieren"));
        if (has(F[2], u'D'))
            main.prepend(QStringLiteral("entfernen"));
        if (has(F[2], u'T'))
            words += QStringLiteral("vorübergehend, ");
        return true;
    case Cmd::SchleifeAb:
        if (!F[0].isEmpty())
            main = QStringLiteral("hier, wenn ") + F[0];
        // Z, S and E end in two blanks, so a loop variable, start and end read "[i]  von 1  bis 9"
        // inside the parentheses.
        readOptions(F[1], [&](char16_t l, const QString &v) {
            switch (l) {
            case u'Z': words += u'[' + v + QStringLiteral("]  "); break;
            case u'S': words += QStringLiteral("von ") + v + QStringLiteral("  "); break;
            case u'E': words += QStringLiteral("bis ") + v + QStringLiteral("  "); break;
            case u'W': words += QStringLiteral("Schrittweite ") + v + QStringLiteral(", "); break;
            default: break;
            }
            return true;
        });
        return true;
    case Cmd::SchleifeBis:
        main = QStringLiteral("hier; Abbruch wenn ") + F[0];
        return true;
    case Cmd::DateiSuchen:
        main = quoted(F[1]) + QStringLiteral(", Ergebnis in [") + F[0] + u']';
        readOptions(F[2], [&](char16_t l, const QString &v) {
            switch (l) {
            case u'S': words += QStringLiteral("Pfad in Status, "); break;
            case u'U': words += QStringLiteral("ohne Unterverzeichnisse, "); break;
            case u'V': words += QStringLiteral("auch Ordner, "); break;
            case u'L': words += QStringLiteral("je Datei '") + v + QStringLiteral("' aufrufen, "); break;
            default: break;
            }
            return true;
        });
        return true;
    case Cmd::Drucke:
    case Cmd::Ausgabe:
        main = dq(F[0]);
        readOptions(F[1], [&](char16_t l, const QString &v) {
            switch (l) {
            case u'A': words += QStringLiteral("Druckerauswahl, "); break;
            case u'Z': words += QStringLiteral("Seitenmitte, "); break;
            case u'B': words += QStringLiteral("rechtsbündig, "); break;
            case u'T': words += QStringLiteral("zentriert, "); break;
            case u'P': words += QStringLiteral("Papierposition, "); break;
            case u'C': words += QStringLiteral("farbig, "); break;
            case u'L': words += code == Cmd::Ausgabe ? QStringLiteral("löschen, ") : QStringLiteral("neue Seite, "); break;
            case u'S': words += v + QStringLiteral(" Punkt, "); break;
            case u'W': if (numberOf(v) != 0.0) words += v + QStringLiteral(" Grad, "); break;
            case u'E': words += QStringLiteral("Druckbeginn, "); break;
            default: break;
            }
            return true;
        });
        return true;
    case Cmd::Mauszeiger: {
        // state gates the later letters. S (set position) moves it to 1 and enables X, Y and T. T
        // moves it to 2 and enables the Shift and Ctrl words U and V. A cursor letter only
        // replaces the shape name.
        int state = 0;
        readOptions(F[0], [&](char16_t l, const QString &v) {
            switch (l) {
            case u'A': main = QStringLiteral("'Standard'"); break;
            case u'B': main = QStringLiteral("'Pfeil'"); break;
            case u'C': main = QStringLiteral("'Kreuz'"); break;
            case u'D': main = QStringLiteral("'Einfügemarke'"); break;
            case u'E': main = QStringLiteral("'Rechteck'"); break;
            case u'F': case u'G': case u'H': case u'I': case u'J': main = QStringLiteral("'Richtungspfeil'"); break;
            case u'K': main = QStringLiteral("'Aufwärtspfeil'"); break;
            case u'L': main = QStringLiteral("'Sanduhr'"); break;
            case u'M': main = QStringLiteral("'Kein Ablegen'"); break;
            case u'N': main = QStringLiteral("Unsichtbar"); break;
            case u'O': main = QStringLiteral("'Pfeil und Sanduhr'"); break;
            case u'P': main = QStringLiteral("'Pfeil und Fragezeichen'"); break;
            case u'S': main += QStringLiteral(", Position setzen "); state = 1; break;
            case u'X': if (state >= 1) words += QStringLiteral("X=") + v + QStringLiteral(", "); break;
            case u'Y': if (state >= 1) words += QStringLiteral("Y=") + v + QStringLiteral(", "); break;
            case u'T': if (state >= 1) { words += QStringLiteral("Taste=") + v + QStringLiteral(", "); state = 2; } break;
            case u'U': if (state == 2) words += QStringLiteral("+Umschalt, "); break;
            case u'V': if (state == 2) words += QStringLiteral("+Strg, "); break;
            default: break;
            }
            return true;
        });
        return true;
    }
    case Cmd::AnzeigeElement: {
        if (!F[0].isEmpty())
            main = quoted(F[0]);
        // K and P set state 1, which enables V (checked). T sets state 2, which enables O, R, M, S
        // and N. The kind word is prepended to the quoted name, and G replaces the name entirely.
        int state = 0;
        readOptions(F[1], [&](char16_t l, const QString &v) {
            switch (l) {
            case u'G': main = QStringLiteral("nur Aktivieren! "); break;
            case u'K': main.prepend(QStringLiteral("Schalter: ")); state = 1; break;
            case u'P': main.prepend(QStringLiteral("Option: ")); state = 1; break;
            case u'T': main.prepend(QStringLiteral("Eingabe: ")); state = 2; break;
            case u'B': main.prepend(QStringLiteral("Bild: ")); break;
            case u'L': main.prepend(QStringLiteral("Bezeichner: ")); break;
            case u'Z': words += QStringLiteral("zentriert, "); break;
            case u'I': words += QStringLiteral("ID='") + v + QStringLiteral("', "); break;
            case u'?': words += QStringLiteral("Tooltip='") + v + QStringLiteral("', "); break;
            case u'D': words += QStringLiteral("Vorgabe, "); break;
            case u'C': words += QStringLiteral("Abbruch, "); break;
            case u'A': words += QStringLiteral("deaktiviert, "); break;
            case u'U': words += QStringLiteral("unsichtbar, "); break;
            case u'V': if (state == 1) words += QStringLiteral("Aktiviert, "); break;
            case u'O': if (state == 2) words += QStringLiteral("nur Lesen, "); break;
            case u'R': if (state == 2) words += QStringLiteral("nur Zahl, "); break;
            case u'M': if (state == 2) words += QStringLiteral("mehrzeilig, "); break;
            case u'S': if (state == 2) words += QStringLiteral("Schieber, "); break;
            case u'N': if (state == 2) words += QStringLiteral("markieren, "); break;
            case u'E': words += QStringLiteral("max. ") + v + QStringLiteral(" Zeichen, "); break;
            case u'J': words += QStringLiteral("umrandet, "); break;
            case u'F': words += QStringLiteral("farbig, "); break;
            case u'Q':
                // Only a value that reads as 1 gives right alignment; any other value, empty
                // included, shows centred.
                words += numberOf(v) == 1.0 ? QStringLiteral("Ausrichtung rechts, ") : QStringLiteral("Ausrichtung zentriert, ");
                break;
            default: break;
            }
            return true;
        });
        return true;
    }
    case Cmd::Anzeigefenster:
        main = quoted(F[0]);
        readOptions(F[1], [&](char16_t l, const QString &v) {
            switch (l) {
            // D replaces main and ends the walk. Words collected before it are still shown.
            case u'D': main = QStringLiteral("Fenster ausdrucken"); return false;
            case u'U': main = QStringLiteral("Fenster entfernen"); break;
            case u'G': words += QStringLiteral("ID='") + v + QStringLiteral("', "); break;
            case u'C': words += QStringLiteral("Aktivieren, "); break;
            case u'P': words += QStringLiteral("Hintergrundbild, "); break;
            case u'K': words += QStringLiteral("gekachelt, "); break;
            case u'Z': words += QStringLiteral("zentriert, "); break;
            case u'J': words += QStringLiteral("minimiert, "); break;
            case u'M': words += QStringLiteral("maximiert, "); break;
            case u'V': words += QStringLiteral("Farbverlauf, "); break;
            case u'T': words += QStringLiteral("zuoberst, "); break;
            case u'L': words += QStringLiteral("Löschen, "); break;
            case u'F': words += QStringLiteral("randlos, "); break;
            case u'Q': words += QStringLiteral("modal, "); break;
            case u'I': words += v == u"-" ? QStringLiteral("Kein Icon, ") : QStringLiteral("Icon aus '") + v + QStringLiteral("', "); break;
            default: break;
            }
            return true;
        });
        return true;
    case Cmd::Status:
        main = dq(F[0]);
        readOptions(F[1], [&](char16_t l, const QString &v) {
            switch (l) {
            case u'U': main = QStringLiteral("Fenster entfernen"); return false;
            case u'P': words += v + QStringLiteral(" %, "); break;
            case u'N': words += QStringLiteral("Kein Abbruch, "); break;
            case u'F': words += dq(v) + QStringLiteral(", "); break;
            case u'X': words += QStringLiteral("X=") + v + QStringLiteral(", "); break;
            case u'Y': words += QStringLiteral("Y=") + v + QStringLiteral(", "); break;
            default: break;
            }
            return true;
        });
        return true;
    case Cmd::WaehleGruppe:
        main = quoted(F[1]) + QStringLiteral(" in [") + F[0] + u']';
        if (!F[2].isEmpty())
            main += QStringLiteral(", Vorgabe='") + F[2] + u'\'';
        return true;
    case Cmd::StartmenueEintrag:
        if (has(F[4], u'G'))
            main = QStringLiteral("Untermenü ") + quoted(F[2]) + QStringLiteral(" löschen");
        else
            main = quoted(F[1]) + QStringLiteral(" in Untermenü ") + quoted(F[2]);
        if (has(F[4], u'I'))
            words += QStringLiteral("Eintrag löschen, ");
        return true;
    case Cmd::SeriellIO: {
        // The receive text is collected apart and appended last, so a send part always comes
        // first. "; " between them is added only when E came before T. A (character count), W and
        // O need an earlier E; R and M need an earlier S.
        QString receive;
        bool send = false;
        readOptions(F[1], [&](char16_t l, const QString &v) {
            switch (l) {
            case u'E': receive = QStringLiteral("Empfang in [") + F[0] + u']'; break;
            case u'A': if (!receive.isEmpty()) receive += u' ' + v + QStringLiteral(" Zeichen"); break;
            case u'S': send = true; break;
            case u'T':
                if (send) {
                    main += QStringLiteral("Senden: '") + v + u'\'';
                    if (!receive.isEmpty())
                        main += QStringLiteral("; ");
                }
                break;
            case u'C': words += QStringLiteral("COM") + v + QStringLiteral(":, "); break;
            case u'B': words += v + QStringLiteral(" Baud, "); break;
            case u'W': if (!receive.isEmpty()) words += QStringLiteral("Warten auf '") + v + QStringLiteral("', "); break;
            case u'O': if (!receive.isEmpty()) words += QStringLiteral("Timeout in ") + v + QStringLiteral(" Sek., "); break;
            case u'R': if (send) words += QStringLiteral("CR/LF anhängen, "); break;
            case u'M': if (send) words += QStringLiteral("Modem-Befehl, "); break;
            default: break;
            }
            return true;
        });
        main += receive;
        return true;
    }
    case Cmd::LeseAusDatei:
        main = quoted(F[1]) + QStringLiteral(" in [") + F[0] + u']';
        readOptions(F[2], [&](char16_t l, const QString &v) {
            switch (l) {
            case u'Z': words += QStringLiteral("Zeile ") + v + QStringLiteral(", "); break;
            case u'T': words += QStringLiteral("Suchtext '") + v + QStringLiteral("', "); break;
            case u'L': words += v + QStringLiteral(" Bytes, "); break;
            case u'O': words += QStringLiteral("Lesen ab ") + v + QStringLiteral(", "); break;
            default: break;
            }
            return true;
        });
        return true;
    case Cmd::DdeSenden:
        main = quoted(F[0]);
        readOptions(F[1], [&](char16_t l, const QString &v) {
            switch (l) {
            case u'X': words += QStringLiteral("Programm: '") + v + QStringLiteral("', "); break;
            case u'T': words += QStringLiteral("Topic: '") + v + QStringLiteral("', "); break;
            case u'I': words += QStringLiteral("Item: '") + v + QStringLiteral("', "); break;
            case u'K': words += QStringLiteral("in [], "); break;
            case u'P': words += QStringLiteral("als Text senden, "); break;
            case u'E': words += QStringLiteral("als Befehl senden, "); break;
            case u'R': main.clear(); words += QStringLiteral("Abfragen, "); break;
            default: break;
            }
            return true;
        });
        return true;
    case Cmd::SchriftWaehlen:
        main = QStringLiteral("in [") + F[0] + u']';
        return true;
    case Cmd::AnzeigeMenue:
        // The line is a separator only when the text is empty or "-", and the ID and options are
        // empty.
        if ((!F[1].isEmpty() && F[1] != u"-") || !F[2].isEmpty() || !F[3].isEmpty()) {
            main = F[1].isEmpty() ? QStringLiteral("(Text unverändert)") : quoted(F[1]);
            words += QStringLiteral("ID='") + F[2] + QStringLiteral("', ");
            if (!F[0].isEmpty())
                words += QStringLiteral("Menü '") + F[0] + QStringLiteral("', ");
            readOptions(F[3], [&](char16_t l, const QString &v) {
                if (l == u'C')
                    words += QStringLiteral("Checkhäkchen '") + v + QStringLiteral("', ");
                else if (l == u'D')
                    words += QStringLiteral("Deaktiviert '") + v + QStringLiteral("', ");
                return true;
            });
        } else {
            main = QStringLiteral("Trennlinie");
        }
        return true;
    case Cmd::DruckeBild:
        main = quoted(F[0]);
        readOptions(F[1], [&](char16_t l, const QString &) {
            switch (l) {
            case u'P': words += QStringLiteral("Papierposition, "); break;
            case u'E': words += QStringLiteral("vert. spiegeln, "); break;
            case u'O': words += QStringLiteral("hor. spiegeln, "); break;
            case u'A': words += QStringLiteral("im Verhältnis, "); break;
            case u'D': words += QStringLiteral("Druckbeginn, "); break;
            default: break;
            }
            return true;
        });
        return true;
    case Cmd::AnzeigeListe: {
        if (!F[0].isEmpty())
            main = quoted(F[0]);
        bool dropDown = false;
        readOptions(F[1], [&](char16_t l, const QString &v) {
            switch (l) {
            case u'I': words += QStringLiteral("ID='") + v + QStringLiteral("', "); break;
            case u'?': words += QStringLiteral("Tooltip='") + v + QStringLiteral("', "); break;
            case u'R': words += QStringLiteral("Dateiliste, "); break;
            case u'C': dropDown = true; words += QStringLiteral("Dropdown-Liste, "); break;
            case u'D': words += QStringLiteral("deaktiviert, "); break;
            case u'U': words += QStringLiteral("unsichtbar, "); break;
            case u'S': words += QStringLiteral("sortiert, "); break;
            case u'M': if (!dropDown) words += QStringLiteral("mehrfach, "); break;
            case u'L': words += QStringLiteral("löschen, "); break;
            case u'N': words += QStringLiteral("Markierung weg, "); break;
            case u'A': words += QStringLiteral("markieren: ") + v + QStringLiteral(", "); break;
            case u'E': words += QStringLiteral("entfernen: ") + v + QStringLiteral(", "); break;
            default: break;
            }
            return true;
        });
        return true;
    }
    case Cmd::ExterneFunktion:
        if (!F[0].isEmpty())
            main = QStringLiteral("Funktion '") + F[0] + u'\'';
        if (!F[1].isEmpty())
            main += QStringLiteral(" aus Datei '") + F[1] + QStringLiteral("' ");
        if (!F[2].isEmpty())
            main += (main.isEmpty() ? QStringLiteral("= ") : QStringLiteral(", ")) + QStringLiteral("eingegebenes Skript");
        if (F[3] == u"V")
            main += QStringLiteral(" (VBScript)");
        else if (F[3] == u"J")
            main += QStringLiteral(" (JavaScript)");
        return true;
    case Cmd::PopupMenue:
        main = quoted(F[0]);
        readOptions(F[1], [&](char16_t l, const QString &v) {
            if (l == u'I')
                words += QStringLiteral("ID '") + v + QStringLiteral("', ");
            return true;
        });
        return true;
    case Cmd::Variablen: {
        int state = 0;
        // L, S, W and T each replace main. S and W set state 1 for the exception list A, and T
        // sets state 2 for the swap fields Q and Z. A and Q assign words rather than append, so an
        // earlier word is replaced.
        readOptions(F[0], [&](char16_t l, const QString &v) {
            switch (l) {
            case u'L': main = QStringLiteral("löschen"); break;
            case u'S': main = QStringLiteral("sichern"); state = 1; break;
            case u'W': main = QStringLiteral("wiederherstellen"); state = 1; break;
            case u'T': main = QStringLiteral("tauschen"); state = 2; break;
            case u'A': if (state == 1) words = QStringLiteral("Ausnahme: ") + v + QStringLiteral(", "); break;
            case u'Q': if (state == 2) words = QStringLiteral("Variable [") + v + QStringLiteral("]  "); break;
            case u'Z': if (state == 2) words += QStringLiteral("mit [") + v + QStringLiteral("], "); break;
            default: break;
            }
            return true;
        });
        return true;
    }
    case Cmd::TaskleistenSymbol:
        if (!F[0].isEmpty())
            main = QStringLiteral("Infotext: '") + F[0] + u'\'';
        // F (remove) is checked before E (create), so F wins when both are set.
        if (has(F[1], u'F'))
            words += QStringLiteral("entfernen, ");
        else if (has(F[1], u'E'))
            words += QStringLiteral("erstellen, ");
        if (!F[2].isEmpty())
            words += QStringLiteral("Icon aus '") + F[2] + QStringLiteral("', ");
        return true;
    default:
        // Codes without a rule return false, and RenderLine then shows the raw parameter string.
        Q_UNUSED(params);
        return false;
    }
}

QString assemble(const QString &main, const QString &words)
{
    // Each word ends in a two-character separator, which is cut before the closing parenthesis.
    // main "x" with words "A, B, " gives "x (A, B)".
    if (words.isEmpty())
        return main;
    return main + QStringLiteral(" (") + words.left(words.size() - 2) + u')';
}

} // namespace

QString RenderLine(int code, const QString &params, PluginRegistry *plugins)
{
    // Catalogue codes take their format from the cached table. Other codes ask the catalogue with
    // the plugin registry, which may supply the format of a plugin command.
    if (isCached(code))
        return RenderLine(code, cachedCatalogue()[size_t(code)].format, params, plugins);
    return RenderLine(code, GetCommandInfo(code, plugins).ParamFormat, params, plugins);
}

QString RenderLine(int code, const QString &format, const QString &params, PluginRegistry *plugins)
{
    // With no parameters, or a format without fields, there is nothing to cut, so the stored text
    // is shown.
    if (params.isEmpty() || format.isEmpty())
        return params;
    // Codes without parameters, the switch of "Fehler zeigen" and label names show as stored.
    if (code == Cmd::Leer || code == Cmd::EndeWenn || code == Cmd::Zurueck || code == Cmd::FehlerZeigen
        || code == Cmd::Marke)
        return params;
    const Fields fields = splitFields(format, params);
    QString main, words;
    // Non-catalogue codes are drawn by their plugin from all five field slots. Empty slots are
    // passed along as well. A code no plugin knows shows its raw parameters.
    if (!isCached(code)) {
        if (!plugins || !plugins->find(code))
            return params;
        QStringList list;
        for (const QString &f : fields.f)
            list.append(f);
        plugins->getShowLine(code, list, main, words);
        return assemble(main, words);
    }
    if (!renderRule(code, params, fields, main, words))
        return params;
    return assemble(main, words);
}

QString CommandName(int code, PluginRegistry *plugins)
{
    // Cached codes skip the catalogue lookup. Other codes may get their name from a plugin.
    return isCached(code) ? cachedCatalogue()[size_t(code)].name : GetCommandInfo(code, plugins).Name;
}

quint16 CommandKind(int code, PluginRegistry *plugins)
{
    return isCached(code) ? cachedCatalogue()[size_t(code)].kind : GetCommandInfo(code, plugins).Kind;
}

int DrawDepth(const ScriptLine &line, int depthBefore)
{
    // Closing lines and branch lines are drawn one level further out. A commented-out line draws
    // at the depth before it and changes nothing.
    int depth = depthBefore;
    if (!(line.Flags & LineFlag::CommentedOut)) {
        const quint16 kind = CommandKind(line.Code);
        if (kind & (Kind::ClosesIf | Kind::ClosesLoop))
            --depth;
        if (kind & Kind::Branch)
            --depth;
    }
    // Clamped at 0, so a closer without an opener does not draw with negative indent.
    return std::max(depth, 0);
}

int DepthAfter(const ScriptLine &line, int depthBefore)
{
    // Starts from the drawn depth, then a branch line goes back in and an opener adds a level. An
    // opener at depth 0 draws at 0 and leaves 1. A branch at 1 draws at 0 and leaves 1. A closer
    // at 1 draws at 0 and leaves 0.
    int depth = DrawDepth(line, depthBefore);
    if (!(line.Flags & LineFlag::CommentedOut)) {
        const quint16 kind = CommandKind(line.Code);
        if (kind & Kind::Branch)
            ++depth;
        if (kind & (Kind::OpensIf | Kind::OpensLoop))
            ++depth;
    }
    return depth;
}

QVector<int> BlockDepths(const Script &script)
{
    const QVector<ScriptLine> &lines = script.lines();
    QVector<int> depths(lines.size());
    int depth = 0;
    // Lines are walked in script order, each starting from the depth the previous line left
    // behind, so one stray closer resets only to 0 and nesting continues from there.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        depths[i] = DrawDepth(lines[i], depth);
        depth = DepthAfter(lines[i], depth);
    }
    return depths;
}

QString RowText(const ScriptLine &line, int depth, const RowTextOptions &o)
{
    // A script of thousands of nested blocks must not make rows of millions of blanks.
    constexpr int kMaxDrawnDepth = 64;
    // The indent width is limited to 0..12 blanks and the depth to 64 levels, so a row never gets
    // more than 65 × 12 = 780 leading blanks.
    const int indent = std::clamp(o.blockIndent, 0, 12);
    int blanks = std::clamp(depth, 0, kMaxDrawnDepth) * indent;
    // The optional base indent moves commands one level in. Comments, labels and returns stay
    // flush with the block depth.
    if (o.indent && line.Code != Cmd::Kommentar && line.Code != Cmd::Marke && line.Code != Cmd::Zurueck)
        blanks += indent;
    QString text(blanks, u' ');
    text += CommandName(line.Code, o.plugins);
    // Two blanks separate the command name from the rendered parameters. A line without parameters
    // shows just its name.
    if (!line.Params.isEmpty())
        text += QStringLiteral("  ") + RenderLine(line.Code, line.Params, o.plugins);
    return text;
}

QString RowText(const Script &script, int index, int depth, const RowTextOptions &o)
{
    if (index < 0 || index > script.LineCount())
        return QString();
    return RowText(script.line(index), depth, o);
}

RowLook LineLook(const ScriptLine &line, const EditorSettings &s)
{
    // Every colour setting is clamped to the 16 palette indices 0..15.
    const auto colour = [](int c) { return std::clamp(c, 0, 15); };
    RowLook look;
    if (line.Code == Cmd::Kommentar)
        look.colour = colour(s.ColorREM);
    else if (line.Code == Cmd::Marke)
        look.colour = colour(s.ColorLabels);
    else if (line.Code == Cmd::Zurueck)
        look.colour = colour(s.ColorReturn);
    // A commented-out line takes the comment colour only if no command colour was set, that is, if
    // colour is still 0.
    if (line.Flags & LineFlag::CommentedOut) {
        if (look.colour == 0)
            look.colour = colour(s.ColorComment);
        look.icon = RowLook::Next;
    }
    // The breakpoint colour overrides every other colour. The Next icon of a commented-out line is
    // kept in place of the Stop icon.
    if (line.Flags & LineFlag::Breakpoint) {
        look.colour = colour(s.ColorBreak);
        if (look.icon != RowLook::Next)
            look.icon = RowLook::Stop;
    }
    return look;
}

} // namespace velmo
