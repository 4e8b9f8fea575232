#pragma once

#include "model/Presentation.h"
#include "model/Ranking.h"

#include <QAbstractListModel>
#include <QHash>
#include <QUuid>

#include <functional>
#include <optional>
#include <vector>

namespace corvane {

// One row of the task list: a task, or a section heading of the By Status order.
struct TaskListRow {
    bool heading = false;
    // The task's status, or the status the section gathers.
    TaskStatus status = TaskStatus::ready;
    // Tasks only.
    TaskItem task;
    // The "Waiting for: …" and "Required by: …" lines; empty when the row shows none.
    QString waitingFor;
    QString requiredBy;
    // By Impact only, unfinished tasks: "Holds up 7 tasks · longest chain 4".
    QString impact;
    // Headings only: the number of tasks in the section.
    qsizetype count = 0;

    bool operator==(const TaskListRow &) const = default;
};

// The rows for the tasks a list shows, in the given order. The relation lines come from one
// pass over the graph's links, whatever the number of rows.
// `impact`: the measures the By Impact order captions its rows with.
QList<TaskListRow> makeTaskListRows(const TaskPresentation &presentation, const QList<TaskItem> &tasks,
                                    TaskListOrder order, const ImpactRanking *impact = nullptr);

// The caption of an unfinished task's row in the By Impact order.
QString impactCaption(const TaskImpact &impact);

// Builds rows as makeTaskListRows does, keeping each task's row while the graph and the progress
// switch stay the same, so another order or filter derives nothing again.
class TaskListRowCache {
public:
    QList<TaskListRow> rows(const TaskPresentation &presentation, const QList<TaskItem> &tasks, TaskListOrder order,
                            const ImpactRanking *impact = nullptr);
    // The row of one task as rows() builds it.
    TaskListRow row(const TaskPresentation &presentation, const TaskItem &task);
    // Follows an edit that changed only these tasks' fields (no task added, removed or moved, no
    // link added or removed): keeps every other row and returns the tasks whose rows may differ,
    // the changed ones and their neighbours. Returns nothing and starts afresh otherwise.
    std::optional<QSet<TaskID>> follow(const TaskPresentation &presentation, const QList<TaskID> &changed);
    // Follows an edit that only appended tasks no link names: every row kept stays as it is.
    // False, and a fresh start, otherwise.
    bool followAppended(const TaskPresentation &presentation);

private:
    void reset(const TaskPresentation &presentation);
    TaskListRow taskRow(const TaskPresentation &presentation, const TaskItem &task);
    TaskListRow builtRow(const TaskPresentation &presentation, const TaskItem &task, qsizetype position) const;
    void buildMissingRows(const TaskPresentation &presentation);

    bool m_ready = false;
    Graph m_graph;
    bool m_progressEnabled = true;
    std::shared_ptr<const TaskNeighbours> m_neighbours = std::make_shared<const TaskNeighbours>();
    // By position in the graph's task list.
    std::vector<std::optional<TaskListRow>> m_rows;
};

// The list's rows as an item model. Drags carry the dragged row offsets and are only accepted
// back by the same model, and only in Manual order.
class TaskListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        TaskIDRole = Qt::UserRole + 1, // qint64; absent for headings
        HeadingRole,                   // bool
    };

    static constexpr QLatin1StringView rowsMimeType{"application/x-corvane-list-rows"};

    // Called with the dropped row offsets and the insertion index; returns whether rows moved.
    using DropHandler = std::function<bool(const QList<qsizetype> &offsets, qsizetype destination)>;

    explicit TaskListModel(QObject *parent = nullptr);

    // Replaces the rows. When the same rows come back in the same order with new content, the
    // model reports changed data instead of a reset, so the view keeps its place and selection.
    void setRows(TaskListOrder order, QList<TaskListRow> rows);
    // Replaces the rows of these tasks where they are listed, reporting only them as changed.
    void updateRows(const QList<TaskListRow> &rows);
    // Adds rows after the last one (Manual and Dependencies orders, which have no headings).
    void appendRows(const QList<TaskListRow> &rows);
    TaskListOrder order() const { return m_order; }
    const QList<TaskListRow> &rows() const { return m_rows; }
    const TaskListRow &row(int row) const { return m_rows.at(row); }
    // The row of a task, or -1.
    int rowOf(TaskID id) const { return m_rowOfTask.value(id, -1); }
    // A row's height as last measured for this width and measure (the delegate's fonts), kept with
    // the row and forgotten when the row changes: laying out a long list after a small change
    // then costs a look-up per row.
    std::optional<int> measuredHeight(int row, int width, quint32 measure) const
    {
        const MeasuredHeight &known = m_heights[size_t(row)];
        if (known.width == width && known.measure == measure)
            return known.height;
        return std::nullopt;
    }
    void setMeasuredHeight(int row, int width, quint32 measure, int height) const
    {
        m_heights[size_t(row)] = {width, measure, height};
    }
    void setDropHandler(DropHandler handler) { m_dropHandler = std::move(handler); }

    int rowCount(const QModelIndex &parent = {}) const override;
    // Laying out a long list asks for every row's index: this one checks the row without a
    // virtual call for the count.
    QModelIndex index(int row, int column = 0, const QModelIndex &parent = {}) const override
    {
        if (row < 0 || row >= m_rows.size() || column != 0 || parent.isValid())
            return {};
        return createIndex(row, column);
    }
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    Qt::DropActions supportedDragActions() const override;
    Qt::DropActions supportedDropActions() const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                         const QModelIndex &parent) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;

private:
    std::optional<QList<qsizetype>> decodeOffsets(const QMimeData *data) const;

    struct MeasuredHeight {
        int width = -1;
        quint32 measure = 0;
        int height = 0;
    };

    TaskListOrder m_order = TaskListOrder::manual;
    QList<TaskListRow> m_rows;
    // By row; see measuredHeight().
    mutable std::vector<MeasuredHeight> m_heights;
    QHash<TaskID, int> m_rowOfTask;
    DropHandler m_dropHandler;
    // Identifies this model's own drags.
    QUuid m_token = QUuid::createUuid();
};

} // namespace corvane
