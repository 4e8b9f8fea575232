/*
 * Tests two relation helpers. choices lists the tasks that can be offered as a prerequisite or
 * dependent of a task and flags those whose link would close a cycle. Graph::linkedPosition finds
 * a map point for a new task next to a partner, shifting every task when the partner sits at an
 * edge, or throwing NoLinkedTaskSpace when no room exists. Position rows build graphs with tasksAt
 * and check both the returned point and every task's position afterwards.
 */
#include "ModelTestSupport.h"
#include "model/Graph.h"
#include "model/TaskRelations.h"

#include <QTest>

using namespace corvane;

namespace {

// The exact text the NoLinkedTaskSpace exception must carry.
const QString noRoom = QStringLiteral("There isn’t enough room for a linked task. Arrange the map and try again.");

// Task i + 1 sits at points[i], so a partner index i names task i + 1.
Graph tasksAt(const QList<MapPoint> &points)
{
    Graph graph;
    for (qsizetype i = 0; i < points.size(); ++i)
        graph.tasks.append(makeTask(i + 1, QStringLiteral("Task %1").arg(i + 1), points[i].x, points[i].y));
    return graph;
}

// Takes the list by value and returns the moved copy, ready to serve as the expected positions
// after a shift.
QList<MapPoint> shifted(QList<MapPoint> points, double dx, double dy)
{
    for (MapPoint &point : points) {
        point.x += dx;
        point.y += dy;
    }
    return points;
}

// A column of tasks on the map's right edge, one on every row a horizontal search can try.
QList<MapPoint> rightEdgeColumn()
{
    QList<MapPoint> points;
    // Starts at 28 and steps by 158, the row spacing the placement rows below use.
    for (double y = 28; y <= 100000; y += 158)
        points.append({100000, y});
    return points;
}

} // namespace

class TaskRelationsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void choices_leaveOutTaskAndExistingLinksAndFlagCycles_data();
    void choices_leaveOutTaskAndExistingLinksAndFlagCycles();

    void linkedPosition_placesNextToPartner_data();
    void linkedPosition_placesNextToPartner();
    void linkedPosition_withoutRoom_throwsAndChangesNothing_data();
    void linkedPosition_withoutRoom_throwsAndChangesNothing();
};

// MARK: - Choices

void TaskRelationsTest::choices_leaveOutTaskAndExistingLinksAndFlagCycles_data()
{
    // listed is the expected ids in stored order, without the task itself and the tasks already
    // linked to it in that relation; cycling is the ids among them flagged as closing a cycle.
    QTest::addColumn<Graph>("graph");
    QTest::addColumn<TaskRelation>("relation");
    QTest::addColumn<TaskID>("id");
    QTest::addColumn<QList<TaskID>>("listed");
    QTest::addColumn<QList<TaskID>>("cycling");

    // 1 → 2 → 3, and 4 unrelated.
    const Graph chain = makeGraph({numbered(1), numbered(2), numbered(3), numbered(4)}, {{1, 2}, {2, 3}});
    const auto prerequisite = TaskRelation::prerequisite;
    const auto dependent = TaskRelation::dependent;
    // 1 is already a prerequisite of 2, so it is left out, and making 3 a prerequisite would close
    // 2 → 3 → 2.
    QTest::newRow("prerequisites of the middle")
        << chain << prerequisite << TaskID(2) << QList<TaskID>{3, 4} << QList<TaskID>{3};
    QTest::newRow("dependents of the middle")
        << chain << dependent << TaskID(2) << QList<TaskID>{1, 4} << QList<TaskID>{1};
    // 2 and 3 both lie below 1, so either as its prerequisite would form a loop.
    QTest::newRow("prerequisites of the root")
        << chain << prerequisite << TaskID(1) << QList<TaskID>{2, 3, 4} << QList<TaskID>{2, 3};
    QTest::newRow("dependents of the root")
        << chain << dependent << TaskID(1) << QList<TaskID>{3, 4} << QList<TaskID>{};
    QTest::newRow("prerequisites of the end")
        << chain << prerequisite << TaskID(3) << QList<TaskID>{1, 4} << QList<TaskID>{};
    QTest::newRow("dependents of the end")
        << chain << dependent << TaskID(3) << QList<TaskID>{1, 2, 4} << QList<TaskID>{1, 2};
    QTest::newRow("prerequisites of an unlinked task")
        << chain << prerequisite << TaskID(4) << QList<TaskID>{1, 2, 3} << QList<TaskID>{};
    // An unknown id excludes nothing and flags nothing.
    QTest::newRow("unknown id") << chain << dependent << TaskID(99) << QList<TaskID>{1, 2, 3, 4} << QList<TaskID>{};

    // 1 → 2 → 4, 1 → 3 → 4, and 5 unrelated; stored out of order.
    const Graph diamond =
        makeGraph({numbered(4), numbered(5), numbered(3), numbered(2), numbered(1)}, {{3, 4}, {1, 2}, {2, 4}, {1, 3}});
    // Results keep the diamond's stored order, and every task below 1 is flagged.
    QTest::newRow("prerequisites of the diamond's top")
        << diamond << prerequisite << TaskID(1) << QList<TaskID>{4, 5, 3, 2} << QList<TaskID>{4, 3, 2};
    QTest::newRow("dependents of the diamond's bottom")
        << diamond << dependent << TaskID(4) << QList<TaskID>{5, 3, 2, 1} << QList<TaskID>{3, 2, 1};
    // 4 is already a dependent of 2 and is left out; only 1, above 2, would cycle.
    QTest::newRow("dependents of a diamond side")
        << diamond << dependent << TaskID(2) << QList<TaskID>{5, 3, 1} << QList<TaskID>{1};

    // Stored cycles and links to missing tasks are walked without trouble.
    const Graph cyclic = makeGraph({numbered(1), numbered(2), numbered(3)}, {{1, 2}, {2, 1}, {2, 99}, {99, 3}});
    // 2 is already a prerequisite of 1 through 2 → 1. 3 is flagged because 1 reaches it by 1 → 2 →
    // 99 → 3, so links through the unknown id 99 are followed.
    QTest::newRow("through a cycle") << cyclic << prerequisite << TaskID(1) << QList<TaskID>{3} << QList<TaskID>{3};
    QTest::newRow("against a cycle") << cyclic << dependent << TaskID(3) << QList<TaskID>{1, 2} << QList<TaskID>{1, 2};
}

void TaskRelationsTest::choices_leaveOutTaskAndExistingLinksAndFlagCycles()
{
    QFETCH(Graph, graph);
    QFETCH(TaskRelation, relation);
    QFETCH(TaskID, id);
    QFETCH(QList<TaskID>, listed);
    QFETCH(QList<TaskID>, cycling);

    const QList<TaskRelationChoice> result = choices(relation, id, graph);
    QList<TaskID> ids;
    for (const TaskRelationChoice &choice : result) {
        ids.append(choice.task.id);
        // Each choice holds a task equal to the stored one.
        QCOMPARE(choice.task, *graph.task(choice.task.id));
        // The message names the failing id.
        QVERIFY2(choice.wouldCycle == cycling.contains(choice.task.id), qPrintable(QString::number(choice.task.id)));
    }
    QCOMPARE(ids, listed);
}

// MARK: - Linked position

void TaskRelationsTest::linkedPosition_placesNextToPartner_data()
{
    QTest::addColumn<QList<MapPoint>>("before");
    QTest::addColumn<int>("partner");
    QTest::addColumn<TaskRelation>("relation");
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<MapPoint>("point");
    QTest::addColumn<QList<MapPoint>>("after");

    const auto prerequisite = TaskRelation::prerequisite;
    const auto dependent = TaskRelation::dependent;
    // A row where no task moves, so the expected positions equal the starting ones.
    const auto unmoved = [](const char *name, const QList<MapPoint> &points, int partner, TaskRelation relation,
                            bool vertical, MapPoint point) {
        QTest::newRow(name) << points << partner << relation << vertical << point << points;
    };

    // Steps are 236 across and 158 down: 28 + 236 = 264 and 28 + 158 = 186.
    unmoved("dependent to the right", {{28, 28}}, 0, dependent, false, {264, 28});
    unmoved("dependent below", {{28, 28}}, 0, dependent, true, {28, 186});
    unmoved("prerequisite to the left", {{500, 28}}, 0, prerequisite, false, {264, 28});
    unmoved("prerequisite above", {{28, 344}}, 0, prerequisite, true, {28, 186});
    // 158 - 158 = 0 is accepted, so the top edge itself is on the map.
    unmoved("prerequisite reaching the top edge", {{264, 158}}, 0, prerequisite, true, {264, 0});
    // 99764 + 236 = 100000 is accepted, so the right edge itself is on the map.
    unmoved("dependent reaching the right edge", {{99764, 28}}, 0, dependent, false, {100000, 28});
    // Partner index 1 is task 2 at 28, 28.
    unmoved("partner later in the list", {{5000, 5000}, {28, 28}}, 1, dependent, false, {264, 28});

    // Room is made on the primary axis by shifting every task.
    const QList<MapPoint> topLeft{{28, 28}, {500, 300}};
    // The spot left of 28 would be negative, so every task moves right by 236 and the new task
    // takes the partner's old point.
    QTest::newRow("prerequisite at the left edge")
        << topLeft << 0 << prerequisite << false << MapPoint{28, 28} << shifted(topLeft, 236, 0);
    QTest::newRow("prerequisite at the top edge")
        << topLeft << 0 << prerequisite << true << MapPoint{28, 28} << shifted(topLeft, 0, 158);
    const QList<MapPoint> nearBottom{{28, 28}, {500, 99842}};
    // 99842 + 158 = 100000 lands exactly on the edge, so the shift is allowed.
    QTest::newRow("shift just fits") << nearBottom << 0 << prerequisite << true << MapPoint{28, 28}
                                     << shifted(nearBottom, 0, 158);
    const QList<MapPoint> farRight{{5000, 28}, {99900, 28}};
    // 99900 + 236 passes the right edge, so every task moves left by 236 and the new task takes
    // the partner's old point.
    QTest::newRow("dependent at the right edge")
        << farRight << 1 << dependent << false << MapPoint{99900, 28} << shifted(farRight, -236, 0);
    const QList<MapPoint> farDown{{28, 99900}, {28, 5000}};
    QTest::newRow("dependent at the bottom edge")
        << farDown << 0 << dependent << true << MapPoint{28, 99900} << shifted(farDown, 0, -158);

    // The nearest free grid point wins; sides come before a second row only while nearer.
    unmoved("straight below taken", {{500, 28}, {500, 186}}, 0, dependent, true, {736, 186});
    unmoved("below and right taken", {{500, 28}, {500, 186}, {736, 186}}, 0, dependent, true, {264, 186});
    unmoved("below and both sides taken", {{500, 28}, {500, 186}, {736, 186}, {264, 186}}, 0, dependent, true,
            {500, 344});
    unmoved("second row straight below taken too", {{500, 28}, {500, 186}, {736, 186}, {264, 186}, {500, 344}}, 0,
            dependent, true, {736, 344});
    // 28 - 236 would leave the map, so that side is skipped and the search moves to the second
    // row.
    unmoved("left side off the map", {{28, 28}, {28, 186}, {264, 186}}, 0, dependent, true, {28, 344});
    unmoved("straight right taken", {{28, 28}, {264, 28}}, 0, dependent, false, {264, 186});
    unmoved("right and below-right taken", {{28, 28}, {264, 28}, {264, 186}}, 0, dependent, false, {264, 344});
    // Left of 500, 500 is taken, and the lower side at 658 is tried before the upper one.
    unmoved("positive side first", {{500, 500}, {264, 500}}, 0, prerequisite, false, {264, 658});

    // The clearance box: closer than 196 across and 112 along, exclusive.
    unmoved("just clear across", {{500, 28}, {696, 186}}, 0, dependent, true, {500, 186});
    unmoved("just inside across", {{500, 28}, {695.5, 186}}, 0, dependent, true, {264, 186});
    // 298 - 186 = 112 clears exactly, while 297.5 falls inside, so the search moves on to 736.
    unmoved("just clear along", {{500, 28}, {500, 298}}, 0, dependent, true, {500, 186});
    unmoved("just inside along", {{500, 28}, {500, 297.5}}, 0, dependent, true, {736, 186});
}

void TaskRelationsTest::linkedPosition_placesNextToPartner()
{
    QFETCH(QList<MapPoint>, before);
    QFETCH(int, partner);
    QFETCH(TaskRelation, relation);
    QFETCH(bool, vertical);
    QFETCH(MapPoint, point);
    QFETCH(QList<MapPoint>, after);

    Graph graph = tasksAt(before);
    // The link is set so that the final equality also covers links.
    graph.links = {{1, 2}};
    const Graph original = graph;
    // linkedPosition may move the stored tasks as well as return the new point.
    QCOMPARE(graph.linkedPosition(partner, relation, vertical), point);
    QCOMPARE(positionsOf(graph), after);

    // Nothing but the positions changes.
    for (qsizetype i = 0; i < graph.tasks.size(); ++i) {
        graph.tasks[i].x = original.tasks[i].x;
        graph.tasks[i].y = original.tasks[i].y;
    }
    QCOMPARE(graph, original);
}

void TaskRelationsTest::linkedPosition_withoutRoom_throwsAndChangesNothing_data()
{
    QTest::addColumn<QList<MapPoint>>("points");
    QTest::addColumn<int>("partner");
    QTest::addColumn<TaskRelation>("relation");
    QTest::addColumn<bool>("vertical");

    // 99843 + 158 passes 100000 by one.
    QTest::newRow("shift would push a task off the bottom")
        << QList<MapPoint>{{28, 28}, {500, 99843}} << 0 << TaskRelation::prerequisite << true;
    // 99800 + 236 passes the right edge.
    QTest::newRow("shift would push a task off the right")
        << QList<MapPoint>{{28, 28}, {99800, 500}} << 0 << TaskRelation::prerequisite << false;
    // 200 - 236 falls below zero.
    QTest::newRow("shift would push a task off the left")
        << QList<MapPoint>{{99900, 28}, {200, 500}} << 0 << TaskRelation::dependent << false;
    // 100 - 158 falls below zero.
    QTest::newRow("shift would push a task off the top")
        << QList<MapPoint>{{28, 99900}, {500, 100}} << 0 << TaskRelation::dependent << true;
    // Every row of the rightmost column already holds a task.
    QTest::newRow("last column full") << QList<MapPoint>{{99764, 28}} + rightEdgeColumn() << 0
                                      << TaskRelation::dependent << false;
}

void TaskRelationsTest::linkedPosition_withoutRoom_throwsAndChangesNothing()
{
    QFETCH(QList<MapPoint>, points);
    QFETCH(int, partner);
    QFETCH(TaskRelation, relation);
    QFETCH(bool, vertical);

    Graph graph = tasksAt(points);
    const Graph before = graph;
    // The second call checks the message text, and the comparison after it shows that even two
    // failed attempts leave the graph as it was.
    QVERIFY_THROWS_EXCEPTION(NoLinkedTaskSpace, graph.linkedPosition(partner, relation, vertical));
    QCOMPARE(thrownMessage([&] { graph.linkedPosition(partner, relation, vertical); }), noRoom);
    QCOMPARE(graph, before);
}

// The tests need no GUI application object.
QTEST_GUILESS_MAIN(TaskRelationsTest)
#include "tst_taskrelations.moc"
