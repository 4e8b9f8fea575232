#include "model/Prefetch.h"
#include "model/Presentation.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace corvane {

QList<TaskItem> TaskPresentation::listTasks(TaskListOrder order) const
{
    if (order != TaskListOrder::dependencies)
        return tasks(Mode::list);

    // Kahn's order over the whole graph; among ready tasks the one stored first comes first.
    const QList<TaskItem> &all = m_graph.tasks;
    const qsizetype count = all.size();
    const TaskIndex index(all);
    const qsizetype linkCount = m_graph.links.size();
    const auto edges = std::make_unique_for_overwrite<std::pair<qint32, qint32>[]>(size_t(linkCount));
    qsizetype edgeCount = 0;
    // Whether every link points to a later task in the list.
    bool forward = true;
    for (const Dependency &link : m_graph.links) {
        const qsizetype from = index.indexOf(link.from);
        const qsizetype to = index.indexOf(link.to);
        if (from < 0 || to < 0)
            continue;
        forward &= from < to;
        edges[size_t(edgeCount++)] = {qint32(from), qint32(to)};
    }
    // Then the list order is the order itself: the first task not yet placed always has all its
    // prerequisites placed, and no ready task comes before it.
    if (forward)
        return tasks(Mode::list);

    std::vector<qint32> incoming(size_t(count), 0);
    std::vector<qint32> childStart(size_t(count) + 1, 0);
    for (qsizetype k = 0; k < edgeCount; ++k) {
        const auto [from, to] = edges[size_t(k)];
        ++incoming[size_t(to)];
        ++childStart[size_t(from)];
    }
    // Each count becomes the end of its range; filling from the back leaves it at the start.
    qint32 total = 0;
    for (qint32 &start : childStart) {
        total += start;
        start = total;
    }
    const auto children = std::make_unique_for_overwrite<qint32[]>(size_t(edgeCount));
    // Backwards, so that each task's children keep the order of the links.
    for (qsizetype k = edgeCount - 1; k >= 0; --k) {
        const auto [from, to] = edges[size_t(k)];
        children[size_t(--childStart[size_t(from)])] = to;
    }

    // The ready tasks at or after the scan position are marked in `ready` and found by moving
    // the position forward; a task that becomes ready behind it waits in a heap, and comes first
    // as it is stored before all of them. A list stored mostly in dependency order rarely needs
    // the heap.
    std::vector<bool> ready(size_t(count), false);
    std::vector<qint32> behind;
    const std::greater<qint32> minFirst;
    for (qsizetype i = 0; i < count; ++i)
        ready[size_t(i)] = incoming[size_t(i)] == 0;
    std::vector<qint32> placed;
    placed.reserve(size_t(count));
    qint32 scan = 0;
    for (;;) {
        while (scan < count && !ready[size_t(scan)])
            ++scan;
        qint32 next;
        if (!behind.empty()) {
            std::pop_heap(behind.begin(), behind.end(), minFirst);
            next = behind.back();
            behind.pop_back();
        } else if (scan < count) {
            next = scan;
            ready[size_t(scan)] = false;
        } else {
            break;
        }
        placed.push_back(next);
        for (qint32 c = childStart[size_t(next)]; c < childStart[size_t(next) + 1]; ++c) {
            const qint32 child = children[size_t(c)];
            if (--incoming[size_t(child)] == 0) {
                if (child >= scan) {
                    ready[size_t(child)] = true;
                } else {
                    behind.push_back(child);
                    std::push_heap(behind.begin(), behind.end(), minFirst);
                }
            }
        }
    }
    if (qsizetype(placed.size()) < count)
        return tasks(Mode::list);

    QList<TaskItem> result;
    result.reserve(count);
    const TaskItem *const items = all.constData();
    // The tasks are read out of list order: ask for each task well ahead, and for the title it
    // shares (whose count the copy raises) once the task itself has arrived.
    constexpr size_t taskAhead = 16;
    constexpr size_t titleAhead = 8;
    for (size_t k = 0; k < placed.size(); ++k) {
        if (k + taskAhead < placed.size()) {
            const char *task = reinterpret_cast<const char *>(&items[placed[k + taskAhead]]);
            prefetch(task);
            prefetch(task + sizeof(TaskItem) - 1);
        }
        if (k + titleAhead < placed.size())
            prefetch(items[placed[k + titleAhead]].title.constData());
        const TaskItem &task = items[placed[k]];
        if (matches(task.id))
            result.append(task);
    }
    return result;
}

} // namespace corvane
