/*
 * Keeps the map's scene items in step with the presentation and the window state.
 * presentationChanged applies a graph diff piece by piece (removals, then additions, refreshes,
 * restacking and scene resizing), or calls syncAll for a full update, which reconciles every card
 * and arrow with the graph. Cards live in m_cards and arrows in m_arrows. m_arrowsOf indexes
 * arrows by each of their ends, and m_stackOrder mirrors the order in which cards were put into
 * the scene. Opacity changes go through refreshOpacity and its shared fade, and a shown longest
 * chain dims everything outside m_chainTasks and m_chainLinks.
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

// Following the presentation: cards and arrows are added, removed and refreshed per task.

void TaskMap::presentationChanged(const PresentationChange &change)
{
    invalidateDragLayers();
    if (change.needsFullUpdate()) {
        // A full update keeps a gesture in progress unless the document itself changed.
        if (change.documentChanged)
            endGesture();
        syncAll();
        refreshChain();
        return;
    }
    const Graph &graph = presentation().graph();
    if (change.graph) {
        const GraphDiff &diff = *change.graph;
        // Arrows go before their cards; removeCard would drop any attached arrows anyway, and
        // removeArrow ignores a link already gone.
        for (const Dependency &link : diff.removedLinks)
            removeArrow(link);
        for (TaskID id : diff.removedTasks)
            removeCard(id);
        // Stays true while every added task sits in the last addedTasks.size() places of the list.
        // For example, with 10 tasks of which 2 were added, indices 8 and 9 qualify, but an added
        // task at index 3 clears the flag and forces a restack. This matters because addCard puts
        // each card at the top of the stack.
        bool appendedOnly = true;
        for (TaskID id : diff.addedTasks) {
            const qsizetype index = graph.indexOf(id);
            // An added id that is no longer in the graph is skipped and does not affect
            // appendedOnly.
            if (index < 0)
                continue;
            addCard(graph.tasks[index]);
            appendedOnly = appendedOnly && index >= graph.tasks.size() - diff.addedTasks.size();
        }
        // Arrows are added after the cards because addArrow ignores a link whose ends have no card
        // yet.
        for (const Dependency &link : diff.addedLinks)
            addArrow(link);
        const QSet<TaskID> affected = change.affectedTasks(graph);
        for (TaskID id : affected)
            refreshCard(id);
        // Changed tasks may have moved, so their arrows are laid out again, not just recoloured.
        for (TaskID id : diff.changedTasks)
            refreshArrowsOf(id, true);
        if (diff.taskOrderChanged || !appendedOnly)
            restackCards();
        // The scene rect depends only on card positions, so it is recomputed only when tasks
        // appear, vanish or change.
        if (!diff.addedTasks.isEmpty() || !diff.removedTasks.isEmpty() || !diff.changedTasks.isEmpty())
            updateSceneRect();
    }
    // A filter change alters strength only: each card's opacity and each arrow's colour, without
    // geometry.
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
    // A gesture whose card was removed in this change is ended.
    if (m_gesture && !m_cards.contains(m_gesture->id))
        endGesture();
    if (change.graph)
        refreshChain();
    reveal();
}

void TaskMap::syncAll()
{
    const Graph &graph = presentation().graph();
    QSet<TaskID> present;
    present.reserve(graph.tasks.size());
    for (const TaskItem &task : graph.tasks)
        present.insert(task.id);
    // The keys are copied first because removeCard takes entries out of m_cards while the loop
    // runs; the same holds for the arrows below.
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
    // Every card gets the current orientation before the arrows are laid out with vertical().
    for (MapCardItem *item : std::as_const(m_cards))
        item->setVertical(isVertical);
    for (const Dependency &link : graph.links) {
        if (MapArrowItem *item = m_arrows.value(link))
            refreshArrow(item, true);
        else
            addArrow(link);
    }
    // restackCards returns early itself when the order already matches, so calling it
    // unconditionally costs little.
    restackCards();
    updateSceneRect();
    reveal();
}

void TaskMap::addCard(const TaskItem &task)
{
    // Duplicate adds are ignored, so an id appears only once in m_cards and in m_stackOrder.
    if (m_cards.contains(task.id))
        return;
    auto *item = new MapCardItem(task.id, m_style.get());
    item->setVertical(vertical());
    item->setContent(task, presentation().status(task));
    item->setPos(task.x, task.y);
    m_cards.insert(task.id, item);
    // The new card goes last in m_stackOrder, matching its place in the scene on top of the cards
    // added before it.
    m_stackOrder.append(task.id);
    m_scene->addItem(item);
    // The map may already hold a selection, drop target, linked highlight or chain naming this id,
    // so the new card takes them on at once.
    item->setHighlighted(m_selected == task.id || m_dropTarget == task.id);
    item->setLinkedHighlight(m_linkedHighlight == task.id);
    item->setChainOutline(m_chainTasks.contains(task.id));
    // The first opacity is set directly, without a fade.
    item->setOpacity(cardOpacity(task, task.id));
    refreshZ(task.id);
}

void TaskMap::removeCard(TaskID id)
{
    MapCardItem *item = m_cards.take(id);
    if (!item)
        return;
    // The list is copied because removeArrow edits the m_arrowsOf entries while this loop runs.
    const QList<MapArrowItem *> attached = m_arrowsOf.value(id);
    for (MapArrowItem *arrowItem : attached)
        removeArrow(arrowItem->link());
    m_arrowsOf.remove(id);
    m_stackOrder.removeOne(id);
    // A pending fade of this card is dropped together with the card.
    m_fading.remove(id);
    // The hover and drop-target states are cleared so they do not keep naming a card that is gone.
    if (m_hovered == id)
        m_hovered.reset();
    if (m_dropTarget == id)
        m_dropTarget.reset();
    m_accessibleCards.remove(id);
    delete item;
}

void TaskMap::refreshCard(TaskID id)
{
    MapCardItem *item = m_cards.value(id);
    const TaskItem *task = presentation().graph().task(id);
    if (!item || !task)
        return;
    item->setContent(*task, presentation().status(*task));
    // While this card is being moved by a gesture, its position belongs to the gesture; the stored
    // coordinates would snap it back.
    if (!(m_gesture && m_gesture->kind == Gesture::Kind::move && m_gesture->id == id)) {
        const QPointF stored(task->x, task->y);
        // The position is set only when it differs, to avoid a needless geometry change.
        if (item->pos() != stored)
            item->setPos(stored);
    }
    refreshOpacity(id);
}

void TaskMap::addArrow(const Dependency &link)
{
    // An arrow is drawn once per link, and only when both end cards exist.
    if (m_arrows.contains(link) || !m_cards.contains(link.from) || !m_cards.contains(link.to))
        return;
    auto *item = new MapArrowItem(link);
    m_arrows.insert(link, item);
    m_arrowsOf[link.from].append(item);
    // A link from a task to itself is indexed once; removeArrow then finds nothing more to take on
    // its second pass.
    if (link.to != link.from)
        m_arrowsOf[link.to].append(item);
    // Shape and colour are set before the item enters the scene.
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
            // Empty lists are erased, so m_arrowsOf only holds tasks that still have arrows.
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
    // With geometry false only the colour is redone, for selection, filter and chain changes that
    // leave positions alone.
    if (geometry)
        item->setArrow(linkArrow(frame(item->link().from), frame(item->link().to), vertical()));
    item->setColor(arrowColor(item->link()));
}

QColor TaskMap::arrowColor(const Dependency &link) const
{
    // Links touching the selection, and then links on the chain, take the accent at full strength;
    // all others use secondary text at reduced alpha.
    if (m_selected && (*m_selected == link.from || *m_selected == link.to))
        return m_style->accent;
    if (m_chainLinks.contains(link))
        return m_style->accent;
    QColor color = m_style->secondaryText;
    const TaskPresentation &shown = presentation();
    // The base strength is 0.75. Under a filter or focus, a link touching a matching task gets 1.0
    // and others get 0.35. A shown chain caps any of these at 0.3, so an off-chain link with a
    // fully opaque secondary colour ends at alpha 0.3.
    qreal strength = 0.75;
    if (shown.filter() || shown.focus())
        strength = shown.matches(link.from) || shown.matches(link.to) ? 1.0 : 0.35;
    if (!m_chain.isEmpty())
        strength = std::min(strength, 0.3);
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
        // Tasks without a card are skipped, as is an id repeated right after itself.
        if (m_cards.contains(task.id) && (order.isEmpty() || order.last() != task.id))
            order.append(task.id);
    }
    // std::equal: QList's own comparison hands memcmp a null pointer for empty lists.
    if (std::equal(order.cbegin(), order.cend(), m_stackOrder.cbegin(), m_stackOrder.cend()))
        return;
    // Taking every card out and putting it back in list order rebuilds the scene's insertion
    // order, so cards with equal Z stack with later tasks on top; m_stackOrder then records that
    // order.
    for (TaskID id : std::as_const(order))
        m_scene->removeItem(m_cards.value(id));
    for (TaskID id : std::as_const(order))
        m_scene->addItem(m_cards.value(id));
    m_stackOrder = order;
}

bool TaskMap::emphasized(TaskID id) const
{
    // The selection is not part of this; only the linked highlight, hover, drop target or the
    // gesture's task count.
    return m_linkedHighlight == id || m_hovered == id || m_dropTarget == id || (m_gesture && m_gesture->id == id);
}

qreal TaskMap::cardOpacity(const TaskItem &task, TaskID id) const
{
    const bool emphasis = emphasized(id);
    const qreal opacity = presentation().opacity(task, emphasis);
    // With a chain shown, cards that are neither on it nor emphasized are capped at 0.2 when done
    // and 0.35 otherwise; for example, an open task at 0.6 drops to 0.35.
    if (m_chain.isEmpty() || emphasis || m_chainTasks.contains(id))
        return opacity;
    return std::min(opacity, task.done ? 0.2 : 0.35);
}

void TaskMap::refreshChain()
{
    QList<TaskID> chain;
    // The chain is computed only while the window asks for it; otherwise it stays empty, which
    // clears all chain state below.
    if (m_windowState.longestChain())
        chain = m_presentation.longestChain();
    if (m_chainLabel) {
        const int count = int(chain.size());
        m_chainLabel->setVisible(m_windowState.longestChain());
        // The label is updated even when the chain is unchanged, since its visibility follows the
        // window flag; one and many have separate source strings.
        const QString text =
            count == 1 ? tr("Longest chain: %n task", nullptr, count) : tr("Longest chain: %n tasks", nullptr, count);
        m_chainLabel->setText(text);
        m_chainLabel->setAccessibleName(text);
        m_chainLabel->adjustSize();
        placeChainLabel();
    }
    if (chain == m_chain)
        return;
    const QSet<TaskID> before = m_chainTasks;
    const QSet<Dependency> linksBefore = m_chainLinks;
    // True when the chain goes from empty to shown or back. Both cardOpacity and arrowColor dim on
    // any non-empty chain, so every card and arrow is refreshed then.
    const bool dimmingChanged = chain.isEmpty() != m_chain.isEmpty();
    m_chain = chain;
    m_chainTasks = QSet<TaskID>(chain.cbegin(), chain.cend());
    m_chainLinks.clear();
    // Each consecutive pair of chain tasks is one chain link, so a chain of three tasks gives two
    // links.
    for (qsizetype i = 1; i < chain.size(); ++i)
        m_chainLinks.insert(Dependency{chain[i - 1], chain[i]});
    if (dimmingChanged) {
        // Every card and arrow changes strength.
        for (auto it = m_cards.cbegin(); it != m_cards.cend(); ++it) {
            it.value()->setChainOutline(m_chainTasks.contains(it.key()));
            refreshOpacity(it.key());
        }
        for (MapArrowItem *item : std::as_const(m_arrows))
            refreshArrow(item, false);
        return;
    }
    // Only the cards and arrows that joined or left the chain.
    for (const QSet<TaskID> *ids : {&before, static_cast<const QSet<TaskID> *>(&m_chainTasks)}) {
        for (TaskID id : *ids) {
            if (MapCardItem *item = m_cards.value(id)) {
                item->setChainOutline(m_chainTasks.contains(id));
                refreshOpacity(id);
            }
        }
    }
    for (const QSet<Dependency> *links : {&linksBefore, static_cast<const QSet<Dependency> *>(&m_chainLinks)}) {
        for (const Dependency &link : *links) {
            if (MapArrowItem *item = m_arrows.value(link))
                refreshArrow(item, false);
        }
    }
}

void TaskMap::placeChainLabel()
{
    if (!m_chainLabel)
        return;
    const QRect area = viewport()->geometry();
    // The viewport's geometry is in the map's own coordinates, where the label sits 12 px in from
    // the left and the bottom; raise keeps it above the viewport.
    m_chainLabel->move(area.left() + 12, area.bottom() - m_chainLabel->height() - 12);
    m_chainLabel->raise();
}

void TaskMap::refreshOpacity(TaskID id)
{
    MapCardItem *item = m_cards.value(id);
    const TaskItem *task = item ? presentation().graph().task(id) : nullptr;
    if (!task)
        return;
    const qreal target = cardOpacity(*task, id);
    const auto fading = m_fading.constFind(id);
    // The target is compared with the running fade's end when there is one, else with the current
    // opacity, so a repeat call with the same target neither restarts nor cuts short a fade.
    if (fading != m_fading.cend() ? qFuzzyCompare(fading->to, target) : qFuzzyCompare(item->opacity(), target))
        return;
    // With reduced motion, or while the map is hidden, the card jumps straight to its target.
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
    // Stopping before starting makes the animation begin again from its start.
    m_fade->stop();
    m_fade->start();
}

void TaskMap::refreshZ(TaskID id)
{
    if (MapCardItem *item = m_cards.value(id)) {
        const bool moving = m_gesture && m_gesture->kind == Gesture::Kind::move && m_gesture->id == id;
        // A card being moved is at 2, above everything, and the selected card is at 1; cards at 0
        // stack by scene order.
        item->setZValue(moving ? 2 : m_selected == id ? 1 : 0);
    }
}

void TaskMap::updateSceneRect()
{
    qreal right = 0;
    qreal bottom = 0;
    for (const MapCardItem *item : std::as_const(m_cards)) {
        // The content reaches the far right and bottom edges of all cards; the scene always starts
        // at 0,0.
        right = std::max(right, item->x() + MapMetrics::cardSize.width());
        bottom = std::max(bottom, item->y() + MapMetrics::cardSize.height());
    }
    // m_extent keeps the content size plus margins, while the scene rect is also at least the
    // viewport's size: content ending at 800 in a 1000-wide viewport still gives a 1000-wide
    // scene.
    m_extent = QSizeF(right + MapMetrics::canvasMarginRight, bottom + MapMetrics::canvasMarginBottom);
    const QSize view = viewport()->size();
    const QRectF rect(0, 0, std::max<qreal>(view.width(), m_extent.width()),
                      std::max<qreal>(view.height(), m_extent.height()));
    // The scene rect is set only when it changes.
    if (rect != sceneRect())
        setSceneRect(rect);
}

void TaskMap::windowStateChanged(WindowState::Fields fields)
{
    invalidateDragLayers();
    if (fields & WindowState::Field::longestChain)
        refreshChain();
    // Only the previously and newly selected cards change highlight, Z and arrow colour.
    if (fields & WindowState::Field::selection && m_windowState.selection() != m_selected) {
        const std::optional<TaskID> previous = m_selected;
        m_selected = m_windowState.selection();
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
            if (QAccessibleInterface *card = accessibleTask(*m_selected)) {
                QAccessibleEvent focus(card, QAccessible::Focus);
                QAccessible::updateAccessibility(&focus);
            }
        }
    }
    // The linked highlight counts as emphasis in cardOpacity, so both the old and the new card
    // have their opacity recomputed.
    if (fields & WindowState::Field::linkedHighlight && m_windowState.linkedHighlight() != m_linkedHighlight) {
        const std::optional<TaskID> previous = m_linkedHighlight;
        m_linkedHighlight = m_windowState.linkedHighlight();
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
    invalidateDragLayers();
    // Cards receive a raw pointer to the style, so each is handed the new one right after the
    // swap.
    m_style = std::make_unique<MapStyle>(palette());
    for (MapCardItem *item : std::as_const(m_cards))
        item->setStyle(m_style.get());
    for (MapArrowItem *item : std::as_const(m_arrows))
        refreshArrow(item, false);
    // The arrow of a link gesture in progress keeps its shape and takes the new accent.
    if (m_gesture && m_gesture->kind == Gesture::Kind::link)
        m_linkItem->setArrow(m_linkItem->arrow(), m_style->accent);
    // Cached background content is dropped so it is painted again with the new colours.
    resetCachedContent();
    viewport()->update();
}

} // namespace corvane
