// "DDE senden": the options in stored order, every failing step passed over, one "DDE-Fehler"
// at the end.
#include "dde_client.h"

#include "comm.h"
#include "commands/system/progman_server.h"
#include "commands/system/start_menu.h"
#include "dde_names.h"
#include "dde_server.h"
#include "script/params.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QEventLoop>

namespace velmo {

namespace {

// The link timeout of a conversation.
constexpr int kLinkTimeoutMs = 10000;

class Conversation {
public:
    explicit Conversation(Interpreter &ip) : m_ip(ip) {}
    ~Conversation() { close(); }

    QString service;
    QString topic;
    QString item;

    bool open()
    {
        if (m_kind != Kind::None)
            return true;
        if (IsProgmanName(service) && IsProgmanName(topic)) {
            if (!Progman::Connect())
                return false;
            m_kind = Kind::Progman;
            return true;
        }
        if (service.isEmpty() || topic.isEmpty())
            return false;
        m_own = StartedDdeServer(m_ip);
        if (!bus())
            return false;
        // Queue order is start order: another program serving the name wins over this one,
        // so two copies of one program talk to each other.
        const QDBusReply<QStringList> owners = m_bus->interface()->call(
            QStringLiteral("ListQueuedOwners"), DdeBusName(service, topic));
        if (!owners.isValid())
            return false;
        const QString self = m_bus->baseService();
        for (const QString &owner : owners.value()) {
            if (owner != self) {
                m_peer = owner;
                break;
            }
        }
        if (m_peer.isEmpty()) {
            if (!m_own || !owners.value().contains(self))
                return false;
            m_kind = Kind::Self;
            return true;
        }
        // Not waited for: calls on one connection arrive in order, so a refusal shows in the
        // step that follows, and a busy server costs one wait less per conversation.
        QDBusMessage connect = message(QStringLiteral("Connect"), {});
        connect.setAutoStartService(false);
        if (!m_bus->send(connect))
            return false;
        m_kind = Kind::Peer;
        return true;
    }

    bool execute(const QString &text)
    {
        switch (m_kind) {
        case Kind::Progman: return ProgmanExecute(m_ip, text);
        case Kind::Self: return m_own->execute(text);
        case Kind::Peer: {
            const std::optional<QDBusMessage> reply = call(QStringLiteral("Execute"), {text});
            return reply && reply->arguments().value(0).toBool();
        }
        case Kind::None: break;
        }
        return false;
    }

    bool poke(const QString &text)
    {
        switch (m_kind) {
        case Kind::Progman: return false;
        case Kind::Self: return m_own->poke(item, text);
        case Kind::Peer: {
            const std::optional<QDBusMessage> reply = call(QStringLiteral("Poke"), {item, text});
            return reply && reply->arguments().value(0).toBool();
        }
        case Kind::None: break;
        }
        return false;
    }

    std::optional<QString> request()
    {
        switch (m_kind) {
        case Kind::Progman: return ProgmanRequest(item);
        case Kind::Self: return m_own->request(item);
        case Kind::Peer: {
            const std::optional<QDBusMessage> reply = call(QStringLiteral("Request"), {item});
            if (!reply)
                return std::nullopt;
            return reply->arguments().value(0).toString();
        }
        case Kind::None: break;
        }
        return std::nullopt;
    }

    void close()
    {
        if (m_kind == Kind::Self) {
            m_own->linkClosed();
        } else if (m_kind == Kind::Peer) {
            // Nothing to wait for: the server's "DDE_Ende" is its own business.
            QDBusMessage msg = message(QStringLiteral("Disconnect"), {});
            msg.setAutoStartService(false);
            m_bus->send(msg);
        }
        m_kind = Kind::None;
        m_peer.clear();
    }

private:
    enum class Kind { None, Progman, Self, Peer };

    QDBusConnection *bus()
    {
        if (!m_bus) {
            if (m_own && m_own->bus())
                m_bus = *m_own->bus();
            else if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
                m_bus = QDBusConnection::sessionBus();
            if (m_bus && !m_bus->isConnected())
                m_bus.reset();
        }
        return m_bus ? &*m_bus : nullptr;
    }

    QDBusMessage message(const QString &method, const QVariantList &args) const
    {
        QDBusMessage msg = QDBusMessage::createMethodCall(m_peer, QLatin1String(kDdePath), QLatin1String(kDdeInterface), method);
        msg.setArguments(args);
        return msg;
    }

    // Waits with the messages flowing, as a conversation always did: a server that calls back
    // into this program while it waits is answered, not deadlocked.
    std::optional<QDBusMessage> call(const QString &method, const QVariantList &args)
    {
        QDBusPendingCall pending = m_bus->asyncCall(message(method, args), kLinkTimeoutMs);
        if (!pending.isFinished()) {
            QDBusPendingCallWatcher watcher(pending);
            QEventLoop loop;
            QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
            if (!pending.isFinished())
                loop.exec();
        }
        const QDBusMessage reply = pending.reply();
        if (reply.type() != QDBusMessage::ReplyMessage)
            return std::nullopt;
        return reply;
    }

    Interpreter &m_ip;
    Kind m_kind = Kind::None;
    DdeServer *m_own = nullptr;
    std::optional<QDBusConnection> m_bus;
    QString m_peer;
};

} // namespace

void ExecDdeSenden(Interpreter &interp, Exec &exec)
{
    QString text = exec.params;
    QString options;
    SplitOptions(text, options);

    const bool wasBusy = interp.DdeClientBusy;
    interp.DdeClientBusy = true;
    interp.DdeItem.clear();
    interp.DdeText.clear();
    bool failed = false;
    {
        Conversation link(interp);
        QChar letter;
        QString value;
        int position = 0;
        while (NextOption(options, letter, value, position)) {
            switch (letter.unicode()) {
            case u'K': text = u'[' + text + u']'; break;
            // Another partner: the next step opens a new link.
            case u'X':
                link.close();
                link.service = value;
                break;
            case u'T':
                link.close();
                link.topic = value;
                break;
            case u'I':
                link.item = value;
                failed = !link.open() || failed;
                break;
            case u'E': failed = !(link.open() && link.execute(text)) || failed; break;
            case u'R':
                if (link.open()) {
                    // The answer is what the program offers from now on, and readable as [DDE].
                    if (const std::optional<QString> answer = link.request()) {
                        interp.DdeItem = *answer;
                        interp.DdeText = *answer;
                        break;
                    }
                }
                failed = true;
                break;
            case u'P':
                interp.DdeItem = text;
                failed = !(link.open() && link.poke(text)) || failed;
                break;
            default: break;
            }
        }
    }
    interp.DdeClientBusy = wasBusy;
    if (failed)
        interp.ReportError(QStringLiteral("DDE-Fehler"), QString());
}

} // namespace velmo
