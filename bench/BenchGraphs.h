#pragma once

#include "model/Project.h"

#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <random>
#include <utility>
#include <vector>

namespace corvane::bench {

// A valid graph of `count` tasks with about 1.5 links per task, every link pointing from an
// earlier task to a later one so no cycle can form.
inline Graph makeGraph(qsizetype count, quint32 seed = 2026)
{
    QRandomGenerator random(seed);
    Graph graph;
    graph.tasks.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        TaskItem task;
        task.id = i + 1;
        task.title = QStringLiteral("Task number %1 of the plan").arg(i + 1);
        task.x = double(28 + (i % 400) * 236);
        task.y = double(28 + (i / 400) * 158);
        task.done = random.bounded(4) == 0;
        task.color = QStringLiteral("#6366f1");
        if (i % 5 == 0)
            task.note = QStringLiteral("A short note about task %1.").arg(i + 1);
        if (i % 7 == 0)
            task.inProgress = true;
        graph.tasks.append(std::move(task));
    }
    const qsizetype links = count * 3 / 2;
    graph.links.reserve(links);
    QSet<QPair<TaskID, TaskID>> seen;
    while (graph.links.size() < links && count > 1) {
        const TaskID to = 2 + TaskID(random.bounded(quint32(count - 1)));
        // Mostly local links, like real plans, with an occasional long one.
        const TaskID span = random.bounded(10) == 0 ? to - 1 : qMin<TaskID>(to - 1, 20);
        const TaskID from = to - 1 - TaskID(random.bounded(quint32(span)));
        if (seen.contains({from, to}))
            continue;
        seen.insert({from, to});
        graph.links.append({from, to});
    }
    return graph;
}

// makeGraph's tasks in a random list order, so that the stored order is no dependency order.
inline Graph makeShuffledGraph(qsizetype count, quint32 seed = 2026)
{
    Graph graph = makeGraph(count, seed);
    std::mt19937 random(seed);
    std::shuffle(graph.tasks.begin(), graph.tasks.end(), random);
    return graph;
}

enum class LinkOrder { random, added };

// makeGraph's tasks linked in layers of 400, few enough for Graph::arrange to fit every benchmark
// size on the map: each task after the first layer has a prerequisite in the layer just before
// it and every other one a second in one of the two layers before. The links in random order, or
// in the order a plan gets them, each task's prerequisites as it is added.
inline Graph makeLayeredGraph(qsizetype count, quint32 seed = 2026, LinkOrder order = LinkOrder::random)
{
    constexpr qsizetype width = 400;
    QRandomGenerator random(seed);
    Graph graph = makeGraph(count, seed);
    graph.links.clear();
    graph.links.reserve(count * 3 / 2);
    auto pick = [&](qsizetype layer) { return TaskID(layer * width + random.bounded(int(width))) + 1; };
    for (qsizetype i = width; i < count; ++i) {
        const qsizetype layer = i / width;
        const TaskID to = TaskID(i) + 1;
        const TaskID first = pick(layer - 1);
        graph.links.append({first, to});
        if (i % 2 == 0) {
            const TaskID second = pick(std::max<qsizetype>(0, layer - 1 - random.bounded(2)));
            if (second != first)
                graph.links.append({second, to});
        }
    }
    if (order == LinkOrder::random) {
        std::mt19937 shuffler(seed);
        std::shuffle(graph.links.begin(), graph.links.end(), shuffler);
    }
    return graph;
}

inline Project makeProject(qsizetype count)
{
    return Project{QUuid::fromString(QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF")),
                   QStringLiteral("Benchmark"), makeGraph(count), false};
}

// A graph's links as pairs of task positions (ids are 1...n, in any list order): what the bare
// topological-order floor works on.
inline std::vector<std::pair<int, int>> positionEdges(const Graph &graph)
{
    std::vector<int> position(size_t(graph.tasks.size()) + 1);
    for (qsizetype i = 0; i < graph.tasks.size(); ++i)
        position[size_t(graph.tasks[i].id)] = int(i);
    std::vector<std::pair<int, int>> edges;
    edges.reserve(size_t(graph.links.size()));
    for (const Dependency &link : graph.links)
        edges.emplace_back(position[size_t(link.from)], position[size_t(link.to)]);
    return edges;
}

// Kahn's algorithm as one would write it with nothing else to do: in-degrees, children in one
// flat array, a queue of ready tasks. Returns how many tasks it ordered.
inline size_t kahnOrder(int count, const std::vector<std::pair<int, int>> &edges)
{
    const size_t n = size_t(count);
    std::vector<int> incoming(n, 0);
    std::vector<int> start(n + 1, 0);
    for (const auto &[from, to] : edges) {
        ++incoming[size_t(to)];
        ++start[size_t(from) + 1];
    }
    for (size_t i = 0; i < n; ++i)
        start[i + 1] += start[i];
    std::vector<int> children(edges.size());
    std::vector<int> fill(start.begin(), start.end() - 1);
    for (const auto &[from, to] : edges)
        children[size_t(fill[size_t(from)]++)] = to;
    std::vector<int> order;
    order.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        if (incoming[i] == 0)
            order.push_back(int(i));
    }
    for (size_t head = 0; head < order.size(); ++head) {
        const int task = order[head];
        for (int c = start[size_t(task)]; c < start[size_t(task) + 1]; ++c) {
            if (--incoming[size_t(children[size_t(c)])] == 0)
                order.push_back(children[size_t(c)]);
        }
    }
    benchmark::DoNotOptimize(order.data());
    return order.size();
}

// The plan sizes of the rows that scale with the plan.
inline const std::vector<long> planSizes{1000, 10000, 100000};

// Runs a row at each of the plan sizes, in `unit`.
template <benchmark::TimeUnit unit> void sized(benchmark::internal::Benchmark *b)
{
    for (long n : planSizes)
        b->Arg(n);
    b->Unit(unit);
}

// The same for rows that time themselves, paired with a floor.
template <benchmark::TimeUnit unit> void pairedSized(benchmark::internal::Benchmark *b)
{
    sized<unit>(b);
    b->UseManualTime();
}

} // namespace corvane::bench
