// VelmoEdit's start-up: the command line, the single-instance question, AUTORUN.VLM, and the
// run-only mode that runs a script the way VelmoRun does.
#pragma once

#include "runtime/runtime.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace velmo {

struct EditorStart {
    bool runOnly = false;  // a script without /E: run it, show no editor
    QString file;          // edit mode: the script to open (absolute), empty = the last one
    RunArguments run;      // switches, script file and parameters as the runtime reads them
};

// programFolder: where "AUTORUN.VLM" is looked for (case-blind); callerFolder: what relative
// script names mean.
EditorStart ParseEditorArguments(const QStringList &args, const QString &programFolder, const QString &callerFolder);

class Beeper;
class Host;
class MainWindow;
struct EditorPaths;

// What the program adds to the editor's window from libraries above this one (the designers).
using EditorExtension = std::function<void(MainWindow &, Host &, Beeper &, const EditorPaths &)>;

// The whole program; main() hands over argc, argv and the window's extensions.
int VelmoEditMain(int argc, char **argv, const EditorExtension &extend = {});

} // namespace velmo
