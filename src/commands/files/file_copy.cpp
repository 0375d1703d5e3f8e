// "Datei kopieren": sources with wildcards, subfolders, date and attribute filters, moving,
// progress in the status window, and the expansion of compressed installer files (SZDD).
#include "file_commands.h"

#include "interpreter/expression.h"
#include "platform/file_attributes.h"
#include "platform/file_ops.h"
#include "platform/system_error.h"
#include "script/params.h"
#include "script/paths.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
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
};

enum class Flow { Continue, Abort };

// A date by the system's rules: the locale's short format first, then the usual German forms.
std::optional<qint64> parseDate(const QString &text)
{
    const QLocale locale;
    const QString t = text.trimmed();
    for (const QString &format : {locale.dateFormat(QLocale::ShortFormat), QStringLiteral("d.M.yyyy"),
                                  QStringLiteral("d.M.yy"), QStringLiteral("yyyy-M-d")}) {
        QDate d = locale.toDate(t, format);
        if (d.isValid()) {
            if (!format.contains(QLatin1String("yyyy")) && d.year() < 1930)
                d = d.addYears(100);
            return d.startOfDay().toSecsSinceEpoch();
        }
    }
    return std::nullopt;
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
    const QString source = NativePath(sourceFolder + sourceName);
    if (source.isEmpty() || !QFileInfo::exists(source)) {
        PointerGuard arrow(host, Pointer::Normal);
        ip.messageBox(QStringLiteral("Fehler aufgetreten beim Kopieren.  Kann Datei nicht finden: \"") + sourceFolder
                          + sourceName + u'"',
                      QStringLiteral("Kopieren"), Buttons::Ok, Icon::Information);
        return false;
    }
    const QString target = NativePath(targetFolder) + u'/' + targetName;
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
    int attributes = 0;
};

Flow copyFolderFiles(CopyJob &job, QString sourceFolder, const QString &pattern, QString targetFolder,
                     const QString &targetName)
{
    Interpreter &ip = job.ip;
    sourceFolder = AddBackslash(sourceFolder);
    targetFolder = AddBackslash(targetFolder);

    // One listing serves the subfolders and, after them, the files.
    const QString sourceNative = NativePath(sourceFolder);
    std::vector<ScanEntry> entries;
    const bool listed = !sourceNative.isEmpty() && ScanFolder(sourceNative, entries) == 0;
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
    }

    // The list is complete before the first file is copied.
    QList<SourceFile> files;
    if (listed) {
        for (const ScanEntry &e : entries) {
            if (e.folder || (!pattern.isEmpty() && !WildcardMatch(pattern, e.name)))
                continue;
            qint64 mtime = 0;
            const int attributes = ReadAttributes(base + e.name, nullptr, &mtime);
            if (attributes < 0 || (attributes & Attr::System)
                || ((attributes & Attr::Hidden) && !(job.mask & Attr::Hidden)))
                continue;
            if (job.since && mtime < *job.since)
                continue;
            if ((job.mask & Attr::Archive) && !(attributes & Attr::Archive))
                continue;
            files.append({e.name, attributes});
        }
        std::sort(files.begin(), files.end(),
                  [](const SourceFile &a, const SourceFile &b) { return ListingLess(a.name, b.name); });
    }

    QString targetNative = NativePath(targetFolder);
    bool created = false;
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
        targetNative = NativePath(targetFolder);
    }
    if (files.isEmpty())
        return Flow::Continue;

    // Existing names of the target folder, case-blind, so "a.txt" replaces "A.TXT" as on the
    // original system; one listing per folder instead of one per file, none for a new folder.
    QHash<QString, QString> existing;
    if (!created) {
        std::vector<ScanEntry> targetEntries;
        ScanFolder(targetNative, targetEntries);
        for (const ScanEntry &e : targetEntries)
            existing.insert(e.name.toCaseFolded(), e.name);
    }
    const QString targetBase = AddBackslash(targetNative);

    for (const SourceFile &file : std::as_const(files)) {
        for (;;) {
            const std::optional<QString> wanted = targetNameFor(file.name, targetName, pattern);
            if (!wanted) {
                ip.messageBox(QStringLiteral("Quell- und Zielname passen nicht zusammen!"),
                              QStringLiteral("Fehler beim Kopierbefehl!"), Buttons::Ok, Icon::Error);
                ip.state.StopRequested = true;
                ip.noteFailure(2);
                return Flow::Abort;
            }
            const QString folded = wanted->toCaseFolded();
            const auto found = existing.constFind(folded);
            const bool exists = found != existing.constEnd();
            if (job.skipExisting && exists)
                break;
            const QString onDisk = exists ? *found : *wanted;
            const QString targetText = targetFolder + *wanted;
            if (job.showFile)
                ip.host().setStatusProgress(targetText);

            const QString source = base + file.name;
            const QString target = targetBase + onDisk;
            int error = 0;
            bool ok;
            if (file.name.endsWith(u'_') && !targetName.isEmpty()) {
                ok = InstallCompressedFile(ip, sourceFolder, targetFolder, file.name, onDisk);
                if (ok)
                    WriteAttributes(target, file.attributes);
            } else {
                error = CopyFileSafely(source, target, {file.attributes, job.move, exists});
                ok = error == 0;
            }
            if (ok) {
                existing.insert(folded, onDisk);
                if ((job.mask & Attr::Archive) && !job.move)
                    WriteAttributes(source, file.attributes & ~Attr::Archive);
                // The copy is complete and its size checked: only now may the source go.
                if (job.move && RemoveFileNative(source) != 0)
                    WriteAttributes(source, Attr::Normal);
                break;
            }
            if (!ip.state.ErrorDisplay)
                break;
            const QString errorText = error ? ErrorFromErrno(error).text : ip.pendingError().text;
            const int answer = askAfterFailure(ip, sourceFolder + file.name + QStringLiteral(" => ") + targetText
                                                       + u'\n' + errorText,
                                               QStringLiteral("Fehler beim Kopieren!"));
            ip.clearError();
            if (answer == Answer::Abort)
                return Flow::Abort;
            if (answer == Answer::Ignore)
                break;
        }
        ip.processEvents();
        if (ip.state.StopRequested)
            return Flow::Abort;
    }
    return Flow::Continue;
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

    CopyJob job{ip, std::nullopt, 0, false, false, false, false, {}};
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
            const double percent = Calculate(value);
            StatusUpdate update;
            update.percent = std::isfinite(percent) ? qBound(0, int(std::lround(percent)), 100) : 0;
            ip.host().updateStatus(update);
            break;
        }
        default: break;
        }
    }

    ip.clearError();
    job.targetRoot = NativePath(targetFolder);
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
            if (!pattern.isEmpty() && !HasWildcards(pattern) && PathExists(sourceFolder + pattern)
                && QFileInfo(NativePath(sourceFolder + pattern)).isDir()) {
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
