// The commands the run loop carries out itself rather than through the command table.
#pragma once

#include "script/catalogue.h"

namespace velmo {

// Commands the run loop carries out itself (blocks, jumps, loops, waits); they take no executor.
constexpr bool IsFlowCommand(int code)
{
    switch (code) {
    case Cmd::Leer:
    case Cmd::Kommentar:
    case Cmd::Beende:
    case Cmd::GeheZu:
    case Cmd::Sonst:
    case Cmd::EndeWenn:
    case Cmd::Marke:
    case Cmd::FehlerZeigen:
    case Cmd::Wenn:
    case Cmd::Warte:
    case Cmd::SchleifeAb:
    case Cmd::SchleifeBis:
    case Cmd::Aufruf:
    case Cmd::Zurueck:
        return true;
    default:
        return false;
    }
}

} // namespace velmo
