// "Externe Funktion": a label of a macro script, or JavaScript or VBScript code.
#pragma once

#include "interpreter/interpreter.h"

namespace velmo {

void ExecExterneFunktion(Interpreter &ip, Exec &exec);

// Runs code in the language of `kind` ('J' or 'V'): code of several lines is added (its top
// level runs) and then the procedure `name` ("Main" when empty) when the code has it as a Sub;
// one line is one statement. Errors are shown; returns the error's line, or 0.
int RunScriptHost(Interpreter &ip, QChar kind, const QString &code, const QString &name);

} // namespace velmo
