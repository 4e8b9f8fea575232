/*
 * Builds one map's shared look from a palette. Colours come from palette roles, and fonts are
 * pixel-sized copies of the application font. Pixmaps are drawn once so that items only blit them.
 * The constructor's order matters: the shadow extent and margin are set before the shadow is made,
 * and the shadow and card colours are set before renderChrome paints the two card chromes. Status
 * colours and icons are indexed by the status's numeric value.
 */
#include "app/map/MapStyle.h"

#include "app/common/CardShadow.h"
#include "app/common/Symbols.h"
#include "app/map/MapGeometry.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <qdrawutil.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace corvane {

namespace {

// Scales the existing alpha rather than replacing it, so an already translucent colour fades
// further: alpha 0.5 times 0.15 gives 0.075.
QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(float(color.alphaF() * alpha));
    return color;
}

QPixmap renderGridTile(const QColor &dot)
{
    const int step = int(MapMetrics::gridStep);
    QPixmap tile(step, step);
    tile.fill(Qt::transparent);
    QPainter painter(&tile);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRectF(step / 2, step / 2, MapMetrics::gridDot, MapMetrics::gridDot), dot);
    return tile;
}

} // namespace

MapStyle::MapStyle(const QPalette &source) : palette(source)
{
    canvas = palette.color(QPalette::Window);
    cardBackground = palette.color(QPalette::Base);
    border = withAlpha(palette.color(QPalette::Text), 0.15);
    accent = namedColor(NamedColor::accent, palette);
    primaryText = palette.color(QPalette::Text);
    secondaryText = withAlpha(palette.color(QPalette::Text), 0.62);

    titleFont = QApplication::font();
    titleFont.setPixelSize(14);
    titleFont.setWeight(QFont::DemiBold);
    calloutFont = QApplication::font();
    calloutFont.setPixelSize(12);
    statusFont = calloutFont;
    statusFont.setWeight(QFont::Medium);

    shadowExtent = 6;
    // The nine-patch corners must cover the rounded corner plus the blur, rounded up because
    // qDrawBorderPixmap takes whole-pixel margins.
    shadowMargin = std::ceil(MapMetrics::cornerRadius + shadowExtent);
    // Black at 9 %, blurred by about 4 points.
    shadow = cardShadow(MapMetrics::cornerRadius, shadowExtent, 1, 0.09);
    cardChrome = {renderChrome(false), renderChrome(true)};
    gridTile = renderGridTile(withAlpha(palette.color(QPalette::WindowText), 0.13));

    for (TaskStatus status : allTaskStatuses) {
        const StatusStyle style = statusStyle(status);
        const QColor color = namedColor(style.color, palette);
        statusColors[size_t(status)] = color;
        statusIcons[size_t(status)] = Symbols::icon(style.symbol, color).pixmap(QSize(13, 13));
    }
}

QPixmap MapStyle::renderChrome(bool highlighted) const
{
    const QRectF card(QPointF(), MapMetrics::cardSize);
    const int extent = int(shadowExtent);
    // Falls back to 1 without an application. The pixmap is allocated in device pixels and tagged
    // with the ratio so it blits sharply.
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    // Two extra pixels of height because the shadow is drawn 2 pixels below the card, as the +2
    // offsets on the target rect show.
    const QSize size(int(card.width()) + 2 * extent, int(card.height()) + 2 * extent + 2);
    QPixmap chrome(size * ratio);
    chrome.setDevicePixelRatio(ratio);
    chrome.fill(Qt::transparent);
    QPainter painter(&chrome);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(extent, extent);
    const int margin = int(shadowMargin);
    qDrawBorderPixmap(&painter, card.toRect().adjusted(-extent, -extent + 2, extent, extent + 2),
                      QMargins(margin, margin, margin, margin), shadow);
    const qreal radius = MapMetrics::cornerRadius;
    painter.setPen(Qt::NoPen);
    painter.setBrush(cardBackground);
    painter.drawRoundedRect(card, radius, radius);
    // Borders are drawn inside the edge.
    const qreal width = highlighted ? 2 : 1;
    // Insetting by half the pen width keeps the whole stroke inside the card: a 2-pixel highlight
    // moves the path 1 pixel in and shrinks the radius by 1.
    const QRectF inner = card.adjusted(width / 2, width / 2, -width / 2, -width / 2);
    painter.setPen(QPen(highlighted ? accent : border, width));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(inner, radius - width / 2, radius - width / 2);
    return chrome;
}

QColor MapStyle::taskAccent(const TaskAccent &value) const
{
    if (value.systemAccent)
        return accent;
    return QColor::fromRgbF(float(value.red), float(value.green), float(value.blue));
}

} // namespace corvane
