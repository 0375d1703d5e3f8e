// The line dialogs of their own for "Wenn", "Sonst", "GeheZu", "Aufruf", "Setze", "Datei
// kopieren", "Warte", "Soundeffekt", "::", "Drucke", "Ausgabe", "Anzeige-Element" and
// "Anzeigefenster": how a line is cut into the edit buffers and joined again, and one entry
// point for the main window.
#pragma once

#include "command_dialog.h"

#include <memory>

namespace velmo {

// Whether the code has a dialog of its own.
bool HasCommandDialog(int code);

// Cuts params into the buffers as the code's dialog reads them.
EditBuffers SplitForCommandDialog(int code, const QString &params);
// Joins the buffers into a parameter string again.
QString JoinCommandBuffers(int code, const EditBuffers &buffers);

// The code's dialog on the buffers (not shown yet); null for a code without one. "&OK" writes
// into buffers.
std::unique_ptr<CommandDialog> CreateCommandDialog(int code, EditBuffers &buffers, const Script &script, Host &host,
                                                   Beeper &beeper, Interpreter *interpreter = nullptr,
                                                   QWidget *parent = nullptr);

// Shows the code's dialog modally on the buffers. False when the code has no such dialog;
// otherwise true, with cancelled telling whether the user left with "&Abbrechen" (the buffers
// are untouched then).
bool EditWithCommandDialog(QWidget *parent, int code, EditBuffers &buffers, bool &cancelled, const Script &script,
                           Host &host, Beeper &beeper, Interpreter *interpreter = nullptr);

// The same on a whole parameter string: true on OK with params holding the new text; false on
// Cancel or for a code without a dialog of its own (params untouched).
bool EditLineWithCommandDialog(QWidget *parent, int code, QString &params, const Script &script, Host &host,
                               Beeper &beeper, Interpreter *interpreter = nullptr);

} // namespace velmo
