#include "app/map/MapArrowItem.h"

#include <QGraphicsScene>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace corvane {

namespace {

// The polyline moved sideways by `distance` (to the left of its direction of travel).
QPolygonF offsetPolyline(const QPolygonF &points, qreal distance)
{
    if (distance == 0)
        return points;
    auto normal = [&](qsizetype i) {
        const QPointF d = points[i + 1] - points[i];
        const qreal length = std::hypot(d.x(), d.y());
        return length > 0 ? QPointF(d.y() / length, -d.x() / length) : QPointF();
    };
    QPolygonF moved;
    moved.reserve(points.size());
    for (qsizetype i = 0; i < points.size(); ++i) {
        QPointF n = i == 0 ? normal(0) : i == points.size() - 1 ? normal(i - 1) : normal(i - 1) + normal(i);
        const qreal length = std::hypot(n.x(), n.y());
        if (length > 0)
            n /= length;
        moved.append(points[i] + n * distance);
    }
    return moved;
}

// The part of the segment a→b inside the rectangle (Liang–Barsky), if any.
std::optional<std::pair<QPointF, QPointF>> clipSegment(const QPointF &a, const QPointF &b, const QRectF &rect)
{
    const QPointF d = b - a;
    qreal enter = 0;
    qreal leave = 1;
    const qreal p[] = {-d.x(), d.x(), -d.y(), d.y()};
    const qreal q[] = {a.x() - rect.left(), rect.right() - a.x(), a.y() - rect.top(), rect.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return std::nullopt;
            continue;
        }
        const qreal t = q[i] / p[i];
        if (p[i] < 0)
            enter = std::max(enter, t);
        else
            leave = std::min(leave, t);
        if (enter > leave)
            return std::nullopt;
    }
    return std::pair(enter > 0 ? a + d * enter : a, leave < 1 ? a + d * leave : b);
}

} // namespace

MapArrowItem::MapArrowItem(const Dependency &link) : m_head(new MapArrowHeadItem(this)), m_link(link)
{
    setZValue(-1);
    setFlag(QGraphicsItem::ItemUsesExtendedStyleOption);
}

MapArrowItem::~MapArrowItem()
{
    delete m_head; // clears m_head; a scene being torn down may have deleted it first
}

QVariant MapArrowItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // The head joins and leaves the scene with its arrow, and shows with it.
    if (m_head) {
        if (change == ItemSceneHasChanged) {
            if (m_head->scene())
                m_head->scene()->removeItem(m_head);
            if (scene())
                scene()->addItem(m_head);
        } else if (change == ItemVisibleHasChanged) {
            m_head->setVisible(isVisible());
        } else if (change == ItemOpacityHasChanged) {
            m_head->setOpacity(opacity());
        }
    }
    return QGraphicsItem::itemChange(change, value);
}

void MapArrowItem::setArrow(const ArrowShape &shape)
{
    // A long arrow's repaint spreads over much of the view: skip it when nothing moved.
    if (shape.vertical == m_shape.vertical && shape.head == m_shape.head && shape.curve == m_shape.curve)
        return;
    const QRectF bounds = shape.bounds();
    if (bounds != m_bounds)
        prepareGeometryChange();
    if (m_head)
        m_head->changed(true);
    m_shape = shape;
    m_points = shape.curve.toSubpathPolygons().value(0);
    m_bounds = bounds;
    update();
    if (m_head)
        m_head->changed(false);
}

void MapArrowItem::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    update();
    if (m_head)
        m_head->changed(false);
}

void MapArrowItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    painter->setRenderHint(QPainter::Antialiasing);
    // The raster engine's antialiased wide strokes cost about a millisecond per few hundred
    // pixels of a slanted line, and a map shows hundreds of arrows. Its one-pixel (cosmetic)
    // lines are some twenty times faster, so the stroke is laid from parallel one-pixel lines,
    // as many as the device needs to cover its width without a gap.
    const qreal scale =
        std::max<qreal>(1, std::hypot(painter->deviceTransform().m11(), painter->deviceTransform().m12()));
    const qreal deviceWidth = MapMetrics::arrowWidth * scale;
    const int lines = std::max(2, int(std::ceil(deviceWidth)));
    const qreal spacing = (deviceWidth - 1) / (lines - 1) / scale;
    QPen pen(m_color, 1);
    pen.setCosmetic(true);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    auto drawRun = [&](const QPolygonF &run) {
        if (run.size() < 2)
            return;
        for (int line = 0; line < lines; ++line)
            painter->drawPolyline(offsetPolyline(run, (line - (lines - 1) / 2.0) * spacing));
    };
    // A line is rasterized over its whole length even where it is clipped away: cut long arrows
    // to the exposed part first.
    const QRectF exposed = option->exposedRect.adjusted(-4, -4, 4, 4);
    if (exposed.contains(m_bounds)) {
        drawRun(m_points);
    } else {
        QPolygonF run;
        for (qsizetype i = 1; i < m_points.size(); ++i) {
            const std::optional<std::pair<QPointF, QPointF>> piece = clipSegment(m_points[i - 1], m_points[i], exposed);
            if (!piece) {
                drawRun(run);
                run.clear();
                continue;
            }
            if (run.isEmpty() || run.last() != piece->first) {
                drawRun(run);
                run = {piece->first};
            }
            run.append(piece->second);
        }
        drawRun(run);
    }
}

MapArrowHeadItem::MapArrowHeadItem(MapArrowItem *arrow) : m_arrow(arrow)
{
    setZValue(stackingOrder);
    setAcceptedMouseButtons(Qt::NoButton);
}

MapArrowHeadItem::~MapArrowHeadItem()
{
    if (m_arrow)
        m_arrow->m_head = nullptr;
}

QRectF MapArrowHeadItem::boundingRect() const
{
    return m_arrow ? m_arrow->m_shape.head.boundingRect().adjusted(-1, -1, 1, 1) : QRectF();
}

QPainterPath MapArrowHeadItem::shape() const
{
    QPainterPath path;
    if (m_arrow)
        path.addPolygon(m_arrow->m_shape.head);
    return path;
}

void MapArrowHeadItem::changed(bool geometry)
{
    if (geometry)
        prepareGeometryChange();
    else
        update();
}

void MapArrowHeadItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    if (!m_arrow)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(m_arrow->m_color);
    painter->drawPolygon(m_arrow->m_shape.head);
}

} // namespace corvane
