// Path helpers: scripts write Windows-style paths ("\" or "/", drive letters); the file system
// sees native paths. Conversion happens only where a text is used as a path.
#pragma once

#include <QChar>
#include <QFileInfo>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>

namespace velmo {

// Drive letters map to folders (default "C" = "/"). Upper-case letters as keys. Each
// interpreter has its own; the path helpers take the one to use.
class DriveMap {
public:
    // Only "C" = "/": for callers without an interpreter.
    static const DriveMap &standard();
    DriveMap() = default;
    // An empty map keeps the standard one.
    explicit DriveMap(const QMap<QChar, QString> &drives)
    {
        if (!drives.isEmpty())
            m_drives = drives;
    }
    QMap<QChar, QString> drives() const { return m_drives; }
    void setDrives(const QMap<QChar, QString> &drives) { m_drives = drives; }
    // Folder for a letter, empty when the letter is not mapped.
    QString folderFor(QChar letter) const;

private:
    QMap<QChar, QString> m_drives{{QChar('C'), QStringLiteral("/")}};
};

// Where ResolveFile looks besides the current folder.
struct SearchContext {
    QString scriptFile;   // current script's FileName ("NEU.VLM" or empty: no folder)
    QString programDir;   // folder of the running program
    // Runtime only: a name equal (case-blind) to an unpacked resource maps to its file.
    std::function<QString(const QString &)> redirect;
    const DriveMap *drives = nullptr; // null: the standard map
};

// Folders of the search path that have a Windows meaning.
QString WindowsFolder();  // $XDG_CONFIG_HOME/velmo/ with a trailing "/"
QString SystemFolder();   // "/usr/bin/"

bool IsSeparator(QChar c);
bool IsAbsolutePath(const QString &path);
bool HasWildcards(const QString &path);

// Script path -> native path: separators, drive letter, case-blind match of missing components.
// An unmapped drive letter gives an empty result.
QString NativePath(const QString &path, const DriveMap &drives = DriveMap::standard());

// "*" and "?" case-blind; "*.*" matches everything.
bool WildcardMatch(const QString &pattern, const QString &name);

// Entries of a folder or of a folder + wildcard pattern, without "." and "..", hidden included,
// in listing order. Returns native QFileInfo objects.
QList<QFileInfo> ListEntries(const QString &pathOrPattern, const DriveMap &drives = DriveMap::standard());

bool PathExists(const QString &path, const DriveMap &drives = DriveMap::standard());
QString AddBackslash(const QString &path);
void SplitPath(const QString &path, QString &folder, QString &name);
bool CreateFolderPath(const QString &path, const DriveMap &drives = DriveMap::standard());
QStringList ListSubfolders(const QString &folder, const DriveMap &drives = DriveMap::standard());
QString ResolveFile(const QString &name, const SearchContext &context);
inline const DriveMap &DrivesOf(const SearchContext &context)
{
    return context.drives ? *context.drives : DriveMap::standard();
}

} // namespace velmo
