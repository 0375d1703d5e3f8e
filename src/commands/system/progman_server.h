// The built-in Program Manager server: the command strings and requests that "DDE senden" with
// service and topic "PROGMAN" sends, carried out on the start-menu groups of start_menu.h.
// "Startmenü-Eintrag" and "Wähle Gruppe" go through the same entry points.
#pragma once

#include "interpreter/interpreter.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace velmo {

struct ProgmanCommand {
    QString name;
    QStringList args;
};

// "[Name(arg,arg)][Name2(...)]": arguments are separated by commas and trimmed; double quotes
// group an argument (keeping commas, parentheses and blanks), a doubled quote inside stands
// for one. Nullopt when the text is not made of such commands.
std::optional<QList<ProgmanCommand>> ParseProgmanCommands(const QString &text);

// One command in that syntax, every argument quoted.
QString ProgmanCommandText(const QString &name, const QStringList &args);

// Carries out the commands in order and stops at the first that fails; false then, and for a
// text that does not parse. Known: CreateGroup, ShowGroup, AddItem, ReplaceItem, DeleteItem,
// DeleteGroup; Reload and ExitProgman are accepted and do nothing.
bool ProgmanExecute(Interpreter &interp, const QString &commands);

// Item "Progman" or "Groups" (any case): the group names, each followed by CR LF. Nullopt for
// another item or when the menus cannot be read.
std::optional<QString> ProgmanRequest(const QString &item);

// Whether a service or topic name means the built-in server.
bool IsProgmanName(const QString &name);

} // namespace velmo
