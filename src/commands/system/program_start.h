// "Starte": start a program or open a document, optionally waiting for it to end.
#pragma once

#include "interpreter/interpreter.h"

namespace velmo {

// Show state of the options: 6/2 minimised, 3 maximised, 4/5 normal (2 and 5 with focus).
int ShowStateOf(const QString &options);

// Sets exec.result: 0 go on, 3 stop the run, 4 run the line again.
void ExecStarte(Interpreter &ip, Exec &exec);

} // namespace velmo
