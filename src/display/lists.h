// Command "Anzeige-Liste": list boxes and drop-down lists of display windows.
#pragma once

namespace velmo {

class Interpreter;
struct Exec;

void ExecAnzeigeListe(Interpreter &ip, Exec &exec);

} // namespace velmo
