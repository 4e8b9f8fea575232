#include "BenchGraphs.h"
#include "BenchWindow.h"
#include "app/CorvaneApp.h"
#include "app/window/ContentView.h"
#include "documents/ProjectFiles.h"

#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <chrono>
#include <optional>

using namespace corvane;

namespace {

// From nothing to the first painted main window over a folder of 200 projects of 100 tasks:
// loading the folder (scan and decode of every file), building the window and painting it.
void BM_StartupToFirstPaint(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Projects"));
    QDir().mkpath(folder);
    for (int i = 0; i < state.range(0); ++i) {
        Project project = bench::makeProject(state.range(1));
        project.id = QUuid::createUuid();
        project.name = QStringLiteral("Project %1").arg(i + 1);
        ProjectFiles::create(project, QUrl::fromLocalFile(folder));
    }
    QSettings settings(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    FolderPreferences(&settings).remember(LibraryLocation::custom, QUrl::fromLocalFile(folder));

    for (auto _ : state) {
        CorvaneApp app(&settings);
        if (app.store().library().projects.size() != state.range(0))
            state.SkipWithError("the folder did not load");
        app.window().show();
        app.window().repaint();
        QApplication::processEvents();
        benchmark::DoNotOptimize(app.window().grab());
    }
    state.counters["projects"] = double(state.range(0));
}

// Opening the main window on a folder with one large project, to its first paint, timed
// alternately with reading and decoding that project's file (what any opening pays). The list
// filling after that paint is checked, not timed.
void BM_OpenLargeProjectToFirstPaint(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    bench::ProjectFolderFixture folder(state.range(0));
    Clock::duration readTime{};
    Clock::duration openTime{};
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        QFile file(folder.file);
        if (!file.open(QIODevice::ReadOnly)) {
            state.SkipWithError("the project file could not be read");
            break;
        }
        const Project read = ProjectFiles::decode(file.readAll());
        const Clock::time_point middle = Clock::now();
        std::optional<CorvaneApp> app;
        app.emplace(folder.settings.get());
        app->window().resize(1210, 720);
        app->window().show();
        app->window().repaint();
        const Clock::time_point end = Clock::now();
        // What follows the first paint: the list fills.
        QApplication::processEvents();
        const TaskViews *list = app->window().taskViews();
        if (app->store().currentOrEmpty().graph.tasks.size() != read.graph.tasks.size() || !list ||
            list->listModel()->rowCount() != read.graph.tasks.size())
            state.SkipWithError("the project did not open");
        readTime += middle - start;
        openTime += end - middle;
        state.SetIterationTime(std::chrono::duration<double>(end - middle).count());
        state.PauseTiming();
        app.reset();
        state.ResumeTiming();
    }
    if (readTime.count() > 0)
        state.counters["ratio"] = double(openTime.count()) / double(readTime.count());
    state.counters["read_ms"] =
        std::chrono::duration<double, std::milli>(readTime).count() / double(std::max<int64_t>(1, state.iterations()));
    state.SetLabel("ratio = first paint / read and decode");
}

} // namespace

BENCHMARK(BM_OpenLargeProjectToFirstPaint)
    ->Arg(10000)
    ->Arg(100000)
    ->ArgName("tasks")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_StartupToFirstPaint)->Args({200, 100})->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
