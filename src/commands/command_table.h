// The one table that maps every command code to its executor.
#pragma once

#include "interpreter/interpreter.h"

namespace velmo {

// Every executor the programs link; codes whose command is not built yet stay empty.
CommandTable FullCommandTable();

} // namespace velmo
