/*
 * Tests the Board view of the sample project: its status columns and their widths, selection by
 * click, key and accessibility action, checkbox toggling, drag and drop between columns, the
 * blocker hint during a drag, context menus and in-place updates. BoardFixture puts a BoardView in
 * a plain window over a WorkspaceFixture's store and window state, with a WindowPresentation that
 * outlives the view. Drags are started with beginDrag and driven by sending drag events straight
 * to a column through dragOver, because the offscreen platform ends a real drag at once. A drop's
 * move runs queued, so tests wait on the undo stack's index.
 */
#include "app/board/BoardCardDelegate.h"
#include "app/board/BoardCardList.h"
#include "app/board/BoardColumn.h"
#include "app/board/BoardView.h"
#include "commands/BoardDrop.h"
#include "commands/WindowPresentation.h"
#include "documents/ProjectFiles.h"
#include "support/GuiSupport.h"
#include "support/WorkspaceFixture.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

using namespace corvane;
using namespace corvane::testing;

namespace {

// What a column did with one drag over it.
struct DragOutcome {
    // entered: the column accepted the drag-enter. action: the drop action the move settled on, or
    // IgnoreAction if refused. outlined: the column highlighted itself. dropped: the drop event
    // was accepted.
    bool entered = false;
    Qt::DropAction action = Qt::IgnoreAction;
    bool outlined = false;
    bool dropped = false;
};

// The Board for the sample project "Kitchen Renovation": Estimate Costs (1) and Buy Materials
// (2) done; Remove Old Cabinets (3) and Rewire the Kitchen (4) Ready; Install Cabinets (5) and
// Connect Appliances (6) Blocked; Clean the Kitchen (7) Blocked by 5 and 6.
struct BoardFixture : WorkspaceFixture {
    // Outlives the window, as the main window's does.
    WindowPresentation presentation{store, ui};
    // The board sits in a zero-margin layout, so it gets the window's whole 1000×560.
    QWidget window;
    QVBoxLayout *layout = new QVBoxLayout(&window);
    BoardView *board = nullptr;

    BoardFixture()
    {
        ui.setMode(Mode::board);
        layout->setContentsMargins(0, 0, 0, 0);
        window.resize(1000, 560);
        board = new BoardView(store, ui, environment, presentation, &window);
        layout->addWidget(board);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }

    BoardColumn *column(TaskStatus status) const { return board->column(status); }
    BoardCardList *cards(TaskStatus status) const { return column(status)->cardList(); }
    // Card IDs in the column model's order.
    QList<TaskID> idsIn(TaskStatus status) const
    {
        QList<TaskID> ids;
        for (const BoardCard &card : column(status)->cardModel()->cards())
            ids.append(card.task.id);
        return ids;
    }
    // Searches every column's model; nullopt when no column holds the card, as when a filter
    // leaves a column empty.
    std::optional<TaskStatus> columnOf(TaskID id) const
    {
        for (BoardColumn *candidate : board->columns()) {
            if (candidate->cardModel()->rowOf(id) >= 0)
                return candidate->status();
        }
        return std::nullopt;
    }
    // Dereferences columnOf, so the card must be in some column.
    BoardCardList *listOf(TaskID id) const { return cards(*columnOf(id)); }
    // Centre of the card's title area in the list viewport's coordinates; tests click and press
    // here.
    QPoint titlePoint(TaskID id) const
    {
        BoardCardList *list = listOf(id);
        const QModelIndex index = list->cardModel()->index(list->cardModel()->rowOf(id));
        return list->cardDelegate()->summaryGeometry(index).title.center().toPoint();
    }
    QStringList columnTitles() const
    {
        QStringList titles;
        for (BoardColumn *candidate : board->columns())
            titles.append(text(candidate->status()));
        return titles;
    }
    // Enters a column with an item, moves over it, then drops it there or leaves.
    DragOutcome dragOver(TaskStatus status, const QMimeData *item, bool drop)
    {
        DragOutcome outcome;
        BoardColumn *target = column(status);
        const QPoint at = target->rect().center();
        // The events go straight to the column widget, so the column's own accept logic decides. A
        // refused enter ends the sequence, as it would for a real drag.
        QDragEnterEvent enter(at, Qt::MoveAction, item, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        outcome.entered = enter.isAccepted();
        if (!outcome.entered)
            return outcome;
        QDragMoveEvent move(at, Qt::MoveAction, item, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
        // A refused move counts as IgnoreAction, whatever drop action it carries.
        outcome.action = move.isAccepted() ? move.dropAction() : Qt::IgnoreAction;
        outcome.outlined = target->isOutlined();
        if (drop) {
            QDropEvent dropEvent(QPointF(at), Qt::MoveAction, item, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &dropEvent);
            outcome.dropped = dropEvent.isAccepted();
        } else {
            // Without a drop the drag leaves the column, which must then clear its outline.
            QDragLeaveEvent leave;
            QApplication::sendEvent(target, &leave);
        }
        return outcome;
    }
    // Waits until the queued end of a drop has run: it pushes an undo step when it moves.
    bool waitForMove()
    {
        // The spy is made before the wait so that it catches the queued move. It returns false if
        // no undo step comes within five seconds.
        QSignalSpy moved(&stack, &QUndoStack::indexChanged);
        return moved.wait(5000);
    }
    // Waits, with a bound, for the end of a drop that must not move anything.
    bool settlesWithoutMove()
    {
        QSignalSpy moved(&stack, &QUndoStack::indexChanged);
        QSignalSpy state(board, &BoardView::dragStateChanged);
        // Waits at most 200 ms for the drag state to change as the drop ends, then checks that no
        // undo step came. A board that stays quiet passes after the full wait.
        state.wait(200);
        return moved.isEmpty();
    }
    void screenshot(const QString &name)
    {
        QApplication::processEvents();
        saveScreenshot(window, name);
    }
};

} // namespace

class BoardTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A fixed style keeps column widths and screenshots independent of the platform style.
    void initTestCase() { QApplication::setStyle(QStringLiteral("Fusion")); }

    void columns_followProgressTracking_data()
    {
        QTest::addColumn<bool>("tracking");
        QTest::addColumn<QStringList>("statuses");
        QTest::addColumn<int>("minimumWidth");
        // With tracking on there are four columns at a 180 px minimum; with it off, three wider
        // ones at 236 px.
        QTest::newRow("tracking on") << true
                                     << QStringList{QStringLiteral("Blocked"), QStringLiteral("Ready"),
                                                    QStringLiteral("In Progress"), QStringLiteral("Done")}
                                     << 180;
        QTest::newRow("tracking off") << false
                                      << QStringList{QStringLiteral("Blocked"), QStringLiteral("Ready"),
                                                     QStringLiteral("Done")}
                                      << 236;
    }

    void columns_followProgressTracking()
    {
        QFETCH(bool, tracking);
        QFETCH(QStringList, statuses);
        QFETCH(int, minimumWidth);
        BoardFixture f;
        // An in-progress task shows in Ready while tracking is off.
        QVERIFY(f.store.moveTask(*f.project().graph.task(4), f.project().id, TaskStatus::inProgress));
        f.ui.setProgressEnabled(tracking);
        QCOMPARE(f.columnTitles(), statuses);
        for (BoardColumn *column : f.board->columns()) {
            QCOMPARE(column->minimumSizeHint().width(), minimumWidth);
            QCOMPARE(column->acceptDrops(), tracking);
            QCOMPARE(column->heading()->count(), column->cardModel()->rowCount());
            QCOMPARE(column->emptyLabel()->isVisible(), column->cardModel()->rowCount() == 0);
        }
        // Blocked holds 5 and 6 with 7 behind them. Task 4, moved to In Progress above, shows
        // under Ready only while tracking is off.
        QCOMPARE(f.idsIn(TaskStatus::blocked), (QList<TaskID>{5, 6, 7}));
        QCOMPARE(f.idsIn(TaskStatus::ready), (tracking ? QList<TaskID>{3} : QList<TaskID>{3, 4}));
        QCOMPARE(f.idsIn(TaskStatus::done), (QList<TaskID>{1, 2}));
        if (tracking)
            QCOMPARE(f.idsIn(TaskStatus::inProgress), QList<TaskID>{4});
        QCOMPARE(f.column(TaskStatus::blocked)->heading()->accessibleName(), QStringLiteral("Blocked, 3"));
        // Captions only while tracking is on.
        QLabel *blocked = f.column(TaskStatus::blocked)->caption();
        QLabel *ready = f.column(TaskStatus::ready)->caption();
        QCOMPARE(blocked && blocked->isVisible(), tracking);
        QCOMPARE(ready && ready->isVisible(), tracking);
        if (tracking) {
            QCOMPARE(blocked->text(), QStringLiteral("Waiting for prerequisites"));
            QCOMPARE(ready->text(), QStringLiteral("All prerequisites complete"));
            QVERIFY(!f.column(TaskStatus::done)->caption());
        }
        // No drag, no "Move to" while tracking is off.
        QCOMPARE(f.board->beginDrag(3) != nullptr, tracking);
        // taskMenu hands back a menu the test owns, so the unique_ptr deletes it.
        std::unique_ptr<QMenu> menu(f.board->taskMenu(3, nullptr));
        // The move entry is looked up by object name; it is absent while tracking is off.
        QCOMPARE(menu->findChild<QAction *>(QStringLiteral("moveToDone")) != nullptr, tracking);
        f.screenshot(tracking ? QStringLiteral("board-tracking-on") : QStringLiteral("board-tracking-off"));
    }

    void columnWidths_shareTheAreaOrScroll_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("tracking");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("wide, four columns") << 1200 << true << false;
        QTest::newRow("narrow, four columns") << 700 << true << true;
        QTest::newRow("wide, three columns") << 900 << false << false;
        QTest::newRow("narrow, three columns") << 700 << false << true;
    }

    void columnWidths_shareTheAreaOrScroll()
    {
        QFETCH(int, width);
        QFETCH(bool, tracking);
        QFETCH(bool, scrolls);
        BoardFixture f;
        f.ui.setProgressEnabled(tracking);
        f.window.resize(width, 560);
        QApplication::processEvents();
        // The expected width is the viewport width less 32 and less 14 per gap, shared evenly, but
        // never below the minimum. A 1000 px viewport with four columns gives (1000 − 32 − 42) / 4
        // = 231.
        const int n = int(f.board->columns().size());
        const int minimum = tracking ? 180 : 236;
        const int area = f.board->scrollArea()->viewport()->width();
        const int expected = qMax((area - 32 - 14 * (n - 1)) / n, minimum);
        for (BoardColumn *column : f.board->columns())
            QVERIFY2(qAbs(column->width() - expected) <= 1, qPrintable(QString::number(column->width())));
        // Any horizontal scroll range counts as scrolling; at 700 px the minimum widths no longer
        // fit.
        QCOMPARE(f.board->scrollArea()->horizontalScrollBar()->maximum() > 0, scrolls);
        if (scrolls && tracking)
            f.screenshot(QStringLiteral("board-narrow"));
    }

    // A single click selects and focuses without opening the inspector. A double click on another
    // card selects it, opens the inspector and asks for its title to take focus.
    void click_selectsAndFocuses_doubleClickEdits()
    {
        BoardFixture f;
        BoardCardList *list = f.listOf(5);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, f.titlePoint(5));
        QCOMPARE(f.ui.selection(), std::optional<TaskID>(5));
        QVERIFY(f.board->hasFocus());
        QVERIFY(!f.ui.inspector());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, f.titlePoint(6));
        QCOMPARE(f.ui.selection(), std::optional<TaskID>(6));
        QVERIFY(f.ui.inspector());
        QCOMPARE(f.ui.titleFocusRequest(), std::optional<TaskID>(6));
    }

    // Each region of the card's summary has its own tooltip, and the checkbox has none.
    void toolTips_nameTitleAndRelations()
    {
        BoardFixture f;
        BoardCardList *list = f.listOf(5);
        const TaskSummaryPainter::Geometry geometry = list->summaryGeometry(5);
        QCOMPARE(list->toolTipAt(geometry.title.center().toPoint()), QStringLiteral("Install Cabinets"));
        QCOMPARE(list->toolTipAt(geometry.waitingFor.center().toPoint()),
                 QStringLiteral("Waiting for: Remove Old Cabinets"));
        QCOMPARE(list->toolTipAt(geometry.requiredBy.center().toPoint()),
                 QStringLiteral("Required by: Clean the Kitchen"));
        QCOMPARE(list->toolTipAt(geometry.checkbox.center().toPoint()), QString());
    }

    void returnKey_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<bool>("edits");
        // Plain Return and keypad Enter start editing; Return with Alt or Shift does not.
        QTest::newRow("Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers() << true;
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier) << true;
        QTest::newRow("Alt+Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::AltModifier) << false;
        QTest::newRow("Shift+Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ShiftModifier) << false;
    }

    void returnKey()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(bool, edits);
        BoardFixture f;
        // The click selects task 3 and gives the board focus before the key is sent.
        QTest::mouseClick(f.listOf(3)->viewport(), Qt::LeftButton, {}, f.titlePoint(3));
        QVERIFY(f.board->hasFocus());
        QTest::keyClick(f.board, Qt::Key(key), modifiers);
        QCOMPARE(f.ui.titleFocusRequest(), edits ? std::optional<TaskID>(3) : std::nullopt);
        QCOMPARE(f.ui.inspector(), edits);
    }

    void checkbox_togglesTaskOnDisk()
    {
        BoardFixture f;
        BoardCardList *list = f.listOf(3);
        // Clicking the checkbox marks task 3 done on disk as one undo step and moves its card to
        // Done.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->checkboxRect(3).center());
        QVERIFY(projectOnDisk(f.store).graph.task(3)->done);
        QCOMPARE(f.stack.undoText(), QStringLiteral("Change Task Status"));
        QCOMPARE(f.columnOf(3), std::optional(TaskStatus::done));
        // Its dependent is Ready now.
        QCOMPARE(f.columnOf(5), std::optional(TaskStatus::ready));
    }

    // A Ready card may go to In Progress or Done; a drop on Blocked or on its own column is
    // refused.
    void dragReadyCard_data()
    {
        QTest::addColumn<TaskStatus>("destination");
        QTest::addColumn<bool>("moves");
        QTest::addColumn<QString>("undoText");
        QTest::newRow("to Blocked") << TaskStatus::blocked << false << QString();
        QTest::newRow("to its own column") << TaskStatus::ready << false << QString();
        QTest::newRow("to In Progress") << TaskStatus::inProgress << true << QStringLiteral("Move Task to In Progress");
        QTest::newRow("to Done") << TaskStatus::done << true << QStringLiteral("Move Task to Done");
    }

    void dragReadyCard()
    {
        QFETCH(TaskStatus, destination);
        QFETCH(bool, moves);
        QFETCH(QString, undoText);
        BoardFixture f;
        // With a filter the other columns stay, empty; a move clears it.
        f.ui.setFilter(TaskStatus::ready);
        QCOMPARE(f.idsIn(TaskStatus::ready), (QList<TaskID>{3, 4}));
        QVERIFY(f.idsIn(TaskStatus::blocked).isEmpty());
        QVERIFY(f.column(TaskStatus::blocked)->emptyLabel()->isVisible());
        // The file's bytes before the drag, to show that a refused drop writes nothing.
        const QByteArray before = readBytes(f.store.fileURL().toLocalFile());

        // beginDrag returns the drag's mime data and records the drag in the board's state, as a
        // mouse drag would.
        std::unique_ptr<BoardDragData> item = f.board->beginDrag(3);
        QVERIFY(item);
        const DragOutcome outcome = f.dragOver(destination, item.get(), true);
        QVERIFY(outcome.entered);
        QCOMPARE(outcome.action, moves ? Qt::MoveAction : Qt::IgnoreAction);
        QCOMPARE(outcome.outlined, moves);
        QCOMPARE(outcome.dropped, moves);
        // After the drop, whether it moved or not, no column is hovered or outlined.
        QVERIFY(!f.board->dragState().hovered);
        for (BoardColumn *column : f.board->columns())
            QVERIFY(!column->isOutlined());
        if (!moves) {
            // A refused drop leaves the file bytes and the filter as they were.
            QVERIFY(f.settlesWithoutMove());
            QCOMPARE(readBytes(f.store.fileURL().toLocalFile()), before);
            QCOMPARE(f.ui.filter(), std::optional(TaskStatus::ready));
            // A refused drop leaves the drag for the next start or clearing.
            QVERIFY(f.board->dragState().drag);
            return;
        }
        // The move runs after the drop returns, so the test waits for its undo step.
        QVERIFY(f.waitForMove());
        QCOMPARE(f.stack.undoText(), undoText);
        const TaskItem saved = *projectOnDisk(f.store).graph.task(3);
        QCOMPARE(saved.done, destination == TaskStatus::done);
        // inProgress becomes true for In Progress and is cleared for Done.
        QCOMPARE(saved.inProgress, destination == TaskStatus::inProgress ? std::optional(true) : std::nullopt);
        // A move clears the filter and keeps the moved task selected in its new column.
        QVERIFY(!f.ui.filter());
        QCOMPARE(f.ui.selection(), std::optional<TaskID>(3));
        QCOMPARE(f.columnOf(3), std::optional(destination));
        QVERIFY(!f.board->dragState().drag);
        QVERIFY(f.listOf(3)->isSelected(3));
    }

    // The column accepts the enter of a Blocked card but refuses the move to Ready, and shows no
    // outline.
    void dragBlockedCard_toReadyIsRefused()
    {
        BoardFixture f;
        std::unique_ptr<BoardDragData> item = f.board->beginDrag(5);
        const DragOutcome outcome = f.dragOver(TaskStatus::ready, item.get(), false);
        QVERIFY(outcome.entered);
        QCOMPARE(outcome.action, Qt::IgnoreAction);
        QVERIFY(!outcome.outlined);
        QVERIFY(!f.board->dragState().hovered);
    }

    void drop_ofAnythingButThisDrag_isRefused_data()
    {
        QTest::addColumn<int>("item");
        // 0: another drag's token; 1: a foreign item with this drag's token (another process);
        // 2: this drag's item with no drag in flight any more; 3: another board's drag.
        QTest::newRow("token does not match") << 0;
        QTest::newRow("foreign item of the same type") << 1;
        QTest::newRow("no drag in flight") << 2;
        QTest::newRow("another window's board") << 3;
    }

    void drop_ofAnythingButThisDrag_isRefused()
    {
        QFETCH(int, item);
        BoardFixture f;
        std::unique_ptr<BoardDragData> own = f.board->beginDrag(3);
        QVERIFY(own);
        // A copy of the live drag. The refused items are built from it: one with a fresh token,
        // and a plain QMimeData carrying this drag's payload.
        const BoardDrag drag = *f.board->dragState().drag;
        BoardDrag other = drag;
        other.token = QUuid::createUuid();
        BoardDragData mismatched(other);
        QMimeData foreign;
        foreign.setData(boardDragMimeType, boardDragPayload(drag));
        // A second board over the same store, with its own window state, to start a drag that
        // belongs to another board.
        WindowState secondUi(f.sandbox.settings.get());
        secondUi.setMode(Mode::board);
        WindowPresentation secondPresentation(f.store, secondUi);
        BoardView second(f.store, secondUi, f.environment, secondPresentation);
        std::unique_ptr<BoardDragData> fromSecond = second.beginDrag(3);
        const QMimeData *offered = nullptr;
        switch (item) {
        case 0:
            offered = &mismatched;
            break;
        case 1:
            offered = &foreign;
            break;
        case 2:
            f.board->clearDrag();
            offered = own.get();
            break;
        case 3:
            offered = fromSecond.get();
            break;
        }
        const DragOutcome outcome = f.dragOver(TaskStatus::inProgress, offered, true);
        // Each item is refused at the enter, so nothing is outlined or moved and task 3's
        // inProgress stays unset on disk.
        QVERIFY(!outcome.entered);
        QVERIFY(!f.column(TaskStatus::inProgress)->isOutlined());
        QVERIFY(f.settlesWithoutMove());
        QVERIFY(!projectOnDisk(f.store).graph.task(3)->inProgress);
    }

    void trackingOffDuringDrag_clearsDragOutlineAndHint()
    {
        BoardFixture f;
        // Task 7 is Blocked, so its drag shows the blocker hint.
        std::unique_ptr<BoardDragData> item = f.board->beginDrag(7);
        QVERIFY(f.board->hintView()->isVisible());
        // Done stays when In Progress goes.
        BoardColumn *done = f.column(TaskStatus::done);
        QDragEnterEvent enter(done->rect().center(), Qt::MoveAction, item.get(), Qt::LeftButton, {});
        QApplication::sendEvent(done, &enter);
        QVERIFY(enter.isAccepted());
        QVERIFY(done->isOutlined());
        f.screenshot(QStringLiteral("board-drag-hint-light"));
        {
            PaletteScope dark(darkPalette());
            f.screenshot(QStringLiteral("board-drag-hint-dark"));
        }
        // Turning tracking off mid-drag drops the In Progress column. It must also clear the drag,
        // the hover, the hint and every outline.
        f.ui.setProgressEnabled(false);
        QVERIFY(!f.board->dragState().drag);
        QVERIFY(!f.board->dragState().hovered);
        QVERIFY(!f.board->hint());
        QVERIFY(f.board->hintView()->isHidden());
        for (BoardColumn *column : f.board->columns())
            QVERIFY(!column->isOutlined());
        // The Done column is the same object after the columns change.
        QCOMPARE(f.column(TaskStatus::done), done);
        QDragLeaveEvent leave;
        QApplication::sendEvent(done, &leave);
    }

    // Hiding the board ends the drag and takes the hint away.
    void boardHidden_clearsDrag()
    {
        BoardFixture f;
        QVERIFY(f.board->beginDrag(7));
        f.board->hide();
        QVERIFY(!f.board->dragState().drag);
        QVERIFY(!f.board->hint());
    }

    // One or two blockers are named in full. From three on, one is named with a count of the rest:
    // task 7 with 4 linked in reads "Rewire the Kitchen" and 2 more. Ready and Done tasks get no
    // hint.
    void hint_namesBlockers_data()
    {
        QTest::addColumn<TaskID>("id");
        QTest::addColumn<bool>("thirdBlocker");
        QTest::addColumn<QString>("hint");
        QTest::newRow("one") << TaskID(5) << false << QStringLiteral("Blocked by “Remove Old Cabinets”");
        QTest::newRow("two") << TaskID(7) << false
                             << QStringLiteral("Blocked by “Install Cabinets” and “Connect Appliances”");
        QTest::newRow("three") << TaskID(7) << true
                               << QStringLiteral("Blocked by “Rewire the Kitchen” and 2 more tasks");
        QTest::newRow("ready task") << TaskID(3) << false << QString();
        QTest::newRow("done task") << TaskID(2) << false << QString();
    }

    void hint_namesBlockers()
    {
        QFETCH(TaskID, id);
        QFETCH(bool, thirdBlocker);
        QFETCH(QString, hint);
        BoardFixture f;
        if (thirdBlocker) {
            // Adds the link 4→7, so task 7 has three blockers.
            f.store.connect(4, 7);
            QVERIFY(f.project().graph.links.contains(Dependency{4, 7}));
        }
        QVERIFY(f.board->beginDrag(id));
        // hint() is null for tasks with no blockers, and 0 stands for that case.
        QCOMPARE(f.board->hint() ? f.board->hint()->taskID : 0, id);
        QCOMPARE(f.board->hintView()->isVisible(), !hint.isEmpty());
        if (!hint.isEmpty())
            QCOMPARE(f.board->hintView()->text(), hint);
        if (thirdBlocker)
            f.screenshot(QStringLiteral("board-hint-three-blockers"));
    }

    void hint_goesAfterItsTimeAndFades_newDragShowsItAgain()
    {
        BoardFixture f;
        // A 1 ms duration makes the hint expire at once; hidden fires when its fade ends.
        f.board->setHintDuration(std::chrono::milliseconds(1));
        QSignalSpy hidden(f.board->hintView(), &BoardDragHint::hidden);
        QVERIFY(f.board->beginDrag(5));
        QVERIFY(f.board->hintView()->isVisible());
        const QUuid first = f.board->hint()->id;
        QVERIFY(hidden.wait(5000));
        QVERIFY(!f.board->hint());
        QVERIFY(f.board->hintView()->isHidden());
        // The drag itself goes on.
        QVERIFY(f.board->dragState().drag);

        // Back at the default duration, the next drag's hint must be a new one with its own id,
        // shown at full opacity.
        f.board->setHintDuration(BoardView::defaultHintDuration);
        QVERIFY(f.board->beginDrag(7));
        QVERIFY(f.board->hint()->id != first);
        QVERIFY(f.board->hintView()->isVisible());
        QCOMPARE(f.board->hintView()->opacity(), 1.0);
    }

    void dragStart_byMouse_recordsDragAndShowsHint()
    {
        BoardFixture f;
        BoardCardList *list = f.listOf(5);
        const QPoint start = f.titlePoint(5);
        QTest::mousePress(list->viewport(), Qt::LeftButton, {}, start);
        QCOMPARE(f.ui.selection(), std::optional<TaskID>(5));
        // The offscreen platform ends a drag at once, as a drop outside any column does.
        QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(30, 30)),
                         list->viewport()->mapToGlobal(QPointF(start + QPoint(30, 30))), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &move);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, start + QPoint(30, 30));
        // The drag records the task as it stands, its project and its file, and the hint names its
        // blocker.
        QVERIFY(f.board->dragState().drag);
        QCOMPARE(f.board->dragState().drag->task, *f.project().graph.task(5));
        QCOMPARE(f.board->dragState().drag->projectID, f.project().id);
        QCOMPARE(f.board->dragState().drag->fileURL, f.store.fileURL());
        QCOMPARE(f.board->hintView()->text(), QStringLiteral("Blocked by “Remove Old Cabinets”"));
    }

    // Every menu has Edit and Focus, then the moves allowed from the card's status, then Delete
    // after a separator. A Done task offers Ready and In Progress.
    void contextMenu_offersAllowedMoves_data()
    {
        QTest::addColumn<TaskID>("id");
        QTest::addColumn<QStringList>("entries");
        const QString edit = QStringLiteral("Edit…");
        const QString focus = QStringLiteral("Focus on Task");
        const QString remove = QStringLiteral("Delete Task…");
        const QString line = QStringLiteral("-");
        QTest::newRow("Ready") << TaskID(3) << QStringList{edit,
                                                           focus,
                                                           QStringLiteral("Move to In Progress"),
                                                           QStringLiteral("Move to Done"),
                                                           line,
                                                           remove};
        QTest::newRow("Blocked") << TaskID(7) << QStringList{edit,
                                                             focus,
                                                             QStringLiteral("Move to In Progress"),
                                                             QStringLiteral("Move to Done"),
                                                             line,
                                                             remove};
        QTest::newRow("Done, prerequisites done")
            << TaskID(2)
            << QStringList{edit, focus, QStringLiteral("Move to Ready"), QStringLiteral("Move to In Progress"),
                           line, remove};
    }

    void contextMenu_offersAllowedMoves()
    {
        QFETCH(TaskID, id);
        QFETCH(QStringList, entries);
        BoardFixture f;
        QStringList shown;
        // The menu runs its own event loop, so a zero-delay timer reads its entries while it is
        // open, triggers Move to In Progress and closes it. shown stays empty if no popup is
        // active.
        QTimer::singleShot(0, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (QAction *entry : menu->actions())
                shown.append(entry->isSeparator() ? QStringLiteral("-") : entry->text());
            if (QAction *chosen = menu->findChild<QAction *>(QStringLiteral("moveToInProgress")))
                chosen->trigger();
            menu->close();
        });
        BoardCardList *list = f.listOf(id);
        const QPoint at = f.titlePoint(id);
        // The context-menu event goes to the viewport at the card's title, as a right-click would.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &event);
        QCOMPARE(shown, entries);
        QCOMPARE(f.stack.undoText(), QStringLiteral("Move Task to In Progress"));
        QCOMPARE(projectOnDisk(f.store).graph.task(id)->inProgress, std::optional(true));
        QCOMPARE(f.columnOf(id), std::optional(TaskStatus::inProgress));
        QCOMPARE(f.ui.selection(), std::optional<TaskID>(id));
        // The menu's move leaves the drag state alone.
        QVERIFY(!f.board->dragState().drag);
    }

    void accessibility_cardsAreNamedWithTheirTitles()
    {
        BoardFixture f;
        BoardCardList *list = f.cards(TaskStatus::blocked);
        QAccessibleInterface *cards = QAccessible::queryAccessibleInterface(list);
        QVERIFY(cards);
        // Blocked holds three cards, named in the model's order.
        QCOMPARE(cards->childCount(), 3);
        QStringList names;
        for (int i = 0; i < cards->childCount(); ++i)
            names.append(cards->child(i)->text(QAccessible::Name));
        QCOMPARE(names, (QStringList{QStringLiteral("Install Cabinets"), QStringLiteral("Connect Appliances"),
                                     QStringLiteral("Clean the Kitchen")}));
        QAccessibleInterface *card = cards->child(1);
        QCOMPARE(card->role(), QAccessible::ListItem);
        QVERIFY(!card->state().selected);
        // The press action selects the card, as a click would.
        card->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(f.ui.selection(), std::optional<TaskID>(6));
        QVERIFY(card->state().selected);
        QCOMPARE(card->child(0)->text(QAccessible::Name), QStringLiteral("Completed — Connect Appliances"));
        QAccessibleInterface *heading = QAccessible::queryAccessibleInterface(f.column(TaskStatus::blocked)->heading());
        QCOMPARE(heading->role(), QAccessible::Heading);
        QCOMPARE(heading->text(QAccessible::Name), QStringLiteral("Blocked, 3"));
    }

    // Spies on each column model's reset, because edits must update rows in place and never reset
    // a model.
    void edits_updateOnlyTheCardsTheyTouch()
    {
        BoardFixture f;
        QList<QSignalSpy *> resets;
        for (BoardColumn *column : f.board->columns())
            resets.append(new QSignalSpy(column->cardModel(), &QAbstractItemModel::modelReset));
        // Changing the selection must not bump the presentation's generation.
        const quint64 generation = f.presentation.generation();
        f.ui.setSelection(5);
        f.ui.setSelection(6);
        QCOMPARE(f.presentation.generation(), generation);

        // Renaming task 3 updates its own card and the Waiting for text on card 5, which depends
        // on it.
        f.store.updateTask(3, QStringLiteral("Edit Task"),
                           [](TaskItem &task) { task.title = QStringLiteral("Take Out Old Cabinets"); });
        const BoardCardModel *blocked = f.column(TaskStatus::blocked)->cardModel();
        QCOMPARE(blocked->card(blocked->rowOf(5)).waitingFor, QStringLiteral("Waiting for: Take Out Old Cabinets"));
        QCOMPARE(f.column(TaskStatus::ready)->cardModel()->card(0).task.title, QStringLiteral("Take Out Old Cabinets"));
        // A move between columns, through the workspace.
        QVERIFY(f.store.moveTask(*f.project().graph.task(4), f.project().id, TaskStatus::done));
        // Marking 4 done moves it into Done and lets 6 become Ready, still without a reset.
        QCOMPARE(f.idsIn(TaskStatus::done), (QList<TaskID>{1, 2, 4}));
        QCOMPARE(f.idsIn(TaskStatus::ready), (QList<TaskID>{3, 6}));
        QCOMPARE(f.column(TaskStatus::ready)->heading()->count(), 2);
        for (QSignalSpy *spy : std::as_const(resets))
            QCOMPARE(spy->count(), 0);
        // The spies were allocated on the heap, so they are freed here.
        qDeleteAll(resets);
    }

    void longColumn_measuresCardsInViewFirst_data()
    {
        QTest::addColumn<double>("scrolledTo");
        QTest::newRow("top") << 0.0;
        QTest::newRow("middle") << 0.5;
        QTest::newRow("end") << 1.0;
    }

    // A long column shows before every card is measured: the cards in view are measured before
    // they are drawn or hit, the rest in idle moments, without moving what is in view.
    void longColumn_measuresCardsInViewFirst()
    {
        QFETCH(double, scrolledTo);
        BoardFixture f;
        // Ready cards of differing heights: every third one wraps its title and has a note.
        const bool added = f.store.modify(QStringLiteral("Add Tasks"), [](Graph &graph) {
            // 600 new tasks with IDs 100–699 and no links, all Ready. With 3 and 4 they make 602
            // cards, and the 200 IDs divisible by 3 get the long title and a note.
            for (TaskID id = 100; id < 700; ++id) {
                TaskItem task;
                task.id = id;
                task.color = QStringLiteral("#4A90D9");
                task.x = double(id % 30) * 240;
                task.y = double(id / 30) * 120;
                if (id % 3) {
                    task.title = QStringLiteral("Task %1").arg(id);
                } else {
                    task.title = QStringLiteral("A task whose title is long enough to wrap onto a second line and "
                                                "a third one in a column %1")
                                     .arg(id);
                    task.note = QStringLiteral("A note");
                }
                graph.tasks.append(task);
            }
        });
        QVERIFY2(added, qPrintable(f.store.error().value_or(QString())));
        BoardCardList *list = f.cards(TaskStatus::ready);
        const BoardCardModel *model = list->cardModel();
        QCOMPARE(model->rowCount(), 602);
        // The scroll bar comes in a posted event, and narrows the cards.
        QCoreApplication::sendPostedEvents();
        // A row's measured height from the delegate's sizeHint, which each laid-out rect must
        // equal.
        const auto measured = [&](int row) { return list->cardDelegate()->sizeHint({}, model->index(row)).height(); };
        // From the first visible card to the bottom of the viewport, each rect has its measured
        // height and starts one pixel below the previous card's bottom, so there are no gaps or
        // overlaps.
        const auto checkCardsInView = [&] {
            const int first = list->indexAt(QPoint(1, 0)).row();
            QVERIFY(first >= 0);
            for (int row = first; row < model->rowCount(); ++row) {
                const QRect item = list->visualRect(model->index(row));
                if (item.top() >= list->viewport()->height())
                    break;
                QCOMPARE(item.height(), measured(row));
                if (row > first)
                    QCOMPARE(item.top(), list->visualRect(model->index(row - 1)).bottom() + 1);
            }
        };
        QScrollBar *bar = list->verticalScrollBar();
        // Scrolls to the fraction under test, then repaints so the cards in view get measured.
        bar->setValue(int(bar->maximum() * scrolledTo));
        list->viewport()->repaint();
        checkCardsInView();
        // A click on a tall card in view selects that card.
        int tall = list->indexAt(QPoint(1, list->viewport()->height() / 2)).row();
        // Walks up to the nearest card whose ID is a multiple of 3, a tall one.
        while (model->card(tall).task.id % 3)
            --tall;
        const TaskID id = model->card(tall).task.id;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, f.titlePoint(id));
        QCOMPARE(f.ui.selection(), std::optional<TaskID>(id));

        // Records the top card and its position before idle measuring has finished.
        const QModelIndex top = list->indexAt(QPoint(1, 0));
        const int topY = list->visualRect(top).top();
        // The full content height: the top margin plus every measured card height.
        const auto contentHeight = [&] {
            int content = BoardCardDelegate::margin;
            for (int row = 0; row < model->rowCount(); ++row)
                content += measured(row);
            return content;
        };
        // Waits until the scroll range equals content height minus viewport height, which means
        // every card has been measured; the top card must not have moved meanwhile.
        QTRY_COMPARE(bar->maximum(), contentHeight() - list->viewport()->height());
        QCOMPARE(list->visualRect(top).top(), topY);
        checkCardsInView();
    }

    void screenshots_darkPalette()
    {
        CORVANE_SCREENSHOTS_ONLY();
        BoardFixture f;
        // A long note on task 4 and a selection on 3 give the dark pictures wrapped text and a
        // highlight.
        f.store.updateTask(4, QStringLiteral("Edit Task"), [](TaskItem &task) {
            task.note = QStringLiteral("Call the electrician about the new outlets by the window and the island.");
        });
        f.ui.setSelection(3);
        PaletteScope dark(darkPalette());
        f.screenshot(QStringLiteral("board-tracking-on-dark"));
        f.ui.setProgressEnabled(false);
        f.screenshot(QStringLiteral("board-tracking-off-dark"));
    }
};

QTEST_MAIN(BoardTest)
#include "tst_board.moc"
