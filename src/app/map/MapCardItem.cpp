/*
 * Draws one task's card: a chrome pixmap from the shared style, an accent bar, a styled check box,
 * up to two title lines, an optional one-line note and a status line with its icon. The setters
 * store what they are given and call update only when the look changes. Text is laid out lazily:
 * setContent and setStyle only set m_layoutPending, and the next paint runs layoutText before it
 * draws. The card owns its link handle as a child item and passes style, accent colour and
 * direction on to it. Paint reads the static texts and offsets that layoutText computed, so the
 * two must agree on the vertical layout.
 */
#include "app/map/MapCardItem.h"

#include "app/common/LinkedTaskHighlight.h"
#include "app/map/MapHandleItem.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace corvane {

MapCardItem::MapCardItem(TaskID id, const MapStyle *style)
    : m_id(id), m_style(style), m_handle(new MapHandleItem(this, style))
{
    // A pan reuses the cached device image. paint runs again only after update() or a change of
    // scale.
    setCacheMode(QGraphicsItem::DeviceCoordinateCache);
    // The flag stays off because paint ignores the style option and always draws the whole card.
    setFlag(QGraphicsItem::ItemUsesExtendedStyleOption, false);
}

QRectF MapCardItem::boundingRect() const
{
    // Room for the shadow below and the linked-task highlight around.
    const qreal around = std::max(m_style->shadowExtent, 4.0) + 1;
    // With the style's shadow extent of 6, around is 7, so the bounds run from (-7, -7) to (203,
    // 121). The chrome pixmap drawn at (-6, -6) covers 208 by 126, and its shadow sits 2 points
    // lower, hence the extra 2 at the bottom.
    return QRectF(QPointF(), MapMetrics::cardSize).adjusted(-around, -around, around, around + 2);
}

QPainterPath MapCardItem::shape() const
{
    QPainterPath path;
    // Hit testing uses the bare card, so clicks on the shadow or highlight margin do not hit it.
    path.addRect(QRectF(QPointF(), MapMetrics::cardSize));
    return path;
}

QRectF MapCardItem::checkboxRect() const
{
    const qreal size = 14;
    const qreal left = MapMetrics::innerMargin;
    const qreal lineHeight = QFontMetricsF(m_style->titleFont).lineSpacing();
    // This centres the 14-point box on the first title line. With a line spacing of 18, the top is
    // 14 + 2 = 16. A line shorter than the box leaves the box at the margin.
    const qreal top = MapMetrics::innerMargin + std::max<qreal>(0, (lineHeight - size) / 2);
    return QRectF(left, top, size, size);
}

bool MapCardItem::setContent(const TaskItem &task, TaskStatus status)
{
    const QString note = task.note.value_or(QString());
    // Until a layout has produced title lines, every call counts as a change. That way a new card
    // always takes its accent and handle colour, even when the task matches the defaults.
    if (task.title == m_title && note == m_note && task.done == m_done && status == m_status && task.color == m_color &&
        !m_titleLines.isEmpty())
        return false;
    m_title = task.title;
    m_note = note;
    m_done = task.done;
    m_status = status;
    m_color = task.color;
    // The raw value is kept so setStyle can resolve it again against another style.
    m_accentValue = task.accent();
    m_accent = m_style->taskAccent(m_accentValue);
    m_handle->setColor(m_accent);
    m_layoutPending = true;
    update();
    return true;
}

void MapCardItem::setStyle(const MapStyle *style)
{
    m_style = style;
    // The accent is resolved again because a value that follows the system accent maps to the new
    // style's accent. Text is laid out again because the fonts come from the style.
    m_accent = style->taskAccent(m_accentValue);
    m_handle->setStyle(style);
    m_handle->setColor(m_accent);
    m_layoutPending = true;
    update();
}

void MapCardItem::layoutText()
{
    m_layoutPending = false;
    // This is the room beside the 14-point check box and its gap: 196 - 2*14 - 14 - 8 = 146
    // points.
    const qreal width = MapMetrics::cardSize.width() - 2 * MapMetrics::innerMargin - 14 - MapMetrics::titleGap;
    const QFont &titleFont = m_style->titleFont;
    const QFontMetricsF metrics(titleFont);
    m_titleLineHeight = metrics.lineSpacing();

    // At most two lines; what does not fit ends the second line with an ellipsis.
    m_titleLines.clear();
    QTextLayout layout(m_title, titleFont);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QList<QString> lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // The first line keeps what the layout fits into the width. At the second line, all
        // remaining text, with its whitespace collapsed, is elided onto it and the loop stops, so
        // a title never yields a third line.
        if (lines.size() == 1) {
            const QString rest = m_title.mid(line.textStart()).simplified();
            lines.append(metrics.elidedText(rest, Qt::ElideRight, width));
            break;
        }
        lines.append(m_title.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    for (const QString &text : std::as_const(lines)) {
        QStaticText line(text);
        line.setTextFormat(Qt::PlainText);
        line.prepare(QTransform(), titleFont);
        m_titleLines.append(line);
    }

    // One title line's height is reserved even when no line was laid out. Two lines of spacing 18
    // put the note at 14 + 36 + 5 = 55.
    qreal y = MapMetrics::innerMargin + std::max<qsizetype>(1, m_titleLines.size()) * m_titleLineHeight +
              MapMetrics::contentSpacing;
    const QFontMetricsF callout(m_style->calloutFont);
    const QString note = m_note.simplified();
    // The note is reset first, so a note cleared since the last layout is no longer drawn. paint
    // tests its text for emptiness.
    m_noteText = QStaticText();
    if (!note.isEmpty()) {
        m_noteText = QStaticText(
            callout.elidedText(note, Qt::ElideRight, MapMetrics::cardSize.width() - 2 * MapMetrics::innerMargin));
        m_noteText.setTextFormat(Qt::PlainText);
        m_noteText.prepare(QTransform(), m_style->calloutFont);
        m_noteTop = y;
        y += callout.lineSpacing() + MapMetrics::contentSpacing;
    }
    m_statusText = QStaticText(corvane::title(m_status));
    m_statusText.setTextFormat(Qt::PlainText);
    m_statusText.prepare(QTransform(), m_style->statusFont);
    // The status sits below the note when there is one, otherwise below the title.
    m_statusTop = y;
}

void MapCardItem::setHighlighted(bool highlighted)
{
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    update();
}

void MapCardItem::setLinkedHighlight(bool shown)
{
    if (m_linkedHighlight == shown)
        return;
    m_linkedHighlight = shown;
    update();
}

void MapCardItem::setChainOutline(bool shown)
{
    if (m_chainOutline == shown)
        return;
    m_chainOutline = shown;
    update();
}

void MapCardItem::setVertical(bool vertical)
{
    m_handle->setVertical(vertical);
}

void MapCardItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    ++m_paints;
    if (m_layoutPending)
        layoutText();
    const MapStyle &style = *m_style;
    const QRectF card(QPointF(), MapMetrics::cardSize);
    painter->setRenderHint(QPainter::Antialiasing);

    if (m_linkedHighlight)
        LinkedTaskHighlight{MapMetrics::linkedHighlightRadius}.paint(*painter, card.adjusted(-4, -4, 4, 4),
                                                                     style.palette);
    // The chrome was rendered with the card at (shadowExtent, shadowExtent), so this offset puts
    // the card's face at the origin. Index 1 is the variant with the accent border.
    painter->drawPixmap(QPointF(-style.shadowExtent, -style.shadowExtent), style.cardChrome[m_highlighted ? 1 : 0]);
    if (m_chainOutline) {
        painter->setPen(QPen(style.accent, 2.5));
        painter->setBrush(Qt::NoBrush);
        // The outline lies 2 points outside the card, over the chrome's border.
        painter->drawRoundedRect(card.adjusted(-2, -2, 2, 2), MapMetrics::linkedHighlightRadius,
                                 MapMetrics::linkedHighlightRadius);
    }

    painter->setPen(Qt::NoPen);
    painter->setBrush(m_accent);
    // The bar runs from y 14 to 98 along the left edge. A radius of half its width rounds both
    // ends.
    const QRectF bar(0, MapMetrics::innerMargin, MapMetrics::accentBarWidth,
                     card.height() - 2 * MapMetrics::innerMargin);
    painter->drawRoundedRect(bar, bar.width() / 2, bar.width() / 2);

    QStyleOptionButton checkbox;
    checkbox.rect = checkboxRect().toRect();
    // The style draws the box checked when the task is done.
    checkbox.state = QStyle::State_Enabled | (m_done ? QStyle::State_On : QStyle::State_Off);
    checkbox.palette = style.palette;
    QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &checkbox, painter, nullptr);
    if (style.palette.color(QPalette::Window).lightness() < 128) {
        // Styles outline a check box a shade darker than the window: lost on a dark card.
        painter->setPen(QPen(style.secondaryText, 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(checkbox.rect).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    }

    // The text starts at 36: the check box's right edge at 28 plus the 8-point gap.
    const qreal textLeft = MapMetrics::innerMargin + 14 + MapMetrics::titleGap;
    const QColor titleColor = m_done ? style.secondaryText : style.primaryText;
    painter->setPen(titleColor);
    painter->setFont(style.titleFont);
    const QFontMetricsF titleMetrics(style.titleFont);
    qreal y = MapMetrics::innerMargin;
    for (const QStaticText &line : std::as_const(m_titleLines)) {
        painter->drawStaticText(QPointF(textLeft, y), line);
        // Struck through by hand: a static text's own strike-out starts left of the glyphs.
        if (m_done) {
            // Adding the ascent brings y to the baseline, and the strike-out position is measured
            // upward from it.
            const qreal strikeY = y + titleMetrics.ascent() - titleMetrics.strikeOutPos();
            const qreal width = titleMetrics.horizontalAdvance(line.text());
            painter->fillRect(QRectF(textLeft, strikeY - titleMetrics.lineWidth() / 2, width, titleMetrics.lineWidth()),
                              titleColor);
        }
        y += m_titleLineHeight;
    }
    if (!m_noteText.text().isEmpty()) {
        painter->setPen(style.secondaryText);
        painter->setFont(style.calloutFont);
        painter->drawStaticText(QPointF(MapMetrics::innerMargin, m_noteTop), m_noteText);
    }
    // Both status arrays are indexed by the status's numeric value.
    const QPixmap &icon = style.statusIcons[size_t(m_status)];
    const qreal statusHeight = QFontMetricsF(style.statusFont).height();
    const qreal iconSize = 13;
    if (!icon.isNull())
        painter->drawPixmap(
            QRectF(MapMetrics::innerMargin, m_statusTop + (statusHeight - iconSize) / 2, iconSize, iconSize), icon,
            QRectF(icon.rect()));
    painter->setPen(style.statusColors[size_t(m_status)]);
    painter->setFont(style.statusFont);
    // The status text starts 4 points right of the icon, at 31.
    painter->drawStaticText(QPointF(MapMetrics::innerMargin + iconSize + 4, m_statusTop), m_statusText);
}

} // namespace corvane
