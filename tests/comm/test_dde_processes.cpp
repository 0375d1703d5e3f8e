// The DDE server and "DDE senden" between real VelmoRun processes on a private bus, and
// dbus-send as a foreign client.
#include "bus_fixture.h"
#include "comm/dde_names.h"

#include <QDBusMessage>
#include <QFile>
#include <unistd.h>

using namespace velmo;
using namespace velmo::test;

namespace {

// Shared name for program VelmoRun and topic Velmo, the same prefix that DdeProcessBusName
// produced with pid 42.
const QString kShared = QStringLiteral("org.velmo.Dde.VELMORUN.VELMO");

// Mirrors DdeProcessBusName for a real process id.
QString processName(qint64 pid) { return kShared + QStringLiteral(".P") + QString::number(pid); }

// Labels that note every DDE event in the log file named.
QStringList eventLog(const QString &log)
{
    // Each group of three lines names an event label and appends one line to the log, so a test
    // can compare the events in the order they happened.
    return {
        "19\tDDE_Befehl", "8\t" + log + "|Befehl [DDE]|A", "45\t",
        "19\tDDE_Text",   "8\t" + log + "|Text [DDE]|A",   "45\t",
        "19\tDDE_Ende",   "8\t" + log + "|Ende|A",         "45\t",
        "19\tStart",      "8\t" + log + "|Start|A",        "45\t",
        "19\tProgramm_Abbruch", "8\t" + log + "|Abbruch|A", "45\t",
    };
}

class DdeProcesses : public ::testing::Test {
protected:
    // Without a running daemon every later step would fail, so the test stops here.
    void SetUp() override { ASSERT_TRUE(bus.ok()) << "dbus-daemon did not start"; }

    QString script(const QString &name, const QStringList &lines)
    {
        writeFile(box.path("work") + u'/' + name, scriptText(lines));
        // Only the name is returned because VelmoProcess starts the script with the work folder as
        // its current directory.
        return name;
    }
    QStringList log(const QString &name) const
    {
        // SkipEmptyParts drops the empty piece after the final CRLF.
        return QString::fromUtf8(readFile(box.path("work") + u'/' + name)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }
    QString send(const QString &dest, const QString &method, const QStringList &args)
    {
        int code = -1;
        const QString out = dbusSend(bus, QStringList{"--dest=" + dest, "/Velmo", "org.velmo.Dde." + method} + args, &code);
        // A nonzero exit of dbus-send fails the test and prints the reply for diagnosis.
        EXPECT_EQ(code, 0) << method.toStdString() << ": " << out.toStdString();
        return out;
    }

    PrivateBus bus;
    Sandbox box;
};

} // namespace

TEST_F(DdeProcesses, CommandsTextsAndRequestsFromAForeignClient)
{
    QStringList lines{"22\tName=Wert", "22\tDDE=angeboten", "8\tserver.txt|Thema [DDENAME]|A", "31\tE"};
    VelmoProcess server(box, bus, script("server.vlm", lines + eventLog("server.txt")));
    // The shared name is awaited first; the per-process name must then already be there.
    ASSERT_TRUE(bus.waitForOwner(kShared));
    ASSERT_TRUE(bus.hasOwner(processName(server.pid())));

    EXPECT_TRUE(send(kShared, "Request", {"string:L_DDE"}).contains("string \"angeboten\""));
    // AUFRUF starts the Start label, which is logged as "Start"; the plain text on the next line
    // raises DDE_Befehl instead.
    send(kShared, "Execute", {"string:AUFRUF Start"});
    send(kShared, "Execute", {"string:Hallo Welt"});
    send(kShared, "Poke", {"string:L_DDE", "string:gepokt"});
    // The poked text was taken: the item is empty afterwards.
    EXPECT_TRUE(send(kShared, "Request", {"string:l_dde"}).contains("string \"\""));
    // One placeholder, whatever brackets the caller adds, and no event.
    send(kShared, "Execute", {"string:VARIABLE Name"});
    EXPECT_TRUE(send(kShared, "Request", {"string:L_DDE"}).contains("string \"Wert\""));
    // The whole rest, brackets included, counts as one placeholder name; no such placeholder
    // exists, so the reply is empty and Farbwahl is never evaluated.
    send(kShared, "Execute", {"string:VARIABLE Name][Farbwahl"});
    EXPECT_TRUE(send(kShared, "Request", {"string:L_DDE"}).contains("string \"\""));
    int code = 0;
    // An unknown item is an error reply, so dbus-send exits nonzero.
    EXPECT_TRUE(dbusSend(bus, {"--dest=" + kShared, "/Velmo", "org.velmo.Dde.Request", "string:Anderes"}, &code)
                    .contains("UnknownItem"));
    EXPECT_NE(code, 0);

    // A client that connects and then leaves the bus ends its conversation too.
    {
        // The connection leaves scope at the closing brace and is then removed from the bus, which
        // must end its conversation and log "Ende".
        QDBusConnection shortLived = QDBusConnection::connectToBus(bus.address, "kurz");
        const QDBusMessage reply = shortLived.call(
            QDBusMessage::createMethodCall(kShared, "/Velmo", "org.velmo.Dde", "Connect"), QDBus::Block, 15000);
        EXPECT_EQ(reply.arguments().value(0), QVariant(true)) << reply.errorMessage().toStdString();
    }
    QDBusConnection::disconnectFromBus("kurz");
    EXPECT_TRUE(QTest::qWaitFor([&] { return log("server.txt").contains("Ende"); }, 10000));

    // The per-process name reaches the same script; BEENDEN in any case is acknowledged.
    EXPECT_TRUE(send(processName(server.pid()), "Execute", {"string:beenden"}).contains("boolean true"));
    ASSERT_TRUE(server.waitForEnd());
    EXPECT_EQ(server.process.exitCode(), 0);
    // Requests, VARIABLE commands and BEENDEN raise no event lines; "Abbruch" comes last, written
    // while the script ends.
    EXPECT_EQ(log("server.txt"),
              (QStringList{"Thema Velmo", "Start", "Befehl Hallo Welt", "Text gepokt", "Ende", "Abbruch"}));
    // The shared name is released once the process has ended.
    EXPECT_TRUE(bus.waitForOwner(kShared, false));
}

TEST_F(DdeProcesses, TopicFollowsDdenameAndTheScriptsOwnWriteRaisesNothing)
{
    VelmoProcess server(box, bus, script("server.vlm", QStringList{"22\tDDENAME=Zweites Thema", "22\tDDE=x", "31\tE"}
                                                           + eventLog("server.txt")));
    const QString renamed = DdeBusName("VelmoRun", "Zweites Thema");
    EXPECT_EQ(renamed, "org.velmo.Dde.VELMORUN.ZWEITES_0020THEMA");
    ASSERT_TRUE(bus.waitForOwner(renamed));
    // After the rename the old shared name must no longer be owned.
    EXPECT_FALSE(bus.hasOwner(kShared));
    EXPECT_TRUE(send(renamed, "Request", {"string:L_DDE"}).contains("string \"x\""));
    send(renamed, "Execute", {"string:BEENDEN"});
    ASSERT_TRUE(server.waitForEnd());
    // The script's own write of the item raised no "DDE_Text".
    EXPECT_EQ(log("server.txt"), QStringList{"Abbruch"});
}

// The client starts first, so it holds the shared name; it still reaches the other process.
// The server calls back into the client while the client waits for its answer.
TEST_F(DdeProcesses, TwoScriptsTalkAndCallBackWithoutDeadlock)
{
    const QString peer = QStringLiteral("X'VelmoRun'T'Velmo'");
    VelmoProcess client(box, bus, script("client.vlm", QStringList{
        "22\tDDE=vom Klienten", "31\tE",
        "19\tLos",
        "48\t|" + peer + "I'L_DDE'R", "8\tclient.txt|Antwort [DDE]|A",
        "48\tAUFRUF Start|" + peer + "E",
        "48\tabc|" + peer + "I'L_DDE'P",
        "48\tAUFRUF Rueck|" + peer + "E",
        "8\tclient.txt|Los fertig|A", "45\t",
        "19\tDDE_Befehl", "8\tclient.txt|Befehl [DDE]|A", "45\t",
    }));
    // The server starts only after the client holds its names, so the client owns the shared name.
    ASSERT_TRUE(bus.waitForOwner(processName(client.pid())));
    VelmoProcess server(box, bus, script("server.vlm", QStringList{
        "22\tDDE=vom Server", "31\tE",
        "19\tRueck", "48\tZurueck|" + peer + "E", "8\tserver.txt|Rueck fertig|A", "45\t",
    } + eventLog("server.txt")));
    ASSERT_TRUE(bus.waitForOwner(processName(server.pid())));

    QElapsedTimer clock;
    clock.start();
    send(processName(client.pid()), "Execute", {"string:AUFRUF Los"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return log("client.txt").contains("Befehl Zurueck"); }, 15000))
        << log("client.txt").join(" / ").toStdString();
    // A deadlock would last the link timeout of 10 s.
    EXPECT_LT(clock.elapsed(), 8000);
    EXPECT_EQ(log("client.txt"), (QStringList{"Antwort vom Server", "Los fertig", "Befehl Zurueck"}));
    // The server logs "Ende" four times, once for each of the client's four steps; the first four
    // lines show the order they ended in.
    ASSERT_TRUE(QTest::qWaitFor([&] { return log("server.txt").count("Ende") == 4; }, 5000))
        << log("server.txt").join(" / ").toStdString();
    EXPECT_EQ(log("server.txt").mid(0, 4), (QStringList{"Ende", "Start", "Ende", "Text abc"}));
    EXPECT_TRUE(log("server.txt").contains("Rueck fertig"));

    send(processName(server.pid()), "Execute", {"string:BEENDEN"});
    send(processName(client.pid()), "Execute", {"string:BEENDEN"});
    EXPECT_TRUE(server.waitForEnd());
    EXPECT_TRUE(client.waitForEnd());
}

TEST_F(DdeProcesses, AScriptAloneTalksToItself)
{
    // The mixed-case server and topic names still reach this same process, which answers its own
    // request and command.
    VelmoProcess alone(box, bus, script("alone.vlm", QStringList{
        "22\tName=eigenes",
        "48\tVARIABLE Name|X'velmorun'T'VELMO'I'L_DDE'ER", "8\talone.txt|Antwort [DDE]|A",
        "48\tAUFRUF Start|X'VelmoRun'T'Velmo'E",
        "8\talone.txt|fertig|A", "5\tC",
        "19\tStart", "8\talone.txt|Start|A", "45\t",
    }));
    ASSERT_TRUE(alone.waitForEnd());
    // Standard error is printed only if the exit code is wrong.
    EXPECT_EQ(alone.process.exitCode(), 0) << alone.process.readAllStandardError().toStdString();
    EXPECT_EQ(log("alone.txt"), (QStringList{"Antwort eigenes", "Start", "fertig"}));
}

// A bus that lets other users in (as a TCP bus may): their calls are refused, the owner's served.
TEST(DdeForeignUser, CallsOfAnotherUserAreRefused)
{
    // setpriv can switch to another user only as root.
    if (getuid() != 0)
        GTEST_SKIP() << "needs root to call as another user";
    QTemporaryDir dir;
    const QString config = dir.filePath("bus.conf");
    // The policy allows any user to connect, own names and send, so only the server itself can
    // refuse foreign calls.
    writeFile(config, "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen><auth>EXTERNAL</auth>"
                      "<policy context=\"default\"><allow user=\"*\"/><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                      "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>");
    PrivateBus bus(config);
    ASSERT_TRUE(bus.ok());
    Sandbox box;
    writeFile(box.path("work") + "/server.vlm", scriptText(QStringList{"22\tDDE=geheim", "31\tE"} + eventLog("server.txt")));
    VelmoProcess server(box, bus, "server.vlm");
    ASSERT_TRUE(bus.waitForOwner(kShared));

    // Each DDE method is tried as user id 65534 and must end in AccessDenied with a nonzero exit.
    for (const char *method : {"Execute", "Poke", "Request"}) {
        int code = 0;
        const QStringList args = QString::fromLatin1(method) == "Poke" ? QStringList{"string:L_DDE", "string:x"}
                                                                        : QStringList{"string:AUFRUF Start"};
        const QString out = dbusSend(bus, QStringList{"--dest=" + kShared, "/Velmo", "org.velmo.Dde." + QString::fromLatin1(method)} + args,
                                     &code, 65534);
        EXPECT_NE(code, 0) << method;
        EXPECT_TRUE(out.contains("AccessDenied")) << out.toStdString();
    }
    int code = -1;
    // The owner's own request is still served with the offered text.
    EXPECT_TRUE(dbusSend(bus, {"--dest=" + kShared, "/Velmo", "org.velmo.Dde.Request", "string:L_DDE"}, &code).contains("geheim"));
    dbusSend(bus, {"--dest=" + kShared, "/Velmo", "org.velmo.Dde.Execute", "string:BEENDEN"}, &code);
    ASSERT_TRUE(server.waitForEnd());
    // The refused calls raised no events; only "Abbruch" from the end is logged.
    EXPECT_EQ(QString::fromUtf8(readFile(box.path("work") + "/server.txt")), "Abbruch\r\n");
}
