// Building stand-alone executables from the current script.
#include "builder.h"

#include "script/executable.h"
#include "script/params.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace velmo {

namespace {

// Shared title for the message shown when the base program is missing.
const QString kBuildFailed = QStringLiteral("EXE-Datei erstellen fehlgeschlagen!");

// Linux has no ".EXE"/".BIN" on programs; the names with them are tried first all the same.
const QString kStubNames[] = {QStringLiteral("VelmoStub.BIN"), QStringLiteral("VelmoStub")};
const QString kRuntimeNames[] = {QStringLiteral("VelmoRun.EXE"), QStringLiteral("VelmoRun")};

// Fills programDir with the running program's folder only when it is empty and an application
// object exists; otherwise the context is returned as given.
SearchContext withProgramDir(SearchContext search)
{
    if (search.programDir.isEmpty() && QCoreApplication::instance())
        search.programDir = QCoreApplication::applicationDirPath();
    return search;
}

QString fileNamePart(const QString &path)
{
    // Cuts after whichever separator comes last, '/' or '\\'; with neither, the cut is -1 and the
    // whole path is returned: "C:\a/b\c.vlm" gives "c.vlm".
    const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(cut + 1);
}

QString canonical(const QString &path)
{
    // canonicalFilePath is empty for a file that does not exist, so the absolute path is used
    // instead, and such paths can still be compared.
    const QString c = QFileInfo(path).canonicalFilePath();
    return c.isEmpty() ? QFileInfo(path).absoluteFilePath() : c;
}

// Files a build must never replace: the programs themselves (a build would destroy the very
// base it copies) and the script it is made from.
QStringList protectedFiles(const Script &script, const SearchContext &search)
{
    QStringList files;
    // The four program names are checked in the configured program folder and in the running
    // program's folder, which may be the same folder.
    for (const QString &dir : {search.programDir, QCoreApplication::applicationDirPath()})
        for (const char *name : {"VelmoRun", "VelmoStub", "VelmoEdit", "VelmoBuild"})
            files << canonical(QDir(dir).filePath(QLatin1String(name)));
    // Both the small and the full base program are protected, each only if it resolves.
    for (bool small : {true, false}) {
        const QString base = ResolveBaseProgram(small, search);
        if (!base.isEmpty())
            files << canonical(base);
    }
    files << canonical(QCoreApplication::applicationFilePath());
    // The script file is protected only when the script has a file name.
    if (!script.header.FileName.isEmpty())
        files << canonical(NativePath(script.header.FileName));
    return files;
}

void reportCannotCreate(Host &host, const QString &target, const QString &reason = QString())
{
    // A reason is added on a new line only when one is given.
    host.messageBox(QStringLiteral("Kann Datei ") + target + QStringLiteral(" nicht erstellen!")
                        + (reason.isEmpty() ? QString() : u'\n' + reason),
                    QStringLiteral("Fehler!"), Buttons::Ok, Icon::Error);
}

BuildOutcome writeExecutable(Script &script, Host &host, const SearchContext &search, const QString &base,
                             const QString &target)
{
    // The target is made absolute first, so a relative name is compared with the protected list in
    // the same form.
    const QString native = QFileInfo(NativePath(target)).absoluteFilePath();
    // The check runs only when the target exists, and it compares canonical paths, so a different
    // spelling of a protected file is still refused.
    if (QFileInfo::exists(native) && protectedFiles(script, search).contains(canonical(native))) {
        reportCannotCreate(host, target, QStringLiteral("Programme von Velmo und das Skript selbst werden nie überschrieben."));
        return BuildOutcome::Failed;
    }
    // A folder at the target name cannot be replaced by the executable.
    if (QFileInfo(native).isDir()) {
        reportCannotCreate(host, target);
        return BuildOutcome::Failed;
    }
    // Collects the names of carried files that could not be found, passed in by AppendScriptToCopy
    // through the callback below.
    QStringList missing;
    bool ok;
    {
        // The block limits the busy pointer to the copy, so the messages after it are shown
        // without it.
        PointerGuard busy(host, Pointer::Busy);
        // The copy is written beside the target and renamed over it when complete: the target
        // is always the old file or the whole new one, also while the old one runs.
        ok = AppendScriptToCopy(base, native, script, search, nullptr,
                                [&missing](const QString &name) { missing << name; });
    }
    if (!ok) {
        reportCannotCreate(host, target);
        return BuildOutcome::Failed;
    }
    // Each missing file was written with length 0, so the entries after it stay in step.
    for (const QString &name : std::as_const(missing))
        host.messageBox(QStringLiteral("Ressourcedatei\n") + name + QStringLiteral("\nnicht gefunden!"),
                        QStringLiteral("Fehler"), Buttons::Ok, Icon::Warning);
    // Missing carried files only produce warnings; the build still counts as Built.
    return BuildOutcome::Built;
}

bool baseMissing(Host &host, bool small, const QString &base)
{
    if (!base.isEmpty())
        return false;
    // The message names the first variant of the base name, the one with the extension.
    host.messageBox(QStringLiteral("Benötigte Datei\n") + (small ? kStubNames[0] : kRuntimeNames[0])
                        + QStringLiteral("\nnicht gefunden!"),
                    kBuildFailed, Buttons::Ok, Icon::Error);
    return true;
}

} // namespace

QString ProposedExeName(const QString &name)
{
    const QString file = fileNamePart(name);
    // The folder is everything before the file name, trailing separator included; this way a dot
    // in a folder never counts as the extension.
    const QString folder = name.left(name.size() - file.size());
    const qsizetype dot = file.lastIndexOf(u'.');
    const QString ext = dot < 0 ? QString() : file.mid(dot);
    if (ext.compare(QLatin1String(".EXE"), Qt::CaseInsensitive) == 0
        || ext.compare(QLatin1String(".SCR"), Qt::CaseInsensitive) == 0)
        return name;
    // For "C:\proj.v1\demo.vlm" the file is "demo.vlm", the dot is at index 4, and the result is
    // "C:\proj.v1\demo.EXE"; "notes" becomes "notes.EXE".
    return folder + (dot < 0 ? file : file.left(dot)) + QStringLiteral(".EXE");
}

QString ResolveBaseProgram(bool small, const SearchContext &search)
{
    const SearchContext s = withProgramDir(search);
    // Names are tried in order, and a result that is empty, relative, missing or not a regular
    // file is skipped.
    for (const QString &name : small ? kStubNames : kRuntimeNames) {
        const QString found = NativePath(ResolveFile(name, s));
        if (!found.isEmpty() && QFileInfo(found).isAbsolute() && QFileInfo(found).isFile())
            return found;
    }
    return {};
}

BuildOutcome BuildExecutable(Script &script, Host &host, const BuildSettings &settings, const QString &targetFolder)
{
    // The program folder is filled in once here, so resolving the base and protecting files both
    // use the same folders.
    const SearchContext search = withProgramDir(settings.search);
    const QString base = ResolveBaseProgram(settings.small, search);
    if (baseMissing(host, settings.small, base))
        return BuildOutcome::Failed;

    ScriptHeader &h = script.header;
    // A name from an earlier build is proposed ahead of the script's own file name.
    const QString proposal = ProposedExeName(h.ExeFileName.isEmpty() ? h.FileName : h.ExeFileName);
    QString target;
    // With a target folder given, no dialog is shown and no overwrite question is asked.
    if (!targetFolder.isEmpty()) {
        target = QDir(NativePath(targetFolder)).filePath(fileNamePart(proposal));
    } else {
        FileRequest r;
        r.save = true;
        r.title = QStringLiteral("EXE-Datei erstellen");
        r.filters = {{QStringLiteral("EXE-Datei"), QStringLiteral("*.EXE")}};
        const QString native = NativePath(proposal);
        // The dialog starts in the proposal's folder only when the proposal is an absolute path.
        r.folder = QFileInfo(native).isAbsolute() ? QFileInfo(native).absolutePath() : QString();
        r.fileName = fileNamePart(proposal);
        FileResult result = host.chooseFile(r, target);
        // If the dialog refuses the proposed name, it is asked once more with a name built from
        // the script's file name.
        if (result == FileResult::InvalidName) {
            r.fileName = fileNamePart(ProposedExeName(h.FileName));
            result = host.chooseFile(r, target);
        }
        // Cancelling, or choosing an empty name, ends the build as Cancelled.
        if (result != FileResult::Chosen || target.isEmpty())
            return BuildOutcome::Cancelled;
        // The chosen name gets ".EXE" if it has neither ".EXE" nor ".SCR", so the check below
        // tests the name actually written.
        target = ProposedExeName(target);
        const QString chosen = QFileInfo(NativePath(target)).absoluteFilePath();
        // Any answer other than Yes cancels the build.
        if (QFileInfo::exists(chosen)
            && host.messageBox(QStringLiteral("Die Datei\n") + chosen
                                   + QStringLiteral("\nist bereits vorhanden. Soll sie ersetzt werden?"),
                               QStringLiteral("EXE-Datei erstellen"), Buttons::YesNo, Icon::Warning)
                   != Answer::Yes)
            return BuildOutcome::Cancelled;
    }
    // ExeFileName is set before writing, so it keeps the new name even when writing fails.
    h.ExeFileName = target;
    return writeExecutable(script, host, search, base, target);
}

BuildOutcome BuildExecutableAs(Script &script, Host &host, const BuildSettings &settings, const QString &target)
{
    const SearchContext search = withProgramDir(settings.search);
    const QString base = ResolveBaseProgram(settings.small, search);
    if (baseMissing(host, settings.small, base))
        return BuildOutcome::Failed;
    // The target is stored exactly as given; no extension is added here.
    script.header.ExeFileName = target;
    return writeExecutable(script, host, search, base, target);
}

QStringList CollectResourceCandidates(const Script &script)
{
    QStringList found;
    // Trims each name and skips empty names and names already found in any letter case, so the
    // first spelling is kept.
    auto add = [&found](const QString &text) {
        const QString t = TrimBlanks(text);
        if (!t.isEmpty() && !found.contains(t, Qt::CaseInsensitive))
            found << t;
    };
    for (int i = 0; i < script.LineCount(); ++i) {
        const ScriptLine &l = script.line(i);
        // Commented-out lines are not run, so what they name is not needed either.
        if (l.Code == 0 || l.Code == 1 || (l.Flags & LineFlag::CommentedOut))
            continue;
        QString text = l.Params;
        // Each U+00B6 becomes CR LF before splitting, so the collected names contain line breaks
        // in its place.
        text.replace(QChar(0xB6), QStringLiteral("\r\n"));
        QString options;
        // SplitOptions moves the option part into options; text keeps the rest.
        SplitOptions(text, options);
        switch (l.Code) {
        // For these codes the whole remaining text is the file name.
        case 2: case 14: case 51:
            add(text);
            break;
        case 32: {
            // "font name|font file": only the file is a file.
            QString file;
            SplitFirst(text, file, QStringLiteral("|"));
            add(file);
            break;
        }
        case 15:
            add(GetOptionValue(options, u'I'));
            break;
        case 38: {
            bool hasB = false;
            // Code 38 names a file only when option B is present; the option's value is not used.
            GetOptionValue(options, u'B', &hasB);
            if (hasB)
                add(text);
            break;
        }
        case 39:
            add(GetOptionValue(options, u'I'));
            add(GetOptionValue(options, u'P'));
            break;
        default:
            break;
        }
    }
    return found;
}

// "[dir]\a.png" cannot be carried, since its folder part "[dir]" holds a '['; "pics\[n].png" can,
// since its folder is "pics"; a name with no folder always can.
bool CanCarryResource(const QString &entry)
{
    const qsizetype cut = entry.lastIndexOf(u'\\');
    const qsizetype slash = entry.lastIndexOf(u'/');
    const qsizetype folderEnd = std::max(cut, slash);
    return folderEnd < 0 || !entry.left(folderEnd).contains(u'[');
}

} // namespace velmo
