/*
 * Renders a card's shadow into a small square image and returns it as a pixmap. It paints an
 * antialiased black rounded rectangle inset by extent, softens it with an in-place alpha blur,
 * then fades it to strength. Only the alpha channel carries the shape; the colour is always black.
 */
#include "app/common/CardShadow.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace corvane {

namespace {

// Three box passes over the alpha channel come close to a Gaussian blur.
void blurAlpha(QImage &image, int radius)
{
    const int width = image.width();
    const int height = image.height();
    // A single buffer as long as the longer side serves both directions. It holds a copy of the
    // line's alpha, so the sums read values not yet overwritten in place.
    std::vector<int> line(size_t(std::max(width, height)));
    auto pass = [&](bool horizontal) {
        const int lines = horizontal ? height : width;
        const int length = horizontal ? width : height;
        for (int l = 0; l < lines; ++l) {
            auto pixel = [&](int i) -> QRgb & {
                return reinterpret_cast<QRgb *>(image.scanLine(horizontal ? l : i))[horizontal ? i : l];
            };
            for (int i = 0; i < length; ++i)
                line[size_t(i)] = qAlpha(pixel(i));
            for (int i = 0; i < length; ++i) {
                int sum = 0;
                // Neighbours past either end of the line add nothing, while the divisor stays
                // 2*radius+1, so alpha fades toward the image edge. With radius 2, a lone 255
                // spreads to 51 over five pixels.
                for (int k = -radius; k <= radius; ++k) {
                    const int j = i + k;
                    if (j >= 0 && j < length)
                        sum += line[size_t(j)];
                }
                pixel(i) = qRgba(0, 0, 0, sum / (2 * radius + 1));
            }
        }
    };
    for (int round = 0; round < 3; ++round) {
        pass(true);
        pass(false);
    }
}

} // namespace

QPixmap cardShadow(qreal cornerRadius, qreal extent, int blur, qreal strength)
{
    // For example, cornerRadius 8 and extent 4 give margin 12 and a 25-pixel image, whose 12-pixel
    // corners sit around the single middle pixel.
    const int margin = int(std::ceil(cornerRadius + extent));
    const int size = 2 * margin + 1;
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 255));
        painter.drawRoundedRect(QRectF(extent, extent, size - 2 * extent, size - 2 * extent), cornerRadius,
                                cornerRadius);
    }
    blurAlpha(image, blur);
    // Scaled to the shadow's strength after blurring, so rounding does not eat the faint edge.
    if (strength < 1) {
        for (int y = 0; y < size; ++y) {
            auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < size; ++x)
                row[x] = qRgba(0, 0, 0, int(std::lround(qAlpha(row[x]) * strength)));
        }
    }
    // The blur and fade work on straight alpha in ARGB32; the pixmap is then made from the
    // premultiplied copy.
    return QPixmap::fromImage(image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

} // namespace corvane
