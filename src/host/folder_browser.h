// The system's folder browser with a file test, shared by the widget host and PathDlg.
#pragma once

#include "platform/host.h"

#include <QString>

class QWidget;

namespace velmo {

// The system's folder browser owned by owner; a non-empty fileTest ("*.vlm") lets only folders
// with a matching file be chosen. Empty when nothing was chosen.
QString BrowseForFolder(QWidget *owner, const QString &startFolder, const QString &fileTest, const QString &prompt,
                        const DriveLetters &drives = {});

} // namespace velmo
