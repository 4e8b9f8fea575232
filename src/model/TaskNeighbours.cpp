#include "model/TaskNeighbours.h"

#include <QCoreApplication>

#include <algorithm>

namespace corvane {

namespace {

struct Texts {
    Q_DECLARE_TR_FUNCTIONS(corvane::TaskNeighbours)
};

void sortUnique(std::vector<qsizetype> &positions)
{
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
}

// "Title: a, b" over the unfinished tasks at the given positions, in task-list order.
QString relationLine(const QString &title, const std::vector<qsizetype> &positions, const QList<TaskItem> &tasks)
{
    QString titles;
    for (qsizetype position : positions) {
        const TaskItem &task = tasks[position];
        if (task.done)
            continue;
        if (!titles.isEmpty())
            titles += u", ";
        titles += task.title;
    }
    if (titles.isEmpty())
        return {};
    return title + u": " + titles;
}

} // namespace

TaskNeighbours::TaskNeighbours(const Graph &graph)
    : m_index(graph.tasks), m_waitingTitle(Texts::tr("Waiting for")), m_requiredTitle(Texts::tr("Required by"))
{
    const size_t count = size_t(graph.tasks.size());
    m_prerequisites.assign(count, {});
    m_dependents.assign(count, {});
    for (const Dependency &link : graph.links) {
        const qsizetype from = m_index.indexOf(link.from);
        const qsizetype to = m_index.indexOf(link.to);
        if (from >= 0 && to >= 0) {
            m_prerequisites[size_t(to)].push_back(from);
            m_dependents[size_t(from)].push_back(to);
        }
    }
    for (auto *lists : {&m_prerequisites, &m_dependents}) {
        for (std::vector<qsizetype> &positions : *lists) {
            if (positions.size() > 1)
                sortUnique(positions);
        }
    }
}

TaskRelationLines TaskNeighbours::lines(qsizetype position, const QList<TaskItem> &tasks) const
{
    TaskRelationLines lines;
    if (position < 0 || size_t(position) >= m_prerequisites.size())
        return lines;
    if (!tasks[position].done)
        lines.waitingFor = relationLine(m_waitingTitle, m_prerequisites[size_t(position)], tasks);
    lines.requiredBy = relationLine(m_requiredTitle, m_dependents[size_t(position)], tasks);
    return lines;
}

} // namespace corvane
