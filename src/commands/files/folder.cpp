// "Verzeichnis": create a folder path, or remove a folder when empty or with all its content.
#include "file_commands.h"

#include "platform/file_attributes.h"
#include "platform/file_ops.h"
#include "script/params.h"
#include "script/paths.h"

#include <QDir>
#include <cerrno>

namespace velmo {

namespace {

bool insideOrEqual(const QString &path, const QString &folder)
{
    const QString f = folder.endsWith(u'/') ? folder : folder + u'/';
    return path == folder || path.startsWith(f);
}

bool removeNative(Interpreter &ip, const QString &native, bool withContent)
{
    std::vector<ScanEntry> entries;
    if (const int e = ScanFolder(native, entries)) {
        ip.setErrorFromErrno(e);
        return false;
    }
    const QString base = native.endsWith(u'/') ? native : native + u'/';
    QStringList folders;
    QStringList files;
    QStringList links;
    for (const ScanEntry &e : entries) {
        // A link to a folder is removed as a link: removal never follows it elsewhere.
        if (e.folder && !e.link)
            folders << e.name;
        else
            (e.link ? links : files) << e.name;
    }
    if (!withContent) {
        // The files lose their attributes even though the folder then cannot go. A link has
        // none of its own: clearing them would change the file it points to, outside the folder.
        for (const QString &name : std::as_const(files))
            WriteAttributes(base + name, Attr::Normal);
    } else {
        for (const QStringList *list : {&files, &links}) {
            for (const QString &name : *list) {
                if (const int e = RemoveFileNative(base + name)) {
                    if (list == &files)
                        WriteAttributes(base + name, Attr::Normal);
                    ip.setErrorFromErrno(e);
                    return false;
                }
            }
        }
    }
    // Leave the folder when the current folder lies inside it.
    const QString current = QDir::currentPath();
    if (insideOrEqual(current, native)) {
        const qsizetype slash = native.lastIndexOf(u'/', native.size() - 2);
        QDir::setCurrent(slash <= 0 ? QStringLiteral("/") : native.left(slash));
    }
    std::sort(folders.begin(), folders.end(), ListingLess);
    for (const QString &name : std::as_const(folders)) {
        if (!removeNative(ip, base + name, withContent))
            return false;
    }
    ip.clearError();
    if (const int e = RemoveFolderNative(native)) {
        ip.setErrorFromErrno(e);
        return false;
    }
    return true;
}

} // namespace

bool RemoveFolder(Interpreter &ip, const QString &folder, bool withContent)
{
    if (TrimBlanks(folder).isEmpty()) {
        ip.ReportError(QStringLiteral("Kein Verzeichnis zum Löschen angegeben"), QStringLiteral("bei Verzeichnis löschen"));
        return false;
    }
    QString native = NativePath(folder, ip.drives());
    while (native.size() > 1 && native.endsWith(u'/'))
        native.chop(1);
    if (native.isEmpty()) {
        ip.setError(76);
        return false;
    }
    // Absolute from here on: leaving the folder changes the current folder, and with it what a
    // relative name would mean.
    native = QDir::cleanPath(QDir::current().absoluteFilePath(native));
    // The root cannot go; its content is never wiped on the way to finding that out.
    if (native == u"/") {
        ip.setError(75);
        return false;
    }
    return removeNative(ip, native, withContent);
}

void ExecVerzeichnis(Interpreter &ip, Exec &exec)
{
    QString folder = exec.params;
    QString options;
    SplitOptions(folder, options);
    if (!folder.isEmpty() && IsSeparator(folder.back()))
        folder.chop(1);
    QString action;
    bool ok = true;
    if (options.contains(u'A')) {
        action = QStringLiteral("Anlegen");
        ip.clearError();
        const QString native = NativePath(folder, ip.drives());
        const int e = native.isEmpty() ? ENOENT : MakeFolderPath(native);
        if (e)
            ip.setErrorFromErrno(e);
        ok = e == 0;
    } else if (options.contains(u'L')) {
        action = QStringLiteral("Löschen");
        ok = RemoveFolder(ip, folder, false);
    } else if (options.contains(u'I')) {
        action = QStringLiteral("Löschen");
        ok = RemoveFolder(ip, folder, true);
    } else {
        return;
    }
    if (!ok)
        ip.ReportError(folder, QStringLiteral("beim ") + action + QStringLiteral(" des Verzeichnisses"));
}

} // namespace velmo
