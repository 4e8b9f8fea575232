/*
 * Paints a rounded, base-coloured box whose outline thickens and turns to the accent colour while
 * the watched field has focus. An event filter on the field repaints the box on each focus change,
 * and a press anywhere in the box moves focus to the field.
 */
#include "app/common/FieldBox.h"

#include "app/common/Symbols.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace corvane {

FieldBox::FieldBox(qreal radius, QWidget *parent) : QWidget(parent), m_radius(radius)
{
    // The I-beam over the padding shows that a click there edits the field.
    setCursor(Qt::IBeamCursor);
}

FieldBox::FieldBox(QWidget *field, const QMargins &padding, qreal radius, QWidget *parent) : FieldBox(radius, parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding);
    layout->addWidget(field);
    setField(field);
}

void FieldBox::setField(QWidget *field)
{
    // Switching fields detaches from the old one, so its focus no longer repaints this box.
    if (m_field)
        m_field->removeEventFilter(this);
    m_field = field;
    if (m_field)
        m_field->installEventFilter(this);
    update();
}

bool FieldBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    // The event is never consumed here; the field still receives its focus events.
    return QWidget::eventFilter(watched, event);
}

void FieldBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool focused = m_field && m_field->hasFocus();
    const qreal width = focused ? 2 : 1;
    QColor outline;
    if (focused) {
        outline = namedColor(NamedColor::accent, palette());
    } else {
        outline = namedColor(NamedColor::secondary, palette());
        // Secondary is already 62% opaque, so the resting outline ends near 22%.
        outline.setAlphaF(outline.alphaF() * 0.35f);
    }
    const QRectF bounds = QRectF(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette().color(QPalette::Base));
    painter.drawRoundedRect(bounds, m_radius, m_radius);
    // Stroked inside the edge.
    const QRectF inner = bounds.adjusted(width / 2, width / 2, -width / 2, -width / 2);
    painter.setPen(QPen(outline, width));
    painter.setBrush(Qt::NoBrush);
    // For example, a 2-pixel focus outline is inset by 1 and its radius shrinks by 1, so it
    // follows the curve of the filled shape.
    painter.drawRoundedRect(inner, m_radius - width / 2, m_radius - width / 2);
}

void FieldBox::mousePressEvent(QMouseEvent *event)
{
    if (m_field)
        m_field->setFocus(Qt::MouseFocusReason);
    // Accepted so the press does not propagate to the parent widget.
    event->accept();
}

} // namespace corvane
