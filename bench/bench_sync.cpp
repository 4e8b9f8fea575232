#include "BenchGraphs.h"
#include "documents/ProjectFiles.h"
#include "workspace/Workspace.h"

#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace corvane;

namespace {

// The watcher's look at the folder after a change: 10,000 tasks spread over range(0) projects,
// one of which another program rewrites with the same tasks in every iteration, so each look
// reads and compares the whole folder and reloads nothing but that project.
void BM_WatcherCheck(benchmark::State &state)
{
    const qsizetype projects = state.range(0);
    const qsizetype tasksEach = 10000 / projects;
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Projects"));
    QDir().mkpath(folder);
    QString touched;
    QUuid touchedID;
    for (qsizetype i = 0; i < projects; ++i) {
        Project project = bench::makeProject(tasksEach);
        project.id = QUuid::createUuid();
        project.name = QStringLiteral("Project %1").arg(i + 1);
        const QUrl url = ProjectFiles::create(project, QUrl::fromLocalFile(folder));
        if (i == 0) {
            touched = url.toLocalFile();
            touchedID = project.id;
        }
    }
    QSettings settings(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    FolderPreferences preferences(&settings);
    preferences.remember(LibraryLocation::custom, QUrl::fromLocalFile(folder));
    Workspace workspace(preferences);
    workspace.setWatchDelay(0);
    if (workspace.loadFailed() || workspace.library().projects.size() != projects) {
        state.SkipWithError("the folder did not load");
        return;
    }
    QFile source(touched);
    source.open(QIODevice::ReadOnly);
    const QByteArray bytes = source.readAll();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Another program's write: the same project under a new name, so the look must reload it.
        Project changed = ProjectFiles::decode(bytes);
        changed.name = QStringLiteral("Changed %1").arg(++round);
        QSaveFile file(touched);
        file.open(QIODevice::WriteOnly);
        file.write(ProjectFiles::encode(changed));
        const bool written = file.commit();
        state.ResumeTiming();
        workspace.reloadChanges();
        if (!written || workspace.library().projects[workspace.library().indexOf(touchedID)].name != changed.name) {
            state.SkipWithError("the change was not taken in");
            break;
        }
    }
    state.SetLabel(std::to_string(projects) + " projects, " + std::to_string(tasksEach) + " tasks each");
}

} // namespace

BENCHMARK(BM_WatcherCheck)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
