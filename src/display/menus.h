// Command "Anzeige-Menü": the menu bar of a display window, built item by item.
#pragma once

#include <QString>

namespace velmo {

class Interpreter;
class ViewWindow;
struct Exec;

void ExecAnzeigeMenue(Interpreter &ip, Exec &exec);
// The same on a given window (the menu designer tests its menus in its own window).
void buildMenuItem(Interpreter &ip, ViewWindow &view, const QString &params);

} // namespace velmo
