// Registration of ".vlm" in the registry store and with the XDG desktop.
#include "file_association.h"

#include "platform/shell_association.h"

#include "platform/file_ops.h"
#include "platform/registry_store.h"
#include "script/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>

namespace velmo {

namespace {

const QString kExtensionKey = QStringLiteral(".vlm");
const QString kTypeKey = QStringLiteral("Velmo-Skript");
const QString kTypeName = QStringLiteral("Velmo 2.0") + QStringLiteral("-Skript");

// A relative or empty XDG variable is ignored, as the XDG base directory rules require.
QString xdgHome(const char *variable, const QString &fallback)
{
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return value;
    return QDir::homePath() + fallback;
}

QString dataHome() { return xdgHome("XDG_DATA_HOME", QStringLiteral("/.local/share")); }
QString configHome() { return xdgHome("XDG_CONFIG_HOME", QStringLiteral("/.config")); }

QString quoted(const QString &text) { return u'"' + text + u'"'; }

// Desktop entries the association wrote carry this line; only those are ever removed.
const QByteArray kOwnMarker = QByteArrayLiteral("X-Velmo-Verknuepfung=true");

// The user's data home comes first, then the absolute XDG_DATA_DIRS entries, or the usual two
// system folders when there are none.
QStringList dataDirs()
{
    QStringList dirs{dataHome()};
    QStringList system;
    for (const QString &d : qEnvironmentVariable("XDG_DATA_DIRS").split(u':', Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(d))
            system << d;
    if (system.isEmpty())
        system = {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")};
    return dirs + system;
}

bool isOurEntry(const QString &path)
{
    QFile f(path);
    // An unreadable file counts as not ours, so it is never removed or overwritten as our own.
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> lines = f.readAll().split('\n');
    // Each line is trimmed before comparing, so surrounding whitespace or a CR does not hide the
    // marker.
    return std::any_of(lines.begin(), lines.end(), [](const QByteArray &l) { return l.trimmed() == kOwnMarker; });
}

bool samePath(const QString &a, const QString &b)
{
    const QString ca = QFileInfo(a).canonicalFilePath(), cb = QFileInfo(b).canonicalFilePath();
    // The canonical path is empty when a does not exist; then the cleaned paths are compared as
    // text.
    return !ca.isEmpty() ? ca == cb : QDir::cleanPath(a) == QDir::cleanPath(b);
}

// The entry the desktop uses for this id starts program.
bool entryServes(const QString &desktopId, const QString &program)
{
    const std::optional<FileApplication> app = DesktopApplication(desktopId);
    return app && samePath(app->program, program);
}

// The compiled MIME database below mimeRoot knows our type.
bool typeCompiled(const QString &mimeRoot)
{
    // The compiled database lists one known MIME type per line in "types".
    QFile f(mimeRoot + QStringLiteral("/types"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    const QByteArray type = QString::fromUtf16(kScriptMimeType).toUtf8();
    while (!f.atEnd())
        if (f.readLine().trimmed() == type)
            return true;
    return false;
}

// Writes the file only when its text differs; changed tells whether it did.
bool writeIfDifferent(const QString &path, const QByteArray &content, bool &changed)
{
    QFile old(path);
    // Equal content leaves the file alone and changed unset, so no database tool is run for it.
    if (old.open(QIODevice::ReadOnly) && old.readAll() == content)
        return true;
    old.close();
    // The parent folder is created first.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // A nonzero result of CommitFile counts as failure and changed stays as it was.
    if (CommitFile(path, content) != 0)
        return false;
    changed = true;
    return true;
}

bool removeIfThere(const QString &path, bool &changed)
{
    // A file that is already gone counts as success with nothing changed.
    if (!QFileInfo::exists(path))
        return true;
    if (!QFile::remove(path))
        return false;
    changed = true;
    return true;
}

// Runs a desktop database tool if the system has it; a missing tool is no failure (the desktop
// then reads the files itself), a failing one is.
bool runTool(const QString &program, const QStringList &arguments)
{
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        return true;
    QProcess p;
    p.start(path, arguments);
    // After 20 seconds the tool is killed and counted as failed.
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished(1000);
        return false;
    }
    // A crash or a nonzero exit code also counts as failure.
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QByteArray mimePackage()
{
    // In the comment '&' is escaped before '<', so the "&lt;" just written is not escaped again.
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                             "  <mime-type type=\"application/x-velmo-script\">\n"
                             "    <comment>")
           + kTypeName.toUtf8().replace('&', "&amp;").replace('<', "&lt;")
           + QByteArrayLiteral("</comment>\n"
                               "    <sub-class-of type=\"text/plain\"/>\n"
                               "    <glob pattern=\"*.vlm\"/>\n"
                               "  </mime-type>\n"
                               "</mime-info>\n");
}

QByteArray desktopEntry(const QString &name, const QString &comment, const QString &exec, const QString &icon)
{
    // Name, comment and Exec are escaped with DesktopValue; the icon and the MIME type are fixed
    // texts.
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=") + DesktopValue(name)
                   + QStringLiteral("\nComment=") + DesktopValue(comment) + QStringLiteral("\nExec=")
                   + DesktopValue(exec) + QStringLiteral("\nIcon=") + icon + QStringLiteral("\nMimeType=")
                   + QString::fromUtf16(kScriptMimeType) + QStringLiteral(";\nNoDisplay=true\nTerminal=false\n");
    // The marker is the last line, so isOurEntry can later recognize the file.
    return text.toUtf8() + kOwnMarker + '\n';
}

// Our entry for a verb that is wanted: an entry of the same id that starts the same program
// (an installed one) serves instead; anything else at our place is replaced.
bool wantEntry(const QString &path, const QString &desktopId, const QString &program, const QByteArray &content,
               bool &changed)
{
    const bool there = QFileInfo::exists(path);
    // A missing file or a foreign entry is left alone when the desktop already resolves the id to
    // the same program; our own entry is always brought up to date.
    if ((!there || !isOurEntry(path)) && entryServes(desktopId, program))
        return true;
    return writeIfDifferent(path, content, changed);
}

// Only an entry the association wrote goes.
bool dropEntry(const QString &path, bool &changed)
{
    // Missing files and foreign entries count as done.
    if (!QFileInfo::exists(path) || !isOurEntry(path))
        return true;
    return removeIfThere(path, changed);
}

// mimeapps.list with our type's entries set to wanted (desktop ids in order; empty = none) in
// the given group; other lines and other ids stay as they are.
QByteArray updateMimeApps(const QByteArray &old, const QStringList &defaults, const QStringList &added)
{
    const QByteArray type = QString::fromUtf16(kScriptMimeType).toUtf8();
    const QList<QByteArray> ours = {QString::fromUtf16(kRunDesktopId).toUtf8(),
                                    QString::fromUtf16(kEditDesktopId).toUtf8()};
    // A final empty piece from the closing newline is dropped here and the newline added again at
    // the end.
    QList<QByteArray> lines = old.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();

    auto apply = [&](const QByteArray &group, const QStringList &wanted) {
        qsizetype groupLine = -1, typeLine = -1;
        QByteArray current;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QByteArray t = lines[i].trimmed();
            // The scan stops at the first header after our group, so only the first matching group
            // is looked at.
            if (t.startsWith('[')) {
                if (groupLine >= 0)
                    break; // the group ended
                if (t == group)
                    groupLine = i;
                continue;
            }
            // The key may have spaces before '='; with several such lines the last one found is
            // the one rewritten.
            if (groupLine >= 0 && t.startsWith(type) && t.mid(type.size()).trimmed().startsWith('=')) {
                typeLine = i;
                current = t.mid(t.indexOf('=') + 1).trimmed();
            }
        }
        // Foreign ids keep their place; ours are put in front in the wanted order.
        QList<QByteArray> ids;
        for (const QString &w : wanted)
            ids.append(w.toUtf8());
        for (const QByteArray &id : current.split(';')) {
            const QByteArray t = id.trimmed();
            if (!t.isEmpty() && !ours.contains(t) && !ids.contains(t))
                ids.append(t);
        }
        // Nothing left: the type's line goes, the group header stays.
        if (ids.isEmpty()) {
            if (typeLine >= 0)
                lines.removeAt(typeLine);
            return;
        }
        const QByteArray line = type + '=' + ids.join(';') + ';';
        if (typeLine >= 0) {
            lines[typeLine] = line;
        } else if (groupLine >= 0) {
            // A missing key is added right below the group header.
            lines.insert(groupLine + 1, line);
        } else {
            // A missing group is added at the end, after a blank line.
            if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
                lines.append(QByteArray());
            lines.append(group);
            lines.append(line);
        }
    };
    // Defaults get the preferred program, Added Associations every wanted one.
    apply(QByteArrayLiteral("[Default Applications]"), defaults);
    apply(QByteArrayLiteral("[Added Associations]"), added);
    QByteArray out = lines.join('\n');
    if (!out.isEmpty())
        out += '\n';
    return out;
}

} // namespace

QString DesktopValue(const QString &value)
{
    QString out;
    for (const QChar c : value) {
        // Each backslash, newline, tab and CR becomes its two-character escape, as desktop entry
        // string values need.
        if (c == u'\\')
            out += QStringLiteral("\\\\");
        else if (c == u'\n')
            out += QStringLiteral("\\n");
        else if (c == u'\t')
            out += QStringLiteral("\\t");
        else if (c == u'\r')
            out += QStringLiteral("\\r");
        else
            out += c;
    }
    return out;
}

QString AssociatedRuntimePath(const QString &programDir)
{
    SearchContext search;
    search.programDir = programDir;
    QString path = ResolveFile(QStringLiteral("VelmoRun.EXE"), search);
    // Without a slash the result is only a file name, i.e. nothing was found: "VelmoRun.EXE"
    // becomes "VelmoRun" in programDir.
    if (!path.contains(u'/') && !path.contains(u'\\')) {
        // Not found: name the file looked for, as it is called here.
        if (path.endsWith(QStringLiteral(".EXE"), Qt::CaseInsensitive))
            path.chop(4);
        path = QDir(programDir).filePath(path);
    }
    // The path is made native and absolute, since registry commands and desktop entries are used
    // from any folder.
    return QDir::cleanPath(QFileInfo(NativePath(path)).absoluteFilePath());
}

QString AssociatedEditorPath(const QString &programDir, const QString &programName)
{
    // completeBaseName drops only the last suffix: "VelmoEd.exe" gives programDir/VelmoEd.
    return QDir(programDir).filePath(QFileInfo(programName).completeBaseName());
}

AssociationState ReadAssociation(const QString &registryFile)
{
    // An empty file name means the default registry store.
    RegistryStore store(registryFile.isEmpty() ? RegistryStore::DefaultPath() : registryFile);
    auto has = [&store](const QString &key) {
        const auto v = store.value(RegistryRootKey::ClassesRoot, key, QString());
        // A verb counts as registered only when its command holds non-empty text.
        return v && !RegistryStringText(v->data).isEmpty();
    };
    return {has(kTypeKey + QStringLiteral("\\Shell\\Open\\Command")),
            has(kTypeKey + QStringLiteral("\\Shell\\Edit\\Command"))};
}

bool WriteAssociation(const AssociationState &state, const AssociationPaths &paths, QStringList *failures)
{
    QStringList failed;
    // Each failing part is reported once, however many of its steps failed.
    auto note = [&failed](bool ok, const QString &what) {
        if (!ok && !failed.contains(what))
            failed.append(what);
    };

    // The registry store, as the stub and the runtime read it.
    {
        const QString registryPart = QStringLiteral("Registrierung");
        RegistryStore store(paths.registryFile.isEmpty() ? RegistryStore::DefaultPath() : paths.registryFile);
        const auto root = RegistryRootKey::ClassesRoot;
        auto set = [&](const QString &key, const QString &text) {
            note(store.setValue(root, key, RegistryValue{QString(), RegType::String, RegistryStringData(text)}),
                 registryPart);
        };
        // Whole trees, so nothing of an old registration stays below the keys.
        auto remove = [&](const QString &key) {
            if (store.keyExists(root, key))
                note(store.deleteTree(root, key), registryPart);
        };
        // Extension and type keys exist while either verb is wanted; with neither, both trees are
        // removed and nothing else needs doing.
        if (state.run || state.edit) {
            set(kExtensionKey, kTypeKey);
            set(kTypeKey, kTypeName);
            set(kTypeKey + QStringLiteral("\\DefaultIcon"), paths.runtime + QStringLiteral(",0"));
        } else {
            remove(kExtensionKey);
            remove(kTypeKey);
        }
        // The run verb uses Open; when only edit is wanted a leftover Open is removed.
        if (state.run) {
            set(kTypeKey + QStringLiteral("\\Shell\\Open"), QStringLiteral("&Ausführen"));
            set(kTypeKey + QStringLiteral("\\Shell\\Open\\Command"),
                quoted(paths.runtime) + u' ' + quoted(QStringLiteral("%1")));
        } else if (state.edit) {
            remove(kTypeKey + QStringLiteral("\\Shell\\Open"));
        }
        if (state.edit) {
            set(kTypeKey + QStringLiteral("\\Shell\\Edit"), QStringLiteral("&Bearbeiten"));
            set(kTypeKey + QStringLiteral("\\Shell\\Edit\\Command"),
                quoted(paths.editor) + u' ' + quoted(QStringLiteral("%1")) + QStringLiteral(" /E"));
        } else if (state.run) {
            remove(kTypeKey + QStringLiteral("\\Shell\\Edit"));
        }
    }

    // The desktop: MIME type, desktop entries, default application.
    const QString mimeRoot = dataHome() + QStringLiteral("/mime");
    const QString package = mimeRoot + QStringLiteral("/packages/velmo.xml");
    const QString applications = dataHome() + QStringLiteral("/applications");
    const QString runEntry = applications + u'/' + QString::fromUtf16(kRunDesktopId);
    const QString editEntry = applications + u'/' + QString::fromUtf16(kEditDesktopId);
    const QString desktopPart = QStringLiteral("Desktop-Einträge");
    bool mimeChanged = false, entriesChanged = false, listChanged = false;

    // The MIME package exists exactly while either verb is wanted.
    if (state.run || state.edit)
        note(writeIfDifferent(package, mimePackage(), mimeChanged), QStringLiteral("Dateityp"));
    else
        note(removeIfThere(package, mimeChanged), QStringLiteral("Dateityp"));
    if (state.run) {
        // %f is the desktop's placeholder for one local file.
        const QString exec = DesktopExecArgument(paths.runtime) + QStringLiteral(" %f");
        note(wantEntry(runEntry, QString::fromUtf16(kRunDesktopId), paths.runtime,
                       desktopEntry(QStringLiteral("Velmo-Laufzeitumgebung"), QStringLiteral("Velmo-Skript ausführen"),
                                    exec, QStringLiteral("velmo-run")),
                       entriesChanged),
             desktopPart);
    } else {
        note(dropEntry(runEntry, entriesChanged), desktopPart);
    }
    if (state.edit) {
        const QString exec = DesktopExecArgument(paths.editor) + QStringLiteral(" %f /E");
        note(wantEntry(editEntry, QString::fromUtf16(kEditDesktopId), paths.editor,
                       desktopEntry(QStringLiteral("Velmo-Editor"), QStringLiteral("Velmo-Skript bearbeiten"), exec,
                                    QStringLiteral("velmo-edit")),
                       entriesChanged),
             desktopPart);
    } else {
        note(dropEntry(editEntry, entriesChanged), desktopPart);
    }

    {
        const QString listPath = configHome() + QStringLiteral("/mimeapps.list");
        QByteArray old;
        QFile in(listPath);
        const bool existed = in.exists();
        if (existed && !in.open(QIODevice::ReadOnly)) {
            note(false, QStringLiteral("Standardprogramm"));
        } else {
            if (existed) {
                old = in.readAll();
                in.close();
            }
            QStringList defaults, added;
            // The run entry comes first, so it becomes the default whenever run is wanted;
            // otherwise the edit entry does.
            if (state.run)
                added.append(QString::fromUtf16(kRunDesktopId));
            if (state.edit)
                added.append(QString::fromUtf16(kEditDesktopId));
            if (!added.isEmpty())
                defaults.append(added.first());
            const QByteArray updated = updateMimeApps(old, defaults, added);
            // An unchanged list is not written, and no empty list is created where none existed.
            if (updated != old && !(updated.isEmpty() && !existed))
                note(writeIfDifferent(listPath, updated, listChanged), QStringLiteral("Standardprogramm"));
        }
    }

    // Also when only the compiled database got lost: that is what the desktop reads.
    if (mimeChanged || ((state.run || state.edit) && !typeCompiled(mimeRoot)))
        note(runTool(QStringLiteral("update-mime-database"), {mimeRoot}), QStringLiteral("Dateityp"));
    // The desktop database tool only runs when an entry file really changed and the folder exists.
    if (entriesChanged && QFileInfo::exists(applications))
        note(runTool(QStringLiteral("update-desktop-database"), {applications}), desktopPart);

    if (failures)
        *failures = failed;
    // True only when no part failed; failures gets the German part names.
    return failed.isEmpty();
}

AssociationCheck CheckAssociation(const AssociationPaths &paths)
{
    AssociationCheck check;
    check.registered = ReadAssociation(paths.registryFile);
    RegistryStore store(paths.registryFile.isEmpty() ? RegistryStore::DefaultPath() : paths.registryFile);
    auto command = [&store](const QString &verb) {
        const auto v = store.value(RegistryRootKey::ClassesRoot, kTypeKey + QStringLiteral("\\Shell\\") + verb
                                                                     + QStringLiteral("\\Command"),
                                   QString());
        return v ? RegistryStringText(v->data) : QString();
    };
    bool typeKnown = false;
    // The type counts as known when any data folder's compiled database lists it.
    for (const QString &dir : dataDirs())
        typeKnown = typeKnown || typeCompiled(dir + QStringLiteral("/mime"));
    const QString runId = QString::fromUtf16(kRunDesktopId), editId = QString::fromUtf16(kEditDesktopId);

    auto verify = [&](const QString &desktopId, const QString &program, const QString &expectedCommand,
                      const QString &verb, QStringList &missing) {
        // Each check adds its own reason, so one verb can collect several.
        if (command(verb) != expectedCommand)
            missing << QStringLiteral("Registrierung nennt ein anderes Programm");
        const std::optional<FileApplication> app = DesktopApplication(desktopId);
        if (!app)
            missing << QStringLiteral("Desktop-Eintrag fehlt");
        else if (!samePath(app->program, program))
            missing << QStringLiteral("Desktop-Eintrag startet ein anderes Programm");
        if (!typeKnown)
            missing << QStringLiteral("Dateityp nicht eingetragen");
    };
    const QString applications = dataHome() + QStringLiteral("/applications/");
    if (check.registered.run) {
        verify(runId, paths.runtime, quoted(paths.runtime) + u' ' + quoted(QStringLiteral("%1")),
               QStringLiteral("Open"), check.runMissing);
        // Only the run verb is expected to be the default program, matching what WriteAssociation
        // sets.
        if (DefaultApplication(QString::fromUtf16(kScriptMimeType)) != runId)
            check.runMissing << QStringLiteral("nicht als Standardprogramm eingetragen");
    } else {
        // An unregistered verb whose marked entry is still on the desktop is reported as a
        // leftover.
        check.runLeftovers = isOurEntry(applications + runId);
    }
    if (check.registered.edit) {
        verify(editId, paths.editor,
               quoted(paths.editor) + u' ' + quoted(QStringLiteral("%1")) + QStringLiteral(" /E"),
               QStringLiteral("Edit"), check.editMissing);
    } else {
        check.editLeftovers = isOurEntry(applications + editId);
    }
    return check;
}

} // namespace velmo
