// Lists the start-menu groups from the XDG folders.
#include "start_menu_groups.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace velmo {

namespace {

// Returns the folder named by the environment variable, or the home folder plus the fallback when
// the variable is unset, empty or relative; with XDG_DATA_HOME unset, "/.local/share" becomes
// "<home>/.local/share".
QString xdgBase(const char *variable, const QString &fallback)
{
    const QString base = qEnvironmentVariable(variable);
    // The XDG rules ignore relative values.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        return QDir::homePath() + fallback;
    // cleanPath drops doubled and trailing separators, so "/data//" turns into "/data" and the
    // suffixes appended by the callers never produce "//".
    return QDir::cleanPath(base);
}

const QString kMenuPrefix = QStringLiteral("velmo-");
const QString kMenuSuffix = QStringLiteral(".menu");

// Entries of a folder; false when it exists but cannot be listed.
bool listFolder(const QString &path, QDir::Filters filters, QStringList &names)
{
    // A folder that does not exist counts as listed and empty, and names is left as it was; only a
    // place that exists but is not a readable, searchable folder fails.
    const QFileInfo info(path);
    if (!info.exists())
        return true;
    if (!info.isDir() || !info.isReadable() || !info.isExecutable())
        return false;
    names = QDir(path).entryList(filters | QDir::NoDotAndDotDot, QDir::Name);
    return true;
}

} // namespace

QString ApplicationsFolder() { return xdgBase("XDG_DATA_HOME", QStringLiteral("/.local/share")) + QStringLiteral("/applications"); }

QString MergedMenusFolder()
{
    return xdgBase("XDG_CONFIG_HOME", QStringLiteral("/.config")) + QStringLiteral("/menus/applications-merged");
}

QString DesktopDirectoriesFolder()
{
    return xdgBase("XDG_DATA_HOME", QStringLiteral("/.local/share")) + QStringLiteral("/desktop-directories");
}

// Escaping "%" as well as "/" keeps decoding unambiguous: "A/B" gives "velmo-A%2FB" and "50%"
// gives "velmo-50%25".
QString GroupFileStem(const QString &group)
{
    QString stem = kMenuPrefix;
    for (const QChar c : group) {
        if (c == u'%' || c == u'/' || c.unicode() < 0x20 || c.unicode() == 0x7F)
            stem += QString::asprintf("%%%02X", c.unicode());
        else
            stem += c;
    }
    return stem;
}

std::optional<QString> GroupFromMenuFile(const QString &file)
{
    // Requiring more than prefix plus suffix rejects "velmo-.menu", which would give an empty
    // group; both ends are matched without regard to case.
    if (file.size() <= kMenuPrefix.size() + kMenuSuffix.size() || !file.startsWith(kMenuPrefix, Qt::CaseInsensitive)
        || !file.endsWith(kMenuSuffix, Qt::CaseInsensitive))
        return std::nullopt;
    const QString encoded = file.mid(kMenuPrefix.size(), file.size() - kMenuPrefix.size() - kMenuSuffix.size());
    QString group;
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        bool ok = false;
        // A "%" decodes only when two characters follow it and they read as hex; for "A%2FB" the
        // "2F" gives "/" and i skips past both digits, while "%G1" stays literal text.
        const uint code = encoded[i] == u'%' && i + 2 < encoded.size() ? encoded.mid(i + 1, 2).toUInt(&ok, 16) : 0;
        if (ok) {
            group += QChar(char16_t(code));
            i += 2;
        } else {
            group += encoded[i];
        }
    }
    return group;
}

std::optional<QStringList> StartMenuGroups()
{
    QStringList folders, menus;
    if (!listFolder(ApplicationsFolder(), QDir::Dirs, folders) || !listFolder(MergedMenusFolder(), QDir::Files, menus))
        return std::nullopt;

    QStringList groups;
    // Folder names are added before menu names, so when both exist in different case the folder's
    // spelling is kept.
    const auto add = [&groups](const QString &name) {
        if (!name.isEmpty() && !groups.contains(name, Qt::CaseInsensitive))
            groups << name;
    };
    for (const QString &name : folders)
        add(name);
    for (const QString &file : menus) {
        if (const auto group = GroupFromMenuFile(file))
            add(*group);
    }
    std::sort(groups.begin(), groups.end(),
              [](const QString &a, const QString &b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
    return groups;
}

} // namespace velmo
