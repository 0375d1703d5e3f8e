// Lists the start-menu groups from the XDG folders.
#include "start_menu_groups.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace velmo {

namespace {

QString xdgBase(const char *variable, const QString &fallback)
{
    const QString base = qEnvironmentVariable(variable);
    // The XDG rules ignore relative values.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        return QDir::homePath() + fallback;
    return QDir::cleanPath(base);
}

const QString kMenuPrefix = QStringLiteral("velmo-");
const QString kMenuSuffix = QStringLiteral(".menu");

// Entries of a folder; false when it exists but cannot be listed.
bool listFolder(const QString &path, QDir::Filters filters, QStringList &names)
{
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

std::optional<QStringList> StartMenuGroups()
{
    QStringList folders, menus;
    if (!listFolder(ApplicationsFolder(), QDir::Dirs, folders) || !listFolder(MergedMenusFolder(), QDir::Files, menus))
        return std::nullopt;

    QStringList groups;
    const auto add = [&groups](const QString &name) {
        if (!name.isEmpty() && !groups.contains(name, Qt::CaseInsensitive))
            groups << name;
    };
    for (const QString &name : folders)
        add(name);
    for (const QString &file : menus) {
        if (file.size() > kMenuPrefix.size() + kMenuSuffix.size() && file.startsWith(kMenuPrefix, Qt::CaseInsensitive)
            && file.endsWith(kMenuSuffix, Qt::CaseInsensitive))
            add(file.mid(kMenuPrefix.size(), file.size() - kMenuPrefix.size() - kMenuSuffix.size()));
    }
    std::sort(groups.begin(), groups.end(),
              [](const QString &a, const QString &b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
    return groups;
}

} // namespace velmo
