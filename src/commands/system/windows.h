// "Setze Fenster", the shared window search by title and the way every desktop-control
// command reaches the desktop.
#pragma once

#include "interpreter/interpreter.h"
#include "platform/desktop_control.h"

namespace velmo {

// The desktop's control side; nullptr when there is no X display (said once on stderr when
// the program runs without one).
DesktopControl *ControlOf(Interpreter &ip);

// Title (up to 300 characters) of the frontmost visible window whose title matches the
// pattern, both in capitals; empty when none does.
QString FindWindowByTitle(Interpreter &ip, const QString &pattern);

// Millimetres to screen pixels along one axis, rounded.
int MillimetresToPixels(double mm, double dpi);

void ExecSetzeFenster(Interpreter &ip, Exec &exec);

} // namespace velmo
