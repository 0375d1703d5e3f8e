// "Taskleisten-Symbol": the script's icon in the desktop's notification area and its clicks.
#pragma once

#include <QString>
#include <functional>

class QSystemTrayIcon;

namespace velmo {

class Interpreter;
struct Exec;

void ExecTaskleistenSymbol(Interpreter &ip, Exec &exec);

// The icon while it exists, null otherwise.
QSystemTrayIcon *TrayIconOf(Interpreter &ip);
void RemoveTrayIcon(Interpreter &ip);
// Whether the desktop shows notification-area icons; tests may answer for it.
void SetTrayAvailability(Interpreter &ip, std::function<bool()> available);
// A tip of at most 63 characters, never cut inside a character.
QString TrayTip(const QString &text);

} // namespace velmo
