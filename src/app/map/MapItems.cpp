/*
 * Implements the map's drawing. MapStyle turns a palette into colours, fonts and prerendered
 * pixmaps, and the card, handle, arrow and dragged-link items paint from the style or colour they
 * are given. The shadow is rendered once as a small blurred nine-patch. renderChrome stretches it
 * under the card face and border into two pixmaps, plain and highlighted, so a card's background
 * is a single blit. Arrows are flattened to a polyline when set. At paint time they are clipped to
 * the exposed rectangle and stroked as parallel one-pixel cosmetic lines. The dragged link is
 * stroked directly as a dashed path.
 */
#include "app/map/MapItems.h"

#include "app/common/LinkedTaskHighlight.h"
#include "app/common/Symbols.h"

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextLayout>
#include <qdrawutil.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace corvane {

namespace {

QColor withAlpha(QColor color, qreal alpha)
{
    // This scales the existing alpha rather than replacing it, so 0.15 on an opaque colour gives
    // alpha 0.15.
    color.setAlphaF(float(color.alphaF() * alpha));
    return color;
}

// Three box passes over the alpha channel come close to a Gaussian blur.
void blurAlpha(QImage &image, int radius)
{
    const int width = image.width();
    const int height = image.height();
    // One buffer sized for the longer side serves both directions. Each line is copied into it
    // before being overwritten, so a pass never reads its own output.
    std::vector<int> line(size_t(std::max(width, height)));
    auto pass = [&](bool horizontal) {
        const int lines = horizontal ? height : width;
        const int length = horizontal ? width : height;
        for (int l = 0; l < lines; ++l) {
            auto pixel = [&](int i) -> QRgb & {
                // pixel(i) is the i-th pixel along the current row, or along the current column in
                // a vertical pass.
                return reinterpret_cast<QRgb *>(image.scanLine(horizontal ? l : i))[horizontal ? i : l];
            };
            for (int i = 0; i < length; ++i)
                line[size_t(i)] = qAlpha(pixel(i));
            for (int i = 0; i < length; ++i) {
                int sum = 0;
                for (int k = -radius; k <= radius; ++k) {
                    const int j = i + k;
                    if (j >= 0 && j < length)
                        sum += line[size_t(j)];
                }
                // Neighbours beyond the image add nothing while the divisor stays 2·radius + 1, so
                // the edges fade toward transparent. The colour channels are dropped: the result
                // is black with the blurred alpha.
                const int alpha = sum / (2 * radius + 1);
                pixel(i) = qRgba(0, 0, 0, alpha);
            }
        }
    };
    for (int round = 0; round < 3; ++round) {
        pass(true);
        pass(false);
    }
}

// Black at 9 %, blurred by about 4 points: a rounded rectangle just large enough to hold the
// corners and one stretchable pixel in the middle.
QPixmap renderShadow(qreal extent)
{
    // With a corner radius of 12 and an extent of 6, the margin is 18 and the image 37 pixels
    // square. That gives an 18-pixel band for each corner and one middle pixel that stretches.
    const int margin = int(std::ceil(MapMetrics::cornerRadius + extent));
    const int size = 2 * margin + 1;
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 255));
        // The body is inset by the extent on every side, from 6 to 31, leaving room for the blur
        // to spread.
        const QRectF body(extent, extent, size - 2 * extent, size - 2 * extent);
        painter.drawRoundedRect(body, MapMetrics::cornerRadius, MapMetrics::cornerRadius);
    }
    blurAlpha(image, 1);
    // Scale to the shadow's strength after blurring, so rounding does not eat the faint edge.
    for (int y = 0; y < size; ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size; ++x)
            row[x] = qRgba(0, 0, 0, int(std::lround(qAlpha(row[x]) * 0.09)));
    }
    return QPixmap::fromImage(image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

QPixmap renderGridTile(const QColor &dot)
{
    const int step = int(MapMetrics::gridStep);
    QPixmap tile(step, step);
    tile.fill(Qt::transparent);
    QPainter painter(&tile);
    painter.setRenderHint(QPainter::Antialiasing);
    // step / 2 is the integer 10, so each 20-point tile holds one dot.
    painter.fillRect(QRectF(step / 2, step / 2, MapMetrics::gridDot, MapMetrics::gridDot), dot);
    return tile;
}

// The polyline moved sideways by `distance` (to the left of its direction of travel).
QPolygonF offsetPolyline(const QPolygonF &points, qreal distance)
{
    // A zero distance returns the input unchanged, which saves the normal computation for the
    // middle line of an odd bundle.
    if (distance == 0)
        return points;
    auto normal = [&](qsizetype i) {
        const QPointF d = points[i + 1] - points[i];
        const qreal length = std::hypot(d.x(), d.y());
        // For travel along +x, (1, 0), the normal is (0, -1): upward on screen, to the left of
        // travel. A zero-length segment gives no normal.
        return length > 0 ? QPointF(d.y() / length, -d.x() / length) : QPointF();
    };
    QPolygonF moved;
    moved.reserve(points.size());
    for (qsizetype i = 0; i < points.size(); ++i) {
        // The end points use their one segment's normal, and inner points use the normalized sum
        // of both normals, the bisector of the corner. Where the two normals cancel, the point
        // stays where it is.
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
    // There is one p and q per edge, in the order left, right, top, bottom. t = q / p is where the
    // segment crosses that edge's line.
    const qreal p[] = {-d.x(), d.x(), -d.y(), d.y()};
    const qreal q[] = {a.x() - rect.left(), rect.right() - a.x(), a.y() - rect.top(), rect.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
        // A segment parallel to this edge lies wholly outside it when q is negative, and is not
        // limited by it otherwise.
        if (p[i] == 0) {
            if (q[i] < 0)
                return std::nullopt;
            continue;
        }
        const qreal t = q[i] / p[i];
        // A negative p means the segment enters through that edge, a positive p that it leaves.
        // For a = (0, 0), b = (10, 0) and a rectangle from x 5 to 20, the left edge gives enter
        // 0.5. The right edge gives t = 2, so leave stays 1 and the result is (5, 0) to b.
        if (p[i] < 0)
            enter = std::max(enter, t);
        else
            leave = std::min(leave, t);
        if (enter > leave)
            return std::nullopt;
    }
    // Unclipped ends return a and b themselves rather than recomputed points. That way the next
    // segment's start compares equal to this one's end when paint joins runs.
    return std::pair(enter > 0 ? a + d * enter : a, leave < 1 ? a + d * leave : b);
}

} // namespace

MapStyle::MapStyle(const QPalette &source) : palette(source)
{
    canvas = palette.color(QPalette::Window);
    cardBackground = palette.color(QPalette::Base);
    // The border and secondary text are the palette's text colour at 15 % and 62 % of its alpha.
    border = withAlpha(palette.color(QPalette::Text), 0.15);
    accent = namedColor(NamedColor::accent, palette);
    primaryText = palette.color(QPalette::Text);
    secondaryText = withAlpha(palette.color(QPalette::Text), 0.62);

    // Fonts keep the application's family and take fixed pixel sizes: 14 demibold for titles, and
    // 12 for notes and, in medium weight, for the status.
    titleFont = QApplication::font();
    titleFont.setPixelSize(14);
    titleFont.setWeight(QFont::DemiBold);
    calloutFont = QApplication::font();
    calloutFont.setPixelSize(12);
    statusFont = calloutFont;
    statusFont.setWeight(QFont::Medium);

    shadowExtent = 6;
    // This must match the margin renderShadow computes (18 here), because renderChrome cuts the
    // shadow nine-patch with it.
    shadowMargin = std::ceil(MapMetrics::cornerRadius + shadowExtent);
    shadow = renderShadow(shadowExtent);
    // shadowExtent, shadowMargin and shadow are all set above this line, because renderChrome
    // reads all three.
    cardChrome = {renderChrome(false), renderChrome(true)};
    gridTile = renderGridTile(withAlpha(palette.color(QPalette::WindowText), 0.13));

    for (TaskStatus status : allTaskStatuses) {
        const StatusStyle style = statusStyle(status);
        const QColor color = namedColor(style.color, palette);
        statusColors[size_t(status)] = color;
        // Colours and icons are stored by the status's numeric value, so the arrays need a slot
        // for each status in allTaskStatuses.
        statusIcons[size_t(status)] = Symbols::icon(style.symbol, color).pixmap(QSize(13, 13));
    }
}

QPixmap MapStyle::renderChrome(bool highlighted) const
{
    const QRectF card(QPointF(), MapMetrics::cardSize);
    const int extent = int(shadowExtent);
    // The chrome is rendered at the device pixel ratio so the cached card stays sharp on
    // high-density screens. Without an application object the ratio is 1.
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    // The pixmap is 208 by 126 for the 196 by 112 card: the extent on every side, plus 2 below for
    // the lowered shadow.
    const QSize size(int(card.width()) + 2 * extent, int(card.height()) + 2 * extent + 2);
    QPixmap chrome(size * ratio);
    chrome.setDevicePixelRatio(ratio);
    chrome.fill(Qt::transparent);
    QPainter painter(&chrome);
    painter.setRenderHint(QPainter::Antialiasing);
    // The card face lands at (extent, extent) in the pixmap, which is why the card draws the
    // chrome at (-extent, -extent).
    painter.translate(extent, extent);
    const int margin = int(shadowMargin);
    // The shadow is stretched over the card grown by the extent and moved down 2 points, so more
    // of it shows below than above.
    qDrawBorderPixmap(&painter, card.toRect().adjusted(-extent, -extent + 2, extent, extent + 2),
                      QMargins(margin, margin, margin, margin), shadow);
    const qreal radius = MapMetrics::cornerRadius;
    painter.setPen(Qt::NoPen);
    painter.setBrush(cardBackground);
    painter.drawRoundedRect(card, radius, radius);
    // Borders are drawn inside the edge.
    const qreal width = highlighted ? 2 : 1;
    // A highlighted card gets a 2-point accent border, otherwise a 1-point border.
    const QRectF inner = card.adjusted(width / 2, width / 2, -width / 2, -width / 2);
    painter.setPen(QPen(highlighted ? accent : border, width));
    painter.setBrush(Qt::NoBrush);
    // Shrinking the radius by half the width keeps the stroke's outer edge on the card's rounded
    // outline.
    painter.drawRoundedRect(inner, radius - width / 2, radius - width / 2);
    return chrome;
}

QColor MapStyle::taskAccent(const TaskAccent &value) const
{
    // A task that follows the system accent takes the style's accent, so it changes with the
    // palette.
    if (value.systemAccent)
        return accent;
    return QColor::fromRgbF(float(value.red), float(value.green), float(value.blue));
}

// Card

MapCardItem::MapCardItem(TaskID id, const MapStyle *style)
    : m_id(id), m_style(style), m_handle(new MapHandleItem(this, style))
{
    // The cached device image is reused on a pan and repainted only after update() or a change of
    // scale.
    setCacheMode(QGraphicsItem::DeviceCoordinateCache);
    setFlag(QGraphicsItem::ItemUsesExtendedStyleOption, false);
}

QRectF MapCardItem::boundingRect() const
{
    // Room for the shadow below and the linked-task highlight around.
    const qreal around = std::max(m_style->shadowExtent, 4.0) + 1;
    // With the default extent the bounds run from (-7, -7) to (203, 121), the bottom 2 points
    // deeper for the lowered shadow.
    return QRectF(QPointF(), MapMetrics::cardSize).adjusted(-around, -around, around, around + 2);
}

QPainterPath MapCardItem::shape() const
{
    QPainterPath path;
    path.addRect(QRectF(QPointF(), MapMetrics::cardSize));
    return path;
}

QRectF MapCardItem::checkboxRect() const
{
    const qreal size = 14;
    const qreal left = MapMetrics::innerMargin;
    const qreal lineHeight = QFontMetricsF(m_style->titleFont).lineSpacing();
    const qreal top = MapMetrics::innerMargin + std::max<qreal>(0, (lineHeight - size) / 2);
    return QRectF(left, top, size, size);
}

bool MapCardItem::setContent(const TaskItem &task, TaskStatus status)
{
    const QString note = task.note.value_or(QString());
    // Until title lines exist, every call counts as a change, so the accent and handle colour are
    // always set once.
    if (task.title == m_title && note == m_note && task.done == m_done && status == m_status && task.color == m_color &&
        !m_titleLines.isEmpty())
        return false;
    m_title = task.title;
    m_note = note;
    m_done = task.done;
    m_status = status;
    m_color = task.color;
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
    // The accent is resolved against the new style, and text is laid out again for its fonts.
    m_accent = style->taskAccent(m_accentValue);
    m_handle->setStyle(style);
    m_handle->setColor(m_accent);
    m_layoutPending = true;
    update();
}

void MapCardItem::layoutText()
{
    m_layoutPending = false;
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
        // The second line created takes all remaining text, elided, and ends the loop, so a title
        // never yields a third line.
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

    // Space for at least one title line is reserved, even when none was laid out.
    qreal y = MapMetrics::innerMargin + std::max<qsizetype>(1, m_titleLines.size()) * m_titleLineHeight +
              MapMetrics::contentSpacing;
    const QFontMetricsF callout(m_style->calloutFont);
    const QString note = m_note.simplified();
    // The note is cleared first, so a note that has since been removed is not drawn.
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
    // The card face sits at the origin because the chrome was drawn offset by the shadow extent.
    painter->drawPixmap(QPointF(-style.shadowExtent, -style.shadowExtent), style.cardChrome[m_highlighted ? 1 : 0]);

    painter->setPen(Qt::NoPen);
    painter->setBrush(m_accent);
    const QRectF bar(0, MapMetrics::innerMargin, MapMetrics::accentBarWidth,
                     card.height() - 2 * MapMetrics::innerMargin);
    painter->drawRoundedRect(bar, bar.width() / 2, bar.width() / 2);

    QStyleOptionButton checkbox;
    checkbox.rect = checkboxRect().toRect();
    checkbox.state = QStyle::State_Enabled | (m_done ? QStyle::State_On : QStyle::State_Off);
    checkbox.palette = style.palette;
    QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &checkbox, painter, nullptr);
    if (style.palette.color(QPalette::Window).lightness() < 128) {
        // Styles outline a check box a shade darker than the window: lost on a dark card.
        painter->setPen(QPen(style.secondaryText, 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(checkbox.rect).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    }

    // Title text starts 8 points right of the check box's right edge, at 36.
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
            // The strike line is placed at the baseline (y + ascent), raised by the font's
            // strike-out position.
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
    const QPixmap &icon = style.statusIcons[size_t(m_status)];
    const qreal statusHeight = QFontMetricsF(style.statusFont).height();
    const qreal iconSize = 13;
    if (!icon.isNull())
        painter->drawPixmap(
            QRectF(MapMetrics::innerMargin, m_statusTop + (statusHeight - iconSize) / 2, iconSize, iconSize), icon,
            QRectF(icon.rect()));
    painter->setPen(style.statusColors[size_t(m_status)]);
    painter->setFont(style.statusFont);
    painter->drawStaticText(QPointF(MapMetrics::innerMargin + iconSize + 4, m_statusTop), m_statusText);
}

// Handle

MapHandleItem::MapHandleItem(MapCardItem *card, const MapStyle *style) : QGraphicsItem(card), m_style(style)
{
    setCacheMode(QGraphicsItem::DeviceCoordinateCache);
    setToolTip(helpText());
    // The handle starts below the card until setVertical(false) moves it beside the card.
    setVertical(true);
}

QString MapHandleItem::helpText()
{
    return QCoreApplication::translate("corvane::TaskMap", "Drag to a task that depends on this one");
}

QRectF MapHandleItem::boundingRect() const
{
    return QRectF(0, 0, MapMetrics::handleHitSize, MapMetrics::handleHitSize);
}

QPainterPath MapHandleItem::shape() const
{
    QPainterPath path;
    path.addRect(boundingRect());
    return path;
}

void MapHandleItem::setStyle(const MapStyle *style)
{
    m_style = style;
    update();
}

void MapHandleItem::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    update();
}

void MapHandleItem::setDragging(bool dragging)
{
    if (m_dragging == dragging)
        return;
    m_dragging = dragging;
    update();
}

void MapHandleItem::setVertical(bool vertical)
{
    // The hit area's centre sits `handleOffset` outside the card's bottom or trailing edge.
    const QSizeF card = MapMetrics::cardSize;
    const qreal half = MapMetrics::handleHitSize / 2;
    const QPointF centre = vertical ? QPointF(card.width() / 2, card.height() + MapMetrics::handleOffset)
                                    : QPointF(card.width() + MapMetrics::handleOffset, card.height() / 2);
    // When vertical, the 22-point hit square spans y 112 to 134, touching the card's bottom edge.
    setPos(centre - QPointF(half, half));
}

void MapHandleItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->setRenderHint(QPainter::Antialiasing);
    const qreal d = MapMetrics::handleDiameter;
    const QRectF circle((MapMetrics::handleHitSize - d) / 2, (MapMetrics::handleHitSize - d) / 2, d, d);
    // A ring in the card background colour, 1.5 points wide, separates the dot from what lies
    // behind it.
    painter->setPen(QPen(m_style->cardBackground, 1.5));
    painter->setBrush(m_dragging ? m_style->accent : m_color);
    painter->drawEllipse(circle);
}

// Arrows

MapArrowItem::MapArrowItem(const Dependency &link) : m_link(link)
{
    // A negative z keeps the line under cards at z 0 or above.
    setZValue(-1);
    // The flag makes option->exposedRect hold the area to repaint, which paint uses to clip long
    // arrows.
    setFlag(QGraphicsItem::ItemUsesExtendedStyleOption);
}

void MapArrowItem::setArrow(const ArrowShape &shape)
{
    // A long arrow's repaint spreads over much of the view: skip it when nothing moved.
    if (shape.vertical == m_shape.vertical && shape.head == m_shape.head && shape.curve == m_shape.curve)
        return;
    const QRectF bounds = shape.bounds();
    if (bounds != m_bounds)
        prepareGeometryChange();
    m_shape = shape;
    // The curve is flattened here once. Only its first subpath is kept, and an empty curve gives
    // an empty polyline, of which paint draws nothing.
    m_points = shape.curve.toSubpathPolygons().value(0);
    m_bounds = bounds;
    update();
}

void MapArrowItem::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    update();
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
    // A cosmetic pen stays one device pixel wide at any zoom, which is why the spacing above is
    // divided by the scale.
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
        // An arrow lying wholly inside the exposed area is drawn whole, without clipping.
        drawRun(m_points);
    } else {
        QPolygonF run;
        for (qsizetype i = 1; i < m_points.size(); ++i) {
            const std::optional<std::pair<QPointF, QPointF>> piece = clipSegment(m_points[i - 1], m_points[i], exposed);
            if (!piece) {
                // A segment wholly outside ends the current run.
                drawRun(run);
                run.clear();
                continue;
            }
            // A piece that does not start where the run ends has entered from outside, so it
            // begins a new run. Consecutive segments inside share exact endpoints and extend the
            // run.
            if (run.isEmpty() || run.last() != piece->first) {
                drawRun(run);
                run = {piece->first};
            }
            run.append(piece->second);
        }
        // The last run is drawn here, since the loop only draws a run when something breaks it.
        drawRun(run);
    }
    // The head is filled with no pen, so it keeps its exact 8-point size.
    if (m_shape.head.boundingRect().intersects(exposed)) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(m_color);
        painter->drawPolygon(m_shape.head);
    }
}

MapLinkItem::MapLinkItem()
{
    // The dragged link sits above the cards and above arrow heads at 2.5.
    setZValue(3);
}

void MapLinkItem::setArrow(const ArrowShape &shape, const QColor &color)
{
    // Bounds are reported as changed on every call, with no check for an unchanged shape.
    prepareGeometryChange();
    m_shape = shape;
    m_bounds = shape.bounds();
    m_color = color;
    update();
}

void MapLinkItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->setRenderHint(QPainter::Antialiasing);
    // Flat caps end each dash at its pattern length instead of extending it by half a width.
    QPen pen(m_color, MapMetrics::arrowWidth, Qt::CustomDashLine, Qt::FlatCap);
    // Dash lengths are in pen widths.
    pen.setDashPattern({5 / MapMetrics::arrowWidth, 4 / MapMetrics::arrowWidth});
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(m_shape.curve);
    painter->setPen(Qt::NoPen);
    painter->setBrush(m_color);
    painter->drawPolygon(m_shape.head);
}

} // namespace corvane
