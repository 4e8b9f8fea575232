/*
 * Wraps a field widget in a padded vertical layout and paints a rounded box behind it. The box is
 * filled with the palette's Base colour and outlined in accent at 2 px when the field has focus,
 * or in a faded secondary colour at 1 px otherwise. An event filter on the field repaints the box
 * whenever the field's focus changes, and a press on the padding moves focus to the field.
 */
#include "app/inspector/FieldBox.h"

#include "app/common/Symbols.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace corvane {

namespace {

constexpr qreal fieldRadius = 6;

} // namespace

FieldBox::FieldBox(QWidget *field, const QMargins &padding, QWidget *parent) : QWidget(parent), m_field(field)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding);
    layout->addWidget(field);
    // The box itself gets no focus events from its field, so without this filter the outline would
    // keep the look of the previous focus state.
    field->installEventFilter(this);
    setCursor(Qt::IBeamCursor);
}

bool FieldBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return QWidget::eventFilter(watched, event);
}

void FieldBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool focused = m_field->hasFocus();
    const qreal width = focused ? 2 : 1;
    QColor outline;
    if (focused) {
        outline = namedColor(NamedColor::accent, palette());
    } else {
        outline = namedColor(NamedColor::secondary, palette());
        outline.setAlphaF(outline.alphaF() * 0.35f);
    }
    const QRectF bounds = QRectF(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette().color(QPalette::Base));
    painter.drawRoundedRect(bounds, fieldRadius, fieldRadius);
    // Stroked inside the edge.
    const QRectF inner = bounds.adjusted(width / 2, width / 2, -width / 2, -width / 2);
    painter.setPen(QPen(outline, width));
    painter.setBrush(Qt::NoBrush);
    // The radius shrinks by half the pen width so the stroke follows the fill's corner: at width 2
    // the stroke runs on a rect inset by 1 with radius 5.
    painter.drawRoundedRect(inner, fieldRadius - width / 2, fieldRadius - width / 2);
}

void FieldBox::mousePressEvent(QMouseEvent *event)
{
    m_field->setFocus(Qt::MouseFocusReason);
    event->accept();
}

} // namespace corvane
