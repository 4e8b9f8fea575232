#pragma once

#include <QRectF>

class QPainter;
class QPalette;

namespace corvane {

// The marker around a task that was just created linked to the selected one: orange at 16%
// behind it and a 2-point orange border drawn inside the edge. The list draws it behind a row,
// the map around a card.
struct LinkedTaskHighlight {
    qreal radius = 6;

    void paint(QPainter &painter, const QRectF &rect, const QPalette &palette) const;
};

} // namespace corvane
