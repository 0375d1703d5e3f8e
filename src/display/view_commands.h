// Command "Anzeigefenster": shows, places, styles and removes display windows.
#pragma once

namespace velmo {

class Interpreter;
struct Exec;

void ExecAnzeigefenster(Interpreter &ip, Exec &exec);

} // namespace velmo
