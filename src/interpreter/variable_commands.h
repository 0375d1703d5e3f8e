// Executors of the commands that work on variables directly: "Setze" and "Variablen".
#pragma once

#include "interpreter.h"

namespace velmo {

// "Setze": receives its parameters unexpanded and expands them itself.
void ExecSetze(Interpreter &ip, Exec &exec);
// Splits the parameters of a "Setze" line once, as ExecSetze would before every run.
void PrepareSetze(PreparedLine &prepared, const QString &params);
// "Variablen": delete, save, restore and swap variables.
void ExecVariablen(Interpreter &ip, Exec &exec);

} // namespace velmo
