// Ending the session: every shut-down, restart, log-off, stand-by and hibernate request goes
// through one PowerService. The real one asks logind (and the session manager for log-off)
// over D-Bus; tests install a recording one.
#pragma once

#include <QString>

namespace velmo {

enum class PowerAction { ShutDown, LogOff, Restart, Suspend, Hibernate };

class PowerService {
public:
    virtual ~PowerService() = default;
    // Asks for the action, never forced; true when the request was accepted.
    virtual bool request(PowerAction action) = 0;
};

// logind on the system bus; log-off through the desktop's session manager on the session bus.
class LogindPower : public PowerService {
public:
    bool request(PowerAction action) override;
};

} // namespace velmo
