// Executors of the file, folder, search and text commands: "Datei kopieren", "Datei ändern",
// "Verzeichnis", "Datei suchen", "Schreibe in Datei", "Lese aus Datei" and "Bearbeite".
#pragma once

#include "interpreter/interpreter.h"

namespace velmo {

// "Datei kopieren" (file_copy.cpp).
void ExecDateiKopieren(Interpreter &ip, Exec &exec);
// The whole command on an expanded parameter string; also copies a font file for "Windows-Schrift".
void CopyFiles(Interpreter &ip, const QString &parameters);

// "Datei ändern" (file_change.cpp).
void ExecDateiAendern(Interpreter &ip, Exec &exec);

// "Verzeichnis" (folder.cpp) and the removal it is built on.
void ExecVerzeichnis(Interpreter &ip, Exec &exec);
bool RemoveFolder(Interpreter &ip, const QString &folder, bool withContent);

// "Datei suchen" (file_search.cpp).
void ExecDateiSuchen(Interpreter &ip, Exec &exec);

// "Schreibe in Datei" and "Lese aus Datei" (text_file.cpp); a failure is reported by the run loop.
void ExecSchreibeInDatei(Interpreter &ip, Exec &exec);
void ExecLeseAusDatei(Interpreter &ip, Exec &exec);

// "Bearbeite" (text_edit.cpp), and its text work without an interpreter.
void ExecBearbeite(Interpreter &ip, Exec &exec);
QString EditText(const QString &source, const QString &options);

} // namespace velmo
