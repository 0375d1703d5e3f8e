// "INI lesen" and "INI schreiben" on the profile functions; failures are silent.
#include "ini_file.h"

#include "platform/private_profile.h"
#include "script/params.h"
#include "script/paths.h"

#include <QDir>

namespace velmo {

namespace {

const QString kSep = QStringLiteral("|");

QString sectionOrDefault(const QString &section)
{
    // An empty section name becomes "Einstellungen" for reading, writing and deleting alike.
    return section.isEmpty() ? QStringLiteral("Einstellungen") : section;
}

bool hasFolder(const QString &name)
{
    // Any slash or backslash counts as a folder, so "sub\a.ini" is not placed in the Windows
    // folder.
    return IsAbsolutePath(name) || name.contains(u'\\') || name.contains(u'/');
}

} // namespace

QString IniFilePath(const QString &name, const DriveMap &drives)
{
    QString file = name.isEmpty() ? QStringLiteral("Velmo.INI") : name;
    QString folder, base;
    SplitPath(file, folder, base);
    // For example, "Setup" becomes "Setup.INI" in the Windows folder, while "C:\x\Setup.cfg" stays
    // as it is.
    if (!base.contains(u'.'))
        file += QStringLiteral(".INI");
    if (!hasFolder(file))
        return NativePath(WindowsFolder() + file, drives);
    return NativePath(file, drives);
}

void ExecIniLesen(Interpreter &interp, Exec &exec)
{
    QString rest = exec.params;
    QString name;
    // The result variable is split off first; whatever is left after file, section and entry is
    // the default value.
    SplitResultVariable(rest, name);
    name = TrimBlanks(name);
    QString file, section, entry;
    TakeFirst(rest, file, kSep);
    TakeFirst(rest, section, kSep);
    TakeFirst(rest, entry, kSep);
    const QString path = IniFilePath(file, interp.drives());
    // When the drive is unmapped, the variable gets the default value, cut to kProfileValueLimit.
    const QString value = path.isEmpty() ? rest.left(kProfileValueLimit)
                                         : GetProfileString(path, sectionOrDefault(section), entry, rest);
    interp.SetVariable(name, value);
}

void ExecIniSchreiben(Interpreter &ip, Exec &exec)
{
    QString rest = exec.params;
    QString file, section, entry, options;
    TakeFirst(rest, file, kSep);
    TakeFirst(rest, section, kSep);
    TakeFirst(rest, entry, kSep);
    SplitFirst(rest, options, kSep);
    const QString path = IniFilePath(file, ip.drives());
    if (path.isEmpty())
        return;
    section = sectionOrDefault(section);
    // A wins over E; without either option, the remaining text is written as the entry's value.
    if (options.contains(u'A')) {
        DeleteProfileSection(path, section);
    } else if (options.contains(u'E')) {
        DeleteProfileEntry(path, section, entry);
    } else {
        // The Windows folder is always there for the profile functions; here it may be new.
        if (!hasFolder(file.isEmpty() ? QStringLiteral("Velmo.INI") : file))
            QDir().mkpath(WindowsFolder());
        WriteProfileString(path, section, entry, rest);
    }
}

} // namespace velmo
