// Reading and writing project documents beside their floor and the usual alternative: simdjson's
// parse of the same bytes alone and QJsonDocument::fromJson for reading, QJsonDocument::toJson
// of the same project for writing.

#include "BenchGraphs.h"
#include "BenchSummary.h"
#include "documents/ProjectDocument.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>
#include <map>
#include <memory>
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

const std::vector<long> sizes{1000, 10000, 100000};

void sized(benchmark::internal::Benchmark *b)
{
    for (long n : sizes)
        b->Arg(n);
    b->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_DecodeFloorSimdjson)->Apply(sized);
BENCHMARK(BM_Decode)->Apply(sized);
BENCHMARK(BM_DecodeUnpadded)->Apply(sized);
BENCHMARK(BM_DecodeQJsonDocument)->Apply(sized);
BENCHMARK(BM_Encode)->Apply(sized);
BENCHMARK(BM_EncodeQJsonDocument)->Apply(sized);
BENCHMARK(BM_EncodeQJsonToJsonOnly)->Apply(sized);
BENCHMARK(BM_PairedDecode)->Apply(sized)->UseManualTime();
BENCHMARK(BM_PairedEncode)->Apply(sized)->UseManualTime();

int main(int argc, char **argv)
{
    using bench::Comparison;
    return bench::runWithSummary(argc, argv,
                                 {
                                     Comparison{"BM_Decode", "BM_DecodeFloorSimdjson", 2, false, "BM_PairedDecode"},
                                     // Bytes without spare room are copied first; files are read with it.
                                     Comparison{"BM_DecodeUnpadded", "BM_DecodeFloorSimdjson"},
                                     Comparison{"BM_DecodeQJsonDocument", "BM_DecodeFloorSimdjson"},
                                     Comparison{"BM_Decode", "BM_DecodeQJsonDocument"},
                                     Comparison{"BM_Encode", "BM_EncodeQJsonDocument", 5, true, "BM_PairedEncode"},
                                     Comparison{"BM_Encode", "BM_EncodeQJsonToJsonOnly", 5, true},
                                 },
                                 sizes);
}
