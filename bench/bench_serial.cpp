// "Seriell-IO" receiving over a pseudo-terminal pair: at the pace of a 115200-baud line (the
// share of the line rate the script receives) and as fast as the pty carries bytes.
#include "platform/registry_store.h"
#include "runtime/environment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <thread>

#include <pty.h>
#include <termios.h>
#include <unistd.h>

using namespace velmo;

namespace {

struct PtyPort {
    PtyPort()
    {
        char name[256] = {};
        // openpty opens a connected master and slave pair and writes the slave's device path into
        // name.
        openpty(&master, &slave, name, nullptr, nullptr);
        termios raw {};
        tcgetattr(slave, &raw);
        // Raw mode turns off echo and line editing, so bytes written to the master arrive
        // unchanged.
        cfmakeraw(&raw);
        tcsetattr(slave, TCSANOW, &raw);
        qputenv("XDG_DATA_HOME", dir.path().toLocal8Bit());
        // Records the slave's path as the string value COM7 in the registry store. XDG_DATA_HOME
        // has already been pointed at the fixture's directory.
        RegistryStore().setValue(RegistryRootKey::LocalMachine, QStringLiteral("Software\\Velmo\\Schnittstellen"),
                                 {QStringLiteral("COM7"), RegType::String, RegistryStringData(QString::fromLocal8Bit(name))});
    }
    ~PtyPort()
    {
        ::close(master);
        ::close(slave);
    }
    QTemporaryDir dir;
    int master = -1, slave = -1;
};

// Receives `bytes` with A'n'; the device writes them in slices every 10 ms at `bytesPerSecond`
// (0: all at once). Returns the seconds from the first byte to the command's end.
double receive(PtyPort &pty, Interpreter &ip, qint64 bytes, double bytesPerSecond)
{
    Script s;
    s.appendLine({Cmd::SeriellIO, QStringLiteral("Daten=C'7'B'115200'A'%1'").arg(bytes), 0});
    ip.script = s;
    QElapsedTimer clock;
    // The device thread feeds the master while ip.run reads on this thread. The clock starts in
    // this thread just before the first write.
    std::thread device([&] {
        const QByteArray block(65536, 'x');
        clock.start();
        qint64 sent = 0;
        while (sent < bytes) {
            qint64 due = bytes;
            if (bytesPerSecond > 0) {
                // Computes the bytes due so far: at 11520 bytes a second, 0.5 s gives 5761, and
                // the +1 makes the first byte due at once. When nothing new is due, the thread
                // sleeps 10 ms.
                due = std::min<qint64>(bytes, qint64(clock.nsecsElapsed() / 1e9 * bytesPerSecond) + 1);
                if (due <= sent) {
                    QThread::usleep(10000);
                    continue;
                }
            }
            // Writes at most 65536 bytes per call. A failed or empty write leaves sent unchanged
            // and is tried again.
            const ssize_t n = ::write(pty.master, block.constData(), size_t(std::min<qint64>(due - sent, block.size())));
            if (n > 0)
                sent += n;
        }
    });
    ip.run();
    const double seconds = clock.nsecsElapsed() / 1e9;
    device.join();
    // If the received value has any other length, the function returns -1.
    if (ip.GetVariable(QStringLiteral("Daten")).size() != bytes)
        return -1;
    return seconds;
}

void BM_SerialAtLineRate(benchmark::State &st)
{
    PtyPort pty;
    ScriptedHost host;
    Interpreter ip(&host);
    ComposeInterpreter(ip, {});
    ip.endsProgramOnStop = false;
    // 23040 bytes at this rate take two seconds.
    const double lineRate = 115200.0 / 10; // 8N1: ten bits a byte
    const qint64 bytes = st.range(0);
    double worst = 1e9;
    for (auto _ : st) {
        const double seconds = receive(pty, ip, bytes, lineRate);
        if (seconds < 0) {
            st.SkipWithError("short read");
            return;
        }
        // Keeps the lowest share over the iterations: 23040 bytes in 2.1 s gives 23040 / 2.1 /
        // 11520, about 0.95.
        worst = std::min(worst, bytes / seconds / lineRate);
        // With manual time, the reported figure is the measured receive time.
        st.SetIterationTime(seconds);
    }
    st.counters["share_of_line_rate"] = worst;
    st.SetBytesProcessed(st.iterations() * bytes);
}
BENCHMARK(BM_SerialAtLineRate)->Arg(23040)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SerialUnpaced(benchmark::State &st)
{
    PtyPort pty;
    ScriptedHost host;
    Interpreter ip(&host);
    ComposeInterpreter(ip, {});
    ip.endsProgramOnStop = false;
    const qint64 bytes = st.range(0);
    for (auto _ : st) {
        // With a rate of 0, every byte is due at once, so the device writes 65536-byte blocks as
        // fast as the pty takes them.
        const double seconds = receive(pty, ip, bytes, 0);
        if (seconds < 0) {
            st.SkipWithError("short read");
            return;
        }
        st.SetIterationTime(seconds);
    }
    st.SetBytesProcessed(st.iterations() * bytes);
}
BENCHMARK(BM_SerialUnpaced)->Arg(1 << 20)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
