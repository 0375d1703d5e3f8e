// "Windows-Ende": shut down, restart, log off, stand-by or hibernate, after an optional question.
#pragma once

#include "interpreter/interpreter.h"

namespace velmo {

void ExecWindowsEnde(Interpreter &ip, Exec &exec);

} // namespace velmo
