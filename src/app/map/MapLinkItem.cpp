/*
 * Draws the dashed link preview: setArrow stores the shape, colour and bounds, and paint strokes
 * the curve dashed, then fills the head solid.
 */
#include "app/map/MapLinkItem.h"

#include <QPainter>

namespace corvane {

MapLinkItem::MapLinkItem()
{
    setZValue(3);
}

void MapLinkItem::setArrow(const ArrowShape &shape, const QColor &color)
{
    // Must come before the bounds change, so the scene re-indexes the item and repaints the area
    // it used to cover.
    prepareGeometryChange();
    m_shape = shape;
    m_bounds = shape.bounds();
    m_color = color;
    update();
}

void MapLinkItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->setRenderHint(QPainter::Antialiasing);
    QPen pen(m_color, MapMetrics::arrowWidth, Qt::CustomDashLine, Qt::FlatCap);
    // Dash lengths are in pen widths.
    pen.setDashPattern({5 / MapMetrics::arrowWidth, 4 / MapMetrics::arrowWidth});
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(m_shape.curve);
    painter->setPen(Qt::NoPen);
    painter->setBrush(m_color);
    painter->drawPolygon(m_shape.head);
}

} // namespace corvane
