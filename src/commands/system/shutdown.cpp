// "Windows-Ende": every action goes through the one power service of the platform layer.
#include "shutdown.h"

#include "platform/power.h"
#include "script/params.h"

namespace velmo {

void ExecWindowsEnde(Interpreter &ip, Exec &exec)
{
    QString text = exec.params;
    QString options;
    SplitOptions(text, options);
    if (!text.isEmpty()) {
        PointerGuard normal(ip.host(), Pointer::Normal);
        if (ip.host().messageBox(text, QStringLiteral("Wirklich?"), Buttons::OkCancel, Icon::Question) != Answer::Ok)
            return;
    }
    // The later letter of N, R, B, S, H wins.
    PowerAction action = PowerAction::ShutDown;
    if (options.contains(u'R'))
        action = PowerAction::LogOff;
    if (options.contains(u'B'))
        action = PowerAction::Restart;
    if (options.contains(u'S'))
        action = PowerAction::Suspend;
    if (options.contains(u'H'))
        action = PowerAction::Hibernate;

    LogindPower logind;
    PowerService &power = ip.services.power ? *ip.services.power : logind;
    const bool accepted = power.request(action);
    if (!accepted) {
        if (action == PowerAction::Suspend || action == PowerAction::Hibernate)
            ip.ReportError(QStringLiteral("Standby/Ruhezustand nicht möglich"), QStringLiteral("bei Windows beenden"));
        return;
    }
    if (!ip.inEditor)
        ip.StopRun(1);
}

} // namespace velmo
