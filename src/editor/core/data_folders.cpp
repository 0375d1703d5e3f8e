// Install data folders of the editor.
#include "data_folders.h"

#include <QDir>
#include <QFileInfo>

#ifndef VELMO_DATA_FROM_BIN
#define VELMO_DATA_FROM_BIN "../share/velmo"
#endif
#ifndef VELMO_INSTALL_DATA
#define VELMO_INSTALL_DATA "/usr/local/share/velmo"
#endif

namespace velmo {

QStringList InstalledDataFolders(const QString &programDir)
{
    QStringList candidates;
    if (!programDir.isEmpty())
        candidates << QDir::cleanPath(QDir(programDir).filePath(QStringLiteral(VELMO_DATA_FROM_BIN)));
    candidates << QDir::cleanPath(QStringLiteral(VELMO_INSTALL_DATA)) << QStringLiteral("/usr/local/share/velmo")
               << QStringLiteral("/usr/share/velmo");
    QStringList folders;
    for (const QString &c : std::as_const(candidates))
        if (!folders.contains(c) && QFileInfo(c).isDir())
            folders << c;
    return folders;
}

QString UserDataFolder()
{
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    // An unset or relative XDG_DATA_HOME is ignored and the usual default under the home folder is
    // used.
    if (data.isEmpty() || !QDir::isAbsolutePath(data))
        data = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(data + QStringLiteral("/velmo"));
}

} // namespace velmo
