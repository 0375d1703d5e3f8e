// Loading and saving a script of 32000 lines.
#include "script/script.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace velmo;

namespace {

Script bigScript(const QString &path)
{
    Script s;
    s.header.FileName = path;
    s.header.Title = QStringLiteral("Groß");
    for (int i = 0; i < 32000; ++i)
        s.appendLine({i % 3 == 0 ? 22 : 3, QStringLiteral("Zeile %1 mit [Platzhalter] und Text|I1").arg(i), 0});
    return s;
}

void BM_SaveScript(benchmark::State &st)
{
    QTemporaryDir dir;
    const Script s = bigScript(dir.filePath(QStringLiteral("gross.vlm")));
    // Saves the same unchanged script every iteration, to the file named in its header.
    for (auto _ : st)
        SaveScript(s, nullptr);
}
BENCHMARK(BM_SaveScript)->Unit(benchmark::kMillisecond);

void BM_LoadScript(benchmark::State &st)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("gross.vlm"));
    // Written once and untimed; each iteration then loads it into the same Script s.
    SaveScript(bigScript(path), nullptr);
    Script s;
    for (auto _ : st) {
        // start begins at 1 for every load.
        int start = 1;
        LoadScript(s, path, start, {});
        benchmark::DoNotOptimize(s.LineCount());
    }
}
BENCHMARK(BM_LoadScript)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
