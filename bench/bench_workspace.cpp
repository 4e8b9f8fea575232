/*
 * Times one task toggle through the Workspace against the bare cost of atomically rewriting the
 * same encoded project, each at 1,000 and 10,000 tasks, so the two results can be read side by
 * side. The toggle benchmark builds a folder in a temporary directory holding one generated
 * project, points the folder preferences at it and opens a Workspace with an undo stack. The floor
 * benchmark encodes once and only rewrites one file.
 */
#include "BenchGraphs.h"
#include "documents/ProjectFiles.h"
#include "workspace/Workspace.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace corvane;

namespace {

// One toggle through the whole path: copy, encode, coordinated re-read and compare, atomic
// write, undo step.
void BM_WorkspaceToggle(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Projects"));
    QDir().mkpath(folder);
    ProjectFiles::create(bench::makeProject(state.range(0)), QUrl::fromLocalFile(folder));
    QSettings settings(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    FolderPreferences preferences(&settings);
    preferences.remember(LibraryLocation::custom, QUrl::fromLocalFile(folder));
    Workspace workspace(preferences);
    QUndoStack stack;
    // The stack outlives the loop, so whatever the toggles push onto it accumulates across all
    // iterations.
    workspace.setUndo(&stack);
    for (auto _ : state) {
        // The same task ID, 1, on every iteration, so each measured edit lands on one task of the
        // project.
        workspace.toggle(1);
        if (workspace.error())
            state.SkipWithError("toggle failed");
    }
    state.SetLabel("whole edit");
}

// The floor: writing, syncing and renaming the same bytes.
void BM_WorkspaceToggleFloor(benchmark::State &state)
{
    QTemporaryDir dir;
    // Encoded once, outside the loop, so the timing covers only the write, sync and rename.
    const QByteArray bytes = ProjectFiles::encode(bench::makeProject(state.range(0)));
    const QString path = dir.filePath(QStringLiteral("Benchmark.corvane"));
    for (auto _ : state) {
        // A new QSaveFile each iteration: commit renames its temporary file over path, so every
        // iteration replaces the file the previous one left.
        QSaveFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        file.commit();
    }
    state.SetLabel("write + sync + rename");
}

} // namespace

BENCHMARK(BM_WorkspaceToggle)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorkspaceToggleFloor)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
