/*
 * Shows the workspace's tasks as a scrollable map of cards and arrows and sends what the user does
 * back out. Selection and editing go to the window state; toggles, moves and links go to the
 * workspace; removals go through LumoActions. It owns the scene, the MapStyle its items draw with,
 * the hidden preview link item and the fade animation for card opacity. Palette changes rebuild
 * the style, resizes recompute the scene rect and the label, and reveal scrolls the selected card
 * into view. It also answers accessibility queries by mapping task ids to cards, list indexes and
 * screen rectangles.
 */
#include "app/map/TaskMap.h"

#include "app/common/Symbols.h"
#include "app/map/MapAccessible.h"
#include "app/map/MapArrowItem.h"
#include "app/map/MapCardItem.h"
#include "app/map/MapHandleItem.h"
#include "app/map/MapLinkItem.h"
#include "app/map/MapScene.h"
#include "app/map/MapStyle.h"
#include "commands/LumoActions.h"
#include "commands/MapNavigation.h"
#include "commands/WindowPresentation.h"
#include "workspace/Workspace.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QGraphicsScene>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace corvane {

TaskMap::TaskMap(Workspace &workspace, WindowState &windowState, ActionEnvironment &environment,
                 WindowPresentation &presentation, QWidget *parent)
    : QGraphicsView(parent), m_workspace(workspace), m_windowState(windowState), m_environment(environment),
      m_presentation(presentation), m_style(std::make_unique<MapStyle>(palette())), m_scene(new MapScene(this)),
      m_fade(new QVariantAnimation(this))
{
    installTaskViewAccessibility<TaskMap>();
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
    // Blends each fading card's opacity between its from and to values. The cached drag layers are
    // thrown away unless the only card fading is the dragged one, since they would otherwise show
    // stale opacity.
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        const qreal t = value.toReal();
        if (m_dragLayers && (m_fading.size() > 1 || !m_fading.contains(m_dragLayers->id)))
            invalidateDragLayers();
        for (auto it = m_fading.cbegin(); it != m_fading.cend(); ++it) {
            if (MapCardItem *item = m_cards.value(it.key()))
                item->setOpacity(it->from + (it->to - it->from) * t);
        }
    });
    // Sets every card still present to its target opacity and empties the fade list; ids whose
    // card is gone are skipped by the null lookup.
    connect(m_fade, &QVariantAnimation::finished, this, [this] {
        for (auto it = m_fading.cbegin(); it != m_fading.cend(); ++it) {
            if (MapCardItem *item = m_cards.value(it.key()))
                item->setOpacity(it->to);
        }
        m_fading.clear();
    });

    // Selection and linked highlight are read before syncAll, so it runs with both already set.
    m_selected = m_windowState.selection();
    m_linkedHighlight = m_windowState.linkedHighlight();
    syncAll();
    m_chainLabel = new QLabel(this);
    m_chainLabel->setObjectName(QStringLiteral("longestChainLabel"));
    m_chainLabel->setTextFormat(Qt::PlainText);
    m_chainLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_chainLabel->setStyleSheet(QStringLiteral("QLabel { background: palette(base); color: palette(text); border: 1px "
                                               "solid palette(mid); border-radius: 6px; padding: 4px 9px; }"));
    m_chainLabel->hide();
    refreshChain();
    connect(&m_presentation, &WindowPresentation::changed, this, &TaskMap::presentationChanged);
    connect(&m_windowState, &WindowState::changed, this, &TaskMap::windowStateChanged);
}

TaskMap::~TaskMap()
{
    // Cleared before the scene empties, while the cards the accessible wrappers refer to by id
    // still exist.
    m_accessibleCards.clear();
    // Items draw with the style: they go before it does.
    m_scene->clear();
}

bool TaskMap::reducesMotion()
{
    // Any non-empty value other than "0" turns reduced motion on, and "0" forces it off whatever
    // the widget style says.
    const QByteArray asked = qgetenv("CORVANE_REDUCE_MOTION");
    if (!asked.isEmpty())
        return asked != "0";
    // Desktops that turn animations off tell the widget style, which then animates for 0 ms.
    return QApplication::style()->styleHint(QStyle::SH_Widget_Animation_Duration) <= 0;
}

LumoActions TaskMap::actions() const
{
    // Built anew on each call from the same three references.
    return LumoActions(m_workspace, m_windowState, m_environment);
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
    return m_windowState.selection();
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
    m_windowState.setSelection(id);
}

void TaskMap::toggle(TaskID id)
{
    m_workspace.toggle(id);
}

void TaskMap::edit(TaskID id)
{
    m_windowState.edit(id);
}

void TaskMap::move(TaskID id, const QPointF &origin)
{
    // Stores the new origin in the task's x and y through one named workspace update.
    m_workspace.updateTask(id, tr("Move Task"), [origin](TaskItem &task) {
        task.x = origin.x();
        task.y = origin.y();
    });
}

void TaskMap::connectTasks(TaskID from, TaskID to)
{
    m_workspace.connect(from, to);
}

void TaskMap::requestDependencyRemoval(const Dependency &link)
{
    actions().requestDependencyRemoval(link);
}

void TaskMap::addAt(const QPointF &origin)
{
    m_windowState.setEditor(Editor::newTask(MapPoint{origin.x(), origin.y()}));
}

void TaskMap::requestDeletion(TaskID id)
{
    actions().requestTaskDeletion(id);
}

// Scrolling

void TaskMap::reveal()
{
    // A hidden map never scrolls.
    if (!isVisible())
        return;
    std::optional<TaskID> revealable;
    if (m_selected && m_cards.contains(*m_selected)) {
        const MapNavigation withCard({{*m_selected, frame(*m_selected)}}, {}, visibleRect());
        revealable = withCard.revealableTask(m_selected, sceneRect().size());
    }
    // Scrolls only when the revealable task changes, so repeated resizes don't pull the view back
    // to the same card; clearing the selection resets it, so selecting the card again scrolls
    // again.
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
    // The target is relative to the scene rect's top-left, so adding that corner gives the scroll
    // bar value: a left edge of -200 and a target x of 350 give 150.
    horizontalScrollBar()->setValue(int(std::lround(target->x() + sceneRect().left())));
    verticalScrollBar()->setValue(int(std::lround(target->y() + sceneRect().top())));
}

// Geometry and palette

void TaskMap::resizeEvent(QResizeEvent *event)
{
    // The base handler runs first so the viewport has its new size. The drag layers, scene rect
    // and label then follow it, and reveal runs last against the new visible area.
    QGraphicsView::resizeEvent(event);
    invalidateDragLayers();
    updateSceneRect();
    placeChainLabel();
    reveal();
}

void TaskMap::changeEvent(QEvent *event)
{
    QGraphicsView::changeEvent(event);
    // Every change event discards the drag layers; only a palette change rebuilds the style.
    invalidateDragLayers();
    if (event->type() == QEvent::PaletteChange)
        applyStyle();
}

// Accessibility

QRect TaskMap::screenRect(const QRectF &sceneRect) const
{
    // An empty frame, such as the one frame() returns for an id without a card, yields a null
    // rectangle.
    if (sceneRect.isEmpty())
        return {};
    // The mapped polygon's bounding box, in viewport pixels, is then moved to global coordinates
    // by its top-left corner.
    const QRect inView = mapFromScene(sceneRect).boundingRect();
    return QRect(viewport()->mapToGlobal(inView.topLeft()), inView.size());
}

int TaskMap::accessibleCount() const
{
    return int(tasks().size());
}

QAccessibleInterface *TaskMap::accessibleChild(int index)
{
    const QList<TaskItem> &shown = tasks();
    if (index < 0 || index >= shown.size())
        return nullptr;
    return accessibleTask(shown[index].id);
}

QAccessibleInterface *TaskMap::accessibleChildAt(const QPoint &screenPoint)
{
    const QList<QGraphicsItem *> found = items(viewport()->mapFromGlobal(screenPoint));
    // Qt returns the items topmost first, so the first card or handle hit wins, and a handle
    // stands for its card's task.
    for (QGraphicsItem *item : found) {
        if (item->type() == MapCardItem::Type)
            return accessibleTask(static_cast<MapCardItem *>(item)->id());
        if (item->type() == MapHandleItem::Type)
            return accessibleTask(static_cast<MapHandleItem *>(item)->card()->id());
    }
    return nullptr;
}

QAccessibleInterface *TaskMap::accessibleFocus()
{
    const std::optional<TaskID> selected = selection();
    // Reports focus only when a task is selected and the map itself has keyboard focus.
    return selected && hasFocus() ? accessibleTask(*selected) : nullptr;
}

QAccessibleInterface *TaskMap::accessibleTask(TaskID id)
{
    if (!m_cards.contains(id))
        return nullptr;
    // Created on first request for an id and then reused from the cache.
    return m_accessibleCards.get(id, [this, id] { return new TaskItemAccessible(this, this, id); });
}

int TaskMap::indexOfTask(TaskID id) const
{
    // A task without a card reports -1 even if it is in the list; otherwise this is a linear
    // search of the task list.
    if (!m_cards.contains(id))
        return -1;
    const QList<TaskItem> &shown = tasks();
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (shown[i].id == id)
            return int(i);
    }
    return -1;
}

QString TaskMap::taskTitle(TaskID id) const
{
    const MapCardItem *item = card(id);
    return item ? item->title() : QString();
}

bool TaskMap::taskDone(TaskID id) const
{
    const MapCardItem *item = card(id);
    return item && item->done();
}

QRect TaskMap::taskScreenRect(TaskID id) const
{
    return m_cards.contains(id) ? screenRect(frame(id)) : QRect();
}

QRect TaskMap::checkboxScreenRect(TaskID id) const
{
    const MapCardItem *item = card(id);
    return item ? screenRect(item->mapRectToScene(item->checkboxRect())) : QRect();
}

void TaskMap::addTaskState(TaskID id, QAccessible::State &state) const
{
    state.focusable = true;
    state.selected = selection() == id;
    state.focused = state.selected && hasFocus();
    // A task without a card has an empty frame, which intersects nothing, so it reports as
    // offscreen.
    state.offscreen = !visibleRect().intersects(frame(id));
}

QStringList TaskMap::taskActionNames() const
{
    // The first action is the default one: it selects the card.
    return {QAccessibleActionInterface::pressAction(), tr("Edit")};
}

void TaskMap::doTaskAction(TaskID id, const QString &name)
{
    if (name == QAccessibleActionInterface::pressAction())
        select(id);
    else if (name == tr("Edit"))
        edit(id);
}

QAccessibleInterface *TaskMap::newTaskHandle(TaskID id)
{
    // Unlike accessibleTask, a new handle interface is made on each call.
    return new MapHandleAccessible(this, id);
}

} // namespace corvane
