// Commands "Ausgabe" and "Zeichne": output into the current display window.
#pragma once

namespace velmo {

class Interpreter;
struct Exec;

void ExecAusgabe(Interpreter &ip, Exec &exec);
void ExecZeichne(Interpreter &ip, Exec &exec);

} // namespace velmo
