// "Datei suchen": depth-first search for files (and folders) matching a pattern; the first match
// into a variable, or a label called for every match, which may end the search.
#include "file_commands.h"

#include "interpreter/expression.h"
#include "platform/file_ops.h"
#include "script/params.h"
#include "script/paths.h"

#include <QDir>

namespace velmo {

namespace {

struct Search {
    Interpreter &ip;
    QString variable;
    QString pattern;     // name pattern; empty matches every entry
    QString label;
    bool callLabel = false;
    bool showPath = false;
    bool ownFolderOnly = false;
    bool folders = false;
};

// Kernel file systems have no files to find and would never end.
bool skipped(const QString &native)
{
    return native == u"/proc" || native == u"/sys" || native == u"/dev";
}

QString join(const QString &folder, const QString &name)
{
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

// One folder: its own matches, then its subfolders in listing order. True: stop the search.
bool searchStep(Search &s, const QString &folderText, const QString &native)
{
    Interpreter &ip = s.ip;
    if (s.showPath)
        ip.host().setStatusProgress(folderText);
    ip.SetVariable(s.variable, QString());

    // One scan gives both the matches and the subfolders; unreadable folders hold nothing.
    std::vector<ScanEntry> entries;
    if (native.isEmpty() || ScanFolder(native, entries) != 0)
        return false;
    const auto matches = [&s](const ScanEntry &e) {
        return (s.folders || !e.folder) && (s.pattern.isEmpty() || WildcardMatch(s.pattern, e.name));
    };

    if (s.callLabel) {
        QStringList found;
        for (const ScanEntry &e : entries) {
            if (matches(e))
                found << e.name;
        }
        std::sort(found.begin(), found.end(), ListingLess);
        for (const QString &name : std::as_const(found)) {
            ip.SetVariable(s.variable, folderText + name);
            ip.FireEventLabel(s.label, EventPolicy::Nested);
            if (ParseNumber(ip.GetVariable(QStringLiteral("DateiSucheAbbrechen"))) != 0)
                return true;
        }
    } else {
        const QString *first = nullptr;
        for (const ScanEntry &e : entries) {
            if (matches(e) && (!first || ListingLess(e.name, *first)))
                first = &e.name;
        }
        if (first) {
            ip.SetVariable(s.variable, folderText + *first);
            return true;
        }
    }
    if (ip.state.StopRequested || s.ownFolderOnly)
        return false;

    QStringList subfolders;
    for (const ScanEntry &e : entries) {
        // Linked folders are passed over, so a link back up the tree cannot make the search endless.
        if (e.folder && !e.link && !e.name.startsWith(u'.'))
            subfolders << e.name;
    }
    entries.clear();
    std::sort(subfolders.begin(), subfolders.end(), ListingLess);
    for (const QString &name : std::as_const(subfolders)) {
        const QString child = join(native, name);
        if (skipped(child))
            continue;
        if (searchStep(s, folderText + name + u'/', child))
            return true;
        ip.processEvents();
        if (ip.state.StopRequested)
            return false;
    }
    return false;
}

} // namespace

void ExecDateiSuchen(Interpreter &ip, Exec &exec)
{
    QString path = exec.params;
    QString variable;
    SplitResultVariable(path, variable);
    QString options;
    SplitOptions(path, options);

    Search s{ip, {}, {}, {}};
    s.variable = TrimBlanks(variable);
    QChar letter;
    QString value;
    int position = 0;
    while (NextOption(options, letter, value, position)) {
        switch (letter.unicode()) {
        case u'S': s.showPath = true; break;
        case u'L': s.callLabel = true, s.label = value; break;
        case u'U': s.ownFolderOnly = true; break;
        case u'V': s.folders = true; break;
        default: break;
        }
    }
    ip.SetVariable(QStringLiteral("DateiSucheAbbrechen"), QStringLiteral("0"));

    QString folder;
    SplitPath(path, folder, s.pattern);
    QString native;
    if (folder.isEmpty()) {
        // No folder: the root of the current drive, the mount point that holds the current folder.
        folder = AddBackslash(MountRootOf(QDir::currentPath()));
        native = folder;
    } else {
        folder = AddBackslash(folder);
        native = NativePath(folder, ip.drives());
    }
    while (native.size() > 1 && native.endsWith(u'/'))
        native.chop(1);
    searchStep(s, folder, native);
}

} // namespace velmo
