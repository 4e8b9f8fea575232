#include "BenchGraphs.h"
#include "app/ContentView.h"
#include "app/CorvaneApp.h"
#include "documents/ProjectFiles.h"

#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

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

} // namespace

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
