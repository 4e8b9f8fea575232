#include "BenchGraphs.h"
#include "BenchViews.h"
#include "BenchWindow.h"
#include "app/board/BoardCardDelegate.h"
#include "app/board/BoardCardList.h"
#include "app/board/BoardColumn.h"
#include "app/board/BoardView.h"
#include "app/list/TaskViews.h"
#include "app/window/DetailArea.h"
#include "commands/LumoActions.h"
#include "commands/WindowPresentation.h"
#include "documents/ProjectFiles.h"
#include "workspace/Workspace.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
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

// A project folder holding one project, a workspace on it and a shown window.
struct Window : bench::ViewHost {
    explicit Window(const Project &project, Mode mode) : ViewHost(project)
    {
        ui->setMode(mode);
        window.resize(1200, 800);
        window.show();
    }
};

struct BoardWindow : Window {
    BoardView *board = nullptr;
    // When the window's presentation last reported a change: connected before the board, so it
    // runs first.
    QElapsedTimer changeArrived;

    explicit BoardWindow(qsizetype count) : Window(bench::makeProject(count), Mode::board)
    {
        QObject::connect(presentation.get(), &WindowPresentation::changed, presentation.get(),
                         [this] { changeArrived.start(); });
        build();
    }

    // Lets the columns measure, in idle moments, the cards the first paint left out: what a
    // Board shown for a second has done.
    void measureAll()
    {
        const auto measuring = [this] {
            for (BoardColumn *column : board->columns()) {
                if (column->cardList()->isMeasuring())
                    return true;
            }
            return false;
        };
        while (measuring())
            QCoreApplication::processEvents();
    }

    void build()
    {
        delete board;
        board = new BoardView(*store, *ui, environment, *presentation, &window);
        window.layout()->addWidget(board);
        board->show();
        settle();
    }

    // What a frame costs: the posted relayouts and the paint of what they changed, as the event
    // loop does them (a second pass picks up the paint a relayout asked for).
    static void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    BoardColumn *fullestColumn() const
    {
        BoardColumn *fullest = board->columns().first();
        for (BoardColumn *column : board->columns()) {
            if (column->cardModel()->rowCount() > fullest->cardModel()->rowCount())
                fullest = column;
        }
        return fullest;
    }
};

// Ctrl+3 in the real window to the first paint: a main window just opened on the project's
// List, the shortcut, the Board built and every column painted. Opening the window is not timed.
void BM_BoardSwitchToFirstPaint(benchmark::State &state)
{
    bench::ProjectFolderFixture folder(state.range(0));
    qsizetype cards = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<CorvaneApp> app;
        app.emplace(folder.settings.get());
        ContentView &window = bench::showWindow(*app);
        state.ResumeTiming();
        QTest::keyClick(&window, Qt::Key_3, Qt::ControlModifier);
        QApplication::processEvents();
        auto *shown = qobject_cast<BoardView *>(window.detailArea()->page(Mode::board));
        if (!shown || app->ui().mode() != Mode::board) {
            state.SkipWithError("Ctrl+3 did not show the Board");
            break;
        }
        shown->repaint();
        state.PauseTiming();
        cards = 0;
        for (BoardColumn *column : shown->columns())
            cards += column->cardModel()->rowCount();
        app.reset();
        state.ResumeTiming();
    }
    if (cards != state.range(0))
        state.SkipWithError("the board does not show every task");
    state.counters["cards"] = double(cards);
}

// A new Board for a project (the window builds one when it shows the Board), to its first paint.
void BM_BoardFirstPaint(benchmark::State &state)
{
    BoardWindow board(state.range(0));
    for (auto _ : state)
        board.build();
    QStringList counts;
    for (BoardColumn *column : board.board->columns())
        counts.append(QString::number(column->cardModel()->rowCount()));
    state.SetLabel("cards per column " + counts.join(u'/').toStdString());
}

// One card dragged from Ready to Done and back, alternately, through the executor: the whole
// move, its save and the presentation's rebuild included, to the board painted. `view_ms` is the
// view's share (from the presentation's change to the paint), `update_ms` the board's own update
// before the paint.
void BM_BoardMove(benchmark::State &state)
{
    BoardWindow board(state.range(0));
    board.measureAll();
    const TaskPresentation &presentation = board.presentation->current();
    std::optional<TaskID> moving;
    for (const TaskItem &task : presentation.graph().tasks) {
        if (presentation.status(task) == TaskStatus::ready) {
            moving = task.id;
            break;
        }
    }
    if (!moving) {
        state.SkipWithError("no Ready task to move");
        return;
    }
    double viewTotal = 0;
    double handler = 0;
    bool toDone = true;
    for (auto _ : state) {
        const TaskItem task = *board.store->currentOrEmpty().graph.task(*moving);
        const BoardDrag drag{board.store->currentOrEmpty().id, board.store->fileURL(), task, QUuid::createUuid()};
        QElapsedTimer whole;
        whole.start();
        const bool moved = LumoActions(*board.store, *board.ui, board.environment)
                               .moveOnBoard(drag, toDone ? TaskStatus::done : TaskStatus::ready);
        const qint64 beforeSettle = board.changeArrived.nsecsElapsed();
        board.settle();
        const qint64 view = board.changeArrived.nsecsElapsed();
        const qint64 wholeNanoseconds = whole.nsecsElapsed();
        handler += double(beforeSettle) / 1e6;
        viewTotal += double(view) / 1e6;
        if (!moved ||
            board.board->column(toDone ? TaskStatus::done : TaskStatus::ready)->cardModel()->rowOf(*moving) < 0) {
            state.SkipWithError("the move was refused or did not reach the view");
            return;
        }
        state.SetIterationTime(double(wholeNanoseconds) / 1e9);
        toDone = !toDone;
    }
    state.counters["view_ms"] = viewTotal / double(std::max<int64_t>(1, state.iterations()));
    state.counters["update_ms"] = handler / double(std::max<int64_t>(1, state.iterations()));
}

// Scrolling the fullest column one page down (wrapping at the end), with the paint.
void BM_BoardScrollPage(benchmark::State &state)
{
    BoardWindow board(state.range(0));
    board.measureAll();
    BoardColumn *column = board.fullestColumn();
    QScrollBar *bar = column->cardList()->verticalScrollBar();
    if (bar->maximum() <= 0) {
        state.SkipWithError("the column does not scroll");
        return;
    }
    for (auto _ : state) {
        const int next = bar->value() + bar->pageStep();
        bar->setValue(next > bar->maximum() ? 0 : next);
        board.settle();
    }
    state.SetLabel(text(column->status()).toStdString() + ", " + std::to_string(column->cardModel()->rowCount()) +
                   " cards");
}

// The List re-laid out at another width (every row measured again) with one task's note 10 MB
// long, to the paint.
void BM_ListHugeNoteLayout(benchmark::State &state)
{
    Project project = bench::makeProject(100);
    const QString words = QStringLiteral("Measure twice and cut once. ");
    project.graph.tasks[1].note = words.repeated(qsizetype(state.range(0)) * 1024 * 1024 / words.size());
    Window list(project, Mode::list);
    auto *views = new TaskViews(*list.store, *list.ui, list.environment, &list.window);
    list.window.layout()->addWidget(views);
    views->show();
    QCoreApplication::processEvents();
    bool wide = false;
    for (auto _ : state) {
        list.window.resize(wide ? 1200 : 1100, 800);
        QCoreApplication::processEvents();
        views->listView()->viewport()->repaint();
        wide = !wide;
    }
    if (views->listModel()->rowCount() != 100)
        state.SkipWithError("the list does not show the project");
}

} // namespace

BENCHMARK(BM_BoardSwitchToFirstPaint)
    ->Arg(1000)
    ->Arg(10000)
    ->ArgName("tasks")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_BoardFirstPaint)->Arg(1000)->Arg(10000)->ArgName("tasks")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoardMove)->Arg(1000)->Arg(10000)->ArgName("tasks")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoardScrollPage)->Arg(10000)->ArgName("tasks")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListHugeNoteLayout)->Arg(10)->ArgName("note_MB")->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
