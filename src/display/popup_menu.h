// Command "Popup-Menü": a context menu at the mouse pointer whose choice lands in [PopupMenü].
#pragma once

namespace velmo {

class Interpreter;
struct Exec;

void ExecPopupMenue(Interpreter &ip, Exec &exec);

} // namespace velmo
