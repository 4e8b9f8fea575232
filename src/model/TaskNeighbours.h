#pragma once

#include "model/Graph.h"

#include <vector>

namespace corvane {

// The relation lines a task's row or card shows under its title.
struct TaskRelationLines {
    QString waitingFor; // "Waiting for: a, b", empty for a done task or when none is unfinished
    QString requiredBy; // "Required by: c"

    bool operator==(const TaskRelationLines &) const = default;
};

// Every task's prerequisites and dependents, by position in the graph's task list, from one pass
// over the links. The presentation builds it once per graph; the List and the Board read it.
class TaskNeighbours {
public:
    TaskNeighbours() = default;
    explicit TaskNeighbours(const Graph &graph);

    const TaskIndex &index() const { return m_index; }
    const std::vector<qsizetype> &prerequisites(qsizetype position) const { return m_prerequisites[size_t(position)]; }
    const std::vector<qsizetype> &dependents(qsizetype position) const { return m_dependents[size_t(position)]; }

    // The lines of the task at `position` of `tasks`, the task list this was built from (or one
    // whose tasks changed only in place).
    TaskRelationLines lines(qsizetype position, const QList<TaskItem> &tasks) const;

private:
    TaskIndex m_index;
    // Sorted, without repeats.
    std::vector<std::vector<qsizetype>> m_prerequisites;
    std::vector<std::vector<qsizetype>> m_dependents;
    QString m_waitingTitle;
    QString m_requiredTitle;
};

} // namespace corvane
