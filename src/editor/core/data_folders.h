// Where an installed editor finds its shipped data (translation list, example scripts).
#pragma once

#include <QString>
#include <QStringList>

namespace velmo {

// The install data folders, most specific first: the one that belongs to the program's own
// folder (share/velmo beside bin), the one of the configured prefix, then the usual system ones.
// Only folders that exist.
QStringList InstalledDataFolders(const QString &programDir);

// $XDG_DATA_HOME/velmo (default ~/.local/share/velmo), whether it exists or not.
QString UserDataFolder();

} // namespace velmo
