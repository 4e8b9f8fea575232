/*
 * Checks how TaskPresentation derives statuses, filters, blockers, relation lines, drag hints and
 * opacity from a Graph. It also checks how Graph::canMove and move change a task on the board, and
 * how the status, mode and list-order enums map to and from text. Fixed graphs come from kinds,
 * withPrerequisite and paintAfter, and each data function feeds its rows to its slot through
 * QFETCH. Each presentation is built from a graph, an optional status filter and a tracking flag.
 * The neighbour tests also check that prerequisite and dependent lists are built once and can be
 * taken over by a later presentation.
 */
#include "ModelTestSupport.h"
#include "model/Graph.h"
#include "model/Presentation.h"

#include <QTest>

using namespace corvane;

namespace {

using OptionalStatus = std::optional<TaskStatus>;

// Sets the in-progress mark, an optional so that rows can tell a stored false apart from no mark
// at all.
TaskItem started(TaskItem task, std::optional<bool> mark = true)
{
    task.inProgress = mark;
    return task;
}

// One task of every kind, with links (a missing prerequisite included) that no valid graph
// would hold; the presentation derives statuses without validating.
//   1 done                        2 open, no prerequisites
//   3 no prerequisites            4 after done 1
//   5 after open 2                6 after done 1 and open 2
//   7 after missing 99            8 done, after open 2
//   9 started                     10 started, after open 2
//   11 stored "not started"       12 done and marked started
Graph kinds()
{
    return makeGraph({numbered(1, true), numbered(2), numbered(3), numbered(4), numbered(5), numbered(6), numbered(7),
                      numbered(8, true), started(numbered(9)), started(numbered(10)), started(numbered(11), false),
                      started(numbered(12, true))},
                     {{1, 4}, {2, 5}, {1, 6}, {2, 6}, {99, 7}, {2, 8}, {2, 10}});
}

// Dereferences without a check; callers pass only ids present in the graph.
const TaskItem &taskOf(const Graph &graph, TaskID id)
{
    return *graph.task(id);
}

QSet<TaskID> idSet(const QList<TaskID> &ids)
{
    // matchingIDs is compared as a set, so the expected list is turned into one.
    return QSet<TaskID>(ids.cbegin(), ids.cend());
}

// A task 2 ("Task") with an optional prerequisite 1.
enum Prerequisite { noPrerequisite, donePrerequisite, openPrerequisite, missingPrerequisite };

Graph withPrerequisite(Prerequisite prerequisite, const TaskItem &task)
{
    // Task 1 is done only for donePrerequisite and stays unlinked for noPrerequisite and
    // missingPrerequisite; the given task always sits at index 1, which the move test replaces in
    // its expected graph.
    Graph graph = makeGraph({numbered(1, prerequisite == donePrerequisite), task});
    if (prerequisite == donePrerequisite || prerequisite == openPrerequisite)
        graph.links.append({1, 2});
    if (prerequisite == missingPrerequisite)
        graph.links.append({99, 2});
    return graph;
}

// The task "Paint" (10) after the given prerequisites, in this order, linked in reverse order.
Graph paintAfter(const QList<TaskItem> &prerequisites)
{
    Graph graph = makeGraph(prerequisites);
    // Paint is appended last, so graph.tasks.last() in the hint rows is Paint.
    graph.tasks.append(makeTask(10, QStringLiteral("Paint"), 28, 400));
    // Links go in reverse so the hint rows show blockers named in task order, not link order:
    // Walls before Floor though the Floor link is stored first.
    for (qsizetype i = prerequisites.size() - 1; i >= 0; --i)
        graph.links.append({prerequisites[i].id, 10});
    return graph;
}

TaskItem titled(TaskID id, const QString &title, bool done = false)
{
    return makeTask(id, title, 28 + double(id) * 236, 28, done);
}

} // namespace

// Registers std::optional<bool> so it can serve as a QTest data column.
Q_DECLARE_METATYPE(std::optional<bool>)

class PresentationTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void status_followsMarksAndPrerequisites_data();
    void status_followsMarksAndPrerequisites();
    void filter_selectsTasksPerView_data();
    void filter_selectsTasksPerView();

    void canMove_andMove_followBoardRules_data();
    void canMove_andMove_followBoardRules();
    void canMove_staleCopy_isRefused();
    void move_changesFirstEqualTask();
    void move_toDoneThenToggle_givesReadyNotInProgress();

    void blockers_listUnfinishedPrerequisitesInTaskOrder();
    void relationLines_nameUnfinishedNeighboursOnceInTaskOrder_data();
    void relationLines_nameUnfinishedNeighboursOnceInTaskOrder();
    void neighbours_areBuiltOncePerPresentation();
    void inheritedNeighbours_matchAFreshBuild_data();
    void inheritedNeighbours_matchAFreshBuild();
    void inheritedNeighbours_followOneAddAfterAnother();
    void boardDragHint_namesBlockers_data();
    void boardDragHint_namesBlockers();
    void opacity_dimsTasksOutsideFilter_data();
    void opacity_dimsTasksOutsideFilter();

    void taskStatus_textsAndTitles_data();
    void taskStatus_textsAndTitles();
    void mode_textsAndTitles_data();
    void mode_textsAndTitles();
    void taskListOrder_textsAndTitles_data();
    void taskListOrder_textsAndTitles();
    void fromText_unknownText_givesNothing_data();
    void fromText_unknownText_givesNothing();
};

// MARK: - Statuses and filters

void PresentationTest::status_followsMarksAndPrerequisites_data()
{
    QTest::addColumn<TaskID>("id");
    QTest::addColumn<TaskStatus>("tracking");
    QTest::addColumn<TaskStatus>("notTracking");

    // tracking is the expected status with progress tracking on, notTracking with it off.
    QTest::newRow("done") << TaskID(1) << TaskStatus::done << TaskStatus::done;
    QTest::newRow("no prerequisites") << TaskID(3) << TaskStatus::ready << TaskStatus::ready;
    QTest::newRow("prerequisite done") << TaskID(4) << TaskStatus::ready << TaskStatus::ready;
    QTest::newRow("prerequisite open") << TaskID(5) << TaskStatus::blocked << TaskStatus::blocked;
    QTest::newRow("one of two open") << TaskID(6) << TaskStatus::blocked << TaskStatus::blocked;
    // A prerequisite id with no task counts as unfinished.
    QTest::newRow("prerequisite missing") << TaskID(7) << TaskStatus::blocked << TaskStatus::blocked;
    // Being done wins over an open prerequisite.
    QTest::newRow("done though blocked") << TaskID(8) << TaskStatus::done << TaskStatus::done;
    QTest::newRow("started") << TaskID(9) << TaskStatus::inProgress << TaskStatus::ready;
    // Without tracking the mark is ignored and prerequisites decide again.
    QTest::newRow("started though blocked") << TaskID(10) << TaskStatus::inProgress << TaskStatus::blocked;
    // A stored false mark reads the same as no mark.
    QTest::newRow("stored not started") << TaskID(11) << TaskStatus::ready << TaskStatus::ready;
    QTest::newRow("done and started") << TaskID(12) << TaskStatus::done << TaskStatus::done;
}

void PresentationTest::status_followsMarksAndPrerequisites()
{
    QFETCH(TaskID, id);
    QFETCH(TaskStatus, tracking);
    QFETCH(TaskStatus, notTracking);

    const Graph graph = kinds();
    const TaskItem &task = taskOf(graph, id);
    QCOMPARE(TaskPresentation(graph, std::nullopt, true).status(task), tracking);
    QCOMPARE(TaskPresentation(graph, std::nullopt, false).status(task), notTracking);
}

void PresentationTest::filter_selectsTasksPerView_data()
{
    QTest::addColumn<OptionalStatus>("filter");
    QTest::addColumn<bool>("progress");
    QTest::addColumn<OptionalStatus>("effective");
    QTest::addColumn<QList<TaskID>>("matching");

    // Every id of kinds, 1 to 12 in stored order.
    const QList<TaskID> all = idsOf(kinds().tasks);
    QTest::newRow("no filter") << OptionalStatus() << true << OptionalStatus() << all;
    QTest::newRow("ready") << OptionalStatus(TaskStatus::ready) << true << OptionalStatus(TaskStatus::ready)
                           << QList<TaskID>{2, 3, 4, 11};
    // Without tracking, started 9 has no open prerequisite and so joins the ready tasks.
    QTest::newRow("ready, not tracking") << OptionalStatus(TaskStatus::ready) << false
                                         << OptionalStatus(TaskStatus::ready) << QList<TaskID>{2, 3, 4, 9, 11};
    QTest::newRow("blocked") << OptionalStatus(TaskStatus::blocked) << true << OptionalStatus(TaskStatus::blocked)
                             << QList<TaskID>{5, 6, 7};
    // Likewise started 10 waits on open 2 and joins the blocked ones.
    QTest::newRow("blocked, not tracking") << OptionalStatus(TaskStatus::blocked) << false
                                           << OptionalStatus(TaskStatus::blocked) << QList<TaskID>{5, 6, 7, 10};
    QTest::newRow("in progress") << OptionalStatus(TaskStatus::inProgress) << true
                                 << OptionalStatus(TaskStatus::inProgress) << QList<TaskID>{9, 10};
    // An In Progress filter has nothing to select without tracking, so the effective filter
    // becomes none and every task matches.
    QTest::newRow("in progress, not tracking")
        << OptionalStatus(TaskStatus::inProgress) << false << OptionalStatus() << all;
    QTest::newRow("done") << OptionalStatus(TaskStatus::done) << false << OptionalStatus(TaskStatus::done)
                          << QList<TaskID>{1, 8, 12};
}

void PresentationTest::filter_selectsTasksPerView()
{
    QFETCH(OptionalStatus, filter);
    QFETCH(bool, progress);
    QFETCH(OptionalStatus, effective);
    QFETCH(QList<TaskID>, matching);

    const Graph graph = kinds();
    const TaskPresentation presentation(graph, filter, progress);
    QCOMPARE(presentation.filter(), effective);
    QCOMPARE(presentation.progressEnabled(), progress);
    QCOMPARE(presentation.graph(), graph);
    QCOMPARE(presentation.matchingIDs(), idSet(matching));
    // List and Board show only matching tasks in stored order, while Map keeps every task whatever
    // the filter.
    QCOMPARE(idsOf(presentation.tasks(Mode::list)), matching);
    QCOMPARE(idsOf(presentation.tasks(Mode::board)), matching);
    QCOMPARE(presentation.tasks(Mode::map), graph.tasks);
}

// MARK: - Board moves

void PresentationTest::canMove_andMove_followBoardRules_data()
{
    // The Prerequisite enum travels as an int and is cast back in the test slot.
    QTest::addColumn<int>("prerequisite");
    QTest::addColumn<bool>("done");
    QTest::addColumn<std::optional<bool>>("inProgress");
    QTest::addColumn<TaskStatus>("target");
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<bool>("doneAfter");
    QTest::addColumn<std::optional<bool>>("inProgressAfter");

    const std::optional<bool> absent;
    const std::optional<bool> mark(true);
    // A refused move must leave the task as it was, so the after columns repeat done and
    // inProgress.
    const auto refused = [](const char *name, Prerequisite prerequisite, bool done, std::optional<bool> inProgress,
                            TaskStatus target) {
        QTest::newRow(name) << int(prerequisite) << done << inProgress << target << false << done << inProgress;
    };
    const auto allowed = [](const char *name, Prerequisite prerequisite, bool done, std::optional<bool> inProgress,
                            TaskStatus target, bool doneAfter, std::optional<bool> inProgressAfter) {
        QTest::newRow(name) << int(prerequisite) << done << inProgress << target << true << doneAfter
                            << inProgressAfter;
    };

    // Moving to the status a task already has is refused, and a ready task cannot be sent to
    // Blocked even when its only prerequisite is done.
    refused("ready to ready", noPrerequisite, false, absent, TaskStatus::ready);
    refused("ready to blocked", noPrerequisite, false, absent, TaskStatus::blocked);
    refused("ready after done to blocked", donePrerequisite, false, absent, TaskStatus::blocked);
    // Starting sets the mark; finishing sets done and leaves no mark.
    allowed("ready to in progress", noPrerequisite, false, absent, TaskStatus::inProgress, false, mark);
    allowed("ready to done", noPrerequisite, false, absent, TaskStatus::done, true, absent);

    // A blocked task leaves only by being started or finished; a missing prerequisite blocks just
    // as an open one does.
    refused("blocked to blocked", openPrerequisite, false, absent, TaskStatus::blocked);
    refused("blocked to ready", openPrerequisite, false, absent, TaskStatus::ready);
    allowed("blocked to in progress", openPrerequisite, false, absent, TaskStatus::inProgress, false, mark);
    allowed("blocked to done", openPrerequisite, false, absent, TaskStatus::done, true, absent);
    refused("missing prerequisite to ready", missingPrerequisite, false, absent, TaskStatus::ready);
    refused("missing prerequisite to blocked", missingPrerequisite, false, absent, TaskStatus::blocked);

    // Reopening clears done; a done task may return to Blocked only when it has an open
    // prerequisite, and then Ready is refused.
    allowed("done to ready", noPrerequisite, true, absent, TaskStatus::ready, false, absent);
    refused("done to blocked without prerequisites", noPrerequisite, true, absent, TaskStatus::blocked);
    allowed("done though blocked to blocked", openPrerequisite, true, absent, TaskStatus::blocked, false, absent);
    refused("done though blocked to ready", openPrerequisite, true, absent, TaskStatus::ready);
    refused("done to done", openPrerequisite, true, absent, TaskStatus::done);
    allowed("done to in progress", openPrerequisite, true, absent, TaskStatus::inProgress, false, mark);

    // Leaving In Progress for Ready, Blocked or Done removes the mark entirely rather than storing
    // false; Blocked is allowed only with an open prerequisite.
    refused("started to in progress", noPrerequisite, false, mark, TaskStatus::inProgress);
    allowed("started to ready", noPrerequisite, false, mark, TaskStatus::ready, false, absent);
    refused("started to blocked", noPrerequisite, false, mark, TaskStatus::blocked);
    allowed("started to done", noPrerequisite, false, mark, TaskStatus::done, true, absent);
    allowed("started though blocked to blocked", openPrerequisite, false, mark, TaskStatus::blocked, false, absent);
    refused("started though blocked to ready", openPrerequisite, false, mark, TaskStatus::ready);

    // A done task with a mark reads as done, so Done is refused, while moving it elsewhere clears
    // done.
    refused("done and started to done", noPrerequisite, true, mark, TaskStatus::done);
    allowed("done and started to in progress", noPrerequisite, true, mark, TaskStatus::inProgress, false, mark);
    allowed("done and started to ready", noPrerequisite, true, mark, TaskStatus::ready, false, absent);
    // A stored false reads as ready, so Ready is refused; finishing replaces the false with no
    // mark.
    refused("stored not started to ready", noPrerequisite, false, std::optional<bool>(false), TaskStatus::ready);
    allowed("stored not started to done", noPrerequisite, false, std::optional<bool>(false), TaskStatus::done, true,
            absent);
}

void PresentationTest::canMove_andMove_followBoardRules()
{
    QFETCH(int, prerequisite);
    QFETCH(bool, done);
    QFETCH(std::optional<bool>, inProgress);
    QFETCH(TaskStatus, target);
    QFETCH(bool, allowed);
    QFETCH(bool, doneAfter);
    QFETCH(std::optional<bool>, inProgressAfter);

    TaskItem task = makeTask(2, QStringLiteral("Task"), 500, 500, done);
    task.inProgress = inProgress;
    Graph graph = withPrerequisite(Prerequisite(prerequisite), task);
    const Graph before = graph;

    // canMove and move must agree, and move reports whether it changed anything.
    QCOMPARE(graph.canMove(task, target), allowed);
    QCOMPARE(graph.move(task, target), allowed);

    // Only the task at index 1 may change, to the expected done and mark values; every other task
    // and every link stays.
    TaskItem after = task;
    after.done = doneAfter;
    after.inProgress = inProgressAfter;
    Graph expected = before;
    expected.tasks[1] = after;
    QCOMPARE(graph, expected);
}

void PresentationTest::canMove_staleCopy_isRefused()
{
    Graph graph = makeGraph({numbered(1), numbered(2)});
    const Graph before = graph;
    TaskItem stale = graph.tasks[1];
    stale.title = QStringLiteral("Renamed");
    // Moves are refused for a copy that differs from the stored task, here by title and below by
    // note, and the graph must stay unchanged.
    QVERIFY(!graph.canMove(stale, TaskStatus::done));
    QVERIFY(!graph.move(stale, TaskStatus::done));
    stale = graph.tasks[1];
    stale.note = QString();
    QVERIFY(!graph.move(stale, TaskStatus::done));
    QCOMPARE(graph, before);
}

void PresentationTest::move_changesFirstEqualTask()
{
    Graph graph = makeGraph({numbered(3), numbered(1), numbered(3)});
    // Of the two equal tasks with id 3, only the first is finished.
    QVERIFY(graph.move(numbered(3), TaskStatus::done));
    QCOMPARE(graph.tasks, (QList<TaskItem>{numbered(3, true), numbered(1), numbered(3)}));
}

void PresentationTest::move_toDoneThenToggle_givesReadyNotInProgress()
{
    Graph graph = makeGraph({started(numbered(1))});
    // Moving to Done clears the mark, so toggling back gives Ready rather than In Progress.
    QVERIFY(graph.move(graph.tasks[0], TaskStatus::done));
    QCOMPARE(TaskPresentation(graph, std::nullopt, true).status(graph.tasks[0]), TaskStatus::done);
    graph.toggle(1);
    QCOMPARE(TaskPresentation(graph, std::nullopt, true).status(graph.tasks[0]), TaskStatus::ready);

    // The expected Ready after two toggles shows the mark does not survive a round trip through
    // done either.
    graph.setInProgress(1, true);
    graph.toggle(1);
    graph.toggle(1);
    QCOMPARE(TaskPresentation(graph, std::nullopt, true).status(graph.tasks[0]), TaskStatus::ready);
}

// MARK: - Blockers, hints and opacity

void PresentationTest::blockers_listUnfinishedPrerequisitesInTaskOrder()
{
    const Graph graph = makeGraph({titled(1, QStringLiteral("Walls")), titled(2, QStringLiteral("Floor"), true),
                                   titled(3, QStringLiteral("Wiring")), titled(4, QStringLiteral("Paint")),
                                   titled(5, QStringLiteral("Lamp"))},
                                  {{3, 4}, {99, 4}, {1, 4}, {2, 4}, {3, 4}, {99, 5}});
    const TaskPresentation presentation(graph, std::nullopt, true);
    // Paint waits on Walls, done Floor, Wiring twice and missing 99; blockers list only existing
    // unfinished tasks, once each, in task order.
    QCOMPARE(idsOf(presentation.blockers(graph.tasks[3])), (QList<TaskID>{1, 3}));
    // Lamp's only prerequisite is missing, so there is no blocker to list.
    QCOMPARE(presentation.blockers(graph.tasks[4]), QList<TaskItem>{});
    QCOMPARE(presentation.blockers(graph.tasks[0]), QList<TaskItem>{});
}

void PresentationTest::relationLines_nameUnfinishedNeighboursOnceInTaskOrder_data()
{
    QTest::addColumn<TaskID>("id");
    QTest::addColumn<QString>("waitingFor");
    QTest::addColumn<QString>("requiredBy");

    // Links: Wiring and Walls (twice) before Paint, the done Floor too, a missing task before
    // Paint and Lamp; Paint before Lamp.
    QTest::newRow("waits for the unfinished, in task order, once")
        << TaskID(4) << QStringLiteral("Waiting for: Walls, Wiring") << QStringLiteral("Required by: Lamp");
    // Lamp's missing prerequisite adds nothing; only Paint, through the link from 4 to 5, is
    // named.
    QTest::newRow("a missing prerequisite is no line")
        << TaskID(5) << QStringLiteral("Waiting for: Paint") << QString();
    // Floor is required by Walls and Paint, listed in task order although the Paint link is stored
    // first.
    QTest::newRow("a done task waits for nothing")
        << TaskID(2) << QString() << QStringLiteral("Required by: Walls, Paint");
    // The duplicated link from Walls to Paint still names Paint once.
    QTest::newRow("required by") << TaskID(1) << QString() << QStringLiteral("Required by: Paint");
}

void PresentationTest::relationLines_nameUnfinishedNeighboursOnceInTaskOrder()
{
    QFETCH(TaskID, id);
    QFETCH(QString, waitingFor);
    QFETCH(QString, requiredBy);
    // Unlike the blockers graph, this one adds Paint before Lamp and Floor before Walls, and
    // repeats the Walls link rather than the Wiring one.
    const Graph graph = makeGraph({titled(1, QStringLiteral("Walls")), titled(2, QStringLiteral("Floor"), true),
                                   titled(3, QStringLiteral("Wiring")), titled(4, QStringLiteral("Paint")),
                                   titled(5, QStringLiteral("Lamp"))},
                                  {{3, 4}, {99, 4}, {1, 4}, {2, 4}, {1, 4}, {99, 5}, {4, 5}, {2, 1}});
    const TaskPresentation presentation(graph, std::nullopt, true);
    const std::shared_ptr<const TaskNeighbours> neighbours = presentation.neighbours();
    // lines works on stored indexes, so the id is first turned into an index.
    const TaskRelationLines lines = neighbours->lines(neighbours->index().indexOf(id), graph.tasks);
    QCOMPARE(lines.waitingFor, waitingFor);
    QCOMPARE(lines.requiredBy, requiredBy);
}

void PresentationTest::neighbours_areBuiltOncePerPresentation()
{
    const TaskPresentation presentation(makeGraph({numbered(1), numbered(2)}, {{1, 2}}), std::nullopt, true);
    const TaskPresentation copy = presentation;
    // A copy of a presentation hands out the same neighbours object, so the lists are built once
    // and shared.
    QCOMPARE(copy.neighbours().get(), presentation.neighbours().get());
    // dependents holds stored indexes: task 2 at index 1 depends on task 1 at index 0.
    QCOMPARE(presentation.neighbours()->dependents(0), (std::vector<qsizetype>{1}));
}

void PresentationTest::inheritedNeighbours_matchAFreshBuild_data()
{
    QTest::addColumn<Graph>("later");
    QTest::addColumn<bool>("shared"); // the earlier lists are taken over, not built again

    // The link from 7 names no task here, which matters for the row that adds task 7.
    const QList<TaskItem> tasks{numbered(1), numbered(2), numbered(3), numbered(4)};
    const QList<Dependency> links{{1, 2}, {2, 3}, {1, 3}, {7, 4}};
    QList<TaskItem> toggled = tasks;
    toggled[1].done = true;
    QList<TaskItem> reordered = tasks;
    reordered.swapItemsAt(0, 2);
    QList<TaskItem> removed = tasks;
    removed.removeAt(1);

    // The rows expect the earlier lists to be kept when a task changes in place or an unrelated
    // task is appended. They expect them to be rebuilt when task 7 is added, a link is added,
    // tasks are reordered or a task is removed.
    QTest::newRow("a task changed in place") << makeGraph(toggled, links) << true;
    QTest::newRow("a task added") << makeGraph(tasks + QList<TaskItem>{numbered(5)}, links) << true;
    QTest::newRow("the added task is one a link named")
        << makeGraph(tasks + QList<TaskItem>{numbered(7)}, links) << false;
    QTest::newRow("a link added") << makeGraph(tasks, links + QList<Dependency>{{3, 4}}) << false;
    QTest::newRow("tasks reordered") << makeGraph(reordered, links) << false;
    QTest::newRow("a task removed") << makeGraph(removed, links) << false;
}

void PresentationTest::inheritedNeighbours_matchAFreshBuild()
{
    QFETCH(Graph, later);
    QFETCH(bool, shared);
    const TaskPresentation earlier(
        makeGraph({numbered(1), numbered(2), numbered(3), numbered(4)}, {{1, 2}, {2, 3}, {1, 3}, {7, 4}}), std::nullopt,
        true);
    // Builds earlier's neighbours now so that inheritNeighbours has something to take over.
    earlier.neighbours();
    TaskPresentation inherited(later, std::nullopt, true);
    inherited.inheritNeighbours(earlier);
    const TaskNeighbours fresh(later);
    const std::shared_ptr<const TaskNeighbours> taken = inherited.neighbours();
    // Every stored index must give the same lookup, prerequisites, dependents and relation lines
    // as a fresh build of the later graph.
    for (qsizetype i = 0; i < later.tasks.size(); ++i) {
        QCOMPARE(taken->index().indexOf(later.tasks[i].id), fresh.index().indexOf(later.tasks[i].id));
        QCOMPARE(taken->prerequisites(i), fresh.prerequisites(i));
        QCOMPARE(taken->dependents(i), fresh.dependents(i));
        QCOMPARE(taken->lines(i, later.tasks), fresh.lines(i, later.tasks));
    }
    // Whether dependents(0) is the very same vector as earlier's shows if the lists were taken
    // over.
    QCOMPARE(&taken->dependents(0) == &earlier.neighbours()->dependents(0), shared);
}

void PresentationTest::inheritedNeighbours_followOneAddAfterAnother()
{
    QList<TaskItem> tasks{numbered(1), numbered(2)};
    const QList<Dependency> links{{1, 2}};
    TaskPresentation earlier(makeGraph(tasks, links), std::nullopt, true);
    const std::shared_ptr<const TaskNeighbours> first = earlier.neighbours();
    // Each round appends one unlinked task and inherits from the previous presentation; the first
    // lists must still be taken over, and the new task at index added - 1 gets empty relation
    // lines.
    for (TaskID added : {3, 4, 5}) {
        tasks.append(numbered(added));
        TaskPresentation later(makeGraph(tasks, links), std::nullopt, true);
        later.inheritNeighbours(earlier);
        QCOMPARE(&later.neighbours()->dependents(0), &first->dependents(0));
        QCOMPARE(later.neighbours()->lines(qsizetype(added - 1), tasks), TaskRelationLines());
        // The next round inherits from this one, chaining three inheritances back to the first
        // build.
        earlier = later;
    }
}

void PresentationTest::boardDragHint_namesBlockers_data()
{
    QTest::addColumn<Graph>("graph");
    QTest::addColumn<bool>("progress");
    QTest::addColumn<TaskID>("id");
    QTest::addColumn<QString>("hint"); // null: no hint

    const TaskItem walls = titled(1, QStringLiteral("Walls"));
    const TaskItem floor = titled(2, QStringLiteral("Floor"));
    const TaskItem wiring = titled(3, QStringLiteral("Wiring"));
    const TaskItem roof = titled(4, QStringLiteral("Roof"));
    const TaskItem doneFloor = titled(2, QStringLiteral("Floor"), true);
    // Paint's id as paintAfter sets it.
    const TaskID paint = 10;

    QTest::newRow("one blocker") << paintAfter({walls}) << true << paint << QStringLiteral("Blocked by “Walls”");
    QTest::newRow("two blockers") << paintAfter({walls, floor}) << true << paint
                                  << QStringLiteral("Blocked by “Walls” and “Floor”");
    // From three blockers on, only the first is named and the rest are counted.
    QTest::newRow("three blockers") << paintAfter({walls, floor, wiring}) << true << paint
                                    << QStringLiteral("Blocked by “Walls” and 2 more tasks");
    QTest::newRow("four blockers") << paintAfter({walls, floor, wiring, roof}) << true << paint
                                   << QStringLiteral("Blocked by “Walls” and 3 more tasks");
    // The done Floor is left out, leaving two names joined by and.
    QTest::newRow("done prerequisite left out")
        << paintAfter({walls, doneFloor, wiring}) << true << paint << QStringLiteral("Blocked by “Walls” and “Wiring”");
    // Titles go in verbatim: inner quote marks, spaces and %1 or %2 are kept as written.
    QTest::newRow("titles as stored") << paintAfter(
                                             {titled(1, QStringLiteral(" %2 “x” ")), titled(2, QStringLiteral("%1"))})
                                      << true << paint << QStringLiteral("Blocked by “ %2 “x” ” and “%1”");
    // An in-progress mark on Paint does not stop the hint.
    QTest::newRow("started task") << [&] {
        Graph graph = paintAfter({walls});
        graph.tasks.last().inProgress = true;
        return graph;
    }() << true << paint << QStringLiteral("Blocked by “Walls”");

    // No hint is expected without tracking, for an unknown id, with no open or only a missing
    // prerequisite, or for a done task.
    QTest::newRow("not tracking") << paintAfter({walls}) << false << paint << QString();
    QTest::newRow("unknown id") << paintAfter({walls}) << true << TaskID(11) << QString();
    QTest::newRow("no prerequisites") << paintAfter({walls}) << true << walls.id << QString();
    QTest::newRow("all prerequisites done") << paintAfter({doneFloor}) << true << paint << QString();
    QTest::newRow("only a missing prerequisite")
        << makeGraph({makeTask(10, QStringLiteral("Paint"))}, {{99, 10}}) << true << paint << QString();
    QTest::newRow("done task") << [&] {
        Graph graph = paintAfter({walls});
        graph.tasks.last().done = true;
        return graph;
    }() << true << paint << QString();
    // The hint looks at the first task with id 10, which is done, so the open second copy gives no
    // hint.
    QTest::newRow("first task with the id is done") << [&] {
        Graph graph = paintAfter({walls});
        graph.tasks.last().done = true;
        graph.tasks.append(makeTask(paint, QStringLiteral("Paint again"), 500, 500));
        return graph;
    }() << true << paint << QString();
}

void PresentationTest::boardDragHint_namesBlockers()
{
    QFETCH(Graph, graph);
    QFETCH(bool, progress);
    QFETCH(TaskID, id);
    QFETCH(QString, hint);

    const std::optional<QString> actual = TaskPresentation(graph, std::nullopt, progress).boardDragHint(id);
    // A null expected hint means no value, so presence is checked before the text.
    QCOMPARE(actual.has_value(), !hint.isNull());
    if (actual)
        QCOMPARE(*actual, hint);
}

void PresentationTest::opacity_dimsTasksOutsideFilter_data()
{
    QTest::addColumn<OptionalStatus>("filter");
    QTest::addColumn<TaskID>("id");
    QTest::addColumn<bool>("emphasized");
    QTest::addColumn<double>("opacity");

    const OptionalStatus ready(TaskStatus::ready);
    // Matching tasks are fully opaque; outside the filter, done tasks expect 0.2 and other
    // statuses 0.35.
    QTest::newRow("matching") << ready << TaskID(3) << false << 1.0;
    QTest::newRow("done, not matching") << ready << TaskID(1) << false << 0.2;
    QTest::newRow("blocked, not matching") << ready << TaskID(5) << false << 0.35;
    QTest::newRow("started, not matching") << ready << TaskID(9) << false << 0.35;
    // Emphasis overrides dimming.
    QTest::newRow("emphasized done") << ready << TaskID(1) << true << 1.0;
    QTest::newRow("emphasized blocked") << ready << TaskID(5) << true << 1.0;
    // With no filter, or a filter the task matches, nothing is dimmed.
    QTest::newRow("no filter, done") << OptionalStatus() << TaskID(1) << false << 1.0;
    QTest::newRow("done filter, done") << OptionalStatus(TaskStatus::done) << TaskID(1) << false << 1.0;
    QTest::newRow("done filter, ready") << OptionalStatus(TaskStatus::done) << TaskID(3) << false << 0.35;
}

void PresentationTest::opacity_dimsTasksOutsideFilter()
{
    QFETCH(OptionalStatus, filter);
    QFETCH(TaskID, id);
    QFETCH(bool, emphasized);
    QFETCH(double, opacity);

    const Graph graph = kinds();
    // Tracking is on, so 9 counts as in progress and falls outside the ready filter.
    QCOMPARE(TaskPresentation(graph, filter, true).opacity(taskOf(graph, id), emphasized), opacity);
}

// MARK: - Texts

void PresentationTest::taskStatus_textsAndTitles_data()
{
    QTest::addColumn<TaskStatus>("status");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("position");

    // position is the status's index in allTaskStatuses, so the rows also fix that order.
    QTest::newRow("blocked") << TaskStatus::blocked << QStringLiteral("Blocked") << 0;
    QTest::newRow("ready") << TaskStatus::ready << QStringLiteral("Ready") << 1;
    QTest::newRow("in progress") << TaskStatus::inProgress << QStringLiteral("In Progress") << 2;
    QTest::newRow("done") << TaskStatus::done << QStringLiteral("Done") << 3;
}

void PresentationTest::taskStatus_textsAndTitles()
{
    QFETCH(TaskStatus, status);
    QFETCH(QString, text);
    QFETCH(int, position);

    // Qualified because the fetched QString named text hides the function; text and title must
    // give the same string, and parsing it must give the status back.
    QCOMPARE(corvane::text(status), text);
    QCOMPARE(title(status), text);
    QCOMPARE(taskStatusFromText(text), std::optional<TaskStatus>(status));
    QCOMPARE(allTaskStatuses[size_t(position)], status);
}

void PresentationTest::mode_textsAndTitles_data()
{
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("position");

    QTest::newRow("list") << Mode::list << QStringLiteral("List") << 0;
    QTest::newRow("map") << Mode::map << QStringLiteral("Map") << 1;
    QTest::newRow("board") << Mode::board << QStringLiteral("Board") << 2;
}

void PresentationTest::mode_textsAndTitles()
{
    QFETCH(Mode, mode);
    QFETCH(QString, text);
    QFETCH(int, position);

    QCOMPARE(corvane::text(mode), text);
    QCOMPARE(title(mode), text);
    QCOMPARE(modeFromText(text), std::optional<Mode>(mode));
    QCOMPARE(allModes[size_t(position)], mode);
}

void PresentationTest::taskListOrder_textsAndTitles_data()
{
    QTest::addColumn<TaskListOrder>("order");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("position");

    QTest::newRow("manual") << TaskListOrder::manual << QStringLiteral("Manual") << 0;
    QTest::newRow("status") << TaskListOrder::status << QStringLiteral("By Status") << 1;
    QTest::newRow("dependencies") << TaskListOrder::dependencies << QStringLiteral("By Dependencies") << 2;
    QTest::newRow("impact") << TaskListOrder::impact << QStringLiteral("By Impact") << 3;
}

void PresentationTest::taskListOrder_textsAndTitles()
{
    QFETCH(TaskListOrder, order);
    QFETCH(QString, text);
    QFETCH(int, position);

    QCOMPARE(corvane::text(order), text);
    QCOMPARE(title(order), text);
    QCOMPARE(taskListOrderFromText(text), std::optional<TaskListOrder>(order));
    QCOMPARE(allTaskListOrders[size_t(position)], order);
}

void PresentationTest::fromText_unknownText_givesNothing_data()
{
    QTest::addColumn<QString>("text");

    // Parsing is exact: wrong case, extra spaces, a trailing newline and partial or longer names
    // all fail.
    for (const char *text :
         {"", "ready", "READY", " Ready", "Ready ", "InProgress", "In progress", "list", "map ", "Manual\n",
          "By status", "Dependencies", "By impact", "Impact", "Status", "blocked", "List View"}) {
        // The newline is escaped so the row name stays on one line.
        QTest::addRow("\"%s\"", QByteArray(text).replace('\n', "\\n").constData()) << QString::fromUtf8(text);
    }
}

void PresentationTest::fromText_unknownText_givesNothing()
{
    QFETCH(QString, text);

    // Each text must be refused by all three parsers.
    QCOMPARE(taskStatusFromText(text), std::optional<TaskStatus>());
    QCOMPARE(modeFromText(text), std::optional<Mode>());
    QCOMPARE(taskListOrderFromText(text), std::optional<TaskListOrder>());
}

QTEST_GUILESS_MAIN(PresentationTest)
#include "tst_presentation.moc"
