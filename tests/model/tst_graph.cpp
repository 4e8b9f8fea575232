/*
 * Checks Graph's validation, editing and colour parsing against exact user-facing messages and
 * results. The validatedDepths rows pin down which problem is reported first and what depth each
 * valid task gets. add, remove, connect, disconnect, toggle and setInProgress are each checked for
 * their result and for leaving the graph untouched when they throw. Several tests check that a
 * graph found valid is checked again after any later change, whether the change is made to the
 * graph or to a copy. The accent rows fix how TaskItem::accent reads its colour text.
 */
#include "ModelTestSupport.h"
#include "model/Graph.h"

#include <QTest>

#include <limits>

using namespace corvane;

// This declaration lets optional progress marks be used as test columns.
Q_DECLARE_METATYPE(std::optional<bool>)

namespace {

// The extreme ids check that id handling neither wraps nor overflows.
constexpr TaskID lowestID = std::numeric_limits<TaskID>::min();
constexpr TaskID highestID = std::numeric_limits<TaskID>::max();

// These are the exact messages the model's UserErrors must carry. The validation, add and connect
// tests share them.
const QString missingTask = QStringLiteral("A dependency refers to a missing task.");
const QString selfLink = QStringLiteral("A task can’t depend on itself.");
const QString repeatedLink = QStringLiteral("This dependency already exists.");
const QString cycle = QStringLiteral("These dependencies form a cycle. Remove one of the dependencies.");
const QString emptyTitle = QStringLiteral("Enter a task title.");

TaskItem placed(TaskItem task, double x, double y)
{
    task.x = x;
    task.y = y;
    return task;
}

TaskItem colored(TaskItem task, const QString &color)
{
    task.color = color;
    return task;
}

QList<TaskItem> numberedTasks(TaskID count)
{
    QList<TaskItem> tasks;
    for (TaskID id = 1; id <= count; ++id)
        tasks.append(numbered(id));
    return tasks;
}

QList<TaskItem> tasksWithIDs(const QList<TaskID> &ids)
{
    QList<TaskItem> tasks;
    for (TaskID id : ids)
        tasks.append(numbered(id));
    return tasks;
}

// Both progress fields are set together, so a row can state an exact state before or after,
// including an absent mark.
TaskItem withProgress(TaskItem task, bool done, std::optional<bool> inProgress)
{
    task.done = done;
    task.inProgress = inProgress;
    return task;
}

// Channels of 0...255 become the 0...1 fractions the expected accents use. The first member,
// false, marks a colour that is not the system accent.
TaskAccent rgb(int red, int green, int blue)
{
    return {false, red / 255.0, green / 255.0, blue / 255.0};
}

} // namespace

// This declaration lets each row carry an edit to apply to a graph.
Q_DECLARE_METATYPE(std::function<void(Graph &)>)

class GraphTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QtTest runs these slots in the order declared here and pairs each one with the _data slot of
    // the same name.
    void validatedDepths_reportsFirstProblem_data();
    void validatedDepths_reportsFirstProblem();
    void validatedDepths_acceptsValidGraph_data();
    void validatedDepths_acceptsValidGraph();
    void validatedDepths_emptyGraph_givesNoDepths();

    void add_toEmptyGraph_fillsDefaultSlotsRowByRow();
    void add_newID_data();
    void add_newID();
    void add_afterRemovingHighestID_reusesThatID();
    void add_withoutPoint_takesFirstFreeSlot_data();
    void add_withoutPoint_takesFirstFreeSlot();
    void add_withPoint_placesTaskThere();
    void validatedDepths_checksAgainAfterAnyChange_data();
    void add_toAGraphFoundValid_checksTheNewTask_data();
    void add_toAGraphFoundValid_checksTheNewTask();
    void validatedDepths_checksAgainAfterAnyChange();
    void add_invalidResult_throwsAndKeepsGraph_data();
    void add_invalidResult_throwsAndKeepsGraph();
    void add_whenEverySlotOnTheMapIsTaken_failsAtTheBoundary();

    void remove_dropsTaskWithItsIncomingAndOutgoingLinksOnly();
    void remove_dropsEveryTaskWithTheID();
    void remove_unknownID_changesNothing();

    void connect_validLink_isAppended();
    void connect_invalidLink_throwsAndKeepsGraph_data();
    void connect_invalidLink_throwsAndKeepsGraph();

    void toggle_flipsDoneAndClearsProgress_data();
    void toggle_flipsDoneAndClearsProgress();
    void setInProgress_setsMarks_data();
    void setInProgress_setsMarks();
    void taskEdits_changeOnlyFirstTaskWithTheID();
    void taskEdits_unknownID_changeNothing();
    void disconnect_removesEveryEqualLinkOnly();

    void accent_followsColorText_data();
    void accent_followsColorText();
};

// MARK: - Validation

void GraphTest::validatedDepths_reportsFirstProblem_data()
{
    QTest::addColumn<Graph>("graph");
    QTest::addColumn<QString>("message");

    // The leading spaces show that boundary and colour messages quote the title as stored, not
    // trimmed.
    const TaskItem paint = makeTask(1, QStringLiteral("  Paint"));
    const QString outside = QStringLiteral("“  Paint” is outside the map boundaries.");
    const QString badColor = QStringLiteral("Use the #RRGGBB format for the color of “  Paint”.");
    // The rows expect NaN and infinity to be reported as outside the map.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();

    // Links are checked even when there are no tasks, so any link then refers to a missing task.
    QTest::newRow("links but no tasks") << makeGraph({}, {{1, 2}}) << missingTask;

    // Repeated ids.
    QTest::newRow("repeated id") << makeGraph({numbered(3), numbered(3)})
                                 << QStringLiteral("More than one task has the ID 3.");
    // The message names the repeated id, here 2, not the id of the last task.
    QTest::newRow("repeated id among others")
        << makeGraph(tasksWithIDs({1, 2, 3, 2})) << QStringLiteral("More than one task has the ID 2.");
    QTest::newRow("repeated negative id")
        << makeGraph(tasksWithIDs({-5, -5})) << QStringLiteral("More than one task has the ID -5.");
    QTest::newRow("repeated zero id") << makeGraph(tasksWithIDs({0, 0}))
                                      << QStringLiteral("More than one task has the ID 0.");
    QTest::newRow("repeated lowest id") << makeGraph({numbered(lowestID), numbered(lowestID)})
                                        << QStringLiteral("More than one task has the ID -9223372036854775808.");
    QTest::newRow("repeated far-apart ids") << makeGraph({numbered(highestID), numbered(lowestID), numbered(highestID)})
                                            << QStringLiteral("More than one task has the ID 9223372036854775807.");
    // Tasks are checked one at a time. A task's id is compared with the tasks before it ahead of
    // the task's own title, so in these two rows the first task with any problem decides the
    // message.
    QTest::newRow("empty title before the repeat")
        << makeGraph({makeTask(1, QString()), makeTask(1, QStringLiteral("Paint"))}) << emptyTitle;
    QTest::newRow("repeat before its own empty title")
        << makeGraph({makeTask(1, QStringLiteral("Paint")), makeTask(1, QString())})
        << QStringLiteral("More than one task has the ID 1.");

    // Titles.
    QTest::newRow("empty title") << makeGraph({makeTask(1, QString())}) << emptyTitle;
    // Titles made only of whitespace count as empty. This includes non-breaking, ideographic and
    // line-separator characters.
    QTest::newRow("spaces and newlines") << makeGraph({makeTask(1, QStringLiteral(" \n\t \r\n"))}) << emptyTitle;
    QTest::newRow("unicode spaces") << makeGraph({makeTask(1, QStringLiteral("\u00A0\u3000\u2028"))}) << emptyTitle;
    // The title is checked before the position.
    QTest::newRow("empty title before boundary") << makeGraph({placed(makeTask(1, QString()), -1, 28)}) << emptyTitle;

    // Boundaries, quoted with the untrimmed title.
    QTest::newRow("x below zero") << makeGraph({placed(paint, -0.5, 28)}) << outside;
    QTest::newRow("y above the map") << makeGraph({placed(paint, 28, 100000.5)}) << outside;
    QTest::newRow("x above the map") << makeGraph({placed(paint, 100000.5, 28)}) << outside;
    QTest::newRow("y below zero") << makeGraph({placed(paint, 28, -0.5)}) << outside;
    QTest::newRow("x not a number") << makeGraph({placed(paint, nan, 28)}) << outside;
    QTest::newRow("y not a number") << makeGraph({placed(paint, 28, nan)}) << outside;
    QTest::newRow("x infinite") << makeGraph({placed(paint, infinity, 28)}) << outside;
    // The position is checked before the colour.
    QTest::newRow("boundary before color")
        << makeGraph({colored(placed(paint, -1, 28), QStringLiteral("red"))}) << outside;
    // The title is quoted as it stands; its %1 and %2 must not be filled in with the message's own
    // arguments.
    QTest::newRow("title with placeholder") << makeGraph({placed(makeTask(1, QStringLiteral("%1 %2")), -1, 28)})
                                            << QStringLiteral("“%1 %2” is outside the map boundaries.");

    // Colours.
    for (const QString &color :
         {QStringLiteral("#abc"), QStringLiteral("ABCDEF1"), QStringLiteral("#abcdeg"), QStringLiteral("#abcdef0"),
          QString(), QStringLiteral("#"), QStringLiteral("#abcde "), QStringLiteral("#ＡＢＣＤＥＦ"),
          QStringLiteral("#12345٦"), QStringLiteral("＃abcdef")}) {
        // addRow names each row after its colour, so a failing row shows which text was used.
        QTest::addRow("color \"%s\"", qUtf8Printable(color)) << makeGraph({colored(paint, color)}) << badColor;
    }

    // The first task with a problem wins, and tasks are checked before links.
    QTest::newRow("earlier task first") << makeGraph({colored(paint, QStringLiteral("#12")), makeTask(2, QString())})
                                        << badColor;
    QTest::newRow("tasks before links") << makeGraph({placed(paint, -1, 28)}, {{1, 9}}) << outside;

    // Links.
    const QList<TaskItem> four = numberedTasks(4);
    QTest::newRow("missing prerequisite") << makeGraph(four, {{9, 1}}) << missingTask;
    QTest::newRow("missing dependent") << makeGraph(four, {{1, 9}}) << missingTask;
    // Id 0 is simply absent here; it is not treated as an invalid value.
    QTest::newRow("id below the lowest") << makeGraph(four, {{0, 1}}) << missingTask;
    QTest::newRow("missing task with sparse ids")
        << makeGraph(tasksWithIDs({1, 1'000'000'000'000}), {{1, 1'000'000'000'001}}) << missingTask;
    // Links are checked in order. For each link a missing task comes before a self-link, and a
    // self-link before a repeat of an earlier link, as the following rows pin down.
    QTest::newRow("self-link") << makeGraph(four, {{1, 2}, {3, 3}}) << selfLink;
    QTest::newRow("self-link twice") << makeGraph(four, {{2, 2}, {2, 2}}) << selfLink;
    QTest::newRow("missing task on a self-link") << makeGraph(four, {{9, 9}}) << missingTask;
    QTest::newRow("repeated link") << makeGraph(four, {{1, 2}, {1, 2}}) << repeatedLink;
    QTest::newRow("repeated link apart") << makeGraph(four, {{1, 2}, {2, 3}, {3, 4}, {1, 2}}) << repeatedLink;
    QTest::newRow("repeat before missing task") << makeGraph(four, {{1, 2}, {1, 2}, {1, 9}}) << repeatedLink;
    QTest::newRow("missing task before repeat") << makeGraph(four, {{1, 9}, {1, 2}, {1, 2}}) << missingTask;
    QTest::newRow("repeat before self-link") << makeGraph(four, {{1, 2}, {1, 2}, {2, 2}}) << repeatedLink;
    QTest::newRow("self-link before repeat") << makeGraph(four, {{2, 2}, {1, 2}, {1, 2}}) << selfLink;
    // A cycle is reported only after every link passes the per-link checks, so a repeat or a
    // missing task anywhere wins over it.
    QTest::newRow("repeat before cycle") << makeGraph(four, {{1, 2}, {2, 1}, {1, 2}}) << repeatedLink;
    // A repeat is matched against any earlier link, not just the one before it.
    QTest::newRow("repeat against stored order") << makeGraph(four, {{4, 2}, {1, 2}, {4, 2}}) << repeatedLink;
    // Counting on from highestID must not wrap around to lowestID + 1.
    QTest::newRow("missing task past wrapping ids")
        << makeGraph(tasksWithIDs({highestID, lowestID}), {{highestID, lowestID + 1}}) << missingTask;
    QTest::newRow("missing task before cycle") << makeGraph(four, {{1, 2}, {2, 1}, {3, 9}}) << missingTask;
    QTest::newRow("two-task cycle") << makeGraph(four, {{1, 2}, {2, 1}}) << cycle;
    QTest::newRow("cycle below a root") << makeGraph(four, {{1, 2}, {2, 3}, {3, 4}, {4, 2}}) << cycle;
    QTest::newRow("cycle beside a valid chain") << makeGraph(four, {{1, 2}, {3, 4}, {4, 3}}) << cycle;
    // Cycles are found however far apart the ids are.
    QTest::newRow("cycle with sparse ids")
        << makeGraph(tasksWithIDs({1, highestID}), {{1, highestID}, {highestID, 1}}) << cycle;
}

void GraphTest::validatedDepths_reportsFirstProblem()
{
    QFETCH(Graph, graph);
    QFETCH(QString, message);
    // The lambda discards the depths; only the thrown message matters.
    QCOMPARE(thrownMessage([&] { graph.validatedDepths(); }), message);
}

void GraphTest::validatedDepths_acceptsValidGraph_data()
{
    QTest::addColumn<Graph>("graph");
    QTest::addColumn<QList<qint64>>("depths"); // in task order

    // Both corners lie on the boundary and are accepted.
    QTest::newRow("corners of the map") << makeGraph({placed(numbered(1), 0, 100000), placed(numbered(2), 100000, 0)})
                                        << QList<qint64>{0, 0};
    QTest::newRow("both colour cases") << makeGraph({colored(numbered(1), QStringLiteral("#ABCDEF")),
                                                     colored(numbered(2), QStringLiteral("#abc123"))})
                                       << QList<qint64>{0, 0};
    // Surrounding whitespace is allowed as long as something else remains.
    QTest::newRow("title with spaces around")
        << makeGraph({makeTask(1, QStringLiteral("  Paint \n"))}) << QList<qint64>{0};
    QTest::newRow("unlinked tasks") << makeGraph(numberedTasks(3)) << QList<qint64>{0, 0, 0};
    // A task's depth is its longest chain of prerequisites. Task 3 is reached directly from 1 and
    // also through 2, so its depth is 2, not 1.
    QTest::newRow("longest chain wins") << makeGraph(numberedTasks(3), {{1, 2}, {2, 3}, {1, 3}})
                                        << QList<qint64>{0, 1, 2};
    QTest::newRow("longest chain listed last")
        << makeGraph(numberedTasks(3), {{1, 3}, {2, 3}, {1, 2}}) << QList<qint64>{0, 1, 2};
    QTest::newRow("diamond") << makeGraph(numberedTasks(4), {{1, 2}, {1, 3}, {2, 4}, {3, 4}})
                             << QList<qint64>{0, 1, 1, 2};
    // Depths follow the links, not the stored order or the id values.
    QTest::newRow("dependents stored first")
        << makeGraph(tasksWithIDs({3, 2, 1}), {{1, 2}, {2, 3}}) << QList<qint64>{2, 1, 0};
    QTest::newRow("zero and negative ids")
        << makeGraph(tasksWithIDs({0, -1, -7}), {{-1, 0}, {-7, -1}}) << QList<qint64>{2, 1, 0};
    QTest::newRow("far-apart ids") << makeGraph(tasksWithIDs({highestID, lowestID, 0}), {{lowestID, highestID}})
                                   << QList<qint64>{1, 0, 0};
    // Task lowestID + 1 depends on highestID, so it gets depth 1, while lowestID stays a root with
    // depth 0.
    QTest::newRow("ids counting on past the largest")
        << makeGraph(tasksWithIDs({highestID, lowestID, lowestID + 1}), {{highestID, lowestID + 1}})
        << QList<qint64>{0, 0, 1};
    QTest::newRow("sample graph") << Graph::demo() << QList<qint64>{0, 1, 2, 2, 3, 3, 4};
}

void GraphTest::validatedDepths_acceptsValidGraph()
{
    QFETCH(Graph, graph);
    QFETCH(QList<qint64>, depths);

    // Every task must have an entry and no other id may; 12345 appears in no row.
    const TaskDepths result = graph.validatedDepths();
    QCOMPARE(result.size(), graph.tasks.size());
    for (qsizetype i = 0; i < graph.tasks.size(); ++i) {
        const TaskID id = graph.tasks[i].id;
        QVERIFY2(result.contains(id), qPrintable(QString::number(id)));
        QCOMPARE(result.value(id), depths[i]);
    }
    QVERIFY(!result.contains(12345));
}

void GraphTest::validatedDepths_emptyGraph_givesNoDepths()
{
    // An empty graph is valid and yields an empty TaskDepths.
    const TaskDepths depths = Graph{}.validatedDepths();
    QCOMPARE(depths.size(), 0);
    QVERIFY(depths.isEmpty());
    QVERIFY(!depths.contains(1));
}

// MARK: - Adding

void GraphTest::add_toEmptyGraph_fillsDefaultSlotsRowByRow()
{
    // The default slots form a grid four columns wide, 236 apart from x = 28, with rows 158 apart
    // from y = 28. Ids count up from 1.
    Graph graph;
    const QList<MapPoint> expected{{28, 28}, {264, 28}, {500, 28}, {736, 28}, {28, 186}, {264, 186}};
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const TaskID id = graph.add(QStringLiteral("Task"));
        QCOMPARE(id, TaskID(i + 1));
        QCOMPARE((MapPoint{graph.tasks.last().x, graph.tasks.last().y}), expected[i]);
    }

    // The title is stored trimmed. The seventh task takes the third slot of the second row, (500,
    // 186).
    const TaskID id = graph.add(QStringLiteral(" \n Paint the hall\t"));
    TaskItem added = makeTask(7, QStringLiteral("Paint the hall"), 500, 186);
    // The new task carries this colour and otherwise matches a fresh makeTask.
    added.color = QStringLiteral("#6366f1");
    QCOMPARE(id, TaskID(7));
    QCOMPARE(graph.tasks.last(), added);
    QVERIFY(graph.links.isEmpty());
}

void GraphTest::add_newID_data()
{
    QTest::addColumn<QList<TaskID>>("ids");
    QTest::addColumn<TaskID>("newID");

    // A new id is one past the highest stored id, but never below 1.
    QTest::newRow("empty graph") << QList<TaskID>{} << TaskID(1);
    QTest::newRow("after the highest") << QList<TaskID>{3, 7} << TaskID(8);
    QTest::newRow("highest stored first") << QList<TaskID>{7, 3} << TaskID(8);
    QTest::newRow("only zero") << QList<TaskID>{0} << TaskID(1);
    QTest::newRow("only negative") << QList<TaskID>{-5} << TaskID(1);
    QTest::newRow("negative ids holding 1") << QList<TaskID>{-5, -1} << TaskID(1);
    // When one past the highest would overflow, the smallest free positive id is used instead.
    // That gives 1 here, and 3 when 1, 2 and 4 are taken.
    QTest::newRow("highest representable") << QList<TaskID>{highestID} << TaskID(1);
    QTest::newRow("highest representable, low ids taken") << QList<TaskID>{1, highestID, 2, 4} << TaskID(3);
    QTest::newRow("lowest representable") << QList<TaskID>{lowestID} << TaskID(1);
}

void GraphTest::add_newID()
{
    QFETCH(QList<TaskID>, ids);
    QFETCH(TaskID, newID);

    Graph graph = makeGraph(tasksWithIDs(ids));
    // A point is given so that placement plays no part. The new task goes at the end of the list.
    QCOMPARE(graph.add(QStringLiteral("New"), MapPoint{28, 5000}), newID);
    QCOMPARE(idsOf(graph.tasks), ids + QList<TaskID>{newID});
}

void GraphTest::add_afterRemovingHighestID_reusesThatID()
{
    Graph graph;
    graph.add(QStringLiteral("A"));
    const TaskID second = graph.add(QStringLiteral("B"));
    graph.remove(second);
    // With 2 removed the highest id is 1, so 2 is handed out again.
    QCOMPARE(graph.add(QStringLiteral("C")), second);
}

void GraphTest::add_withoutPoint_takesFirstFreeSlot_data()
{
    QTest::addColumn<QList<MapPoint>>("existing");
    QTest::addColumn<MapPoint>("slot");

    // A stored task blocks a slot when it lies less than 196 across and less than 112 down from
    // it. At (224, 28) it is exactly 196 from the first slot, so that slot stays free. At (223.5,
    // 28) it blocks the first slot and, 40.5 from the second, that one too, so (500, 28) is taken.
    QTest::newRow("far away") << QList<MapPoint>{{5000, 5000}} << MapPoint{28, 28};
    QTest::newRow("just clear to the right") << QList<MapPoint>{{224, 28}} << MapPoint{28, 28};
    QTest::newRow("just inside to the right") << QList<MapPoint>{{223.5, 28}} << MapPoint{500, 28};
    QTest::newRow("just clear below") << QList<MapPoint>{{28, 140}} << MapPoint{28, 28};
    // At (28, 139.5) the task is 111.5 below the first slot and blocks it. The second slot is 236
    // across, so it is free.
    QTest::newRow("just inside below") << QList<MapPoint>{{28, 139.5}} << MapPoint{264, 28};
    // At (146, 107) the task is 118 across and 79 down from each of four slots, which blocks the
    // first two slots of row one.
    QTest::newRow("between four slots") << QList<MapPoint>{{146, 107}} << MapPoint{500, 28};
    QTest::newRow("map corner") << QList<MapPoint>{{0, 0}} << MapPoint{264, 28};
    // Slots are searched row by row, left to right, whatever the stored order.
    QTest::newRow("gap in the first row") << QList<MapPoint>{{28, 28}, {500, 28}, {736, 28}} << MapPoint{264, 28};
    QTest::newRow("first row full") << QList<MapPoint>{{28, 28}, {264, 28}, {500, 28}, {736, 28}} << MapPoint{28, 186};
    QTest::newRow("first row full, out of order")
        << QList<MapPoint>{{736, 28}, {264, 28}, {28, 28}, {500, 28}, {264, 186}} << MapPoint{28, 186};
    QTest::newRow("deep in the third row") << QList<MapPoint>{{28, 28},   {264, 28},  {500, 28},  {736, 28}, {28, 186},
                                                              {264, 186}, {500, 186}, {736, 186}, {28, 344}}
                                           << MapPoint{264, 344};
    // A task at 972 is 236 from the last column, so it blocks nothing.
    QTest::newRow("beyond the fourth column") << QList<MapPoint>{{972, 28}} << MapPoint{28, 28};
}

void GraphTest::add_withoutPoint_takesFirstFreeSlot()
{
    QFETCH(QList<MapPoint>, existing);
    QFETCH(MapPoint, slot);

    Graph graph;
    // Tasks are appended directly, so no placement logic moves them.
    for (qsizetype i = 0; i < existing.size(); ++i)
        graph.tasks.append(makeTask(i + 1, QStringLiteral("Task"), existing[i].x, existing[i].y));
    graph.add(QStringLiteral("New"));
    QCOMPARE((MapPoint{graph.tasks.last().x, graph.tasks.last().y}), slot);
}

void GraphTest::add_withPoint_placesTaskThere()
{
    Graph graph = makeGraph({makeTask(1, QStringLiteral("A"), 28, 28)});
    // A given point is used as it is, even one that overlaps a task or lies on the map edge.
    graph.add(QStringLiteral("B"), MapPoint{30, 30});
    QCOMPARE((MapPoint{graph.tasks.last().x, graph.tasks.last().y}), (MapPoint{30, 30}));
    graph.add(QStringLiteral("C"), MapPoint{100000, 0});
    QCOMPARE((MapPoint{graph.tasks.last().x, graph.tasks.last().y}), (MapPoint{100000, 0}));
}

// Adding to a graph just found valid checks only the new task: the result is what checking the
// whole graph gives, errors and depths alike.
void GraphTest::add_toAGraphFoundValid_checksTheNewTask_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<std::optional<MapPoint>>("point");
    QTest::addColumn<QString>("message"); // empty: added
    QTest::newRow("valid") << QStringLiteral("Roof") << std::optional<MapPoint>() << QString();
    QTest::newRow("blank title") << QStringLiteral(" ") << std::optional<MapPoint>()
                                 << QStringLiteral("Enter a task title.");
    QTest::newRow("off the map") << QStringLiteral("Roof") << std::optional<MapPoint>(MapPoint{-5, 10})
                                 << QStringLiteral("“Roof” is outside the map boundaries.");
}

void GraphTest::add_toAGraphFoundValid_checksTheNewTask()
{
    QFETCH(QString, title);
    QFETCH(std::optional<MapPoint>, point);
    QFETCH(QString, message);
    Graph graph = makeGraph(numberedTasks(3), {{1, 2}, {2, 3}});
    // validatedDepths runs first, so the graph is known valid before add.
    graph.validatedDepths();
    const Graph before = graph;
    QCOMPARE(thrownMessage([&] { graph.add(title, point); }), message);
    // A failing add must leave the graph as it was.
    if (!message.isEmpty()) {
        QCOMPARE(graph, before);
        return;
    }
    QCOMPARE(graph.tasks.size(), 4);
    // A copy in storage of its own is checked from scratch.
    Graph fresh = graph;
    fresh.tasks.detach();
    fresh.links.detach();
    // The depths remembered after add must match, task by task, those computed for the copy.
    const TaskDepths remembered = graph.validatedDepths();
    const TaskDepths checked = fresh.validatedDepths();
    for (const TaskItem &task : graph.tasks)
        QCOMPARE(remembered.value(task.id), checked.value(task.id));
}

// A graph found valid is remembered, so that a save right after an edit doesn't check it twice;
// any change made since, in place or to a copy, is checked again.
void GraphTest::validatedDepths_checksAgainAfterAnyChange_data()
{
    QTest::addColumn<std::function<void(Graph &)>>("change");
    QTest::addColumn<QString>("message");
    QTest::newRow("title blanked") << std::function<void(Graph &)>([](Graph &g) { g.tasks[0].title.clear(); })
                                   << QStringLiteral("Enter a task title.");
    QTest::newRow("cycle closed") << std::function<void(Graph &)>([](Graph &g) {
        g.links.append({3, 1});
    }) << QStringLiteral("These dependencies form a cycle. Remove one of the dependencies.");
    QTest::newRow("link to a missing task") << std::function<void(Graph &)>([](Graph &g) { g.links[0].to = 99; })
                                            << QStringLiteral("A dependency refers to a missing task.");
}

void GraphTest::validatedDepths_checksAgainAfterAnyChange()
{
    QFETCH(std::function<void(Graph &)>, change);
    QFETCH(QString, message);
    Graph graph = makeGraph(numberedTasks(3), {{1, 2}, {2, 3}});
    // Task 3 ends the chain 1 → 2 → 3, so its depth is 2.
    QCOMPARE(graph.validatedDepths().value(3), 2);
    Graph copy = graph;
    // The change goes to the copy first and must not affect the original, which still reports
    // depth 2. The same change is then made in place.
    change(copy);
    QCOMPARE(thrownMessage([&] { copy.validatedDepths(); }), message);
    QCOMPARE(graph.validatedDepths().value(3), 2);
    change(graph);
    QCOMPARE(thrownMessage([&] { graph.validatedDepths(); }), message);
}

void GraphTest::add_invalidResult_throwsAndKeepsGraph_data()
{
    QTest::addColumn<Graph>("graph");
    QTest::addColumn<QString>("title");
    QTest::addColumn<std::optional<MapPoint>>("point");
    QTest::addColumn<QString>("message");

    // Every row must throw and leave this two-task graph unchanged.
    const Graph two = makeGraph(numberedTasks(2), {{1, 2}});
    QTest::newRow("blank title") << two << QStringLiteral(" \n ") << std::optional<MapPoint>() << emptyTitle;
    // This message quotes the trimmed title.
    QTest::newRow("point left of the map")
        << two << QStringLiteral("  Roof \n") << std::optional<MapPoint>(MapPoint{-1, 50})
        << QStringLiteral("“Roof” is outside the map boundaries.");
    QTest::newRow("point below the map") << two << QStringLiteral("Roof")
                                         << std::optional<MapPoint>(MapPoint{50, 100001})
                                         << QStringLiteral("“Roof” is outside the map boundaries.");
    QTest::newRow("point not a number") << two << QStringLiteral("Roof")
                                        << std::optional<MapPoint>(
                                               MapPoint{std::numeric_limits<double>::quiet_NaN(), 50})
                                        << QStringLiteral("“Roof” is outside the map boundaries.");
    // add reports a cycle already present in the graph, even though the new task itself is fine.
    QTest::newRow("graph already holding a cycle") << makeGraph(numberedTasks(2), {{1, 2}, {2, 1}})
                                                   << QStringLiteral("Roof") << std::optional<MapPoint>() << cycle;
}

void GraphTest::add_invalidResult_throwsAndKeepsGraph()
{
    QFETCH(Graph, graph);
    QFETCH(QString, title);
    QFETCH(std::optional<MapPoint>, point);
    QFETCH(QString, message);

    const Graph before = graph;
    QCOMPARE(thrownMessage([&] { graph.add(title, point); }), message);
    QCOMPARE(graph, before);
}

void GraphTest::add_whenEverySlotOnTheMapIsTaken_failsAtTheBoundary()
{
    // Rows 0 to 632 lie on the map; the next free slot is row 633 at y = 100042.
    Graph graph;
    TaskID id = 0;
    // The loop fills all 4 × 633 slots, from y = 28 up to 28 + 632 × 158 = 99884.
    for (int row = 0; row <= 632; ++row) {
        for (int column = 0; column < 4; ++column) {
            ++id;
            graph.tasks.append(makeTask(id, QStringLiteral("Task"), 28 + column * 236, 28 + row * 158));
        }
    }
    const Graph before = graph;
    // The new task goes to the first free slot even though it is off the map, and is then refused
    // like any off-map task.
    QCOMPARE(thrownMessage([&] { graph.add(QStringLiteral("Extra")); }),
             QStringLiteral("“Extra” is outside the map boundaries."));
    QCOMPARE(graph, before);
}

// MARK: - Removing and linking

void GraphTest::remove_dropsTaskWithItsIncomingAndOutgoingLinksOnly()
{
    // Removing 3 drops 2 → 3, 3 → 4 and 1 → 3, and the remaining links keep their order.
    Graph graph = makeGraph(numberedTasks(4), {{1, 2}, {2, 3}, {3, 4}, {1, 3}, {2, 4}});
    graph.remove(3);
    QCOMPARE(idsOf(graph.tasks), (QList<TaskID>{1, 2, 4}));
    QCOMPARE(graph.links, (QList<Dependency>{{1, 2}, {2, 4}}));
}

void GraphTest::remove_dropsEveryTaskWithTheID()
{
    // Both tasks with id 1 are removed.
    Graph graph = makeGraph(tasksWithIDs({1, 2, 1, 3}), {{2, 3}});
    graph.remove(1);
    QCOMPARE(idsOf(graph.tasks), (QList<TaskID>{2, 3}));
    QCOMPARE(graph.links, (QList<Dependency>{{2, 3}}));
}

void GraphTest::remove_unknownID_changesNothing()
{
    Graph graph = Graph::demo();
    // An unknown id is ignored rather than reported.
    graph.remove(99);
    QCOMPARE(graph, Graph::demo());
}

void GraphTest::connect_validLink_isAppended()
{
    Graph graph = makeGraph(numberedTasks(3), {{2, 3}});
    // A valid link goes to the end of the list, and the tasks are untouched.
    graph.connect(1, 2);
    QCOMPARE(graph.links, (QList<Dependency>{{2, 3}, {1, 2}}));
    QCOMPARE(graph.tasks, numberedTasks(3));
}

void GraphTest::connect_invalidLink_throwsAndKeepsGraph_data()
{
    QTest::addColumn<TaskID>("from");
    QTest::addColumn<TaskID>("to");
    QTest::addColumn<QString>("message");

    QTest::newRow("missing dependent") << TaskID(1) << TaskID(9) << missingTask;
    QTest::newRow("missing prerequisite") << TaskID(9) << TaskID(1) << missingTask;
    QTest::newRow("self") << TaskID(2) << TaskID(2) << selfLink;
    // These messages match those validatedDepths gives for the same problems in a stored graph.
    QTest::newRow("existing") << TaskID(1) << TaskID(2) << repeatedLink;
    // With 1 → 2 → 3 in place, both 2 → 1 and 3 → 1 close a cycle.
    QTest::newRow("reverse of existing") << TaskID(2) << TaskID(1) << cycle;
    QTest::newRow("closing a longer cycle") << TaskID(3) << TaskID(1) << cycle;
}

void GraphTest::connect_invalidLink_throwsAndKeepsGraph()
{
    QFETCH(TaskID, from);
    QFETCH(TaskID, to);
    QFETCH(QString, message);

    Graph graph = makeGraph(numberedTasks(3), {{1, 2}, {2, 3}});
    const Graph before = graph;
    QCOMPARE(thrownMessage([&] { graph.connect(from, to); }), message);
    QCOMPARE(graph, before);
}

// MARK: - Task-level edits

void GraphTest::toggle_flipsDoneAndClearsProgress_data()
{
    QTest::addColumn<bool>("done");
    QTest::addColumn<std::optional<bool>>("inProgress");
    QTest::addColumn<bool>("doneAfter");

    // In every row toggle flips done and clears the progress mark, even a stored false.
    QTest::newRow("fresh") << false << std::optional<bool>() << true;
    QTest::newRow("started") << false << std::optional<bool>(true) << true;
    QTest::newRow("stored not started") << false << std::optional<bool>(false) << true;
    QTest::newRow("done") << true << std::optional<bool>() << false;
    QTest::newRow("done and marked started") << true << std::optional<bool>(true) << false;
}

void GraphTest::toggle_flipsDoneAndClearsProgress()
{
    QFETCH(bool, done);
    QFETCH(std::optional<bool>, inProgress);
    QFETCH(bool, doneAfter);

    Graph graph = makeGraph({numbered(1), withProgress(numbered(2), done, inProgress)});
    // toggle returns true when it finds the task.
    QVERIFY(graph.toggle(2));
    QCOMPARE(graph.tasks[1], withProgress(numbered(2), doneAfter, std::nullopt));
    // The other task must stay as it was.
    QCOMPARE(graph.tasks[0], numbered(1));
}

void GraphTest::setInProgress_setsMarks_data()
{
    QTest::addColumn<bool>("done");
    QTest::addColumn<std::optional<bool>>("inProgress");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("doneAfter");
    QTest::addColumn<std::optional<bool>>("inProgressAfter");

    const std::optional<bool> absent;
    const std::optional<bool> started(true);
    // Starting a task marks it in progress and clears done. Stopping clears the mark entirely and
    // leaves done as it was.
    QTest::newRow("start a fresh task") << false << absent << true << false << started;
    QTest::newRow("start a done task") << true << absent << true << false << started;
    QTest::newRow("start a started task") << false << started << true << false << started;
    QTest::newRow("stop a started task") << false << started << false << false << absent;
    QTest::newRow("stop keeps done") << true << started << false << true << absent;
    // A stored false is cleared to absent rather than kept.
    QTest::newRow("stop a stored false mark") << false << std::optional<bool>(false) << false << false << absent;
}

void GraphTest::setInProgress_setsMarks()
{
    QFETCH(bool, done);
    QFETCH(std::optional<bool>, inProgress);
    QFETCH(bool, enabled);
    QFETCH(bool, doneAfter);
    QFETCH(std::optional<bool>, inProgressAfter);

    Graph graph = makeGraph({withProgress(numbered(1), done, inProgress)});
    QVERIFY(graph.setInProgress(1, enabled));
    QCOMPARE(graph.tasks[0], withProgress(numbered(1), doneAfter, inProgressAfter));
}

void GraphTest::taskEdits_changeOnlyFirstTaskWithTheID()
{
    // Two tasks share id 1, and the edits reach only the first.
    const Graph before = makeGraph({makeTask(1, QStringLiteral("first")), makeTask(1, QStringLiteral("second"))});
    Graph graph = before;
    graph.toggle(1);
    QVERIFY(graph.tasks[0].done);
    QCOMPARE(graph.tasks[1], before.tasks[1]);

    graph = before;
    graph.setInProgress(1, true);
    QCOMPARE(graph.tasks[0].inProgress, std::optional<bool>(true));
    QCOMPARE(graph.tasks[1], before.tasks[1]);
}

void GraphTest::taskEdits_unknownID_changeNothing()
{
    Graph graph = Graph::demo();
    // toggle and setInProgress return false for an unknown id and change nothing.
    QVERIFY(!graph.toggle(99));
    QVERIFY(!graph.setInProgress(99, true));
    QVERIFY(!graph.setInProgress(99, false));
    QCOMPARE(graph, Graph::demo());
}

void GraphTest::disconnect_removesEveryEqualLinkOnly()
{
    // Both copies of 1 → 2 are removed, while the reverse link 2 → 1 stays. Removing a link that
    // isn't present changes nothing.
    Graph graph = makeGraph(numberedTasks(3), {{1, 2}, {2, 3}, {2, 1}, {1, 2}});
    graph.disconnect({1, 2});
    QCOMPARE(graph.links, (QList<Dependency>{{2, 3}, {2, 1}}));
    graph.disconnect({3, 1});
    QCOMPARE(graph.links, (QList<Dependency>{{2, 3}, {2, 1}}));
    QCOMPARE(graph.tasks, numberedTasks(3));
}

// MARK: - Accent

void GraphTest::accent_followsColorText_data()
{
    QTest::addColumn<QString>("color");
    QTest::addColumn<TaskAccent>("accent");

    // The rows expect a default TaskAccent for any text that can't be read as a colour.
    const TaskAccent system;
    QTest::newRow("default") << QStringLiteral("#6366f1") << rgb(0x63, 0x66, 0xf1);
    QTest::newRow("sample green") << QStringLiteral("#10b981") << rgb(0x10, 0xb9, 0x81);
    QTest::newRow("upper case") << QStringLiteral("#FFA07A") << rgb(255, 160, 122);
    QTest::newRow("black") << QStringLiteral("#000000") << rgb(0, 0, 0);
    QTest::newRow("white") << QStringLiteral("#ffffff") << rgb(255, 255, 255);
    // Unlike validation, accent reads the text after its first character as a hex number. So #abc
    // is 0xabc: red 0, green 0x0a, blue 0xbc.
    QTest::newRow("short form is a number") << QStringLiteral("#abc") << rgb(0, 0x0a, 0xbc);
    // Only the low 24 bits count: 0x00ff00ff gives red 0xff, green 0 and blue 0xff.
    QTest::newRow("eight digits shift") << QStringLiteral("#00ff00ff") << rgb(0xff, 0x00, 0xff);
    QTest::newRow("leading zeros") << QStringLiteral("#00000000000000ff") << rgb(0, 0, 0xff);
    // The first character is dropped whatever it is, even a surrogate pair or a character followed
    // by a combining mark.
    QTest::newRow("any first character") << QStringLiteral("x0000ff") << rgb(0, 0, 0xff);
    QTest::newRow("emoji first character") << QStringLiteral("😀0000ff") << rgb(0, 0, 0xff);
    QTest::newRow("combined first character") << QStringLiteral("#\u03010000ff") << rgb(0, 0, 0xff);
    QTest::newRow("hash alone") << QStringLiteral("#") << system;
    QTest::newRow("empty") << QString() << system;
    // After the first character, non-hex text, spaces, a sign, a value above 32 bits or fullwidth
    // digits all give the system accent.
    QTest::newRow("not digits") << QStringLiteral("#zzzzzz") << system;
    QTest::newRow("inner space") << QStringLiteral("#ff 000") << system;
    QTest::newRow("leading space") << QStringLiteral(" #ff0000") << system;
    QTest::newRow("negative") << QStringLiteral("#-1") << system;
    QTest::newRow("more than 32 bits") << QStringLiteral("#100000000") << system;
    QTest::newRow("fullwidth digits") << QStringLiteral("#ＡＢＣＤＥＦ") << system;
}

void GraphTest::accent_followsColorText()
{
    QFETCH(QString, color);
    QFETCH(TaskAccent, accent);

    TaskItem task = numbered(1);
    task.color = color;
    // accent reads only the colour text, so the rest of the task plays no part.
    QCOMPARE(task.accent(), accent);
}

QTEST_GUILESS_MAIN(GraphTest)
#include "tst_graph.moc"
