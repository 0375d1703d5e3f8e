// DDE between programs on a private session bus: the round trip of a request ("DDE senden"
// with I and R: find the server, connect, request, disconnect) from this program's interpreter
// to a VelmoRun process, and 1,000 executes that each must call the server's label once.
// Usage: bench_dde [requests]   (VelmoRun is taken from this program's folder)
#include "interpreter/interpreter.h"
#include "platform/host.h"
#include "runtime/environment.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace velmo;

namespace {

// Each entry is "code<TAB>params": the text before the first tab becomes the code through toInt
// and the rest becomes the parameters, so "48\tBEENDEN|…" gives code 48 and parameters
// "BEENDEN|…".
Script makeScript(const QStringList &lines)
{
    Script s;
    for (const QString &l : lines) {
        const qsizetype tab = l.indexOf(u'\t');
        s.appendLine({l.left(tab).toInt(), l.mid(tab + 1), 0});
    }
    return s;
}

// The vector is taken by value, so sorting leaves the caller's list in its order; the index rounds
// p * (n - 1) to the nearest integer, so with 2000 values p = 0.9 gives 1799.1 + 0.5, which
// becomes index 1799, and std::min keeps p = 1 on the last element.
double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

} // namespace

int main(int argc, char **argv)
{
    // The bus first: the interpreter's connection is made on first use.
    QProcess daemon;
    // --nofork keeps the daemon as this QProcess's own child, and --print-address=1 writes the bus
    // address to its standard output.
    daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                 QStringLiteral("--print-address=1")});
    if (!daemon.waitForStarted() || !daemon.waitForReadyRead(10000)) {
        std::fprintf(stderr, "dbus-daemon did not start\n");
        return 1;
    }
    // The first output line is the address; it goes into the environment before QCoreApplication
    // exists, so both this process and the servers started below use the private bus.
    const QByteArray address = daemon.readLine().trimmed();
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    // A given count is raised to at least 10; without an argument 2000 requests are timed.
    const int requests = argc > 1 ? std::max(10, atoi(argv[1])) : 2000;

    QTemporaryDir dir;
    QFile script(dir.filePath(QStringLiteral("server.vlm")));
    if (!script.open(QIODevice::WriteOnly))
        return 1;
    // The server script is written as raw bytes, each command line as code, tab and parameters,
    // ended by CRLF.
    script.write("^Server\r\n\xB0" "1.2\r\n22\tDDE=Antwort des Servers\r\n22\tN=0\r\n31\tE\r\n"
                 "19\tZaehle\r\n22\tN=[Rechne [N]+1]\r\n45\t\r\n");
    script.close();
    QProcess server;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELMO_CONSOLE"), QStringLiteral("1"));
    server.setProcessEnvironment(env);
    // The server runs in the temporary folder that holds its script.
    server.setWorkingDirectory(dir.path());
    server.start(QCoreApplication::applicationDirPath() + QStringLiteral("/VelmoRun"), {script.fileName()});
    if (!server.waitForStarted())
        return 1;

    ScriptedHost host;
    Interpreter ip(&host);
    ComposeInterpreter(ip, {.ddeServer = true});
    ip.endsProgramOnStop = false;
    // Replaces the interpreter's whole script with the one line and runs it, so each timed call is
    // a one-line script.
    const auto runLine = [&ip](const QString &line) {
        ip.script = makeScript({line});
        ip.run();
    };
    // Until the server answers.
    const QString request = QStringLiteral("48\t|X'VelmoRun'T'Velmo'I'L_DDE'R");
    ip.state.ErrorDisplay = false;
    // Up to 500 attempts 10 ms apart, about 5 s in all, until a request returns any text.
    for (int i = 0; i < 500 && ip.DdeText.isEmpty(); ++i) {
        QThread::msleep(10);
        ip.script = makeScript({QStringLiteral("25\tNein"), request});
        ip.run();
    }
    // The expected text is the value the server script assigns to DDE.
    if (ip.DdeText != u"Antwort des Servers") {
        std::fprintf(stderr, "the server does not answer\n");
        return 1;
    }

    std::vector<double> ms;
    ms.reserve(size_t(requests));
    int wrong = 0;
    for (int i = 0; i < requests; ++i) {
        QElapsedTimer t;
        t.start();
        runLine(request);
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        // The comparison's bool counts as 0 or 1, so wrong totals the mismatched answers.
        wrong += ip.DdeText != u"Antwort des Servers";
    }
    std::printf("DDE request round trip (%d requests, VelmoRun server): median %.3f ms, p90 %.3f ms, p99 %.3f ms, "
                "max %.3f ms, wrong answers %d\n",
                requests, percentile(ms, 0.5), percentile(ms, 0.9), percentile(ms, 0.99),
                *std::max_element(ms.begin(), ms.end()), wrong);

    QElapsedTimer t;
    t.start();
    // The 1000 executes are timed together rather than one by one.
    for (int i = 0; i < 1000; ++i)
        runLine(QStringLiteral("48\tAUFRUF Zaehle|X'VelmoRun'T'Velmo'E"));
    const double total = double(t.nsecsElapsed()) / 1e6;
    // Reads N back from the server; its label adds one to N, so after 1000 executes the count
    // should be 1000, which the exit status checks.
    runLine(QStringLiteral("48\tVARIABLE N|X'VelmoRun'T'Velmo'I'L_DDE'ER"));
    const int executed = ip.DdeText.toInt();
    std::printf("1000 executes \"AUFRUF Zaehle\": %.1f ms in all (%.3f ms each); the server's label ran %d times\n",
                total, total / 1000, executed);

    // A server whose script is busy in a loop serves between its lines.
    QFile loopScript(dir.filePath(QStringLiteral("schleife.vlm")));
    if (!loopScript.open(QIODevice::WriteOnly))
        return 1;
    // The second server registers under the name Schleife, which the requests below address with
    // T'Schleife'.
    loopScript.write("^Schleife\r\n\xB0" "1.2\r\n22\tDDENAME=Schleife\r\n22\tN=0\r\n19\tL\r\n22\tX=[Rechne [X]+1]\r\n6\tL\r\n"
                     "19\tZaehle\r\n22\tN=[Rechne [N]+1]\r\n45\t\r\n");
    loopScript.close();
    QProcess busy;
    busy.setProcessEnvironment(env);
    busy.setWorkingDirectory(dir.path());
    busy.start(QCoreApplication::applicationDirPath() + QStringLiteral("/VelmoRun"), {loopScript.fileName()});
    if (!busy.waitForStarted())
        return 1;
    const QString busyExecute = QStringLiteral("48\tAUFRUF Zaehle|X'VelmoRun'T'Schleife'E");
    const QString busyCountLine = QStringLiteral("48\tVARIABLE N|X'VelmoRun'T'Schleife'I'L_DDE'ER");
    // Cleared so the wait loop ends only on an answer from the second server and not on text left
    // over from the first.
    ip.DdeText.clear();
    for (int i = 0; i < 500 && ip.DdeText.isEmpty(); ++i) {
        QThread::msleep(10);
        ip.script = makeScript({QStringLiteral("25\tNein"), busyCountLine});
        ip.run();
    }
    // The count before the executes, so busyCount holds only the calls made by the timed loop.
    const int before = ip.DdeText.toInt();
    std::vector<double> busyMs;
    for (int i = 0; i < 1000; ++i) {
        QElapsedTimer each;
        each.start();
        runLine(busyExecute);
        busyMs.push_back(double(each.nsecsElapsed()) / 1e6);
    }
    runLine(QStringLiteral("48\tVARIABLE N|X'VelmoRun'T'Schleife'I'L_DDE'ER"));
    const int busyCount = ip.DdeText.toInt() - before;
    std::printf("1000 executes to a server in a loop: median %.3f ms, p99 %.3f ms; the label ran %d times\n",
                percentile(busyMs, 0.5), percentile(busyMs, 0.99), busyCount);
    // Each server is told to end and given up to 10 s to exit.
    runLine(QStringLiteral("48\tBEENDEN|X'VelmoRun'T'Schleife'E"));
    busy.waitForFinished(10000);

    runLine(QStringLiteral("48\tBEENDEN|X'VelmoRun'T'Velmo'E"));
    server.waitForFinished(10000);
    // The bus daemon is stopped last, after both servers that used it have ended.
    daemon.terminate();
    daemon.waitForFinished(5000);
    // The exit status is 0 only when both servers counted 1000 calls and every timed request got
    // the expected answer.
    return executed == 1000 && busyCount == 1000 && wrong == 0 ? 0 : 1;
}
