// The impact ranking and the longest chain beside their floor, a bare Kahn topological sort over
// plain vectors of the same tasks and links with the indices prepared up front. Graphs as in
// bench_graph: "plan" (makeGraph: about a quarter done, mostly local links and an occasional long
// one), "shuffled" (the same tasks in random list order) and "layered" (layers of 400, each task
// linked to one or two tasks of the layers just before).

#include "BenchGraphs.h"
#include "BenchSummary.h"
#include "model/Ranking.h"

#include <benchmark/benchmark.h>
#include <map>
#include <memory>
#include <utility>
#include <vector>

using namespace corvane;

namespace {

// Chooses which of the three graph shapes a fixture is built from.
enum class Kind { plan, shuffled, layered };

struct Fixture {
    Graph graph;
    int count = 0;
    // The graph's links as index pairs from bench::positionEdges, which the Kahn floor takes
    // together with `count`.
    std::vector<std::pair<int, int>> edges;
    // What a correct run yields, to tell a run that did its work from one that did not.
    qsizetype unfinished = 0;
};

// Builds each kind and size once and keeps it for the rest of the program, so the floor, the plain
// runs and the paired runs all time the same data, and none of them times the building.
const Fixture &fixture(Kind kind, qsizetype tasks)
{
    static std::map<std::pair<Kind, qsizetype>, std::unique_ptr<Fixture>> cache;
    // operator[] inserts an empty slot on first lookup; a null slot marks a fixture not yet built.
    std::unique_ptr<Fixture> &slot = cache[{kind, tasks}];
    if (!slot) {
        slot = std::make_unique<Fixture>();
        switch (kind) {
        case Kind::plan:
            slot->graph = bench::makeGraph(tasks);
            break;
        case Kind::shuffled:
            slot->graph = bench::makeShuffledGraph(tasks);
            break;
        case Kind::layered:
            slot->graph = bench::makeLayeredGraph(tasks);
            break;
        }
        slot->count = int(slot->graph.tasks.size());
        slot->edges = bench::positionEdges(slot->graph);
        for (const TaskItem &task : slot->graph.tasks)
            slot->unfinished += task.done ? 0 : 1;
    }
    // The map owns the fixture through a unique_ptr, so the returned reference stays valid while
    // other sizes are added.
    return *slot;
}

void setItems(benchmark::State &state)
{
    // Iterations times the task count, so the reported rate reads as tasks per second.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

qsizetype measured(const Graph &graph)
{
    const ImpactRanking ranking = rankByImpact(graph);
    // Keeps the ranked list observable, so the optimiser cannot drop the call whose result would
    // otherwise be unused.
    benchmark::DoNotOptimize(ranking.ranked.constData());
    return ranking.measures.size();
}

qsizetype chainLength(const Graph &graph)
{
    const QList<TaskID> chain = longestChain(graph);
    benchmark::DoNotOptimize(chain.constData());
    return chain.size();
}

void BM_KahnFloor(benchmark::State &state, Kind kind)
{
    const Fixture &f = fixture(kind, state.range(0));
    for (auto _ : state) {
        // A sort that orders fewer than `count` tasks has met a cycle, which would make the floor
        // meaningless.
        if (bench::kahnOrder(f.count, f.edges) != size_t(f.count))
            state.SkipWithError("cycle in the benchmark graph");
    }
    setItems(state);
}

void BM_RankByImpact(benchmark::State &state, Kind kind)
{
    const Fixture &f = fixture(kind, state.range(0));
    qsizetype count = 0;
    const bench::FaultCounter faults(state);
    for (auto _ : state)
        count = measured(f.graph);
    setItems(state);
    if (count != f.unfinished)
        state.SkipWithError("unfinished tasks missing from the measures");
}

void BM_LongestChain(benchmark::State &state, Kind kind)
{
    const Fixture &f = fixture(kind, state.range(0));
    qsizetype length = 0;
    for (auto _ : state)
        length = chainLength(f.graph);
    setItems(state);
    // Any graph with at least one task has a chain of length 1 or more, so 0 means the call did
    // nothing.
    if (length < 1)
        state.SkipWithError("no chain found");
}

void BM_PairedRankByImpact(benchmark::State &state, Kind kind)
{
    const Fixture &f = fixture(kind, state.range(0));
    qsizetype count = 0;
    // Hands runPaired the floor and the ranking as two callables; `count` comes from the ranking
    // runs and is checked afterwards as in BM_RankByImpact.
    bench::runPaired(
        state, [&] { bench::kahnOrder(f.count, f.edges); }, [&] { count = measured(f.graph); });
    setItems(state);
    if (count != f.unfinished)
        state.SkipWithError("unfinished tasks missing from the measures");
}

void BM_PairedLongestChain(benchmark::State &state, Kind kind)
{
    const Fixture &f = fixture(kind, state.range(0));
    qsizetype length = 0;
    bench::runPaired(
        state, [&] { bench::kahnOrder(f.count, f.edges); }, [&] { length = chainLength(f.graph); });
    setItems(state);
    if (length < 1)
        state.SkipWithError("no chain found");
}

// Shared argument setups from the bench library, with results reported in microseconds.
const auto sized = &bench::sized<benchmark::kMicrosecond>;
const auto pairedSized = &bench::pairedSized<benchmark::kMicrosecond>;

} // namespace

BENCHMARK_CAPTURE(BM_KahnFloor, plan, Kind::plan)->Apply(sized);
BENCHMARK_CAPTURE(BM_RankByImpact, plan, Kind::plan)->Apply(sized);
BENCHMARK_CAPTURE(BM_LongestChain, plan, Kind::plan)->Apply(sized);
BENCHMARK_CAPTURE(BM_PairedRankByImpact, plan, Kind::plan)->Apply(pairedSized);
BENCHMARK_CAPTURE(BM_PairedLongestChain, plan, Kind::plan)->Apply(pairedSized);

BENCHMARK_CAPTURE(BM_KahnFloor, shuffled, Kind::shuffled)->Apply(sized);
BENCHMARK_CAPTURE(BM_RankByImpact, shuffled, Kind::shuffled)->Apply(sized);
BENCHMARK_CAPTURE(BM_LongestChain, shuffled, Kind::shuffled)->Apply(sized);
BENCHMARK_CAPTURE(BM_PairedRankByImpact, shuffled, Kind::shuffled)->Apply(pairedSized);
BENCHMARK_CAPTURE(BM_PairedLongestChain, shuffled, Kind::shuffled)->Apply(pairedSized);

BENCHMARK_CAPTURE(BM_KahnFloor, layered, Kind::layered)->Apply(sized);
BENCHMARK_CAPTURE(BM_RankByImpact, layered, Kind::layered)->Apply(sized);
BENCHMARK_CAPTURE(BM_LongestChain, layered, Kind::layered)->Apply(sized);
BENCHMARK_CAPTURE(BM_PairedRankByImpact, layered, Kind::layered)->Apply(pairedSized);
BENCHMARK_CAPTURE(BM_PairedLongestChain, layered, Kind::layered)->Apply(pairedSized);

int main(int argc, char **argv)
{
    using bench::Comparison;
    std::vector<Comparison> comparisons;
    // Builds one comparison for each of the three kinds and for both ranking and chain, six in
    // all, each against that kind's Kahn floor and naming its paired benchmark.
    for (const char *kind : {"plan", "shuffled", "layered"}) {
        const std::string floor = std::string("BM_KahnFloor/") + kind;
        comparisons.push_back(Comparison{std::string("BM_RankByImpact/") + kind, floor, 3, false,
                                         std::string("BM_PairedRankByImpact/") + kind});
        comparisons.push_back(Comparison{std::string("BM_LongestChain/") + kind, floor, 3, false,
                                         std::string("BM_PairedLongestChain/") + kind});
    }
    // Runs the registered benchmarks and then prints the comparisons, using the bench library's
    // plan sizes.
    return bench::runWithSummary(argc, argv, comparisons, bench::planSizes);
}
