// The designers (offscreen): opening the dialog designer on a dialog of 200 elements until
// mock-up and property window are drawn, one step of a mouse drag with its repaint, writing
// the block back, and the menu model on 2000 rows.
#include "designers/dialog_designer.h"
#include "designers/menu_model.h"
#include "designers/property_window.h"
#include "platform/host.h"
#include "script/catalogue.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace velmo;

namespace {

// A window with 200 elements of every kind in a grid.
QVector<ScriptLine> bigDialog(int count)
{
    QVector<ScriptLine> lines{{Cmd::Anzeigefenster, QStringLiteral("Gross|X'10'Y'10'W'260'H'200'E"), 0}};
    const char *const kinds[] = {"L", "T", "", "B", "K", "P"};
    for (int i = 0; i < count; ++i) {
        const QString place = QStringLiteral("X'%1'Y'%2'W'20'H'6'").arg(5 + (i % 10) * 25).arg(5 + (i / 10) * 9);
        if (i % 7 == 6)
            lines.append({Cmd::AnzeigeListe, QStringLiteral("a¶b¶c|I'L%1'").arg(i) + place, 0});
        else
            lines.append({Cmd::AnzeigeElement,
                          QStringLiteral("Element %1|I'E%1'").arg(i) + place + QString::fromLatin1(kinds[i % 6]), 0});
    }
    return lines;
}

DesignerSetup setup(Host &host)
{
    DesignerSetup s;
    s.host = &host;
    return s;
}

void BM_OpenDialogDesigner200(benchmark::State &state)
{
    ScriptedHost host;
    const QVector<ScriptLine> lines = bigDialog(200);
    for (auto _ : state) {
        DialogDesigner d(lines, setup(host));
        d.show();
        d.repaint();
        d.props()->repaint();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(d.block().elements.size());
        state.PauseTiming();
        d.hide();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenDialogDesigner200)->Unit(benchmark::kMillisecond)->Iterations(10);

// One pointer move of a drag, including the repaint it causes (screen rate: under 16.7 ms).
void BM_DragStep200(benchmark::State &state)
{
    ScriptedHost host;
    DialogDesigner d(bigDialog(200), setup(host));
    d.show();
    QCoreApplication::processEvents();
    QWidget *surface = d.surface();
    const QPoint start = d.control(55)->pos();
    QPoint at = d.control(55)->geometry().center();
    QMouseEvent press(QEvent::MouseButtonPress, at, surface->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(surface, &press);
    int step = 0;
    for (auto _ : state) {
        const QPoint to = at + QPoint(4 + step % 40, 4 + (step / 2) % 30);
        ++step;
        QMouseEvent move(QEvent::MouseMove, to, surface->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(surface, &move);
        // The repaint the move asked for, as the event loop does it.
        QCoreApplication::processEvents();
    }
    if (d.control(55)->pos() == start && step > 1)
        state.SkipWithError("the element did not follow the pointer");
    QMouseEvent release(QEvent::MouseButtonRelease, at, surface->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(surface, &release);
}
BENCHMARK(BM_DragStep200)->Unit(benchmark::kMillisecond);

void BM_WriteBack200(benchmark::State &state)
{
    ScriptedHost host;
    DialogDesigner d(bigDialog(200), setup(host));
    for (auto _ : state)
        benchmark::DoNotOptimize(d.lines());
}
BENCHMARK(BM_WriteBack200)->Unit(benchmark::kMicrosecond);

void BM_MenuRowsAndCheck2000(benchmark::State &state)
{
    QVector<ScriptLine> lines;
    for (int i = 0; i < 2000; ++i) {
        // Ten menus, each with submenus, the lines of a menu scattered through the block.
        const int menu = i % 10;
        const bool opener = i % 20 == 3;
        const QString field = i % 20 > 3 && i % 20 < 8 ? QStringLiteral("sub%1").arg(i / 20 * 20 + 3)
                                                       : QStringLiteral("Menü %1").arg(menu);
        const QString id = opener ? QStringLiteral("sub%1").arg(i) : QStringLiteral("m%1").arg(i);
        lines.append({Cmd::AnzeigeMenue, field + QStringLiteral("|Eintrag %1|").arg(i) + id + (opener ? "|S" : "|"), 0});
    }
    for (auto _ : state) {
        const QVector<MenuRow> rows = MenuRowsFromLines(lines);
        benchmark::DoNotOptimize(CheckMenu(rows));
        benchmark::DoNotOptimize(MenuLinesFromRows(rows));
    }
}
BENCHMARK(BM_MenuRowsAndCheck2000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
