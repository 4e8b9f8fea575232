/*
 * Turns a graph's links into per-task lists of prerequisite and dependent positions and formats
 * them as the relation lines shown under a task. The constructor maps each link's ids to positions
 * through the TaskIndex. extended reuses the shared lists when a graph has only gained tasks at
 * its end. lines reads the lists back against the task list and names only unfinished neighbours.
 */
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
    // std::unique drops only adjacent repeats, so the list is sorted first; a link stored twice
    // then yields one neighbour.
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
}

// "Title: a, b" over the unfinished tasks at the given positions, in task-list order.
QString relationLine(const QString &title, const std::vector<qsizetype> &positions, const QList<TaskItem> &tasks)
{
    // Sized first: a long list's lines are built for every row at once.
    qsizetype size = 0;
    for (qsizetype position : positions) {
        const TaskItem &task = tasks[position];
        if (!task.done)
            size += task.title.size();
    }
    // When every listed task is done, the line stays empty instead of showing a bare title.
    if (size == 0)
        return {};
    QString line;
    // Counts one separator per position, which can only overestimate: the title "Required by" (11
    // characters) with unfinished titles of 4 and 5 characters reserves 11+2+9+4 = 26 and uses 24.
    line.reserve(title.size() + 2 + size + 2 * qsizetype(positions.size()));
    line += title;
    line += u": ";
    const qsizetype start = line.size();
    for (qsizetype position : positions) {
        const TaskItem &task = tasks[position];
        if (task.done)
            continue;
        // A separator goes before every name but the first, judged by whether anything has been
        // written after the prefix.
        if (line.size() > start)
            line += u", ";
        line += task.title;
    }
    return line;
}

} // namespace

TaskNeighbours::TaskNeighbours(const Graph &graph)
    : m_index(graph.tasks), m_waitingTitle(Texts::tr("Waiting for")), m_requiredTitle(Texts::tr("Required by"))
{
    const size_t count = size_t(graph.tasks.size());
    auto lists = std::make_shared<Both>();
    lists->prerequisites.assign(count, {});
    lists->dependents.assign(count, {});
    for (const Dependency &link : graph.links) {
        const qsizetype from = m_index.indexOf(link.from);
        const qsizetype to = m_index.indexOf(link.to);
        // Links that name an id missing from the task list are skipped.
        if (from >= 0 && to >= 0) {
            lists->prerequisites[size_t(to)].push_back(from);
            lists->dependents[size_t(from)].push_back(to);
        }
    }
    for (Lists *side : {&lists->prerequisites, &lists->dependents}) {
        for (std::vector<qsizetype> &positions : *side) {
            // Lists of zero or one entry are already sorted and unique.
            if (positions.size() > 1)
                sortUnique(positions);
        }
    }
    m_lists = std::move(lists);
}

std::optional<TaskNeighbours> TaskNeighbours::extended(const TaskNeighbours &earlier, const Graph &earlierGraph,
                                                       const Graph &graph)
{
    const qsizetype kept = earlierGraph.tasks.size();
    // Reuse needs identical links and no removed tasks; the size check also rejects lists built
    // from a longer task list than earlierGraph's.
    if (graph.links != earlierGraph.links || graph.tasks.size() < kept ||
        earlier.m_lists->prerequisites.size() > size_t(kept))
        return std::nullopt;
    for (qsizetype i = 0; i < kept; ++i) {
        if (graph.tasks.at(i).id != earlierGraph.tasks.at(i).id)
            return std::nullopt;
    }
    TaskNeighbours result = earlier;
    result.m_index = TaskIndex(graph.tasks);
    // A link that named none of the earlier tasks may name an added one.
    for (const Dependency &link : graph.links) {
        // indexOf gives -1 for an unknown id, which passes; only a link resolving to a position at
        // or past kept rejects the reuse.
        if (result.m_index.indexOf(link.from) >= kept || result.m_index.indexOf(link.to) >= kept)
            return std::nullopt;
    }
    return result;
}

TaskRelationLines TaskNeighbours::lines(qsizetype position, const QList<TaskItem> &tasks) const
{
    TaskRelationLines lines;
    if (position < 0 || position >= tasks.size())
        return lines;
    if (!tasks[position].done)
        lines.waitingFor = relationLine(m_waitingTitle, prerequisites(position), tasks);
    lines.requiredBy = relationLine(m_requiredTitle, dependents(position), tasks);
    return lines;
}

} // namespace corvane
