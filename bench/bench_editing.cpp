// Whole-script editing figures on 32000 lines: the structure check before a run, deleting every
// line and taking that back, and search and replace with the list brought up to date.
#include "editor/core/document.h"
#include "editor/core/editing.h"
#include "editor/core/structure_check.h"
#include "editor/ui/script_model.h"
#include "script/catalogue.h"

#include <benchmark/benchmark.h>

using namespace velmo;

namespace {

// 32000 lines: 2000 labels, 5000 jumps and calls to them, subroutine returns, blocks and loops.
Script jumpScript()
{
    Script s;
    int jumps = 0;
    for (int i = 0; s.LineCount() < 31990; ++i) {
        const QString label = QStringLiteral("Marke_%1").arg(i % 2000);
        if (i < 2000)
            s.appendLine({Cmd::Marke, label, 0});
        if (jumps < 5000) {
            s.appendLine({jumps % 2 ? Cmd::Aufruf : Cmd::GeheZu, QStringLiteral("marke_%1|[a]|=|1").arg(jumps % 2000), 0});
            ++jumps;
        }
        s.appendLine({Cmd::Wenn, QStringLiteral("[a]=1|"), 0});
        s.appendLine({Cmd::Meldung, QStringLiteral("Hallo [Name]|I1"), 0});
        s.appendLine({Cmd::EndeWenn, QString(), 0});
        s.appendLine({Cmd::SchleifeAb, QStringLiteral("|Z'i'S'1'E'10'"), 0});
        s.appendLine({Cmd::Setze, QStringLiteral("X=[i]*2|C"), 0});
        s.appendLine({Cmd::SchleifeBis, QString(), 0});
    }
    s.appendLine({Cmd::Zurueck, QString(), 0});
    return s;
}

Script plainScript(int count)
{
    Script s;
    for (int i = 0; i < count; ++i)
        s.appendLine({Cmd::Meldung, QStringLiteral("Hallo Welt %1|I1").arg(i), 0});
    return s;
}

} // namespace

void BM_CheckStructure(benchmark::State &st)
{
    const Script s = jumpScript();
    QString message;
    for (auto _ : st)
        benchmark::DoNotOptimize(CheckStructure(s, message));
    if (CheckStructure(s, message) != 0)
        st.SkipWithError(message.toUtf8().constData());
}
BENCHMARK(BM_CheckStructure)->Unit(benchmark::kMillisecond);

// Every line selected and deleted as one step.
void BM_DeleteAllLines(benchmark::State &st)
{
    Script s = plainScript(32000);
    EditorDocument doc(s);
    for (auto _ : st) {
        doc.SelFirst = 0;
        doc.SelLast = s.LineCount() - 1;
        doc.DeleteSelection();
        st.PauseTiming();
        doc.DoUndo();
        st.ResumeTiming();
    }
}
BENCHMARK(BM_DeleteAllLines)->Unit(benchmark::kMillisecond);

void BM_UndoDeleteAllLines(benchmark::State &st)
{
    Script s = plainScript(32000);
    EditorDocument doc(s);
    for (auto _ : st) {
        st.PauseTiming();
        doc.SelFirst = 0;
        doc.SelLast = s.LineCount() - 1;
        doc.DeleteSelection();
        st.ResumeTiming();
        doc.DoUndo();
    }
    if (s.LineCount() != 32000)
        st.SkipWithError("undo did not bring the lines back");
}
BENCHMARK(BM_UndoDeleteAllLines)->Unit(benchmark::kMillisecond);

// Every line changes; then the list's model catches up and every row text is built anew.
void BM_ReplaceAllAndRebuild(benchmark::State &st)
{
    Script s = plainScript(32000);
    EditorDocument doc(s);
    ScriptModel model(doc);
    int n = 0;
    for (auto _ : st) {
        const bool forth = n++ % 2 == 0;
        const int changed = ReplaceInScript(doc, forth ? QStringLiteral("welt") : QStringLiteral("Erde"),
                                            forth ? QStringLiteral("Erde") : QStringLiteral("Welt"));
        model.refresh();
        for (int row = 0; row < model.rowCount(); ++row)
            benchmark::DoNotOptimize(model.rowText(row));
        if (changed != 32000)
            st.SkipWithError("not every line changed");
    }
}
BENCHMARK(BM_ReplaceAllAndRebuild)->Unit(benchmark::kMillisecond);

// A term found nowhere: every line's name and parameters, then every row text, are searched.
void BM_SearchWithoutHit(benchmark::State &st)
{
    Script s = plainScript(32000);
    EditorDocument doc(s);
    ScriptModel model(doc);
    for (auto _ : st)
        benchmark::DoNotOptimize(FindLine(s, QStringLiteral("gibtsnicht"), 0, [&](int row) { return model.rowText(row); }));
}
BENCHMARK(BM_SearchWithoutHit)->Unit(benchmark::kMillisecond);

// 500 pairs over 32000 lines, there and back.
void BM_Translate500Pairs(benchmark::State &st)
{
    Script s = plainScript(32000);
    EditorDocument doc(s);
    QVector<TranslationPair> pairs;
    for (int i = 0; i < 499; ++i)
        pairs.append({QStringLiteral("Wort%1x").arg(i), QStringLiteral("word%1x").arg(i)});
    pairs.append({QStringLiteral("Hallo"), QStringLiteral("Hello")});
    int n = 0;
    for (auto _ : st)
        benchmark::DoNotOptimize(TranslateScript(doc, pairs, n++ % 2 == 0));
}
BENCHMARK(BM_Translate500Pairs)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
