#pragma once

#include "model/Graph.h"
#include "model/TaskNeighbours.h"

#include <QSet>

#include <array>
#include <memory>
#include <optional>

namespace corvane {

// TaskStatus itself is declared with the graph, whose board moves use it.
inline constexpr std::array<TaskStatus, 4> allTaskStatuses{TaskStatus::blocked, TaskStatus::ready,
                                                           TaskStatus::inProgress, TaskStatus::done};
// The untranslated text value ("Blocked", "Ready", "In Progress", "Done").
QString text(TaskStatus status);
// The title shown to the user.
QString title(TaskStatus status);
std::optional<TaskStatus> taskStatusFromText(QStringView text);

enum class Mode { list, map, board };
inline constexpr std::array<Mode, 3> allModes{Mode::list, Mode::map, Mode::board};
QString text(Mode mode);
QString title(Mode mode);
std::optional<Mode> modeFromText(QStringView text);

enum class TaskListOrder { manual, status, dependencies, impact };
inline constexpr std::array<TaskListOrder, 4> allTaskListOrders{TaskListOrder::manual, TaskListOrder::status,
                                                                TaskListOrder::dependencies, TaskListOrder::impact};
QString text(TaskListOrder order);
QString title(TaskListOrder order);
std::optional<TaskListOrder> taskListOrderFromText(QStringView text);

// A read-only view of one graph under a window's status filter and progress switch.
class TaskPresentation {
public:
    TaskPresentation() : TaskPresentation(Graph{}, std::nullopt, true) {}
    TaskPresentation(Graph graph, std::optional<TaskStatus> filter, bool progressEnabled);

    const Graph &graph() const { return m_graph; }
    bool progressEnabled() const { return m_progressEnabled; }
    // The effective filter: none when it was In Progress with tracking off.
    std::optional<TaskStatus> filter() const { return m_filter; }
    // Narrows the view to one task, its transitive prerequisites and its transitive dependents;
    // the filter still applies inside. A task that is not in the graph, or none, shows everything.
    void setFocus(std::optional<TaskID> task);
    // The task in focus while it exists.
    std::optional<TaskID> focus() const { return m_focus; }
    bool inFocus(TaskID id) const { return !m_focus || m_focusSet.contains(id); }

    // The ids of the tasks that pass the effective filter and the focus.
    QSet<TaskID> matchingIDs() const;
    bool matches(TaskID id) const { return (!m_filter || m_matching.contains(id)) && inFocus(id); }

    TaskStatus status(const TaskItem &task) const;
    QList<TaskItem> tasks(Mode mode) const;
    QList<TaskItem> listTasks(TaskListOrder order) const;
    QList<TaskItem> blockers(const TaskItem &task) const;
    std::optional<QString> boardDragHint(TaskID id) const;
    double opacity(const TaskItem &task, bool emphasized) const;
    // Each task's prerequisites, dependents and relation lines: built on first use, then shared
    // by every copy of this presentation and every view that reads it.
    std::shared_ptr<const TaskNeighbours> neighbours() const;
    // Takes the neighbours an earlier presentation built where they still hold for this graph
    // (an edit that left the links alone and only changed tasks in place or added some).
    void inheritNeighbours(const TaskPresentation &earlier);

private:
    TaskStatus availability(TaskID id) const
    {
        const qsizetype at = m_index.indexOf(id);
        return at >= 0 && m_unavailable[size_t(at)] ? TaskStatus::blocked : TaskStatus::ready;
    }

    Graph m_graph;
    bool m_progressEnabled = true;
    std::optional<TaskStatus> m_filter;
    QSet<TaskID> m_matching; // only filled while a filter is in effect
    TaskIndex m_index;
    // By position: the task has a missing or unfinished prerequisite.
    std::vector<bool> m_unavailable;
    std::optional<TaskID> m_focus;
    QSet<TaskID> m_focusSet; // only filled while a focus is in effect
    // Filled on first use; copies share the slot, so they build it at most once between them.
    struct NeighboursSlot {
        std::shared_ptr<const TaskNeighbours> built;
    };
    std::shared_ptr<NeighboursSlot> m_neighbours = std::make_shared<NeighboursSlot>();
};

} // namespace corvane
