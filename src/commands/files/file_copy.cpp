// "Datei kopieren": sources with wildcards, subfolders, date and attribute filters, moving,
// progress in the status window, and the expansion of compressed installer files (SZDD).
#include "file_commands.h"

#include "interpreter/expression.h"
#include "platform/clock.h"
#include "platform/file_attributes.h"
#include "platform/file_ops.h"
#include "platform/system_error.h"
#include "script/params.h"
#include "script/paths.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <cmath>
#include <optional>

#include <mspack.h>

namespace velmo {

namespace {

struct CopyJob {
    Interpreter &ip;
    std::optional<qint64> since;  // seconds since the epoch: only files changed since then
    int mask = 0;                 // Attr::Archive for A, Attr::Hidden for H
    bool skipExisting = false;    // S
    bool move = false;            // M
    bool subfolders = false;      // R
    bool showFile = false;        // U
    QString targetRoot;           // native target folder of the command, never a source
    qint64 lastEvents = 0;        // when this command last let messages through
};

// As the run loop: messages go through at most every few milliseconds. While a new folder is
// filled under a hidden name (see copyFolderFiles) they wait a little longer, so that most
// folders are complete before the folder must show its name for them.
constexpr qint64 kEventSliceMs = 5;
constexpr qint64 kStagedEventSliceMs = 20;

// Restart: a staged target folder could not take its name; its work starts again without.
enum class Flow { Continue, Abort, Restart };

// Files changed on or after this day; none when the date cannot be read.
std::optional<qint64> parseDate(const QString &text)
{
    const QDate d = ParseDate(text);
    if (!d.isValid())
        return std::nullopt;
    return d.startOfDay().toSecsSinceEpoch();
}

// The name a source file gets at the target; empty when the names cannot fit (error box shown).
std::optional<QString> targetNameFor(const QString &sourceName, const QString &targetName, const QString &pattern)
{
    if (targetName.isEmpty())
        return sourceName;
    if (targetName.startsWith(QLatin1String("*."))) {
        const QString ext = targetName.mid(2);
        const qsizetype dot = sourceName.indexOf(u'.');
        return dot < 0 ? sourceName + u'.' + ext : sourceName.left(dot + 1) + ext;
    }
    if (HasWildcards(pattern))
        return std::nullopt;
    return targetName;
}

// Compressed installer files: SZDD ("compress.exe") expanded through libmspack into a temporary
// file in the target folder, which then takes the target's name.
bool expandCompressed(const QString &source, const QString &target, int &error)
{
    msszdd_decompressor *szdd = mspack_create_szdd_decompressor(nullptr);
    if (!szdd) {
        error = ENOMEM;
        return false;
    }
    const QByteArray src = QFile::encodeName(source);
    bool ok = false;
    error = 0;
    if (msszddd_header *header = szdd->open(szdd, src.constData())) {
        const QFileInfo info(target);
        const QString temp = CreateTemporaryIn(info.path(), info.fileName(), &error);
        if (!temp.isEmpty()) {
            ok = szdd->extract(szdd, header, QFile::encodeName(temp).constData()) == MSPACK_ERR_OK;
            if (ok) {
                CopyModificationTime(source, temp);
                error = RenameReplace(temp, target);
                ok = error == 0;
            }
            if (!ok)
                RemoveFileNative(temp);
        }
        szdd->close(szdd, header);
    }
    mspack_destroy_szdd_decompressor(szdd);
    return ok;
}

// The installer step for sources ending in "_"; shows its own boxes.
bool InstallCompressedFile(Interpreter &ip, const QString &sourceFolder, const QString &targetFolder,
                           const QString &sourceName, const QString &targetName)
{
    Host &host = ip.host();
    PointerGuard busy(host, Pointer::Busy);
    const QString source = NativePath(sourceFolder + sourceName, ip.drives());
    if (source.isEmpty() || !QFileInfo::exists(source)) {
        PointerGuard arrow(host, Pointer::Normal);
        ip.messageBox(QStringLiteral("Fehler aufgetreten beim Kopieren.  Kann Datei nicht finden: \"") + sourceFolder
                          + sourceName + u'"',
                      QStringLiteral("Kopieren"), Buttons::Ok, Icon::Information);
        return false;
    }
    const QString target = NativePath(targetFolder, ip.drives()) + u'/' + targetName;
    const int existing = ReadAttributes(target);
    int error = 0;
    if ((existing >= 0 && (existing & Attr::ReadOnly)) || !expandCompressed(source, target, error)) {
        if (error)
            ip.setErrorFromErrno(error);
        PointerGuard arrow(host, Pointer::Normal);
        ip.messageBox(targetName + QStringLiteral(" konnte nicht installiert werden."), QString(), Buttons::Ok,
                      Icon::None);
        return false;
    }
    return true;
}

// Abort/Retry/Ignore box of a failure; Abort stops the run.
int askAfterFailure(Interpreter &ip, const QString &text, const QString &title)
{
    const int answer = ip.messageBox(text, title, Buttons::AbortRetryIgnore, Icon::Error);
    if (answer == Answer::Abort) {
        ip.state.StopRequested = true;
        ip.noteFailure(2);
    }
    return answer;
}

struct SourceFile {
    QString name;
    QByteArray native;  // the name's bytes on disk
    int attributes = 0;
};

// The open source and target folders of one CopyFolderFiles call. Script code may run while
// messages are let through (event labels); afterwards both are opened again by their paths,
// so that a folder renamed or replaced meanwhile is seen as the path-based calls would see it.
struct OpenFolders {
    QString sourcePath;
    QString targetPath;
    std::optional<FolderHandle> source;
    std::optional<FolderHandle> target;

    void reopen()
    {
        source.emplace(sourcePath);
        target.emplace(targetPath);
    }
};

// Step 5 for the kept files of one folder, into the target folder or the staged one for it.
Flow copyFiles(CopyJob &job, const std::vector<SourceFile> &files, StagedFolder &staged, const QString &sourceFolder,
               const QString &pattern, const QString &targetFolder, const QString &targetNative,
               const QString &targetName, bool created, OpenFolders &open)
{
    Interpreter &ip = job.ip;
    open.targetPath = targetNative;
    open.reopen();
    // Before anything can look at the target folder it must carry its name.
    const auto publish = [&] { return !staged.active() || staged.publish() == 0; };

    // Existing names of the target folder, case-blind, so "a.txt" replaces "A.TXT" as on the
    // original system; one listing per folder instead of one per file, none for a new folder.
    QHash<QString, QString> existing;
    if (!created) {
        std::vector<ScanEntry> targetEntries;
        ScanFolder(*open.target, targetEntries);
        for (const ScanEntry &e : targetEntries)
            existing.insert(e.name.toCaseFolded(), e.name);
    }
    // Copied into a new folder under their own names, files whose names differ case-blind never
    // meet an existing name, and the map can stay empty. For ASCII names the listing order puts
    // names equal case-blind next to each other (other scripts fold in ways a neighbour test
    // would miss, such as the Kelvin sign to "k").
    bool namesApart = created && targetName.isEmpty();
    for (size_t i = 0; namesApart && i < files.size(); ++i) {
        namesApart = std::all_of(files[i].native.cbegin(), files[i].native.cend(),
                                 [](char c) { return uchar(c) < 0x80; })
                     && (i == 0 || files[i - 1].name.compare(files[i].name, Qt::CaseInsensitive) != 0);
    }
    const QString targetBase = AddBackslash(targetNative);
    const QString base = AddBackslash(open.sourcePath);
    const bool compressedMayCome = !targetName.isEmpty();

    for (const SourceFile &file : files) {
        for (;;) {
            const std::optional<QString> wanted = targetNameFor(file.name, targetName, pattern);
            if (!wanted) {
                if (!publish())
                    return Flow::Restart;
                ip.messageBox(QStringLiteral("Quell- und Zielname passen nicht zusammen!"),
                              QStringLiteral("Fehler beim Kopierbefehl!"), Buttons::Ok, Icon::Error);
                ip.state.StopRequested = true;
                ip.noteFailure(2);
                return Flow::Abort;
            }
            const QString folded = namesApart ? QString() : wanted->toCaseFolded();
            const auto found = namesApart ? existing.constEnd() : existing.constFind(folded);
            const bool exists = found != existing.constEnd();
            if (job.skipExisting && exists)
                break;
            const QString &onDisk = exists ? *found : *wanted;
            if (job.showFile)
                ip.host().setStatusProgress(targetFolder + *wanted);

            int error = 0;
            bool ok;
            if (compressedMayCome && file.name.endsWith(u'_')) {
                if (!publish())
                    return Flow::Restart;
                ok = InstallCompressedFile(ip, sourceFolder, targetFolder, file.name, onDisk);
                if (ok)
                    WriteAttributes(targetBase + onDisk, file.attributes);
                open.reopen(); // its boxes let messages through
            } else {
                // The name as read from the disk where the copy keeps it: it may not be UTF-8.
                const QByteArray targetBytes
                    = targetName.isEmpty() && !exists ? file.native : QFile::encodeName(onDisk);
                CopyOptions options{file.attributes, job.move, exists, staged.active()};
                error = CopyFileSafely(*open.source, file.native, staged.active() ? staged.folder() : *open.target,
                                       targetBytes, options);
                ok = error == 0;
            }
            if (ok) {
                // A name the map holds already keeps its entry (and the spelling on disk).
                if (!exists && !namesApart)
                    existing.insert(folded, onDisk);
                const QString source = base + file.name;
                if ((job.mask & Attr::Archive) && !job.move)
                    WriteAttributes(source, file.attributes & ~Attr::Archive);
                // The copy is complete and its size checked: only now may the source go.
                if (job.move && RemoveFileNative(source) != 0)
                    WriteAttributes(source, Attr::Normal);
                break;
            }
            if (staged.active()) {
                // Failures are judged in the real folder: it takes its name, the file goes again.
                if (!publish())
                    return Flow::Restart;
                open.reopen();
                continue;
            }
            if (!ip.state.ErrorDisplay)
                break;
            const QString errorText = error ? ErrorFromErrno(error).text : ip.pendingError().text;
            const int answer = askAfterFailure(ip, sourceFolder + file.name + QStringLiteral(" => ") + targetFolder
                                                       + *wanted + u'\n' + errorText,
                                               QStringLiteral("Fehler beim Kopieren!"));
            ip.clearError();
            open.reopen();
            if (answer == Answer::Abort)
                return Flow::Abort;
            if (answer == Answer::Ignore)
                break;
        }
        // Messages go through as often as the run loop lets them (a few milliseconds apart);
        // only then can script code have changed the folders, or looked at them.
        const qint64 now = CoarseMilliseconds();
        if (now - job.lastEvents >= (staged.active() ? kStagedEventSliceMs : kEventSliceMs)) {
            if (!publish())
                return Flow::Restart;
            job.lastEvents = now;
            ip.processEvents();
            open.reopen();
        }
        if (ip.state.StopRequested)
            return publish() ? Flow::Abort : Flow::Restart;
    }
    return publish() ? Flow::Continue : Flow::Restart;
}

Flow copyFolderFiles(CopyJob &job, QString sourceFolder, const QString &pattern, QString targetFolder,
                     const QString &targetName)
{
    Interpreter &ip = job.ip;
    sourceFolder = AddBackslash(sourceFolder);
    targetFolder = AddBackslash(targetFolder);

    // One listing serves the subfolders and, after them, the files.
    const QString sourceNative = NativePath(sourceFolder, job.ip.drives());
    OpenFolders open;
    open.sourcePath = sourceNative;
    std::vector<ScanEntry> entries;
    bool listed = false;
    if (!sourceNative.isEmpty()) {
        open.source.emplace(sourceNative);
        listed = ScanFolder(*open.source, entries) == 0;
    }
    const QString base = AddBackslash(sourceNative);

    if (job.subfolders && listed) {
        QStringList subfolders;
        for (const ScanEntry &e : entries) {
            // Linked folders are left out, and so is the target: a copy into its own source
            // would otherwise copy itself again and again.
            if (e.folder && !e.link && !e.name.startsWith(u'.') && base + e.name != job.targetRoot)
                subfolders << e.name;
        }
        std::sort(subfolders.begin(), subfolders.end(), ListingLess);
        for (const QString &name : std::as_const(subfolders)) {
            if (copyFolderFiles(job, sourceFolder + name, pattern, targetFolder + name, targetName) == Flow::Abort
                || ip.state.StopRequested)
                return Flow::Abort;
        }
        // The subfolders let messages through: open the folder again for its own files.
        if (!subfolders.isEmpty())
            open.source.emplace(sourceNative);
    }

    // The list is complete before the first file is copied.
    std::vector<SourceFile> files;
    if (listed) {
        // The date filter and A need the file's status; so do compressed files, which get the
        // bits after their copy. Other copies take the mode (read-only) with the data, so their
        // listing reads the stored bits alone.
        const bool withStatus = job.since || (job.mask & Attr::Archive);
        for (ScanEntry &e : entries) {
            if (e.folder || (!pattern.isEmpty() && !WildcardMatch(pattern, e.name)))
                continue;
            qint64 mtime = 0;
            bool readOnlyKnown = true;
            const int attributes = withStatus || (!targetName.isEmpty() && e.name.endsWith(u'_'))
                                       ? ReadAttributes(*open.source, e.native, nullptr, &mtime)
                                       : ListedFileAttributes(*open.source, e.native, &readOnlyKnown);
            if (attributes < 0 || (attributes & Attr::System)
                || ((attributes & Attr::Hidden) && !(job.mask & Attr::Hidden)))
                continue;
            if (job.since && mtime < *job.since)
                continue;
            if ((job.mask & Attr::Archive) && !(attributes & Attr::Archive))
                continue;
            files.push_back({std::move(e.name), std::move(e.native), attributes});
        }
        std::sort(files.begin(), files.end(),
                  [](const SourceFile &a, const SourceFile &b) { return ListingLess(a.name, b.name); });
    }

    // A new folder for files copied under their own names is filled under a hidden name and
    // takes its name before anything can look at it: before messages go through (script code
    // may run then), before a box, at the end. When it cannot take its name, it is removed
    // and the folder's work starts again the plain way, so its failures show as they would.
    bool stage = !files.empty() && targetName.isEmpty() && !job.move && !(job.mask & Attr::Archive);
    for (;;) {
        StagedFolder staged;
        QString targetNative = NativePath(targetFolder, job.ip.drives());
        bool created = false;
        if (stage && !targetNative.isEmpty() && staged.begin(targetNative)) {
            created = true;
        } else {
            for (;;) {
                const int error = targetNative.isEmpty() ? ENOENT : MakeFolderPath(targetNative, &created);
                if (error == 0)
                    break;
                if (!ip.state.ErrorDisplay)
                    return Flow::Continue;
                const int answer = askAfterFailure(ip, targetFolder + u'\n' + ErrorFromErrno(error).text,
                                                   QStringLiteral("Fehler beim Anlegen des Verzeichnisses!"));
                if (answer == Answer::Abort)
                    return Flow::Abort;
                if (answer == Answer::Ignore)
                    break;
                targetNative = NativePath(targetFolder, job.ip.drives());
            }
        }
        if (files.empty())
            return Flow::Continue;
        const Flow flow
            = copyFiles(job, files, staged, sourceFolder, pattern, targetFolder, targetNative, targetName, created, open);
        if (flow != Flow::Restart)
            return flow;
        staged.discard();
        stage = false;
    }
}

} // namespace

void CopyFiles(Interpreter &ip, const QString &parameters)
{
    ip.clearError();
    QString sources = parameters;
    QString rest;
    SplitFirst(sources, rest, QStringLiteral("|"), true);
    QString target = rest;
    QString options;
    SplitOptions(target, options);

    QString targetFolder = target;
    QString targetName;
    // Only the last component decides: Linux folders such as "~/.config/x" hold dots.
    QString folderPart, namePart;
    SplitPath(target, folderPart, namePart);
    if (namePart.contains(u'.')) {
        targetFolder = folderPart;
        targetName = namePart;
    }
    targetFolder = AddBackslash(targetFolder);

    CopyJob job{ip, std::nullopt, 0, false, false, false, false, {}, CoarseMilliseconds()};
    QChar letter;
    QString value;
    int position = 0;
    while (NextOption(options, letter, value, position)) {
        switch (letter.unicode()) {
        case u'A': job.mask |= Attr::Archive; break;
        case u'S': job.skipExisting = true; break;
        case u'M': job.move = true; break;
        case u'R': job.subfolders = true; break;
        case u'U': job.showFile = true; break;
        case u'H': job.mask |= Attr::Hidden; break;
        case u'D': job.since = parseDate(value); break;
        case u'T': {
            StatusUpdate update;
            update.text = value;
            ip.host().updateStatus(update);
            break;
        }
        case u'P': {
            const double percent = ip.Calculate(value);
            StatusUpdate update;
            update.percent = std::isfinite(percent) ? qBound(0, int(std::lround(percent)), 100) : 0;
            ip.host().updateStatus(update);
            break;
        }
        default: break;
        }
    }

    ip.clearError();
    job.targetRoot = NativePath(targetFolder, job.ip.drives());
    while (job.targetRoot.size() > 1 && job.targetRoot.endsWith(u'/'))
        job.targetRoot.chop(1);
    QString sourceFolder = AddBackslash(QDir::currentPath());
    const QStringList entries = sources.split(u';');
    for (const QString &raw : entries) {
        const QString entry = TrimBlanks(raw);
        if (entry.isEmpty())
            continue;
        QString pattern = entry;
        QString folder, name;
        SplitPath(entry, folder, name);
        if (folder.size() > 0 && IsSeparator(folder.back())) {
            sourceFolder = folder;
            pattern = name;
            if (!pattern.isEmpty() && !HasWildcards(pattern) && PathExists(sourceFolder + pattern, ip.drives())
                && QFileInfo(NativePath(sourceFolder + pattern, ip.drives())).isDir()) {
                sourceFolder = sourceFolder + pattern + u'/';
                pattern.clear();
            }
        }
        copyFolderFiles(job, sourceFolder, pattern, targetFolder, targetName);
        if (ip.state.StopRequested)
            break;
    }
    ip.clearError();
}

void ExecDateiKopieren(Interpreter &ip, Exec &exec)
{
    CopyFiles(ip, exec.params);
}

} // namespace velmo
