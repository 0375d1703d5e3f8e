// "Reg. lesen" and "Reg. schreiben": values of the registry store.
#pragma once

#include "interpreter/interpreter.h"
#include "platform/registry_store.h"

namespace velmo {

// The root named by a prefix of the key ("HCU\", compared case-blind; removed from the key),
// else by the option letter R U M S C D; anything else is the classes root.
RegistryRootKey RegistryRoot(const QString &letter, QString &key);

void ExecRegLesen(Interpreter &interp, Exec &exec);
void ExecRegSchreiben(Interpreter &interp, Exec &exec);

} // namespace velmo
