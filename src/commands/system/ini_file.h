// "INI lesen" and "INI schreiben".
#pragma once

#include "interpreter/interpreter.h"

namespace velmo {

// The native path of an INI file as the commands name it: empty -> "Velmo.INI", a name without
// "." gets ".INI", a name without folder lies in the Windows folder. Empty for unmapped drives.
QString IniFilePath(const QString &name, const DriveMap &drives = DriveMap::standard());

void ExecIniLesen(Interpreter &interp, Exec &exec);
void ExecIniSchreiben(Interpreter &interp, Exec &exec);

} // namespace velmo
