// FullCommandTable: every executor of the programs, grouped by the file that holds it.
#include "command_table.h"

#include "comm/dde_client.h"
#include "comm/serial.h"
#include "commands/files/file_commands.h"
#include "commands/system/dialog_commands.h"
#include "commands/system/external_function.h"
#include "commands/system/fonts.h"
#include "commands/system/ini_file.h"
#include "commands/system/keys.h"
#include "commands/system/mouse.h"
#include "commands/system/program_start.h"
#include "commands/system/registry.h"
#include "commands/system/shutdown.h"
#include "commands/system/sound.h"
#include "commands/system/start_menu.h"
#include "commands/system/windows.h"
#include "display/display.h"
#include "display/tray_icon.h"
#include "media/video.h"

namespace velmo {

CommandTable FullCommandTable()
{
    // Starts from the interpreter's own executors ("Setze", "Variablen" in
    // interpreter/variable_commands.cpp).
    CommandTable t = CoreCommandTable();
    auto &run = t.run;
    // Flow commands (labels, jumps, calls, blocks, loops, "Beende", "Fehler zeigen", "Warte")
    // are carried out by the run loop itself and have no entry here.

    // files/file_change.cpp
    run[Cmd::DateiAendern] = ExecDateiAendern;
    // files/file_copy.cpp
    run[Cmd::DateiKopieren] = ExecDateiKopieren;
    // files/file_search.cpp
    run[Cmd::DateiSuchen] = ExecDateiSuchen;
    // files/folder.cpp
    run[Cmd::Verzeichnis] = ExecVerzeichnis;
    // files/text_edit.cpp
    run[Cmd::Bearbeite] = ExecBearbeite;
    // files/text_file.cpp
    run[Cmd::SchreibeInDatei] = ExecSchreibeInDatei;
    run[Cmd::LeseAusDatei] = ExecLeseAusDatei;

    // system/dialog_commands.cpp
    run[Cmd::Meldung] = ExecMeldung;
    run[Cmd::Eingabe] = ExecEingabe;
    run[Cmd::Pfadwahl] = ExecPfadwahl;
    run[Cmd::Dateiwahl] = ExecDateiwahl;
    run[Cmd::Status] = ExecStatus;
    run[Cmd::WaehleGruppe] = ExecWaehleGruppe;
    run[Cmd::SchriftWaehlen] = ExecSchriftWaehlen;
    // system/external_function.cpp
    run[Cmd::ExterneFunktion] = ExecExterneFunktion;
    // system/fonts.cpp
    run[Cmd::WindowsSchrift] = ExecWindowsSchrift;
    // system/ini_file.cpp
    run[Cmd::IniLesen] = ExecIniLesen;
    run[Cmd::IniSchreiben] = ExecIniSchreiben;
    // system/keys.cpp
    run[Cmd::Tasten] = ExecTasten;
    // system/mouse.cpp
    run[Cmd::Mauszeiger] = ExecMauszeiger;
    // system/program_start.cpp
    run[Cmd::Starte] = ExecStarte;
    // system/registry.cpp
    run[Cmd::RegLesen] = ExecRegLesen;
    run[Cmd::RegSchreiben] = ExecRegSchreiben;
    // system/shutdown.cpp
    run[Cmd::WindowsEnde] = ExecWindowsEnde;
    // system/sound.cpp
    run[Cmd::Soundeffekt] = ExecSoundeffekt;
    // system/start_menu.cpp
    run[Cmd::StartmenueEintrag] = ExecStartmenueEintrag;
    // system/windows.cpp
    run[Cmd::SetzeFenster] = ExecSetzeFenster;

    // display/drawing.cpp
    run[Cmd::Zeichne] = ExecZeichne;
    run[Cmd::Ausgabe] = ExecAusgabe;
    // display/elements.cpp
    run[Cmd::AnzeigeElement] = ExecAnzeigeElement;
    // display/lists.cpp
    run[Cmd::AnzeigeListe] = ExecAnzeigeListe;
    // display/menus.cpp
    run[Cmd::AnzeigeMenue] = ExecAnzeigeMenue;
    // display/popup_menu.cpp
    run[Cmd::PopupMenue] = ExecPopupMenue;
    // display/printing.cpp
    run[Cmd::Drucke] = ExecDrucke;
    run[Cmd::DruckeBild] = ExecDruckeBild;
    // display/view_commands.cpp
    run[Cmd::Anzeigefenster] = ExecAnzeigefenster;
    // display/tray_icon.cpp
    run[Cmd::TaskleistenSymbol] = ExecTaskleistenSymbol;

    // comm/serial.cpp
    run[Cmd::SeriellIO] = ExecSeriellIO;

    // media/video.cpp
    run[Cmd::Video] = ExecVideo;

    // comm/dde_client.cpp
    run[Cmd::DdeSenden] = ExecDdeSenden;

    return t;
}

} // namespace velmo
