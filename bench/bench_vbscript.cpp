// The VBScript engine against /usr/bin/python3 on the same loops, in the same run: a counting loop
// of 1,000,000 iterations (one addition and one comparison each) and a For loop that sums.
// Start-up and net work are printed apart: the engine's compile time and python's interpreter
// start do not count as loop time. Each figure is the best of five runs.
// Usage: bench_vbscript [iterations]
#include "languages/vbscript/vbscript.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <algorithm>
#include <cstdio>

namespace {

using namespace velmo::vbscript;

// Answers every callback at once with no dialog: message boxes return 1, input boxes report no
// input, stop is never requested, and variables are neither found nor stored.
class Quiet final : public Callbacks {
public:
    int msgBox(const QString &, int, const QString &) override { return 1; }
    bool inputBox(const QString &, const QString &, const QString &, QString &) override { return false; }
    bool stopRequested() override { return false; }
    void processEvents() override {}
    bool getVariable(const QString &, QString &) override { return false; }
    void setVariable(const QString &, const QString &) override {}
    QString version() override { return QStringLiteral("1.2.0"); }
    bool callLabel(const QString &, bool, QString &) override { return false; }
};

constexpr int kRuns = 5;

// Both fields start at 1e300 so the first run's figures replace them under std::min.
struct Times {
    double startMs = 1e300; // engine construction + compile, or python's start
    double loopMs = 1e300;  // the loop alone
};

Times vbscript(const QString &code)
{
    Times best;
    for (int r = 0; r < kRuns; ++r) {
        Quiet cb;
        QElapsedTimer t;
        // The timer starts before the engine is built, so construction and addCode both count as
        // start.
        t.start();
        Engine engine(cb);
        ScriptError error;
        if (!engine.addCode(code, &error)) {
            std::fprintf(stderr, "Fehler %d: %s (Zeile %d)\n", error.number, qPrintable(error.description), error.line);
            std::exit(1);
        }
        const double compiled = double(t.nsecsElapsed()) / 1e6;
        QString result;
        // Runs the function Schleife, which every code passed in defines. A failure ends the
        // program, as a compile error does.
        if (!engine.run(QStringLiteral("Schleife"), {}, &result, &error)) {
            std::fprintf(stderr, "Fehler %d: %s\n", error.number, qPrintable(error.description));
            std::exit(1);
        }
        const double total = double(t.nsecsElapsed()) / 1e6;
        best.startMs = std::min(best.startMs, compiled);
        // Start and loop minima are taken separately, so they may come from different runs.
        best.loopMs = std::min(best.loopMs, total - compiled);
    }
    return best;
}

// Python measures its own loop; the process's wall time minus that is its start-up and exit.
Times python(const QString &code)
{
    Times best;
    // The wrapper times only the given code with perf_counter and prints the milliseconds as its
    // only output.
    const QString wrapped = QStringLiteral("import time\nt = time.perf_counter()\n") + code +
        QStringLiteral("\nprint((time.perf_counter() - t) * 1000)\n");
    for (int r = 0; r < kRuns; ++r) {
        QProcess p;
        QElapsedTimer t;
        t.start();
        p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), wrapped});
        // Allows two minutes per run; a timeout or a nonzero exit ends the program.
        if (!p.waitForFinished(120000) || p.exitCode() != 0) {
            std::fprintf(stderr, "/usr/bin/python3 lief nicht: %s\n", p.readAllStandardError().constData());
            std::exit(1);
        }
        const double wall = double(t.nsecsElapsed()) / 1e6;
        const double loop = p.readAllStandardOutput().trimmed().toDouble();
        best.loopMs = std::min(best.loopMs, loop);
        // Start is wall time minus loop time: 40 ms wall and 25 ms loop give 15 ms for start-up
        // and exit.
        best.startMs = std::min(best.startMs, wall - loop);
    }
    return best;
}

void report(const char *name, const Times &vb, const Times &py)
{
    // The ratio divides VBScript's loop time by python's, so 2.00x means VBScript took twice as
    // long.
    std::printf("%-8s VBScript: compile %7.3f ms, loop %8.2f ms | python3: start %6.1f ms, loop %8.2f ms | "
                "loop ratio %.2fx\n",
                name, vb.startMs, vb.loopMs, py.startMs, py.loopMs, vb.loopMs / py.loopMs);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The optional argument sets the count, with a minimum of 1. A non-number makes atoi return 0,
    // which becomes 1.
    const int n = argc > 1 ? std::max(1, atoi(argv[1])) : 1000000;
    const QString count = QString::number(n);

    const Times vbWhile = vbscript(QStringLiteral(
        "Function Schleife()\n  Dim i\n  i = 0\n  Do While i < %1\n    i = i + 1\n  Loop\n  Schleife = i\nEnd Function").arg(count));
    const Times pyWhile = python(QStringLiteral("i = 0\nwhile i < %1:\n    i = i + 1").arg(count));
    const Times vbFor = vbscript(QStringLiteral(
        "Function Schleife()\n  Dim i, s, g\n  s = 0\n  For i = 1 To %1\n    s = s + i\n    If s > 1000 Then g = g + 1\n  Next\n"
        "  Schleife = s\nEnd Function").arg(count));
    const Times pyFor = python(QStringLiteral(
        "s = 0\ng = 0\nfor i in range(1, %1 + 1):\n    s = s + i\n    if s > 1000:\n        g = g + 1").arg(count));

    // Compiling: 1000 lines of typical code.
    QString thousand;
    // 100 subs of ten lines each, named Teil0 to Teil99, make up the 1000 lines.
    for (int k = 0; k < 100; ++k)
        thousand += QStringLiteral(
            "Sub Teil%1(a, b)\n  Dim x\n  x = a * 2 + b\n  If x > 10 Then\n    x = Left(\"abc\", 2) & x\n  Else\n"
            "    x = Replace(x, \"1\", \"2\")\n  End If\n  MsgBox x\nEnd Sub\n").arg(k);
    double parseMs = 1e300, startUs = 1e300;
    for (int r = 0; r < kRuns; ++r) {
        Quiet cb;
        QElapsedTimer t;
        t.start();
        Engine engine(cb);
        // Engine start is read before addCode. parseMs uses the same timer, so it includes
        // construction.
        startUs = std::min(startUs, double(t.nsecsElapsed()) / 1e3);
        ScriptError error;
        engine.addCode(thousand, &error);
        parseMs = std::min(parseMs, double(t.nsecsElapsed()) / 1e6);
    }

    std::printf("yardstick: /usr/bin/python3, %d iterations, best of %d runs\n", n, kRuns);
    report("Do While", vbWhile, pyWhile);
    report("For+If", vbFor, pyFor);
    std::printf("engine start %.1f us; compiling 1000 lines %.2f ms\n", startUs, parseMs);
    return 0;
}
