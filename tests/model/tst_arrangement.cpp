/*
 * Checks Graph::arrange, which lays tasks out in layers by dependency depth. Vertical stacks the
 * layers downward; horizontal places them left to right. The rows fix the spacing, 236 across and
 * 158 down from a corner at (28, 28), and require each layer to be centred against the widest one.
 * The other tests require that only x and y change, and that an oversized or invalid graph makes
 * arrange return false and leaves the whole graph as it was.
 */
#include "ModelTestSupport.h"
#include "model/Graph.h"

#include <QTest>

using namespace corvane;

namespace {

// Tasks 1...count, scattered so that no arrangement leaves them where they were.
QList<TaskItem> scattered(int count)
{
    QList<TaskItem> tasks;
    for (int i = 1; i <= count; ++i)
        tasks.append(makeTask(i, QStringLiteral("Task %1").arg(i), 7 + i, 9 + 2 * i));
    return tasks;
}

Graph chain(int count)
{
    Graph graph = makeGraph(scattered(count));
    // Links i → i + 1 give task i the depth i - 1, which puts one task in each layer.
    for (int i = 1; i < count; ++i)
        graph.links.append({i, i + 1});
    return graph;
}

} // namespace

class ArrangementTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void arrange_laysOutLayers_data();
    void arrange_laysOutLayers();
    void arrange_changesOnlyPositions();
    void arrange_whenTooLarge_failsAndKeepsPositions_data();
    void arrange_whenTooLarge_failsAndKeepsPositions();
    void arrange_invalidGraph_failsAndKeepsPositions();
};

void ArrangementTest::arrange_laysOutLayers_data()
{
    QTest::addColumn<Graph>("graph");
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<QList<MapPoint>>("positions");

    // An empty graph still counts as a success and gives an empty position list.
    QTest::newRow("empty, vertical") << Graph{} << true << QList<MapPoint>{};
    QTest::newRow("empty, horizontal") << Graph{} << false << QList<MapPoint>{};
    // Vertically each layer is a row 158 below the last, so depths 0, 1 and 2 give y = 28, 186 and
    // 344. Horizontally the layers become columns 236 apart.
    QTest::newRow("chain, vertical") << chain(3) << true << QList<MapPoint>{{28, 28}, {28, 186}, {28, 344}};
    QTest::newRow("chain, horizontal") << chain(3) << false << QList<MapPoint>{{28, 28}, {264, 28}, {500, 28}};

    const Graph twoRoots = makeGraph(scattered(3), {{1, 3}, {2, 3}});
    // Tasks 1 and 2 share the first layer at x = 28 and 264. Task 3, alone in the next layer, is
    // centred on that span at (28 + 264) / 2 = 146. Horizontally the same centring gives y = (28 +
    // 186) / 2 = 107.
    QTest::newRow("two roots, vertical") << twoRoots << true << QList<MapPoint>{{28, 28}, {264, 28}, {146, 186}};
    QTest::newRow("two roots, horizontal") << twoRoots << false << QList<MapPoint>{{28, 28}, {28, 186}, {264, 107}};

    // Without links every task has depth 0, so all three share one layer. That layer runs across
    // when vertical and down when horizontal.
    QTest::newRow("no links, vertical") << makeGraph(scattered(3)) << true
                                        << QList<MapPoint>{{28, 28}, {264, 28}, {500, 28}};
    QTest::newRow("no links, horizontal")
        << makeGraph(scattered(3)) << false << QList<MapPoint>{{28, 28}, {28, 186}, {28, 344}};

    // Layers by the longest chain, in stored order, centred against the widest: 4 is stored
    // first but sits in the last layer, and the widest layer is the middle one.
    const Graph layered =
        makeGraph({makeTask(4, QStringLiteral("4")), makeTask(1, QStringLiteral("1")), makeTask(2, QStringLiteral("2")),
                   makeTask(3, QStringLiteral("3")), makeTask(5, QStringLiteral("5"))},
                  {{1, 2}, {1, 3}, {1, 5}, {2, 4}, {1, 4}});
    // The depths are 0 for task 1; 1 for tasks 2, 3 and 5; and 2 for task 4, through 1 → 2 → 4.
    // The middle layer spans 28...500 in the stored order 2, 3, 5. The single tasks of the other
    // two layers sit at its centre, 264. Positions are listed in stored order, so task 4 comes
    // first.
    QTest::newRow("layers, vertical") << layered << true
                                      << QList<MapPoint>{{264, 344}, {264, 28}, {28, 186}, {264, 186}, {500, 186}};
    QTest::newRow("layers, horizontal") << layered << false
                                        << QList<MapPoint>{{500, 186}, {28, 186}, {264, 28}, {264, 186}, {264, 344}};

    // The demo graph has depths 0, 1, 2, 2, 3, 3, 4, so the horizontal columns are at 28 + depth ×
    // 236. Paired tasks take y = 28 and 186, and single tasks take the centre, 107.
    const Graph sample = Graph::demo();
    QTest::newRow("sample, horizontal") << sample << false
                                        << QList<MapPoint>{{28, 107}, {264, 107}, {500, 28}, {500, 186},
                                                           {736, 28}, {736, 186}, {972, 107}};
}

void ArrangementTest::arrange_laysOutLayers()
{
    QFETCH(Graph, graph);
    QFETCH(bool, vertical);
    QFETCH(QList<MapPoint>, positions);

    // arrange reports success as a bool, and every row here must succeed.
    QVERIFY(graph.arrange(vertical));
    QCOMPARE(positionsOf(graph), positions);
}

void ArrangementTest::arrange_changesOnlyPositions()
{
    Graph graph = Graph::demo();
    graph.tasks[2].note = QStringLiteral("Call first");
    graph.tasks[3].inProgress = true;
    // The copy is taken after the note and progress mark are set, so the comparison also covers
    // those optional fields.
    Graph expected = graph;

    QVERIFY(graph.arrange(true));
    for (qsizetype i = 0; i < expected.tasks.size(); ++i) {
        // Only x and y are copied over, so any other difference fails the comparison, including a
        // change in the order of tasks or links.
        expected.tasks[i].x = graph.tasks[i].x;
        expected.tasks[i].y = graph.tasks[i].y;
    }
    QCOMPARE(graph, expected);
}

void ArrangementTest::arrange_whenTooLarge_failsAndKeepsPositions_data()
{
    QTest::addColumn<Graph>("graph");
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<bool>("fits");
    QTest::addColumn<MapPoint>("last");

    // 28 + 424 × 158 = 67020 fits; 28 + 424 × 236 = 100092 does not.
    const Graph wide = makeGraph(scattered(425));
    // With no links the 425 tasks form one layer. That layer runs down when horizontal and across
    // when vertical, so only the horizontal row fits.
    QTest::newRow("425 in a layer, horizontal") << wide << false << true << MapPoint{28, 67020};
    QTest::newRow("425 in a layer, vertical") << wide << true << false << MapPoint{};
    // A chain puts one task in each layer, which turns the case around: layers stack down when
    // vertical and spread across when horizontal.
    QTest::newRow("chain of 425, vertical") << chain(425) << true << true << MapPoint{28, 67020};
    QTest::newRow("chain of 425, horizontal") << chain(425) << false << false << MapPoint{};
    // 28 + 423 × 236 = 99856 is the last layer that fits across.
    QTest::newRow("424 in a layer, vertical") << makeGraph(scattered(424)) << true << true << MapPoint{99856, 28};

    // A narrow layer that fits, centred against one that does not: the failure is all or nothing.
    Graph centred = makeGraph(scattered(426));
    // Task 1 is the only root and tasks 2...426 all depend on it. The first layer holds one task
    // and the second holds 425.
    for (int i = 2; i <= 426; ++i)
        centred.links.append({1, i});
    QTest::newRow("second layer too wide, vertical") << centred << true << false << MapPoint{};
    // Horizontally the second layer is the column at x = 264. Its last task, the 425th, ends at y
    // = 28 + 424 × 158.
    QTest::newRow("second layer fits, horizontal") << centred << false << true << MapPoint{264, 67020};
}

void ArrangementTest::arrange_whenTooLarge_failsAndKeepsPositions()
{
    QFETCH(Graph, graph);
    QFETCH(bool, vertical);
    QFETCH(bool, fits);
    QFETCH(MapPoint, last);

    const Graph before = graph;
    QCOMPARE(graph.arrange(vertical), fits);
    // On success only the last task's position is checked. On failure the whole graph, positions
    // included, must equal the copy taken before.
    if (fits)
        QCOMPARE((MapPoint{graph.tasks.last().x, graph.tasks.last().y}), last);
    else
        QCOMPARE(graph, before);
}

void ArrangementTest::arrange_invalidGraph_failsAndKeepsPositions()
{
    // The three graphs hold a cycle, a link to a missing task 9, and a blank title. arrange must
    // refuse each of them in both directions.
    for (const Graph &invalid : {makeGraph(scattered(3), {{1, 2}, {2, 3}, {3, 1}}), makeGraph(scattered(2), {{1, 9}}),
                                 makeGraph({makeTask(1, QStringLiteral(" "), 5, 5)})}) {
        Graph graph = invalid;
        QVERIFY(!graph.arrange(true));
        QVERIFY(!graph.arrange(false));
        // Neither refused call may touch the graph, so the second call sees the same input as the
        // first.
        QCOMPARE(graph, invalid);
    }
}

// QTEST_GUILESS_MAIN runs the tests without a GUI application object, and the moc include supplies
// the code Q_OBJECT needs.
QTEST_GUILESS_MAIN(ArrangementTest)
#include "tst_arrangement.moc"
