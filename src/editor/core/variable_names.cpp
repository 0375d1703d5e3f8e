// Variable and label names of a script, and the chooser's placeholder topics.
#include "variable_names.h"

#include "collation.h"
#include "script/catalogue.h"
#include "script/params.h"

#include <QHash>
#include <QSet>

namespace velmo {

namespace {

// Appends to the caller's list, skipping names already there or added earlier; the set is seeded
// with the list's case-folded names, so "Zähler" and "ZÄHLER" count once.
class NameCollector {
public:
    explicit NameCollector(QStringList &names) : m_names(names)
    {
        for (const QString &n : names)
            m_seen.insert(n.toCaseFolded());
    }

    void add(QString name)
    {
        name = TrimBlanks(name);
        // One pair of outer brackets is stripped, so "[ Zähler ]" becomes "Zähler".
        if (name.size() >= 2 && name.startsWith(u'[') && name.endsWith(u']'))
            name = TrimBlanks(name.mid(1, name.size() - 2));
        if (name.isEmpty() || name.compare(QStringLiteral("DATEIEN"), Qt::CaseInsensitive) == 0)
            return;
        const QString key = name.toCaseFolded();
        if (m_seen.contains(key))
            return;
        m_seen.insert(key);
        m_names.append(name);
    }

private:
    QStringList &m_names;
    QSet<QString> m_seen;
};

// Every "[...]" of the text, nested ones too, with a "§" part cut out.
void CollectPlaceholders(const QString &text, NameCollector &out)
{
    // For each "[", the matching "]" is found by counting depth, so "[a[b]]" yields "[a[b]]" at
    // the first bracket and "[b]" at the second, which the collector turns into "a[b]" and "b"; a
    // "[" with no match is skipped.
    if (!text.contains(u'['))
        return;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != u'[')
            continue;
        int depth = 0;
        qsizetype match = -1;
        for (qsizetype j = i; j < text.size(); ++j) {
            if (text.at(j) == u'[') {
                ++depth;
            } else if (text.at(j) == u']' && --depth == 0) {
                match = j;
                break;
            }
        }
        if (match < 0)
            continue;
        QString name = text.mid(i, match - i + 1);
        const qsizetype mark = name.indexOf(u'§');
        if (mark >= 0) {
            // The cut runs from "§" up to the next "]", which stays, so "[x§2]" becomes "[x]" and
            // then "x".
            qsizetype end = name.indexOf(u']', mark);
            if (end < 0)
                end = name.size();
            name.remove(mark, end - mark);
        }
        out.add(name);
    }
}

bool FormatStartsWithVariable(int code)
{
    // Catalogue answers are cached per code in a static table and never cleared; any other code is
    // looked up each time.
    static QHash<int, bool> cache;
    if (IsCatalogueCode(code)) {
        auto it = cache.constFind(code);
        if (it != cache.constEnd())
            return *it;
        const bool v = GetCommandInfo(code).ParamFormat.startsWith(QStringLiteral("%V"));
        cache.insert(code, v);
        return v;
    }
    // Plug-ins may change what they report; ask every time.
    return GetCommandInfo(code).ParamFormat.startsWith(QStringLiteral("%V"));
}

} // namespace

void CollectVariableNames(const Script &script, QStringList &names)
{
    NameCollector out(names);
    for (int i = 0; i < script.LineCount(); ++i) {
        const ScriptLine &line = script.line(i);
        // Comment and empty lines are skipped; a commented-out line of any other command is still
        // read.
        if (line.Code == Cmd::Kommentar || line.Code == Cmd::Leer)
            continue;
        const QString &params = line.Params;
        if (params.isEmpty())
            continue;
        if (line.Code == Cmd::AnzeigeElement || line.Code == Cmd::AnzeigeListe || line.Code == Cmd::SchleifeAb) {
            QString text = params;
            QString options;
            SplitOptions(text, options, true);
            // Loops name their counter with option Z; the display commands name their element with
            // option I, offered as ".Element" plus the value.
            const QChar wanted = line.Code == Cmd::SchleifeAb ? QChar(u'Z') : QChar(u'I');
            QChar letter;
            QString value;
            int position = 0;
            while (NextOption(options, letter, value, position)) {
                if (letter != wanted)
                    continue;
                // The first Z is taken even when empty (the collector drops empty names); for I,
                // the first non-empty value is taken.
                if (wanted == u'Z') {
                    out.add(value);
                    break;
                }
                if (!value.isEmpty()) {
                    out.add(QStringLiteral(".Element ") + value);
                    break;
                }
            }
        }
        if (FormatStartsWithVariable(line.Code)) {
            const qsizetype eq = params.indexOf(u'=');
            // An assignment command contributes the text before its first "="; a parameter string
            // starting with a backquote is not read this way.
            if (eq >= 0 && !params.startsWith(u'`'))
                out.add(params.left(eq));
        }
        CollectPlaceholders(params, out);
    }
}

QStringList LabelNames(const Script &script)
{
    // Commented-out and duplicate labels are listed too, as the checks leave them out of this
    // list.
    QStringList labels;
    for (int i = 0; i < script.LineCount(); ++i)
        if (script.line(i).Code == Cmd::Marke)
            labels.append(script.line(i).Params);
    return labels;
}

QString VariableListSeparator()
{
    return QString(35, u'-');
}

QStringList SpecialVariableNames()
{
    return {QStringLiteral("Clipboard"), QStringLiteral("DDE"), QStringLiteral("Pfad"), QStringLiteral(".Element ")};
}

VariableListData VariableListEntries(const Script &script, bool withSpecial, const QString &current)
{
    VariableListData data;
    QStringList names;
    CollectVariableNames(script, names);
    if (withSpecial) {
        const QStringList special = SpecialVariableNames();
        // Script names equal to a special name, compared case-blind, are removed so that they
        // appear once, after the separator.
        names.removeIf([&](const QString &n) {
            return std::any_of(special.begin(), special.end(),
                               [&](const QString &s) { return s.compare(n, Qt::CaseInsensitive) == 0; });
        });
    }
    CollateSort(names);
    data.entries = names;
    if (withSpecial) {
        if (!data.entries.isEmpty())
            data.entries.append(VariableListSeparator());
        data.entries += SpecialVariableNames();
    }
    // The match is exact, so a current text differing only in case gives -1.
    data.selected = int(data.entries.indexOf(current));
    return data;
}

const QVector<PlaceholderTopic> &PlaceholderTopics()
{
    // Built once on first call; topic 0 has no fixed entries because PlaceholderTopicEntries fills
    // it from the script.
    static const QVector<PlaceholderTopic> topics = {
        {QStringLiteral("Variablen"), {}},
        {QStringLiteral("Anzeige"),
         {QStringLiteral("Anzeige.Taste"), QStringLiteral("Anzeige.TastenCode"), QStringLiteral("Anzeige.Umschalt"),
          QStringLiteral("Anzeige.MausX"), QStringLiteral("Anzeige.MausY"), QStringLiteral("Anzeige.MausKnopf"),
          QStringLiteral("Anzeige.Element"), QStringLiteral("Anzeige.X"), QStringLiteral("Anzeige.Y"),
          QStringLiteral("Anzeige.Breite"), QStringLiteral("Anzeige.Höhe"), QStringLiteral("Anzeige.Farbe"),
          QStringLiteral("PopupMenü"), QStringLiteral("FensterNichtSchließen"), QStringLiteral("Status_KeinAbbruch")}},
        {QStringLiteral("Datei"),
         {QStringLiteral("AnzahlDateien"), QStringLiteral("Dateien"), QStringLiteral("Datei.Datum"),
          QStringLiteral("Datei.Ende"), QStringLiteral("Datei.Existiert"), QStringLiteral("Datei.Länge"),
          QStringLiteral("Datei.Name"), QStringLiteral("Datei.LangerName"), QStringLiteral("Datei.KurzerName"),
          QStringLiteral("Datei.Zeit"), QStringLiteral("Datei.ZeilenAnzahl"), QStringLiteral("DiskName"),
          QStringLiteral("DiskTyp"), QStringLiteral("DiskGröße"), QStringLiteral("DiskFrei")}},
        {QStringLiteral("System"),
         {QStringLiteral("AktFenster"), QStringLiteral("AnzahlSchriften"), QStringLiteral("Clipboard"),
          QStringLiteral("DDE"), QStringLiteral("Drucker.Anschluss"), QStringLiteral("Drucker.Ausrichtung"),
          QStringLiteral("Drucker.Doppelseitig"), QStringLiteral("Drucker.Einzug"), QStringLiteral("Drucker.Kopien"),
          QStringLiteral("Drucker.Name"), QStringLiteral("Drucker.Seite"), QStringLiteral("Drucker.Breite"),
          QStringLiteral("Drucker.Höhe"), QStringLiteral("Drucker.PixelPerMM"), QStringLiteral("Drucker.Farben"),
          QStringLiteral("Drucker.Zoom"), QStringLiteral("Farben"), QStringLiteral("PixelPerMM"),
          QStringLiteral("ProgrammFür "), QStringLiteral("Schrift "), QStringLiteral("WinDir"),
          QStringLiteral("WinSysDir"), QStringLiteral("SpezialVerzeichnis ")}},
        {QStringLiteral("Umgebung"),
         {QStringLiteral("CmdLine"), QStringLiteral("CmdPara 1"), QStringLiteral("ImEditor"), QStringLiteral("Pfad"),
          QStringLiteral("SchonDa"), QStringLiteral("WinVersion"), QStringLiteral("WinNT"),
          QStringLiteral("Joystick.Anzahl"), QStringLiteral("Joystick.X"), QStringLiteral("Joystick.Y"),
          QStringLiteral("Joystick.Z"), QStringLiteral("Joystick.Buttons")}},
        {QStringLiteral("Bildschirm"),
         {QStringLiteral("Bildschirm.Breite"), QStringLiteral("Bildschirm.Höhe"), QStringLiteral("Bildschirm.Farbe "),
          QStringLiteral("Bildschirm.Farben"), QStringLiteral("Bildschirm.MausX"), QStringLiteral("Bildschirm.MausY"),
          QStringLiteral("Bildschirm.MausKnopf"), QStringLiteral("Bildschirm.PixelPerMM"),
          QStringLiteral("Bildschirm.Taste"), QStringLiteral("Bildschirm.UmschaltTaste")}},
        {QStringLiteral("Sonstiges"),
         {QStringLiteral("ASCII "), QStringLiteral("Antwort"), QStringLiteral("AntwortText"), QStringLiteral("Bin "),
          QStringLiteral("BildSpeichern "), QStringLiteral("Datum"), QStringLiteral("Farbwahl"), QStringLiteral("Hex "),
          QStringLiteral("lfdZeit"), QStringLiteral("Links 1,"), QStringLiteral("Mitte 1,"), QStringLiteral("Oct "),
          QStringLiteral("Pi"), QStringLiteral("Rechne "), QStringLiteral("Rechts 1,"), QStringLiteral("TempDatei"),
          QStringLiteral("TempPfad"), QStringLiteral("Verzeichniswahl"), QStringLiteral("Zeit"),
          QStringLiteral("Ticks")}},
    };
    return topics;
}

QStringList PlaceholderTopicEntries(const Script &script, int topic)
{
    const QVector<PlaceholderTopic> &topics = PlaceholderTopics();
    if (topic < 0 || topic >= topics.size())
        return {};
    QStringList entries;
    // Topic 0 gives the script's variables without the special names; an index out of range gives
    // an empty list.
    if (topic == 0)
        entries = VariableListEntries(script, false, QString()).entries;
    else
        entries = topics.at(topic).entries;
    CollateSort(entries);
    return entries;
}

} // namespace velmo
