/*
 * Paints one row of the command palette list. A section header is drawn in a smaller, demibold,
 * secondary-coloured font. An item is drawn with its title at the leading edge and its shortcut in
 * the small font at the trailing edge, mirrored for right-to-left. Every row is rowHeight tall and
 * as wide as the list, and a selected row gets a rounded highlight inset by rowInset.
 */
#include "app/palette/PaletteCell.h"

#include "app/common/Symbols.h"
#include "app/palette/PaletteModel.h"

#include <QApplication>
#include <QPainter>

namespace corvane {

QFont PaletteCell::smallFont(const QFont &font)
{
    // The small system size is about 11 points beside a 13-point regular size.
    QFont small = font;
    // Point-sized fonts scale by 11/13. Pixel-sized ones scale in whole pixels and never go below
    // 1; for example, 20 px becomes 220/13, which is 16.
    if (font.pointSizeF() > 0)
        small.setPointSizeF(font.pointSizeF() * 11.0 / 13.0);
    else
        small.setPixelSize(qMax(1, font.pixelSize() * 11 / 13));
    return small;
}

QSize PaletteCell::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // The height is fixed and independent of the row's content, which suits the list's uniform
    // item sizes.
    return {option.rect.width(), rowHeight};
}

void PaletteCell::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Headers and disabled rows come with the disabled colour group; the named colours are
    // taken from the active one.
    QPalette colors = option.palette;
    colors.setCurrentColorGroup(QPalette::Active);
    const bool rightToLeft = option.direction == Qt::RightToLeft;
    // The cell is inset by rowInset on each side for the highlight, and the text by a further
    // textMargin; a 300 px row gives a 284 px cell and 276 px of content.
    const QRect cell = option.rect.adjusted(rowInset, 0, -rowInset, 0);
    const QRect content = cell.adjusted(textMargin, 0, -textMargin, 0);
    const QString title = index.data(Qt::DisplayRole).toString();

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    if (index.data(PaletteModel::headerRole).toBool()) {
        QFont font = smallFont(option.font);
        font.setWeight(QFont::DemiBold);
        painter->setFont(font);
        painter->setPen(namedColor(NamedColor::secondary, colors));
        // A header longer than the content width is cut at its end.
        const QString text = QFontMetrics(font).elidedText(title, Qt::ElideRight, content.width());
        // Headers sit a little low, so they read as the start of the rows below.
        painter->drawText(content.adjusted(0, 4, 0, 0),
                          Qt::AlignVCenter | (rightToLeft ? Qt::AlignRight : Qt::AlignLeft), text);
        painter->restore();
        return;
    }

    const bool enabled = option.state.testFlag(QStyle::State_Enabled);
    // A disabled row never looks selected, even if the view has it selected.
    const bool selected = enabled && option.state.testFlag(QStyle::State_Selected);
    if (selected) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(colors.color(QPalette::Active, QPalette::Highlight));
        // The highlight is one pixel short at the top and bottom, leaving a gap between selected
        // neighbours, with 6 px corners.
        painter->drawRoundedRect(QRectF(cell).adjusted(0, 1, 0, -1), 6, 6);
    }

    QColor titleColor = colors.color(QPalette::Active, QPalette::Text);
    QColor shortcutColor = namedColor(NamedColor::secondary, colors);
    if (!enabled) {
        titleColor = colors.color(QPalette::Disabled, QPalette::Text);
        shortcutColor = titleColor;
    } else if (selected) {
        titleColor = colors.color(QPalette::Active, QPalette::HighlightedText);
        shortcutColor = titleColor;
        // On the highlight, the shortcut uses the highlighted text colour at 80% alpha.
        shortcutColor.setAlphaF(0.8f);
    }

    // The shortcut is never compressed; the title gives way and is cut at its end.
    const QString shortcut = index.data(PaletteModel::shortcutRole).toString();
    const QFont small = smallFont(option.font);
    const int shortcutWidth = shortcut.isEmpty() ? 0 : QFontMetrics(small).horizontalAdvance(shortcut);
    // A 40 px shortcut reserves 52 px with the 12 px gap; with no shortcut the title takes the
    // whole content width.
    const int reserved = shortcut.isEmpty() ? 0 : shortcutWidth + shortcutGap;
    QRect titleRect = content;
    QRect shortcutRect = content;
    if (rightToLeft) {
        titleRect.setLeft(content.left() + reserved);
        // Right to left, the shortcut box runs from the content's left edge for its width, and the
        // title starts after the reserved space.
        shortcutRect.setRight(content.left() + shortcutWidth);
    } else {
        titleRect.setRight(content.right() - reserved);
        shortcutRect.setLeft(content.right() - shortcutWidth);
    }

    painter->setFont(option.font);
    painter->setPen(titleColor);
    const QString shownTitle = QFontMetrics(option.font).elidedText(title, Qt::ElideRight, titleRect.width());
    painter->drawText(titleRect, Qt::AlignVCenter | (rightToLeft ? Qt::AlignRight : Qt::AlignLeft), shownTitle);
    if (!shortcut.isEmpty()) {
        painter->setFont(small);
        painter->setPen(shortcutColor);
        // The shortcut aligns to the trailing edge, opposite to the title.
        painter->drawText(shortcutRect, Qt::AlignVCenter | (rightToLeft ? Qt::AlignLeft : Qt::AlignRight), shortcut);
    }
    painter->restore();
}

} // namespace corvane
