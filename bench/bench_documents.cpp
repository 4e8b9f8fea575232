// Reading and writing project documents beside their floor and the usual alternative: simdjson's
// parse of the same bytes alone and QJsonDocument::fromJson for reading, QJsonDocument::toJson
// of the same project for writing.

#include "BenchGraphs.h"
#include "BenchSummary.h"
#include "documents/ProjectDocument.h"
#include "documents/ProjectFiles.h"
#include "platform/FileSystem.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <simdjson.h>
#include <string>

using namespace corvane;

namespace {

struct Fixture {
    Project project;
    // The document with jsonReadPadding spare capacity, as files are read.
    QByteArray bytes;
};

const Fixture &fixture(qsizetype tasks)
{
    static std::map<qsizetype, std::unique_ptr<Fixture>> cache;
    std::unique_ptr<Fixture> &slot = cache[tasks];
    if (!slot) {
        slot = std::make_unique<Fixture>();
        slot->project = bench::makeProject(tasks);
        const QByteArray encoded = encodeProjectDocument(slot->project);
        slot->bytes.reserve(encoded.size() + jsonReadPadding);
        slot->bytes.append(encoded);
    }
    return *slot;
}

void setProcessed(benchmark::State &state, qsizetype bytes)
{
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * bytes);
}

// Decodes the document; the reason it failed, or nothing.
std::string decodeFailure(const QByteArray &bytes)
{
    try {
        const Project project = decodeProjectDocument(bytes);
        benchmark::DoNotOptimize(project.graph.tasks.constData());
        return {};
    } catch (const UserError &error) {
        return error.what();
    }
}

bool parseOnly(simdjson::dom::parser &parser, const QByteArray &bytes)
{
    simdjson::dom::element root;
    const bool parsed = parser.parse(bytes.constData(), size_t(bytes.size()), false).get(root) == simdjson::SUCCESS;
    benchmark::DoNotOptimize(root);
    return parsed;
}

// Each decoding row decodes or parses once before timing, so that none times its one-off set-up
// (the floor's parser keeps the buffers its first parse allocates).
void BM_Decode(benchmark::State &state)
{
    const Fixture &f = fixture(state.range(0));
    std::string failure = decodeFailure(f.bytes);
    const bench::FaultCounter faults(state);
    for (auto _ : state) {
        if (!failure.empty())
            break;
        failure = decodeFailure(f.bytes);
    }
    if (!failure.empty())
        state.SkipWithError(failure.c_str());
    setProcessed(state, f.bytes.size());
}

// The same bytes without spare room after them, which the reader copies before parsing.
void BM_DecodeUnpadded(benchmark::State &state)
{
    const Fixture &f = fixture(state.range(0));
    const QByteArrayView view(f.bytes);
    for (auto _ : state) {
        const Project project = decodeProjectDocument(view);
        benchmark::DoNotOptimize(project.graph.tasks.constData());
    }
    setProcessed(state, f.bytes.size());
}

// simdjson's DOM parse of the same bytes, in place, with a parser kept across iterations.
void BM_DecodeFloorSimdjson(benchmark::State &state)
{
    const Fixture &f = fixture(state.range(0));
    simdjson::dom::parser parser;
    bool parsed = parseOnly(parser, f.bytes);
    const bench::FaultCounter faults(state);
    for (auto _ : state) {
        if (!parsed)
            break;
        parsed = parseOnly(parser, f.bytes);
    }
    if (!parsed)
        state.SkipWithError("parse failed");
    setProcessed(state, f.bytes.size());
}

void BM_DecodeQJsonDocument(benchmark::State &state)
{
    const Fixture &f = fixture(state.range(0));
    for (auto _ : state) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(f.bytes, &error);
        if (error.error != QJsonParseError::NoError) {
            state.SkipWithError("parse failed");
            break;
        }
        benchmark::DoNotOptimize(document);
    }
    setProcessed(state, f.bytes.size());
}

qsizetype encode(const Project &project)
{
    const QByteArray bytes = encodeProjectDocument(project);
    benchmark::DoNotOptimize(bytes.constData());
    return bytes.size();
}

void BM_Encode(benchmark::State &state)
{
    const Fixture &f = fixture(state.range(0));
    qsizetype size = 0;
    for (auto _ : state)
        size = encode(f.project);
    setProcessed(state, size);
}

// The project with one task in the middle toggled: what a click on its check box saves.
Project withOneTaskToggled(const Project &project)
{
    Project toggled = project;
    toggled.graph.toggle(toggled.graph.tasks[toggled.graph.tasks.size() / 2].id);
    return toggled;
}

// The project without the link in the middle of its list: a removed dependency, or, the other
// way round, the undo that puts it back.
Project withoutMiddleLink(const Project &project)
{
    Project changed = project;
    changed.graph.links.removeAt(changed.graph.links.size() / 2);
    return changed;
}

// A save's encode after one change: the encoder copies the text of every unchanged task and link
// from its previous output. Each iteration encodes the other of two versions that differ in one
// place. Failed when the output is not what a fresh encode writes.
void encodeSaves(benchmark::State &state, Project (*change)(const Project &))
{
    const Fixture &f = fixture(state.range(0));
    const Project versions[2] = {f.project, change(f.project)};
    ProjectDocumentEncoder encoder;
    encoder.encode(versions[0]);
    if (encoder.encode(versions[1]) != encodeProjectDocument(versions[1]) ||
        encoder.encode(versions[0]) != encodeProjectDocument(versions[0])) {
        state.SkipWithError("the encoder's output differs from a fresh encode");
        return;
    }
    qsizetype size = 0;
    size_t next = 1;
    const bench::FaultCounter faults(state);
    for (auto _ : state) {
        size = encoder.encode(versions[next]).size();
        next ^= 1;
    }
    setProcessed(state, size);
}

void BM_EncodeSaveOneTaskChanged(benchmark::State &state)
{
    encodeSaves(state, withOneTaskToggled);
}

void BM_EncodeSaveOneLinkRemoved(benchmark::State &state)
{
    encodeSaves(state, withoutMiddleLink);
}

// The same next to a full encode (the reference), alternately.
void BM_PairedEncodeSave(benchmark::State &state)
{
    const Fixture &f = fixture(state.range(0));
    const Project versions[2] = {f.project, withOneTaskToggled(f.project)};
    ProjectDocumentEncoder encoder;
    encoder.encode(versions[0]);
    size_t next = 1;
    bench::runPaired(
        state, [&] { encode(versions[next]); },
        [&] {
            encoder.encode(versions[next]);
            next ^= 1;
        });
    setProcessed(state, f.bytes.size());
}

// The file the checks before a save open: the document as the last save wrote it.
const QString &checkedFile(qsizetype tasks)
{
    static QTemporaryDir dir;
    static std::map<qsizetype, QString> paths;
    QString &path = paths[tasks];
    if (path.isEmpty()) {
        path = dir.filePath(QStringLiteral("plan-%1.corvane").arg(tasks));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(fixture(tasks).bytes) != fixture(tasks).bytes.size())
            path.clear();
    }
    return path;
}

// The check before a save proves the file holds the expected bytes: read into the kept buffer and
// digested, or, when the bytes this process last wrote are still held, compared with them a
// piece at a time through the descriptor.
void BM_SaveCheckByDigest(benchmark::State &state)
{
    const Fixture &f = fixture(state.range(0));
    const QString &path = checkedFile(state.range(0));
    const FileFingerprint expected = FileFingerprint::of(f.bytes);
    QByteArray kept;
    bool same = !path.isEmpty();
    for (auto _ : state) {
        std::optional<FileSystem::OpenedFile> opened = FileSystem::openRegularFile(
            path, ProjectFiles::maximumDocumentSize, FileSystem::FinalLink::refuse, std::move(kept));
        same &= opened && FileFingerprint::of(opened->data()).sameBytes(expected);
        if (opened)
            kept = opened->takeData();
    }
    if (!same)
        state.SkipWithError("the file does not hold the expected digest");
    setProcessed(state, f.bytes.size());
}

void BM_SaveCheckByHeldBytes(benchmark::State &state)
{
    const Fixture &f = fixture(state.range(0));
    const QString &path = checkedFile(state.range(0));
    // Not the fixture's memory: the encoder holds its own output.
    const QByteArray held(f.bytes.constData(), f.bytes.size());
    QByteArray kept;
    bool same = !path.isEmpty();
    for (auto _ : state) {
        std::optional<FileSystem::OpenedFile> opened =
            FileSystem::openRegularFile(path, ProjectFiles::maximumDocumentSize, FileSystem::FinalLink::refuse,
                                        std::move(kept), QByteArrayView(held));
        same &= opened && opened->matched();
        if (opened)
            kept = opened->takeData();
    }
    if (!same)
        state.SkipWithError("the file does not hold the bytes");
    setProcessed(state, f.bytes.size());
}

// The same document built as QJsonObjects (which keep their keys sorted) and written indented.
QJsonObject toJsonObject(const Project &project)
{
    QJsonArray links;
    for (const Dependency &link : project.graph.links)
        links.append(QJsonObject{{QStringLiteral("from"), link.from}, {QStringLiteral("to"), link.to}});
    QJsonArray tasks;
    for (const TaskItem &task : project.graph.tasks) {
        QJsonObject object{{QStringLiteral("color"), task.color}, {QStringLiteral("done"), task.done},
                           {QStringLiteral("id"), task.id},       {QStringLiteral("title"), task.title},
                           {QStringLiteral("x"), task.x},         {QStringLiteral("y"), task.y}};
        if (task.inProgress)
            object.insert(QStringLiteral("inProgress"), *task.inProgress);
        if (task.note)
            object.insert(QStringLiteral("note"), *task.note);
        tasks.append(object);
    }
    const QJsonObject graph{{QStringLiteral("links"), links}, {QStringLiteral("tasks"), tasks}};
    const QJsonObject body{{QStringLiteral("graph"), graph},
                           {QStringLiteral("id"), project.id.toString(QUuid::WithoutBraces).toUpper()},
                           {QStringLiteral("name"), project.name},
                           {QStringLiteral("vertical"), project.vertical}};
    return QJsonObject{{QStringLiteral("format"), QStringLiteral("corvane")},
                       {QStringLiteral("project"), body},
                       {QStringLiteral("version"), 1}};
}

qsizetype encodeWithQJson(const Project &project)
{
    const QByteArray bytes = QJsonDocument(toJsonObject(project)).toJson(QJsonDocument::Indented);
    benchmark::DoNotOptimize(bytes.constData());
    return bytes.size();
}

void BM_EncodeQJsonDocument(benchmark::State &state)
{
    const Fixture &f = fixture(state.range(0));
    qsizetype size = 0;
    for (auto _ : state)
        size = encodeWithQJson(f.project);
    setProcessed(state, size);
}

// Only the writing part of the alternative, the objects built beforehand.
void BM_EncodeQJsonToJsonOnly(benchmark::State &state)
{
    const Fixture &f = fixture(state.range(0));
    const QJsonDocument document(toJsonObject(f.project));
    qsizetype size = 0;
    for (auto _ : state) {
        const QByteArray bytes = document.toJson(QJsonDocument::Indented);
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.constData());
    }
    setProcessed(state, size);
}

// Decoding and encoding each timed alternately with the reference (see runPaired).
void BM_PairedDecode(benchmark::State &state)
{
    const Fixture &f = fixture(state.range(0));
    simdjson::dom::parser parser;
    bool parsed = parseOnly(parser, f.bytes);
    std::string failure = decodeFailure(f.bytes);
    bench::runPaired(
        state, [&] { parsed &= parseOnly(parser, f.bytes); },
        [&] {
            if (failure.empty())
                failure = decodeFailure(f.bytes);
        });
    if (!parsed)
        state.SkipWithError("parse failed");
    else if (!failure.empty())
        state.SkipWithError(failure.c_str());
    setProcessed(state, f.bytes.size());
}

void BM_PairedEncode(benchmark::State &state)
{
    const Fixture &f = fixture(state.range(0));
    bench::runPaired(
        state, [&] { encodeWithQJson(f.project); }, [&] { encode(f.project); });
    setProcessed(state, f.bytes.size());
}

const auto sized = &bench::sized<benchmark::kMillisecond>;

} // namespace

BENCHMARK(BM_DecodeFloorSimdjson)->Apply(sized);
BENCHMARK(BM_Decode)->Apply(sized);
BENCHMARK(BM_DecodeUnpadded)->Apply(sized);
BENCHMARK(BM_DecodeQJsonDocument)->Apply(sized);
BENCHMARK(BM_Encode)->Apply(sized);
BENCHMARK(BM_EncodeSaveOneTaskChanged)->Apply(sized);
BENCHMARK(BM_EncodeSaveOneLinkRemoved)->Apply(sized);
BENCHMARK(BM_EncodeQJsonDocument)->Apply(sized);
BENCHMARK(BM_EncodeQJsonToJsonOnly)->Apply(sized);
BENCHMARK(BM_PairedDecode)->Apply(sized)->UseManualTime();
BENCHMARK(BM_PairedEncode)->Apply(sized)->UseManualTime();
BENCHMARK(BM_PairedEncodeSave)->Apply(sized)->UseManualTime();
BENCHMARK(BM_SaveCheckByDigest)->Apply(sized);
BENCHMARK(BM_SaveCheckByHeldBytes)->Apply(sized);

int main(int argc, char **argv)
{
    using bench::Comparison;
    return bench::runWithSummary(
        argc, argv,
        {
            Comparison{"BM_Decode", "BM_DecodeFloorSimdjson", 2, false, "BM_PairedDecode"},
            // Bytes without spare room are copied first; files are read with it.
            Comparison{"BM_DecodeUnpadded", "BM_DecodeFloorSimdjson"},
            Comparison{"BM_DecodeQJsonDocument", "BM_DecodeFloorSimdjson"},
            Comparison{"BM_Decode", "BM_DecodeQJsonDocument"},
            Comparison{"BM_Encode", "BM_EncodeQJsonDocument", 5, true, "BM_PairedEncode"},
            Comparison{"BM_Encode", "BM_EncodeQJsonToJsonOnly", 5, true},
            // A save after one change against writing the whole document.
            Comparison{"BM_EncodeSaveOneTaskChanged", "BM_Encode", 0, false, "BM_PairedEncodeSave"},
            Comparison{"BM_EncodeSaveOneLinkRemoved", "BM_Encode"},
            Comparison{"BM_SaveCheckByHeldBytes", "BM_SaveCheckByDigest"},
        },
        bench::planSizes);
}
