/*
 * Declares the handle links are dragged from. It keeps a style pointer, a fill colour and a
 * dragging flag, and its constructor makes it a child of a card.
 */
#pragma once

#include "app/map/MapCardItem.h"
#include "app/map/MapItemType.h"

#include <QGraphicsItem>

namespace corvane {

struct MapStyle;

// The round handle a link is dragged from, below (vertical) or right of its card.
class MapHandleItem : public QGraphicsItem {
public:
    MapHandleItem(MapCardItem *card, const MapStyle *style);

    enum { Type = handleItemType };
    int type() const override { return Type; }
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    // This cast relies on the constructor having made the card its parent.
    MapCardItem *card() const { return static_cast<MapCardItem *>(parentItem()); }
    void setStyle(const MapStyle *style);
    void setColor(const QColor &color);
    void setDragging(bool dragging);
    void setVertical(bool vertical);
    static QString helpText();

private:
    const MapStyle *m_style;
    QColor m_color;
    bool m_dragging = false;
};

} // namespace corvane
