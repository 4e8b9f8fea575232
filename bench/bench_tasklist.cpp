#include "BenchGraphs.h"
#include "BenchSummary.h"
#include "BenchViews.h"
#include "BenchWindow.h"
#include "app/list/TaskListBar.h"
#include "app/list/TaskListModel.h"
#include "app/list/TaskRowDelegate.h"
#include "app/list/TaskViews.h"
#include "commands/LumoActions.h"
#include "documents/ProjectFiles.h"
#include "workspace/Workspace.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>
#include <memory>

using namespace corvane;

namespace {

// A shown window with the List of one project of `count` tasks, read from a project folder.
struct ListWindow {
    QTemporaryDir dir;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<Workspace> store;
    std::unique_ptr<WindowState> ui;
    bench::QuietEnvironment environment;
    QUndoStack stack;
    QWidget window;
    TaskViews *views = nullptr;

    explicit ListWindow(qsizetype count)
    {
        const QString folder = dir.filePath(QStringLiteral("Projects"));
        QDir().mkpath(folder);
        const Project project = bench::makeProject(count);
        ProjectFiles::create(project, QUrl::fromLocalFile(folder));
        settings = std::make_unique<QSettings>(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
        FolderPreferences preferences(settings.get());
        preferences.remember(LibraryLocation::custom, QUrl::fromLocalFile(folder));
        store = std::make_unique<Workspace>(preferences);
        store->setUndo(&stack);
        store->selectProject(project.id);
        ui = std::make_unique<WindowState>(settings.get());
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        window.resize(900, 700);
        build();
        window.show();
        settle();
    }

    void build()
    {
        delete views;
        views = new TaskViews(*store, *ui, environment, &window);
        window.layout()->addWidget(views);
        views->show();
    }

    // What a frame costs: the posted relayout and a synchronous paint of the list.
    void settle()
    {
        QCoreApplication::processEvents();
        views->listView()->viewport()->repaint();
    }
};

constexpr TaskListOrder orders[] = {TaskListOrder::manual, TaskListOrder::status, TaskListOrder::dependencies};

// Switching from one order to the next (manual → by status → by dependencies → manual), including
// the new rows' layout and the first paint.
void BM_ListSwitchOrder(benchmark::State &state)
{
    ListWindow list(state.range(0));
    const TaskListOrder from = orders[state.range(1)];
    const TaskListOrder to = orders[(state.range(1) + 1) % 3];
    for (auto _ : state) {
        state.PauseTiming();
        list.ui->setListOrder(from);
        list.settle();
        state.ResumeTiming();
        list.ui->setListOrder(to);
        list.settle();
    }
    state.SetLabel(text(from).toStdString() + " -> " + text(to).toStdString());
}

// The same switches in a List just built, before it has measured any row in the new order.
void BM_ListSwitchOrderFirstTime(benchmark::State &state)
{
    ListWindow list(state.range(0));
    const TaskListOrder from = orders[state.range(1)];
    const TaskListOrder to = orders[(state.range(1) + 1) % 3];
    for (auto _ : state) {
        state.PauseTiming();
        list.ui->setListOrder(from);
        list.build();
        list.settle();
        state.ResumeTiming();
        list.ui->setListOrder(to);
        list.settle();
    }
    state.SetLabel(text(from).toStdString() + " -> " + text(to).toStdString());
}

// Scrolling one page down (wrapping at the end), including the paint of the newly shown rows.
void BM_ListScrollPage(benchmark::State &state)
{
    ListWindow list(state.range(0));
    QScrollBar *bar = list.views->listView()->verticalScrollBar();
    for (auto _ : state) {
        const int next = bar->value() + bar->pageStep();
        bar->setValue(next > bar->maximum() ? 0 : next);
        list.settle();
    }
    state.SetLabel("one page, " + std::to_string(bar->maximum() / qMax(1, bar->pageStep())) + " pages");
}

// A new List for the project (the main window builds one when the project changes), to its
// first paint.
void BM_ListBuild(benchmark::State &state)
{
    ListWindow list(state.range(0));
    for (auto _ : state) {
        list.build();
        list.settle();
    }
}

// One click on the completion checkbox of the first row in the real main window, to the frame
// that shows it, timed alternately with the save floor (write, sync and rename of the project's
// bytes): the ratio is what the window adds to the unavoidable disk work.
void BM_WindowCheckboxClick(benchmark::State &state)
{
    bench::MainWindowFixture w(state.range(0));
    TaskViews *views = w.list();
    if (!views) {
        state.SkipWithError("the List is not shown");
        return;
    }
    QAbstractItemView *view = views->listView();
    auto *delegate = static_cast<TaskRowDelegate *>(view->itemDelegate());
    const QModelIndex first = view->model()->index(0, 0);
    const TaskID id = first.data(TaskListModel::TaskIDRole).value<TaskID>();
    const QPoint at = delegate->zoneRect(first, TaskRowDelegate::Zone::checkbox).center();
    bool failed = false;
    auto click = [&] {
        const bool before = w.store().currentOrEmpty().graph.task(id)->done;
        const QPointF global = view->viewport()->mapToGlobal(QPointF(at));
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &release);
        w.settle();
        if (w.store().currentOrEmpty().graph.task(id)->done == before || w.store().error())
            failed = true;
    };
    const auto floor = bench::projectSaveFloor(w, failed);
    {
        const bench::FaultCounter faults(state);
        bench::runPaired(state, floor, click);
    }
    if (failed)
        state.SkipWithError("a click did not toggle and save the task");
    state.SetLabel("ratio = click / save floor");
}

// One key typed into the quick-add field of the real main window (a letter, then Backspace,
// alternately), to the frame that shows it. Nothing here should grow with the project.
void BM_WindowQuickAddKeystroke(benchmark::State &state)
{
    bench::MainWindowFixture w(state.range(0));
    TaskViews *views = w.list();
    if (!views) {
        state.SkipWithError("the List is not shown");
        return;
    }
    QLineEdit *field = views->bar()->field();
    w.window().activateWindow();
    field->setFocus();
    w.settle();
    bool letter = true;
    bool failed = false;
    for (auto _ : state) {
        const int key = letter ? Qt::Key_A : Qt::Key_Backspace;
        const QString typed = letter ? QStringLiteral("a") : QString();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, typed);
        QApplication::sendEvent(field, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, typed);
        QApplication::sendEvent(field, &release);
        w.settle();
        if (w.ui().quickDraft() != (letter ? QStringLiteral("a") : QString()))
            failed = true;
        letter = !letter;
    }
    if (failed)
        state.SkipWithError("a key did not reach the quick-add draft");
}

// A quick add in the real main window: a title typed into the quick-add field and Return, to the
// frame that shows the new task, timed alternately with the save floor as the click is.
void BM_WindowQuickAdd(benchmark::State &state)
{
    bench::MainWindowFixture w(state.range(0));
    TaskViews *views = w.list();
    if (!views) {
        state.SkipWithError("the List is not shown");
        return;
    }
    QLineEdit *field = views->bar()->field();
    w.window().activateWindow();
    field->setFocus();
    w.settle();
    bool failed = false;
    auto add = [&] {
        const qsizetype before = w.store().currentOrEmpty().graph.tasks.size();
        field->setText(QStringLiteral("Added task"));
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(field, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(field, &release);
        w.settle();
        if (w.store().currentOrEmpty().graph.tasks.size() != before + 1 || w.store().error())
            failed = true;
    };
    const auto floor = bench::projectSaveFloor(w, failed);
    {
        const bench::FaultCounter faults(state);
        bench::runPaired(state, floor, add);
    }
    if (failed)
        state.SkipWithError("a quick add did not create and save the task");
    state.SetLabel("ratio = quick add / save floor");
}

// The first switch from Manual to By Status in a main window just opened on the project.
void BM_WindowFirstOrderSwitch(benchmark::State &state)
{
    bench::ProjectFolderFixture folder(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<CorvaneApp> app;
        app.emplace(folder.settings.get());
        bench::showWindow(*app);
        state.ResumeTiming();
        app->ui().setListOrder(TaskListOrder::status);
        QApplication::processEvents();
        state.PauseTiming();
        const TaskViews *views = app->window().taskViews();
        if (!views || views->listModel()->order() != TaskListOrder::status)
            state.SkipWithError("the List did not switch");
        app.reset();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_WindowCheckboxClick)
    ->Arg(1000)
    ->Arg(10000)
    ->ArgName("tasks")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowQuickAdd)->Arg(1000)->Arg(10000)->ArgName("tasks")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowQuickAddKeystroke)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->ArgName("tasks")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowFirstOrderSwitch)->Arg(10000)->ArgName("tasks")->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ListSwitchOrder)
    ->ArgsProduct({{1000, 10000}, {0, 1, 2}})
    ->ArgNames({"tasks", "from"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListSwitchOrderFirstTime)
    ->ArgsProduct({{10000}, {0, 1, 2}})
    ->ArgNames({"tasks", "from"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListScrollPage)->Arg(10000)->ArgName("tasks")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListBuild)->Arg(1000)->Arg(10000)->ArgName("tasks")->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
