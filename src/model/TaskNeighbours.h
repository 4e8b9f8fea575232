#pragma once

#include "model/Graph.h"

#include <memory>
#include <optional>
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
    // Those of `graph` from those built for an earlier version of it with the same links and the
    // same tasks first, in the same order; none when `graph` isn't such a version. The tasks
    // added since have no neighbours, and the lists of the others are shared, not copied.
    static std::optional<TaskNeighbours> extended(const TaskNeighbours &earlier, const Graph &earlierGraph,
                                                  const Graph &graph);

    const TaskIndex &index() const { return m_index; }
    const std::vector<qsizetype> &prerequisites(qsizetype position) const
    {
        return listAt(m_lists->prerequisites, position);
    }
    const std::vector<qsizetype> &dependents(qsizetype position) const { return listAt(m_lists->dependents, position); }

    // The lines of the task at `position` of `tasks`, the task list this was built from (or one
    // whose tasks changed only in place).
    TaskRelationLines lines(qsizetype position, const QList<TaskItem> &tasks) const;

private:
    using Lists = std::vector<std::vector<qsizetype>>;
    static const std::vector<qsizetype> &listAt(const Lists &lists, qsizetype position)
    {
        static const std::vector<qsizetype> none;
        return size_t(position) < lists.size() ? lists[size_t(position)] : none;
    }

    TaskIndex m_index;
    // By position; sorted, without repeats. Positions past the end have none.
    struct Both {
        Lists prerequisites;
        Lists dependents;
    };
    std::shared_ptr<const Both> m_lists = std::make_shared<const Both>();
    QString m_waitingTitle;
    QString m_requiredTitle;
};

} // namespace corvane
