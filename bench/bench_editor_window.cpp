// The editor window on a 32000-line mixed script (offscreen): opening until the list is drawn
// with line 0 selected, and the list after a one-line edit.
#include "editor/core/beeper.h"
#include "editor/core/document.h"
#include "editor/ui/main_window.h"
#include "interpreter/interpreter.h"
#include "platform/host.h"
#include "script/catalogue.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTreeView>
#include <benchmark/benchmark.h>
#include <memory>

using namespace velmo;

namespace {

// Every command with its defaults between nested blocks and loops, as real scripts are built.
Script mixedScript(int lineCount)
{
    // Collects each catalogue code from 1 to Cmd::Last whose Kind shares no bit with the mask
    // 0x7C, with its default parameters; these fill the two free slots of every round below.
    QVector<ScriptLine> pattern;
    for (int code = 1; code <= Cmd::Last; ++code) {
        if (IsCatalogueCode(code) && !(GetCommandInfo(code).Kind & 0x7C))
            pattern.append({code, GetCommandInfo(code).DefaultParams, 0});
    }
    const QVector<ScriptLine> typical{
        {Cmd::Wenn, QStringLiteral("[a]=1|"), 0},
        {Cmd::Meldung, QStringLiteral("Hallo [Name]|I1"), 0},
        {Cmd::SchleifeAb, QStringLiteral("|Z'i'S'1'E'10'"), 0},
        {Cmd::Setze, QStringLiteral("X=[i]*2|C"), 0},
        {Cmd::Starte, QStringLiteral("notepad.exe|NFW"), 0},
        {Cmd::SchleifeBis, QStringLiteral("[i]>10"), 0},
        {Cmd::Sonst, QStringLiteral("|"), 0},
        {Cmd::Kommentar, QStringLiteral("Abschnitt>="), 0},
        {Cmd::EndeWenn, QString(), 0},
    };
    Script s;
    int i = 0;
    // Each round adds the nine typical lines and the next two pattern lines, with i cycling
    // through the pattern. For 32000 lines, 2909 rounds give 31999 lines, so a 2910th round runs
    // and reaches 32010.
    while (s.LineCount() < lineCount) {
        for (const ScriptLine &l : typical)
            s.appendLine(l);
        s.appendLine(pattern[i++ % pattern.size()]);
        s.appendLine(pattern[i++ % pattern.size()]);
    }
    // Drops the overshoot from the end. In that example this is removeLines(32000, 10), which
    // leaves the 2910th round's first typical line as the last line.
    s.removeLines(lineCount, s.LineCount() - lineCount);
    return s;
}

// Members are destroyed in reverse order. The window goes first, before the interpreter, host,
// beeper and paths it was given, and the temporary directory goes last.
struct Fixture {
    Fixture()
    {
        // Settings and registry files live in the temporary directory, which QTemporaryDir removes
        // when the fixture is destroyed.
        paths.settingsFile = dir.filePath(QStringLiteral("Velmo.INI"));
        paths.registryFile = dir.filePath(QStringLiteral("registry.sqlite"));
        paths.programDir = dir.path();
        Script s = mixedScript(32000);
        s.header.Title = QStringLiteral("Gross");
        s.header.FileName = dir.filePath(QStringLiteral("gross.vlm"));
        file = s.header.FileName;
        SaveScript(s, &host);
        interpreter = std::make_unique<Interpreter>(&host);
        window = std::make_unique<MainWindow>(*interpreter, host, beeper, paths);
        window->resize(1000, 700);
        window->firstActivation();
        window->show();
        // Runs the events queued by show, so the first timed paint does not carry them.
        QCoreApplication::processEvents();
    }
    // What the user waits for: the list drawn.
    void paint()
    {
        // repaint paints the viewport at once instead of scheduling it; processEvents then clears
        // whatever the paint queued.
        window->list()->viewport()->repaint();
        QCoreApplication::processEvents();
    }

    QTemporaryDir dir;
    EditorPaths paths;
    ScriptedHost host;
    CountingBeeper beeper;
    QString file;
    std::unique_ptr<Interpreter> interpreter;
    std::unique_ptr<MainWindow> window;
};

Fixture &fixture()
{
    // Built on first use, which happens inside a benchmark and so after main has made the
    // QApplication that widgets need. All four benchmarks share this one window.
    static Fixture f;
    return f;
}

void BM_OpenLargeScriptUntilShown(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        f.window->OpenScript(f.file, 1);
        f.paint();
        if (f.window->currentIndex() != 0 || f.interpreter->script.LineCount() != 32000)
            state.SkipWithError("script not shown");
    }
}
BENCHMARK(BM_OpenLargeScriptUntilShown)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ListAfterOneLineEdit(benchmark::State &state)
{
    Fixture &f = fixture();
    f.window->OpenScript(f.file, 1);
    f.window->SelectLine(16000);
    f.paint();
    int n = 0;
    for (auto _ : state) {
        ScriptLine line = f.interpreter->script.line(16000);
        // The counter makes each edit differ: the first iteration writes "Geändert 1|I0", the
        // second "Geändert 2|I0".
        line.Params = QStringLiteral("Geändert %1|I0").arg(++n);
        line.Code = Cmd::Meldung;
        // The third argument is 0 here, where BM_ListAfterInsertingALine passes 1 for an insert
        // that changes the row count.
        f.window->document().InsertLine(line, 16000, 0);
        f.window->ShowScript(16000, true);
        f.paint();
    }
}
BENCHMARK(BM_ListAfterOneLineEdit)->Unit(benchmark::kMillisecond)->Iterations(50);

// Inserting a line changes the row count: the list is reset and the view put back.
void BM_ListAfterInsertingALine(benchmark::State &state)
{
    Fixture &f = fixture();
    f.window->OpenScript(f.file, 1);
    f.window->SelectLine(16000);
    f.paint();
    for (auto _ : state) {
        f.window->document().InsertLine(ScriptLine{Cmd::Kommentar, QStringLiteral("neu"), 0}, 16000, 1);
        f.window->ShowScript(16000, true);
        f.paint();
        // Removing the inserted line and showing the list again stay out of the time, so every
        // timed insert starts from 32000 lines.
        state.PauseTiming();
        f.window->document().RemoveLine(16000, true);
        f.window->ShowScript(16000, true);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ListAfterInsertingALine)->Unit(benchmark::kMillisecond)->Iterations(30);

// An edit that turns a line into a block start shifts the depth of everything below it.
void BM_ListAfterEditOpeningABlock(benchmark::State &state)
{
    Fixture &f = fixture();
    f.window->OpenScript(f.file, 1);
    f.window->SelectLine(100);
    f.paint();
    bool open = false;
    for (auto _ : state) {
        ScriptLine line = f.interpreter->script.line(100);
        open = !open;
        line.Code = open ? Cmd::Wenn : Cmd::Kommentar;
        line.Params = open ? QStringLiteral("[a]=1|") : QStringLiteral("x");
        f.window->document().InsertLine(line, 100, 0);
        f.window->ShowScript(100, true);
        f.paint();
    }
}
BENCHMARK(BM_ListAfterEditOpeningABlock)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace

int main(int argc, char **argv)
{
    // Set before QApplication is built, since Qt picks its platform plugin at that point.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    // Configuration and data paths point into a temporary directory that outlives app, because it
    // is declared before it.
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toLocal8Bit());
    QApplication app(argc, argv);
    // QApplication has already removed the options it knows from argc and argv; Initialize then
    // reads the benchmark flags.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
