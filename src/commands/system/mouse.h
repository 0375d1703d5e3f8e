// "Mauszeiger": pointer shape, pointer position and simulated clicks.
#pragma once

#include "interpreter/interpreter.h"

namespace velmo {

// Clicks at the pointer: button 1 left, 2 right, 3 middle, 4 left double click; modifiers
// 4 Shift + 8 Ctrl are held meanwhile.
void ClickMouse(Interpreter &ip, int button, int modifiers);

void ExecMauszeiger(Interpreter &ip, Exec &exec);

} // namespace velmo
