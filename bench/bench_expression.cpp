// Benchmarks of the expression evaluator on typical script expressions.
#include "interpreter/expression.h"
#include "platform/user_locale.h"

#include <QLocale>
#include <QString>

#include <benchmark/benchmark.h>

namespace {

void calculate(benchmark::State &state, const char *expression)
{
    // Set on every run of this function. The German locale writes decimals with a comma, as in
    // 17,5 below.
    velmo::SetUserLocale(QLocale(QLocale::German, QLocale::Germany));
    // Converted once, outside the timed loop.
    const QString text = QString::fromUtf8(expression);
    for (auto _ : state)
        benchmark::DoNotOptimize(velmo::Calculate(text));
}

void compare(benchmark::State &state, const char *text)
{
    const QString s = QString::fromUtf8(text);
    // DoNotOptimize keeps the result alive, so the call cannot be dropped as unused.
    for (auto _ : state)
        benchmark::DoNotOptimize(velmo::TestCondition(s, 0));
}

} // namespace

BENCHMARK_CAPTURE(calculate, number, "42");
BENCHMARK_CAPTURE(calculate, arithmetic, "1+2*3");
BENCHMARK_CAPTURE(calculate, groupsAndSine, "(17,5+1)*2-SIN(30)");
BENCHMARK_CAPTURE(calculate, position, "(640-120)/2+5pixel");
BENCHMARK_CAPTURE(calculate, comparison, "3*4>=12");
BENCHMARK_CAPTURE(compare, textCondition, "\"Hans Meier=hans meier");
BENCHMARK_CAPTURE(compare, pattern, "\"Bericht_2024.txt#B*_####.TXT");

BENCHMARK_MAIN();
