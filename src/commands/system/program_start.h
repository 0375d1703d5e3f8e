// "Starte": start a program or open a document, optionally waiting for it to end.
#pragma once

#include "interpreter/interpreter.h"

namespace velmo {

// Show state of the options: 6/2 minimised, 3 maximised, 4/5 normal (2 and 5 with focus).
int ShowStateOf(const QString &options);

// After a failed start the user may stop the run or try the line again.
void ExecStarte(Interpreter &ip, Exec &exec);

} // namespace velmo
