/*
 * Computes a GraphDiff between two graphs: diff runs the task comparison and then the link
 * comparison, and both helpers only append to the shared result. Tasks are matched by id through a
 * TaskIndex built over each list, while links are compared as whole values through sets.
 */
#include "model/GraphDiff.h"

#include <QSet>

namespace corvane {

namespace {

void diffTasks(const QList<TaskItem> &before, const QList<TaskItem> &after, GraphDiff &result)
{
    // The common case shares the list: nothing to compare.
    if (before.constData() == after.constData() && before.size() == after.size())
        return;
    // Each index maps an id to the position of its first task, so later tasks repeating an id are
    // skipped below.
    const TaskIndex oldIndex(before);
    const TaskIndex newIndex(after);
    // Positions in the old list of the surviving tasks, in new order; any descent means the
    // relative order changed.
    qsizetype lastOldPosition = -1;
    for (qsizetype i = 0; i < after.size(); ++i) {
        const TaskItem &task = after[i];
        if (newIndex.indexOf(task.id) != i)
            continue; // a repeated id; only the first one counts
        const qsizetype oldPosition = oldIndex.indexOf(task.id);
        if (oldPosition < 0) {
            result.addedTasks.append(task.id);
            continue;
        }
        if (!(before[oldPosition] == task))
            result.changedTasks.append(task.id);
        // Example: old order A, B, C and new order C, A give old positions 2 then 0; 0 < 2 sets
        // the flag. Added tasks skip this check, so insertions alone never set it.
        if (oldPosition < lastOldPosition)
            result.taskOrderChanged = true;
        lastOldPosition = oldPosition;
    }
    for (qsizetype i = 0; i < before.size(); ++i) {
        const TaskID id = before[i].id;
        // Only an id's first occurrence is considered, so each removed id is listed once, in old
        // order.
        if (oldIndex.indexOf(id) == i && !newIndex.contains(id))
            result.removedTasks.append(id);
    }
}

void diffLinks(const QList<Dependency> &before, const QList<Dependency> &after, GraphDiff &result)
{
    if (before == after)
        return;
    const QSet<Dependency> oldLinks(before.cbegin(), before.cend());
    const QSet<Dependency> newLinks(after.cbegin(), after.cend());
    for (const Dependency &link : after) {
        // The check against the result keeps a link repeated in the new list from being listed
        // twice.
        if (!oldLinks.contains(link) && !result.addedLinks.contains(link))
            result.addedLinks.append(link);
    }
    for (const Dependency &link : before) {
        if (!newLinks.contains(link) && !result.removedLinks.contains(link))
            result.removedLinks.append(link);
    }
}

} // namespace

GraphDiff diff(const Graph &before, const Graph &after)
{
    GraphDiff result;
    diffTasks(before.tasks, after.tasks, result);
    diffLinks(before.links, after.links, result);
    return result;
}

} // namespace corvane
