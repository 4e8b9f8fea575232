/*
 * The link handle is a child of its card, so it moves with the card. It is drawn as a small dot
 * centred in a larger square hit area. Its position depends on the map's direction. Its fill is
 * the card's accent, or the style's accent while a link is being dragged from it.
 */
#include "app/map/MapHandleItem.h"

#include "app/map/MapStyle.h"

#include <QCoreApplication>
#include <QPainter>

namespace corvane {

MapHandleItem::MapHandleItem(MapCardItem *card, const MapStyle *style) : QGraphicsItem(card), m_style(style)
{
    setCacheMode(QGraphicsItem::DeviceCoordinateCache);
    setToolTip(helpText());
    // The handle starts below the card until setVertical(false) moves it.
    setVertical(true);
}

QString MapHandleItem::helpText()
{
    return QCoreApplication::translate("corvane::TaskMap", "Drag to a task that depends on this one");
}

QRectF MapHandleItem::boundingRect() const
{
    return QRectF(0, 0, MapMetrics::handleHitSize, MapMetrics::handleHitSize);
}

QPainterPath MapHandleItem::shape() const
{
    QPainterPath path;
    path.addRect(boundingRect());
    return path;
}

void MapHandleItem::setStyle(const MapStyle *style)
{
    m_style = style;
    update();
}

void MapHandleItem::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    update();
}

void MapHandleItem::setDragging(bool dragging)
{
    if (m_dragging == dragging)
        return;
    m_dragging = dragging;
    update();
}

void MapHandleItem::setVertical(bool vertical)
{
    // The hit area's centre sits `handleOffset` outside the card's bottom or trailing edge.
    const QSizeF card = MapMetrics::cardSize;
    const qreal half = MapMetrics::handleHitSize / 2;
    const QPointF centre = vertical ? QPointF(card.width() / 2, card.height() + MapMetrics::handleOffset)
                                    : QPointF(card.width() + MapMetrics::handleOffset, card.height() / 2);
    // When vertical, the square's corner is at (87, 112), so it spans y 112 to 134 and touches the
    // card's bottom edge. When horizontal, the corner is at (196, 45).
    setPos(centre - QPointF(half, half));
}

void MapHandleItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->setRenderHint(QPainter::Antialiasing);
    const qreal d = MapMetrics::handleDiameter;
    const QRectF circle((MapMetrics::handleHitSize - d) / 2, (MapMetrics::handleHitSize - d) / 2, d, d);
    // The dot sits 5.5 points inside its hit square. The ring in the card background colour sets
    // it off from what lies behind it.
    painter->setPen(QPen(m_style->cardBackground, 1.5));
    painter->setBrush(m_dragging ? m_style->accent : m_color);
    painter->drawEllipse(circle);
}

} // namespace corvane
