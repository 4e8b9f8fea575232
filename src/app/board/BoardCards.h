#pragma once

#include "app/common/TaskSummaryPainter.h"
#include "model/Presentation.h"

#include <QAbstractListModel>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QHash>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>
#include <vector>

namespace corvane {

class BoardCardList;

// What one card shows.
struct BoardCard {
    TaskItem task;
    TaskStatus status = TaskStatus::ready;
    QString waitingFor;
    QString requiredBy;

    bool operator==(const BoardCard &) const = default;
    TaskSummary summary() const { return {task.title, task.done, task.note, waitingFor, requiredBy}; }
};

// The cards of one column, in the board's task order.
class BoardCardModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { TaskIDRole = Qt::UserRole + 1 };

    explicit BoardCardModel(QObject *parent = nullptr);

    void setCards(QList<BoardCard> cards);
    const QList<BoardCard> &cards() const { return m_cards; }
    const BoardCard &card(int row) const { return m_cards.at(row); }
    // The row of a task's card, or -1.
    int rowOf(TaskID id) const { return m_rows.value(id, -1); }
    void replace(int row, const BoardCard &card);
    void insert(int row, const BoardCard &card);
    void remove(int row);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    void reindexFrom(int row);

    QList<BoardCard> m_cards;
    QHash<TaskID, int> m_rows;
};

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

// The scrolling list of one column's cards. It lays out only what changed: a card's height is
// measured when it arrives or changes, and the cards' offsets are plain sums, so a move into a
// column of thousands costs what a move into a short one does. It takes no focus itself (the
// board does) and leaves what clicks, drags and the menu do to its owner.
class BoardCardList : public QAbstractScrollArea {
    Q_OBJECT

public:
    struct Handlers {
        std::function<void(TaskID)> select;
        std::function<void(TaskID)> toggle;
        std::function<void(TaskID)> edit;
        std::function<void(TaskID)> requestDeletion;
        std::function<void(TaskID, const QPoint &globalPosition)> contextMenu;
        // A drag of the card started; null while cards can't be dragged.
        std::function<void(TaskID, BoardCardList *)> drag;
    };

    explicit BoardCardList(std::function<std::optional<TaskID>()> selection, QWidget *parent = nullptr);
    ~BoardCardList() override;

    BoardCardModel *cardModel() const { return m_model; }
    BoardCardDelegate *cardDelegate() const { return m_delegate; }
    bool isSelected(TaskID id) const { return m_selection && m_selection() == id; }
    void setHandlers(Handlers handlers) { m_handlers = std::move(handlers); }
    const Handlers &handlers() const { return m_handlers; }

    // An item's place (card and the gap above it), in viewport coordinates.
    QRect visualRect(const QModelIndex &index) const;
    QModelIndex indexAt(const QPoint &viewportPosition) const;
    // The card under a viewport position (gaps between cards are no card).
    std::optional<TaskID> cardAt(const QPoint &viewportPosition) const;
    // A task's card, in viewport coordinates; empty when it is not in this list.
    QRect cardRect(TaskID id) const;
    QRect checkboxRect(TaskID id) const;
    TaskSummaryPainter::Geometry summaryGeometry(TaskID id) const;
    void updateCard(TaskID id);
    // The title, or a relation line, under a viewport position; empty elsewhere.
    QString toolTipAt(const QPoint &viewportPosition) const;
    QAccessibleInterface *accessibleCard(int row);

protected:
    bool viewportEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    int itemHeight(int row) const;
    void relayout();
    void offsetsFrom(int row);
    void updateScrollBar();
    std::optional<TaskID> checkboxAt(const QPoint &viewportPosition) const;
    void dropStaleAccessibleCards();

    std::function<std::optional<TaskID>()> m_selection;
    BoardCardModel *m_model;
    BoardCardDelegate *m_delegate;
    Handlers m_handlers;
    // Each item's height and the sums before it (one more entry: the total).
    std::vector<int> m_heights;
    std::vector<int> m_tops{0};
    int m_laidOutWidth = -1;
    std::optional<TaskID> m_checkboxPress;
    std::optional<TaskID> m_pressed;
    QPoint m_pressPosition;
    QHash<TaskID, QAccessible::Id> m_accessibleCards;
};

} // namespace corvane
