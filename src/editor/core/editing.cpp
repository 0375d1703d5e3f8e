// Search, replace, translation and the printout layout over the whole script.
#include "editing.h"

#include "data_folders.h"

#include "option_template.h"
#include "render.h"
#include "script/catalogue.h"
#include "script/encoding.h"
#include "script/params.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace velmo {

int FindLine(const Script &script, const QString &term, int from, const RowTextFunction &rowText)
{
    if (term.isEmpty())
        return -1;
    // A negative start searches from the first line; the trailing row is never searched.
    for (int i = std::max(0, from); i < script.LineCount(); ++i) {
        const ScriptLine &l = script.line(i);
        const QString name = CommandName(l.Code);
        // Name and parameters are joined by a TAB, so a term holding a TAB can match across both.
        if ((name + u'\t' + l.Params).contains(term, Qt::CaseInsensitive))
            return i;
        // The row text is only looked at when a function was given.
        if (rowText && rowText(i).contains(term, Qt::CaseInsensitive))
            return i;
    }
    return -1;
}

QString ReplaceTermProblem(const QString &term)
{
    // Two-character terms are refused; three or more are accepted.
    if (term.size() < 3)
        return QStringLiteral("Suchbegriff für Suchen&Ersetzen muss min. 3 Zeichen lang sein!");
    return {};
}

QString ReplacementProblem(const QString &replacement)
{
    // Either would cut the line's fields or options apart.
    if (replacement.contains(u'|') || replacement.contains(u'\''))
        return QStringLiteral("Ungültiges Zeichen in Ersetzungsbegriff!");
    return {};
}

namespace {

// Applies change(params) to every line that qualifies and stores the changed ones as one step.
int changeParams(EditorDocument &document, const std::function<bool(const ScriptLine &)> &qualifies,
                 const std::function<QString(const QString &)> &change)
{
    const Script &script = document.script();
    QVector<int> changed;
    QVector<QString> texts;
    for (int i = 0; i < script.LineCount(); ++i) {
        const ScriptLine &l = script.line(i);
        if (!qualifies(l))
            continue;
        QString params = change(l.Params);
        if (params == l.Params)
            continue;
        changed.append(i);
        texts.append(std::move(params));
    }
    if (changed.isEmpty())
        return 0;
    const int first = changed.first();
    // The step covers one block from the first to the last changed line, unchanged lines in
    // between copied as they are: changes at 2 and 7 give a block of 6 lines, with k = 0 and 1
    // landing at offsets 0 and 5.
    QVector<ScriptLine> lines(script.lines().begin() + first, script.lines().begin() + changed.last() + 1);
    for (int k = 0; k < changed.size(); ++k)
        lines[changed[k] - first].Params = texts[k];
    // One ChangeLines call, so the whole replacement is one undo step.
    document.ChangeLines(first, lines);
    return int(changed.size());
}

} // namespace

int ReplaceInScript(EditorDocument &document, const QString &term, const QString &replacement)
{
    if (term.isEmpty())
        return 0;
    return changeParams(
        document, [](const ScriptLine &) { return true; },
        [&](const QString &params) {
            // Lines without the term are returned unchanged and so are not counted.
            if (!params.contains(term, Qt::CaseInsensitive))
                return params;
            QString out = params;
            // The term is found case-blind, but the replacement goes in exactly as typed.
            out.replace(term, replacement, Qt::CaseInsensitive);
            return out;
        });
}

QVector<TranslationPair> ReadTranslationList(const QString &path)
{
    QVector<TranslationPair> pairs;
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly))
        return pairs;
    const QByteArray bytes = f.readAll();
    // Bytes that are not valid UTF-8 are read as the Windows code page.
    QString text = IsValidUtf8(bytes) ? QString::fromUtf8(bytes) : FromAnsi(bytes);
    // A byte-order mark would otherwise become part of the first German word.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    bool heading = true;
    for (QStringView line : QStringView(text).split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        const qsizetype semicolon = line.indexOf(u';');
        // Lines with no ';' or with ';' as first character are skipped and cannot become the
        // heading.
        if (semicolon <= 0)
            continue;
        TranslationPair p{line.left(semicolon).trimmed().toString(), line.mid(semicolon + 1).trimmed().toString()};
        // The first usable line is taken as the heading and dropped.
        if (heading) {
            heading = false;
            continue;
        }
        pairs.append(p);
    }
    return pairs;
}

QStringList TranslationListFolders(const QString &programDir)
{
    QStringList folders;
    if (!programDir.isEmpty())
        folders << programDir;
    folders << UserDataFolder() << InstalledDataFolders(programDir);
    // A folder named twice keeps its first, earlier place.
    folders.removeDuplicates();
    return folders;
}

QString FindTranslationList(const QString &programDir)
{
    const QString name = QStringLiteral("VMTrans.lst");
    for (const QString &folder : TranslationListFolders(programDir)) {
        const QDir dir(folder);
        // The exact name is tried first in each folder.
        if (QFileInfo(dir.filePath(name)).isFile())
            return dir.filePath(name);
        // Lists copied from elsewhere often differ in case only.
        const QStringList found = dir.entryList({name}, QDir::Files | QDir::Hidden, QDir::Name);
        if (!found.isEmpty())
            return dir.filePath(found.first());
    }
    return {};
}

int TranslateScript(EditorDocument &document, const QVector<TranslationPair> &pairs, bool toEnglish)
{
    return changeParams(
        document, [](const ScriptLine &l) { return l.Code != Cmd::Kommentar && !l.Params.isEmpty(); },
        [&](const QString &params) {
            QString out = params;
            // Pairs are applied in list order, so a later pair works on the text an earlier one
            // produced.
            for (const TranslationPair &p : pairs) {
                const QString &find = toEnglish ? p.german : p.english;
                const QString &put = toEnglish ? p.english : p.german;
                // An empty side would match everywhere.
                if (!find.isEmpty() && out.contains(find, Qt::CaseInsensitive))
                    out.replace(find, put, Qt::CaseInsensitive);
            }
            return out;
        });
}

int FindLabelLine(const Script &script, const QString &name)
{
    // Labels match case-blind through UpperText; the length check rejects most lines before
    // converting.
    const QString wanted = UpperText(name);
    for (int i = 0; i < script.LineCount(); ++i) {
        const ScriptLine &l = script.line(i);
        // A commented-out label is not a jump target.
        if (l.Code == Cmd::Marke && !(l.Flags & LineFlag::CommentedOut) && l.Params.size() == wanted.size()
            && UpperText(l.Params) == wanted)
            return i;
    }
    return -1;
}

JumpItem PrepareJumpItem(const Script &script, int row)
{
    JumpItem item;
    item.caption = QStringLiteral("=> &zum Ereignis");
    QString label;
    if (row >= 0 && row < script.LineCount()) {
        const ScriptLine &l = script.line(row);
        const QString format = GetCommandInfo(l.Code).ParamFormat;
        const auto optionI = [&] {
            const QStringList fields = SplitFields(format, l.Params);
            return fields.isEmpty() ? QString() : GetOptionValue(fields.last(), u'I');
        };
        switch (l.Code) {
        case Cmd::GeheZu:
        case Cmd::Aufruf: {
            const qsizetype bar = l.Params.indexOf(u'|');
            // The label is the text up to the first '|', or all of it when there is none.
            label = bar < 0 ? l.Params : l.Params.left(bar);
            item.caption = QStringLiteral("=> &zur Marke");
            break;
        }
        case Cmd::AnzeigeElement:
            if (const QString id = optionI(); !id.isEmpty())
                label = QStringLiteral("Anzeige_Element_") + id;
            break;
        case Cmd::AnzeigeMenue:
            // value(2) gives an empty string when the line has fewer than three fields.
            if (const QString id = SplitFields(format, l.Params).value(2); !id.isEmpty())
                label = QStringLiteral("Anzeige_Menü_") + id;
            break;
        case Cmd::AnzeigeListe:
            if (const QString id = optionI(); !id.isEmpty())
                label = QStringLiteral("Anzeige_Liste_") + id;
            break;
        default:
            break;
        }
    }
    // A label that is not found falls back to the line-number dialog.
    item.target = label.isEmpty() ? -1 : FindLabelLine(script, label);
    if (item.target < 0)
        item.caption = QStringLiteral("&Gehe zu Zeile...");
    return item;
}

// 60 lines give 1.99, so 1 page; 61 give about 2.006, so 2; 0 lines give 0 pages.
int PrintPageCount(int lineCount) { return int(double(lineCount) / kPrintLinesPerPage + 0.99); }

QVector<PrintPage> LayoutPrintout(const Script &script, int first, int last, int firstPageNumber,
                                  const RowTextFunction &rowText)
{
    QVector<PrintPage> pages;
    first = std::max(first, 0);
    last = std::min(last, script.LineCount() - 1);
    for (int i = first; i <= last; ++i) {
        if ((i - first) % kPrintLinesPerPage == 0)
            pages.append(PrintPage{firstPageNumber + int(pages.size()), {}});
        // Without a row-text function rows are printed blank; comment lines are set in italics.
        pages.last().rows.append({rowText ? rowText(i) : QString(), script.line(i).Code == Cmd::Kommentar});
    }
    return pages;
}

QString PrintHeading(const ScriptHeader &header)
{
    return header.Title + QStringLiteral("   (") + header.FileName + u')';
}

} // namespace velmo
