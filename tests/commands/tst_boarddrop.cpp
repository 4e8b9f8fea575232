/*
 * Exercises dragging a task card between board status columns. A BoardDrag carries a random token,
 * and the upper-case text of that token is the drop payload. BoardDragData offers the payload
 * through hasFormat and data while listing no formats, and BoardDrop checks an offered item
 * against the drag held in a shared BoardDragState. Each drop column records its hover in that
 * state and decides from the graph whether the dragged task may move to its status. On perform it
 * hands the payload bytes to a callback; the move callback runs only later, in complete, and only
 * if the bytes still belong to the drag in flight.
 */
#include "commands/BoardDrop.h"

#include <QRegularExpression>
#include <QTest>

using namespace corvane;

namespace {

// Only tasks given an explicit in-progress flag get one; the rest keep an empty optional. Every
// task shares one color, so the tasks differ only in the given fields.
TaskItem task(TaskID id, const QString &title, bool done = false, std::optional<bool> inProgress = std::nullopt)
{
    TaskItem item;
    item.id = id;
    item.title = title;
    item.done = done;
    item.color = QStringLiteral("#6366f1");
    item.inProgress = inProgress;
    return item;
}

// One task in every status, and in progress or done both with and without unfinished prerequisites.
Graph boardGraph()
{
    Graph graph;
    graph.tasks = {
        task(1, QStringLiteral("Plan"), true),
        task(2, QStringLiteral("Buy")),                // Ready
        task(3, QStringLiteral("Build")),              // Blocked by Buy
        task(4, QStringLiteral("Paint"), false, true), // In Progress, Buy unfinished
        task(5, QStringLiteral("Tidy"), false, true),  // In Progress, nothing unfinished
        task(6, QStringLiteral("Ship"), true),         // Done, Build unfinished
        task(7, QStringLiteral("Wrap"), true),         // Done, Plan done
    };
    // Each pair reads as prerequisite then dependent, matching the notes above. For example, {2,
    // 3} makes Buy a prerequisite of Build, so Build is Blocked while Buy is not done.
    graph.links = {{1, 2}, {2, 3}, {2, 4}, {3, 6}, {1, 7}};
    return graph;
}

BoardDrag dragOf(const Graph &graph, TaskID id)
{
    // Both UUIDs are new on each call, so two drags of the same task never share a token. The task
    // is copied from the graph, and the id must exist because the lookup result is dereferenced.
    return {QUuid::createUuid(), QUrl(), *graph.task(id), QUuid::createUuid()};
}

} // namespace

class BoardDropTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void payload_isTheTokensUpperCaseText()
    {
        const BoardDrag drag = dragOf(boardGraph(), 2);
        const QByteArray payload = boardDragPayload(drag);
        // 36 bytes is the hyphenated form without braces: 32 hex digits plus 4 hyphens.
        QCOMPARE(payload.size(), 36);
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                    .match(QString::fromUtf8(payload))
                    .hasMatch());
        QCOMPARE(QUuid::fromString(QString::fromUtf8(payload)), drag.token);
    }

    void matches_data()
    {
        QTest::addColumn<int>("variant");
        QTest::addColumn<bool>("matches");
        QTest::newRow("exact payload") << 0 << true;
        QTest::newRow("no bytes") << 1 << false;
        QTest::newRow("lower case") << 2 << false;
        QTest::newRow("with braces") << 3 << false;
        QTest::newRow("with a terminator") << 4 << false;
        QTest::newRow("another token") << 5 << false;
    }

    void matches()
    {
        QFETCH(int, variant);
        QFETCH(bool, matches);
        const BoardDrag drag = dragOf(boardGraph(), 2);
        const QByteArray payload = boardDragPayload(drag);
        std::optional<QByteArray> bytes;
        // Each variant differs from the payload in exactly one way. Variant 1 offers no bytes at
        // all, 2 changes only the letter case, 3 adds the braces of the default text form (38
        // bytes), 4 appends one NUL (37 bytes). Variant 5 is a well-formed payload from a second
        // drag of the same task, so only the token differs.
        switch (variant) {
        case 0:
            bytes = payload;
            break;
        case 1:
            break;
        case 2:
            bytes = payload.toLower();
            break;
        case 3:
            bytes = drag.token.toString().toUpper().toUtf8();
            break;
        case 4:
            bytes = payload + '\0';
            break;
        case 5:
            bytes = boardDragPayload(dragOf(boardGraph(), 2));
            break;
        }
        QCOMPARE(boardDragMatches(drag, bytes), matches);
    }

    void dragData_offersThePayloadToThisProcessOnly()
    {
        const BoardDrag drag = dragOf(boardGraph(), 2);
        BoardDragData data(drag);
        // formats() lists nothing, yet hasFormat and data still answer for the board type. The
        // payload is therefore reachable only by asking for that exact type.
        QVERIFY(data.formats().isEmpty());
        QVERIFY(data.hasFormat(boardDragMimeType));
        QCOMPARE(data.data(boardDragMimeType), boardDragPayload(drag));
        // The overload taking mime data returns an optional, which is filled here because the item
        // carries the board type.
        QCOMPARE(boardDragPayload(&data), std::optional<QByteArray>(boardDragPayload(drag)));
    }

    void validate_data()
    {
        QTest::addColumn<bool>("dragInFlight");
        QTest::addColumn<int>("item");
        QTest::addColumn<bool>("taken");
        // item: 0 this drag, 1 another drag of this process, 2 a foreign item of the same type
        // carrying this drag's token, 3 nothing.
        QTest::newRow("this drag") << true << 0 << true;
        QTest::newRow("another drag's token") << true << 1 << false;
        QTest::newRow("foreign item with the same type and token") << true << 2 << false;
        QTest::newRow("no item") << true << 3 << false;
        QTest::newRow("no drag in flight") << false << 0 << false;
    }

    void validate()
    {
        QFETCH(bool, dragInFlight);
        QFETCH(int, item);
        QFETCH(bool, taken);
        const Graph graph = boardGraph();
        const BoardDrag drag = dragOf(graph, 2);
        BoardDragState state;
        if (dragInFlight)
            state.drag = drag;
        // There are three candidates for the same task: this drag's own item, a new drag's item
        // with a different token, and a plain QMimeData whose bytes equal this drag's payload.
        // Only the first is expected to pass, so equal bytes alone are not enough.
        BoardDragData own(drag);
        BoardDragData other(dragOf(graph, 2));
        QMimeData foreign;
        foreign.setData(boardDragMimeType, boardDragPayload(drag));
        const QMimeData *offered[] = {&own, &other, &foreign, nullptr};
        // No move callback is given, since validate only inspects the offered item.
        const BoardDrop drop(TaskStatus::inProgress, graph, state, nullptr);
        QCOMPARE(drop.validate(offered[item]), taken);
    }

    void updated_followsAllowedMoves_data()
    {
        QTest::addColumn<TaskID>("id");
        QTest::addColumn<TaskStatus>("destination");
        QTest::addColumn<bool>("allowed");
        // Each allowed array is indexed by int(destination), so the table relies on
        // allTaskStatuses listing Blocked, Ready, In Progress, Done as values 0 to 3. For example,
        // task 4 is In Progress with Buy unfinished, so it may go back to Blocked or on to Done
        // but not to Ready. In every row the task's own column is false.
        const struct {
            const char *name;
            TaskID id;
            bool allowed[4]; // to Blocked, Ready, In Progress, Done
        } rows[] = {
            {"Ready", 2, {false, false, true, true}},
            {"Blocked", 3, {false, false, true, true}},
            {"In Progress, prerequisite unfinished", 4, {true, false, false, true}},
            {"In Progress, prerequisites done", 5, {false, true, false, true}},
            {"Done, prerequisite unfinished", 6, {true, false, true, false}},
            {"Done, prerequisites done", 7, {false, true, true, false}},
        };
        for (const auto &row : rows) {
            for (TaskStatus destination : allTaskStatuses) {
                QTest::addRow("%s to %s", row.name, qPrintable(text(destination)))
                    << row.id << destination << row.allowed[int(destination)];
            }
        }
    }

    void updated_followsAllowedMoves()
    {
        QFETCH(TaskID, id);
        QFETCH(TaskStatus, destination);
        QFETCH(bool, allowed);
        const Graph graph = boardGraph();
        // The drag starts with no hovered column, so the outline check before entered finds
        // nothing hovered.
        BoardDragState state{dragOf(graph, id), std::nullopt};
        BoardDrop drop(destination, graph, state, nullptr);
        QVERIFY(!drop.outlined());
        drop.entered();
        // entered records this column as the hovered one. updated then reports a move only where
        // the table allows it, and the outline follows that answer.
        QCOMPARE(state.hovered, std::optional<TaskStatus>(destination));
        QCOMPARE(drop.updated(), allowed ? Qt::MoveAction : Qt::IgnoreAction);
        QCOMPARE(drop.outlined(), allowed);
        // Another column's outline is off while this one is hovered.
        for (TaskStatus other : allTaskStatuses) {
            if (other != destination)
                QVERIFY(!BoardDrop(other, graph, state, nullptr).outlined());
        }
    }

    void updated_staleCopyOfTheTask_isRefused()
    {
        const Graph graph = boardGraph();
        BoardDrag drag = dragOf(graph, 2);
        // Ready to Done is otherwise allowed, so the refusal comes only from the dragged copy no
        // longer equalling the task in the graph.
        drag.task.title = QStringLiteral("Renamed since");
        BoardDragState state{drag, std::nullopt};
        BoardDrop drop(TaskStatus::done, graph, state, nullptr);
        drop.entered();
        QCOMPARE(drop.updated(), Qt::IgnoreAction);
        QVERIFY(!drop.outlined());
    }

    void exited_clearsOnlyItsOwnHover_data()
    {
        QTest::addColumn<std::optional<TaskStatus>>("hovered");
        QTest::addColumn<std::optional<TaskStatus>>("after");
        QTest::newRow("this column") << std::optional(TaskStatus::done) << std::optional<TaskStatus>();
        QTest::newRow("another column") << std::optional(TaskStatus::ready) << std::optional(TaskStatus::ready);
        QTest::newRow("none") << std::optional<TaskStatus>() << std::optional<TaskStatus>();
    }

    void exited_clearsOnlyItsOwnHover()
    {
        QFETCH(std::optional<TaskStatus>, hovered);
        QFETCH(std::optional<TaskStatus>, after);
        const Graph graph = boardGraph();
        BoardDragState state{dragOf(graph, 2), hovered};
        // exited on the Done column resets the hover only when the hover names Done; a hover on
        // another column is left alone.
        BoardDrop(TaskStatus::done, graph, state, nullptr).exited();
        QCOMPARE(state.hovered, after);
    }

    void perform_data()
    {
        QTest::addColumn<TaskStatus>("destination");
        QTest::addColumn<bool>("ownItem");
        QTest::addColumn<bool>("moveSucceeds");
        QTest::addColumn<bool>("taken");
        // Task 2 is Ready, so In Progress and Done are allowed columns, while Ready (its own
        // column) and Blocked are not. The second row takes the drop but has the move callback
        // report failure.
        QTest::newRow("allowed column") << TaskStatus::inProgress << true << true << true;
        QTest::newRow("allowed column, move refused later") << TaskStatus::done << true << false << true;
        QTest::newRow("own column") << TaskStatus::ready << true << true << false;
        QTest::newRow("forbidden column") << TaskStatus::blocked << true << true << false;
        QTest::newRow("another drag's item") << TaskStatus::inProgress << false << true << false;
    }

    void perform()
    {
        QFETCH(TaskStatus, destination);
        QFETCH(bool, ownItem);
        QFETCH(bool, moveSucceeds);
        QFETCH(bool, taken);
        const Graph graph = boardGraph();
        const BoardDrag drag = dragOf(graph, 2);
        BoardDragState state{drag, destination};
        QList<std::pair<BoardDrag, TaskStatus>> moves;
        // Records every requested move and answers with the row's moveSucceeds.
        BoardDrop drop(destination, graph, state, [&](const BoardDrag &moved, TaskStatus to) {
            moves.append({moved, to});
            return moveSucceeds;
        });
        BoardDragData own(drag);
        BoardDragData other(dragOf(graph, 2));
        std::optional<QByteArray> arrived;
        // perform returns whether the drop is taken, and passes the payload to the second callback
        // only in that case.
        QCOMPARE(drop.perform(ownItem ? &own : &other, [&](const QByteArray &bytes) { arrived = bytes; }), taken);
        // The hover is cleared whether or not the drop was taken.
        QVERIFY(!state.hovered);
        // Nothing moves before the bytes are handed back.
        QVERIFY(moves.isEmpty());
        QCOMPARE(state.drag, std::optional<BoardDrag>(drag));
        if (!taken) {
            QVERIFY(!arrived);
            return;
        }
        QCOMPARE(arrived, std::optional<QByteArray>(boardDragPayload(drag)));
        // complete runs the move callback once, with the drag and this column, and returns the
        // callback's answer.
        QCOMPARE(drop.complete(*arrived), moveSucceeds);
        QCOMPARE(moves.size(), 1);
        QCOMPARE(moves.first().first, drag);
        QCOMPARE(moves.first().second, destination);
        // The drag is used up either way.
        QVERIFY(!state.drag);
        // A second complete with the same bytes finds no drag in flight. It returns false and does
        // not call the callback again.
        QVERIFY(!drop.complete(*arrived));
        QCOMPARE(moves.size(), 1);
    }

    void complete_afterTheDragChangedOrCleared_doesNothing_data()
    {
        QTest::addColumn<bool>("newDrag");
        QTest::newRow("a new drag started") << true;
        QTest::newRow("the drag was cleared") << false;
    }

    void complete_afterTheDragChangedOrCleared_doesNothing()
    {
        QFETCH(bool, newDrag);
        const Graph graph = boardGraph();
        const BoardDrag drag = dragOf(graph, 2);
        BoardDragState state{drag, std::nullopt};
        int moves = 0;
        // The callback counts its calls and would report success, so any call would show in moves.
        BoardDrop drop(TaskStatus::done, graph, state, [&](const BoardDrag &, TaskStatus) { return ++moves > 0; });
        BoardDragData item(drag);
        QByteArray bytes;
        QVERIFY(drop.perform(&item, [&](const QByteArray &arrived) { bytes = arrived; }));
        // Task 3's drag gets its own token, so the earlier bytes no longer match it.
        const BoardDrag second = dragOf(graph, 3);
        if (newDrag)
            state.drag = second;
        else
            state.drag.reset();
        // complete checks the bytes against the drag now in flight. With a different drag or none,
        // it returns false, requests no move and leaves state.drag untouched.
        QVERIFY(!drop.complete(bytes));
        QCOMPARE(moves, 0);
        QCOMPARE(state.drag, newDrag ? std::optional<BoardDrag>(second) : std::nullopt);
    }
};

// Runs the tests under a QCoreApplication, so no GUI is set up.
QTEST_GUILESS_MAIN(BoardDropTest)
#include "tst_boarddrop.moc"
