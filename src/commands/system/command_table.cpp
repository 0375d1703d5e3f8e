/*
 * Builds the full command table. It takes the interpreter's core table and fills its run map with
 * an executor for each command that has one here. Several commands are set to nullptr and so get
 * no executor from this table.
 */
#include "command_table.h"

#include "commands/files/file_commands.h"
#include "dialog_commands.h"
#include "keys.h"
#include "mouse.h"
#include "program_start.h"
#include "shutdown.h"
#include "sound.h"
#include "windows.h"
#include "fonts.h"
#include "ini_file.h"
#include "registry.h"
#include "start_menu.h"
#include "display/display.h"

namespace velmo {

// Each call builds and returns a new table of its own, starting from a copy of CoreCommandTable's
// result.
CommandTable FullCommandTable()
{
    // Starts from the interpreter's own executors ("Setze", "Variablen").
    CommandTable t = CoreCommandTable();
    // run is a reference into t, so every assignment below changes the table that is returned.
    auto &run = t.run;
    // Flow commands (labels, jumps, calls, blocks, loops, "Beende", "Fehler zeigen", "Warte")
    // are carried out by the run loop itself and have no entry here.
    run[Cmd::Video] = nullptr;
    run[Cmd::Meldung] = ExecMeldung;
    run[Cmd::Starte] = ExecStarte;
    run[Cmd::Bearbeite] = ExecBearbeite;
    // Defined in text_file.cpp. It writes a line or bytes in the mode the options choose, and
    // ExecLeseAusDatei below reads by line number, pattern or byte position.
    run[Cmd::SchreibeInDatei] = ExecSchreibeInDatei;
    run[Cmd::Eingabe] = ExecEingabe;
    run[Cmd::Verzeichnis] = ExecVerzeichnis;
    run[Cmd::DateiKopieren] = ExecDateiKopieren;
    run[Cmd::RegLesen] = ExecRegLesen;
    run[Cmd::Soundeffekt] = ExecSoundeffekt;
    run[Cmd::Zeichne] = ExecZeichne;
    run[Cmd::DateiAendern] = ExecDateiAendern;
    run[Cmd::Tasten] = ExecTasten;
    run[Cmd::WindowsEnde] = ExecWindowsEnde;
    run[Cmd::Pfadwahl] = ExecPfadwahl;
    run[Cmd::Dateiwahl] = ExecDateiwahl;
    run[Cmd::RegSchreiben] = ExecRegSchreiben;
    run[Cmd::IniLesen] = ExecIniLesen;
    run[Cmd::IniSchreiben] = ExecIniSchreiben;
    run[Cmd::SetzeFenster] = ExecSetzeFenster;
    run[Cmd::WindowsSchrift] = ExecWindowsSchrift;
    run[Cmd::DateiSuchen] = ExecDateiSuchen;
    run[Cmd::Drucke] = ExecDrucke;
    run[Cmd::Mauszeiger] = ExecMauszeiger;
    run[Cmd::AnzeigeElement] = ExecAnzeigeElement;
    run[Cmd::Anzeigefenster] = ExecAnzeigefenster;
    run[Cmd::Ausgabe] = ExecAusgabe;
    run[Cmd::Status] = ExecStatus;
    run[Cmd::WaehleGruppe] = ExecWaehleGruppe;
    run[Cmd::StartmenueEintrag] = ExecStartmenueEintrag;
    run[Cmd::SeriellIO] = nullptr;
    run[Cmd::LeseAusDatei] = ExecLeseAusDatei;
    run[Cmd::DdeSenden] = nullptr;
    run[Cmd::SchriftWaehlen] = ExecSchriftWaehlen;
    run[Cmd::AnzeigeMenue] = ExecAnzeigeMenue;
    run[Cmd::DruckeBild] = ExecDruckeBild;
    run[Cmd::AnzeigeListe] = ExecAnzeigeListe;
    run[Cmd::ExterneFunktion] = nullptr;
    run[Cmd::PopupMenue] = ExecPopupMenue;
    run[Cmd::TaskleistenSymbol] = nullptr;
    return t;
}

} // namespace velmo
