// The DDE server on the session bus.
#include "dde_server.h"

#include "dde_names.h"
#include "script/params.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <unistd.h>

namespace velmo {

namespace {

const QString kConnectionName = QStringLiteral("velmo-dde");

bool itemMatches(const QString &item)
{
    // The one item is the offered text; an empty name means it too.
    return item.isEmpty() || item.compare(QLatin1String("L_DDE"), Qt::CaseInsensitive) == 0;
}

} // namespace

DdeServer::DdeServer(Interpreter &ip, QObject *parent) : QObject(parent), m_ip(ip) {}

DdeServer::~DdeServer() { releaseNames(); }

bool DdeServer::start()
{
    if (m_bus)
        return true;
    // No session bus (cron, ssh): there is no server and clients report "DDE-Fehler".
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    m_bus = bus;
    m_service = DdeOwnService();
    m_watcher = new QDBusServiceWatcher(this);
    m_watcher->setConnection(bus);
    m_watcher->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    connect(m_watcher, &QDBusServiceWatcher::serviceUnregistered, this, &DdeServer::clientGone);
    if (!bus.registerObject(QLatin1String(kDdePath), this, QDBusConnection::ExportScriptableSlots)) {
        m_bus.reset();
        return false;
    }
    registerNames();
    return true;
}

QString DdeServer::uniqueName() const { return m_bus ? m_bus->baseService() : QString(); }

void DdeServer::registerNames()
{
    m_names = {DdeBusName(m_service, m_ip.DdeName), DdeProcessBusName(m_service, m_ip.DdeName, getpid())};
    QDBusConnectionInterface *bus = m_bus->interface();
    // The shared name waits in the queue while an older process has it; the bus hands it on
    // when that one ends.
    bus->registerService(m_names[0], QDBusConnectionInterface::QueueService, QDBusConnectionInterface::DontAllowReplacement);
    bus->registerService(m_names[1], QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
}

void DdeServer::releaseNames()
{
    if (!m_bus)
        return;
    for (const QString &name : std::as_const(m_names))
        m_bus->interface()->unregisterService(name);
    m_names.clear();
}

void DdeServer::renameTopic()
{
    if (!m_bus)
        return;
    releaseNames();
    registerNames();
}

bool DdeServer::callerAllowed()
{
    if (!calledFromDBus())
        return true;
    const QString sender = message().service();
    auto known = m_callerAllowed.constFind(sender);
    if (known == m_callerAllowed.cend()) {
        // Callers that never connect (dbus-send) are not watched; keep the cache small.
        if (m_callerAllowed.size() >= 1024)
            m_callerAllowed.clear();
        // The bus daemon knows who is at the other end; a TCP bus may carry other users.
        const QDBusReply<uint> uid = connection().interface()->serviceUid(sender);
        known = m_callerAllowed.insert(sender, uid.isValid() && uid.value() == getuid());
    }
    if (!*known)
        sendErrorReply(QDBusError::AccessDenied, QStringLiteral("Nur Programme desselben Benutzers werden bedient."));
    return *known;
}

bool DdeServer::execute(const QString &command, bool replyFirst)
{
    m_ip.DdeText = command;
    QString word = command;
    QString argument;
    const qsizetype blank = command.indexOf(u' ');
    if (blank >= 0) {
        word = command.left(blank);
        argument = TrimBlanks(command.mid(blank + 1));
    }
    if (word.compare(QLatin1String("BEENDEN"), Qt::CaseInsensitive) == 0) {
        // Acknowledged before the program ends, so the caller hears of it.
        if (replyFirst) {
            setDelayedReply(true);
            connection().send(message().createReply(true));
            // Messages leave a connection in order: once this call is answered, so is the caller.
            connection().interface()->call(QDBus::Block, QStringLiteral("GetId"));
        }
        m_ip.StopRun(1);
    } else if (word.compare(QLatin1String("VARIABLE"), Qt::CaseInsensitive) == 0) {
        // One placeholder and never a dialog, whatever the caller put into the name.
        argument.remove(u'[').remove(u']');
        QString value = u'[' + argument + u']';
        m_ip.ExpandPlaceholders(value, true);
        const bool wasBusy = m_ip.DdeClientBusy;
        m_ip.DdeClientBusy = true;
        m_ip.DdeItem = value;
        m_ip.DdeClientBusy = wasBusy;
    } else if (word.compare(QLatin1String("AUFRUF"), Qt::CaseInsensitive) == 0) {
        m_ip.FireEventLabel(argument, EventPolicy::Queue);
    } else {
        m_ip.FireEventLabel(QStringLiteral("DDE_Befehl"), EventPolicy::Queue);
    }
    return true;
}

bool DdeServer::poke(const QString &item, const QString &data)
{
    if (!itemMatches(item))
        return false;
    if (m_ip.DdeClientBusy)
        return true;
    m_ip.DdeText = data;
    m_ip.DdeItem.clear();
    m_ip.FireEventLabel(QStringLiteral("DDE_Text"), EventPolicy::Queue);
    return true;
}

std::optional<QString> DdeServer::request(const QString &item) const
{
    if (!itemMatches(item))
        return std::nullopt;
    return m_ip.DdeItem;
}

void DdeServer::linkClosed() { m_ip.FireEventLabel(QStringLiteral("DDE_Ende"), EventPolicy::Queue); }

bool DdeServer::Connect()
{
    if (!callerAllowed())
        return false;
    const QString client = message().service();
    if (!m_watcher->watchedServices().contains(client))
        m_watcher->addWatchedService(client);
    m_clients.insert(client);
    return true;
}

bool DdeServer::Execute(const QString &command)
{
    if (!callerAllowed())
        return false;
    return execute(command, true);
}

bool DdeServer::Poke(const QString &item, const QString &data)
{
    if (!callerAllowed())
        return false;
    if (!poke(item, data)) {
        sendErrorReply(QStringLiteral("org.velmo.Dde.Error.UnknownItem"), QStringLiteral("Unbekanntes Element: ") + item);
        return false;
    }
    return true;
}

QString DdeServer::Request(const QString &item)
{
    if (!callerAllowed())
        return {};
    const std::optional<QString> value = request(item);
    if (!value) {
        sendErrorReply(QStringLiteral("org.velmo.Dde.Error.UnknownItem"), QStringLiteral("Unbekanntes Element: ") + item);
        return {};
    }
    return *value;
}

void DdeServer::Disconnect()
{
    if (!callerAllowed())
        return;
    // The client stays watched (one match rule less to change per conversation) until it
    // leaves the bus.
    m_clients.remove(message().service());
    linkClosed();
}

void DdeServer::clientGone(const QString &name)
{
    m_callerAllowed.remove(name);
    m_watcher->removeWatchedService(name);
    if (m_clients.remove(name))
        linkClosed();
}

} // namespace velmo
