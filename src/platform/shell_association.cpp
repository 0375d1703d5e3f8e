// Default applications by the XDG MIME-applications rules, read from the files themselves (as
// GIO does), so the answer depends only on the XDG folders and not on a helper program.
#include "shell_association.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QSet>
#include <QStandardPaths>
#include <QTextStream>

namespace velmo {

namespace {

// Groups of an ini-style file: group -> key -> value (raw text after "=").
using IniGroups = QHash<QString, QHash<QString, QString>>;

// Reads the named groups; keys are lower-cased when caseBlindKeys (MIME types are).
IniGroups readGroups(const QString &file, const QStringList &groups, bool caseBlindKeys)
{
    // Only the groups named in `groups` are collected. A line outside them, or before any header,
    // is skipped because `current` is null. A header seen twice resumes the same hash through
    // `result[name]`, so the first-entry rule holds across both parts. An unreadable file yields
    // no groups, which callers treat like an empty file.
    IniGroups result;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return result;
    QTextStream in(&f);
    QHash<QString, QString> *current = nullptr;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            const QString name = line.mid(1, line.indexOf(u']') - 1);
            current = groups.contains(name) ? &result[name] : nullptr;
            continue;
        }
        // `eq <= 0` skips lines with no "=" and lines that start with "=", so no entry has an
        // empty key. "text/plain = a.desktop" gives the key "text/plain" and the value
        // "a.desktop".
        const qsizetype eq = line.indexOf(u'=');
        if (!current || eq <= 0)
            continue;
        QString key = line.left(eq).trimmed();
        if (caseBlindKeys)
            key = key.toLower();
        // The first entry of a key counts, as in every reader of these files.
        if (!current->contains(key))
            current->insert(key, line.mid(eq + 1).trimmed());
    }
    return result;
}

QStringList idList(const QString &value)
{
    // Empty and blank items are dropped: "a.desktop;; b.desktop;" gives ["a.desktop",
    // "b.desktop"]. A missing key arrives as an empty string and yields no ids.
    QStringList ids;
    for (const QString &id : value.split(u';', Qt::SkipEmptyParts)) {
        const QString trimmed = id.trimmed();
        if (!trimmed.isEmpty())
            ids << trimmed;
    }
    return ids;
}

QString homeDir(const char *variable, const QString &fallback)
{
    // An unset, empty or relative variable falls back to the home folder plus `fallback`. With
    // XDG_DATA_HOME unset this gives the home path followed by "/.local/share".
    const QString value = qEnvironmentVariable(variable);
    return value.isEmpty() || !QDir::isAbsolutePath(value) ? QDir::homePath() + fallback : value;
}

// Relative entries are invalid by the base-directory rules and are ignored.
QStringList dirList(const char *variable, const QString &fallback)
{
    QStringList dirs;
    for (const QString &dir : qEnvironmentVariable(variable).split(u':', Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(dir))
            dirs << dir;
    // The fallback is used only when no absolute entry is left. XDG_DATA_DIRS="share:" gives
    // "/usr/local/share" and "/usr/share".
    return dirs.isEmpty() ? fallback.split(u':') : dirs;
}

// Desktop-entry string escapes: \s \n \t \r \\.
QString unescapeValue(const QString &value)
{
    // A trailing lone backslash is kept as it is. An unknown escape such as "\x" keeps both
    // characters. "a\sb" becomes "a b".
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != u'\\' || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const QChar next = value.at(++i);
        switch (next.unicode()) {
        case 's': out += u' '; break;
        case 'n': out += u'\n'; break;
        case 't': out += u'\t'; break;
        case 'r': out += u'\r'; break;
        case '\\': out += u'\\'; break;
        default: out += c; out += next; break;
        }
    }
    return out;
}

// The Exec line's arguments by its quoting rules; none when a quote is left open.
std::optional<QStringList> splitExec(const QString &exec)
{
    QStringList args;
    QString current;
    bool inArgument = false, quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (quoted) {
            if (c == u'\\' && i + 1 < exec.size() && QStringView(u"\"`$\\").contains(exec.at(i + 1)))
                current += exec.at(++i);
            else if (c == u'"')
                quoted = false;
            else
                current += c;
        } else if (c == u'"') {
            quoted = inArgument = true;
        } else if (c == u' ' || c == u'\t' || c == u'\n') {
            if (inArgument)
                args << current;
            current.clear();
            inArgument = false;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (quoted)
        return std::nullopt;
    if (inArgument)
        args << current;
    return args;
}

// Field codes: the file and URL codes are dropped (the caller adds the file its own way),
// %i, %c and %k become the icon, name and desktop file, "%%" a percent sign.
QStringList expandFieldCodes(const QStringList &args, const QHash<QString, QString> &entry, const QString &file)
{
    // A lone %i becomes two arguments, or none when there is no Icon. A standalone file, URL or
    // other listed code disappears entirely. Inside a longer argument, unknown codes vanish:
    // "--file=%f" becomes "--file=", while "100%%" becomes "100%".
    QStringList out;
    for (const QString &arg : args) {
        if (arg == u"%i") {
            const QString icon = unescapeValue(entry.value(QStringLiteral("Icon")));
            if (!icon.isEmpty())
                out << QStringLiteral("--icon") << icon;
            continue;
        }
        if (arg.size() == 2 && arg.at(0) == u'%' && QStringView(u"fFuUdDnNvm").contains(arg.at(1)))
            continue;
        QString expanded;
        for (qsizetype i = 0; i < arg.size(); ++i) {
            if (arg.at(i) != u'%' || i + 1 == arg.size()) {
                expanded += arg.at(i);
                continue;
            }
            switch (arg.at(++i).unicode()) {
            case '%': expanded += u'%'; break;
            case 'c': expanded += unescapeValue(entry.value(QStringLiteral("Name"))); break;
            case 'k': expanded += file; break;
            default: break;
            }
        }
        out << expanded;
    }
    return out;
}

// A program named by a desktop file: absolute and executable, or found in PATH.
QString findProgram(const QString &name)
{
    // An absolute name must be an executable regular file. Any other name is searched in PATH, and
    // an empty result means the program is unusable.
    if (name.isEmpty())
        return {};
    if (QDir::isAbsolutePath(name)) {
        const QFileInfo info(name);
        return info.isFile() && info.isExecutable() ? name : QString();
    }
    return QStandardPaths::findExecutable(name);
}

// The constructor reads every existing list and cache once, and forType and application query
// them. application remembers each id's result, a missing one too, so a desktop file is loaded at
// most once per Lookup. Each public function below builds a fresh Lookup, so file changes show on
// the next call.
class Lookup {
public:
    Lookup()
    {
        // The home data folder comes first, and application() uses that order, so an earlier
        // folder's desktop file wins.
        m_dataDirs = QStringList{homeDir("XDG_DATA_HOME", QStringLiteral("/.local/share"))}
                     + dirList("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"));
        const QStringList configDirs = QStringList{homeDir("XDG_CONFIG_HOME", QStringLiteral("/.config"))}
                                       + dirList("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg"));
        // "GNOME:Unity" gives "gnome-mimeapps.list" and "unity-mimeapps.list" in each folder,
        // tried before that folder's plain mimeapps.list.
        const QStringList desktops =
            qEnvironmentVariable("XDG_CURRENT_DESKTOP").toLower().split(u':', Qt::SkipEmptyParts);
        QStringList lists;
        auto addLists = [&](const QString &folder) {
            for (const QString &desktop : desktops)
                lists << folder + u'/' + desktop + QStringLiteral("-mimeapps.list");
            lists << folder + QStringLiteral("/mimeapps.list");
        };
        // Config folders are added before the data "applications" folders, which keeps m_lists
        // highest precedence first; files that don't exist are left out.
        for (const QString &dir : configDirs)
            addLists(dir);
        for (const QString &dir : std::as_const(m_dataDirs))
            addLists(dir + QStringLiteral("/applications"));
        const QStringList groups{QStringLiteral("Default Applications"), QStringLiteral("Added Associations"),
                                 QStringLiteral("Removed Associations")};
        for (const QString &list : std::as_const(lists))
            if (QFileInfo::exists(list))
                m_lists << readGroups(list, groups, true);
        // Caches are kept in data-folder order, and only their "MIME Cache" group is read.
        for (const QString &dir : std::as_const(m_dataDirs)) {
            const QString cache = dir + QStringLiteral("/applications/mimeinfo.cache");
            if (QFileInfo::exists(cache))
                m_caches << readGroups(cache, {QStringLiteral("MIME Cache")}, true).value(QStringLiteral("MIME Cache"));
        }
    }

    // The first usable application for one MIME type.
    std::optional<FileApplication> forType(const QString &mimeType)
    {
        // Keys were lower-cased when read, so the asked type must be lower-cased to match.
        const QString type = mimeType.toLower();
        for (const IniGroups &list : std::as_const(m_lists))
            for (const QString &id : idList(list.value(QStringLiteral("Default Applications")).value(type)))
                if (auto app = application(id))
                    return app;
        // A list removes what lists of lower precedence and the caches associate.
        QSet<QString> removed;
        // Every list's Default Applications are tried before any Added Associations. A default
        // whose application is unusable just moves on to the next id.
        for (const IniGroups &list : std::as_const(m_lists)) {
            for (const QString &id : idList(list.value(QStringLiteral("Added Associations")).value(type)))
                if (!removed.contains(id))
                    if (auto app = application(id))
                        return app;
            // A list's removals are recorded after its own Added Associations are tried. They hide
            // ids from lists of lower precedence and from all caches, never from any Default
            // Applications.
            for (const QString &id : idList(list.value(QStringLiteral("Removed Associations")).value(type)))
                removed.insert(id);
        }
        for (const auto &cache : std::as_const(m_caches))
            for (const QString &id : idList(cache.value(type)))
                if (!removed.contains(id))
                    if (auto app = application(id))
                        return app;
        return std::nullopt;
    }

    std::optional<FileApplication> application(const QString &id)
    {
        // Only plain ids ending in ".desktop" are looked up; an id with a folder separator is
        // refused and not cached.
        if (!id.endsWith(QStringLiteral(".desktop")) || id.contains(u'/'))
            return std::nullopt;
        const auto known = m_applications.constFind(id);
        if (known != m_applications.cend())
            return *known;
        std::optional<FileApplication> app;
        // The first data folder holding the id decides, also when it hides the application.
        for (const QString &dir : std::as_const(m_dataDirs)) {
            const QString file = findIn(dir + QStringLiteral("/applications"), id);
            if (!file.isEmpty()) {
                app = load(id, file);
                break;
            }
        }
        m_applications.insert(id, app);
        return app;
    }

private:
    // applications/<id>, or a subfolder whose name and "-" start the id ("kde4-kate.desktop"
    // is kde4/kate.desktop).
    static QString findIn(const QString &folder, const QString &id)
    {
        // Each dash position is tried in order, and nested prefixes recurse. "kde4-kate.desktop"
        // is looked up as kde4/kate.desktop, and "a-b-c.desktop" can resolve as a/b/c.desktop.
        // `dash > 0` keeps a leading dash from naming an empty folder.
        const QString direct = folder + u'/' + id;
        if (QFileInfo(direct).isFile())
            return direct;
        for (qsizetype dash = id.indexOf(u'-'); dash > 0; dash = id.indexOf(u'-', dash + 1)) {
            const QString sub = folder + u'/' + id.left(dash);
            if (QFileInfo(sub).isDir()) {
                const QString found = findIn(sub, id.mid(dash + 1));
                if (!found.isEmpty())
                    return found;
            }
        }
        return {};
    }

    static std::optional<FileApplication> load(const QString &id, const QString &file)
    {
        const QString group = QStringLiteral("Desktop Entry");
        // Desktop-entry keys are case-sensitive, unlike the MIME keys of the lists.
        const QHash<QString, QString> entry = readGroups(file, {group}, false).value(group);
        // A missing Type counts as Application, and only the exact value "true" hides an entry.
        const QString type = entry.value(QStringLiteral("Type"), QStringLiteral("Application"));
        if (type != u"Application" || entry.value(QStringLiteral("Hidden")) == u"true")
            return std::nullopt;
        const QString tryExec = unescapeValue(entry.value(QStringLiteral("TryExec")));
        if (!tryExec.isEmpty() && findProgram(tryExec).isEmpty())
            return std::nullopt;
        // The value is unescaped before the quoting rules run. An Exec with an open quote, or with
        // no words, makes the entry unusable.
        const std::optional<QStringList> args = splitExec(unescapeValue(entry.value(QStringLiteral("Exec"))));
        if (!args || args->isEmpty())
            return std::nullopt;
        FileApplication app;
        app.desktopId = id;
        app.desktopFile = file;
        app.program = findProgram(args->first());
        if (app.program.isEmpty())
            return std::nullopt;
        // Only the words after the program become arguments, with their field codes expanded.
        app.arguments = expandFieldCodes(args->mid(1), entry, file);
        return app;
    }

    QStringList m_dataDirs;
    QList<IniGroups> m_lists;                // mimeapps.list files, highest precedence first
    QList<QHash<QString, QString>> m_caches; // mimeinfo.cache files
    QHash<QString, std::optional<FileApplication>> m_applications;
};

} // namespace

std::optional<FileApplication> ApplicationForFile(const QString &nativeFile)
{
    // A path that doesn't exist yields no application without the MIME database being asked.
    if (nativeFile.isEmpty() || !QFileInfo::exists(nativeFile))
        return std::nullopt;
    QMimeDatabase db;
    const QMimeType type = db.mimeTypeForFile(nativeFile);
    if (!type.isValid())
        return std::nullopt;
    // One Lookup serves every name below, so its desktop-file cache is shared across them. For a
    // C++ source the order runs text/x-c++src, its aliases, then ancestors up to text/plain.
    Lookup lookup;
    // The type itself (also under its other names), then what it derives from: a C++ source
    // is also plain text.
    for (const QString &name : QStringList{type.name()} + type.aliases() + type.allAncestors())
        if (auto app = lookup.forType(name))
            return app;
    return std::nullopt;
}

QString ProgramForFile(const QString &nativeFile)
{
    const std::optional<FileApplication> app = ApplicationForFile(nativeFile);
    return app ? app->program : QString();
}

QString DefaultApplication(const QString &mimeType)
{
    if (mimeType.isEmpty())
        return {};
    // Only the given type is asked: no aliases and no ancestors, unlike ApplicationForFile.
    const std::optional<FileApplication> app = Lookup().forType(mimeType);
    return app ? app->desktopId : QString();
}

std::optional<FileApplication> DesktopApplication(const QString &desktopId)
{
    return Lookup().application(desktopId);
}

QString DesktopExecArgument(const QString &argument)
{
    QString a = argument;
    // Percent signs are doubled before quoting, so "%f" becomes "%%f" and is not read as a field
    // code.
    a.replace(u'%', QStringLiteral("%%"));
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    // An empty argument is quoted, so it stays a separate empty argument.
    bool needsQuotes = a.isEmpty();
    for (const QChar c : a)
        needsQuotes = needsQuotes || reserved.contains(c);
    if (!needsQuotes)
        return a;
    QString q = QStringLiteral("\"");
    for (const QChar c : a) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            q += u'\\';
        q += c;
    }
    return q + u'"';
}

} // namespace velmo
