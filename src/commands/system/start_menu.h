// "Startmenü-Eintrag" and the built-in Program Manager behind it: groups are menus of the
// freedesktop menu layout, entries are desktop entries in the user's applications folder.
#pragma once

#include "interpreter/interpreter.h"

#include <QString>

namespace velmo {

// The Program Manager's commands. A created or shown group becomes the active one, which
// entries are added to and removed from; it stays active for the rest of the session (an
// interpreter keeps one session for all its runs).
namespace Progman {
struct Session {
    QString activeGroup;
};
// Creates the folders the menus live in; false when one cannot be written.
bool Connect();
bool CreateGroup(Session &session, const QString &group);
// A group that does not exist yet is created.
bool ShowGroup(Session &session, const QString &group);
bool DeleteGroup(Session &session, const QString &group);
// Removes the active group's entries of that text.
bool ReplaceItem(const Session &session, const QString &text);
// commandLine: program (a script path or a name on PATH) and arguments, split at blanks
// outside double quotes.
bool AddItem(const Session &session, const QString &commandLine, const QString &text,
             const SearchContext &context);
QString ActiveGroup(const Session &session);
// Desktop-entry files of a group, in number order.
QStringList GroupEntries(const QString &group);
} // namespace Progman

void ExecStartmenueEintrag(Interpreter &interp, Exec &exec);

} // namespace velmo
