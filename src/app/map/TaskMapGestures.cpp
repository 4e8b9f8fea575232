/*
 * Handles the pointer on the Map. A left press records a Press with the zone it hit. Moves past a
 * threshold turn it into a Gesture, either moving a card or dragging a link; otherwise moves only
 * track the hovered card. Release either commits the gesture through move or connectTasks, or acts
 * on the zone as a click. While a card is moved it sits at a provisional origin and the drag
 * layers are on, until endGesture puts back the stored state.
 */
#include "app/common/Symbols.h"
#include "app/map/MapAccessible.h"
#include "app/map/MapArrowItem.h"
#include "app/map/MapCardItem.h"
#include "app/map/MapHandleItem.h"
#include "app/map/MapLinkItem.h"
#include "app/map/MapStyle.h"
#include "app/map/TaskMap.h"
#include "commands/LumoActions.h"
#include "commands/MapNavigation.h"
#include "commands/WindowPresentation.h"
#include "workspace/Workspace.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QGraphicsScene>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

// Straight-line distance in scene units, compared against the move and link thresholds.
qreal distance(const QPointF &a, const QPointF &b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

// Keeps each coordinate at least MapMetrics::minimumOrigin, so a card dragged or added past the
// top or left edge stops there instead of leaving the canvas.
QPointF clampedOrigin(const QPointF &point)
{
    return QPointF(std::max(point.x(), MapMetrics::minimumOrigin), std::max(point.y(), MapMetrics::minimumOrigin));
}

} // namespace

// Items come topmost first, and the first card or handle decides. A handle answers for the card it
// belongs to and sets onHandle. Items of any other type are passed over, so a card beneath them is
// still found.
MapCardItem *TaskMap::cardAt(const QPointF &scenePoint, bool *onHandle) const
{
    const QList<QGraphicsItem *> found = m_scene->items(scenePoint, Qt::IntersectsItemShape, Qt::DescendingOrder);
    for (QGraphicsItem *item : found) {
        if (item->type() == MapCardItem::Type) {
            if (onHandle)
                *onHandle = false;
            return static_cast<MapCardItem *>(item);
        }
        if (item->type() == MapHandleItem::Type) {
            if (onHandle)
                *onHandle = true;
            return static_cast<MapHandleItem *>(item)->card();
        }
    }
    return nullptr;
}

std::optional<TaskID> TaskMap::dropTargetAt(const QPointF &scenePoint, TaskID source) const
{
    // The selected card first, then the topmost card in list order.
    if (m_selected && *m_selected != source && frame(*m_selected).contains(scenePoint))
        return m_selected;
    // Among the cards whose frame holds the point, the one latest in the graph's list wins, not
    // the topmost one. For example, overlapping cards at indices 2 and 5 give the one at 5.
    // Checking frame matters because a card's frame can differ from its item while it is moved. A
    // card whose indexOf is -1 never beats the starting bestIndex.
    const Graph &graph = presentation().graph();
    std::optional<TaskID> best;
    qsizetype bestIndex = -1;
    const QList<QGraphicsItem *> found = m_scene->items(scenePoint, Qt::IntersectsItemShape, Qt::DescendingOrder);
    for (QGraphicsItem *item : found) {
        if (item->type() != MapCardItem::Type)
            continue;
        const TaskID id = static_cast<MapCardItem *>(item)->id();
        if (id == source || !frame(id).contains(scenePoint))
            continue;
        const qsizetype index = graph.indexOf(id);
        if (index > bestIndex) {
            bestIndex = index;
            best = id;
        }
    }
    return best;
}

// Setting the same task again does nothing. Otherwise both the old and the new task get their
// opacity refreshed.
void TaskMap::setHovered(std::optional<TaskID> id)
{
    if (m_hovered == id)
        return;
    const std::optional<TaskID> previous = m_hovered;
    m_hovered = id;
    for (const std::optional<TaskID> &changed : {previous, id}) {
        if (changed)
            refreshOpacity(*changed);
    }
}

// The highlight is recomputed from both selection and target, so clearing the target keeps a
// selected card highlighted.
void TaskMap::setDropTarget(std::optional<TaskID> id)
{
    if (m_dropTarget == id)
        return;
    const std::optional<TaskID> previous = m_dropTarget;
    m_dropTarget = id;
    for (const std::optional<TaskID> &changed : {previous, id}) {
        if (!changed)
            continue;
        if (MapCardItem *item = m_cards.value(*changed))
            item->setHighlighted(m_selected == *changed || m_dropTarget == *changed);
        refreshOpacity(*changed);
    }
}

// The press is always dropped. The gesture is copied and cleared first, so that refreshZ and
// refreshOpacity below run with no gesture in progress.
void TaskMap::endGesture()
{
    m_press.reset();
    if (!m_gesture)
        return;
    const Gesture ended = *m_gesture;
    m_gesture.reset();
    endDragLayers();
    if (MapCardItem *item = m_cards.value(ended.id)) {
        if (ended.kind == Gesture::Kind::link)
            item->handle()->setDragging(false);
        refreshZ(ended.id);
    }
    m_linkItem->setVisible(false);
    setDropTarget(std::nullopt);
    refreshOpacity(ended.id);
    if (ended.kind == Gesture::Kind::move) {
        // Back to the stored place until the model says otherwise.
        refreshCard(ended.id);
        refreshArrowsOf(ended.id, true);
        updateSceneRect();
    }
}

void TaskMap::mousePressEvent(QMouseEvent *event)
{
    // Other buttons, and presses during a gesture, are swallowed without starting a new press.
    if (event->button() != Qt::LeftButton || m_gesture) {
        event->accept();
        return;
    }
    const QPointF point = mapToScene(event->position().toPoint());
    m_cursor = point;
    m_press = std::make_unique<Press>();
    m_press->scenePoint = point;
    bool onHandle = false;
    if (MapCardItem *item = cardAt(point, &onHandle)) {
        m_press->id = item->id();
        m_press->origin = item->pos();
        // The checkbox zone is the checkbox grown by 3 units on every side. A press that misses
        // every card keeps the canvas zone and id 0.
        if (onHandle)
            m_press->zone = Press::Zone::handle;
        else if (item->checkboxRect().adjusted(-3, -3, 3, 3).contains(item->mapFromScene(point)))
            m_press->zone = Press::Zone::checkbox;
        else
            m_press->zone = Press::Zone::body;
    }
    event->accept();
}

void TaskMap::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF point = mapToScene(event->position().toPoint());
    m_cursor = point;
    event->accept();
    // Only a body press can start a move, and only a handle press can start a link. Checkbox and
    // canvas presses stay clicks however far the pointer travels.
    if (m_press && !m_gesture && event->buttons() & Qt::LeftButton) {
        const qreal moved = distance(point, m_press->scenePoint);
        if (m_press->zone == Press::Zone::body && moved >= MapMetrics::moveThreshold) {
            m_gesture = std::make_unique<Gesture>(Gesture{Gesture::Kind::move, m_press->id, m_press->origin});
            refreshZ(m_press->id);
            refreshOpacity(m_press->id);
            startDragLayers(m_press->id);
        } else if (m_press->zone == Press::Zone::handle && moved >= MapMetrics::linkThreshold) {
            m_gesture = std::make_unique<Gesture>(Gesture{Gesture::Kind::link, m_press->id, point});
            if (MapCardItem *item = m_cards.value(m_press->id))
                item->handle()->setDragging(true);
            refreshOpacity(m_press->id);
            m_linkItem->setVisible(true);
        }
    }
    if (!m_gesture) {
        const MapCardItem *item = cardAt(point);
        setHovered(item ? std::optional(item->id()) : std::nullopt);
        return;
    }
    if (m_gesture->kind == Gesture::Kind::move) {
        // The pointer's offset from the press is added to the stored origin. For example, origin
        // (100,80), press at (130,90) and pointer at (180,60) give (150,50), before clamping.
        const QPointF origin = clampedOrigin(m_press->origin + (point - m_press->scenePoint));
        m_gesture->point = origin;
        if (MapCardItem *item = m_cards.value(m_gesture->id)) {
            item->setPos(origin);
            refreshArrowsOf(m_gesture->id, true);
        }
        const qreal right = origin.x() + MapMetrics::cardSize.width() + MapMetrics::canvasMarginRight;
        const qreal bottom = origin.y() + MapMetrics::cardSize.height() + MapMetrics::canvasMarginBottom;
        // The scene only grows during a move. It grows to fit the card plus margins, so scrolling
        // can follow the card; endGesture recomputes the rect afterwards.
        if (right > sceneRect().width() || bottom > sceneRect().height())
            setSceneRect(0, 0, std::max(right, sceneRect().width()), std::max(bottom, sceneRect().height()));
        return;
    }
    // For a link, the point is the pointer itself. The drop target and the preview arrow follow
    // it.
    m_gesture->point = point;
    setDropTarget(dropTargetAt(point, m_gesture->id));
    m_linkItem->setArrow(draggedLink(frame(m_gesture->id), point, vertical()), m_style->accent);
}

void TaskMap::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() != Qt::LeftButton || !m_press)
        return;
    const Press press = *m_press;
    const QPointF point = mapToScene(event->position().toPoint());
    if (m_gesture) {
        const Gesture gesture = *m_gesture;
        // The target is read before endGesture, because ending the gesture clears it.
        const std::optional<TaskID> target = m_dropTarget;
        m_press.reset();
        if (gesture.kind == Gesture::Kind::move) {
            select(gesture.id);
            setFocus(Qt::MouseFocusReason);
            // Saved while the card still stands at its provisional place; ending the gesture then
            // puts it where the project says, which is the old place if the save failed.
            move(gesture.id, gesture.point);
            endGesture();
        } else {
            endGesture();
            if (target)
                connectTasks(gesture.id, *target);
        }
        return;
    }
    // No gesture started, so the press is a click, acted on by the zone it began in.
    m_press.reset();
    switch (press.zone) {
    case Press::Zone::canvas:
        m_windowState.setSelection(std::nullopt);
        setFocus(Qt::MouseFocusReason);
        break;
    case Press::Zone::body:
        select(press.id);
        setFocus(Qt::MouseFocusReason);
        break;
    case Press::Zone::checkbox:
        // The toggle happens only if the release is still on the grown checkbox, so sliding off it
        // cancels.
        if (MapCardItem *item = m_cards.value(press.id);
            item && item->checkboxRect().adjusted(-3, -3, 3, 3).contains(item->mapFromScene(point)))
            toggle(press.id);
        break;
    case Press::Zone::handle:
        break;
    }
}

void TaskMap::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() != Qt::LeftButton || m_gesture)
        return;
    const QPointF point = mapToScene(event->position().toPoint());
    bool onHandle = false;
    MapCardItem *item = cardAt(point, &onHandle);
    // A double click on the empty canvas adds a task whose card is centred on the pointer, clamped
    // like a move.
    if (!item) {
        m_press.reset();
        const QSizeF half = MapMetrics::cardSize / 2;
        addAt(clampedOrigin(point - QPointF(half.width(), half.height())));
        return;
    }
    // A second click on the checkbox is a second toggle; a handle ignores it.
    if (!onHandle && item->checkboxRect().adjusted(-3, -3, 3, 3).contains(item->mapFromScene(point))) {
        mousePressEvent(event);
        return;
    }
    // A double click on the body edits the task. On the handle it only drops the pending press.
    m_press.reset();
    if (!onHandle)
        edit(item->id());
}

void TaskMap::leaveEvent(QEvent *event)
{
    // During a gesture the hovered card is kept even when the pointer leaves the view.
    if (!m_gesture)
        setHovered(std::nullopt);
    QGraphicsView::leaveEvent(event);
}

} // namespace corvane
