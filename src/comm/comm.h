// What an interpreter gets for talking to other programs: the DDE server, the automation
// object of "OLEOBJEKT" and dialling.
#pragma once

#include "interpreter/interpreter.h"

#include <memory>

namespace velmo {

class DBusObject;
class DdeServer;

struct CommState {
    explicit CommState(Interpreter &ip);
    ~CommState();
    std::unique_ptr<DdeServer> server;
    std::unique_ptr<DBusObject> object;
    bool serve = false; // the program offers its DDE server
};

// Installs the hooks; with serve, the DDE server goes on the session bus as soon as the event
// loop turns (or at the first "DDE senden").
void AttachComm(Interpreter &ip, bool serve);

// The interpreter's server, started; null when it does not serve or has no bus.
DdeServer *StartedDdeServer(Interpreter &ip);

} // namespace velmo
