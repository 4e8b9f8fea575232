#pragma once

#include "app/map/MapGeometry.h"
#include "app/map/MapItemType.h"
#include "model/Graph.h"

#include <QColor>
#include <QGraphicsItem>

namespace corvane {

// The arrow of one link. Its bounds hug the curve, so moving a card repaints only its arrows.
class MapArrowItem : public QGraphicsItem {
public:
    MapArrowItem(const Dependency &link);

    enum { Type = arrowItemType };
    int type() const override { return Type; }
    QRectF boundingRect() const override { return m_bounds; }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    const Dependency &link() const { return m_link; }
    const ArrowShape &arrow() const { return m_shape; }
    QColor color() const { return m_color; }
    void setArrow(const ArrowShape &shape);
    void setColor(const QColor &color);

private:
    Dependency m_link;
    ArrowShape m_shape;
    // The curve flattened once, so a long arrow crossing the view strokes only what is exposed.
    QPolygonF m_points;
    QRectF m_bounds;
    QColor m_color;
};

} // namespace corvane
