// Path helpers: Windows-style script paths to native paths, case-blind lookup, wildcard listings,
// folder creation and the search for files named without a folder.
#include "paths.h"

#include <QDir>
#include <QDirIterator>

#include <algorithm>

namespace velmo {

namespace {

const QDir::Filters kAllEntries = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

bool sameCaseBlind(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i] != b[i] && a[i].toCaseFolded() != b[i].toCaseFolded())
            return false;
    }
    return true;
}

// Listing order made deterministic: case-blind by name, ties by exact spelling.
bool nameLess(const QString &a, const QString &b)
{
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}

bool isDriveLetter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool hasDrivePrefix(const QString &path)
{
    return path.size() >= 2 && path[1] == u':' && isDriveLetter(path[0]);
}

// A dangling symbolic link is still a name in its folder's listing.
bool entryExists(const QString &native)
{
    return QFileInfo::exists(native) || QFileInfo(native).isSymLink();
}

qsizetype lastSeparator(const QString &path)
{
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        if (IsSeparator(path[i]))
            return i;
    }
    return -1;
}

// Folder part of a native path for listing: "" means the current folder.
QString listingFolder(const QString &dirPart)
{
    return dirPart.isEmpty() ? QStringLiteral(".") : dirPart;
}

// The on-disk name in folder that equals name case-blind; empty when there is none.
QString findCaseBlind(const QString &folder, const QString &name)
{
    QString best;
    QDirIterator it(listingFolder(folder), kAllEntries);
    while (it.hasNext()) {
        it.next();
        const QString candidate = it.fileName();
        if (sameCaseBlind(candidate, name) && (best.isEmpty() || candidate < best))
            best = candidate;
    }
    return best;
}

// Replaces every component that does not exist as written by its case-blind match. Walks back
// to the deepest prefix that exists, so the common cases cost a few stats and at most one listing.
QString matchCase(const QString &path)
{
    if (path.isEmpty() || entryExists(path))
        return path;
    const bool absolute = path.startsWith(u'/');
    const bool trailing = path.endsWith(u'/');
    QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    const auto prefix = [&](qsizetype count) {
        QString p = absolute ? QStringLiteral("/") : QString();
        for (qsizetype i = 0; i < count; ++i) {
            if (i > 0)
                p += u'/';
            p += parts[i];
        }
        return p;
    };

    qsizetype known = parts.size();
    while (known > 0 && !entryExists(prefix(known)))
        --known;
    for (qsizetype i = known; i < parts.size(); ++i) {
        const QString &part = parts[i];
        if (HasWildcards(part))
            break;
        if (part == u"." || part == u".." || (i > known && entryExists(prefix(i + 1))))
            continue;
        const QString match = findCaseBlind(prefix(i), part);
        if (match.isEmpty())
            break;  // a new name: it and everything below stay as written
        parts[i] = match;
    }
    QString result = prefix(parts.size());
    if (trailing && !parts.isEmpty())
        result += u'/';
    return result;
}

QString resolveIn(const QString &folder, const QString &name, const DriveMap &drives)
{
    const QString candidate = AddBackslash(folder) + name;
    if (!HasWildcards(name)) {
        const QString native = NativePath(candidate, drives);
        return !native.isEmpty() && entryExists(native) ? native : QString();
    }
    const QList<QFileInfo> entries = ListEntries(candidate, drives);
    return entries.isEmpty() ? QString() : entries.first().filePath();
}

QString searchFolders(const QString &name, const SearchContext &context)
{
    const DriveMap &drives = DrivesOf(context);
    if (name.isEmpty() || IsAbsolutePath(name) || PathExists(name, drives))
        return name;
    QStringList folders;
    QString scriptFolder, scriptName;
    SplitPath(context.scriptFile, scriptFolder, scriptName);
    if (!scriptFolder.isEmpty())
        folders << scriptFolder;
    if (!context.programDir.isEmpty())
        folders << context.programDir;
    folders << WindowsFolder() << SystemFolder();
    // An empty PATH entry means the current folder, which was tried first.
    folders << qEnvironmentVariable("PATH").split(u':', Qt::SkipEmptyParts);
    for (const QString &folder : std::as_const(folders)) {
        const QString found = resolveIn(folder, name, drives);
        if (!found.isEmpty())
            return found;
    }
    return QString();
}

} // namespace

const DriveMap &DriveMap::standard()
{
    static const DriveMap map;
    return map;
}

QString DriveMap::folderFor(QChar letter) const
{
    return m_drives.value(letter.toUpper());
}

QString WindowsFolder()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return AddBackslash(base) + QStringLiteral("velmo/");
}

QString SystemFolder()
{
    return QStringLiteral("/usr/bin/");
}

bool IsSeparator(QChar c)
{
    return c == u'\\' || c == u'/';
}

bool IsAbsolutePath(const QString &path)
{
    return (!path.isEmpty() && IsSeparator(path[0])) || hasDrivePrefix(path);
}

bool HasWildcards(const QString &path)
{
    return path.contains(u'*') || path.contains(u'?');
}

QString NativePath(const QString &path, const DriveMap &drives)
{
    // The system would cut the name at a NUL and reach another file.
    if (path.contains(QChar(0)))
        return QString();
    QString p = path;
    p.replace(u'\\', u'/');
    if (hasDrivePrefix(p)) {
        QString root = drives.folderFor(p[0]);
        if (root.isEmpty())
            return QString();
        QString rest = p.mid(2);
        // "X:name" is taken from the drive's root: there is no current folder per drive.
        if (!rest.isEmpty() && !rest.startsWith(u'/'))
            rest.prepend(u'/');
        while (root.size() > 1 && root.endsWith(u'/'))
            root.chop(1);
        p = (root == u"/" && !rest.isEmpty()) ? rest : root + rest;
    } else if (p.startsWith(u"//")) {
        return QString();  // network paths are not reachable
    }
    return matchCase(p);
}

bool WildcardMatch(const QString &pattern, const QString &name)
{
    if (pattern == u"*.*")
        return true;
    // Greedy match with one backtrack point: the last "*" seen.
    qsizetype p = 0, n = 0, star = -1, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            star = p++;
            resume = n;
        } else if (p < pattern.size()
                   && (pattern[p] == u'?' || pattern[p] == name[n]
                       || pattern[p].toCaseFolded() == name[n].toCaseFolded())) {
            ++p;
            ++n;
        } else if (star >= 0) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

QList<QFileInfo> ListEntries(const QString &pathOrPattern, const DriveMap &drives)
{
    QList<QFileInfo> entries;
    const QString native = NativePath(pathOrPattern, drives);
    if (native.isEmpty())
        return entries;
    const qsizetype cut = native.lastIndexOf(u'/');
    const QString last = native.mid(cut + 1);
    if (!last.isEmpty() && !HasWildcards(last)) {
        // A plain path lists itself, as a directory listing of a single name does.
        if (entryExists(native))
            entries << QFileInfo(native);
        return entries;
    }
    const QString dirPart = native.left(cut + 1);
    QDirIterator it(listingFolder(dirPart), kAllEntries);
    while (it.hasNext()) {
        it.next();
        if (last.isEmpty() || WildcardMatch(last, it.fileName()))
            entries << QFileInfo(dirPart + it.fileName());
    }
    std::sort(entries.begin(), entries.end(),
              [](const QFileInfo &a, const QFileInfo &b) { return nameLess(a.fileName(), b.fileName()); });
    return entries;
}

bool PathExists(const QString &path, const DriveMap &drives)
{
    if (path.isEmpty())
        return false;
    const QString native = NativePath(path, drives);
    if (native.isEmpty())
        return false;
    const qsizetype cut = native.lastIndexOf(u'/');
    const QString last = native.mid(cut + 1);
    if (last.isEmpty())
        return QFileInfo(native).isDir();  // "folder\" lists the folder itself
    if (!HasWildcards(last))
        return entryExists(native);
    QDirIterator it(listingFolder(native.left(cut + 1)), kAllEntries);
    while (it.hasNext()) {
        it.next();
        if (WildcardMatch(last, it.fileName()))
            return true;
    }
    return false;
}

QString AddBackslash(const QString &path)
{
    if (!path.isEmpty() && IsSeparator(path.back()))
        return path;
    return path + u'/';
}

void SplitPath(const QString &path, QString &folder, QString &name)
{
    qsizetype cut = lastSeparator(path);
    if (cut < 0)
        cut = path.lastIndexOf(u':');
    folder = path.left(cut + 1);
    name = path.mid(cut + 1);
}

bool CreateFolderPath(const QString &path, const DriveMap &drives)
{
    if (path.isEmpty())
        return false;
    const QString native = NativePath(path, drives);
    if (native.isEmpty())
        return false;
    // Creates every missing level; fails when a level cannot be made or a file is in the way.
    return QDir().mkpath(native);
}

QStringList ListSubfolders(const QString &folder, const DriveMap &drives)
{
    QStringList names;
    const QString native = NativePath(folder, drives);
    if (native.isEmpty() && !folder.isEmpty())
        return names;
    // Linked folders are left out: a link back up the tree would make every recursive
    // walk (copy with subfolders, file search) run without end.
    QDirIterator it(listingFolder(native), QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot
                                               | QDir::NoSymLinks);
    while (it.hasNext()) {
        it.next();
        const QString name = it.fileName();
        if (!name.startsWith(u'.'))
            names << name;
    }
    std::sort(names.begin(), names.end(), nameLess);
    return names;
}

QString ResolveFile(const QString &name, const SearchContext &context)
{
    if (context.redirect) {
        const QString redirected = context.redirect(name);
        if (!redirected.isEmpty())
            return redirected;
    }
    const QString found = searchFolders(name, context);
    if (!found.isEmpty())
        return found;
    // Programs carry no ".EXE" here: "VelmoRun.EXE" is found as "VelmoRun".
    static const QString kProgramExtensions[] = {QStringLiteral(".EXE"), QStringLiteral(".COM"),
                                                 QStringLiteral(".BAT")};
    if (!HasWildcards(name)) {
        for (const QString &ext : kProgramExtensions) {
            if (name.size() > ext.size() && name.endsWith(ext, Qt::CaseInsensitive)) {
                const QString bare = searchFolders(name.chopped(ext.size()), context);
                if (!bare.isEmpty())
                    return bare;
                break;
            }
        }
    }
    return name;
}

} // namespace velmo
