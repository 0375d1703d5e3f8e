// The start-menu groups as the built-in Program Manager sees them: folders under the user's
// applications folder and the menus that Velmo merges into the desktop's menu.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace velmo {

// $XDG_DATA_HOME/applications and $XDG_CONFIG_HOME/menus/applications-merged, without a
// trailing separator.
QString ApplicationsFolder();
QString MergedMenusFolder();

// Group names, sorted without regard to case and without duplicates; nullopt when a place
// that exists cannot be read.
std::optional<QStringList> StartMenuGroups();

} // namespace velmo
