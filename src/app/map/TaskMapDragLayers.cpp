// Painting a card drag: the rest of the map is painted once into three layers (below the moved
// card's arrows, between them and the card, above the card), and each step of the drag repaints
// only the card and its arrows between them. Without it a step repainted every arrow crossing
// the moved arrows' bounds, most of the view on a large map.

#include "app/map/MapArrowItem.h"
#include "app/map/MapCardItem.h"
#include "app/map/MapScene.h"
#include "app/map/MapStyle.h"
#include "app/map/TaskMap.h"

#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <array>
#include <vector>

namespace corvane {

void MapScene::paintItems(QPainter *painter, QList<QGraphicsItem *> &items, QWidget *viewport)
{
    if (items.isEmpty())
        return;
    // The options are not read: each item's own are made as it is painted.
    std::vector<QStyleOptionGraphicsItem> options(size_t(items.size()));
    drawItems(painter, int(items.size()), items.data(), options.data(), viewport);
}

namespace {

// Which layer a still item belongs to, by where it stacks against the moved card and its arrows.
int layerOf(const QGraphicsItem *item, qreal cardZ)
{
    if (item->zValue() < 0)
        return 0;
    return item->zValue() <= cardZ ? 1 : 2;
}

} // namespace

void TaskMap::startDragLayers(TaskID id)
{
    m_dragLayers = std::make_unique<DragLayers>();
    m_dragLayers->id = id;
    setOptimizationFlag(QGraphicsView::IndirectPainting, true);
    // The layers are painted with the whole view, from the cards' cached pictures.
    viewport()->update();
}

void TaskMap::endDragLayers()
{
    if (!m_dragLayers)
        return;
    m_dragLayers.reset();
    setOptimizationFlag(QGraphicsView::IndirectPainting, false);
}

void TaskMap::invalidateDragLayers()
{
    if (!m_dragLayers || !m_dragLayers->built)
        return;
    m_dragLayers->built = false;
    m_dragLayers->moving.clear();
    m_dragLayers->layers = {};
    viewport()->update();
}

bool TaskMap::buildDragLayers(const QRectF &exposed)
{
    DragLayers &drag = *m_dragLayers;
    const MapCardItem *card = m_cards.value(drag.id);
    // Only a paint of the whole view builds them: items outside the exposed part are skipped.
    const QRectF visible = mapToScene(viewport()->rect()).boundingRect();
    if (!card || !exposed.contains(visible.adjusted(1, 1, -1, -1)))
        return false;
    drag.moving = {card};
    for (const MapArrowItem *arrow : m_arrowsOf.value(drag.id)) {
        drag.moving.insert(arrow);
        if (arrow->head())
            drag.moving.insert(arrow->head());
    }
    std::array<QList<QGraphicsItem *>, 3> still;
    const QList<QGraphicsItem *> found =
        m_scene->items(visible, Qt::IntersectsItemBoundingRect, Qt::AscendingOrder, viewportTransform());
    for (QGraphicsItem *item : found) {
        if (!item->parentItem() && !drag.moving.contains(item))
            still[size_t(layerOf(item, card->zValue()))].append(item);
    }
    const qreal ratio = viewport()->devicePixelRatioF();
    for (size_t i = 0; i < still.size(); ++i) {
        QPixmap layer(viewport()->size() * ratio);
        layer.setDevicePixelRatio(ratio);
        layer.fill(Qt::transparent);
        QPainter painter(&layer);
        painter.setRenderHints(renderHints());
        painter.setWorldTransform(viewportTransform());
        if (i == 0)
            drawGrid(&painter, visible);
        m_scene->paintItems(&painter, still[i], viewport());
        painter.end();
        drag.layers[i] = std::move(layer);
    }
    drag.built = true;
    return true;
}

void TaskMap::drawBackground(QPainter *painter, const QRectF &rect)
{
    if (!m_dragLayers || (!m_dragLayers->built && !buildDragLayers(rect))) {
        drawGrid(painter, rect);
        return;
    }
    painter->save();
    painter->setWorldTransform(viewportTransform().inverted() * painter->worldTransform());
    painter->drawPixmap(QPointF(), m_dragLayers->layers[0]);
    painter->restore();
}

void TaskMap::drawItems(QPainter *painter, int numItems, QGraphicsItem *items[],
                        const QStyleOptionGraphicsItem options[])
{
    if (!m_dragLayers || !m_dragLayers->built) {
        QGraphicsView::drawItems(painter, numItems, items, options);
        return;
    }
    const DragLayers &drag = *m_dragLayers;
    const MapCardItem *card = m_cards.value(drag.id);
    std::array<QList<QGraphicsItem *>, 3> moving;
    for (int i = 0; i < numItems; ++i) {
        QGraphicsItem *item = items[i]->topLevelItem();
        if (drag.moving.contains(item) && !moving[size_t(layerOf(item, card->zValue()))].contains(item))
            moving[size_t(layerOf(item, card->zValue()))].append(item);
    }
    const QTransform onViewport = viewportTransform().inverted() * painter->worldTransform();
    const QTransform onScene = painter->worldTransform();
    for (size_t i = 0; i < moving.size(); ++i) {
        if (i > 0) {
            painter->setWorldTransform(onViewport);
            painter->drawPixmap(QPointF(), drag.layers[i]);
            painter->setWorldTransform(onScene);
        }
        m_scene->paintItems(painter, moving[i], viewport());
    }
}

void TaskMap::scrollContentsBy(int dx, int dy)
{
    QGraphicsView::scrollContentsBy(dx, dy);
    invalidateDragLayers();
}

void TaskMap::drawGrid(QPainter *painter, const QRectF &rect) const
{
    painter->fillRect(rect, m_style->canvas);
    // One tiled cell: the brush is anchored at the canvas origin, so the dots move with the content.
    painter->fillRect(rect, QBrush(m_style->gridTile));
}

} // namespace corvane
