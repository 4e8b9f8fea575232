#include "model/Ranking.h"

#include "model/Presentation.h"

#include <algorithm>
#include <array>
#include <bit>
#include <vector>

namespace corvane {

namespace {

// The unfinished tasks of a graph and the links between them, numbered by position in one
// topological order. A stored graph has no cycle; should one slip in, the tasks it holds up come
// last in stored order and the links that point backwards are left out, so every pass still ends.
struct UnfinishedGraph {
    // Stored index of the task at each position.
    std::vector<qint32> stored;
    // Children of each position, as ascending positions after it, without repeats.
    std::vector<qint32> childStart;
    std::vector<qint32> children;
    // Whether the task at each position has a missing or unfinished prerequisite.
    std::vector<bool> waiting;
    // How many of its distinct prerequisites are unfinished tasks.
    std::vector<qint32> unfinishedPrerequisites;
    // Whether a prerequisite id names no task.
    std::vector<bool> missingPrerequisite;
    std::vector<qint32> chain;

    qint32 size() const { return qint32(stored.size()); }
    std::span<const qint32> childrenOf(qint32 position) const
    {
        return {children.data() + childStart[size_t(position)],
                size_t(childStart[size_t(position) + 1] - childStart[size_t(position)])};
    }
};

UnfinishedGraph unfinishedGraph(const Graph &graph)
{
    const QList<TaskItem> &tasks = graph.tasks;
    const qsizetype count = tasks.size();
    const TaskIndex index(tasks);

    // Unfinished tasks numbered in stored order first.
    std::vector<qint32> local(size_t(count), -1);
    std::vector<qint32> storedOf;
    storedOf.reserve(size_t(count));
    for (qsizetype i = 0; i < count; ++i) {
        if (!tasks[i].done) {
            local[size_t(i)] = qint32(storedOf.size());
            storedOf.push_back(qint32(i));
        }
    }
    const size_t m = storedOf.size();

    std::vector<std::pair<qint32, qint32>> edges;
    edges.reserve(size_t(graph.links.size()));
    std::vector<bool> missing(m, false);
    std::vector<qint32> outCount(m + 1, 0);
    for (const Dependency &link : graph.links) {
        const qsizetype to = index.indexOf(link.to);
        if (to < 0 || local[size_t(to)] < 0)
            continue;
        const qsizetype from = index.indexOf(link.from);
        if (from < 0) {
            missing[size_t(local[size_t(to)])] = true;
            continue;
        }
        if (local[size_t(from)] < 0)
            continue; // a done prerequisite releases its dependent
        edges.emplace_back(local[size_t(from)], local[size_t(to)]);
        ++outCount[size_t(local[size_t(from)])];
    }

    // Children per task in one flat array, repeated links dropped.
    std::vector<qint32> start(m + 1, 0);
    for (size_t k = 0; k < m; ++k)
        start[k + 1] = start[k] + outCount[k];
    std::vector<qint32> flat(edges.size());
    {
        std::vector<qint32> fill(start.begin(), start.end() - 1);
        for (const auto &[from, to] : edges)
            flat[size_t(fill[size_t(from)]++)] = to;
    }
    std::vector<qint32> seen(m, -1);
    std::vector<qint32> incoming(m, 0);
    std::vector<qint32> unfinished(m, 0);
    qint32 kept = 0;
    for (size_t k = 0; k < m; ++k) {
        const qint32 begin = start[k];
        start[k] = kept;
        for (qint32 c = begin; c < start[k + 1]; ++c) {
            const qint32 child = flat[size_t(c)];
            if (seen[size_t(child)] == qint32(k))
                continue;
            seen[size_t(child)] = qint32(k);
            flat[size_t(kept++)] = child;
            ++incoming[size_t(child)];
        }
    }
    start[m] = kept;
    unfinished = incoming;

    // Kahn's order; whatever a cycle keeps back follows in stored order.
    std::vector<qint32> order;
    order.reserve(m);
    for (size_t k = 0; k < m; ++k) {
        if (incoming[k] == 0)
            order.push_back(qint32(k));
    }
    for (size_t head = 0; head < order.size(); ++head) {
        const qint32 k = order[head];
        for (qint32 c = start[size_t(k)]; c < start[size_t(k) + 1]; ++c) {
            if (--incoming[size_t(flat[size_t(c)])] == 0)
                order.push_back(flat[size_t(c)]);
        }
    }
    if (order.size() < m) {
        for (size_t k = 0; k < m; ++k) {
            if (incoming[k] > 0)
                order.push_back(qint32(k));
        }
    }
    std::vector<qint32> position(m);
    for (size_t p = 0; p < m; ++p)
        position[size_t(order[p])] = qint32(p);

    UnfinishedGraph result;
    result.stored.resize(m);
    result.childStart.assign(m + 1, 0);
    result.children.reserve(size_t(kept));
    result.waiting.resize(m);
    result.unfinishedPrerequisites.resize(m);
    result.missingPrerequisite.resize(m);
    for (size_t p = 0; p < m; ++p) {
        const qint32 k = order[p];
        result.stored[p] = storedOf[size_t(k)];
        result.unfinishedPrerequisites[p] = unfinished[size_t(k)];
        result.missingPrerequisite[p] = missing[size_t(k)];
        result.waiting[p] = unfinished[size_t(k)] > 0 || missing[size_t(k)];
        const size_t first = result.children.size();
        for (qint32 c = start[size_t(k)]; c < start[size_t(k) + 1]; ++c) {
            const qint32 child = position[size_t(flat[size_t(c)])];
            if (child > qint32(p))
                result.children.push_back(child);
        }
        std::sort(result.children.begin() + qsizetype(first), result.children.end());
        result.childStart[p + 1] = qint32(result.children.size());
    }

    // The longest chain from each task, its children settled before it.
    result.chain.assign(m, 1);
    for (size_t p = m; p-- > 0;) {
        qint32 longest = 0;
        for (qint32 child : result.childrenOf(qint32(p)))
            longest = std::max(longest, result.chain[size_t(child)]);
        result.chain[p] = longest + 1;
    }
    return result;
}

// Adds to holdsUp[p] the number of tasks in positions [first, end) that the task at p reaches
// through dependents, for every p below end. Each task keeps one bit per position of the block and
// the number of bits set. A task that reaches none or all of the block needs no bits read: far
// ahead of the block most tasks reach all of it, and each of them then costs a look at its
// children's counts.
template <size_t Words> struct BlockRows {
    std::vector<std::array<quint64, Words>> bits;
    std::vector<qint32> reached;
};

template <size_t Words>
void countBlock(const UnfinishedGraph &g, qint32 first, qint32 end, BlockRows<Words> &rows,
                std::vector<qint32> &holdsUp)
{
    using Row = std::array<quint64, Words>;
    const qint32 width = end - first;
    for (qint32 p = end; p-- > 0;) {
        Row row{};
        qint32 reached = 0;
        qint32 merged = 0;
        for (qint32 child : g.childrenOf(p)) {
            if (child >= end)
                break; // children are ascending, and nothing past the block reaches into it
            const qint32 below = rows.reached[size_t(child)];
            if (below == 0)
                continue;
            if (below == width) {
                // Only a task ahead of the block can reach all of it, so p has no bit of its own.
                reached = width;
                merged = -1;
                break;
            }
            const Row &bits = rows.bits[size_t(child)];
            if (merged++ == 0) {
                row = bits;
                reached = below;
            } else {
                for (size_t w = 0; w < Words; ++w)
                    row[w] |= bits[w];
            }
        }
        if (merged > 1) {
            reached = 0;
            for (size_t w = 0; w < Words; ++w)
                reached += std::popcount(row[w]);
        }
        holdsUp[size_t(p)] += reached;
        if (p >= first) {
            const size_t bit = size_t(p - first);
            row[bit / 64] |= quint64(1) << (bit % 64);
            ++reached;
        }
        rows.reached[size_t(p)] = reached;
        if (reached != 0 && reached != width)
            rows.bits[size_t(p)] = row;
    }
}

// Distinct unfinished tasks each task holds up, counted exactly: blocks of up to 64 * Words
// positions at a time, each swept from its end back to the start with word-parallel sets of the
// block's tasks. The memory stays one block's width per task.
template <size_t Words> void countAll(const UnfinishedGraph &g, std::vector<qint32> &holdsUp)
{
    constexpr qint32 blockBits = qint32(64 * Words);
    const qint32 m = g.size();
    BlockRows<Words> rows;
    rows.bits.resize(size_t(m));
    rows.reached.resize(size_t(m));
    for (qint32 first = 0; first < m; first += blockBits)
        countBlock<Words>(g, first, std::min(m, first + blockBits), rows, holdsUp);
}

std::vector<qint32> holdsUpCounts(const UnfinishedGraph &g)
{
    const qint32 m = g.size();
    std::vector<qint32> holdsUp(size_t(m), 0);
    // Small graphs take the narrowest rows that hold them in one block.
    if (m <= 64)
        countAll<1>(g, holdsUp);
    else if (m <= 128)
        countAll<2>(g, holdsUp);
    else if (m <= 256)
        countAll<4>(g, holdsUp);
    else
        countAll<8>(g, holdsUp);
    return holdsUp;
}

} // namespace

ImpactRanking rankByImpact(const Graph &graph, bool progressEnabled)
{
    const UnfinishedGraph g = unfinishedGraph(graph);
    const qint32 m = g.size();
    const std::vector<qint32> holdsUp = holdsUpCounts(g);

    ImpactRanking result;
    result.measures.reserve(m);
    std::vector<TaskImpact> impacts(static_cast<size_t>(m));
    for (qint32 p = 0; p < m; ++p) {
        int frees = 0;
        for (qint32 child : g.childrenOf(p)) {
            if (g.unfinishedPrerequisites[size_t(child)] == 1 && !g.missingPrerequisite[size_t(child)])
                ++frees;
        }
        const TaskImpact impact{graph.tasks[g.stored[size_t(p)]].id, g.chain[size_t(p)], holdsUp[size_t(p)], frees};
        impacts[size_t(p)] = impact;
        result.measures.insert(impact.id, impact);
    }

    // Sorted by one packed key (the three measures, each inverted so that more comes first), then
    // by stored index: plain integer comparisons on small records.
    struct Entry {
        quint64 key;
        qint32 stored;
        qint32 position;
        bool operator<(const Entry &other) const { return key != other.key ? key < other.key : stored < other.stored; }
    };
    constexpr quint64 fieldMask = (quint64(1) << 21) - 1;
    auto field = [fieldMask](qint32 value) { return fieldMask - std::min<quint64>(quint64(value), fieldMask); };
    std::vector<Entry> ranked;
    std::vector<Entry> blocked;
    for (qint32 p = 0; p < m; ++p) {
        const TaskImpact &impact = impacts[size_t(p)];
        const qint32 stored = g.stored[size_t(p)];
        const Entry entry{field(impact.chain) << 42 | field(impact.holdsUp) << 21 | field(impact.freesNow), stored, p};
        const bool started = progressEnabled && graph.tasks[stored].inProgress.value_or(false);
        (started || !g.waiting[size_t(p)] ? ranked : blocked).push_back(entry);
    }
    std::sort(ranked.begin(), ranked.end());
    std::sort(blocked.begin(), blocked.end());
    result.ranked.reserve(qsizetype(ranked.size()));
    for (const Entry &entry : ranked)
        result.ranked.append(impacts[size_t(entry.position)]);
    result.blocked.reserve(qsizetype(blocked.size()));
    for (const Entry &entry : blocked)
        result.blocked.append(impacts[size_t(entry.position)]);
    return result;
}

QList<TaskID> longestChain(const Graph &graph)
{
    const UnfinishedGraph g = unfinishedGraph(graph);
    QList<TaskID> chain;
    if (g.size() == 0)
        return chain;
    // The longest start, stored first among equals.
    qint32 current = 0;
    for (qint32 p = 1; p < g.size(); ++p) {
        const qint32 length = g.chain[size_t(p)];
        const qint32 best = g.chain[size_t(current)];
        if (length > best || (length == best && g.stored[size_t(p)] < g.stored[size_t(current)]))
            current = p;
    }
    chain.reserve(g.chain[size_t(current)]);
    for (;;) {
        chain.append(graph.tasks[g.stored[size_t(current)]].id);
        const qint32 wanted = g.chain[size_t(current)] - 1;
        if (wanted == 0)
            break;
        qint32 next = -1;
        for (qint32 child : g.childrenOf(current)) {
            if (g.chain[size_t(child)] == wanted && (next < 0 || g.stored[size_t(child)] < g.stored[size_t(next)]))
                next = child;
        }
        current = next;
    }
    return chain;
}

QList<TaskItem> impactRows(const TaskPresentation &presentation, const ImpactRanking &ranking)
{
    const QList<TaskItem> &tasks = presentation.graph().tasks;
    const TaskIndex index(tasks);
    QList<TaskItem> rows;
    rows.reserve(tasks.size());
    auto append = [&](const QList<TaskImpact> &impacts) {
        for (const TaskImpact &impact : impacts) {
            const qsizetype i = index.indexOf(impact.id);
            if (i >= 0 && !tasks[i].done && presentation.matches(impact.id))
                rows.append(tasks[i]);
        }
    };
    append(ranking.ranked);
    append(ranking.blocked);
    for (const TaskItem &task : tasks) {
        if (task.done && presentation.matches(task.id))
            rows.append(task);
    }
    return rows;
}

} // namespace corvane
