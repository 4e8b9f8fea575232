#include "BenchGraphs.h"
#include "app/TaskViews.h"
#include "commands/LumoActions.h"
#include "documents/ProjectFiles.h"
#include "workspace/Workspace.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>
#include <memory>

using namespace corvane;

namespace {

class QuietEnvironment : public ActionEnvironment {
public:
    void openSettings() override {}
    void revealFile(const QUrl &) override {}
    QObject *keyWindow() const override { return nullptr; }
    bool keyWindowHasSheet() const override { return false; }
    std::unique_ptr<CommandPaletteController> makePalette() override { return nullptr; }
};

// A shown window with the List of one project of `count` tasks, read from a project folder.
struct ListWindow {
    QTemporaryDir dir;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<Workspace> store;
    std::unique_ptr<WindowState> ui;
    QuietEnvironment environment;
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

} // namespace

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
