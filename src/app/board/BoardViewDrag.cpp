/*
 * Runs card drags between columns and the hint about blocked tasks. beginDrag records the drag in
 * the shared BoardDragState, starts a hint with its own id together with the hint timer, and
 * returns the payload; each column callback builds a BoardDrop for its status over the current
 * graph and that same state, then refreshes the outlines and emits dragStateChanged. A drop passes
 * its bytes to completeDrop through a queued call, and clearDrag resets the drag, the hovered
 * column and the hint together.
 */
#include "app/board/BoardCardDelegate.h"
#include "app/board/BoardCardList.h"
#include "app/board/BoardColumn.h"
#include "app/board/BoardView.h"
#include "app/common/Symbols.h"
#include "commands/LumoActions.h"
#include "commands/WindowPresentation.h"
#include "workspace/Workspace.h"

#include <QDrag>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTextLayout>
#include <QVariantAnimation>

#include <algorithm>

// Dragging cards between the columns, and the hint that says why a task is blocked.

namespace corvane {

BoardDrop BoardView::dropFor(TaskStatus status)
{
    // A new BoardDrop for every call: it reads the latest graph and works on m_state, which is
    // what carries the drag between calls; its move callback hands the recorded drag to
    // moveOnBoard.
    return BoardDrop(status, m_presentation.current().graph(), m_state,
                     [this](const BoardDrag &drag, TaskStatus to) { return actions().moveOnBoard(drag, to); });
}

std::unique_ptr<BoardDragData> BoardView::beginDrag(TaskID id)
{
    // Without tracking no card can be dragged.
    if (!m_progressEnabled)
        return nullptr;
    const TaskItem *task = m_presentation.current().graph().task(id);
    if (!task)
        return nullptr;
    // The drag carries the workspace id, the file URL, a copy of the task as it is now and a new
    // unique id.
    const BoardDrag drag{m_workspace.currentOrEmpty().id, m_presentation.fileURL(), *task, QUuid::createUuid()};
    m_state.drag = drag;
    m_state.hovered.reset();
    // The hint gets its own id, which the timeout later compares so an earlier timer can't end a
    // newer hint.
    m_hint = Hint{QUuid::createUuid(), id};
    // Each new hint restarts the wait.
    m_timedHint = m_hint->id;
    m_hintTimer.start();
    updateOutlines();
    updateHint();
    Q_EMIT dragStateChanged();
    return std::make_unique<BoardDragData>(drag);
}

void BoardView::dragCard(TaskID id, BoardCardList *source)
{
    std::unique_ptr<BoardDragData> item = beginDrag(id);
    if (!item)
        return;
    auto *drag = new QDrag(source);
    // release hands the payload to QDrag, which takes ownership of its mime data.
    drag->setMimeData(item.release());
    const int row = source->cardModel()->rowOf(id);
    if (row >= 0) {
        const QModelIndex index = source->cardModel()->index(row);
        const QPixmap picture = source->cardDelegate()->cardPixmap(index, devicePixelRatioF());
        if (!picture.isNull()) {
            drag->setPixmap(picture);
            const QPoint card = source->cardRect(id).topLeft();
            // The hot spot is the cursor's offset from the card's top-left, so the picture stays
            // where the card was grabbed.
            drag->setHotSpot(source->viewport()->mapFromGlobal(QCursor::pos()) - card);
        }
    }
    // The move, if any, runs from the drop's completion; nothing is removed when the drag ends.
    drag->exec(Qt::MoveAction, Qt::MoveAction);
}

bool BoardView::dragEntered(BoardColumn *target, const QMimeData *item)
{
    BoardDrop drop = dropFor(target->status());
    // Refused with tracking off or when the item doesn't validate for this drop; entered then
    // isn't called.
    if (!m_progressEnabled || !drop.validate(item))
        return false;
    drop.entered();
    updateOutlines();
    Q_EMIT dragStateChanged();
    return true;
}

Qt::DropAction BoardView::dragMoved(BoardColumn *target)
{
    // Tells the platform which action the drop allows at this moment.
    return dropFor(target->status()).updated();
}

void BoardView::dragLeft(BoardColumn *target)
{
    dropFor(target->status()).exited();
    updateOutlines();
    Q_EMIT dragStateChanged();
}

bool BoardView::dropped(BoardColumn *target, const QMimeData *item)
{
    const TaskStatus destination = target->status();
    const bool taken = dropFor(destination).perform(item, [this, destination](const QByteArray &bytes) {
        // The bytes may arrive on another thread with other platforms' drops: the move is made on
        // this one, once the event that brought them is done.
        QMetaObject::invokeMethod(
            this, [this, destination, bytes] { completeDrop(destination, bytes); }, Qt::QueuedConnection);
    });
    // Outlines and the signal are refreshed whether or not the drop was taken.
    updateOutlines();
    Q_EMIT dragStateChanged();
    return taken;
}

void BoardView::completeDrop(TaskStatus destination, const QByteArray &bytes)
{
    // Runs from the queued call; complete makes the move through the callback dropFor gives it.
    dropFor(destination).complete(bytes);
    updateOutlines();
    Q_EMIT dragStateChanged();
}

void BoardView::clearDrag()
{
    // Read before the reset so the signal fires only when something was actually cleared.
    const bool hadState = m_state.drag || m_state.hovered || m_hint || !m_hintView->isHidden();
    m_state = {};
    m_hint.reset();
    m_hintTimer.stop();
    m_hintView->hideNow();
    updateOutlines();
    if (hadState)
        Q_EMIT dragStateChanged();
}

void BoardView::updateOutlines()
{
    for (BoardColumn *candidate : std::as_const(m_columns))
        candidate->setOutlined(m_progressEnabled && m_state.drag && m_state.hovered == candidate->status() &&
                               dropFor(candidate->status()).outlined());
}

void BoardView::updateHint()
{
    // No hint gives no text; otherwise the presentation decides the text for the task.
    const std::optional<QString> text =
        m_hint ? m_presentation.current().boardDragHint(m_hint->taskID) : std::optional<QString>();
    // A note already fading is left alone so the fade can finish.
    if (text)
        m_hintView->showText(*text);
    else if (!m_hintView->isFading())
        m_hintView->hideNow();
}

void BoardView::hintTimedOut()
{
    // Ignores a timeout when no hint remains or when a newer hint has replaced the one that
    // started the timer; only the hint ends, the drag stays.
    if (!m_hint || m_hint->id != m_timedHint)
        return;
    m_hint.reset();
    m_hintView->fadeOut();
    Q_EMIT dragStateChanged();
}

} // namespace corvane
