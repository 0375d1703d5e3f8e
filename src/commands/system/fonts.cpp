// "Windows-Schrift": install copies the file into the user's font folder and registers it,
// a temporary install only registers it for this program, remove undoes both.
#include "fonts.h"

#include "script/params.h"
#include "script/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <cstdio>

namespace velmo {

namespace {

const QString kSep = QStringLiteral("|");

// Font ids are per process, as is the font table they belong to.
QHash<QString, int> &registeredFonts()
{
    // Maps a canonical font path to the id that QFontDatabase returned for it.
    static QHash<QString, int> fonts;
    return fonts;
}

// QFontDatabase needs a GUI application; without one, fonts are only tracked or dropped, never
// registered with Qt.
bool haveFontDatabase() { return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr; }

QString canonicalFolder(const QString &path)
{
    // A file that does not exist has no canonical path, so the cleaned absolute path is used
    // instead, and removals can still match the key.
    const QString c = QFileInfo(path).canonicalFilePath();
    return c.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : c;
}

void unregisterFont(const QString &path)
{
    const auto found = registeredFonts().constFind(path);
    if (found == registeredFonts().constEnd())
        return;
    // The entry is dropped from the table even when there is no font database to remove the font
    // from.
    if (haveFontDatabase())
        QFontDatabase::removeApplicationFont(*found);
    registeredFonts().erase(found);
}

void registerFont(const QString &path)
{
    if (!haveFontDatabase())
        return;
    // Registering the same path again replaces the old id. A failed add (id < 0) leaves no entry,
    // so RegisteredFontId then gives -1.
    if (registeredFonts().contains(path))
        unregisterFont(path);
    const int id = QFontDatabase::addApplicationFont(path);
    if (id >= 0)
        registeredFonts().insert(path, id);
}

// Other programs learn of the change through fontconfig's cache.
void refreshFontCache(const QString &folder)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("fc-cache"));
    if (tool.isEmpty())
        return;
    QProcess p;
    p.start(tool, {folder});
    // fc-cache gets up to 60 seconds; after that it is killed and reaped, and the command goes on
    // either way.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
    }
}

// Copies through a temporary file so a half-written font never lies in the folder.
bool copyInto(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // The temporary file is made in the target's own folder, so that the rename below stays on one
    // file system.
    QTemporaryFile out(QFileInfo(target).absolutePath() + QStringLiteral("/.velmo-font-XXXXXX"));
    if (!out.open())
        return false;
    const QByteArray bytes = in.readAll();
    if (out.write(bytes) != bytes.size() || !out.flush())
        return false;
    // The copy becomes readable by everyone and writable only by its owner.
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    if (::rename(QFile::encodeName(out.fileName()).constData(), QFile::encodeName(target).constData()) != 0)
        return false;
    // Only after a successful rename is the automatic removal turned off; every earlier failure
    // lets the temporary file delete itself.
    out.setAutoRemove(false);
    return true;
}

} // namespace

QString FontsFolder()
{
    // A relative XDG_DATA_HOME is ignored, as is an empty one.
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(base) + QStringLiteral("/fonts/");
}

int RegisteredFontId(const QString &path) { return registeredFonts().value(canonicalFolder(path), -1); }

void ExecWindowsSchrift(Interpreter &interp, Exec &exec)
{
    QString rest = exec.params;
    QString fontName, file, options;
    // The font name is not needed: the file says which font it holds.
    TakeFirst(rest, fontName, kSep);
    TakeFirst(rest, file, kSep);
    options = rest;
    if (file.isEmpty())
        return;

    QString folder, name;
    SplitPath(file, folder, name);
    // A file name without an extension gets ".TTF".
    if (!name.contains(u'.'))
        file += QStringLiteral(".TTF");
    const QString resolved = interp.resolveFile(file);
    SplitPath(resolved.isEmpty() ? file : resolved, folder, name);
    // A bare file name that does not resolve to any folder is looked up in the program's folder.
    if (folder.isEmpty())
        folder = interp.programDir;
    const QString source = NativePath(AddBackslash(folder) + name, interp.drives());
    const QString fontsFolder = FontsFolder();
    const QString copy = fontsFolder + QFileInfo(source).fileName();

    const bool temporary = options.contains(u'T');
    // T wins over D: with both given, the font is only registered for this program.
    const bool remove = !temporary && options.contains(u'D');
    if (temporary) {
        if (QFileInfo(source).isFile())
            registerFont(canonicalFolder(source));
        return;
    }
    if (remove) {
        // Both the source path and the copy in the fonts folder are unregistered, because an
        // install registers the copy.
        unregisterFont(canonicalFolder(source));
        if (QFileInfo(copy).isFile()) {
            unregisterFont(canonicalFolder(copy));
            QFile::remove(copy);
            refreshFontCache(fontsFolder);
        }
        return;
    }
    if (!QFileInfo(source).isFile())
        return;
    // A source that already lies in the fonts folder is registered where it is, without copying.
    if (canonicalFolder(QFileInfo(source).absolutePath()) != canonicalFolder(fontsFolder)) {
        if (!QDir().mkpath(fontsFolder) || !copyInto(source, copy))
            return;
    }
    registerFont(canonicalFolder(copy));
    refreshFontCache(fontsFolder);
}

} // namespace velmo
