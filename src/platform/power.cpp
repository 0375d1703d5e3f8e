// Power requests over D-Bus: logind for shut-down, restart, stand-by and hibernate (asking
// interactively, so polkit may ask the user), the session manager for log-off.
#include "power.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>

namespace velmo {

namespace {

// Checks with the can method first and only then asks for the action; false when logind is not on
// the system bus, the check fails or answers otherwise, or the request ends in an error.
bool logind(const QString &can, const QString &method)
{
    QDBusInterface manager(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                           QStringLiteral("org.freedesktop.login1.Manager"), QDBusConnection::systemBus());
    if (!manager.isValid())
        return false;
    const QDBusReply<QString> answer = manager.call(can);
    // "challenge" counts as allowed, since the request may still be granted once the user is
    // asked; "no" and "na" stop here.
    if (!answer.isValid() || (answer.value() != QLatin1String("yes") && answer.value() != QLatin1String("challenge")))
        return false;
    // The true is the interactive flag; acceptance means a plain reply came back rather than an
    // error.
    const QDBusMessage reply = manager.call(method, true);
    return reply.type() == QDBusMessage::ReplyMessage;
}

// Tries the listed desktop session managers in a fixed order and uses the first one running on the
// session bus; false when none is.
bool sessionLogOff()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    struct Manager {
        const char *service, *path, *interface, *method;
        // Passed to the method as they stand, so their types must match the manager's signature,
        // hence the explicit uint.
        QVariantList args;
    };
    // Each asks for an ordinary log-off: programs may still save or refuse.
    const Manager managers[] = {
        {"org.gnome.SessionManager", "/org/gnome/SessionManager", "org.gnome.SessionManager", "Logout", {QVariant(uint(1))}},
        {"org.kde.Shutdown", "/Shutdown", "org.kde.Shutdown", "logout", {}},
        {"org.xfce.SessionManager", "/org/xfce/SessionManager", "org.xfce.Session.Manager", "Logout", {false, true}},
        {"org.lxqt.session", "/LXQtSession", "org.lxqt.session", "logout", {}},
        {"org.mate.SessionManager", "/org/mate/SessionManager", "org.mate.SessionManager", "Logout", {QVariant(uint(1))}},
    };
    for (const Manager &m : managers) {
        if (!bus.interface()->isServiceRegistered(QString::fromLatin1(m.service)))
            continue;
        QDBusInterface iface(QString::fromLatin1(m.service), QString::fromLatin1(m.path), QString::fromLatin1(m.interface), bus);
        const QDBusMessage reply = iface.callWithArgumentList(QDBus::Block, QString::fromLatin1(m.method), m.args);
        // The first registered manager decides: when its call fails, the rest are not tried.
        return reply.type() == QDBusMessage::ReplyMessage;
    }
    return false;
}

} // namespace

bool LogindPower::request(PowerAction action)
{
    switch (action) {
    case PowerAction::ShutDown: return logind(QStringLiteral("CanPowerOff"), QStringLiteral("PowerOff"));
    case PowerAction::Restart: return logind(QStringLiteral("CanReboot"), QStringLiteral("Reboot"));
    case PowerAction::Suspend: return logind(QStringLiteral("CanSuspend"), QStringLiteral("Suspend"));
    case PowerAction::Hibernate: return logind(QStringLiteral("CanHibernate"), QStringLiteral("Hibernate"));
    case PowerAction::LogOff: return sessionLogOff();
    }
    // Reached only for a value outside the enumerators, such as one cast from an int.
    return false;
}

} // namespace velmo
