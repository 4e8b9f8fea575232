#include "BenchGraphs.h"
#include "BenchWindow.h"
#include "app/CorvaneApp.h"
#include "app/list/TaskListModel.h"
#include "app/list/TaskViews.h"
#include "app/window/ContentView.h"
#include "documents/ProjectFiles.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <simdjson.h>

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

// Opening the main window on a folder with one large project, to the first paint that shows its
// rows (a large project's rows are filled right after the window's very first paint), timed
// alternately with what any reader pays: reading the file and simdjson's parse of it.
void BM_OpenLargeProjectToFirstPaint(benchmark::State &state)
{
    bench::ProjectFolderFixture folder(state.range(0));
    const qsizetype tasks = state.range(0);
    bool failed = false;
    auto reference = [&] {
        QFile file(folder.file);
        if (!file.open(QIODevice::ReadOnly)) {
            failed = true;
            return;
        }
        const QByteArray bytes = file.readAll();
        // A parser of its own, as one opening in a fresh process has.
        simdjson::dom::parser parser;
        simdjson::dom::element root;
        if (parser.parse(bytes.constData(), size_t(bytes.size())).get(root) != simdjson::SUCCESS)
            failed = true;
        benchmark::DoNotOptimize(root);
    };
    std::optional<CorvaneApp> app;
    auto open = [&] {
        app.emplace(folder.settings.get());
        app->window().resize(1210, 720);
        app->window().show();
        app->window().repaint();
        const TaskViews *list = app->window().taskViews();
        // The frames until the rows are there, then the paint that shows them.
        for (int frame = 0; frame < 100 && list && list->listModel()->rowCount() < tasks; ++frame) {
            QApplication::processEvents();
            list = app->window().taskViews();
        }
        if (!list || list->listModel()->rowCount() != tasks) {
            failed = true;
            return;
        }
        app->window().repaint();
    };
    using Clock = std::chrono::steady_clock;
    Clock::duration referenceTime{};
    Clock::duration openTime{};
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        reference();
        const Clock::time_point middle = Clock::now();
        open();
        const Clock::time_point end = Clock::now();
        referenceTime += middle - start;
        openTime += end - middle;
        state.SetIterationTime(std::chrono::duration<double>(end - middle).count());
        state.PauseTiming();
        app.reset();
        state.ResumeTiming();
    }
    if (referenceTime.count() > 0)
        state.counters["ratio"] = double(openTime.count()) / double(referenceTime.count());
    state.counters["reference_ms"] = std::chrono::duration<double, std::milli>(referenceTime).count() /
                                     double(std::max<int64_t>(1, state.iterations()));
    if (failed)
        state.SkipWithError("the project did not open with all its rows");
    state.SetLabel("ratio = first paint with rows / read and simdjson parse");
}

// The same start as a fresh process: from starting this program again in its child mode to the
// moment it reports its first painted window.
void BM_StartupToFirstPaintFreshProcess(benchmark::State &state)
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
    const QString settingsPath = dir.filePath(QStringLiteral("settings.ini"));
    {
        QSettings settings(settingsPath, QSettings::IniFormat);
        FolderPreferences(&settings).remember(LibraryLocation::custom, QUrl::fromLocalFile(folder));
    }
    for (auto _ : state) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--first-paint-child"), settingsPath});
        bool painted = child.waitForStarted(30000);
        while (painted && !child.canReadLine())
            painted = child.waitForReadyRead(60000);
        const QByteArray line = painted ? child.readLine().trimmed() : QByteArray();
        state.PauseTiming();
        child.waitForFinished(60000);
        if (line != "painted " + QByteArray::number(state.range(0)))
            state.SkipWithError("the child did not paint its window over every project");
        state.ResumeTiming();
    }
    state.counters["projects"] = double(state.range(0));
}

// The child of BM_StartupToFirstPaintFreshProcess: the application over the settings given, to
// its first painted window.
int runFirstPaintChild(int argc, char **argv, const QString &settingsPath)
{
    QApplication app(argc, argv);
    QSettings settings(settingsPath, QSettings::IniFormat);
    CorvaneApp corvane(&settings);
    corvane.window().show();
    corvane.window().repaint();
    QApplication::processEvents();
    benchmark::DoNotOptimize(corvane.window().grab());
    std::printf("painted %lld\n", static_cast<long long>(corvane.store().library().projects.size()));
    std::fflush(stdout);
    return 0;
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
BENCHMARK(BM_StartupToFirstPaintFreshProcess)->Args({200, 100})->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 3 && std::strcmp(argv[1], "--first-paint-child") == 0)
        return runFirstPaintChild(argc, argv, QString::fromLocal8Bit(argv[2]));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
