#pragma once

#include <QPainterPath>
#include <QPolygonF>
#include <QRectF>

namespace corvane {

// The map's drawing constants, in map points.
namespace MapMetrics {
inline constexpr QSizeF cardSize{196, 112};
inline constexpr qreal cornerRadius = 12;
inline constexpr qreal innerMargin = 14;
inline constexpr qreal contentSpacing = 5;
inline constexpr qreal titleGap = 8; // between the checkbox and the title
inline constexpr qreal accentBarWidth = 4;
inline constexpr qreal handleDiameter = 11;
inline constexpr qreal handleHitSize = 22;
inline constexpr qreal handleOffset = 11;
inline constexpr qreal arrowWidth = 1.7;
inline constexpr qreal arrowHeadLength = 8;
inline constexpr qreal arrowHeadWidth = 8;
inline constexpr qreal arrowGap = 2; // between an arrow's tip and the target card
inline constexpr qreal gridStep = 20;
inline constexpr qreal gridDot = 1.5;
inline constexpr qreal canvasMarginRight = 32;
inline constexpr qreal canvasMarginBottom = 64;
inline constexpr qreal minimumOrigin = 12;
inline constexpr qreal linkedHighlightRadius = 14;
inline constexpr qreal moveThreshold = 4;
inline constexpr qreal linkThreshold = 1;
} // namespace MapMetrics

// A link's arrow: the curve and the filled head at its end.
struct ArrowShape {
    QPainterPath curve;
    QPolygonF head;
    bool vertical = false;

    QRectF bounds() const;
};

// The arrow from a prerequisite's card to its dependent's card, routed for the project's direction.
ArrowShape linkArrow(const QRectF &source, const QRectF &target, bool vertical);
// The link being dragged from a card to the pointer.
ArrowShape draggedLink(const QRectF &source, const QPointF &pointer, bool vertical);

} // namespace corvane
