#pragma once

#include "model/Graph.h"

#include <QFlags>
#include <QHash>
#include <QList>

#include <optional>

namespace corvane {

// The fields of a task that merge one by one.
enum class TaskField {
    title = 0x1,
    note = 0x2,
    done = 0x4,
    inProgress = 0x8,
    color = 0x10,
    position = 0x20,
};
Q_DECLARE_FLAGS(TaskFields, TaskField)

// A task both versions changed, each in its own way: the fields that differ and both values.
struct TaskConflict {
    TaskID id = 0; // the task's id in the merged graph
    TaskFields fields;
    TaskItem ours;
    TaskItem theirs;
    bool operator==(const TaskConflict &) const = default;
};

// Which version of a conflicting task to keep.
enum class MergeSide { ours, theirs };

// The result of merging two versions of one graph. `graph` holds every settled change and, for
// each conflict, our value of the fields in question until the user picks one.
struct GraphMerge {
    Graph graph;
    QList<TaskConflict> conflicts;
    // Links kept out because they would have closed a cycle once both sides were merged.
    QList<Dependency> droppedLinks;
    // Tasks added on both sides under one id: their id on the other side → the id they got here.
    QHash<TaskID, TaskID> renumbered;

    bool operator==(const GraphMerge &) const = default;
    bool hasConflicts() const { return !conflicts.isEmpty(); }
};

// Merges our graph and theirs, task by task and field by field. With a base (the version both
// started from) a field changed on one side only takes that side's value, and a task deleted on
// one side stays deleted unless the other side changed it. Without a base nothing is deleted:
// every task and link of both sides is kept, and fields that differ are conflicts. Both graphs
// must be valid; so is the result.
GraphMerge mergeGraphs(const std::optional<Graph> &base, const Graph &ours, const Graph &theirs);

// The merged graph with each conflict settled by the side chosen for its task (ours when none).
Graph resolveMerge(const GraphMerge &merge, const QHash<TaskID, MergeSide> &choices);

} // namespace corvane

Q_DECLARE_OPERATORS_FOR_FLAGS(corvane::TaskFields)
