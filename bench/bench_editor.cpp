// The editor's list work on a 32000-line script: rendering every line, block depths plus row
// texts for the whole list, and one edit followed by the refresh it needs.
#include "editor/core/document.h"
#include "editor/core/render.h"
#include "editor/core/settings.h"
#include "script/catalogue.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace velmo;

namespace {

// A mixed script: every command with its default parameters, plus some typical lines, with
// blocks and loops nested as real scripts nest them.
Script mixedScript(int lineCount)
{
    QVector<ScriptLine> pattern;
    for (int code = 1; code <= Cmd::Last; ++code) {
        if (IsCatalogueCode(code) && code != Cmd::Wenn && code != Cmd::SchleifeAb && code != Cmd::EndeWenn
            && code != Cmd::SchleifeBis && code != Cmd::Sonst)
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
    while (s.LineCount() < lineCount) {
        for (const ScriptLine &l : typical)
            s.appendLine(l);
        s.appendLine(pattern[i++ % pattern.size()]);
        s.appendLine(pattern[i++ % pattern.size()]);
    }
    s.removeLines(lineCount, s.LineCount());
    return s;
}

const Script &bigScript()
{
    static const Script s = mixedScript(32000);
    return s;
}

void BM_RenderLineAll(benchmark::State &st)
{
    const Script &s = bigScript();
    for (auto _ : st) {
        for (int i = 0; i < s.LineCount(); ++i)
            benchmark::DoNotOptimize(RenderLine(s.line(i).Code, s.line(i).Params));
    }
    st.counters["lines/s"] = benchmark::Counter(double(s.LineCount()) * double(st.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderLineAll)->Unit(benchmark::kMillisecond);

// What a full list rebuild computes: depths, then every row's text.
void BM_RowTextsAll(benchmark::State &st)
{
    const Script &s = bigScript();
    const RowTextOptions o;
    for (auto _ : st) {
        const QVector<int> depths = BlockDepths(s);
        for (int i = 0; i <= s.LineCount(); ++i)
            benchmark::DoNotOptimize(RowText(s, i, depths[i], o));
    }
}
BENCHMARK(BM_RowTextsAll)->Unit(benchmark::kMillisecond);

// One edit in the middle: the replacement with its undo step, new depths, and the changed
// row's text (rows below only change text when the depth changed).
void BM_OneEditAndRefresh(benchmark::State &st)
{
    Script s = bigScript();
    EditorDocument doc(s);
    const RowTextOptions o;
    QVector<int> depths = BlockDepths(s);
    int n = 0;
    for (auto _ : st) {
        const int index = 16000 + (n++ % 2);
        ScriptLine l = s.line(index);
        l.Params += u'x';
        doc.InsertLine(l, index, 0);
        const QVector<int> fresh = BlockDepths(s);
        int changedRows = 0;
        for (int i = index; i <= s.LineCount(); ++i) {
            if (i == index || fresh[i] != depths[i]) {
                benchmark::DoNotOptimize(RowText(s, i, fresh[i], o));
                ++changedRows;
            }
        }
        depths = fresh;
        benchmark::DoNotOptimize(changedRows);
    }
}
BENCHMARK(BM_OneEditAndRefresh)->Unit(benchmark::kMicrosecond);

// Inserting a block in the middle of the full script and taking it out again (range operations).
void BM_InsertRemoveLines(benchmark::State &st)
{
    Script s = mixedScript(31000);
    EditorDocument doc(s);
    const QVector<ScriptLine> block(500, ScriptLine{Cmd::Meldung, QStringLiteral("x|I1"), 0});
    for (auto _ : st) {
        doc.InsertLines(15000, block, UndoRecord::StepPerLine);
        doc.RemoveLines(15000, int(block.size()), UndoRecord::OneStep);
    }
}
BENCHMARK(BM_InsertRemoveLines)->Unit(benchmark::kMicrosecond);

// Start and quit: every key read, then every key and the main window's place written.
void BM_SettingsReadWrite(benchmark::State &st)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("velmo/Velmo.INI"));
    WriteSettings(EditorSettings(), QStringLiteral("/home/nutzer/skripte/demo.VLM"), path);
    for (auto _ : st) {
        EditorSettings s = ReadSettings(path);
        s.BlockIndent = s.BlockIndent == 3 ? 4 : 3; // a real change, so the file is rewritten
        WriteSettings(s, QStringLiteral("/home/nutzer/skripte/demo.VLM"), path);
        WriteWindowPlace(QStringLiteral("Main"), WindowPlace{1500, 900, 9000, 6000}, false, true, true, path);
    }
}
BENCHMARK(BM_SettingsReadWrite)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
