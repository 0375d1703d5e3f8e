// "Startmenü-Eintrag" on the built-in Program Manager: a group is a merged menu file with its
// directory entry, an item a desktop entry "velmo-<group>-<n>.desktop" the menu lists by name.
#include "start_menu.h"

#include "start_menu_groups.h"

#include "platform/file_ops.h"
#include "platform/shell_association.h"
#include "script/params.h"
#include "script/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>

namespace velmo {

namespace {

const QString kSep = QStringLiteral("|");

// Success only when CommitFile returns 0.
bool writeAtomically(const QString &path, const QByteArray &bytes)
{
    return CommitFile(path, bytes) == 0;
}

// Values of type string and localestring: nothing in them may end the line.
QString escapeValue(const QString &text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\\')
            out += QStringLiteral("\\\\");
        else if (c == u'\n')
            out += QStringLiteral("\\n");
        else if (c == u'\r')
            out += QStringLiteral("\\r");
        else if (c == u'\t')
            out += QStringLiteral("\\t");
        else if (c == u' ' && i == 0)
            out += QStringLiteral("\\s");
        else if (c.unicode() < 0x20)
            out += u' ';
        else
            out += c;
    }
    return out;
}

QString unescapeValue(const QString &text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\\' || i + 1 >= text.size()) {
            out += text[i];
            continue;
        }
        const QChar c = text[++i];
        out += c == u'n' ? QChar(u'\n') : c == u'r' ? QChar(u'\r') : c == u't' ? QChar(u'\t') : c == u's' ? QChar(u' ') : c;
    }
    return out;
}

QString xmlEscaped(const QString &text) { return text.toHtmlEscaped(); }

// Blanks outside double quotes separate the arguments; the quotes go.
QStringList splitCommandLine(const QString &line)
{
    QStringList args;
    QString current;
    // any records that a quote was seen, so "" yields an empty argument rather than nothing.
    bool quoted = false, any = false;
    for (const QChar c : line) {
        if (c == u'"') {
            quoted = !quoted;
            any = true;
        } else if ((c == u' ' || c == u'\t') && !quoted) {
            if (any || !current.isEmpty())
                args << current;
            current.clear();
            any = false;
        } else {
            // Quotes toggle mid-word too: a"b c"d is one argument, ab cd.
            current += c;
        }
    }
    if (any || !current.isEmpty())
        args << current;
    return args;
}

// Checks every file in the merged menus folder. It returns the name as stored, so a request
// differing only in case finds the existing spelling.
std::optional<QString> existingGroup(const QString &group)
{
    const QStringList menus = QDir(MergedMenusFolder()).entryList(QDir::Files);
    for (const QString &file : menus) {
        const auto name = GroupFromMenuFile(file);
        if (name && name->compare(group, Qt::CaseInsensitive) == 0)
            return *name;
    }
    return std::nullopt;
}

QString entryPrefix(const QString &group) { return GroupFileStem(group) + u'-'; }

// The entries' numbers with their files.
QList<std::pair<int, QString>> numberedEntries(const QString &group)
{
    QList<std::pair<int, QString>> found;
    const QString prefix = entryPrefix(group);
    const QString suffix = QStringLiteral(".desktop");
    const QDir apps(ApplicationsFolder());
    for (const QString &file : apps.entryList(QDir::Files)) {
        if (!file.startsWith(prefix) || !file.endsWith(suffix))
            continue;
        const QString digits = file.mid(prefix.size(), file.size() - prefix.size() - suffix.size());
        bool ok = false;
        const int n = digits.toInt(&ok);
        // Only canonical positive numbers count. A file with "3" counts, but "03", "0" or "3a" do
        // not, so leading zeros cannot create a second entry with the same number.
        if (ok && n > 0 && digits == QString::number(n))
            found.append({n, apps.filePath(file)});
    }
    // Pairs sort by number, then path, so last() holds the highest number.
    std::sort(found.begin(), found.end());
    return found;
}

// Rebuilds the whole menu from the entries on disk, so it must run after any entry is added or
// removed.
bool writeMenu(const QString &group)
{
    const QString stem = GroupFileStem(group);
    QString xml = QStringLiteral("<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
                                 " \"http://www.freedesktop.org/standards/menu-spec/1.0/menu.dtd\">\n"
                                 "<!-- Written by Velmo (\"Startmenü-Eintrag\"). -->\n"
                                 "<Menu>\n  <Name>Applications</Name>\n  <Menu>\n");
    // The stem is used twice, giving the submenu and its .directory file the same name.
    xml += QStringLiteral("    <Name>%1</Name>\n    <Directory>%1.directory</Directory>\n    <Include>\n")
               .arg(xmlEscaped(stem));
    for (const auto &entry : numberedEntries(group))
        xml += QStringLiteral("      <Filename>%1</Filename>\n").arg(xmlEscaped(QFileInfo(entry.second).fileName()));
    xml += QStringLiteral("    </Include>\n  </Menu>\n</Menu>\n");
    return writeAtomically(MergedMenusFolder() + u'/' + stem + QStringLiteral(".menu"), xml.toUtf8());
}

// Reads only the Name key of the [Desktop Entry] group. Localised Name[xx] keys do not match,
// since "=" does not follow Name directly.
QString entryName(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    bool inMain = false;
    for (const QByteArray &raw : f.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        // Any later group header ends the main group, so a Name in another group is not taken.
        if (line.startsWith(u'['))
            inMain = line == QLatin1String("[Desktop Entry]");
        else if (inMain && line.startsWith(QLatin1String("Name=")))
            return unescapeValue(line.mid(5));
    }
    return QString();
}

// Exec and working folder for a command line: a program found from the script's folders by
// its full path, a document through the desktop's opener, anything else as written.
std::pair<QString, QString> execFor(const QString &commandLine, const SearchContext &context)
{
    QStringList args = splitCommandLine(commandLine);
    // A blank command line gives an empty exec, which AddItem treats as failure.
    if (args.isEmpty())
        return {};
    QString program = args.takeFirst();
    QString folder;
    const QString found = ResolveFile(program, context);
    const QFileInfo info(found.isEmpty() ? QString() : NativePath(found, DrivesOf(context)));
    if (!found.isEmpty() && info.isFile()) {
        folder = info.absolutePath();
        // An executable is written with its absolute path. Any other file becomes the first
        // argument of xdg-open, whose full path is used when it is found.
        if (info.isExecutable()) {
            program = info.absoluteFilePath();
        } else {
            args.prepend(info.absoluteFilePath());
            program = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
            if (program.isEmpty())
                program = QStringLiteral("xdg-open");
        }
    } else {
        // For a name not resolved to a file, a .EXE, .COM or .BAT ending is dropped when the bare
        // name is on the search path: notepad.exe becomes notepad if notepad is found. Only the
        // first matching ending is tried.
        for (const char *ext : {".EXE", ".COM", ".BAT"}) {
            if (program.endsWith(QLatin1String(ext), Qt::CaseInsensitive)) {
                const QString bare = program.left(program.size() - 4);
                if (!QStandardPaths::findExecutable(bare).isEmpty())
                    program = bare;
                break;
            }
        }
    }
    // Each word is quoted for the Exec key on its own, so blanks inside a word stay inside it.
    QString exec = DesktopExecArgument(program);
    for (const QString &arg : std::as_const(args))
        exec += u' ' + DesktopExecArgument(arg);
    return {exec, folder};
}

} // namespace

namespace Progman {

bool Connect()
{
    // Creates each of the three folders if needed. It fails when any of them cannot be made or is
    // not a writable directory.
    for (const QString &folder : {ApplicationsFolder(), MergedMenusFolder(), DesktopDirectoriesFolder()}) {
        if (!QDir().mkpath(folder))
            return false;
        const QFileInfo info(folder);
        if (!info.isDir() || !info.isWritable())
            return false;
    }
    return true;
}

QString ActiveGroup(const Session &session) { return session.activeGroup; }

bool CreateGroup(Session &session, const QString &group)
{
    if (group.isEmpty())
        return false;
    // An existing group is only selected, with its stored spelling; no file is rewritten.
    if (const auto existing = existingGroup(group)) {
        session.activeGroup = *existing;
        return true;
    }
    const QString stem = GroupFileStem(group);
    const QString directory = QStringLiteral("[Desktop Entry]\nType=Directory\nName=%1\n").arg(escapeValue(group));
    // The directory file is written before the menu. If the menu fails, the directory file stays
    // and the active group is left as it was.
    if (!writeAtomically(DesktopDirectoriesFolder() + u'/' + stem + QStringLiteral(".directory"), directory.toUtf8())
        || !writeMenu(group))
        return false;
    session.activeGroup = group;
    return true;
}

// Behaves exactly like CreateGroup, so showing a missing group creates it.
bool ShowGroup(Session &session, const QString &group) { return CreateGroup(session, group); }

bool DeleteGroup(Session &session, const QString &group)
{
    const auto existing = existingGroup(group);
    if (!existing)
        return false;
    bool ok = true;
    // Every entry removal is tried even after one fails, because the remove call stands left of &&
    // and so always runs.
    for (const auto &entry : numberedEntries(*existing))
        ok = QFile::remove(entry.second) && ok;
    const QString stem = GroupFileStem(*existing);
    // The directory file's removal does not count toward the result; the menu file's does.
    QFile::remove(DesktopDirectoriesFolder() + u'/' + stem + QStringLiteral(".directory"));
    ok = QFile::remove(MergedMenusFolder() + u'/' + stem + QStringLiteral(".menu")) && ok;
    // The active group is cleared only when it names the deleted group, so later items cannot go
    // into a group that no longer exists.
    if (session.activeGroup.compare(*existing, Qt::CaseInsensitive) == 0)
        session.activeGroup.clear();
    return ok;
}

// Removes every entry whose Name matches text case-blind, then rewrites the menu. It gives false
// when nothing was removed, which ProgmanExecute then treats as a failed command.
bool ReplaceItem(const Session &session, const QString &text)
{
    if (session.activeGroup.isEmpty() || text.isEmpty() || !existingGroup(session.activeGroup))
        return false;
    bool removed = false;
    for (const auto &entry : numberedEntries(session.activeGroup)) {
        if (entryName(entry.second).compare(text, Qt::CaseInsensitive) == 0)
            removed = QFile::remove(entry.second) || removed;
    }
    return removed && writeMenu(session.activeGroup);
}

bool AddItem(const Session &session, const QString &commandLine, const QString &text,
             const SearchContext &context)
{
    if (session.activeGroup.isEmpty() || !existingGroup(session.activeGroup))
        return false;
    const auto [exec, folder] = execFor(commandLine, context);
    if (exec.isEmpty())
        return false;
    QString name = text;
    if (name.isEmpty()) {
        QString f, base;
        // Without a text, the name is the program's last path part without its last extension:
        // "setup.v2.exe" gives "setup.v2".
        SplitPath(splitCommandLine(commandLine).value(0), f, base);
        name = QFileInfo(base).completeBaseName();
    }
    const auto entries = numberedEntries(session.activeGroup);
    // A new entry takes one more than the highest number present, so gaps are not reused: with 1
    // and 3 present, the next is 4.
    const int n = entries.isEmpty() ? 1 : entries.last().first + 1;
    QString entry = QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2\n")
                        .arg(escapeValue(name), escapeValue(exec));
    if (!folder.isEmpty())
        entry += QStringLiteral("Path=%1\n").arg(escapeValue(folder));
    const QString path = ApplicationsFolder() + u'/' + entryPrefix(session.activeGroup) + QString::number(n)
                         + QStringLiteral(".desktop");
    // The entry is written before the menu, because writeMenu lists only the entries it finds on
    // disk.
    return writeAtomically(path, entry.toUtf8()) && writeMenu(session.activeGroup);
}

// Entry file paths of an existing group in number order. An unknown group gives an empty list.
QStringList GroupEntries(const QString &group)
{
    QStringList files;
    if (const auto existing = existingGroup(group)) {
        for (const auto &entry : numberedEntries(*existing))
            files << entry.second;
    }
    return files;
}

} // namespace Progman

void ExecStartmenueEintrag(Interpreter &interp, Exec &exec)
{
    QString rest = exec.params;
    QString file, text, group, groupFile, options;
    // The fields are file, text and group. The rest holds the group file and the options.
    TakeFirst(rest, file, kSep);
    TakeFirst(rest, text, kSep);
    TakeFirst(rest, group, kSep);
    groupFile = rest;
    SplitFirst(groupFile, options, kSep);
    const bool deleteGroup = options.contains(u'G');
    Progman::Session &session = interp.extension<Progman::Session>();

    // Without usable folders nothing else is tried.
    if (!Progman::Connect()) {
        interp.messageBox(QStringLiteral("Eintrag im Startmenü kann nicht erstellt werden!"), QStringLiteral("Fehler"),
                          Buttons::Ok, Icon::Warning);
        return;
    }
    // The group file only says that the group is to be created; menus need none.
    if (!groupFile.isEmpty() || deleteGroup) {
        // The results of the group steps are not checked. G deletes the group, a group file
        // without G creates or selects it, and a bare group name is selected through ShowGroup,
        // which also creates a missing group.
        if (deleteGroup)
            Progman::DeleteGroup(session, group);
        else
            Progman::CreateGroup(session, group);
    } else if (!group.isEmpty()) {
        Progman::ShowGroup(session, group);
    }
    // After a group is deleted no item is added.
    if (deleteGroup)
        return;
    PointerGuard busy(interp.host(), Pointer::Busy);
    // Entries with the same name are removed first, so repeating the command replaces the entry
    // instead of duplicating it.
    Progman::ReplaceItem(session, text);
    // Creating is the default: only I leaves the entry removed.
    if (!options.contains(u'I'))
        Progman::AddItem(session, file, text, interp.searchContext());
}

} // namespace velmo
