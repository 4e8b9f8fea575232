#include "app/map/MapGeometry.h"

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

// A cubic from start to end whose controls sit on the arrow's axis, half the distance along
// it (kept between 6 and 140) from each end, with the head's tip at the end.
ArrowShape curve(const QPointF &start, const QPointF &end, bool vertical)
{
    const qreal along = vertical ? end.y() - start.y() : end.x() - start.x();
    const qreal sign = along < 0 ? -1 : 1;
    const qreal c = std::clamp(std::abs(along) / 2, 6.0, 140.0) * sign;
    const QPointF step = vertical ? QPointF(0, c) : QPointF(c, 0);
    ArrowShape shape;
    shape.vertical = vertical;
    shape.curve.moveTo(start);
    shape.curve.cubicTo(start + step, end - step, end);
    // The head's base lies 8 back against the direction of travel, 4 to either side.
    const QPointF back =
        vertical ? QPointF(0, -sign * MapMetrics::arrowHeadLength) : QPointF(-sign * MapMetrics::arrowHeadLength, 0);
    const QPointF side =
        vertical ? QPointF(MapMetrics::arrowHeadWidth / 2, 0) : QPointF(0, MapMetrics::arrowHeadWidth / 2);
    shape.head << end << end + back + side << end + back - side;
    return shape;
}

} // namespace

QRectF ArrowShape::bounds() const
{
    // The stroke's half width and its round joins around the control polygon.
    const qreal pad = MapMetrics::arrowWidth;
    return curve.controlPointRect().united(head.boundingRect()).adjusted(-pad, -pad, pad, pad);
}

ArrowShape linkArrow(const QRectF &source, const QRectF &target, bool vertical)
{
    const qreal dx = std::abs(target.center().x() - source.center().x()) - source.width();
    const qreal dy = std::abs(target.center().y() - source.center().y()) - source.height();
    const bool runsVertically = vertical ? (dy >= 12 || dx < 12) : (dx < 12 && dy > dx);
    const qreal gap = MapMetrics::arrowGap;
    if (runsVertically) {
        if (target.center().y() >= source.center().y())
            return curve({source.center().x(), source.bottom()}, {target.center().x(), target.top() - gap}, true);
        return curve({source.center().x(), source.top()}, {target.center().x(), target.bottom() + gap}, true);
    }
    if (target.center().x() >= source.center().x())
        return curve({source.right(), source.center().y()}, {target.left() - gap, target.center().y()}, false);
    return curve({source.left(), source.center().y()}, {target.right() + gap, target.center().y()}, false);
}

ArrowShape draggedLink(const QRectF &source, const QPointF &pointer, bool vertical)
{
    const QPointF start =
        vertical ? QPointF(source.center().x(), source.bottom()) : QPointF(source.right(), source.center().y());
    // The controls always leave downward (or rightward) and arrive from above (or the left).
    const qreal along = vertical ? pointer.y() - start.y() : pointer.x() - start.x();
    const qreal c = std::clamp(std::abs(along) / 2, 6.0, 140.0);
    const QPointF step = vertical ? QPointF(0, c) : QPointF(c, 0);
    ArrowShape shape;
    shape.vertical = vertical;
    shape.curve.moveTo(start);
    shape.curve.cubicTo(start + step, pointer - step, pointer);
    const QPointF back = vertical ? QPointF(0, -MapMetrics::arrowHeadLength) : QPointF(-MapMetrics::arrowHeadLength, 0);
    const QPointF side =
        vertical ? QPointF(MapMetrics::arrowHeadWidth / 2, 0) : QPointF(0, MapMetrics::arrowHeadWidth / 2);
    shape.head << pointer << pointer + back + side << pointer + back - side;
    return shape;
}

} // namespace corvane
