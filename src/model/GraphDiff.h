#pragma once

#include "model/Graph.h"

namespace corvane {

// What changed between two versions of one project's graph, so a view can update the items
// of the tasks and links involved instead of rebuilding everything.
struct GraphDiff {
    QList<TaskID> addedTasks;   // in the new graph's order
    QList<TaskID> removedTasks; // in the old graph's order
    QList<TaskID> changedTasks; // same id, some field differs; in the new graph's order
    QList<Dependency> addedLinks;
    QList<Dependency> removedLinks;
    // The tasks both graphs hold are listed in another relative order.
    bool taskOrderChanged = false;

    bool operator==(const GraphDiff &) const = default;
    bool isEmpty() const
    {
        return addedTasks.isEmpty() && removedTasks.isEmpty() && changedTasks.isEmpty() && addedLinks.isEmpty() &&
               removedLinks.isEmpty() && !taskOrderChanged;
    }
    bool tasksAddedOrRemoved() const { return !addedTasks.isEmpty() || !removedTasks.isEmpty(); }
    bool linksChanged() const { return !addedLinks.isEmpty() || !removedLinks.isEmpty(); }
};

// Compares tasks by id (the first task with an id counts) and links by value. Linear in the
// size of both graphs.
GraphDiff diff(const Graph &before, const Graph &after);

} // namespace corvane
