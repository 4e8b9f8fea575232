#pragma once

#include "app/common/TaskAccessible.h"
#include "model/Graph.h"

#include <QAccessible>
#include <QBasicTimer>
#include <QHash>
#include <QListView>

#include <functional>

namespace corvane {

class TaskListModel;
class TaskRowDelegate;

// The list widget of the List: rows drawn by TaskRowDelegate, headings that can't be selected,
// the completion checkbox, double-click and Return to edit, the context menu and drag reordering.
// What these do is decided by the handlers its owner sets.
class TaskListView : public QListView, public AccessibleTaskView {
    Q_OBJECT

public:
    struct Handlers {
        std::function<void(TaskID)> toggle;
        std::function<void(TaskID)> edit;
        std::function<void(TaskID)> requestDeletion;
        // Plain Return or Enter; returns whether the key was used.
        std::function<bool()> returnKey;
        // Plain Space on the selected row, as a click on its checkbox; returns whether it was used.
        std::function<bool(TaskID)> spaceKey;
        std::function<void(TaskID, const QPoint &globalPosition)> contextMenu;
    };

    explicit TaskListView(QWidget *parent = nullptr);
    ~TaskListView() override;

    void setTaskModel(TaskListModel *model);
    TaskListModel *taskModel() const { return m_model; }
    TaskRowDelegate *rowDelegate() const { return m_delegate; }
    void setHandlers(Handlers handlers) { m_handlers = std::move(handlers); }
    const Handlers &handlers() const { return m_handlers; }

    // Scrolls the minimum needed to show the task's row; nothing when it is not listed.
    void scrollToTask(TaskID id);
    // Row drops: computes the insertion index for a position in the viewport.
    int dropDestination(const QPoint &viewportPosition) const;

    // Accessibility: the rows, tasks with their checkbox and the headings.
    int accessibleCount() const override;
    QAccessibleInterface *accessibleChild(int index) override;
    int accessibleIndexOf(const QAccessibleInterface *child) const override;
    QAccessibleInterface *accessibleChildAt(const QPoint &screenPoint) override;
    QAccessibleInterface *accessibleFocus() override;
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
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dropEvent(QDropEvent *event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QList<int> &roles = QList<int>()) override;
    void resizeEvent(QResizeEvent *event) override;
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;
    void timerEvent(QTimerEvent *event) override;

public:
    void doItemsLayout() override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent *event) override;
    // How many times every row has been laid out: a count for tests and benchmarks.
    quint64 layouts() const { return m_layouts; }

private:
    bool isHeading(const QModelIndex &index) const;
    std::optional<TaskID> taskAt(const QModelIndex &index) const;
    std::optional<TaskID> checkboxAt(const QPoint &viewportPosition) const;
    void updateDragging();
    void dropStaleAccessibleRows();
    void rowsMovedFrom(int row);
    // The viewport's width once the layout has shown or hidden the scroll bar.
    int widthAfterLayout() const;

    TaskListModel *m_model = nullptr;
    TaskRowDelegate *m_delegate = nullptr;
    Handlers m_handlers;
    std::optional<TaskID> m_checkboxPress;
    bool m_layoutPending = false;
    bool m_layingOut = false;
    // What the last layout placed, for a layout that only needs to repaint what moved: the
    // viewport's size and the delegate's fonts then, and the first row whose place may have
    // changed since (none known: every row).
    QSize m_laidOutSize;
    quint32 m_laidOutMeasure = 0;
    std::optional<int> m_firstMovedRow;
    // Where a layout asked for rows to be painted again, in viewport coordinates, until the paint.
    QRect m_pendingRows;
    // Runs a layout once the viewport's width has stopped changing.
    QBasicTimer m_widthChange;
    // A layout asked for the whole viewport to be painted again, and it hasn't been yet.
    bool m_repaintingAll = false;
    quint64 m_layouts = 0;
    AccessibleCache<TaskID> m_accessibleTasks;
    AccessibleCache<int> m_accessibleHeadings;
};

} // namespace corvane
