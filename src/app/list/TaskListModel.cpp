/*
 * Builds the rows of the task list and serves them to a Qt item view. TaskListRowCache keeps one
 * built row per position in the presentation's graph and reuses it while the stored task is
 * unchanged. follow and followAppended carry the cache across small edits, and rows arranges the
 * cached rows in the chosen order, or under status headings. TaskListModel takes the arranged rows
 * and emits only the changes when the sequence of rows stays the same. In manual order it lets
 * rows be dragged within the same model and passes each drop to its handler.
 */
#include "app/list/TaskListModel.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QIODevice>
#include <QLocale>
#include <QMimeData>

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

namespace corvane {

namespace {

// This file's texts, in one translation context.
struct Texts {
    // Gives the struct a static tr that looks up texts in the corvane::TaskViews context.
    Q_DECLARE_TR_FUNCTIONS(corvane::TaskViews)
};

// The statuses of the list's sections, in order.
QList<TaskStatus> sectionStatuses(bool progressEnabled)
{
    // Without progress the sections are ready, blocked and done; with it, In Progress comes
    // second.
    QList<TaskStatus> statuses{TaskStatus::ready};
    if (progressEnabled)
        statuses.append(TaskStatus::inProgress);
    statuses.append({TaskStatus::blocked, TaskStatus::done});
    return statuses;
}

// What identifies a row across refreshes: a task's id, or a heading's status.
bool sameRow(const TaskListRow &a, const TaskListRow &b)
{
    // A heading never matches a task row; two headings match by status and two task rows by id,
    // whatever their other fields hold.
    if (a.heading != b.heading)
        return false;
    return a.heading ? a.status == b.status : a.task.id == b.task.id;
}

} // namespace

QList<TaskListRow> makeTaskListRows(const TaskPresentation &presentation, const QList<TaskItem> &tasks,
                                    TaskListOrder order, const ImpactRanking *impact)
{
    // A fresh cache on each call, so nothing is reused between calls.
    TaskListRowCache cache;
    return cache.rows(presentation, tasks, order, impact);
}

QString impactCaption(const TaskImpact &impact)
{
    // Two source texts, so the English reads right without a translation loaded.
    const QString holds = impact.holdsUp == 1 ? Texts::tr("Holds up %n task", nullptr, impact.holdsUp)
                                              : Texts::tr("Holds up %n tasks", nullptr, impact.holdsUp);
    // A holdsUp of 1 gives "Holds up 1 task"; a holdsUp of 3 with a chain of 4 reads "Holds up 3
    // tasks · longest chain 4", the chain formatted for the current locale.
    return Texts::tr("%1 · longest chain %2", "holds up, then the longest chain in tasks")
        .arg(holds, QLocale().toString(impact.chain));
}

void TaskListRowCache::reset(const TaskPresentation &presentation)
{
    m_graph = presentation.graph();
    m_progressEnabled = presentation.progressEnabled();
    m_ready = true;
    m_neighbours = presentation.neighbours();
    // One empty slot per task of the graph, indexed by position.
    m_rows.assign(size_t(m_graph.tasks.size()), std::nullopt);
}

TaskListRow TaskListRowCache::builtRow(const TaskPresentation &presentation, const TaskItem &task,
                                       qsizetype position) const
{
    TaskListRow row;
    row.status = presentation.status(task);
    row.task = task;
    // A task missing from the neighbours' index, at position -1, gets a row without relation
    // lines.
    if (position >= 0) {
        TaskRelationLines lines = m_neighbours->lines(position, m_graph.tasks);
        row.waitingFor = std::move(lines.waitingFor);
        row.requiredBy = std::move(lines.requiredBy);
    }
    return row;
}

TaskListRow TaskListRowCache::taskRow(const TaskPresentation &presentation, const TaskItem &task)
{
    const qsizetype position = m_neighbours->index().indexOf(task.id);
    // A cached row is reused only while its stored task still equals the given one; a task not
    // found in the index is built anew on every call and never stored.
    if (position >= 0 && m_rows[size_t(position)] && m_rows[size_t(position)]->task == task)
        return *m_rows[size_t(position)];
    TaskListRow row = builtRow(presentation, task, position);
    if (position >= 0)
        m_rows[size_t(position)] = row;
    return row;
}

void TaskListRowCache::buildMissingRows(const TaskPresentation &presentation)
{
    // Each row's relation lines are read from the shared graph alone, and building them is most of
    // listing a large project: the rows not built yet are built on every core first, each thread
    // filling its own stretch of positions.
    constexpr qsizetype parallelFrom = 4096;
    const QList<TaskItem> &tasks = m_graph.tasks;
    const qsizetype missing =
        std::count_if(m_rows.cbegin(), m_rows.cend(), [](const std::optional<TaskListRow> &row) { return !row; });
    // hardware_concurrency may report 0, which falls under two threads and leaves every row to be
    // built one at a time by taskRow.
    const qsizetype threads = qMin<qsizetype>(std::thread::hardware_concurrency(), 8);
    if (missing < parallelFrom || threads < 2)
        return;
    const auto build = [&](qsizetype begin, qsizetype end) {
        for (qsizetype position = begin; position < end; ++position) {
            if (!m_rows[size_t(position)])
                m_rows[size_t(position)] = builtRow(presentation, tasks.at(position), position);
        }
    };
    // Stretches are rounded up: 10000 tasks on 8 threads give stretches of 1250, with seven
    // helpers for positions 1250 to 9999 and positions 0 to 1249 built here.
    const qsizetype stretch = (tasks.size() + threads - 1) / threads;
    std::vector<std::thread> helpers;
    qsizetype begin = stretch; // the first stretch is this thread's
    try {
        // If starting a thread throws, begin stays at the first stretch that no helper took.
        for (; begin < tasks.size(); begin += stretch)
            helpers.emplace_back(build, begin, qMin(begin + stretch, tasks.size()));
    } catch (const std::system_error &) {
        // Fewer threads: what none of them took is built here.
    }
    build(0, qMin(stretch, tasks.size()));
    for (std::thread &helper : helpers)
        helper.join();
    // The stretches left over by a failed thread start are built here, after the helpers have
    // finished.
    if (begin < tasks.size())
        build(begin, tasks.size());
}

TaskListRow TaskListRowCache::row(const TaskPresentation &presentation, const TaskItem &task)
{
    if (!m_ready || presentation.progressEnabled() != m_progressEnabled || presentation.graph() != m_graph)
        reset(presentation);
    return taskRow(presentation, task);
}

std::optional<QSet<TaskID>> TaskListRowCache::follow(const TaskPresentation &presentation, const QList<TaskID> &changed)
{
    const Graph &graph = presentation.graph();
    // Only edits that keep the task count and every link can be followed; anything else resets the
    // cache and returns nothing, and the caller must then fetch all rows again.
    if (!m_ready || presentation.progressEnabled() != m_progressEnabled || graph.tasks.size() != m_graph.tasks.size() ||
        graph.links != m_graph.links) {
        reset(presentation);
        return std::nullopt;
    }
    QSet<TaskID> affected;
    for (TaskID id : changed) {
        const qsizetype position = m_neighbours->index().indexOf(id);
        // A changed id must sit at the same position as in the cached index, or the cache starts
        // afresh.
        if (position < 0 || graph.tasks[position].id != id) {
            reset(presentation);
            return std::nullopt;
        }
        // A task's row shows its neighbours' titles and marks, and its status follows its prerequisites.
        for (const std::vector<qsizetype> *neighbours :
             {&m_neighbours->prerequisites(position), &m_neighbours->dependents(position)}) {
            for (qsizetype neighbour : *neighbours) {
                // With task B changed in A → B → C, the rows of A, B and C are cleared and all
                // three ids are returned.
                m_rows[size_t(neighbour)].reset();
                affected.insert(graph.tasks[neighbour].id);
            }
        }
        m_rows[size_t(position)].reset();
        affected.insert(id);
    }
    // The cache now stands for the new graph; its neighbours are kept because the links are
    // unchanged.
    m_graph = graph;
    return affected;
}

bool TaskListRowCache::followAppended(const TaskPresentation &presentation)
{
    const Graph &graph = presentation.graph();
    const qsizetype kept = m_graph.tasks.size();
    const auto startAfresh = [&] {
        reset(presentation);
        return false;
    };
    // Only growth by appended tasks, with the links unchanged, is followed; every kept task must
    // also compare equal to its old self.
    if (!m_ready || presentation.progressEnabled() != m_progressEnabled || graph.tasks.size() <= kept ||
        graph.links != m_graph.links)
        return startAfresh();
    for (qsizetype i = 0; i < kept; ++i) {
        if (graph.tasks.at(i) != m_graph.tasks.at(i))
            return startAfresh();
    }
    // The presentation's neighbours: built once for this graph, shared with the Board.
    const std::shared_ptr<const TaskNeighbours> neighbours = presentation.neighbours();
    const TaskIndex &index = neighbours->index();
    // Duplicate ids make positions ambiguous, so the cache starts afresh.
    if (index.firstDuplicate() >= 0)
        return startAfresh();
    // A link to a task that didn't exist before would reach a new one.
    for (const Dependency &link : graph.links) {
        if (index.indexOf(link.from) >= kept || index.indexOf(link.to) >= kept)
            return startAfresh();
    }
    m_neighbours = neighbours;
    // The new positions get empty slots and are built when first asked for.
    m_rows.resize(size_t(graph.tasks.size()));
    m_graph = graph;
    return true;
}

QList<TaskListRow> TaskListRowCache::rows(const TaskPresentation &presentation, const QList<TaskItem> &tasks,
                                          TaskListOrder order, const ImpactRanking *impact)
{
    // Any change to the graph or the progress setting drops every cached row. For the prebuild
    // below, a filter showing 3000 of 5000 tasks prebuilds, while one showing 100 builds those 100
    // one at a time.
    if (!m_ready || presentation.progressEnabled() != m_progressEnabled || presentation.graph() != m_graph)
        reset(presentation);
    // A filter that shows a few tasks needs only theirs.
    if (tasks.size() * 2 > m_graph.tasks.size())
        buildMissingRows(presentation);

    QList<TaskListRow> rows;
    if (order == TaskListOrder::impact && impact) {
        rows.reserve(tasks.size());
        for (const TaskItem &task : tasks) {
            TaskListRow row = taskRow(presentation, task);
            // An impact caption goes only on tasks that are not done and have a measure.
            if (const auto found = impact->measures.constFind(task.id); !task.done && found != impact->measures.cend())
                row.impact = impactCaption(*found);
            rows.append(std::move(row));
        }
        return rows;
    }
    if (order != TaskListOrder::status) {
        rows.reserve(tasks.size());
        for (const TaskItem &task : tasks)
            rows.append(taskRow(presentation, task));
        return rows;
    }

    const QList<TaskStatus> statuses = sectionStatuses(presentation.progressEnabled());
    QList<QList<TaskListRow>> sections(statuses.size());
    for (const TaskItem &task : tasks) {
        TaskListRow row = taskRow(presentation, task);
        const qsizetype section = statuses.indexOf(row.status);
        // A row whose status has no section is left out of the list.
        if (section >= 0)
            sections[section].append(std::move(row));
    }
    rows.reserve(tasks.size() + statuses.size());
    for (qsizetype i = 0; i < statuses.size(); ++i) {
        if (sections[i].isEmpty())
            continue;
        TaskListRow heading;
        heading.heading = true;
        heading.status = statuses[i];
        // The heading counts the rows of its section; an empty section gets no heading.
        heading.count = sections[i].size();
        rows.append(heading);
        rows.append(sections[i]);
    }
    return rows;
}

TaskListModel::TaskListModel(QObject *parent) : QAbstractListModel(parent) {}

void TaskListModel::setRows(TaskListOrder order, QList<TaskListRow> rows)
{
    // Same order and the same rows by identity means only contents changed. The view keeps its
    // rows and gets a single dataChanged covering the first to the last changed row, and those
    // rows' stored heights are cleared.
    const bool sameRows = order == m_order && rows.size() == m_rows.size() &&
                          std::equal(rows.cbegin(), rows.cend(), m_rows.cbegin(), sameRow);
    if (sameRows) {
        qsizetype first = -1;
        qsizetype last = -1;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (rows[i] != m_rows[i]) {
                m_heights[size_t(i)] = {};
                if (first < 0)
                    first = i;
                last = i;
            }
        }
        m_rows = std::move(rows);
        if (first >= 0)
            Q_EMIT dataChanged(index(int(first)), index(int(last)));
        return;
    }

    // Otherwise the model is reset and the task-to-row map rebuilt, skipping headings.
    beginResetModel();
    m_order = order;
    m_rows = std::move(rows);
    m_heights.assign(size_t(m_rows.size()), {});
    m_rowOfTask.clear();
    m_rowOfTask.reserve(m_rows.size());
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (!m_rows[i].heading)
            m_rowOfTask.insert(m_rows[i].task.id, int(i));
    }
    endResetModel();
}

void TaskListModel::updateRows(const QList<TaskListRow> &rows)
{
    for (const TaskListRow &row : rows) {
        const int at = rowOf(row.task.id);
        // Rows for tasks not in the model are skipped, and so are unchanged rows.
        if (at < 0 || m_rows[at] == row)
            continue;
        m_rows[at] = row;
        m_heights[size_t(at)] = {};
        const QModelIndex changed = index(at);
        Q_EMIT dataChanged(changed, changed);
    }
}

void TaskListModel::appendRows(const QList<TaskListRow> &rows)
{
    if (rows.isEmpty())
        return;
    const int first = int(m_rows.size());
    // Rows go after the current last: appending 3 rows to 10 inserts rows 10 to 12.
    beginInsertRows(QModelIndex(), first, first + int(rows.size()) - 1);
    m_rows.append(rows);
    m_heights.resize(size_t(m_rows.size()));
    for (qsizetype i = first; i < m_rows.size(); ++i) {
        if (!m_rows[i].heading)
            m_rowOfTask.insert(m_rows[i].task.id, int(i));
    }
    endInsertRows();
}

int TaskListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant TaskListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const TaskListRow &row = m_rows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        // Headings have no text of their own to find by typing.
        return row.heading ? QVariant() : QVariant(row.task.title);
    case Qt::AccessibleTextRole:
        return row.heading ? title(row.status) : row.task.title;
    case Qt::AccessibleDescriptionRole:
        return row.impact.isEmpty() ? QVariant() : QVariant(row.impact);
    case TaskIDRole:
        return row.heading ? QVariant() : QVariant::fromValue(row.task.id);
    case HeadingRole:
        return row.heading;
    default:
        return {};
    }
}

Qt::ItemFlags TaskListModel::flags(const QModelIndex &index) const
{
    const bool manual = m_order == TaskListOrder::manual;
    if (!index.isValid())
        return manual ? Qt::ItemIsDropEnabled : Qt::NoItemFlags;
    if (m_rows[index.row()].heading)
        return Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (manual)
        flags |= Qt::ItemIsDragEnabled;
    return flags;
}

Qt::DropActions TaskListModel::supportedDragActions() const
{
    return Qt::MoveAction;
}

Qt::DropActions TaskListModel::supportedDropActions() const
{
    return Qt::MoveAction;
}

QStringList TaskListModel::mimeTypes() const
{
    return {QString(rowsMimeType)};
}

QMimeData *TaskListModel::mimeData(const QModelIndexList &indexes) const
{
    QList<qint64> offsets;
    for (const QModelIndex &index : indexes) {
        // Headings and indexes of other models are left out. The offsets are sorted and written
        // with this model's token, so decodeOffsets accepts them only back in this same model, and
        // nothing draggable gives no data at all.
        if (index.isValid() && index.model() == this && !m_rows[index.row()].heading)
            offsets.append(index.row());
    }
    if (offsets.isEmpty())
        return nullptr;
    std::sort(offsets.begin(), offsets.end());
    QByteArray payload;
    QDataStream stream(&payload, QIODevice::WriteOnly);
    stream << m_token << offsets;
    auto *data = new QMimeData;
    data->setData(QString(rowsMimeType), payload);
    return data;
}

std::optional<QList<qsizetype>> TaskListModel::decodeOffsets(const QMimeData *data) const
{
    if (!data || !data->hasFormat(QString(rowsMimeType)))
        return std::nullopt;
    QDataStream stream(data->data(QString(rowsMimeType)));
    QUuid token;
    QList<qint64> offsets;
    stream >> token >> offsets;
    // A truncated payload, or one carrying another model's token, is refused.
    if (stream.status() != QDataStream::Ok || token != m_token)
        return std::nullopt;
    QList<qsizetype> result;
    result.reserve(offsets.size());
    for (qint64 offset : offsets)
        result.append(qsizetype(offset));
    return result;
}

bool TaskListModel::canDropMimeData(const QMimeData *data, Qt::DropAction, int, int, const QModelIndex &) const
{
    return m_order == TaskListOrder::manual && decodeOffsets(data).has_value();
}

bool TaskListModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int, const QModelIndex &parent)
{
    // Drops are taken only in manual order and only with a handler set.
    if (action == Qt::IgnoreAction || m_order != TaskListOrder::manual || !m_dropHandler)
        return false;
    const std::optional<QList<qsizetype>> offsets = decodeOffsets(data);
    if (!offsets)
        return false;
    // Dropped on a row rather than between rows: insert before it.
    const qsizetype destination = row >= 0 ? row : (parent.isValid() ? parent.row() : m_rows.size());
    // The handler may refresh this model; nothing here is used afterwards.
    const DropHandler handler = m_dropHandler;
    return handler(*offsets, destination);
}

} // namespace corvane
