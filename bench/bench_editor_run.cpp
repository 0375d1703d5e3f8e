// Running a script from the editor (offscreen main window, same process) against VelmoRun on
// the same .VLM file, measured in the same run: lines per second with "Ausgeführte Zeile
// anzeigen" off and on, how often the list followed, and how long a stop takes in a tight loop.
// Usage: bench_editor_run [iterations] [VelmoRun]   (defaults: 300000, VelmoRun beside this program)
#include "editor/core/beeper.h"
#include "editor/ui/actions.h"
#include "editor/ui/main_window.h"
#include "editor/ui/run_commands.h"
#include "interpreter/interpreter.h"
#include "platform/host.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace velmo;

namespace {

// Matches the four lines that loopScript writes; main multiplies it by the round count to get the
// number of executed lines.
constexpr int kLinesPerRound = 4;

// Writes the fixed header, then every line in Latin-1 with CRLF; a failed open or short write is
// only reported, and the benchmark goes on.
void writeScript(const QString &path, const QStringList &lines)
{
    QByteArray bytes = "^Bench\r\n\xB0" "1.2\r\n";
    for (const QString &l : lines)
        bytes += l.toLatin1() + "\r\n";
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

// The round count goes into E'…'; main writes loopScript(0) as the empty script used to time
// start-up alone.
QStringList loopScript(qint64 rounds)
{
    return {QStringLiteral("33\t|Z'I'S'1'E'%1'").arg(rounds), QStringLiteral("22\tX=[I]"),
            QStringLiteral("22\tY=[Rechne [X]*2+1]"), QStringLiteral("34\t")};
}

// Best wall time of three runs of VelmoRun on the script, in ms.
double velmoRunMs(const QString &program, const QString &script)
{
    // Starts far above any real time, so the first run replaces it; the result is the fastest of
    // three.
    double best = 1e18;
    for (int i = 0; i < 3; ++i) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VELMO_CONSOLE"), QStringLiteral("1"));
        p.setProcessEnvironment(env);
        QElapsedTimer t;
        t.start();
        p.start(program, {script});
        // Waits up to 10 minutes; a timeout or non-zero exit returns -1, which main treats as
        // failure.
        if (!p.waitForFinished(600000) || p.exitCode() != 0) {
            std::fprintf(stderr, "VelmoRun failed on %s: %s\n", qPrintable(script), p.readAllStandardError().constData());
            return -1;
        }
        // The span runs from process start to exit, so it includes start-up.
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

struct Editor {
    // All files go into the given folder; members are destroyed in reverse order of declaration,
    // so the window, which is given the interpreter, goes before it.
    explicit Editor(const QString &dirPath)
    {
        paths.settingsFile = dirPath + QStringLiteral("/Velmo.INI");
        paths.registryFile = dirPath + QStringLiteral("/registry.sqlite");
        paths.programDir = dirPath;
        interpreter = std::make_unique<Interpreter>(&host);
        window = std::make_unique<MainWindow>(*interpreter, host, beeper, paths);
        window->resize(1000, 700);
        window->firstActivation();
        window->show();
        QCoreApplication::processEvents();
    }
    void showLine(bool on)
    {
        window->actions().action(ActionId::ShowExecutedLine)->setChecked(on);
        window->settings().ZeigeZeile = on;
    }
    // Best time of three runs from the top, in ms.
    double runMs()
    {
        double best = 1e18;
        for (int i = 0; i < 3; ++i) {
            QElapsedTimer t;
            t.start();
            // The time is read as soon as trigger returns; the processEvents that follows lies
            // outside the measured span.
            window->actions().trigger(ActionId::Run);
            best = std::min(best, t.nsecsElapsed() / 1e6);
            QCoreApplication::processEvents();
        }
        return best;
    }

    EditorPaths paths;
    ScriptedHost host;
    CountingBeeper beeper;
    std::unique_ptr<Interpreter> interpreter;
    std::unique_ptr<MainWindow> window;
};

// "&Stop" due 200 ms into a tight loop: until the loop let the request through, and from then
// until the run had returned, in ms, over several runs (each list sorted).
struct Stops {
    // One entry per stop in each list: the delay past 200 ms until Stop was triggered, the time
    // from then until Run returned, and Run's end measured from the 200 ms mark.
    std::vector<double> delivered, ended, total;
};
Stops stopLatencies(Editor &e, int count)
{
    Stops out;
    for (int i = 0; i < count; ++i) {
        QElapsedTimer clock;
        qint64 asked = 0;
        // The timer can fire only while the run lets events through; asked records when it did.
        // Example: fired at 203.5 ms and run ended at 210 ms gives 3.5, 6.5 and 10 ms.
        QTimer::singleShot(200, Qt::PreciseTimer, e.window.get(), [&] {
            asked = clock.nsecsElapsed();
            e.window->actions().trigger(ActionId::Stop);
        });
        clock.start();
        e.window->actions().trigger(ActionId::Run);
        const qint64 ended = clock.nsecsElapsed();
        // Clamped at 0 in case the timer fired before the full 200 ms.
        out.delivered.push_back(std::max<qint64>(asked - 200'000'000, 0) / 1e6);
        out.ended.push_back((ended - asked) / 1e6);
        out.total.push_back((ended - 200'000'000) / 1e6);
        QCoreApplication::processEvents();
    }
    // After sorting, index 4 of nine stops is the median and back() the worst.
    for (auto *v : {&out.delivered, &out.ended, &out.total})
        std::sort(v->begin(), v->end());
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The first argument sets the rounds, 300000 by default.
    const qint64 rounds = argc > 1 ? QByteArray(argv[1]).toLongLong() : 300000;
    // The second argument names the VelmoRun to compare against; either way the path is made
    // absolute.
    const QString velmoRun = QFileInfo(argc > 2 ? QString::fromLocal8Bit(argv[2])
                                                : QCoreApplication::applicationDirPath() + QStringLiteral("/VelmoRun"))
                                 .absoluteFilePath();
    QTemporaryDir dir;
    const QString loop = dir.filePath(QStringLiteral("loop.vlm"));
    const QString empty = dir.filePath(QStringLiteral("empty.vlm"));
    const QString endless = dir.filePath(QStringLiteral("endless.vlm"));
    writeScript(loop, loopScript(rounds));
    writeScript(empty, loopScript(0));
    // A script with no end, so every run in the stop measurement lasts until Stop ends it.
    writeScript(endless, {QStringLiteral("19\tA"), QStringLiteral("22\tX=[Rechne [X]+1]"), QStringLiteral("6\tA||")});
    // With the default 300000 rounds this is 1,200,000 lines.
    const double lines = double(rounds) * kLinesPerRound;
    std::printf("script: %lld rounds of %d lines = %.0f lines\n", static_cast<long long>(rounds), kLinesPerRound,
                lines);

    // VelmoRun as a process: start-up apart from the net work.
    const double startMs = velmoRunMs(velmoRun, empty);
    const double totalMs = velmoRunMs(velmoRun, loop);
    if (startMs < 0 || totalMs < 0)
        return 1;
    // Net time is the whole run minus start-up, kept at 0.001 ms or more so the rate never divides
    // by zero. Example: 650 ms whole and 50 ms start-up give 600 ms, and 1,200,000 lines make
    // 2,000,000 lines/s.
    const double runNet = std::max(totalMs - startMs, 0.001);
    const double runRate = lines / runNet * 1000;
    std::printf("VelmoRun (%s): start-up %.1f ms, whole run %.1f ms, net %.1f ms = %.0f lines/s\n",
                qPrintable(velmoRun), startMs, totalMs, runNet, runRate);

    // The editor in this process: window and script first, then runs from the top.
    QElapsedTimer startUp;
    startUp.start();
    Editor e(dir.path());
    e.window->OpenScript(loop, 1);
    QCoreApplication::processEvents();
    std::printf("editor: window and script ready in %.1f ms\n", startUp.nsecsElapsed() / 1e6);
    // The run commands object supplies the count of list updates read below.
    auto *run = e.window->findChild<RunCommands *>();

    e.showLine(false);
    const double offMs = e.runMs();
    const double offRate = lines / offMs * 1000;
    std::printf("editor, executed line off: %.1f ms = %.0f lines/s = %.1f %% of VelmoRun\n", offMs, offRate,
                100 * offRate / runRate);

    e.showLine(true);
    const int before = run->lineUpdates();
    const double onMs = e.runMs();
    const double onRate = lines / onMs * 1000;
    // runMs makes three runs, so the difference is divided by 3 to give the updates of one run.
    const int updates = (run->lineUpdates() - before) / 3;
    std::printf("editor, executed line on:  %.1f ms = %.0f lines/s = %.1f %% of VelmoRun; the list followed %d "
                "times (%.0f per second)\n",
                onMs, onRate, 100 * onRate / runRate, updates, updates / (onMs / 1000));

    e.window->OpenScript(endless, 1);
    for (const bool on : {false, true}) {
        e.showLine(on);
        // Nine stops each with the executed line off and on; the odd count gives a single middle
        // value for the median.
        const Stops s = stopLatencies(e, 9);
        std::printf("stop in a tight loop, executed line %s (9 stops): request let through after median %.2f / "
                    "worst %.2f ms, run ended after median %.2f / worst %.2f ms more; in all worst %.2f ms\n",
                    on ? "on " : "off", s.delivered[4], s.delivered.back(), s.ended[4], s.ended.back(),
                    s.total.back());
    }
    // The document's modified mark is cleared before the Editor is destroyed on return.
    e.window->document().setModified(false);
    return 0;
}
