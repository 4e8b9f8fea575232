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

void BM_Decode(benchmark::State &state)
{
    const Fixture &f = fixture(state.range(0));
    for (auto _ : state) {
        const Project project = decodeProjectDocument(f.bytes);
        benchmark::DoNotOptimize(project.graph.tasks.constData());
    }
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
    for (auto _ : state) {
        simdjson::dom::element root;
        if (parser.parse(f.bytes.constData(), size_t(f.bytes.size()), false).get(root) != simdjson::SUCCESS) {
            state.SkipWithError("parse failed");
            break;
        }
        benchmark::DoNotOptimize(root);
    }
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

void BM_Encode(benchmark::State &state)
{
    const Fixture &f = fixture(state.range(0));
    qsizetype size = 0;
    for (auto _ : state) {
        const QByteArray bytes = encodeProjectDocument(f.project);
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.constData());
    }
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

void BM_EncodeQJsonDocument(benchmark::State &state)
{
    const Fixture &f = fixture(state.range(0));
    qsizetype size = 0;
    for (auto _ : state) {
        const QByteArray bytes = QJsonDocument(toJsonObject(f.project)).toJson(QJsonDocument::Indented);
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.constData());
    }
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

int main(int argc, char **argv)
{
    return bench::runWithSummary(argc, argv,
                                 {{"BM_Decode", "BM_DecodeFloorSimdjson", 2},
                                  {"BM_DecodeUnpadded", "BM_DecodeFloorSimdjson", 2},
                                  {"BM_DecodeQJsonDocument", "BM_DecodeFloorSimdjson"},
                                  {"BM_Decode", "BM_DecodeQJsonDocument"},
                                  {"BM_Encode", "BM_EncodeQJsonDocument", 5, true},
                                  {"BM_Encode", "BM_EncodeQJsonToJsonOnly", 5, true}},
                                 sizes);
}
