// The DDE server every interpreter of a program offers on the session bus: commands and texts
// from other programs become script events, the offered item can be read.
//
// Names: "org.velmo.Dde.<SERVICE>.<TOPIC>" (shared: queued when another process has it) and
// "org.velmo.Dde.<SERVICE>.<TOPIC>.P<pid>" (this process only); object /Velmo, interface
// org.velmo.Dde. Only callers of the same user are served.
#pragma once

#include "interpreter/interpreter.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QHash>
#include <QObject>
#include <QSet>
#include <optional>

class QDBusServiceWatcher;

namespace velmo {

class DdeServer : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.velmo.Dde")
public:
    explicit DdeServer(Interpreter &ip, QObject *parent = nullptr);
    ~DdeServer() override;

    // Connects to the session bus and asks for the names; false without a bus.
    bool start();
    bool started() const { return m_bus.has_value(); }
    // The topic changed ([DDENAME]): the old names go, the new ones are asked for.
    void renameTopic();
    // This process's unique name on the bus; empty when not started.
    QString uniqueName() const;
    QDBusConnection *bus() { return m_bus ? &*m_bus : nullptr; }

    // What a conversation does, for the program's own client too.
    // replyFirst: a call from the bus that ends the program is answered before it ends.
    bool execute(const QString &command, bool replyFirst = false);
    bool poke(const QString &item, const QString &data);
    std::optional<QString> request(const QString &item) const;
    void linkClosed();

public slots:
    Q_SCRIPTABLE bool Connect();
    Q_SCRIPTABLE bool Execute(const QString &command);
    Q_SCRIPTABLE bool Poke(const QString &item, const QString &data);
    Q_SCRIPTABLE QString Request(const QString &item);
    Q_SCRIPTABLE void Disconnect();

private:
    bool callerAllowed();
    void registerNames();
    void releaseNames();
    void clientGone(const QString &name);

    Interpreter &m_ip;
    std::optional<QDBusConnection> m_bus;
    QString m_service;
    QStringList m_names; // the names asked for
    QHash<QString, bool> m_callerAllowed; // by unique name, which a bus never gives twice
    QSet<QString> m_clients;              // connected, for "DDE_Ende" when one vanishes
    QDBusServiceWatcher *m_watcher = nullptr;
};

} // namespace velmo
