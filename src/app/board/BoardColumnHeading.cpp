/*
 * Draws a column's heading and keeps its accessible name in step with what it draws: the status
 * symbol and elided title on the left, the localised card count right-aligned. setCount stores the
 * count, renames the widget and schedules a repaint, and paintEvent reads only the stored count
 * and status, so name and picture agree after each setCount. The first heading built installs one
 * process-wide accessibility factory that reports every heading with the Heading role.
 */
#include "app/board/BoardColumnHeading.h"

#include "app/common/Symbols.h"

#include <QAccessibleWidget>
#include <QLocale>
#include <QPainter>

namespace corvane {

namespace {

constexpr int symbolSpacing = 5;

// Answers only for widgets whose meta-object class name is this class's; returning null for
// anything else leaves those objects to other factories.
QAccessibleInterface *headingFactory(const QString &className, QObject *object)
{
    if (className == QLatin1StringView(BoardColumnHeading::staticMetaObject.className()) && object &&
        object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Heading);
    return nullptr;
}

} // namespace

BoardColumnHeading::BoardColumnHeading(TaskStatus status, QWidget *parent) : QWidget(parent), m_status(status)
{
    // A function-local static, so the lambda runs once per process, on the first heading
    // constructed, and the factory is never installed twice.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(headingFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled)
    setObjectName(QStringLiteral("columnHeading"));
    // Ignored horizontally lets the column give the heading any width; the height stays fixed to
    // one headline line.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // Gives the heading its accessible name from the start, before any count is set.
    setCount(0);
}

QFont BoardColumnHeading::headlineFont() const
{
    QFont font = this->font();
    font.setWeight(QFont::DemiBold);
    return font;
}

void BoardColumnHeading::setCount(qsizetype count)
{
    m_count = count;
    setAccessibleName(tr("%1, %2").arg(title(m_status), QLocale().toString(qint64(count))));
    update();
}

QSize BoardColumnHeading::sizeHint() const
{
    return QSize(120, QFontMetrics(headlineFont()).height());
}

QSize BoardColumnHeading::minimumSizeHint() const
{
    // Zero minimum width: a narrow column elides the title instead of being forced wider.
    return QSize(0, sizeHint().height());
}

void BoardColumnHeading::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const StatusStyle style = statusStyle(m_status);
    const QColor color = namedColor(style.color, palette());
    const QFont font = headlineFont();
    const QFontMetrics metrics(font);
    const int icon = metrics.height() - 2;
    const QRect iconRect(0, (height() - icon) / 2, icon, icon);
    Symbols::icon(style.symbol, color).paint(&painter, iconRect);

    const QString count = QLocale().toString(qint64(m_count));
    const QFont countFont = this->font();
    // The count is measured first, in the regular font, so the title can take whatever width is
    // left.
    const int countWidth = QFontMetrics(countFont).horizontalAdvance(count);
    painter.setFont(countFont);
    painter.setPen(namedColor(NamedColor::secondary, palette()));
    painter.drawText(QRect(width() - countWidth, 0, countWidth, height()), Qt::AlignRight | Qt::AlignVCenter, count);

    painter.setFont(font);
    painter.setPen(color);
    // The title starts after the icon and spacing and stops 8 pixels short of the count; e.g.
    // width 200, icon 14 (right edge 13), count 10 wide: x = 19, width = 200 - 10 - 8 - 13 - 1 - 5
    // = 163; qMax keeps it at 0 when the heading is narrower.
    const QRect text(iconRect.right() + 1 + symbolSpacing, 0,
                     qMax(0, width() - countWidth - 8 - iconRect.right() - 1 - symbolSpacing), height());
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(title(m_status), Qt::ElideRight, text.width()));
}

} // namespace corvane
