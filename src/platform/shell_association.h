// The program the desktop opens a file with: its MIME type, the default application of the
// freedesktop.org "mimeapps.list" files (through xdg-mime where it is installed), and the
// program named by that application's desktop file.
#pragma once

#include <QString>

namespace velmo {

// Absolute path of the program associated with an existing native file; empty when none.
QString ProgramForFile(const QString &nativeFile);

// Desktop file id ("org.gnome.gedit.desktop") of the default application for a MIME type.
QString DefaultApplication(const QString &mimeType);

} // namespace velmo
