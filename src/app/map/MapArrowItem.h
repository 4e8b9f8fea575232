#pragma once

#include "app/map/MapGeometry.h"
#include "app/map/MapItemType.h"
#include "model/Graph.h"

#include <QColor>
#include <QGraphicsItem>

namespace corvane {

class MapArrowHeadItem;

// The arrow of one link. Its bounds hug the curve, so moving a card repaints only its arrows.
// The line runs under the cards; the head is an item of its own above every card and handle, so
// an arrow that enters a card on its handle's side still shows where it points.
class MapArrowItem : public QGraphicsItem {
public:
    MapArrowItem(const Dependency &link);
    ~MapArrowItem() override;

    enum { Type = arrowItemType };
    int type() const override { return Type; }
    QRectF boundingRect() const override { return m_bounds; }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    const Dependency &link() const { return m_link; }
    const ArrowShape &arrow() const { return m_shape; }
    QColor color() const { return m_color; }
    void setArrow(const ArrowShape &shape);
    void setColor(const QColor &color);
    const MapArrowHeadItem *head() const { return m_head; }

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    friend class MapArrowHeadItem;
    MapArrowHeadItem *m_head = nullptr;
    Dependency m_link;
    ArrowShape m_shape;
    // The curve flattened once, so a long arrow crossing the view strokes only what is exposed.
    QPolygonF m_points;
    QRectF m_bounds;
    QColor m_color;
};

// The head of one arrow, drawn above the cards.
class MapArrowHeadItem : public QGraphicsItem {
public:
    static constexpr qreal stackingOrder = 2.5; // above moving cards (2), below a link being drawn (3)

    explicit MapArrowHeadItem(MapArrowItem *arrow);
    ~MapArrowHeadItem() override;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    // The arrow changed its head's shape or colour.
    void changed(bool geometry);

private:
    MapArrowItem *m_arrow;
};

} // namespace corvane
