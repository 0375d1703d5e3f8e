// "Tasten": the key-sequence language (+ ^ % ~, groups, braces, counts) and its executor.
#pragma once

#include "interpreter/interpreter.h"
#include "platform/desktop_control.h"

namespace velmo {

// Turns a key sequence into key events; false when the sequence is malformed (nothing is
// to be sent then).
bool ParseKeySequence(const QString &text, QList<KeyEvent> &events);

void ExecTasten(Interpreter &ip, Exec &exec);

} // namespace velmo
