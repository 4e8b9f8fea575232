/*
 * Paints a rounded card whose fill is the window colour blended a little toward the text colour in
 * dark palettes, or well toward white in light ones, with a faint outline in the text colour.
 */
#include "app/inspector/SectionCard.h"

#include "app/common/Symbols.h"

#include <QPainter>

namespace corvane {

namespace {

constexpr qreal cardRadius = 8;

} // namespace

void SectionCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor window = palette().color(QPalette::Window);
    const QColor text = palette().color(QPalette::WindowText);
    // A few percent toward the text colour in dark palettes, toward white in light ones.
    const QColor toward = isDark(palette()) ? text : QColor(Qt::white);
    const qreal amount = isDark(palette()) ? 0.05 : 0.6;
    // Each channel is a linear blend. A light window red of 0.8 moved 0.6 of the way toward white
    // becomes 0.8 + 0.2 × 0.6 = 0.92.
    const QColor fill = QColor::fromRgbF(window.redF() + (toward.redF() - window.redF()) * amount,
                                         window.greenF() + (toward.greenF() - window.greenF()) * amount,
                                         window.blueF() + (toward.blueF() - window.blueF()) * amount);
    QColor edge = text;
    edge.setAlphaF(0.1f);
    // The half-pixel inset puts the 1-pixel pen on whole pixels inside the widget, so the edge is
    // neither clipped nor blurred.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(edge, 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(bounds, cardRadius, cardRadius);
}

} // namespace corvane
