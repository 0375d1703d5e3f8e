// The template file goes through the script reader, so commented-out lines, scrambled lines
// and old command codes read exactly as in a script.
#include "template_file.h"

#include "editor/core/collation.h"
#include "editor/core/editing.h"
#include "script/catalogue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace velmo {

// Folders are searched in order, and the first one that has the file wins. An exact name is tried
// first, then an entryList match; QDir name filters ignore case by default, and the first match in
// name order is used. The result is empty when no folder has the file.
QString FindTemplateFile(const QString &programDir)
{
    const QString name = QString::fromUtf16(kTemplateFileName);
    for (const QString &folder : TranslationListFolders(programDir)) {
        const QDir dir(folder);
        if (QFileInfo(dir.filePath(name)).isFile())
            return dir.filePath(name);
        // Copied from elsewhere, the name often differs in case only.
        const QStringList found = dir.entryList({name}, QDir::Files | QDir::Hidden, QDir::Name);
        if (!found.isEmpty())
            return dir.filePath(found.first());
    }
    return {};
}

bool ReadTemplateFile(const QString &path, TemplateFile &file, QString *error)
{
    // The file is reset first, so a caller sees an empty TemplateFile when reading fails.
    file = TemplateFile();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    const QByteArray bytes = f.readAll();
    Script script;
    LoadOptions options;
    ParseScriptBytes(script, bytes, false, options, path, nullptr);
    file.lines = script.lines();
    // Only active label lines with a non-empty name count, and an exactly equal name is added
    // once. stable_sort keeps file order for names that collate as equal.
    for (const ScriptLine &l : file.lines)
        if (l.Code == Cmd::Marke && !(l.Flags & LineFlag::CommentedOut) && !l.Params.isEmpty()
            && !file.names.contains(l.Params))
            file.names.append(l.Params);
    std::stable_sort(file.names.begin(), file.names.end(), CollateLess);
    return true;
}

QVector<ScriptLine> ExtractTemplate(const QVector<ScriptLine> &lines, const QString &name)
{
    QVector<ScriptLine> out;
    qsizetype i = 0;
    // The first label with exactly this name is used, and commented-out labels are not skipped
    // here. Without a match, i reaches the end of the lines and the result is empty.
    while (i < lines.size() && !(lines.at(i).Code == Cmd::Marke && lines.at(i).Params == name))
        ++i;
    for (++i; i < lines.size(); ++i) {
        const ScriptLine &l = lines.at(i);
        // The first Zurück that is not commented out ends the template; only window, element and
        // list lines are collected up to it.
        if (l.Code == Cmd::Zurueck && !(l.Flags & LineFlag::CommentedOut))
            break;
        if (l.Code == Cmd::Anzeigefenster || l.Code == Cmd::AnzeigeElement || l.Code == Cmd::AnzeigeListe)
            out.append(l);
    }
    while (!out.isEmpty() && out.last().Code == Cmd::Leer)
        out.removeLast();
    return out;
}

} // namespace velmo
