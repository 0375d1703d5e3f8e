// A private session bus for one test, and VelmoRun processes on it; nothing here touches the
// user's own bus.
#pragma once

#include "runtime/process_util.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

// Readable failures for texts and lists of texts.
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

namespace velmo::test {

class PrivateBus {
public:
    // configFile: a bus configuration of the test instead of the standard session bus.
    explicit PrivateBus(const QString &configFile = QString())
    {
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {configFile.isEmpty() ? QStringLiteral("--session") : QStringLiteral("--config-file=") + configFile,
                        QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (m_daemon.waitForStarted(10000)) {
            QElapsedTimer clock;
            clock.start();
            while (!m_daemon.canReadLine() && clock.elapsed() < 10000)
                m_daemon.waitForReadyRead(100);
            address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        }
        static int count = 0;
        m_name = QStringLiteral("velmo-test-bus-%1").arg(++count);
        if (!address.isEmpty())
            connection = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, m_name));
    }
    ~PrivateBus()
    {
        connection.reset();
        QDBusConnection::disconnectFromBus(m_name);
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000)) {
            m_daemon.kill();
            m_daemon.waitForFinished();
        }
    }
    bool ok() const { return connection && connection->isConnected(); }

    bool hasOwner(const QString &name) const { return connection->interface()->isServiceRegistered(name).value(); }
    bool waitForOwner(const QString &name, bool owned = true, int ms = 15000) const
    {
        return QTest::qWaitFor([&] { return hasOwner(name) == owned; }, ms);
    }

    QString address;
    std::unique_ptr<QDBusConnection> connection;

private:
    QProcess m_daemon;
    QString m_name;
};

// VelmoRun on a script in the sandbox's work folder, on the private bus, in console mode.
class VelmoProcess {
public:
    VelmoProcess(const Sandbox &box, const PrivateBus &bus, const QString &script)
    {
        QProcessEnvironment env = box.env;
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address);
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(box.path("work"));
        process.start(binPath(QStringLiteral("VelmoRun")), {script});
        process.closeWriteChannel();
    }
    ~VelmoProcess()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }
    // Waits with the event loop running, so that objects this process serves stay reachable.
    bool waitForEnd(int ms = 20000)
    {
        return QTest::qWaitFor([this] { return process.state() == QProcess::NotRunning; }, ms);
    }
    qint64 pid() const { return process.processId(); }
    QProcess process;
};

// dbus-send as any program of the user would use it; the printed reply.
// asUser: another user's numeric id (needs root), through setpriv.
inline QString dbusSend(const PrivateBus &bus, const QStringList &args, int *exitCode = nullptr, int asUser = -1)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address);
    p.setProcessEnvironment(env);
    QStringList command{QStringLiteral("dbus-send"), QStringLiteral("--session"), QStringLiteral("--print-reply"),
                        QStringLiteral("--reply-timeout=15000")};
    if (asUser >= 0)
        command = QStringList{QStringLiteral("--reuid=%1").arg(asUser), QStringLiteral("--regid=%1").arg(asUser),
                              QStringLiteral("--clear-groups")}
                  + command;
    const QString program = asUser >= 0 ? QStringLiteral("setpriv") : command.takeFirst();
    p.start(program, command + args);
    // The event loop keeps running: the test itself may serve the call.
    [[maybe_unused]] const bool ended = QTest::qWaitFor([&p] { return p.state() == QProcess::NotRunning; }, 20000);
    if (exitCode)
        *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

} // namespace velmo::test
