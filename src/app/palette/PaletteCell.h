#pragma once

#include <QStyledItemDelegate>

namespace corvane {

// One palette row: a title and, at the trailing edge, the shortcut; or a section header.
class PaletteCell : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int rowHeight = 28;
    // Rows sit inside the list like an inset table's, with rounded selection.
    static constexpr int rowInset = 8;
    static constexpr int textMargin = 4;
    static constexpr int shortcutGap = 12;

    using QStyledItemDelegate::QStyledItemDelegate;

    static QFont smallFont(const QFont &font);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace corvane
