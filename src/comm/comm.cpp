/*
 * Wires an interpreter's communication hooks to its CommState. The topic hook renames the DDE
 * server's bus names. The object hooks open, drop, write and call a DBusObject. Dial forwards to
 * DialNumber. The server is started only through StartedDdeServer, which refuses when serving was
 * not asked for.
 */
#include "comm.h"

#include "dbus_object.h"
#include "dde_server.h"
#include "telephony.h"

#include <QTimer>
#include <cstdio>

namespace velmo {

CommState::CommState(Interpreter &ip) : server(std::make_unique<DdeServer>(ip)) {}

CommState::~CommState() = default;

DdeServer *StartedDdeServer(Interpreter &ip)
{
    CommState &state = ip.extension<CommState>();
    // start() is tried only when serve is set. A failed start also gives null, so callers treat a
    // missing session bus the same as not serving.
    if (!state.serve || !state.server->start())
        return nullptr;
    return state.server.get();
}

void AttachComm(Interpreter &ip, bool serve)
{
    CommState &state = ip.extension<CommState>();
    Interpreter *p = &ip;
    ip.comm.topicChanged = [p] {
        if (DdeServer *server = p->extension<CommState>().server.get())
            server->renameTopic();
    };
    ip.comm.setObject = [p](const QString &identifier) {
        CommState &s = p->extension<CommState>();
        if (identifier.isEmpty()) {
            s.object.reset();
            return;
        }
        QString why;
        // A failed open keeps any earlier object and only writes the reason to stderr.
        if (std::unique_ptr<DBusObject> made = DBusObject::open(identifier, &why))
            s.object = std::move(made);
        else
            std::fprintf(stderr, "OLEOBJEKT %s: %s\n", qPrintable(identifier), qPrintable(why));
    };
    ip.comm.setProperty = [p](const QString &member, const QString &value) {
        if (DBusObject *o = p->extension<CommState>().object.get())
            o->setProperty(member, value);
    };
    ip.comm.callMember = [p](const QString &member, const QString *argument) {
        DBusObject *o = p->extension<CommState>().object.get();
        // No object, or a failed call, reads as empty text.
        return o ? o->call(member, argument).value_or(QString()) : QString();
    };
    ip.comm.dial = [](const QString &value) { return DialNumber(value); };
    // A full stop releases the object.
    QObject::connect(&ip, &Interpreter::runStopped, &ip, [p](int mode) {
        // Only modes 1 and -1 drop the object; other stops keep it open.
        if (mode == 1 || mode == -1)
            p->extension<CommState>().object.reset();
    });
    state.serve = serve;
    // A zero timer defers registration until the event loop runs rather than doing it inside
    // AttachComm.
    if (serve)
        QTimer::singleShot(0, &ip, [p] { StartedDdeServer(*p); });
}

} // namespace velmo
