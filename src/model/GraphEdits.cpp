/*
 * Implements the editing methods of Graph. add picks a fresh id and, when no point is given, the
 * first default grid slot that no task crowds. It then validates a copy with the task appended
 * before storing the copy's tasks; connect likewise validates a copy holding the new link. Because
 * validation throws on a broken graph, these two methods leave this graph unchanged on failure.
 * remove, toggle, setInProgress and disconnect edit in place without validating.
 */
#include "model/Graph.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace corvane {

namespace {

MapPoint slotPoint(qint64 k)
{
    // Slots fill row by row: slot k sits in column k % defaultColumns and row k / defaultColumns,
    // each offset from the margin by its step.
    return {MapGrid::margin + double(k % MapGrid::defaultColumns) * MapGrid::columnStep,
            MapGrid::margin + double(k / MapGrid::defaultColumns) * MapGrid::rowStep};
}

// The default placement slots some task lies too close to, below a bound that leaves at least one
// free: slots are a fixed grid wider than the clearance box, so each task can only touch the 16
// slots around its nearest one.
std::vector<bool> occupiedSlots(const QList<TaskItem> &tasks)
{
    // The extra element guarantees a false entry under the bound described above, which the slot
    // search in add relies on to stop inside the vector.
    std::vector<bool> taken(size_t(tasks.size()) * 16 + 1, false);
    for (const TaskItem &t : tasks) {
        // Non-finite positions are skipped before the row is computed from them.
        if (!std::isfinite(t.x) || !std::isfinite(t.y) || t.y < -MapGrid::rowStep)
            continue;
        const double nearestRow = std::floor((t.y - MapGrid::margin) / MapGrid::rowStep);
        // Skipping such a row keeps the qint64 conversion and the row * columns product from
        // overflowing.
        if (nearestRow > double(std::numeric_limits<qint32>::max()))
            continue;
        // Only the rows from one above the nearest to two below are tested, clamped at row 0;
        // nearestRow 5 tests rows 4 to 7.
        for (qint64 row = std::max<qint64>(0, qint64(nearestRow) - 1); row <= qint64(nearestRow) + 2; ++row) {
            for (int column = 0; column < MapGrid::defaultColumns; ++column) {
                const qint64 k = row * MapGrid::defaultColumns + column;
                // Slot numbers grow along the row, so once k passes the end, the rest of this row
                // does too.
                if (k >= qint64(taken.size()))
                    break;
                const MapPoint slot = slotPoint(k);
                if (std::abs(t.x - slot.x) < MapGrid::clearanceX && std::abs(t.y - slot.y) < MapGrid::clearanceY)
                    taken[size_t(k)] = true;
            }
        }
    }
    return taken;
}

} // namespace

TaskID Graph::add(const QString &title, std::optional<MapPoint> at)
{
    // An empty graph starts its ids at 1.
    TaskID candidate = 1;
    bool free = tasks.isEmpty();
    if (!tasks.isEmpty()) {
        const TaskID highest = std::max_element(tasks.cbegin(), tasks.cend(), [](const TaskItem &a, const TaskItem &b) {
                                   return a.id < b.id;
                               })->id;
        // One past the highest id is free; only when there is none is a gap looked for.
        if (highest >= 0 && highest != std::numeric_limits<TaskID>::max()) {
            // Example: ids 3, 9, 4 give 10. A negative highest id, or the maximum id, falls
            // through to the gap search from 1.
            candidate = highest + 1;
            free = true;
        }
    }
    // Gap search: the first id from the candidate upward that no task uses.
    if (!free) {
        const TaskIndex index(tasks);
        while (index.contains(candidate))
            ++candidate;
    }

    MapPoint point;
    if (at) {
        point = *at;
    } else {
        const std::vector<bool> taken = occupiedSlots(tasks);
        qint64 k = 0;
        // The vector always holds a false entry, so this scan ends inside it.
        while (taken[size_t(k)])
            ++k;
        point = slotPoint(k);
    }

    // The task goes into a copy so that a throwing validation leaves this graph's tasks as they
    // were.
    Graph candidateGraph = *this;
    TaskItem item;
    item.id = candidate;
    item.title = title.trimmed();
    item.x = point.x;
    item.y = point.y;
    item.done = false;
    item.color = QString::fromUtf16(defaultTaskColor);
    candidateGraph.tasks.append(std::move(item));
    // If the memo still holds this graph, only the appended task is checked; otherwise the whole
    // copy is.
    candidateGraph.validatedDepthsAfterAppending(*this);
    tasks = std::move(candidateGraph.tasks);
    return candidate;
}

void Graph::remove(TaskID id)
{
    // Removes every task with the id and every link touching it, so no link is left naming a
    // missing task.
    tasks.removeIf([id](const TaskItem &t) { return t.id == id; });
    links.removeIf([id](const Dependency &l) { return l.from == id || l.to == id; });
}

void Graph::connect(TaskID from, TaskID to)
{
    // A repeated link, a missing task, a self-link or a cycle throws here, before links is
    // replaced.
    Graph candidate = *this;
    candidate.links.append({from, to});
    candidate.validatedDepths();
    links = std::move(candidate.links);
}

bool Graph::toggle(TaskID id)
{
    const qsizetype i = indexOf(id);
    if (i < 0)
        return false;
    TaskItem &item = tasks[i];
    // Toggling either way clears any in-progress state.
    item.done = !item.done;
    item.inProgress.reset();
    return true;
}

bool Graph::setInProgress(TaskID id, bool enabled)
{
    const qsizetype i = indexOf(id);
    if (i < 0)
        return false;
    TaskItem &item = tasks[i];
    if (enabled) {
        // Being in progress and being done exclude each other; disabling in-progress leaves done
        // as it is.
        item.done = false;
        item.inProgress = true;
    } else {
        item.inProgress.reset();
    }
    return true;
}

void Graph::disconnect(const Dependency &link)
{
    // Removes every copy of the link. Dropping a link cannot break any of the validation rules, so
    // nothing is checked.
    links.removeAll(link);
}

} // namespace corvane
