#pragma once

#include "model/Graph.h"

#include <QHash>
#include <QList>

namespace corvane {

class TaskPresentation;

// What finishing an unfinished task would move along. Done tasks release their dependents, so
// every count follows links between unfinished tasks only.
struct TaskImpact {
    TaskID id = 0;
    // Unfinished tasks on the longest chain that starts at this task and follows dependents.
    int chain = 0;
    // Distinct unfinished tasks that depend on this task, directly or through others.
    int holdsUp = 0;
    // Dependents that would become Ready at once if this task were done.
    int freesNow = 0;
    bool operator==(const TaskImpact &) const = default;
};

struct ImpactRanking {
    // Ready and In Progress tasks, best first (chain desc, holdsUp desc, freesNow desc, stored order).
    QList<TaskImpact> ranked;
    // The remaining unfinished tasks (the Blocked ones), in the same order.
    QList<TaskImpact> blocked;
    // Every unfinished task.
    QHash<TaskID, TaskImpact> measures;
    bool operator==(const ImpactRanking &) const = default;
};

// With progress tracking off a task marked In Progress ranks only when its prerequisites are done.
ImpactRanking rankByImpact(const Graph &graph, bool progressEnabled = true);

// One longest chain of unfinished tasks, first task first; at each step the task stored first wins
// a tie. Empty when every task is done.
QList<TaskID> longestChain(const Graph &graph);

// The List's By Impact rows: the ranked tasks, then the blocked ones, then the done tasks in stored
// order, each only when it passes the presentation's filter. `ranking` is rankByImpact of the
// presentation's graph under its progress switch.
QList<TaskItem> impactRows(const TaskPresentation &presentation, const ImpactRanking &ranking);

} // namespace corvane
