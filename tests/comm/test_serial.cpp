// "Seriell-IO" on a real pseudo-terminal pair: the registry store maps COM7 to the slave, the
// test plays the device on the master side.
#include "comm/serial.h"
#include "platform/registry_store.h"
#include "runtime/environment.h"
#include "script_builder.h"
#include "test_util.h"

#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <thread>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

using namespace velmo;
using namespace velmo::test;

namespace {

// Each test gets a fresh pseudo-terminal. The script opens the slave side as COM7 through the
// registry mapping, and the test plays the device on the master side. Members are constructed
// before SetUp, so XDG_DATA_HOME already points at the temporary folder when mapPort runs.
class SerialTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char name[256] = {};
        // openpty fills name with the slave's device path, which becomes the mapped port.
        ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
        termios raw {};
        tcgetattr(slave, &raw);
        // Raw mode turns off echo and line-end translation on the slave, so bytes pass both ways
        // unchanged and exact byte comparisons hold.
        cfmakeraw(&raw);
        tcsetattr(slave, TCSANOW, &raw);
        // With a non-blocking master, deviceReceived stops when nothing is pending instead of
        // waiting.
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
        slaveName = QString::fromLocal8Bit(name);
        mapPort(QStringLiteral("COM7"), slaveName);
        ComposeInterpreter(ip, {});
    }
    void TearDown() override
    {
        // master is -1 once a test has closed it itself.
        if (master >= 0)
            ::close(master);
        ::close(slave);
    }

    // Stores the port name as a string value pointing at device under LocalMachine
    // Software\Velmo\Schnittstellen.
    void mapPort(const QString &name, const QString &device)
    {
        RegistryStore store;
        ASSERT_TRUE(store.setValue(RegistryRootKey::LocalMachine, QStringLiteral("Software\\Velmo\\Schnittstellen"),
                                   {name, RegType::String, RegistryStringData(device)}));
    }

    // A short write fails the test; the ASSERT returns only from this helper.
    void deviceSends(const QByteArray &bytes) { ASSERT_EQ(::write(master, bytes.constData(), bytes.size()), bytes.size()); }
    // Returns every byte pending on the master, or an empty array when none is pending. The loop
    // stops once read returns 0 or -1.
    QByteArray deviceReceived()
    {
        QByteArray all;
        char buf[4096];
        ssize_t n;
        while ((n = ::read(master, buf, sizeof buf)) > 0)
            all.append(buf, n);
        return all;
    }

    // Runs the lines as a full run; the first is "Seriell-IO" with the given parameters.
    void run(const QString &params, const QStringList &more = {})
    {
        // The script is new on each call, but the interpreter and its variables persist between
        // runs within one test.
        ip.script = makeScript(QStringList{line(Cmd::SeriellIO, params)} + more);
        ip.run();
    }
    QString data() { return ip.GetVariable(QStringLiteral("Daten")); }

    QTemporaryDir dir;
    EnvGuard xdg{"XDG_DATA_HOME", dir.path()};
    int master = -1, slave = -1;
    QString slaveName;
    ScriptedHost host;
    Interpreter ip{&host};
};

} // namespace

// COM1 to COM256 become /dev/ttyS0 to /dev/ttyS255, and COMUSB and COMACM take a number in either
// letter case, with or without the colon. A mapping wins over the numbered default: COM20 becomes
// /dev/null rather than /dev/ttyS19. COM21 and COM22, mapped to a plain file and a relative name,
// give an empty string instead of falling back. Bad numbers, path pieces, other port kinds and the
// empty name also give an empty string.
TEST(SerialPortNames, OnlyComNumbersAndKnownDevicesBecomePaths)
{
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("datei")), "x");
    const QString file = dir.filePath(QStringLiteral("datei"));
    // Stands for the registry lookup. It is matched without the colon, so SerialDevicePath strips
    // the colon before asking.
    auto map = [&](const QString &name) -> std::optional<QString> {
        if (name == QLatin1String("COM20"))
            return QStringLiteral("/dev/null");
        if (name == QLatin1String("COM21"))
            return file;
        if (name == QLatin1String("COM22"))
            return QStringLiteral("null");
        return std::nullopt;
    };
    const struct {
        const char *name;
        QString device;
    } cases[] = {
        {"COM1:", QStringLiteral("/dev/ttyS0")},
        {"com2", QStringLiteral("/dev/ttyS1")},
        {"COM256:", QStringLiteral("/dev/ttyS255")},
        {"COMUSB0:", QStringLiteral("/dev/ttyUSB0")},
        {"COMacm3:", QStringLiteral("/dev/ttyACM3")},
        {"COM20:", QStringLiteral("/dev/null")}, // mapped to a character device
        {"COM21:", QString()},                    // mapped to a plain file
        {"COM22:", QString()},                    // mapped to a relative name
        {"COM0:", QString()},
        {"COM257:", QString()},
        {"COM-1:", QString()},
        {"COM1a:", QString()},
        {"COMUSB:", QString()},
        {"COM../../etc/passwd:", QString()},
        {"COM/dev/sda:", QString()},
        {"LPT1:", QString()},
        {"", QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SerialDevicePath(QString::fromLatin1(c.name), map), c.device) << c.name;
}

TEST_F(SerialTest, SendsWithLineEndAtTheBaudRateAndReadsTheAnswerLine)
{
    speed_t seen = 0;
    // The device answers once the command has arrived, and notes the line's speed meanwhile.
    QTimer device;
    QByteArray got;
    // Polled every 5 ms. The timer can only fire if the command lets the event loop run while it
    // waits for the answer.
    QObject::connect(&device, &QTimer::timeout, [&] {
        got += deviceReceived();
        // Answers only after the whole command with its CR LF has arrived, and reads the output
        // speed the command set on the slave at that moment.
        if (got.endsWith("\r\n")) {
            termios t {};
            tcgetattr(slave, &t);
            seen = cfgetospeed(&t);
            // Two lines are sent, and the command keeps only the first.
            deviceSends("OK\r\nRest\r\n");
            device.stop();
        }
    });
    device.start(5);
    // C'7' picks COM7, B'4800' sets the baud rate, T gives the text, R appends CR LF and E reads
    // one answer line. The ä goes out as the single byte E4.
    run(QStringLiteral("Daten=C'7'B'4800'T'ATZ ä'RE"));
    EXPECT_EQ(got, QByteArray("ATZ \xE4\r\n"));
    EXPECT_EQ(seen, speed_t(B4800));
    EXPECT_EQ(data(), QStringLiteral("OK"));
    // No message box, so the exchange raised no error.
    EXPECT_TRUE(host.shown.isEmpty());
}

TEST_F(SerialTest, ReceivesByCountWaitTextAndLine)
{
    // These options come after the timeout O'5'. E ends at CR LF or at a lone LF. A'n' takes n
    // bytes, where n is an expression (2+1 gives 3), but still stops at a line end. W'text' reads
    // through the text and includes it, across line ends. With W and A together, the count ends
    // the read if it is reached first, so xyz comes before OK. Each byte becomes one character,
    // 0x80 included.
    const struct {
        const char *options;
        QByteArray arrives;
        QString expected;
    } cases[] = {
        {"E", "Hallo\r\nWelt\r\n", QStringLiteral("Hallo")},
        {"E", "nur LF\nx", QStringLiteral("nur LF")},
        {"A'5'", "abcdefg\n", QStringLiteral("abcde")},
        {"A'2+1'", "abcdefg\n", QStringLiteral("abc")},
        {"A'5'", "ab\r\ncdef", QStringLiteral("ab")},
        {"W'OK'", "xy\r\nOK\r\nz", QStringLiteral("xy\r\nOK")},
        {"W'OK'A'3'", "xyzOK", QStringLiteral("xyz")},
        {"E", "\xE4\xFC\x80\n", QStringLiteral("äü€")},
    };
    for (const auto &c : cases) {
        // Set before each case so that a case which left Daten alone would show vorher.
        ip.SetVariable(QStringLiteral("Daten"), QStringLiteral("vorher"));
        // Drains anything the previous run wrote to the device.
        deviceReceived();
        deviceSends(c.arrives);
        // The timeout only guards the test against a read that never ends.
        run(QStringLiteral("Daten=C'7'O'5'") + QString::fromLatin1(c.options));
        EXPECT_EQ(data(), c.expected) << c.options;
        // What the device sent beyond the answer is not left for the next case: clear it.
        tcflush(slave, TCIFLUSH);
    }
    // A'0' after E: no receiving at all, the variable keeps its value.
    ip.SetVariable(QStringLiteral("Daten"), QStringLiteral("vorher"));
    deviceSends("egal\n");
    // A'0' after E turns receiving off altogether, so even a complete waiting line is not read.
    run(QStringLiteral("Daten=C'7'EA'0'"));
    EXPECT_EQ(data(), QStringLiteral("vorher"));
    EXPECT_TRUE(host.shown.isEmpty());
}

TEST_F(SerialTest, TimeoutDropsWhatArrivedAndEndsOnTime)
{
    ip.SetVariable(QStringLiteral("Daten"), QStringLiteral("vorher"));
    // This half line never gets a line end, so only the timeout can end the read.
    deviceSends("halbe Zeile");
    QElapsedTimer clock;
    clock.start();
    run(QStringLiteral("Daten=C'7'EO'1'"));
    const qint64 ms = clock.elapsed();
    // After the one-second timeout O'1', the partial text is dropped. Daten becomes empty, not
    // vorher and not "halbe Zeile".
    EXPECT_EQ(data(), QString());
    // At least about the one-second timeout, with headroom above it for a loaded machine.
    EXPECT_GE(ms, 950);
    EXPECT_LT(ms, 3000);
}

TEST_F(SerialTest, StopWhileReadingKeepsWhatArrivedAndClosesThePort)
{
    deviceSends("abc");
    // Posted to ip, this only fires because the reading command processes events. StopRun(1) then
    // ends the read.
    QTimer::singleShot(200, &ip, [this] { ip.StopRun(1); });
    QElapsedTimer clock;
    clock.start();
    run(QStringLiteral("Daten=C'7'E"));
    EXPECT_LT(clock.elapsed(), 5000);
    // Unlike a timeout, a stop keeps the bytes read so far.
    EXPECT_EQ(data(), QStringLiteral("abc"));
    // The port was closed by its opener: a new interpreter opens it again at once.
    ScriptedHost host2;
    Interpreter ip2{&host2};
    ComposeInterpreter(ip2, {});
    // Without R no line end is added, so the device gets exactly "wieder".
    ip2.script = makeScript({line(Cmd::SeriellIO, QStringLiteral("Daten=C'7'T'wieder'"))});
    ip2.run();
    EXPECT_TRUE(host2.shown.isEmpty());
    EXPECT_EQ(deviceReceived(), QByteArray("wieder"));
}

TEST_F(SerialTest, APortThatVanishesEndsTheReadWithNothing)
{
    deviceSends("abc");
    // Closing the master makes the slave side report a hang-up while the read waits on its 10 s
    // timeout.
    QTimer::singleShot(200, &ip, [this] {
        ::close(master);
        // Marked closed so TearDown does not close it a second time.
        master = -1;
    });
    QElapsedTimer clock;
    clock.start();
    run(QStringLiteral("Daten=C'7'EO'10'"), {line(Cmd::Setze, QStringLiteral("Weiter=ja"))});
    // Well under the 10 s timeout, because the vanished port ends the read early.
    EXPECT_LT(clock.elapsed(), 7000);
    EXPECT_EQ(data(), QString());
    // The run went on to its next line, so a vanished port does not end the run.
    EXPECT_EQ(ip.GetVariable(QStringLiteral("Weiter")), QStringLiteral("ja"));
}

TEST_F(SerialTest, ANestedCommandUsesTheOpenPortAndLeavesItOpen)
{
    // An event handler sends while the outer command reads; the outer read then gets its line.
    QTimer::singleShot(100, &ip, [this] { ip.FireEventLabel(QStringLiteral("Nebenbei"), -1); });
    // The answer arrives after the handler is done. The outer read receives it only if the port is
    // still open.
    QTimer::singleShot(400, &ip, [this] { deviceSends("Antwort\r\n"); });
    run(QStringLiteral("Daten=C'7'EO'5'"),
        {line(Cmd::Beende, QStringLiteral("C")), line(Cmd::Marke, QStringLiteral("Nebenbei")),
         line(Cmd::SeriellIO, QStringLiteral("Innen=C'7'T'ping'")), line(Cmd::Zurueck)});
    EXPECT_EQ(data(), QStringLiteral("Antwort"));
    // ping arrives with no line end, sent by the inner command through the port the outer one
    // holds.
    EXPECT_EQ(deviceReceived(), QByteArray("ping"));
    EXPECT_TRUE(host.shown.isEmpty());
}

TEST_F(SerialTest, OpenFailureShowsThePortStopsTheRunAndEmptiesTheResult)
{
    // COM9 points at a path that does not exist, so the open fails.
    mapPort(QStringLiteral("COM9"), dir.filePath(QStringLiteral("fehlt")));
    // A failed open and a rejected port name must end the same way.
    const char *ports[] = {"9", "../../etc/passwd"};
    for (const char *port : ports) {
        host.shown.clear();
        ip.SetVariable(QStringLiteral("Daten"), QStringLiteral("vorher"));
        // Cleared so that a ja from an earlier iteration cannot pass for this run's.
        ip.SetVariable(QStringLiteral("Weiter"), QString());
        // The Setze line after the command runs only if the failure does not end the run.
        run(QStringLiteral("Daten=C'%1'E").arg(QLatin1String(port)), {line(Cmd::Setze, QStringLiteral("Weiter=ja"))});
        ASSERT_EQ(host.shown.size(), 1) << port;
        EXPECT_EQ(host.shown[0].text, QStringLiteral("Fehler beim Öffnen vom COM%1:!").arg(QLatin1String(port)));
        EXPECT_EQ(host.shown[0].icon, Icon::Error);
        EXPECT_EQ(data(), QString());
        EXPECT_EQ(ip.GetVariable(QStringLiteral("Weiter")), QString()) << "the run ends";
    }

    // Without error display: no box, an empty result, the run goes on.
    host.shown.clear();
    ip.SetVariable(QStringLiteral("Daten"), QStringLiteral("vorher"));
    // FehlerZeigen Nein switches the error display off for this run.
    ip.script = makeScript({line(Cmd::FehlerZeigen, QStringLiteral("Nein")), line(Cmd::SeriellIO, QStringLiteral("Daten=C'9'E")),
                            line(Cmd::Setze, QStringLiteral("Weiter=ja"))});
    ip.run();
    EXPECT_TRUE(host.shown.isEmpty());
    EXPECT_EQ(data(), QString());
    EXPECT_EQ(ip.GetVariable(QStringLiteral("Weiter")), QStringLiteral("ja"));
}

TEST_F(SerialTest, ModemModeSendsTheEscapeBetweenQuietSeconds)
{
    QElapsedTimer clock;
    clock.start();
    qint64 escapeAt = -1;
    QByteArray got;
    // The guard time itself lets no message through, so watch from a thread.
    std::thread watcher([&] {
        pollfd p{master, POLLIN, 0};
        // The loop ends once ATH with CR LF has arrived or after 4 s. got and escapeAt are read by
        // the main thread only after join.
        while (clock.elapsed() < 4000 && !got.endsWith("ATH\r\n")) {
            // Waits up to 20 ms for bytes, so the arrival time of +++ is known to about that much.
            if (poll(&p, 1, 20) > 0) {
                got += deviceReceived();
                if (escapeAt < 0 && got.contains("+++"))
                    escapeAt = clock.elapsed();
            }
        }
    });
    // In modem mode M the test expects +++ alone after a quiet second, and then ATH with CR LF
    // after another.
    run(QStringLiteral("Daten=C'7'T'ATH'RM"));
    const qint64 total = clock.elapsed();
    watcher.join();
    EXPECT_EQ(got, QByteArray("+++ATH\r\n"));
    // At least one quiet second before the escape.
    EXPECT_GE(escapeAt, 950);
    // About two quiet seconds in total, one on each side of the escape.
    EXPECT_GE(total, 1950);
    EXPECT_LT(total, 6000);
}
