// Building the line dialog F_Dialog (offscreen), for the largest option template ("Zeichne")
// and for a line with a message frame, a variable list and multi-line fields.
#include "editor/ui/edit_dialog.h"
#include "platform/host.h"
#include "script/catalogue.h"
#include "script/script.h"

#include <QApplication>
#include <benchmark/benchmark.h>

using namespace velmo;

namespace {

// A script with variable and label names for the lists (300 of each unless told).
Script namedScript(int names = 300)
{
    Script s;
    for (int i = 0; i < names; ++i) {
        s.appendLine({Cmd::Setze, QStringLiteral("Wert%1=[Zahl%1]+1|").arg(i), 0});
        s.appendLine({Cmd::Marke, QStringLiteral("Marke%1").arg(i), 0});
    }
    return s;
}

void BuildDialog(benchmark::State &state, int code, const QString &params, int names = 300)
{
    const Script script = namedScript(names);
    ScriptedHost host;
    for (auto _ : state) {
        EditDialog dialog(code, params, script, host, nullptr);
        benchmark::DoNotOptimize(dialog.width());
    }
}

void BM_BuildZeichne(benchmark::State &state)
{
    BuildDialog(state, Cmd::Zeichne, QStringLiteral("PX'10'Y'20'W'50'H'30'C'4'FE"));
}
BENCHMARK(BM_BuildZeichne)->Unit(benchmark::kMillisecond);

void BM_BuildAnzeigeListe(benchmark::State &state)
{
    BuildDialog(state, Cmd::AnzeigeListe, QStringLiteral("Eins¶Zwei|I'Liste'X'10'L"));
}
BENCHMARK(BM_BuildAnzeigeListe)->Unit(benchmark::kMillisecond);

void BM_BuildBearbeiteWithNames(benchmark::State &state)
{
    BuildDialog(state, Cmd::Bearbeite, QStringLiteral("Wert7=[Text]|D'x'H"));
}
BENCHMARK(BM_BuildBearbeiteWithNames)->Unit(benchmark::kMillisecond);

// The longest script: 32000 lines, 16000 variable names collected on every opening.
void BM_BuildBearbeiteLongScript(benchmark::State &state)
{
    BuildDialog(state, Cmd::Bearbeite, QStringLiteral("Wert7=[Text]|D'x'H"), 16000);
}
BENCHMARK(BM_BuildBearbeiteLongScript)->Unit(benchmark::kMillisecond);

void BM_BuildMeldung(benchmark::State &state)
{
    BuildDialog(state, Cmd::Meldung, QStringLiteral("Hallo¶Welt|I1-TTitel"));
}
BENCHMARK(BM_BuildMeldung)->Unit(benchmark::kMillisecond);

// Showing it as the user sees it: built, laid out, painted once.
void BM_ShowZeichne(benchmark::State &state)
{
    const Script script;
    ScriptedHost host;
    for (auto _ : state) {
        EditDialog dialog(Cmd::Zeichne, QStringLiteral("PX'10'Y'20'W'50'H'30'C'4'FE"), script, host, nullptr);
        benchmark::DoNotOptimize(dialog.grab().width());
    }
}
BENCHMARK(BM_ShowZeichne)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
