// The designers in the editor: "D&ialog einsetzen...", "Men&ü einsetzen..." and
// "S&tandarddialog einsetzen..." open them, and what the user confirms goes into the script.
#pragma once

#include "script/script.h"

#include <QVector>

namespace velmo {

class Beeper;
class DialogDesigner;
class Host;
class MainWindow;
class MenuDesigner;
class TemplateChooser;
struct EditorPaths;

// Registers the handlers of the three menu entries on the window.
void InstallDesigners(MainWindow &window, Host &host, Beeper &beeper, const EditorPaths &paths);

// The dialog designer on the selected block (or a new dialog), the editor hidden meanwhile.
DialogDesigner *OpenDialogDesigner(MainWindow &window, Host &host, Beeper &beeper, const EditorPaths &paths);

// The menu designer on the run of "Anzeige-Menü" lines around the current line (or a new menu).
MenuDesigner *OpenMenuDesigner(MainWindow &window, Host &host, Beeper &beeper);

// The chooser of the standard dialogs; null (after the message) when the template file is missing.
TemplateChooser *OpenTemplateChooser(MainWindow &window, Host &host, const EditorPaths &paths);

// Puts lines into the script: in place of first..first+count-1 as one undo step, or with
// count 0 before the current line (at the end when there is none). Selects them afterwards.
bool PutLinesIntoScript(MainWindow &window, Host &host, int first, int count, const QVector<ScriptLine> &lines);

} // namespace velmo
