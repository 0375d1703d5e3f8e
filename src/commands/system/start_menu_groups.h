// The start-menu groups as the built-in Program Manager sees them: folders under the user's
// applications folder and the menus that Velmo merges into the desktop's menu.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace velmo {

// $XDG_DATA_HOME/applications, $XDG_CONFIG_HOME/menus/applications-merged and
// $XDG_DATA_HOME/desktop-directories, without a trailing separator.
QString ApplicationsFolder();
QString MergedMenusFolder();
QString DesktopDirectoriesFolder();

// "velmo-" + the group name with "%", "/" and control characters written as %XX: the stem of
// the group's .menu and .directory files and the start of its entries' file names.
QString GroupFileStem(const QString &group);
// The group a "velmo-<group>.menu" file belongs to; nullopt for other files.
std::optional<QString> GroupFromMenuFile(const QString &fileName);

// Group names, sorted without regard to case and without duplicates; nullopt when a place
// that exists cannot be read.
std::optional<QStringList> StartMenuGroups();

} // namespace velmo
