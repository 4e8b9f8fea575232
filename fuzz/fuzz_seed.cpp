// Writes a few encoded documents into the folder given as the only argument: the seed corpus of
// the document fuzzers.

#include "documents/Exchange.h"
#include "documents/ProjectDocument.h"

#include <QDir>
#include <QFile>

#include <cstdio>

using namespace corvane;

namespace {

// True only when the file opened, created or truncated, and every byte was written; a short write
// counts as failure.
bool write(const QDir &folder, const QString &name, const QByteArray &bytes)
{
    QFile file(folder.filePath(name));
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char **argv)
{
    // Exit codes: 2 for wrong usage, 1 when the folder or a seed cannot be written, 0 once every
    // seed is written.
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seed <folder>\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "fuzz_seed: cannot create the folder\n");
        return 1;
    }

    // A full project: a fixed id so it does not change between runs, a name with quotes and
    // non-ASCII characters, the demo graph, and the vertical flag set.
    Project sample;
    sample.id = QUuid::fromString(QLatin1StringView("5B1E3C2A-0D4F-4E6B-9A7C-1F2E3D4C5B6A"));
    sample.name = QStringLiteral("Sample “project” 🌱");
    sample.graph = Graph::demo();
    sample.vertical = true;

    Project small;
    small.id = QUuid::fromString(QLatin1StringView("00000000-0000-4000-8000-00000000000A"));
    small.name = QStringLiteral("Small");
    // One task with a negative id, a title with a tab, a quote and a backslash, a large y, a
    // mixed-case colour, a two-line note, and the in-progress flag.
    TaskItem task;
    task.id = -3;
    task.title = QStringLiteral("Tab\tquote\" back\\slash");
    task.x = 0.1;
    task.y = 1e5;
    task.color = QStringLiteral("#ABCdef");
    task.note = QStringLiteral("line\nline");
    task.inProgress = true;
    small.graph.tasks = {task};

    // The && chain stops at the first failed write, so no later seeds are attempted; the
    // Taskwarrior export is given a fixed time of zero seconds since the epoch.
    const bool written =
        write(folder, QStringLiteral("sample.corvane"), encodeProjectDocument(sample)) &&
        write(folder, QStringLiteral("small.corvane"), encodeProjectDocument(small)) &&
        write(folder, QStringLiteral("sample-graph.json"), encodeGraphJson(sample.graph)) &&
        write(folder, QStringLiteral("empty-graph.json"), encodeGraphJson(Graph())) &&
        write(folder, QStringLiteral("sample-taskwarrior.json"),
              exportProject(sample, ExchangeFormat::taskwarrior, QDateTime::fromSecsSinceEpoch(0))) &&
        write(folder, QStringLiteral("sample.canvas"), exportProject(sample, ExchangeFormat::canvas, {}));
    if (!written) {
        std::fprintf(stderr, "fuzz_seed: cannot write the seeds\n");
        return 1;
    }
    return 0;
}
