// Throughput of the run loop on three loop scripts, in script lines per second, and how
// variable lookup scales with the number of variables.
#include "interpreter/interpreter.h"
#include "platform/host.h"
#include "runtime/environment.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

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

// Lines executed by one run of a loop script of `body` lines with n iterations.
void runLoop(benchmark::State &st, const QStringList &lines, int linesPerIteration)
{
    ScriptedHost host;
    Interpreter ip(&host);
    ComposeInterpreter(ip, {});
    ip.endsProgramOnStop = false;
    ip.script = makeScript(lines);
    const int n = int(st.range(0));
    for (auto _ : st) {
        ip.variables.clear();
        ip.SetVariable(QStringLiteral("N"), QString::number(n));
        ip.run();
    }
    st.counters["lines/s"] = benchmark::Counter(double(n) * linesPerIteration * double(st.iterations()),
                                                benchmark::Counter::kIsRate);
}

void BM_CounterLoop(benchmark::State &st)
{
    runLoop(st,
            {"33\t|Z'I'S'1'E'[N]'", "22\tX=[I]", "29\t[X]°2=0|", "22\tY=[X]", "18\t", "34\t"},
            5);
}
BENCHMARK(BM_CounterLoop)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_TextLoop(benchmark::State &st)
{
    runLoop(st,
            {"22\tT=Velmo", "33\t|Z'I'S'1'E'[N]'", "22\tS=[Links 3,[T]]-[I]-[Rechts 2,[T]]", "22\tL=[S]|U", "34\t"},
            3);
}
BENCHMARK(BM_TextLoop)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ArithmeticLoop(benchmark::State &st)
{
    runLoop(st,
            {"22\tX=1", "33\t|Z'I'S'1'E'[N]'", "22\tX=[Rechne ([X]*3+[I])/2-1]", "22\tX=[Rechne [X]°1000]", "34\t"},
            3);
}
BENCHMARK(BM_ArithmeticLoop)->Arg(100000)->Unit(benchmark::kMillisecond);

// A loop over k variables: every iteration sets and reads one of them.
void BM_ManyVariables(benchmark::State &st)
{
    ScriptedHost host;
    Interpreter ip(&host);
    ip.endsProgramOnStop = false;
    ip.script = makeScript({"33\t|Z'I'S'1'E'[N]'", "22\tV[I]=[I]", "22\tW=[V[I]]", "34\t"});
    const int k = int(st.range(0));
    for (auto _ : st) {
        ip.variables.clear();
        ip.SetVariable(QStringLiteral("N"), QString::number(k));
        ip.run();
    }
    st.SetComplexityN(k);
}
BENCHMARK(BM_ManyVariables)->RangeMultiplier(4)->Range(2500, 40000)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
