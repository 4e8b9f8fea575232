#include "ModelTestSupport.h"
#include "model/Graph.h"
#include "model/Presentation.h"

#include <QTest>

using namespace corvane;

namespace {

using OptionalStatus = std::optional<TaskStatus>;

QList<TaskItem> tasksWithIDs(const QList<TaskID> &ids, const QList<TaskID> &done = {})
{
    QList<TaskItem> tasks;
    for (TaskID id : ids)
        tasks.append(numbered(id, done.contains(id)));
    return tasks;
}

} // namespace

class ListPlanningTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void listTasks_ordersRows_data();
    void listTasks_ordersRows();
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
    QTest::newRow("diamond stored bottom up") << makeGraph(tasksWithIDs({4, 3, 2, 1}), {{1, 2}, {1, 3}, {2, 4}, {3, 4}})
                                              << all << true << byDependencies << QList<TaskID>{1, 3, 2, 4};
    QTest::newRow("released tasks queue behind earlier stored ones")
        << makeGraph(tasksWithIDs({1, 2, 3, 4}), {{1, 4}, {1, 3}}) << all << true << byDependencies
        << QList<TaskID>{1, 2, 3, 4};
    QTest::newRow("released task before a later stored root")
        << makeGraph(tasksWithIDs({1, 2, 3, 4}), {{4, 1}, {3, 2}}) << all << true << byDependencies
        << QList<TaskID>{3, 2, 4, 1};
    QTest::newRow("released tasks stored before and after")
        << makeGraph(tasksWithIDs({1, 2, 3, 4, 5}), {{3, 1}, {3, 5}, {2, 4}}) << all << true << byDependencies
        << QList<TaskID>{2, 3, 1, 4, 5};
    QTest::newRow("sample") << sample << all << true << byDependencies << QList<TaskID>{1, 2, 3, 4, 5, 6, 7};
    QTest::newRow("links to missing tasks ignored")
        << makeGraph(tasksWithIDs({2, 1}), {{99, 2}, {1, 98}}) << all << true << byDependencies << QList<TaskID>{2, 1};

    // The filter applies after ordering the whole graph.
    const Graph doneFirst = makeGraph(tasksWithIDs({1, 2, 3}, {3}), {{3, 1}});
    QTest::newRow("filtered after ordering")
        << doneFirst << OptionalStatus(TaskStatus::ready) << true << byDependencies << QList<TaskID>{2, 1};
    QTest::newRow("filtered to done") << doneFirst << OptionalStatus(TaskStatus::done) << true << byDependencies
                                      << QList<TaskID>{3};
    QTest::newRow("sample, blocked") << sample << OptionalStatus(TaskStatus::blocked) << true << byDependencies
                                     << QList<TaskID>{5, 6, 7};

    // A cycle (never stored, but possible in memory) falls back to the visible stored order.
    const Graph cyclic = makeGraph(tasksWithIDs({3, 4, 1, 2}, {1}), {{4, 3}, {99, 4}, {1, 2}, {2, 1}});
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

    const QList<TaskItem> result = TaskPresentation(graph, filter, progress).listTasks(order);
    QCOMPARE(idsOf(result), rows);
    for (const TaskItem &task : result)
        QCOMPARE(task, *graph.task(task.id));
}

QTEST_GUILESS_MAIN(ListPlanningTest)
#include "tst_listplanning.moc"
