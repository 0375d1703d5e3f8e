// "DDE senden": poke, execute and request to another program's DDE server, to this program's
// own one, or to the built-in Program Manager.
#pragma once

#include "interpreter/interpreter.h"

namespace velmo {

void ExecDdeSenden(Interpreter &interp, Exec &exec);

} // namespace velmo
