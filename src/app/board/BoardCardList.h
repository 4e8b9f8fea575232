#pragma once

#include "app/board/BoardCardModel.h"
#include "app/common/TaskAccessible.h"
#include "app/common/TaskSummaryPainter.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QHash>
#include <QTimer>

#include <functional>
#include <optional>
#include <vector>

namespace corvane {

class BoardCardDelegate;

// The scrolling list of one column's cards. It lays out only what changed: a card's height is
// measured when it arrives, changes or first comes into view (the rest are measured in idle
// moments, estimated until then), and the cards' offsets are plain sums, so showing or moving
// into a column of thousands costs what a short one does. It takes no focus itself (the
// board does) and leaves what clicks, drags and the menu do to its owner.
class BoardCardList : public QAbstractScrollArea, public AccessibleTaskView {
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
    // Whether some cards' heights are still estimates, to be measured in idle moments.
    bool isMeasuring() const { return m_measureTimer.isActive(); }

    int accessibleCount() const override;
    QAccessibleInterface *accessibleChild(int index) override;
    QAccessibleInterface *accessibleChildAt(const QPoint &screenPoint) override;
    QAccessibleInterface *accessibleTask(TaskID id) override;
    int indexOfTask(TaskID id) const override;
    QString taskTitle(TaskID id) const override;
    bool taskDone(TaskID id) const override;
    QRect taskScreenRect(TaskID id) const override;
    QRect checkboxScreenRect(TaskID id) const override;
    void addTaskState(TaskID id, QAccessible::State &state) const override;
    QStringList taskActionNames() const override;
    void doTaskAction(TaskID id, const QString &name) override;
    void toggleTask(TaskID id) override;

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
    // Measures the cards that an area (in content coordinates) shows; true when a height changed.
    bool measureArea(int top, int bottom);
    // Measures cards not yet measured for a few milliseconds, keeping the cards in view in place.
    void measureSome();
    bool measureRow(int row);
    // The row at a content offset (the last one below the end).
    int rowAt(int contentY) const;
    // Sets the scroll bar to the content's new size and offset without shifting what is drawn.
    void keepScrolledTo(int contentY);
    void sumFrom(int row);
    void offsetsFrom(int row);
    void updateScrollBar();
    std::optional<TaskID> checkboxAt(const QPoint &viewportPosition) const;

    std::function<std::optional<TaskID>()> m_selection;
    BoardCardModel *m_model;
    BoardCardDelegate *m_delegate;
    Handlers m_handlers;
    // Each item's height and the sums before it (one more entry: the total).
    std::vector<int> m_heights;
    std::vector<int> m_tops{0};
    // Whether each height was measured at the laid-out width, or is still an estimate.
    std::vector<char> m_measured;
    // Rows before this one are all measured.
    size_t m_measuredUpTo = 0;
    QTimer m_measureTimer;
    bool m_shiftingOffsets = false;
    bool m_measuring = false;
    int m_laidOutWidth = -1;
    std::optional<TaskID> m_checkboxPress;
    std::optional<TaskID> m_pressed;
    QPoint m_pressPosition;
    AccessibleCache<TaskID> m_accessibleCards;
};

} // namespace corvane
