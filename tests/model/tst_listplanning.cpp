/*
 * Checks the row order that TaskPresentation::listTasks returns for each TaskListOrder. The first
 * pair of slots checks it against hand-written tables, feeding a graph, a status filter, the
 * tracking flag and an order through QFETCH. The second pair checks By Dependencies over random
 * graphs. Each random graph comes from randomGraph and has its tasks shuffled. It is then compared
 * with referenceByDependencies, and any mismatch is reported as two id lists built by idList.
 */
#include "ModelTestSupport.h"
#include "model/Graph.h"
#include "model/Presentation.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <set>
#include <vector>

using namespace corvane;

namespace {

using OptionalStatus = std::optional<TaskStatus>;

// Builds one task per id in the order given, done where the id also appears in done; a repeated id
// yields two tasks with that id.
QList<TaskItem> tasksWithIDs(const QList<TaskID> &ids, const QList<TaskID> &done = {})
{
    QList<TaskItem> tasks;
    for (TaskID id : ids)
        tasks.append(numbered(id, done.contains(id)));
    return tasks;
}

// By Dependencies as plainly as it can be written: among the tasks whose prerequisites are all
// placed, the one stored first goes next. A link names the first task with its id; links to
// missing tasks are ignored; a cycle leaves the stored order.
QList<TaskItem> referenceByDependencies(const TaskPresentation &presentation)
{
    const QList<TaskItem> &tasks = presentation.graph().tasks;
    // Linear scan returning the first index holding the id, or -1 when none does, which is what
    // makes a link name the first task with its id.
    auto indexOf = [&tasks](TaskID id) {
        for (qsizetype i = 0; i < tasks.size(); ++i) {
            if (tasks[i].id == id)
                return i;
        }
        return qsizetype(-1);
    };
    // children holds, per stored index, the indexes that wait on it; waiting counts each task's
    // unplaced prerequisites. A duplicated link adds two to waiting and releases two when its
    // source is placed, so it balances out.
    std::vector<std::vector<qsizetype>> children(size_t(tasks.size()));
    std::vector<int> waiting(size_t(tasks.size()), 0);
    for (const Dependency &link : presentation.graph().links) {
        const qsizetype from = indexOf(link.from);
        const qsizetype to = indexOf(link.to);
        if (from < 0 || to < 0)
            continue;
        children[size_t(from)].push_back(to);
        ++waiting[size_t(to)];
    }
    // A std::set of stored indexes keeps the smallest first, so *ready.begin() is the earliest
    // stored ready task. Example: tasks 1 2 3 with a link from 3 to 1 start with indexes 1 and 2
    // ready; 2 goes, then 3, which releases 1, giving 2 3 1.
    std::set<qsizetype> ready;
    for (qsizetype i = 0; i < tasks.size(); ++i) {
        if (waiting[size_t(i)] == 0)
            ready.insert(i);
    }
    QList<qsizetype> order;
    while (!ready.empty()) {
        const qsizetype next = *ready.begin();
        ready.erase(ready.begin());
        order.append(next);
        for (qsizetype child : children[size_t(next)]) {
            if (--waiting[size_t(child)] == 0)
                ready.insert(child);
        }
    }
    // Tasks on a cycle never reach zero waiting, so a short order means a cycle; then the whole
    // stored order replaces the partial one.
    if (order.size() < tasks.size()) {
        order.clear();
        for (qsizetype i = 0; i < tasks.size(); ++i)
            order.append(i);
    }
    // Filtering comes only after the full graph is ordered, so hidden tasks still hold back the
    // tasks that wait on them.
    QList<TaskItem> result;
    for (qsizetype i : order) {
        if (presentation.matches(tasks[i].id))
            result.append(tasks[i]);
    }
    return result;
}

QString idList(const QList<TaskItem> &tasks)
{
    QStringList ids;
    for (TaskID id : idsOf(tasks))
        ids.append(QString::number(id));
    return ids.join(u' ');
}

// Tasks with ids drawn from a range a little wider than their number (some missing, the odd one
// repeated) and links among those ids: forward only (no cycle), or in any direction.
Graph randomGraph(QRandomGenerator &random, qsizetype count, bool acyclic)
{
    Graph graph;
    // Ids run from 1 to idRange; for 12 tasks that is 12 + 1 + 2 = 15 ids, so some go unused and
    // some may repeat.
    const auto idRange = quint32(count + count / 8 + 2);
    for (qsizetype i = 0; i < count; ++i)
        graph.tasks.append(numbered(TaskID(random.bounded(idRange)) + 1, random.bounded(3) == 0));
    // Up to 2 * count - 1 links; an empty graph skips the draw and gets none.
    const qsizetype links = count == 0 ? 0 : qsizetype(random.bounded(quint32(2 * count)));
    for (qsizetype k = 0; k < links; ++k) {
        TaskID from = TaskID(random.bounded(idRange)) + 1;
        TaskID to = TaskID(random.bounded(idRange)) + 1;
        // In acyclic graphs every link runs from a smaller id to a larger one and self-links are
        // dropped, so no cycle forms even with repeated ids; otherwise links may point back.
        if (acyclic && from >= to) {
            if (from == to)
                continue;
            std::swap(from, to);
        }
        graph.links.append({from, to});
    }
    return graph;
}

} // namespace

class ListPlanningTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void listTasks_ordersRows_data();
    void listTasks_ordersRows();
    void listTasks_byDependencies_matchesReference_data();
    void listTasks_byDependencies_matchesReference();
};

void ListPlanningTest::listTasks_ordersRows_data()
{
    QTest::addColumn<Graph>("graph");
    QTest::addColumn<OptionalStatus>("filter");
    QTest::addColumn<bool>("progress");
    QTest::addColumn<TaskListOrder>("order");
    QTest::addColumn<QList<TaskID>>("rows");

    const OptionalStatus all;
    const auto manual = TaskListOrder::manual;
    const auto byStatus = TaskListOrder::status;
    const auto byDependencies = TaskListOrder::dependencies;
    // The rows below expect the demo graph to store ids 1 to 7 in order, with 3 and 4 ready and 5
    // to 7 blocked.
    const Graph sample = Graph::demo();

    // Manual and By Status: the visible tasks in stored order (the view draws the sections).
    QTest::newRow("manual") << sample << all << true << manual << QList<TaskID>{1, 2, 3, 4, 5, 6, 7};
    QTest::newRow("manual, ready") << sample << OptionalStatus(TaskStatus::ready) << true << manual
                                   << QList<TaskID>{3, 4};
    QTest::newRow("by status keeps stored order")
        << makeGraph(tasksWithIDs({3, 1, 2}, {1}), {{2, 3}}) << all << true << byStatus << QList<TaskID>{3, 1, 2};
    QTest::newRow("by status, blocked") << sample << OptionalStatus(TaskStatus::blocked) << true << byStatus
                                        << QList<TaskID>{5, 6, 7};
    QTest::newRow("by status, in progress while not tracking")
        << sample << OptionalStatus(TaskStatus::inProgress) << false << byStatus << QList<TaskID>{1, 2, 3, 4, 5, 6, 7};

    // By Dependencies: prerequisites first, otherwise stored order.
    QTest::newRow("no links keep stored order")
        << makeGraph(tasksWithIDs({3, 1, 2})) << all << true << byDependencies << QList<TaskID>{3, 1, 2};
    QTest::newRow("blocked task waits for its prerequisite")
        << makeGraph(tasksWithIDs({1, 2, 3}), {{3, 1}}) << all << true << byDependencies << QList<TaskID>{2, 3, 1};
    // Only 1 starts ready; placing it releases 2 (index 2) and 3 (index 1), the lower index puts 3
    // first, and 2 then releases 4.
    QTest::newRow("diamond stored bottom up") << makeGraph(tasksWithIDs({4, 3, 2, 1}), {{1, 2}, {1, 3}, {2, 4}, {3, 4}})
                                              << all << true << byDependencies << QList<TaskID>{1, 3, 2, 4};
    // 1 and 2 start ready; placing 1 releases 4 and 3, which join 2, and stored index order gives
    // 2 3 4.
    QTest::newRow("released tasks queue behind earlier stored ones")
        << makeGraph(tasksWithIDs({1, 2, 3, 4}), {{1, 4}, {1, 3}}) << all << true << byDependencies
        << QList<TaskID>{1, 2, 3, 4};
    // 3 and 4 start ready; placing 3 releases 2, whose lower index puts it ahead of 4, and 4 then
    // releases 1.
    QTest::newRow("released task before a later stored root")
        << makeGraph(tasksWithIDs({1, 2, 3, 4}), {{4, 1}, {3, 2}}) << all << true << byDependencies
        << QList<TaskID>{3, 2, 4, 1};
    // 2 goes first and releases 4; 3 then releases 1 and 5, and index order gives 1 4 5.
    QTest::newRow("released tasks stored before and after")
        << makeGraph(tasksWithIDs({1, 2, 3, 4, 5}), {{3, 1}, {3, 5}, {2, 4}}) << all << true << byDependencies
        << QList<TaskID>{2, 3, 1, 4, 5};
    QTest::newRow("sample") << sample << all << true << byDependencies << QList<TaskID>{1, 2, 3, 4, 5, 6, 7};
    QTest::newRow("links to missing tasks ignored")
        << makeGraph(tasksWithIDs({2, 1}), {{99, 2}, {1, 98}}) << all << true << byDependencies << QList<TaskID>{2, 1};

    // The filter applies after ordering the whole graph.
    const Graph doneFirst = makeGraph(tasksWithIDs({1, 2, 3}, {3}), {{3, 1}});
    // The full order is 2 3 1; the ready filter drops done 3 but leaves 1 after 2, though 1 is
    // stored first.
    QTest::newRow("filtered after ordering")
        << doneFirst << OptionalStatus(TaskStatus::ready) << true << byDependencies << QList<TaskID>{2, 1};
    QTest::newRow("filtered to done") << doneFirst << OptionalStatus(TaskStatus::done) << true << byDependencies
                                      << QList<TaskID>{3};
    QTest::newRow("sample, blocked") << sample << OptionalStatus(TaskStatus::blocked) << true << byDependencies
                                     << QList<TaskID>{5, 6, 7};

    // A cycle (never stored, but possible in memory) falls back to the visible stored order.
    const Graph cyclic = makeGraph(tasksWithIDs({3, 4, 1, 2}, {1}), {{4, 3}, {99, 4}, {1, 2}, {2, 1}});
    // 1 and 2 wait on each other, the link from 99 is ignored and 3 waits on 4; the cycle sends
    // the whole list back to 3 4 1 2.
    QTest::newRow("cycle falls back to stored order")
        << cyclic << all << true << byDependencies << QList<TaskID>{3, 4, 1, 2};
    QTest::newRow("cycle falls back to filtered stored order")
        << cyclic << OptionalStatus(TaskStatus::blocked) << true << byDependencies << QList<TaskID>{3, 4};
}

void ListPlanningTest::listTasks_ordersRows()
{
    QFETCH(Graph, graph);
    QFETCH(OptionalStatus, filter);
    QFETCH(bool, progress);
    QFETCH(TaskListOrder, order);
    QFETCH(QList<TaskID>, rows);

    // Each returned task must also equal the graph's task under its id, so ordering may not alter
    // the items.
    const QList<TaskItem> result = TaskPresentation(graph, filter, progress).listTasks(order);
    QCOMPARE(idsOf(result), rows);
    for (const TaskItem &task : result)
        QCOMPARE(task, *graph.task(task.id));
}

void ListPlanningTest::listTasks_byDependencies_matchesReference_data()
{
    QTest::addColumn<qsizetype>("count");
    QTest::addColumn<int>("graphs");
    QTest::addColumn<bool>("acyclic");
    QTest::addColumn<OptionalStatus>("filter");

    // Sizes either side of one word of ready bits (64) and of one summary word (4,096).
    QTest::newRow("small, acyclic") << qsizetype(12) << 400 << true << OptionalStatus();
    QTest::newRow("small, any links") << qsizetype(12) << 400 << false << OptionalStatus();
    QTest::newRow("one word, acyclic") << qsizetype(70) << 100 << true << OptionalStatus();
    QTest::newRow("one word, filtered") << qsizetype(70) << 100 << true << OptionalStatus(TaskStatus::ready);
    QTest::newRow("summary word, acyclic") << qsizetype(5000) << 3 << true << OptionalStatus();
    QTest::newRow("summary word, any links") << qsizetype(5000) << 2 << false << OptionalStatus();
}

// Random lists and links, shuffled far from any dependency order, against the plain reference.
void ListPlanningTest::listTasks_byDependencies_matchesReference()
{
    QFETCH(qsizetype, count);
    QFETCH(int, graphs);
    QFETCH(bool, acyclic);
    QFETCH(OptionalStatus, filter);

    // The seed depends only on count and acyclic, so each row sees the same graphs every run, and
    // both 70-task acyclic rows see the same graphs with and without a filter.
    QRandomGenerator random(quint32(count) * 7 + (acyclic ? 1 : 0));
    for (int g = 0; g < graphs; ++g) {
        // Each graph has 0 to count tasks, so empty and one-task graphs are covered too.
        const qsizetype size = qsizetype(random.bounded(quint32(count + 1)));
        Graph graph = randomGraph(random, size, acyclic);
        // Shuffling pulls stored order away from dependency order, so the tie-break by stored
        // index is exercised.
        std::shuffle(graph.tasks.begin(), graph.tasks.end(), random);
        const TaskPresentation presentation(graph, filter, true);
        const QList<TaskItem> expected = referenceByDependencies(presentation);
        const QList<TaskItem> actual = presentation.listTasks(TaskListOrder::dependencies);
        if (actual != expected)
            QFAIL(qPrintable(QStringLiteral("graph %1 of %2 tasks: %3 instead of %4")
                                 .arg(g)
                                 .arg(size)
                                 .arg(idList(actual), idList(expected))));
    }
}

QTEST_GUILESS_MAIN(ListPlanningTest)
#include "tst_listplanning.moc"
