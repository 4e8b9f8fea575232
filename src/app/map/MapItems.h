#pragma once

#include "app/map/MapGeometry.h"
#include "model/Presentation.h"

#include <QColor>
#include <QFont>
#include <QGraphicsItem>
#include <QPalette>
#include <QPixmap>
#include <QStaticText>

#include <array>

namespace corvane {

// Colours, fonts and pre-rendered pixmaps every item of one map draws with; rebuilt when the
// palette changes.
struct MapStyle {
    explicit MapStyle(const QPalette &palette);

    QPalette palette;
    QColor canvas;
    QColor cardBackground;
    QColor border;
    QColor accent;
    QColor primaryText;
    QColor secondaryText;
    QFont titleFont;
    QFont calloutFont;
    QFont statusFont;
    // The card's shadow as a nine-patch: corners of `shadowMargin`, stretched in between.
    QPixmap shadow;
    qreal shadowMargin = 0;
    qreal shadowExtent = 0;
    // A card's shadow, background and border, plain and highlighted, drawn once and blitted by
    // every card; its top-left corner sits at (-shadowExtent, -shadowExtent) of the card.
    std::array<QPixmap, 2> cardChrome;
    // One grid cell with its dot, tiled across the canvas.
    QPixmap gridTile;
    std::array<QPixmap, 4> statusIcons;
    std::array<QColor, 4> statusColors;

    QColor taskAccent(const TaskAccent &accent) const;

private:
    QPixmap renderChrome(bool highlighted) const;
};

enum MapItemType { cardItemType = QGraphicsItem::UserType + 1, handleItemType, arrowItemType, linkItemType };

class MapHandleItem;

// One task's card. It draws only from what the map gave it and caches itself in device
// pixels, so a pan blits it and only a change of its own look repaints it.
class MapCardItem : public QGraphicsItem {
public:
    MapCardItem(TaskID id, const MapStyle *style);

    enum { Type = cardItemType };
    int type() const override { return Type; }
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    TaskID id() const { return m_id; }
    MapHandleItem *handle() const { return m_handle; }
    const QString &title() const { return m_title; }
    bool done() const { return m_done; }
    QRectF frame() const { return QRectF(pos(), MapMetrics::cardSize); }
    // The checkbox, in the card's own coordinates.
    QRectF checkboxRect() const;

    // Each returns whether the look changed (and repaints only then).
    bool setContent(const TaskItem &task, TaskStatus status);
    void setStyle(const MapStyle *style);
    void setHighlighted(bool highlighted);
    bool highlighted() const { return m_highlighted; }
    void setLinkedHighlight(bool shown);
    void setVertical(bool vertical);

    // How often the card drew itself: the benchmark proves with it that a drag of one card
    // repaints no other.
    quint64 paints() const { return m_paints; }

private:
    void layoutText();

    TaskID m_id;
    const MapStyle *m_style;
    MapHandleItem *m_handle;
    QString m_title;
    QString m_note;
    QString m_color;
    TaskAccent m_accentValue;
    bool m_done = false;
    TaskStatus m_status = TaskStatus::ready;
    bool m_highlighted = false;
    bool m_linkedHighlight = false;
    QColor m_accent;
    // Laid out on the first paint after a change: cards never shown cost no text layout.
    bool m_layoutPending = true;
    QList<QStaticText> m_titleLines;
    qreal m_titleLineHeight = 0;
    QStaticText m_noteText;
    QStaticText m_statusText;
    qreal m_noteTop = 0;
    qreal m_statusTop = 0;
    quint64 m_paints = 0;
};

// The round handle a link is dragged from, below (vertical) or right of its card.
class MapHandleItem : public QGraphicsItem {
public:
    MapHandleItem(MapCardItem *card, const MapStyle *style);

    enum { Type = handleItemType };
    int type() const override { return Type; }
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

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
