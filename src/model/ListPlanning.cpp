#include "model/Presentation.h"

#include <queue>

#include <functional>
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
    std::vector<qint32> incoming(size_t(count), 0);
    std::vector<qint32> childStart(size_t(count) + 1, 0);
    std::vector<std::pair<qint32, qint32>> edges;
    edges.reserve(size_t(m_graph.links.size()));
    for (const Dependency &link : m_graph.links) {
        const qsizetype from = index.indexOf(link.from);
        const qsizetype to = index.indexOf(link.to);
        if (from < 0 || to < 0)
            continue;
        edges.emplace_back(qint32(from), qint32(to));
        ++incoming[size_t(to)];
        ++childStart[size_t(from) + 1];
    }
    for (size_t i = 0; i < size_t(count); ++i)
        childStart[i + 1] += childStart[i];
    std::vector<qint32> children(edges.size());
    {
        std::vector<qint32> fill(childStart.begin(), childStart.end() - 1);
        for (const auto &[from, to] : edges)
            children[size_t(fill[size_t(from)]++)] = to;
    }

    std::priority_queue<qint32, std::vector<qint32>, std::greater<>> ready;
    for (qint32 i = 0; i < qint32(count); ++i) {
        if (incoming[size_t(i)] == 0)
            ready.push(i);
    }
    std::vector<qint32> placed;
    placed.reserve(size_t(count));
    while (!ready.empty()) {
        const qint32 next = ready.top();
        ready.pop();
        placed.push_back(next);
        for (qint32 c = childStart[size_t(next)]; c < childStart[size_t(next) + 1]; ++c) {
            const qint32 child = children[size_t(c)];
            if (--incoming[size_t(child)] == 0)
                ready.push(child);
        }
    }
    if (qsizetype(placed.size()) < count)
        return tasks(Mode::list);

    QList<TaskItem> result;
    result.reserve(count);
    for (qint32 i : placed) {
        const TaskItem &task = all[i];
        if (matches(task.id))
            result.append(task);
    }
    return result;
}

} // namespace corvane
