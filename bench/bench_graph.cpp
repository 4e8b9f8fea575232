// The graph passes beside their floor: a bare Kahn topological sort over plain vectors of the
// same tasks and links, indices prepared up front. Four graphs of each size: "plan" (makeGraph,
// prerequisites stored before their dependents, as tasks are usually added), "shuffled" (the same
// tasks in random list order), "layered" (shallow enough for arrange to fit it on the map, links
// in random order) and "layered_plan" (the same with the links in the order they were added).
// "plan" is too deep to fit on the map beyond a thousand tasks, so arrange is timed on the
// layered graphs only: an arrangement that does not fit stops early and is reported as a failure.

#include "BenchGraphs.h"
#include "BenchSummary.h"
#include "model/Presentation.h"

#include <benchmark/benchmark.h>
#include <map>
#include <memory>
#include <utility>
#include <vector>

using namespace corvane;

namespace {

enum class Kind { plan, shuffled, layered, layeredPlan };

struct Fixture {
    Graph graph;
    // The same graph as a task count and links between task positions.
    int count = 0;
    std::vector<std::pair<int, int>> edges;
};

// Built once per graph and shared by every benchmark and repetition.
const Fixture &fixture(Kind kind, qsizetype tasks)
{
    static std::map<std::pair<Kind, qsizetype>, std::unique_ptr<Fixture>> cache;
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
        case Kind::layeredPlan:
            slot->graph = bench::makeLayeredGraph(tasks, 2026, bench::LinkOrder::added);
            break;
        }
        slot->count = int(slot->graph.tasks.size());
        slot->edges = bench::positionEdges(slot->graph);
    }
    return *slot;
}

void setItems(benchmark::State &state)
{
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_KahnFloor(benchmark::State &state, Kind kind)
{
    const Fixture &f = fixture(kind, state.range(0));
    const bench::FaultCounter faults(state);
    for (auto _ : state) {
        if (bench::kahnOrder(f.count, f.edges) != size_t(f.count))
            state.SkipWithError("cycle in the benchmark graph");
    }
    setItems(state);
}

qsizetype depthCount(const Graph &graph)
{
    const TaskDepths depths = graph.validatedDepths();
    benchmark::DoNotOptimize(depths.at(0));
    return depths.size();
}

void BM_ValidatedDepths(benchmark::State &state, Kind kind)
{
    const Fixture &f = fixture(kind, state.range(0));
    qsizetype size = 0;
    for (auto _ : state)
        size = depthCount(f.graph);
    setItems(state);
    if (size != state.range(0))
        state.SkipWithError("depths missing");
}

// Arranges a copy of the fixture's graph once, so that its tasks are its own before any timing:
// the first arrangement would otherwise copy them all. False when the arrangement does not fit.
bool arrangedCopy(benchmark::State &state, Kind kind, bool vertical, Graph *graph)
{
    *graph = fixture(kind, state.range(0)).graph;
    if (graph->arrange(vertical))
        return true;
    state.SkipWithError("the arrangement does not fit on the map");
    return false;
}

// Arranging is idempotent, so the same graph is arranged again and again.
void BM_Arrange(benchmark::State &state, Kind kind, bool vertical)
{
    Graph graph;
    if (!arrangedCopy(state, kind, vertical, &graph))
        return;
    for (auto _ : state) {
        const bool fits = graph.arrange(vertical);
        benchmark::DoNotOptimize(fits);
        benchmark::ClobberMemory();
        if (!fits) {
            state.SkipWithError("the arrangement does not fit on the map");
            break;
        }
    }
    setItems(state);
}

// Lists the tasks into `shown`, which keeps the previous list until the new one replaces it, as
// the List view keeps its rows. A list freed as soon as it is made would leave its memory on top
// of the heap, which the allocator then gives back to the system and faults in again on the next
// call: that costs more than the listing at a thousand tasks, and no window pays it.
qsizetype listedCount(const TaskPresentation &presentation, QList<TaskItem> &shown)
{
    shown = presentation.listTasks(TaskListOrder::dependencies);
    benchmark::DoNotOptimize(shown.constData());
    return shown.size();
}

void BM_ListTasksByDependencies(benchmark::State &state, Kind kind)
{
    const TaskPresentation presentation(fixture(kind, state.range(0)).graph, std::nullopt, true);
    QList<TaskItem> shown;
    // The List already shows rows when it lists again.
    qsizetype listed = listedCount(presentation, shown);
    const bench::FaultCounter faults(state);
    for (auto _ : state)
        listed = listedCount(presentation, shown);
    setItems(state);
    if (listed != state.range(0))
        state.SkipWithError("tasks missing from the list");
}

// The same passes each timed alternately with the floor (see runPaired).
void BM_PairedValidatedDepths(benchmark::State &state, Kind kind)
{
    const Fixture &f = fixture(kind, state.range(0));
    qsizetype size = 0;
    bench::runPaired(
        state, [&] { bench::kahnOrder(f.count, f.edges); }, [&] { size = depthCount(f.graph); });
    setItems(state);
    if (size != state.range(0))
        state.SkipWithError("depths missing");
}

void BM_PairedArrange(benchmark::State &state, Kind kind, bool vertical)
{
    const Fixture &f = fixture(kind, state.range(0));
    Graph graph;
    if (!arrangedCopy(state, kind, vertical, &graph))
        return;
    bool fits = true;
    bench::runPaired(
        state, [&] { bench::kahnOrder(f.count, f.edges); },
        [&] {
            const bool arranged = graph.arrange(vertical);
            benchmark::DoNotOptimize(arranged);
            benchmark::ClobberMemory();
            fits &= arranged;
        });
    setItems(state);
    if (!fits)
        state.SkipWithError("the arrangement does not fit on the map");
}

void BM_PairedListTasksByDependencies(benchmark::State &state, Kind kind)
{
    const Fixture &f = fixture(kind, state.range(0));
    const TaskPresentation presentation(f.graph, std::nullopt, true);
    QList<TaskItem> shown;
    qsizetype listed = listedCount(presentation, shown);
    bench::runPaired(
        state, [&] { bench::kahnOrder(f.count, f.edges); }, [&] { listed = listedCount(presentation, shown); });
    setItems(state);
    if (listed != state.range(0))
        state.SkipWithError("tasks missing from the list");
}

const auto sized = &bench::sized<benchmark::kMicrosecond>;
const auto pairedSized = &bench::pairedSized<benchmark::kMicrosecond>;

} // namespace

BENCHMARK_CAPTURE(BM_KahnFloor, plan, Kind::plan)->Apply(sized);
BENCHMARK_CAPTURE(BM_ValidatedDepths, plan, Kind::plan)->Apply(sized);
BENCHMARK_CAPTURE(BM_ListTasksByDependencies, plan, Kind::plan)->Apply(sized);
BENCHMARK_CAPTURE(BM_PairedValidatedDepths, plan, Kind::plan)->Apply(pairedSized);
BENCHMARK_CAPTURE(BM_PairedListTasksByDependencies, plan, Kind::plan)->Apply(pairedSized);

BENCHMARK_CAPTURE(BM_KahnFloor, shuffled, Kind::shuffled)->Apply(sized);
BENCHMARK_CAPTURE(BM_ValidatedDepths, shuffled, Kind::shuffled)->Apply(sized);
BENCHMARK_CAPTURE(BM_ListTasksByDependencies, shuffled, Kind::shuffled)->Apply(sized);
BENCHMARK_CAPTURE(BM_PairedValidatedDepths, shuffled, Kind::shuffled)->Apply(pairedSized);
BENCHMARK_CAPTURE(BM_PairedListTasksByDependencies, shuffled, Kind::shuffled)->Apply(pairedSized);

BENCHMARK_CAPTURE(BM_KahnFloor, layered, Kind::layered)->Apply(sized);
BENCHMARK_CAPTURE(BM_ValidatedDepths, layered, Kind::layered)->Apply(sized);
BENCHMARK_CAPTURE(BM_Arrange, layered_vertical, Kind::layered, true)->Apply(sized);
BENCHMARK_CAPTURE(BM_Arrange, layered_horizontal, Kind::layered, false)->Apply(sized);
BENCHMARK_CAPTURE(BM_ListTasksByDependencies, layered, Kind::layered)->Apply(sized);
BENCHMARK_CAPTURE(BM_PairedValidatedDepths, layered, Kind::layered)->Apply(pairedSized);
BENCHMARK_CAPTURE(BM_PairedArrange, layered_vertical, Kind::layered, true)->Apply(pairedSized);
BENCHMARK_CAPTURE(BM_PairedArrange, layered_horizontal, Kind::layered, false)->Apply(pairedSized);
BENCHMARK_CAPTURE(BM_PairedListTasksByDependencies, layered, Kind::layered)->Apply(pairedSized);

BENCHMARK_CAPTURE(BM_KahnFloor, layered_plan, Kind::layeredPlan)->Apply(sized);
BENCHMARK_CAPTURE(BM_Arrange, layered_plan_vertical, Kind::layeredPlan, true)->Apply(sized);
BENCHMARK_CAPTURE(BM_PairedArrange, layered_plan_vertical, Kind::layeredPlan, true)->Apply(pairedSized);

int main(int argc, char **argv)
{
    using bench::Comparison;
    return bench::runWithSummary(
        argc, argv,
        {
            Comparison{"BM_ValidatedDepths/plan", "BM_KahnFloor/plan", 3, false, "BM_PairedValidatedDepths/plan"},
            Comparison{"BM_ListTasksByDependencies/plan", "BM_KahnFloor/plan", 3, false,
                       "BM_PairedListTasksByDependencies/plan"},
            Comparison{"BM_ValidatedDepths/shuffled", "BM_KahnFloor/shuffled", 3, false,
                       "BM_PairedValidatedDepths/shuffled"},
            Comparison{"BM_ListTasksByDependencies/shuffled", "BM_KahnFloor/shuffled", 3, false,
                       "BM_PairedListTasksByDependencies/shuffled"},
            Comparison{"BM_ValidatedDepths/layered", "BM_KahnFloor/layered", 3, false,
                       "BM_PairedValidatedDepths/layered"},
            Comparison{"BM_Arrange/layered_vertical", "BM_KahnFloor/layered", 3, false,
                       "BM_PairedArrange/layered_vertical"},
            Comparison{"BM_Arrange/layered_horizontal", "BM_KahnFloor/layered", 3, false,
                       "BM_PairedArrange/layered_horizontal"},
            Comparison{"BM_ListTasksByDependencies/layered", "BM_KahnFloor/layered", 3, false,
                       "BM_PairedListTasksByDependencies/layered"},
            Comparison{"BM_Arrange/layered_plan_vertical", "BM_KahnFloor/layered_plan", 3, false,
                       "BM_PairedArrange/layered_plan_vertical"},
        },
        bench::planSizes);
}
