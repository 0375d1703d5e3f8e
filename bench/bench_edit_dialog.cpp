// Building the line dialog F_Dialog (offscreen), for the largest option template ("Zeichne")
// and for a line with a message frame, a variable list and multi-line fields.
#include "editor/core/beeper.h"
#include "editor/ui/colour_picker.h"
#include "editor/ui/command_dialogs.h"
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
    // Each step appends two lines, a Wert variable and a Marke label, so 300 names give 600 lines
    // and 16000 names give 32000 lines.
    Script s;
    for (int i = 0; i < names; ++i) {
        s.appendLine({Cmd::Setze, QStringLiteral("Wert%1=[Zahl%1]+1|").arg(i), 0});
        s.appendLine({Cmd::Marke, QStringLiteral("Marke%1").arg(i), 0});
    }
    return s;
}

// The script and host are made once outside the timed loop; each iteration constructs and destroys
// a parentless EditDialog, and reading its width through DoNotOptimize keeps the construction from
// being optimised away. No painting is timed here.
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
    // The parameter string is handed to the dialog unchanged.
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
    // Same line as the previous benchmark, but against 32000 lines, so the gap between the two
    // shows what the name collection costs.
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
    // An empty script, so only building, laying out and painting the dialog are timed, without
    // collecting names.
    const Script script;
    ScriptedHost host;
    for (auto _ : state) {
        EditDialog dialog(Cmd::Zeichne, QStringLiteral("PX'10'Y'20'W'50'H'30'C'4'FE"), script, host, nullptr);
        // grab renders the widget into a pixmap, which forces layout and one paint inside the
        // timed loop.
        benchmark::DoNotOptimize(dialog.grab().width());
    }
}
BENCHMARK(BM_ShowZeichne)->Unit(benchmark::kMillisecond);

// The dialogs of their own, built and painted once, on a script with 300 names of each kind.
void ShowCommandDialog(benchmark::State &state, int code, const QString &params)
{
    // Script, host and beeper are shared by every iteration; only the splitting, the dialog and
    // its painting are timed.
    const Script script = namedScript();
    ScriptedHost host;
    CountingBeeper beeper;
    for (auto _ : state) {
        // The buffers are split afresh in each iteration, so their cost is part of the
        // measurement.
        EditBuffers buffers = SplitForCommandDialog(code, params);
        auto dialog = CreateCommandDialog(code, buffers, script, host, beeper);
        benchmark::DoNotOptimize(dialog->grab().width());
    }
}

void BM_ShowEditIf(benchmark::State &state)
{
    ShowCommandDialog(state, Cmd::GeheZu, QStringLiteral("Marke7|[x]>1|FTISV'5'"));
}
BENCHMARK(BM_ShowEditIf)->Unit(benchmark::kMillisecond);

void BM_ShowEditSet(benchmark::State &state)
{
    ShowCommandDialog(state, Cmd::Setze, QStringLiteral("Wert7=[a]|UC"));
}
BENCHMARK(BM_ShowEditSet)->Unit(benchmark::kMillisecond);

void BM_ShowEditCopy(benchmark::State &state)
{
    ShowCommandDialog(state, Cmd::DateiKopieren, QStringLiteral("a|b|ASD'1.1.2020'T'x'P'5'"));
}
BENCHMARK(BM_ShowEditCopy)->Unit(benchmark::kMillisecond);

void BM_ShowEditSleep(benchmark::State &state)
{
    ShowCommandDialog(state, Cmd::Warte, QStringLiteral("A'[a]=1'T'12:00'LC'Editor'"));
}
BENCHMARK(BM_ShowEditSleep)->Unit(benchmark::kMillisecond);

void BM_ShowEditSound(benchmark::State &state)
{
    ShowCommandDialog(state, Cmd::Soundeffekt, QStringLiteral("ding.wav|FSW"));
}
BENCHMARK(BM_ShowEditSound)->Unit(benchmark::kMillisecond);

void BM_ShowEditLabel(benchmark::State &state)
{
    ShowCommandDialog(state, Cmd::Marke, QStringLiteral("Marke7"));
}
BENCHMARK(BM_ShowEditLabel)->Unit(benchmark::kMillisecond);

void BM_ShowEditAusgabe(benchmark::State &state)
{
    ShowCommandDialog(state, Cmd::Drucke, QStringLiteral("Text¶Zeile|AW'0'LFS'12'N'Arial'C'4'"));
}
BENCHMARK(BM_ShowEditAusgabe)->Unit(benchmark::kMillisecond);

void BM_ShowEditBut(benchmark::State &state)
{
    ShowCommandDialog(state, Cmd::AnzeigeElement, QStringLiteral("x|I'E1'Q'2'TROMSE'20'F'4'"));
}
BENCHMARK(BM_ShowEditBut)->Unit(benchmark::kMillisecond);

void BM_ShowEditAnzeige(benchmark::State &state)
{
    ShowCommandDialog(state, Cmd::Anzeigefenster, QStringLiteral("Titel|MW'100'H'80'ZB'1'R'2'VOC"));
}
BENCHMARK(BM_ShowEditAnzeige)->Unit(benchmark::kMillisecond);

void BM_ShowColourPicker(benchmark::State &state)
{
    for (auto _ : state) {
        // The picker is built from the string "4" and painted once through grab.
        ColourPicker picker(QStringLiteral("4"));
        benchmark::DoNotOptimize(picker.grab().width());
    }
}
BENCHMARK(BM_ShowColourPicker)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform is set only when the caller has not chosen one, so the benchmark can
    // also run on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
