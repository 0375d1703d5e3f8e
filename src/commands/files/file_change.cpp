// "Datei ändern": delete, rename, and set or clear the attributes of the files a pattern names.
#include "file_commands.h"

#include "platform/file_attributes.h"
#include "platform/file_ops.h"
#include "platform/system_error.h"
#include "script/params.h"
#include "script/paths.h"

namespace velmo {

namespace {

// The native path a new name stands for: its folder found as usual, the name as written.
QString nativeNewName(const QString &folder, const QString &newName, const DriveMap &drives)
{
    // A new name holding a separator carries its own folder; a bare name stays in the pattern's
    // folder. So a pattern in folder X with the new name "b.txt" gives X's native path plus
    // "b.txt".
    QString newFolder, name;
    if (newName.contains(u'\\') || newName.contains(u'/'))
        SplitPath(newName, newFolder, name);
    else
        newFolder = folder, name = newName;
    // An empty folder part means the current folder. A folder that NativePath cannot resolve gives
    // an empty result, which the caller turns into ENOENT.
    const QString base = newFolder.isEmpty() ? QStringLiteral(".") : NativePath(newFolder, drives);
    if (base.isEmpty())
        return {};
    return AddBackslash(base) + name;
}

} // namespace

void ExecDateiAendern(Interpreter &ip, Exec &exec)
{
    ip.clearError();
    QString pattern = exec.params;
    QString options;
    SplitOptions(pattern, options);
    if (pattern.isEmpty())
        return;
    // A pattern ending in a separator or ":" names a folder or drive rather than files, so it is
    // refused before any option is read.
    const QChar last = pattern.back();
    if (IsSeparator(last) || last == u':') {
        if (ip.state.ErrorDisplay)
            ip.messageBox(QStringLiteral("Ungültiger Quellname:\n") + pattern, QStringLiteral("Fehler"), Buttons::Ok,
                          Icon::Error);
        return;
    }

    int clearSum = 0, setSum = 0;
    bool remove = false, confirm = false;
    QString newName;
    QChar letter;
    QString value;
    int position = 0;
    // L removes and Q asks first. N renames. R, H, S and A clear an attribute; X, Y, Z and W set
    // the same four.
    while (NextOption(options, letter, value, position)) {
        int bit = 0;
        bool set = false;
        switch (letter.unicode()) {
        case u'L': remove = true; break;
        case u'Q': confirm = true; break;
        case u'N': newName = value; break;
        case u'R': bit = Attr::ReadOnly; break;
        case u'H': bit = Attr::Hidden; break;
        case u'S': bit = Attr::System; break;
        case u'A': bit = Attr::Archive; break;
        case u'X': bit = Attr::ReadOnly, set = true; break;
        case u'Y': bit = Attr::Hidden, set = true; break;
        case u'Z': bit = Attr::System, set = true; break;
        case u'W': bit = Attr::Archive, set = true; break;
        default: break;
        }
        // The sums build in option order. A set after a clear of the same bit cancels the clear,
        // so "RX" changes nothing. "XR" leaves the bit in both sums, and because clearing runs
        // after setting, the bit ends cleared.
        if (!set) {
            clearSum |= bit;
        } else if (clearSum & bit) {
            clearSum &= ~bit; // clear and set together leave the attribute as it is
        } else {
            setSum |= bit;
        }
    }

    if (remove && confirm
        && ip.messageBox(pattern + QStringLiteral("\nwirklich löschen?"), QStringLiteral("Löschen"), Buttons::YesNo,
                         Icon::Error)
               == Answer::No)
        return;

    const QList<QFileInfo> entries = ListEntries(pattern, ip.drives());
    // One new name for several matches would make the renames collide, so nothing is changed at
    // all.
    if (entries.size() >= 2 && !newName.isEmpty()) {
        if (ip.state.ErrorDisplay)
            ip.messageBox(QStringLiteral("Es können nicht mehrere Dateien den selben Namen bekommen!"),
                          QStringLiteral("Fehler"), Buttons::Ok, Icon::Error);
        return;
    }

    QString folder, name;
    SplitPath(pattern, folder, name);
    for (const QFileInfo &entry : entries) {
        const QString native = entry.filePath();
        const QString shown = folder + entry.fileName();
        // Each entry is tried again on Retry. Ignore moves on to the next entry and Abort stops
        // the run. Without error display a failure passes silently.
        for (;;) {
            int error = 0;
            if (remove) {
                // Removal does not depend on the bits here; they are cleared where it fails,
                // as they would have been before it.
                const bool isFolder = entry.isDir() && !entry.isSymLink();
                error = isFolder ? RemoveFolderNative(native) : RemoveFileNative(native);
                if (error && !entry.isSymLink())
                    WriteAttributes(native, Attr::Normal);
            } else if (!newName.isEmpty()) {
                const QString to = nativeNewName(folder, newName, ip.drives());
                // A link has no attributes of its own; clearing them would change its target.
                error = entry.isSymLink() ? 0 : WriteAttributes(native, Attr::Normal);
                if (!error)
                    error = to.isEmpty() ? ENOENT : RenameNoReplace(native, to);
            } else {
                // Setting runs before clearing, and each step reads the current bits again.
                // Attr::Folder is masked out of the value written back.
                if (setSum) {
                    const int current = ReadAttributes(native, &error);
                    if (current >= 0)
                        error = WriteAttributes(native, current | setSum);
                }
                if (!error && clearSum) {
                    const int current = ReadAttributes(native, &error);
                    if (current >= 0)
                        error = WriteAttributes(native, current & ~(Attr::Folder | clearSum));
                }
            }
            // Any failure ends the attempt with its errno, which is turned into the text of the
            // box.
            if (!error || !ip.state.ErrorDisplay)
                break;
            const int answer = ip.messageBox(shown + u'\n' + ErrorFromErrno(error).text,
                                             QStringLiteral("Fehler bei Dateimanipulation!"), Buttons::AbortRetryIgnore,
                                             Icon::Error);
            ip.clearError();
            if (answer == Answer::Abort) {
                ip.state.StopRequested = true;
                ip.noteFailure(2);
                return;
            }
            if (answer == Answer::Ignore)
                break;
        }
        // Messages go through after every entry, so a stop requested by an event handler ends the
        // command between files.
        ip.processEvents();
        if (ip.state.StopRequested)
            return;
    }
}

} // namespace velmo
