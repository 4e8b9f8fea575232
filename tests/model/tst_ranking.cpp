/*
 * Checks rankByImpact, longestChain, impactRows and TaskPresentation's impact order, both against
 * hand-traced tables and against a plain reference implementation. Each table row fixes every
 * task's chain length, the tasks it holds up and the tasks it frees now, along with the ranked and
 * blocked order and the longest chain. The same row is also run through reference, so the
 * reference is checked before the random-graph test relies on it. randomGraph then supplies larger
 * seeded acyclic graphs on which rankByImpact must agree with reference exactly.
 */
#include "ModelTestSupport.h"
#include "model/Graph.h"
#include "model/Presentation.h"
#include "model/Ranking.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <functional>
#include <set>

using namespace corvane;

namespace corvane {

// QCOMPARE prints a TaskImpact through this overload when two values differ; QTest finds it by
// argument-dependent lookup, so it must live in the type's namespace.
inline char *toString(const TaskImpact &impact)
{
    return QTest::toString(QStringLiteral("%1: chain %2, holds up %3, frees %4")
                               .arg(impact.id)
                               .arg(impact.chain)
                               .arg(impact.holdsUp)
                               .arg(impact.freesNow));
}

} // namespace corvane

// Registers the type so that Impacts columns can be added with QTest::addColumn and read back with
// QFETCH.
Q_DECLARE_METATYPE(corvane::TaskImpact)

namespace {

using Ids = QList<TaskID>;
using Impacts = QList<TaskImpact>;

// Tasks 1...count titled by their ids, the listed ones done.
QList<TaskItem> tasks(const Ids &ids, const Ids &done = {})
{
    QList<TaskItem> result;
    // Stored order follows the order of ids as given, which lets a row store tasks out of id
    // order.
    for (TaskID id : ids)
        result.append(numbered(id, done.contains(id)));
    return result;
}

// Both ends are included, so range(2, 600) holds 599 ids; it is empty when first is greater than
// last.
Ids range(TaskID first, TaskID last)
{
    Ids ids;
    for (TaskID id = first; id <= last; ++id)
        ids.append(id);
    return ids;
}

// Keeps the list's order, so a ranking compares as a plain id list.
Ids idsOf(const Impacts &impacts)
{
    Ids ids;
    for (const TaskImpact &impact : impacts)
        ids.append(impact.id);
    return ids;
}

// The measures ordered by id, so that two of them compare as lists.
Impacts sortedMeasures(const QHash<TaskID, TaskImpact> &measures)
{
    // QHash hands back its values in no defined order, hence the sort.
    Impacts list = measures.values();
    std::sort(list.begin(), list.end(), [](const TaskImpact &a, const TaskImpact &b) { return a.id < b.id; });
    return list;
}

// The measures, the ranking and the longest chain written as plainly as they can be: a search
// from every task, a memoised recursion for chains, one sort.
struct Reference {
    // One entry per unfinished task, ordered by id.
    Impacts measures;
    // Tasks that are Ready, or started while progress tracking is on, best first.
    Ids ranked;
    // The remaining unfinished tasks, in the same best-first order.
    Ids blocked;
    // Task ids along the longest chain, from its start to its end.
    Ids chain;
};

// Builds child and prerequisite sets by stored index, then measures every unfinished task on its
// own. Done tasks and links into done or unknown tasks are left out, so a done task releases its
// dependents.
Reference reference(const Graph &graph, bool progressEnabled)
{
    const QList<TaskItem> &all = graph.tasks;
    // A linear search that returns -1 for an id that names no task.
    auto indexOf = [&all](TaskID id) {
        for (qsizetype i = 0; i < all.size(); ++i) {
            if (all[i].id == id)
                return i;
        }
        return qsizetype(-1);
    };
    const qsizetype n = all.size();
    std::vector<std::set<qsizetype>> children(static_cast<size_t>(n));
    std::vector<std::set<qsizetype>> unfinishedPrerequisites(static_cast<size_t>(n));
    std::vector<bool> missing(static_cast<size_t>(n), false);
    for (const Dependency &link : graph.links) {
        const qsizetype from = indexOf(link.from);
        const qsizetype to = indexOf(link.to);
        // A link into an unknown or done task changes nothing for any unfinished task.
        if (to < 0 || all[to].done)
            continue;
        // An unknown prerequisite adds no edge but keeps its dependent waiting for good.
        if (from < 0) {
            missing[size_t(to)] = true;
        } else if (!all[from].done) {
            // Sets collapse a repeated link into one edge, so holdsUp and freesNow count it once.
            children[size_t(from)].insert(to);
            unfinishedPrerequisites[size_t(to)].insert(from);
        }
    }
    // Zero marks a value not yet computed; every computed chain is at least 1, so the marker
    // cannot clash with a result.
    std::vector<int> chain(static_cast<size_t>(n), 0);
    // Counts tasks, not links: a task with no unfinished dependents has chain 1, so 1 → 2 → 3 → 4
    // gives 4, 3, 2, 1.
    std::function<int(qsizetype)> chainOf = [&](qsizetype i) {
        if (chain[size_t(i)] == 0) {
            int longest = 0;
            for (qsizetype child : children[size_t(i)])
                longest = std::max(longest, chainOf(child));
            chain[size_t(i)] = longest + 1;
        }
        return chain[size_t(i)];
    };
    Reference result;
    std::vector<TaskImpact> impacts(static_cast<size_t>(n));
    QList<qsizetype> ranked;
    QList<qsizetype> blocked;
    for (qsizetype i = 0; i < n; ++i) {
        if (all[i].done)
            continue;
        // A depth-first walk that collects each task reachable below i once; in the diamond, task
        // 1 reaches 2, 3 and 4 for holdsUp 3, not 4.
        std::set<qsizetype> reached;
        QList<qsizetype> stack{i};
        while (!stack.isEmpty()) {
            for (qsizetype child : children[size_t(stack.takeLast())]) {
                if (reached.insert(child).second)
                    stack.append(child);
            }
        }
        // A child counts as freed only when i is its single unfinished prerequisite and none of
        // its prerequisites is unknown. In the diamond, 4 still waits on the other side, so 2
        // frees 0.
        int frees = 0;
        for (qsizetype child : children[size_t(i)]) {
            if (unfinishedPrerequisites[size_t(child)].size() == 1 && !missing[size_t(child)])
                ++frees;
        }
        impacts[size_t(i)] = TaskImpact{all[i].id, chainOf(i), int(reached.size()), frees};
        result.measures.append(impacts[size_t(i)]);
        // Waiting means some unfinished prerequisite or an unknown one remains.
        const bool waiting = !unfinishedPrerequisites[size_t(i)].empty() || missing[size_t(i)];
        // An unset inProgress counts as not started, and being started matters only with tracking
        // on.
        const bool started = progressEnabled && all[i].inProgress.value_or(false);
        (started || !waiting ? ranked : blocked).append(i);
    }
    // Matches the id order that sortedMeasures gives the ranking's measures.
    std::sort(result.measures.begin(), result.measures.end(),
              [](const TaskImpact &a, const TaskImpact &b) { return a.id < b.id; });
    // Negating the measures makes the ascending tuple order put the longer chain first, then more
    // held up, then more freed. The stored index breaks any remaining tie. In the "tie on chain"
    // row, 2 (2, 2, 2) beats 1 (2, 1, 1) on holdsUp.
    auto better = [&](qsizetype a, qsizetype b) {
        const TaskImpact &x = impacts[size_t(a)];
        const TaskImpact &y = impacts[size_t(b)];
        return std::tuple(-x.chain, -x.holdsUp, -x.freesNow, a) < std::tuple(-y.chain, -y.holdsUp, -y.freesNow, b);
    };
    // With the index as the last key no two entries compare equal, so a full tie keeps stored
    // order: 3, 1, 2 in the "full tie" row.
    std::sort(ranked.begin(), ranked.end(), better);
    std::sort(blocked.begin(), blocked.end(), better);
    for (qsizetype i : ranked)
        result.ranked.append(all[i].id);
    for (qsizetype i : blocked)
        result.blocked.append(all[i].id);
    // The first longest start in stored order, then at each step the first child one shorter.
    qsizetype current = -1;
    for (qsizetype i = 0; i < n; ++i) {
        // Strictly greater keeps the first task in stored order among equal chains. If every task
        // is done, current stays -1 and the chain is empty.
        if (!all[i].done && (current < 0 || chain[size_t(i)] > chain[size_t(current)]))
            current = i;
    }
    // A child whose chain is one less than current's always exists until chain 1 is reached, and
    // the lowest stored index wins among such children. This is why the diamond gives 1, 3, 4 once
    // 3 is stored before 2.
    while (current >= 0) {
        result.chain.append(all[current].id);
        qsizetype next = -1;
        for (qsizetype child : children[size_t(current)]) {
            if (chain[size_t(child)] == chain[size_t(current)] - 1 && (next < 0 || child < next))
                next = child;
        }
        current = next;
    }
    return result;
}

// A valid random graph: links only from earlier to later ids, many of them local, a share done.
Graph randomGraph(quint32 seed, int count, int doneShare)
{
    // A fixed seed makes each data row build the same graph every run.
    QRandomGenerator random(seed);
    Graph graph;
    for (TaskID id = 1; id <= count; ++id)
        graph.tasks.append(numbered(id, int(random.bounded(100)) < doneShare));
    QSet<QPair<TaskID, TaskID>> seen;
    // Makes about one and a half link attempts per task; the seen set drops any pair drawn twice.
    for (int k = 0; k < count * 3 / 2; ++k) {
        // bounded(count - 1) yields 0 to count - 2, so to runs from 2 to count; count must be at
        // least 2.
        const TaskID to = 2 + TaskID(random.bounded(quint32(count - 1)));
        // One draw in eight lets the prerequisite be any earlier id; otherwise it lies at most 12
        // ids below.
        const TaskID span = random.bounded(8) == 0 ? to - 1 : std::min<TaskID>(to - 1, 12);
        // Since span is at most to - 1, from falls between to - span and to - 1, never below 1.
        // Every link then runs from a lower id to a higher one, so no cycle can form.
        const TaskID from = to - 1 - TaskID(random.bounded(quint32(span)));
        if (!seen.contains({from, to})) {
            seen.insert({from, to});
            graph.links.append({from, to});
        }
    }
    // Stored in a random order, so that stored order and dependency order differ.
    for (qsizetype i = graph.tasks.size() - 1; i > 0; --i)
        graph.tasks.swapItemsAt(i, qsizetype(random.bounded(quint32(i + 1))));
    return graph;
}

TaskImpact impact(TaskID id, int chain, int holdsUp, int freesNow)
{
    return TaskImpact{id, chain, holdsUp, freesNow};
}

} // namespace

// Each _data slot fills the table that the slot of the same name without the suffix runs once per
// row.
class RankingTest : public QObject {
    Q_OBJECT

private slots:
    void rankByImpact_table_data()
    {
        QTest::addColumn<Graph>("graph");
        QTest::addColumn<bool>("progressEnabled");
        QTest::addColumn<Impacts>("measures");
        QTest::addColumn<Ids>("ranked");
        QTest::addColumn<Ids>("blocked");
        QTest::addColumn<Ids>("chain");

        // An empty graph and an all-done graph give no measures, no rows and an empty chain.
        QTest::newRow("empty project") << Graph{} << true << Impacts{} << Ids{} << Ids{} << Ids{};
        QTest::newRow("only done tasks") << makeGraph(tasks({1, 2, 3}, {1, 2, 3}), {{1, 2}, {2, 3}}) << true
                                         << Impacts{} << Ids{} << Ids{} << Ids{};
        // Only 1 has no unfinished prerequisite, so the other three are blocked, in the order
        // their shrinking chains give.
        QTest::newRow("chain") << makeGraph(tasks({1, 2, 3, 4}), {{1, 2}, {2, 3}, {3, 4}}) << true
                               << Impacts{impact(1, 4, 3, 1), impact(2, 3, 2, 1), impact(3, 2, 1, 1),
                                          impact(4, 1, 0, 0)}
                               << Ids{1} << Ids{2, 3, 4} << Ids{1, 2, 3, 4};
        // The chain stored backwards: the links, not the stored order, decide.
        QTest::newRow("chain stored backwards")
            << makeGraph(tasks({4, 3, 2, 1}), {{3, 4}, {2, 3}, {1, 2}}) << true
            << Impacts{impact(1, 4, 3, 1), impact(2, 3, 2, 1), impact(3, 2, 1, 1), impact(4, 1, 0, 0)} << Ids{1}
            << Ids{2, 3, 4} << Ids{1, 2, 3, 4};
        // 1 frees 2, 3 and 4 at once, and it ranks ahead of the unlinked 5 on chain 2 against 1;
        // the three blocked tasks tie fully and keep stored order.
        QTest::newRow("fan-out") << makeGraph(tasks({1, 2, 3, 4, 5}), {{1, 2}, {1, 3}, {1, 4}}) << true
                                 << Impacts{impact(1, 2, 3, 3), impact(2, 1, 0, 0), impact(3, 1, 0, 0),
                                            impact(4, 1, 0, 0), impact(5, 1, 0, 0)}
                                 << Ids{1, 5} << Ids{2, 3, 4} << Ids{1, 2};
        // The task below the diamond is counted once and freed by neither side alone.
        QTest::newRow("diamond") << makeGraph(tasks({1, 2, 3, 4}), {{1, 2}, {1, 3}, {2, 4}, {3, 4}}) << true
                                 << Impacts{impact(1, 3, 3, 2), impact(2, 2, 1, 0), impact(3, 2, 1, 0),
                                            impact(4, 1, 0, 0)}
                                 << Ids{1} << Ids{2, 3, 4} << Ids{1, 2, 4};
        QTest::newRow("diamond, other side stored first")
            << makeGraph(tasks({1, 3, 2, 4}), {{1, 2}, {1, 3}, {2, 4}, {3, 4}}) << true
            << Impacts{impact(1, 3, 3, 2), impact(2, 2, 1, 0), impact(3, 2, 1, 0), impact(4, 1, 0, 0)} << Ids{1}
            << Ids{3, 2, 4} << Ids{1, 3, 4};
        // A done task releases its dependents: 3 is Ready and 1 holds nothing up.
        QTest::newRow("done task in the middle")
            << makeGraph(tasks({1, 2, 3, 4}, {2}), {{1, 2}, {2, 3}, {3, 4}}) << true
            << Impacts{impact(1, 1, 0, 0), impact(3, 2, 1, 1), impact(4, 1, 0, 0)} << Ids{3, 1} << Ids{4} << Ids{3, 4};
        // A done prerequisite no longer counts against freeing the task below it.
        QTest::newRow("done side of a diamond")
            << makeGraph(tasks({1, 2, 3, 4}, {3}), {{1, 2}, {1, 3}, {2, 4}, {3, 4}}) << true
            << Impacts{impact(1, 3, 2, 1), impact(2, 2, 1, 1), impact(4, 1, 0, 0)} << Ids{1} << Ids{2, 4}
            << Ids{1, 2, 4};
        // 1 and 2 both have chain 2, and 2 wins by holding up two tasks to 1's one.
        QTest::newRow("tie on chain, holds up decides")
            << makeGraph(tasks({1, 2, 3, 4, 5}), {{1, 3}, {2, 4}, {2, 5}}) << true
            << Impacts{impact(1, 2, 1, 1), impact(2, 2, 2, 2), impact(3, 1, 0, 0), impact(4, 1, 0, 0),
                       impact(5, 1, 0, 0)}
            << Ids{2, 1} << Ids{3, 4, 5} << Ids{1, 3};
        // 1 and 2 tie on chain 2 and holdsUp 2, but 4 still waits on 5, so 1 frees only 3 while 2
        // frees 6 and 7. 5 comes last of the three on holdsUp 1.
        QTest::newRow("tie on holds up, frees now decides")
            << makeGraph(tasks({1, 2, 3, 4, 5, 6, 7}), {{1, 3}, {1, 4}, {5, 4}, {2, 6}, {2, 7}}) << true
            << Impacts{impact(1, 2, 2, 1), impact(2, 2, 2, 2), impact(3, 1, 0, 0), impact(4, 1, 0, 0),
                       impact(5, 2, 1, 0), impact(6, 1, 0, 0), impact(7, 1, 0, 0)}
            << Ids{2, 1, 5} << Ids{3, 4, 6, 7} << Ids{1, 3};
        // Without links every task measures 1, 0, 0 and is Ready.
        QTest::newRow("full tie keeps stored order")
            << makeGraph(tasks({3, 1, 2})) << true
            << Impacts{impact(1, 1, 0, 0), impact(2, 1, 0, 0), impact(3, 1, 0, 0)} << Ids{3, 1, 2} << Ids{} << Ids{3};
        // A started task ranks even while blocked, but only with progress tracking on.
        QTest::newRow("in progress while blocked") <<
            [] {
                // tasks[1] is task 2, since tasks are stored in id order here.
                Graph graph = makeGraph(tasks({1, 2, 3}), {{1, 2}, {2, 3}});
                graph.tasks[1].inProgress = true;
                return graph;
            }() << true << Impacts{impact(1, 3, 2, 1), impact(2, 2, 1, 1), impact(3, 1, 0, 0)}
                                                   << Ids{1, 2} << Ids{3} << Ids{1, 2, 3};
        QTest::newRow("in progress, tracking off") <<
            [] {
                Graph graph = makeGraph(tasks({1, 2, 3}), {{1, 2}, {2, 3}});
                graph.tasks[1].inProgress = true;
                return graph;
            }() << false << Impacts{impact(1, 3, 2, 1), impact(2, 2, 1, 1), impact(3, 1, 0, 0)}
                                                   << Ids{1} << Ids{2, 3} << Ids{1, 2, 3};
        // A prerequisite that names no task keeps its dependent Blocked for good.
        QTest::newRow("missing prerequisite")
            << makeGraph(tasks({1, 2}), {{1, 2}, {99, 2}}) << true << Impacts{impact(1, 2, 1, 0), impact(2, 1, 0, 0)}
            << Ids{1} << Ids{2} << Ids{1, 2};
        // The duplicate 1 → 2 still yields holdsUp 1 and freesNow 1.
        QTest::newRow("repeated link counts once")
            << makeGraph(tasks({1, 2}), {{1, 2}, {1, 2}}) << true << Impacts{impact(1, 2, 1, 1), impact(2, 1, 0, 0)}
            << Ids{1} << Ids{2} << Ids{1, 2};
        // Longer than one block of the word-parallel count.
        const Ids long600 = range(1, 600);
        // Links 1 → 2 → … → 600 make a single chain.
        QList<Dependency> links600;
        for (TaskID id = 1; id < 600; ++id)
            links600.append({id, id + 1});
        QTest::newRow("chain of 600") << makeGraph(tasks(long600), links600) << true << [] {
            Impacts measures;
            for (TaskID id = 1; id <= 600; ++id)
                measures.append(impact(id, int(601 - id), int(600 - id), id < 600 ? 1 : 0));
            return measures;
        }() << Ids{1} << range(2, 600) << long600;
    }

    void rankByImpact_table()
    {
        QFETCH(Graph, graph);
        QFETCH(bool, progressEnabled);
        QFETCH(Impacts, measures);
        QFETCH(Ids, ranked);
        QFETCH(Ids, blocked);
        QFETCH(Ids, chain);

        const ImpactRanking ranking = rankByImpact(graph, progressEnabled);
        QCOMPARE(sortedMeasures(ranking.measures), measures);
        QCOMPARE(idsOf(ranking.ranked), ranked);
        QCOMPARE(idsOf(ranking.blocked), blocked);
        // Every ranked or blocked entry must equal the measure stored under its own id.
        for (const TaskImpact &entry : ranking.ranked + ranking.blocked)
            QCOMPARE(entry, ranking.measures.value(entry.id));
        QCOMPARE(longestChain(graph), chain);

        // Running the plain reference on the same rows checks it against the hand-traced values.
        const Reference plain = reference(graph, progressEnabled);
        QCOMPARE(plain.measures, measures);
        QCOMPARE(plain.ranked, ranked);
        QCOMPARE(plain.chain, chain);
    }

    // Random plans of a few hundred to a few thousand tasks cross the block boundaries of the
    // word-parallel count in every direction.
    void rankByImpact_matchesPlainReference_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("doneShare");

        QTest::newRow("40 tasks") << 7u << 40 << 25;
        QTest::newRow("300 tasks") << 11u << 300 << 10;
        QTest::newRow("1500 tasks, a quarter done") << 2026u << 1500 << 25;
        QTest::newRow("1500 tasks, most done") << 5u << 1500 << 80;
    }

    void rankByImpact_matchesPlainReference()
    {
        QFETCH(quint32, seed);
        QFETCH(int, count);
        QFETCH(int, doneShare);

        const Graph graph = randomGraph(seed, count, doneShare);
        // Both must agree on every measure, on the two orders and on the chain.
        const ImpactRanking ranking = rankByImpact(graph);
        const Reference plain = reference(graph, true);
        QCOMPARE(sortedMeasures(ranking.measures), plain.measures);
        QCOMPARE(idsOf(ranking.ranked), plain.ranked);
        QCOMPARE(idsOf(ranking.blocked), plain.blocked);
        QCOMPARE(longestChain(graph), plain.chain);
    }

    // A stored graph never holds a cycle; should one be met, every pass still ends and the tasks
    // outside it are measured as usual.
    void rankByImpact_cycle_ends()
    {
        // 1 and 2 wait on each other, while 3 → 4 stands apart.
        const Graph graph = makeGraph(tasks({1, 2, 3, 4}), {{1, 2}, {2, 1}, {3, 4}});
        const ImpactRanking ranking = rankByImpact(graph);
        // Only 3 is Ready: 4 waits on 3, and the tasks in the cycle wait on each other.
        QCOMPARE(idsOf(ranking.ranked), Ids{3});
        QCOMPARE(ranking.measures.value(3), impact(3, 2, 1, 1));
        // The tasks in the cycle are still measured, which makes four entries.
        QCOMPARE(ranking.measures.size(), 4);
        const Ids chain = longestChain(graph);
        // The chain through a cycle is not pinned down, only kept short and non-empty.
        QVERIFY(!chain.isEmpty());
        QVERIFY(chain.size() <= 2);
    }

    void listTasks_byImpact_data()
    {
        QTest::addColumn<Graph>("graph");
        QTest::addColumn<std::optional<TaskStatus>>("filter");
        QTest::addColumn<bool>("progressEnabled");
        QTest::addColumn<Ids>("rows");

        // 1 → 2 → 3, 4 → 5, 6 done, 7 alone; 5 is started.
        Graph graph = makeGraph(tasks({6, 5, 3, 7, 2, 4, 1}, {6}), {{1, 2}, {2, 3}, {4, 5}, {6, 7}});
        graph.tasks[1].inProgress = true;
        // Ranked come first: 1 (chain 3), then 4 (chain 2), then started 5 and Ready 7, which tie
        // and keep stored order. Blocked 2 and 3 follow, and done 6 is last.
        QTest::newRow("ranked, then blocked by chain, then done")
            << graph << std::optional<TaskStatus>() << true << Ids{1, 4, 5, 7, 2, 3, 6};
        // With tracking off, 5 drops to the blocked tasks, where its chain of 1 and stored index
        // place it between 2 and 3.
        QTest::newRow("tracking off") << graph << std::optional<TaskStatus>() << false << Ids{1, 4, 7, 2, 5, 3, 6};
        // Only 2 and 3 remain, in ranked order; 5 is left out, being started with tracking on.
        QTest::newRow("filter applies after ranking")
            << graph << std::optional(TaskStatus::blocked) << true << Ids{2, 3};
        QTest::newRow("done filter") << graph << std::optional(TaskStatus::done) << true << Ids{6};
        QTest::newRow("empty project") << Graph{} << std::optional<TaskStatus>() << true << Ids{};
    }

    void listTasks_byImpact()
    {
        QFETCH(Graph, graph);
        QFETCH(std::optional<TaskStatus>, filter);
        QFETCH(bool, progressEnabled);
        QFETCH(Ids, rows);

        // The presentation's own impact order and impactRows over a separate ranking must give the
        // same rows.
        const TaskPresentation presentation(graph, filter, progressEnabled);
        QCOMPARE(idsOf(presentation.listTasks(TaskListOrder::impact)), rows);
        const ImpactRanking ranking = rankByImpact(graph, progressEnabled);
        QCOMPARE(idsOf(impactRows(presentation, ranking)), rows);
    }
};

// The tests need no application object.
QTEST_APPLESS_MAIN(RankingTest)
#include "tst_ranking.moc"
