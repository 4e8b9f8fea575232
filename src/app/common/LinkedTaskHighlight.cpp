#include "app/common/LinkedTaskHighlight.h"

#include "app/common/Symbols.h"

#include <QPainter>

namespace corvane {

void LinkedTaskHighlight::paint(QPainter &painter, const QRectF &rect, const QPalette &palette) const
{
    const QColor orange = namedColor(NamedColor::orange, palette);
    QColor fill = orange;
    fill.setAlphaF(0.16f);
    constexpr qreal border = 2;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(rect, radius, radius);
    // A stroke is centred on its path: inset by half its width so it stays inside the edge.
    const QRectF inner = rect.adjusted(border / 2, border / 2, -border / 2, -border / 2);
    painter.setPen(QPen(orange, border));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(inner, qMax<qreal>(0, radius - border / 2), qMax<qreal>(0, radius - border / 2));
    painter.restore();
}

} // namespace corvane
