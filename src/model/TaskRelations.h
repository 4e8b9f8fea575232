#pragma once

#include "model/Graph.h"

#include <QUrl>
#include <QUuid>

namespace corvane {

// One task that may be linked to a given task with a relation.
struct TaskRelationChoice {
    TaskItem task;
    bool wouldCycle = false;
    bool operator==(const TaskRelationChoice &) const = default;
};

// The tasks that may become prerequisites (or dependents) of task `id`, in task-list order,
// with those that would close a cycle flagged.
QList<TaskRelationChoice> choices(TaskRelation relation, TaskID id, const Graph &graph);

// A request to create a task already linked to an existing one. An empty fileURL means the
// project had no file.
struct NewTaskLink {
    QUuid projectID;
    QUrl fileURL;
    TaskID taskID = 0;
    TaskRelation relation = TaskRelation::dependent;
    bool operator==(const NewTaskLink &) const = default;
};

class NoLinkedTaskSpace : public UserError {
public:
    NoLinkedTaskSpace();
};

} // namespace corvane
