// The cost of saving and listing projects, each beside its floor: the same bytes written,
// synced and renamed into place, or the same files read, with nothing else around it.

#include "BenchGraphs.h"
#include "documents/ProjectFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace corvane;

namespace {

// The two states one edit toggles between: one task's "done" mark.
struct Edit {
    Project before;
    Project after;
};

// Needs at least one task: the edited task is at index tasks / 2, so with 1000 tasks it is task
// 500, and with zero tasks the index is out of range.
Edit makeEdit(qsizetype tasks)
{
    Edit edit{bench::makeProject(tasks), {}};
    edit.after = edit.before;
    edit.after.graph.tasks[tasks / 2].done = !edit.after.graph.tasks[tasks / 2].done;
    return edit;
}

// Each iteration saves one state over the other and flips direction. The first write puts `after`
// over `before`, the next puts `before` back, so every write changes exactly one task.
void BM_Update(benchmark::State &state)
{
    QTemporaryDir dir;
    const Edit edit = makeEdit(state.range(0));
    FileFingerprint fingerprint;
    // Writes `before` as the first file and records its fingerprint. That fingerprint is what the
    // first update is given as the file's expected state.
    const QUrl url = ProjectFiles::create(edit.before, QUrl::fromLocalFile(dir.path()), &fingerprint);
    bool forward = true;
    for (auto _ : state) {
        const Project &next = forward ? edit.after : edit.before;
        const Project &current = forward ? edit.before : edit.after;
        try {
            FileFingerprint written;
            ProjectFiles::update(next, url, current, fingerprint, &written);
            // Carrying the new fingerprint forward keeps the expected state equal to what the
            // previous iteration wrote. A stale one would describe the file from two saves ago.
            fingerprint = written;
        } catch (const UserError &error) {
            state.SkipWithError(error.message().toUtf8().constData());
            break;
        }
        forward = !forward;
    }
    // The size recorded by the last successful write, taken from either state.
    state.counters["bytes"] = double(fingerprint.size);
}

// Writing, syncing and renaming the same bytes into place.
void BM_UpdateFloor(benchmark::State &state)
{
    QTemporaryDir dir;
    const Edit edit = makeEdit(state.range(0));
    // Index 0 is `after`, so the floor writes the states in the same order as BM_Update, starting
    // from no file rather than `before`.
    const QByteArray states[2] = {ProjectFiles::encode(edit.after), ProjectFiles::encode(edit.before)};
    const QByteArray target = QFile::encodeName(dir.filePath(QStringLiteral("Benchmark.corvane")));
    const QByteArray temp = QFile::encodeName(dir.filePath(QStringLiteral(".Benchmark.tmp")));
    int which = 0;
    for (auto _ : state) {
        const QByteArray &data = states[which];
        // O_TRUNC matters when the shorter state follows the longer one. Without it, the tail of
        // the previous bytes would stay in the temporary file.
        const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        // The sync comes before the rename, so the data is on disk before the name points at it.
        // Any failed step skips the run instead of timing a partial save.
        if (fd < 0 || ::write(fd, data.constData(), size_t(data.size())) != data.size() || ::fsync(fd) != 0 ||
            ::close(fd) != 0 || ::rename(temp.constData(), target.constData()) != 0) {
            state.SkipWithError("write failed");
            break;
        }
        which = 1 - which;
    }
    state.counters["bytes"] = double(states[0].size());
}

// A folder of projects, written once per benchmark.
struct ProjectFolder {
    QTemporaryDir dir;

    explicit ProjectFolder(int projects)
    {
        // The same 50-task graph in every file; only the id and the name change. File names run
        // "Project 0.corvane", "Project 1.corvane", and so on.
        Project project = bench::makeProject(50);
        for (int i = 0; i < projects; ++i) {
            project.id = QUuid::createUuid();
            project.name = QStringLiteral("Project %1").arg(i);
            QFile file(dir.filePath(project.name + QStringLiteral(".corvane")));
            // A file that cannot be opened is left out. BM_Scan then finds fewer projects than it
            // asked for and reports them missing.
            if (file.open(QIODevice::WriteOnly))
                file.write(ProjectFiles::encode(project));
        }
    }
};

void BM_Scan(benchmark::State &state)
{
    const ProjectFolder folder(int(state.range(0)));
    const QUrl url = QUrl::fromLocalFile(folder.dir.path());
    qsizetype found = 0;
    for (auto _ : state) {
        const ProjectScan scan = ProjectFiles::scan(url);
        found = scan.projects.size();
        benchmark::DoNotOptimize(scan.projects.constData());
    }
    // Checks the last iteration's count against the number of files written.
    if (found != state.range(0))
        state.SkipWithError("projects missing from the scan");
}

// Listing the folder and reading every file into memory.
void BM_ScanFloor(benchmark::State &state)
{
    const ProjectFolder folder(int(state.range(0)));
    const QByteArray path = QFile::encodeName(folder.dir.path());
    qint64 total = 0;
    for (auto _ : state) {
        // Reset each iteration, so the counter holds one listing's bytes rather than the sum of
        // every iteration.
        total = 0;
        DIR *dir = ::opendir(path.constData());
        while (const dirent *entry = ::readdir(dir)) {
            // Skips ".", "..", and any hidden file.
            if (entry->d_name[0] == '.')
                continue;
            const QByteArray file = path + '/' + entry->d_name;
            const int fd = ::open(file.constData(), O_RDONLY | O_CLOEXEC);
            struct stat info;
            ::fstat(fd, &info);
            QByteArray data(qsizetype(info.st_size), Qt::Uninitialized);
            total += ::read(fd, data.data(), size_t(data.size()));
            ::close(fd);
            benchmark::DoNotOptimize(data.constData());
        }
        ::closedir(dir);
    }
    state.counters["bytes"] = double(total);
}

// Decoding the same documents from memory: the part of a scan that is neither disk nor listing.
void BM_ScanDecodeOnly(benchmark::State &state)
{
    const ProjectFolder folder(int(state.range(0)));
    QList<QByteArray> documents;
    for (const QString &name : QDir(folder.dir.path()).entryList(QDir::Files)) {
        QFile file(folder.dir.filePath(name));
        if (file.open(QIODevice::ReadOnly)) {
            QByteArray data = file.readAll();
            // Gives each document spare capacity after its bytes, as files are read for decoding.
            // This keeps the copy that unpadded bytes need out of the timing.
            data.reserve(data.size() + 64);
            documents.append(data);
        }
    }
    for (auto _ : state) {
        // A fresh list each iteration, so allocating the decoded projects is part of the time.
        QList<Project> projects;
        projects.reserve(documents.size());
        for (const QByteArray &data : documents)
            projects.append(decodeProjectDocument(data));
        benchmark::DoNotOptimize(projects.constData());
    }
}

} // namespace

BENCHMARK(BM_Update)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateFloor)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scan)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanFloor)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanDecodeOnly)->Arg(1000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
