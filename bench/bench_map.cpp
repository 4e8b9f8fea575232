#include "BenchGraphs.h"
#include "BenchViews.h"
#include "BenchWindow.h"
#include "app/map/MapArrowItem.h"
#include "app/map/MapCardItem.h"
#include "app/map/MapHandleItem.h"
#include "app/map/MapLinkItem.h"
#include "app/map/MapStyle.h"
#include "app/map/TaskMap.h"
#include "app/window/DetailArea.h"
#include "commands/LumoActions.h"
#include "commands/WindowPresentation.h"
#include "documents/ProjectFiles.h"
#include "workspace/Workspace.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>
#include <memory>
#include <optional>

using namespace corvane;

namespace {

// A shown window with the Map of one project of `count` tasks (1.5 links per task), read from a
// project folder, scrolled to the middle of the map.
struct MapWindow : bench::ViewHost {
    TaskMap *map = nullptr;

    explicit MapWindow(qsizetype count) : ViewHost(bench::makeProject(count))
    {
        ui->setMode(Mode::map);
        window.resize(1200, 800);
        window.show();
        build();
    }
    ~MapWindow() { delete map; }

    void build()
    {
        delete map;
        map = new TaskMap(*store, *ui, environment, *presentation, &window);
        window.layout()->addWidget(map);
        map->show();
        settle();
    }

    // What a frame costs: the posted layout and updates, then the pending paint.
    void settle() const { QCoreApplication::processEvents(); }
    void paintAll() const
    {
        QCoreApplication::processEvents();
        map->viewport()->repaint();
    }
    void scrollToMiddle() const
    {
        map->horizontalScrollBar()->setValue(map->horizontalScrollBar()->maximum() / 2);
        map->verticalScrollBar()->setValue(map->verticalScrollBar()->maximum() / 2);
        paintAll();
    }
    void mouse(QEvent::Type type, const QPoint &point, Qt::MouseButtons buttons) const
    {
        QMouseEvent event(type, QPointF(point), QPointF(map->viewport()->mapToGlobal(point)), Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(map->viewport(), &event);
    }
    // The card nearest the middle of the view.
    TaskID middleCard() const
    {
        const QPointF centre = map->visibleRect().center();
        TaskID best = 0;
        qreal bestDistance = 1e300;
        for (const TaskItem &task : presentation->current().graph().tasks) {
            const QPointF delta = map->frame(task.id).center() - centre;
            const qreal distance = delta.x() * delta.x() + delta.y() * delta.y();
            if (distance < bestDistance) {
                bestDistance = distance;
                best = task.id;
            }
        }
        return best;
    }
    quint64 paintsExcept(TaskID id) const
    {
        quint64 total = 0;
        for (const TaskItem &task : presentation->current().graph().tasks) {
            if (task.id != id)
                total += map->card(task.id)->paints();
        }
        return total;
    }
};

// Ctrl+2 in a real main window just opened on the project's List, to the Map's first paint: the
// Map is built then (a window keeps it for later switches). Opening the window is not timed.
// `arrows` and `cards` are what the Map shows.
void BM_MapBuild(benchmark::State &state)
{
    bench::ProjectFolderFixture folder(state.range(0));
    qsizetype cards = 0;
    qsizetype arrows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<CorvaneApp> app;
        app.emplace(folder.settings.get());
        ContentView &window = bench::showWindow(*app);
        state.ResumeTiming();
        QTest::keyClick(&window, Qt::Key_2, Qt::ControlModifier);
        QApplication::processEvents();
        auto *shown = qobject_cast<TaskMap *>(window.detailArea()->page(Mode::map));
        if (!shown || app->ui().mode() != Mode::map) {
            state.SkipWithError("Ctrl+2 did not show the Map");
            break;
        }
        shown->viewport()->repaint();
        state.PauseTiming();
        cards = shown->cardCount();
        arrows = shown->arrowCount();
        app.reset();
        state.ResumeTiming();
    }
    if (cards != state.range(0))
        state.SkipWithError("the map does not show every task");
    state.counters["cards"] = double(cards);
    state.counters["arrows"] = double(arrows);
}

// Completing one task in view, to the end of the frame: the workspace saves it, the presentation
// is rebuilt, the map updates that card and its dependents and paints what changed; `paint_ms`
// is the paint's share.
void BM_MapToggle(benchmark::State &state)
{
    MapWindow map(state.range(0));
    map.scrollToMiddle();
    const TaskID id = map.middleCard();
    QElapsedTimer viewTimer;
    qint64 viewNanoseconds = 0;
    const int stepsBefore = map.stack.count();
    for (auto _ : state) {
        viewTimer.start();
        const quint64 before = map.map->card(id)->paints();
        map.store->toggle(id);
        const qint64 beforePaint = viewTimer.nsecsElapsed();
        map.settle();
        viewNanoseconds += viewTimer.nsecsElapsed() - beforePaint;
        if (map.map->card(id)->paints() == before) {
            state.SkipWithError("the toggled card was not repainted");
            break;
        }
    }
    if (map.stack.count() == stepsBefore)
        state.SkipWithError("the toggle was not saved");
    state.counters["paint_ms"] = double(viewNanoseconds) / 1e6 / double(std::max<int64_t>(1, state.iterations()));
}

// The map's share of a toggle (`view_ms`): from the presentation's change to the end of the
// paint, without the save. The row's own time includes the save.
void BM_MapApplyToggle(benchmark::State &state)
{
    MapWindow map(state.range(0));
    map.scrollToMiddle();
    const TaskID id = map.middleCard();
    qint64 total = 0;
    QElapsedTimer timer;
    bool started = false;
    // Connected before the map that build() makes, so it runs first.
    QObject *probe = new QObject(&map.window);
    QObject::connect(map.presentation.get(), &WindowPresentation::changed, probe, [&] {
        timer.start();
        started = true;
    });
    map.build();
    map.scrollToMiddle();
    for (auto _ : state) {
        state.PauseTiming();
        started = false;
        state.ResumeTiming();
        map.store->toggle(id);
        map.settle();
        state.PauseTiming();
        if (!started) {
            state.SkipWithError("the presentation did not change");
            break;
        }
        total += timer.nsecsElapsed();
        state.ResumeTiming();
    }
    state.counters["view_ms"] = double(total) / 1e6 / double(std::max<int64_t>(1, state.iterations()));
}

// One pan step of 40 points (alternating right and left) in the middle of the map, with the
// paint of what comes into view.
void BM_MapPanStep(benchmark::State &state)
{
    MapWindow map(state.range(0));
    map.scrollToMiddle();
    QScrollBar *bar = map.map->horizontalScrollBar();
    int direction = 1;
    for (auto _ : state) {
        bar->setValue(bar->value() + 40 * direction);
        map.settle();
        direction = -direction;
    }
}

// The whole view painted again, the upper bound of a pan step where the window system cannot
// scroll the pixels already on screen.
void BM_MapRepaintView(benchmark::State &state)
{
    MapWindow map(state.range(0));
    map.scrollToMiddle();
    for (auto _ : state)
        map.map->viewport()->repaint();
}

// One step of a card drag in the middle of the map: the card and its arrows follow the pointer
// and the view paints. Fails if any other card repainted.
void BM_MapDragStep(benchmark::State &state)
{
    MapWindow map(state.range(0));
    map.scrollToMiddle();
    const TaskID id = map.middleCard();
    QPoint point = map.map->mapFromScene(map.map->frame(id).topLeft() + QPointF(120, 60));
    map.mouse(QEvent::MouseButtonPress, point, Qt::LeftButton);
    point += QPoint(10, 10);
    map.mouse(QEvent::MouseMove, point, Qt::LeftButton);
    map.paintAll();
    if (map.map->movingTask() != id) {
        state.SkipWithError("the drag did not start");
        return;
    }
    const quint64 othersBefore = map.paintsExcept(id);
    const quint64 movedBefore = map.map->card(id)->paints();
    int direction = 1;
    for (auto _ : state) {
        point += QPoint(3 * direction, 2 * direction);
        map.mouse(QEvent::MouseMove, point, Qt::LeftButton);
        map.settle();
        direction = -direction;
    }
    const quint64 othersRepainted = map.paintsExcept(id) - othersBefore;
    state.counters["other_cards_repainted"] = double(othersRepainted);
    state.counters["moved_card_repainted"] = double(map.map->card(id)->paints() - movedBefore);
    map.mouse(QEvent::MouseButtonRelease, point, Qt::NoButton);
    if (othersRepainted > 0)
        state.SkipWithError("a drag repainted other cards");
}

} // namespace

BENCHMARK(BM_MapBuild)->Arg(2000)->Arg(10000)->ArgName("tasks")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_MapToggle)->Arg(2000)->Arg(10000)->ArgName("tasks")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapApplyToggle)->Arg(2000)->Arg(10000)->ArgName("tasks")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapPanStep)->Arg(2000)->Arg(10000)->ArgName("tasks")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapRepaintView)->Arg(2000)->Arg(10000)->ArgName("tasks")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapDragStep)->Arg(2000)->Arg(10000)->ArgName("tasks")->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
