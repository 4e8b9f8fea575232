#include "app/map/TaskMap.h"

#include "app/common/Symbols.h"
#include "app/map/MapAccessible.h"
#include "app/map/MapItems.h"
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

// A left-button press, waiting to become a click or a gesture.
struct TaskMap::Press {
    enum class Part { canvas, body, checkbox, handle };
    Part part = Part::canvas;
    TaskID id = 0;
    QPointF scenePoint;
    QPointF origin; // the card's stored origin
};

// A card being moved, or a link being dragged from a card's handle.
struct TaskMap::Gesture {
    enum class Kind { move, link };
    Kind kind = Kind::move;
    TaskID id = 0;
    QPointF point; // the provisional origin, or the pointer
};

namespace {

qreal distance(const QPointF &a, const QPointF &b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

QPointF clampedOrigin(const QPointF &point)
{
    return QPointF(std::max(point.x(), MapMetrics::minimumOrigin), std::max(point.y(), MapMetrics::minimumOrigin));
}

} // namespace

TaskMap::TaskMap(Workspace &store, WindowState &ui, ActionEnvironment &environment, WindowPresentation &presentation,
                 QWidget *parent)
    : QGraphicsView(parent), m_store(store), m_ui(ui), m_environment(environment), m_presentation(presentation),
      m_style(std::make_unique<MapStyle>(palette())), m_scene(new QGraphicsScene(this)),
      m_fade(new QVariantAnimation(this))
{
    installMapAccessibility();
    setObjectName(QStringLiteral("taskMap"));
    setAccessibleName(title(Mode::map));
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    setViewportUpdateMode(QGraphicsView::MinimalViewportUpdate);
    setOptimizationFlags(QGraphicsView::DontAdjustForAntialiasing);
    setMouseTracking(true);
    setScene(m_scene);
    m_scene->setItemIndexMethod(QGraphicsScene::BspTreeIndex);
    // The depth Qt picks for tens of thousands of items (about 15) files every arrow that crosses
    // the map into thousands of leaves: building the index took most of a second at 10,000 tasks.
    // 256 leaves build in a tenth of that and answer a view's or a card's query as fast.
    m_scene->setBspTreeDepth(8);

    m_linkItem = new MapLinkItem;
    m_linkItem->setVisible(false);
    m_scene->addItem(m_linkItem);

    m_fade->setDuration(150);
    m_fade->setEasingCurve(QEasingCurve::InOutQuad);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        const qreal t = value.toReal();
        for (auto it = m_fading.cbegin(); it != m_fading.cend(); ++it) {
            if (MapCardItem *item = m_cards.value(it.key()))
                item->setOpacity(it->from + (it->to - it->from) * t);
        }
    });
    connect(m_fade, &QVariantAnimation::finished, this, [this] {
        for (auto it = m_fading.cbegin(); it != m_fading.cend(); ++it) {
            if (MapCardItem *item = m_cards.value(it.key()))
                item->setOpacity(it->to);
        }
        m_fading.clear();
    });

    m_selected = m_ui.selection();
    m_linkedHighlight = m_ui.linkedHighlight();
    syncAll();
    connect(&m_presentation, &WindowPresentation::changed, this, &TaskMap::presentationChanged);
    connect(&m_ui, &WindowState::changed, this, &TaskMap::windowStateChanged);
}

TaskMap::~TaskMap()
{
    for (QAccessible::Id id : std::as_const(m_accessibleCards))
        QAccessible::deleteAccessibleInterface(id);
    // Items draw with the style: they go before it does.
    m_scene->clear();
}

bool TaskMap::reducesMotion()
{
    const QByteArray asked = qgetenv("CORVANE_REDUCE_MOTION");
    if (!asked.isEmpty())
        return asked != "0";
    // Desktops that turn animations off tell the widget style, which then animates for 0 ms.
    return QApplication::style()->styleHint(QStyle::SH_Widget_Animation_Duration) <= 0;
}

LumoActions TaskMap::actions() const
{
    return LumoActions(m_store, m_ui, m_environment);
}

const TaskPresentation &TaskMap::presentation() const
{
    return m_presentation.current();
}

bool TaskMap::vertical() const
{
    return m_presentation.project().vertical;
}

const QList<TaskItem> &TaskMap::tasks() const
{
    return presentation().graph().tasks;
}

std::optional<TaskID> TaskMap::selection() const
{
    return m_ui.selection();
}

QRectF TaskMap::frame(TaskID id) const
{
    const MapCardItem *item = m_cards.value(id);
    return item ? item->frame() : QRectF();
}

QRectF TaskMap::visibleRect() const
{
    return QRectF(mapToScene(QPoint(0, 0)), QSizeF(viewport()->size()));
}

std::optional<TaskID> TaskMap::linkSource() const
{
    if (m_gesture && m_gesture->kind == Gesture::Kind::link)
        return m_gesture->id;
    return std::nullopt;
}

std::optional<TaskID> TaskMap::movingTask() const
{
    if (m_gesture && m_gesture->kind == Gesture::Kind::move)
        return m_gesture->id;
    return std::nullopt;
}

// Handlers

void TaskMap::select(TaskID id)
{
    m_ui.setSelection(id);
}

void TaskMap::toggle(TaskID id)
{
    m_store.toggle(id);
}

void TaskMap::edit(TaskID id)
{
    m_ui.edit(id);
}

void TaskMap::move(TaskID id, const QPointF &origin)
{
    m_store.updateTask(id, tr("Move Task"), [origin](TaskItem &task) {
        task.x = origin.x();
        task.y = origin.y();
    });
}

void TaskMap::connectTasks(TaskID from, TaskID to)
{
    m_store.connect(from, to);
}

void TaskMap::requestDependencyRemoval(const Dependency &link)
{
    actions().requestDependencyRemoval(link);
}

void TaskMap::addAt(const QPointF &origin)
{
    m_ui.setEditor(Editor::newTask(MapPoint{origin.x(), origin.y()}));
}

void TaskMap::requestDeletion(TaskID id)
{
    actions().requestTaskDeletion(id);
}

// Following the presentation

void TaskMap::presentationChanged(const PresentationChange &change)
{
    if (change.needsFullUpdate()) {
        if (change.documentChanged)
            endGesture();
        syncAll();
        return;
    }
    const Graph &graph = presentation().graph();
    if (change.graph) {
        const GraphDiff &diff = *change.graph;
        for (const Dependency &link : diff.removedLinks)
            removeArrow(link);
        for (TaskID id : diff.removedTasks)
            removeCard(id);
        bool appendedOnly = true;
        for (TaskID id : diff.addedTasks) {
            const qsizetype index = graph.indexOf(id);
            if (index < 0)
                continue;
            addCard(graph.tasks[index]);
            appendedOnly = appendedOnly && index >= graph.tasks.size() - diff.addedTasks.size();
        }
        for (const Dependency &link : diff.addedLinks)
            addArrow(link);
        const QSet<TaskID> affected = change.affectedTasks(graph);
        for (TaskID id : affected)
            refreshCard(id);
        for (TaskID id : diff.changedTasks)
            refreshArrowsOf(id, true);
        if (diff.taskOrderChanged || !appendedOnly)
            restackCards();
        if (!diff.addedTasks.isEmpty() || !diff.removedTasks.isEmpty() || !diff.changedTasks.isEmpty())
            updateSceneRect();
    }
    if (change.filterChanged) {
        for (auto it = m_cards.cbegin(); it != m_cards.cend(); ++it)
            refreshOpacity(it.key());
        for (MapArrowItem *item : std::as_const(m_arrows))
            refreshArrow(item, false);
    }
    if (change.verticalChanged) {
        const bool isVertical = vertical();
        for (MapCardItem *item : std::as_const(m_cards))
            item->setVertical(isVertical);
        for (MapArrowItem *item : std::as_const(m_arrows))
            refreshArrow(item, true);
    }
    if (m_gesture && !m_cards.contains(m_gesture->id))
        endGesture();
    reveal();
}

void TaskMap::syncAll()
{
    const Graph &graph = presentation().graph();
    QSet<TaskID> present;
    present.reserve(graph.tasks.size());
    for (const TaskItem &task : graph.tasks)
        present.insert(task.id);
    const QList<TaskID> shown = m_cards.keys();
    for (TaskID id : shown) {
        if (!present.contains(id))
            removeCard(id);
    }
    for (const TaskItem &task : graph.tasks) {
        if (!m_cards.contains(task.id))
            addCard(task);
        else
            refreshCard(task.id);
    }
    const QSet<Dependency> links(graph.links.cbegin(), graph.links.cend());
    const QList<Dependency> drawn = m_arrows.keys();
    for (const Dependency &link : drawn) {
        if (!links.contains(link))
            removeArrow(link);
    }
    const bool isVertical = vertical();
    for (MapCardItem *item : std::as_const(m_cards))
        item->setVertical(isVertical);
    for (const Dependency &link : graph.links) {
        if (MapArrowItem *item = m_arrows.value(link))
            refreshArrow(item, true);
        else
            addArrow(link);
    }
    restackCards();
    updateSceneRect();
    reveal();
}

void TaskMap::addCard(const TaskItem &task)
{
    if (m_cards.contains(task.id))
        return;
    auto *item = new MapCardItem(task.id, m_style.get());
    item->setVertical(vertical());
    item->setContent(task, presentation().status(task));
    item->setPos(task.x, task.y);
    m_cards.insert(task.id, item);
    m_stackOrder.append(task.id);
    m_scene->addItem(item);
    item->setHighlighted(m_selected == task.id || m_dropTarget == task.id);
    item->setLinkedHighlight(m_linkedHighlight == task.id);
    item->setOpacity(presentation().opacity(task, emphasized(task.id)));
    refreshZ(task.id);
}

void TaskMap::removeCard(TaskID id)
{
    MapCardItem *item = m_cards.take(id);
    if (!item)
        return;
    const QList<MapArrowItem *> attached = m_arrowsOf.value(id);
    for (MapArrowItem *arrowItem : attached)
        removeArrow(arrowItem->link());
    m_arrowsOf.remove(id);
    m_stackOrder.removeOne(id);
    m_fading.remove(id);
    if (m_hovered == id)
        m_hovered.reset();
    if (m_dropTarget == id)
        m_dropTarget.reset();
    if (const QAccessible::Id accessible = m_accessibleCards.take(id))
        QAccessible::deleteAccessibleInterface(accessible);
    delete item;
}

void TaskMap::refreshCard(TaskID id)
{
    MapCardItem *item = m_cards.value(id);
    const TaskItem *task = presentation().graph().task(id);
    if (!item || !task)
        return;
    item->setContent(*task, presentation().status(*task));
    if (!(m_gesture && m_gesture->kind == Gesture::Kind::move && m_gesture->id == id)) {
        const QPointF stored(task->x, task->y);
        if (item->pos() != stored)
            item->setPos(stored);
    }
    refreshOpacity(id);
}

void TaskMap::addArrow(const Dependency &link)
{
    if (m_arrows.contains(link) || !m_cards.contains(link.from) || !m_cards.contains(link.to))
        return;
    auto *item = new MapArrowItem(link);
    m_arrows.insert(link, item);
    m_arrowsOf[link.from].append(item);
    if (link.to != link.from)
        m_arrowsOf[link.to].append(item);
    refreshArrow(item, true);
    m_scene->addItem(item);
}

void TaskMap::removeArrow(const Dependency &link)
{
    MapArrowItem *item = m_arrows.take(link);
    if (!item)
        return;
    for (TaskID end : {link.from, link.to}) {
        auto attached = m_arrowsOf.find(end);
        if (attached != m_arrowsOf.end()) {
            attached->removeOne(item);
            if (attached->isEmpty())
                m_arrowsOf.erase(attached);
        }
    }
    delete item;
}

void TaskMap::refreshArrowsOf(TaskID id, bool geometry)
{
    const auto attached = m_arrowsOf.constFind(id);
    if (attached == m_arrowsOf.cend())
        return;
    for (MapArrowItem *item : *attached)
        refreshArrow(item, geometry);
}

void TaskMap::refreshArrow(MapArrowItem *item, bool geometry)
{
    if (geometry)
        item->setArrow(linkArrow(frame(item->link().from), frame(item->link().to), vertical()));
    item->setColor(arrowColor(item->link()));
}

QColor TaskMap::arrowColor(const Dependency &link) const
{
    if (m_selected && (*m_selected == link.from || *m_selected == link.to))
        return m_style->accent;
    QColor color = m_style->secondaryText;
    const TaskPresentation &shown = presentation();
    qreal strength = 0.75;
    if (shown.filter())
        strength = shown.matches(link.from) || shown.matches(link.to) ? 1.0 : 0.35;
    color.setAlphaF(float(color.alphaF() * strength));
    return color;
}

void TaskMap::restackCards()
{
    // Cards of equal depth stack in list order: the later task on top.
    const Graph &graph = presentation().graph();
    QList<TaskID> order;
    order.reserve(graph.tasks.size());
    for (const TaskItem &task : graph.tasks) {
        if (m_cards.contains(task.id) && (order.isEmpty() || order.last() != task.id))
            order.append(task.id);
    }
    // std::equal: QList's own comparison hands memcmp a null pointer for empty lists.
    if (std::equal(order.cbegin(), order.cend(), m_stackOrder.cbegin(), m_stackOrder.cend()))
        return;
    for (TaskID id : std::as_const(order))
        m_scene->removeItem(m_cards.value(id));
    for (TaskID id : std::as_const(order))
        m_scene->addItem(m_cards.value(id));
    m_stackOrder = order;
}

bool TaskMap::emphasized(TaskID id) const
{
    return m_linkedHighlight == id || m_hovered == id || m_dropTarget == id || (m_gesture && m_gesture->id == id);
}

void TaskMap::refreshOpacity(TaskID id)
{
    MapCardItem *item = m_cards.value(id);
    const TaskItem *task = item ? presentation().graph().task(id) : nullptr;
    if (!task)
        return;
    const qreal target = presentation().opacity(*task, emphasized(id));
    const auto fading = m_fading.constFind(id);
    if (fading != m_fading.cend() ? qFuzzyCompare(fading->to, target) : qFuzzyCompare(item->opacity(), target))
        return;
    if (reducesMotion() || !isVisible()) {
        m_fading.remove(id);
        item->setOpacity(target);
        return;
    }
    // Cards already fading continue from where they are, with the others, on a fresh curve.
    for (auto it = m_fading.begin(); it != m_fading.end(); ++it) {
        if (MapCardItem *other = m_cards.value(it.key()))
            it->from = other->opacity();
    }
    m_fading.insert(id, Fade{item->opacity(), target});
    m_fade->stop();
    m_fade->start();
}

void TaskMap::refreshZ(TaskID id)
{
    if (MapCardItem *item = m_cards.value(id)) {
        const bool moving = m_gesture && m_gesture->kind == Gesture::Kind::move && m_gesture->id == id;
        item->setZValue(moving ? 2 : m_selected == id ? 1 : 0);
    }
}

void TaskMap::updateSceneRect()
{
    qreal right = 0;
    qreal bottom = 0;
    for (const MapCardItem *item : std::as_const(m_cards)) {
        right = std::max(right, item->x() + MapMetrics::cardSize.width());
        bottom = std::max(bottom, item->y() + MapMetrics::cardSize.height());
    }
    m_extent = QSizeF(right + MapMetrics::canvasMarginRight, bottom + MapMetrics::canvasMarginBottom);
    const QSize view = viewport()->size();
    const QRectF rect(0, 0, std::max<qreal>(view.width(), m_extent.width()),
                      std::max<qreal>(view.height(), m_extent.height()));
    if (rect != sceneRect())
        setSceneRect(rect);
}

void TaskMap::windowStateChanged(WindowState::Fields fields)
{
    if (fields & WindowState::Field::selection && m_ui.selection() != m_selected) {
        const std::optional<TaskID> previous = m_selected;
        m_selected = m_ui.selection();
        for (const std::optional<TaskID> &id : {previous, m_selected}) {
            if (!id)
                continue;
            if (MapCardItem *item = m_cards.value(*id))
                item->setHighlighted(m_selected == *id || m_dropTarget == *id);
            refreshZ(*id);
            refreshArrowsOf(*id, false);
        }
        reveal();
        // Screen readers follow the selected card while the map has the focus.
        if (m_selected && hasFocus() && QAccessible::isActive()) {
            if (QAccessibleInterface *card = accessibleCard(*m_selected)) {
                QAccessibleEvent focus(card, QAccessible::Focus);
                QAccessible::updateAccessibility(&focus);
            }
        }
    }
    if (fields & WindowState::Field::linkedHighlight && m_ui.linkedHighlight() != m_linkedHighlight) {
        const std::optional<TaskID> previous = m_linkedHighlight;
        m_linkedHighlight = m_ui.linkedHighlight();
        for (const std::optional<TaskID> &id : {previous, m_linkedHighlight}) {
            if (!id)
                continue;
            if (MapCardItem *item = m_cards.value(*id))
                item->setLinkedHighlight(m_linkedHighlight == *id);
            refreshOpacity(*id);
        }
    }
}

void TaskMap::applyStyle()
{
    m_style = std::make_unique<MapStyle>(palette());
    for (MapCardItem *item : std::as_const(m_cards))
        item->setStyle(m_style.get());
    for (MapArrowItem *item : std::as_const(m_arrows))
        refreshArrow(item, false);
    if (m_gesture && m_gesture->kind == Gesture::Kind::link)
        m_linkItem->setArrow(m_linkItem->arrow(), m_style->accent);
    resetCachedContent();
    viewport()->update();
}

// Scrolling

void TaskMap::reveal()
{
    if (!isVisible())
        return;
    std::optional<TaskID> revealable;
    if (m_selected && m_cards.contains(*m_selected)) {
        const MapNavigation withCard({{*m_selected, frame(*m_selected)}}, {}, visibleRect());
        revealable = withCard.revealableTask(m_selected, sceneRect().size());
    }
    if (revealable == m_revealed)
        return;
    m_revealed = revealable;
    if (revealable)
        scrollToTask(*revealable);
}

void TaskMap::scrollToTask(TaskID id)
{
    const MapNavigation navigation({{id, frame(id)}}, {}, visibleRect());
    const std::optional<QPointF> target = navigation.scrollTarget(id, sceneRect().size());
    if (!target)
        return;
    horizontalScrollBar()->setValue(int(std::lround(target->x() + sceneRect().left())));
    verticalScrollBar()->setValue(int(std::lround(target->y() + sceneRect().top())));
}

// Drawing

void TaskMap::drawBackground(QPainter *painter, const QRectF &rect)
{
    painter->fillRect(rect, m_style->canvas);
    // One tiled cell: the brush is anchored at the canvas origin, so the dots move with the content.
    painter->fillRect(rect, QBrush(m_style->gridTile));
}

// Pointer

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

void TaskMap::endGesture()
{
    m_press.reset();
    if (!m_gesture)
        return;
    const Gesture ended = *m_gesture;
    m_gesture.reset();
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
        if (onHandle)
            m_press->part = Press::Part::handle;
        else if (item->checkboxRect().adjusted(-3, -3, 3, 3).contains(item->mapFromScene(point)))
            m_press->part = Press::Part::checkbox;
        else
            m_press->part = Press::Part::body;
    }
    event->accept();
}

void TaskMap::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF point = mapToScene(event->position().toPoint());
    m_cursor = point;
    event->accept();
    if (m_press && !m_gesture && event->buttons() & Qt::LeftButton) {
        const qreal moved = distance(point, m_press->scenePoint);
        if (m_press->part == Press::Part::body && moved >= MapMetrics::moveThreshold) {
            m_gesture = std::make_unique<Gesture>(Gesture{Gesture::Kind::move, m_press->id, m_press->origin});
            refreshZ(m_press->id);
            refreshOpacity(m_press->id);
        } else if (m_press->part == Press::Part::handle && moved >= MapMetrics::linkThreshold) {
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
        const QPointF origin = clampedOrigin(m_press->origin + (point - m_press->scenePoint));
        m_gesture->point = origin;
        if (MapCardItem *item = m_cards.value(m_gesture->id)) {
            item->setPos(origin);
            refreshArrowsOf(m_gesture->id, true);
        }
        const qreal right = origin.x() + MapMetrics::cardSize.width() + MapMetrics::canvasMarginRight;
        const qreal bottom = origin.y() + MapMetrics::cardSize.height() + MapMetrics::canvasMarginBottom;
        if (right > sceneRect().width() || bottom > sceneRect().height())
            setSceneRect(0, 0, std::max(right, sceneRect().width()), std::max(bottom, sceneRect().height()));
        return;
    }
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
    m_press.reset();
    switch (press.part) {
    case Press::Part::canvas:
        m_ui.setSelection(std::nullopt);
        setFocus(Qt::MouseFocusReason);
        break;
    case Press::Part::body:
        select(press.id);
        setFocus(Qt::MouseFocusReason);
        break;
    case Press::Part::checkbox:
        if (MapCardItem *item = m_cards.value(press.id);
            item && item->checkboxRect().adjusted(-3, -3, 3, 3).contains(item->mapFromScene(point)))
            toggle(press.id);
        break;
    case Press::Part::handle:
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
    m_press.reset();
    if (!onHandle)
        edit(item->id());
}

void TaskMap::leaveEvent(QEvent *event)
{
    if (!m_gesture)
        setHovered(std::nullopt);
    QGraphicsView::leaveEvent(event);
}

// Keyboard

void TaskMap::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    // Escape gives up a move or a link in progress: the card goes back, nothing is linked.
    if (key == Qt::Key_Escape && m_gesture) {
        endGesture();
        event->accept();
        return;
    }
    const bool mapKey = key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down ||
                        key == Qt::Key_Return || key == Qt::Key_Enter;
    if (!mapKey) {
        QGraphicsView::keyPressEvent(event);
        return;
    }
    std::optional<MapNavigation::Action> action;
    if (!m_gesture && !m_press && m_ui.mode() == Mode::map && actions().canUseTaskKeyboard()) {
        QHash<TaskID, QRectF> frames;
        frames.reserve(m_cards.size());
        for (auto it = m_cards.cbegin(); it != m_cards.cend(); ++it)
            frames.insert(it.key(), it.value()->frame());
        const MapNavigation navigation(frames, presentation().matchingIDs(), visibleRect());
        action = navigation.action(key, event->modifiers(), event->isAutoRepeat(), m_ui.selection());
    }
    // An arrow the map does not use is not the scroll area's either.
    if (!action) {
        event->ignore();
        return;
    }
    event->accept();
    if (action->kind == MapNavigation::Action::Kind::edit) {
        edit(action->id);
        return;
    }
    select(action->id);
    scrollToTask(action->id);
}

// Menus

QMenu *TaskMap::taskMenu(TaskID id)
{
    auto *menu = new QMenu(this);
    const Graph &graph = presentation().graph();
    const QPalette &colors = palette();
    QAction *editAction = menu->addAction(Symbols::icon(u"pencil", colors), tr("Edit…"));
    connect(editAction, &QAction::triggered, this, [this, id] { edit(id); });

    QList<std::pair<QString, Dependency>> removals;
    for (const Dependency &link : graph.links) {
        if (link.from == id) {
            if (const TaskItem *other = graph.task(link.to))
                removals.append({tr("→ %1…").arg(other->title), link});
        } else if (link.to == id) {
            if (const TaskItem *other = graph.task(link.from))
                removals.append({tr("← %1…").arg(other->title), link});
        }
    }
    if (!removals.isEmpty()) {
        QMenu *submenu = menu->addMenu(Symbols::icon(u"link.badge.minus", colors), tr("Remove Dependency"));
        for (const auto &[text, link] : std::as_const(removals)) {
            QAction *removal = submenu->addAction(text);
            connect(removal, &QAction::triggered, this, [this, link] { requestDependencyRemoval(link); });
        }
    }
    menu->addSeparator();
    QAction *deleteAction = menu->addAction(Symbols::icon(u"trash", colors), tr("Delete Task…"));
    connect(deleteAction, &QAction::triggered, this, [this, id] { requestDeletion(id); });
    return menu;
}

QMenu *TaskMap::canvasMenu(const QPointF &point)
{
    auto *menu = new QMenu(this);
    QAction *add = menu->addAction(Symbols::icon(u"plus", palette()), tr("Add Task Here…"));
    connect(add, &QAction::triggered, this, [this, point] { addAt(point); });
    return menu;
}

void TaskMap::contextMenuEvent(QContextMenuEvent *event)
{
    event->accept();
    if (m_gesture)
        return;
    QMenu *menu = nullptr;
    QPoint viewPoint = event->pos();
    if (event->reason() == QContextMenuEvent::Mouse) {
        m_cursor = mapToScene(viewPoint);
        const MapCardItem *item = cardAt(m_cursor);
        menu = item ? taskMenu(item->id()) : canvasMenu(m_cursor);
    } else if (m_selected && m_cards.contains(*m_selected) && visibleRect().intersects(frame(*m_selected))) {
        // From the keyboard: the selected card's menu, beside it.
        const QRectF card = frame(*m_selected).intersected(visibleRect());
        viewPoint = mapFromScene(card.center());
        menu = taskMenu(*m_selected);
    } else {
        viewPoint = mapFromScene(m_cursor);
        menu = canvasMenu(m_cursor);
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(viewport()->mapToGlobal(viewPoint));
}

// Geometry and palette

void TaskMap::resizeEvent(QResizeEvent *event)
{
    QGraphicsView::resizeEvent(event);
    updateSceneRect();
    reveal();
}

void TaskMap::changeEvent(QEvent *event)
{
    QGraphicsView::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyStyle();
}

// Accessibility

QAccessibleInterface *TaskMap::accessibleCard(TaskID id)
{
    if (!m_cards.contains(id))
        return nullptr;
    QAccessible::Id &known = m_accessibleCards[id];
    if (!known)
        known = QAccessible::registerAccessibleInterface(new MapCardAccessible(this, id));
    return QAccessible::accessibleInterface(known);
}

} // namespace corvane
