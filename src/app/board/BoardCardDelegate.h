#pragma once

#include "app/board/BoardCardModel.h"
#include "app/common/TaskSummaryPainter.h"

#include <QHash>
#include <QPixmap>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>

namespace corvane {

class BoardCardList;

// Draws a card: shadow, background, colour bar, outline and the task summary.
class BoardCardDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    // Space around a card inside its column's list, and between cards.
    static constexpr int margin = 10;
    // The column keeps its list this far from its trailing edge, clear of the rounded corner.
    static constexpr int trailingClearance = 3;
    static constexpr int padding = 14;
    static constexpr qreal radius = 12;

    BoardCardDelegate(BoardCardList *view, std::function<std::optional<TaskID>()> selection);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // A card's height without laying out its text (its texts taken as one line each), or the
    // measured one when the card was measured before with the same texts at the view's width.
    int estimatedHeight(const BoardCard &shown) const;

    // The card's rounded rectangle within an item's rectangle.
    static QRectF cardRect(const QRect &itemRect);
    // Where the summary's parts lie, in viewport coordinates.
    TaskSummaryPainter::Geometry summaryGeometry(const QModelIndex &index) const;
    // The card alone, as the drag shows it.
    QPixmap cardPixmap(const QModelIndex &index, qreal devicePixelRatio) const;

private:
    struct Height {
        int width = 0;
        TaskSummary summary;
        int height = 0;
    };

    const TaskSummaryPainter &painter() const;
    const Height *measured(const BoardCard &shown, int width) const;
    qreal contentWidth(int itemWidth) const;
    void paintCard(QPainter *painter, const QRectF &card, const BoardCard &shown, const QPalette &palette,
                   bool selected) const;
    const QPixmap &shadow() const;

    BoardCardList *m_view;
    std::function<std::optional<TaskID>()> m_selection;
    TaskSummaryPainter m_summary;
    mutable QHash<TaskID, Height> m_heights;
    mutable QPixmap m_shadow;
};

} // namespace corvane
