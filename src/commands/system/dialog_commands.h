// Executors of the commands that ask the user ("Meldung", "Eingabe", "Dateiwahl", "Pfadwahl",
// "Schrift wählen", "Wähle Gruppe") and of the status window ("Status"), with the folder check
// of "Pfadwahl".
#pragma once

#include "interpreter/interpreter.h"

namespace velmo {

void ExecMeldung(Interpreter &interp, Exec &exec);
void ExecEingabe(Interpreter &interp, Exec &exec);
void ExecDateiwahl(Interpreter &interp, Exec &exec);
void ExecPfadwahl(Interpreter &interp, Exec &exec);
void ExecSchriftWaehlen(Interpreter &interp, Exec &exec);
void ExecStatus(Interpreter &interp, Exec &exec);
void ExecWaehleGruppe(Interpreter &interp, Exec &exec);

// The error number a cancelled common dialog leaves pending.
inline constexpr int kDialogCancelled = 32755;

enum class FolderMode { Any, MustExist, MustNotExist };

// Whether the folder dialog accepts path; defaultDrive is "X:". systemError receives the
// system's text when a failure has one (a drive that cannot be selected).
bool ValidateFolderPath(const QString &path, const QString &defaultDrive, FolderMode mode = FolderMode::Any,
                        QString *systemError = nullptr, const DriveMap &drives = DriveMap::standard());

// What the status window's cancel button does: the script's "Status_Abbruch" handler may veto
// the stop by setting [Status_KeinAbbruch].
void StatusCancelled(Interpreter &interp);

} // namespace velmo
