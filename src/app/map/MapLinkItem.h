#pragma once

#include "app/map/MapGeometry.h"
#include "app/map/MapItemType.h"

#include <QColor>
#include <QGraphicsItem>

namespace corvane {

// The dashed link that follows the pointer while it is dragged from a handle.
class MapLinkItem : public QGraphicsItem {
public:
    MapLinkItem();

    enum { Type = linkItemType };
    int type() const override { return Type; }
    QRectF boundingRect() const override { return m_bounds; }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    void setArrow(const ArrowShape &shape, const QColor &color);
    const ArrowShape &arrow() const { return m_shape; }

private:
    ArrowShape m_shape;
    QRectF m_bounds;
    QColor m_color;
};

} // namespace corvane
