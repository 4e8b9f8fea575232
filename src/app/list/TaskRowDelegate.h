#pragma once

#include "app/common/TaskSummaryPainter.h"
#include "model/Presentation.h"

#include <QHash>
#include <QPixmap>
#include <QStyledItemDelegate>

#include <optional>

class QAbstractItemView;

namespace corvane {

struct TaskListRow;

// Draws the rows of the task list (handle, the task summary and status label, or a section
// heading) and measures them. Heights are kept per task and order, so refreshing or reordering a
// long list re-measures nothing it has seen.
class TaskRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    // The regions of a row a click or a tooltip refers to.
    enum class Zone { none, handle, checkbox, title, note, waitingFor, requiredBy, label };

    // Space between a row's content and the list's edges; the selection and the linked-task
    // highlight extend half of it beyond the row.
    static constexpr int rowInset = 12;

    explicit TaskRowDelegate(QAbstractItemView *view);

    void setLinkedHighlight(std::optional<TaskID> id) { m_linkedHighlight = id; }
    std::optional<TaskID> linkedHighlight() const { return m_linkedHighlight; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // No row, heading or task, is shorter than this.
    int shortestRowHeight() const;
    // The width rows are measured at while the view lays them out, when it knows the viewport's
    // width will change; otherwise the viewport's.
    void setLayoutWidth(std::optional<int> width) { m_layoutWidth = width; }
    // Counts the changes of the fonts rows are measured with.
    quint32 measure() const
    {
        style();
        return m_measure;
    }
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // Where a part of the row is drawn, in viewport coordinates; empty when the row has none.
    QRect zoneRect(const QModelIndex &index, Zone zone) const;
    Zone zoneAt(const QModelIndex &index, const QPoint &viewportPosition) const;
    // The tooltip of a part of the row, or empty.
    QString toolTip(const QModelIndex &index, Zone zone) const;

    // Draws one row into a pixmap (the picture a drag carries).
    QPixmap rowPixmap(const QModelIndex &index, qreal devicePixelRatio) const;

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    struct Geometry {
        qreal height = 0;
        QRectF handle;
        QRectF label;
        // By Impact: the caption line under the summary.
        QRectF impact;
        TaskSummaryPainter::Geometry summary;
    };
    // A task row's height in one order and what it was measured from.
    struct Height {
        int width = 0;
        TaskStatus status = TaskStatus::ready;
        QString title;
        std::optional<QString> note;
        QString waitingFor;
        QString requiredBy;
        QString impact;
        int height = 0;
    };

    const TaskSummaryPainter &style() const;
    int viewWidth() const;
    const TaskListRow *rowAt(const QModelIndex &index) const;
    Geometry geometry(const TaskListRow &row, TaskListOrder order, qreal width) const;
    Geometry geometry(const QModelIndex &index) const;
    void paintRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index,
                  const TaskListRow &row) const;
    void paintHeading(QPainter *painter, const QStyleOptionViewItem &option, const TaskListRow &row) const;

    QAbstractItemView *m_view;
    std::optional<TaskID> m_linkedHighlight;
    std::optional<int> m_layoutWidth;
    TaskSummaryPainter m_summary;
    mutable qreal m_labelWidth[4] = {};
    mutable QHash<std::pair<TaskID, int>, Height> m_heights;
    // Changes with the fonts, so the heights kept with the model's rows are measured again.
    mutable quint32 m_measure = 0;
};

} // namespace corvane
