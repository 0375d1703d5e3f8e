// The program the desktop opens a file with: the file's MIME type (and the types it derives
// from), the freedesktop.org MIME-applications rules over mimeapps.list and mimeinfo.cache, and
// the program of the chosen application's desktop file. One lookup serves [ProgrammFür] and
// "Starte" (process_start.h).
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace velmo {

struct FileApplication {
    QString desktopId;     // "org.gnome.gedit.desktop"
    QString desktopFile;   // where that desktop file was found
    QString program;       // absolute path of the Exec line's program
    QStringList arguments; // the Exec line's fixed arguments, file field codes dropped
};

// The application for an existing native file or folder; none when the file does not exist or
// no usable application is associated with its type.
//
// Order, for the type, its aliases and then the types it derives from: first the "Default
// Applications" of the mimeapps.list files (XDG_CONFIG_HOME, XDG_CONFIG_DIRS, then the
// applications folders of XDG_DATA_HOME and XDG_DATA_DIRS, each desktop-specific list of
// XDG_CURRENT_DESKTOP before the plain one); then, type by type, their "Added Associations"
// followed by the mimeinfo.cache files of the data folders, less what a list of higher
// precedence names under "Removed Associations". An application counts only when its desktop
// file is found in a data folder, is not hidden, and its TryExec and Exec programs exist.
std::optional<FileApplication> ApplicationForFile(const QString &nativeFile);

// Absolute path of the program associated with an existing native file; empty when none.
QString ProgramForFile(const QString &nativeFile);

// Desktop file id ("org.gnome.gedit.desktop") of the application for a MIME type itself (its
// parent types are not asked); empty when none.
QString DefaultApplication(const QString &mimeType);

// The application a desktop file id stands for: the first data folder holding the id decides;
// none when that entry is hidden or its program is missing.
std::optional<FileApplication> DesktopApplication(const QString &desktopId);

// One argument of a desktop entry's Exec line: quoted when it holds a reserved character,
// "%" doubled as every field code starts with it.
QString DesktopExecArgument(const QString &argument);

} // namespace velmo
