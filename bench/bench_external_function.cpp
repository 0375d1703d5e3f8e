// Cost of "Externe Funktion": a one-line JavaScript statement per call (an engine kept from the
// call before, its global object put back), Velmo.Var round trips inside one call, and macro calls of a
// small and a 1000-line macro file. The plugin's first load is timed once, apart from the rest.
// The JavaScript figures are wall time with the CPU time of all threads (the engine has its own).
#include "interpreter/interpreter.h"
#include "platform/host.h"
#include "runtime/environment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

using namespace velmo;

namespace {

Script makeScript(const QStringList &lines)
{
    Script s;
    for (const QString &l : lines) {
        const qsizetype tab = l.indexOf(u'\t');
        s.appendLine({l.left(tab).toInt(), l.mid(tab + 1), 0});
    }
    return s;
}

struct Bench {
    Bench()
    {
        ComposeInterpreter(ip, {});
        ip.endsProgramOnStop = false;
    }
    // Runs `body` n times in a counter loop.
    void loop(const QString &body, int n)
    {
        ip.script = makeScript({"33\t|Z'I'S'1'E'" + QString::number(n) + "'", body, "34\t"});
        ip.run();
    }
    ScriptedHost host;
    Interpreter ip{&host};
};

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

// A macro file with a label and `filler` further lines.
QString macroFile(int filler)
{
    const QString path = folder().filePath(QStringLiteral("m%1.vlm").arg(filler));
    QFile f(path);
    if (!f.exists() && f.open(QIODevice::WriteOnly)) {
        f.write("^M\r\n19\tF\r\n");
        for (int i = 0; i < filler; ++i)
            f.write("-- 22\tx=1\r\n");
        f.write("22\ty=[I]\r\n45\t\r\n");
    }
    return path;
}

// The loop itself, to subtract from the figures below.
void BM_EmptyLoop(benchmark::State &st)
{
    Bench b;
    for (auto _ : st)
        b.loop(QStringLiteral("22\ty=[I]"), int(st.range(0)));
    st.counters["per line"] = benchmark::Counter(double(st.range(0)) * double(st.iterations()),
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EmptyLoop)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_JavaScriptStatementPerCall(benchmark::State &st)
{
    Bench b;
    for (auto _ : st)
        b.loop(QStringLiteral("53\t||Var('y', 1)|J"), int(st.range(0)));
    st.counters["per call"] = benchmark::Counter(double(st.range(0)) * double(st.iterations()),
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_JavaScriptStatementPerCall)->Arg(200)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

// Velmo.Var from the engine's thread to the interpreter's and back, a write and a read each.
void BM_JavaScriptVarRoundTrip(benchmark::State &st)
{
    Bench b;
    const int n = int(st.range(0));
    const QString code = QStringLiteral("53\t||for (var i = 0; i < %1; ++i) Var('v', Var('v') + 1)|J").arg(n);
    for (auto _ : st)
        b.loop(code, 1);
    st.counters["per Var"] = benchmark::Counter(2.0 * n * double(st.iterations()),
                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_JavaScriptVarRoundTrip)->Arg(20000)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

// Calls of one macro; the file is read by the first call of each run only.
void BM_MacroCall(benchmark::State &st)
{
    Bench b;
    const QString line = QStringLiteral("53\tF|") + macroFile(int(st.range(0))) + QStringLiteral("||D");
    for (auto _ : st)
        b.loop(line, 1000);
    st.counters["per call"] = benchmark::Counter(1000.0 * double(st.iterations()),
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MacroCall)->Arg(3)->Arg(1000)->Unit(benchmark::kMillisecond);

// A run with a single call: reading the 1000-line file and its one splice.
void BM_MacroFirstCall(benchmark::State &st)
{
    Bench b;
    const QString line = QStringLiteral("53\tF|") + macroFile(1000) + QStringLiteral("||D");
    for (auto _ : st)
        b.loop(line, 1);
}
BENCHMARK(BM_MacroFirstCall)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    {
        // Start-up apart: loading the plugin with Qt Qml, then the first engine.
        Bench b;
        QElapsedTimer t;
        t.start();
        b.loop(QStringLiteral("53\t||Var('y', 1)|J"), 1);
        std::printf("first JavaScript call (plugin and Qt Qml loaded): %.1f ms\n", double(t.nsecsElapsed()) / 1e6);
        if (b.ip.GetVariable(QStringLiteral("y")) != QLatin1String("1")) {
            std::fprintf(stderr, "JavaScript did not run: is velmo_js.so beside the program?\n");
            return 1;
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
