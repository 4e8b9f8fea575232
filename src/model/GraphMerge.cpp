/*
 * Performs a three-way merge of task graphs and applies the user's conflict choices. mergeGraphs
 * indexes the tasks of base, ours and theirs by id and merges each of our tasks field by field
 * with theirs. It keeps a deletion unless the other side edited the task or newly linked it, and
 * it gives a task both sides added under one id a fresh id on their side. Their remaining tasks
 * are placed after the task they follow there. Links are merged by set membership, and any of
 * theirs that would close a cycle is dropped. resolveMerge afterwards copies their values into the
 * conflicting fields where the user chose theirs.
 */
#include "model/GraphMerge.h"

#include <QSet>

#include <algorithm>

namespace corvane {

namespace {

QHash<TaskID, qsizetype> indexById(const QList<TaskItem> &tasks)
{
    QHash<TaskID, qsizetype> index;
    index.reserve(tasks.size());
    for (qsizetype i = 0; i < tasks.size(); ++i)
        index.insert(tasks[i].id, i); // ids are unique in a valid graph
    return index;
}

const TaskItem *find(const QList<TaskItem> &tasks, const QHash<TaskID, qsizetype> &index, TaskID id)
{
    const auto found = index.constFind(id);
    return found == index.cend() ? nullptr : &tasks[*found];
}

// The tasks a side linked anew: linking a task is a change of it, so a deletion on the other
// side must not take it away.
QSet<TaskID> newlyLinked(const QList<Dependency> &links, const QSet<Dependency> &baseLinks)
{
    QSet<TaskID> touched;
    for (const Dependency &link : links) {
        // Example: base links {1→2} and ours {1→2, 2→3} mark tasks 2 and 3.
        if (!baseLinks.contains(link)) {
            touched.insert(link.from);
            touched.insert(link.to);
        }
    }
    return touched;
}

MapPoint positionOf(const TaskItem &task)
{
    return {task.x, task.y};
}

void setPosition(TaskItem &task, MapPoint point)
{
    task.x = point.x;
    task.y = point.y;
}

// Merges one field: one side's change wins over the other's silence; two different changes (or,
// without a base, any difference) leave ours in place and flag the field.
template <typename Get, typename Set>
void mergeField(const TaskItem *base, const TaskItem &theirs, TaskItem &merged, TaskField field, TaskFields &conflicts,
                Get get, Set set)
{
    const auto mine = get(merged);
    const auto other = get(theirs);
    // Example: base title A, ours A, theirs B: ours equals base, so it takes B. Ours B, theirs A:
    // theirs equals base, so ours stays. Ours B, theirs C: conflict, and ours is kept.
    if (mine == other)
        return;
    // Without a base both tests fail, so any difference becomes a conflict.
    if (base && get(*base) == mine) {
        set(merged, other);
        return;
    }
    if (base && get(*base) == other)
        return;
    conflicts |= field;
}

TaskFields mergeTask(const TaskItem *base, const TaskItem &theirs, TaskItem &merged)
{
    TaskFields conflicts;
    mergeField(
        base, theirs, merged, TaskField::title, conflicts, [](const TaskItem &t) { return t.title; },
        [](TaskItem &t, const QString &v) { t.title = v; });
    mergeField(
        base, theirs, merged, TaskField::note, conflicts, [](const TaskItem &t) { return t.note; },
        [](TaskItem &t, const std::optional<QString> &v) { t.note = v; });
    mergeField(
        base, theirs, merged, TaskField::done, conflicts, [](const TaskItem &t) { return t.done; },
        [](TaskItem &t, bool v) { t.done = v; });
    mergeField(
        base, theirs, merged, TaskField::inProgress, conflicts, [](const TaskItem &t) { return t.inProgress; },
        [](TaskItem &t, std::optional<bool> v) { t.inProgress = v; });
    mergeField(
        base, theirs, merged, TaskField::color, conflicts, [](const TaskItem &t) { return t.color; },
        [](TaskItem &t, const QString &v) { t.color = v; });
    // Position is compared as one x, y pair, so moving x on one side and y on the other is still a
    // conflict.
    mergeField(base, theirs, merged, TaskField::position, conflicts, positionOf, setPosition);
    return conflicts;
}

// Whether `to` already leads to `from` through the links accepted so far.
bool reaches(const QHash<TaskID, QList<TaskID>> &children, TaskID start, TaskID target)
{
    // Depth-first search over the accepted links; seen keeps each task from being pushed twice, so
    // shared children and cycles cannot loop.
    QList<TaskID> pending{start};
    QSet<TaskID> seen{start};
    while (!pending.isEmpty()) {
        const TaskID id = pending.takeLast();
        if (id == target)
            return true;
        for (TaskID child : children.value(id)) {
            if (!seen.contains(child)) {
                seen.insert(child);
                pending.append(child);
            }
        }
    }
    return false;
}

} // namespace

GraphMerge mergeGraphs(const std::optional<Graph> &base, const Graph &ours, const Graph &theirs)
{
    GraphMerge result;
    const QList<TaskItem> noTasks;
    const QList<TaskItem> &baseTasks = base ? base->tasks : noTasks;
    const QHash<TaskID, qsizetype> baseIndex = indexById(baseTasks);
    const QHash<TaskID, qsizetype> ourIndex = indexById(ours.tasks);
    const QHash<TaskID, qsizetype> theirIndex = indexById(theirs.tasks);

    QSet<Dependency> baseLinks;
    if (base)
        baseLinks = QSet<Dependency>(base->links.cbegin(), base->links.cend());
    const QSet<TaskID> weLinked = newlyLinked(ours.links, baseLinks);
    const QSet<TaskID> theyLinked = newlyLinked(theirs.links, baseLinks);

    // Renumbered ids count up from the highest id in all three versions, so none of them clashes
    // with an existing id.
    TaskID highest = 0;
    for (const QList<TaskItem> *tasks : {&baseTasks, &ours.tasks, &theirs.tasks}) {
        for (const TaskItem &task : *tasks)
            highest = std::max(highest, task.id);
    }

    // Our tasks in our order; the tasks only the other side has follow the task they follow there.
    QList<TaskItem> kept;
    QSet<TaskID> keptIds;
    for (const TaskItem &mine : ours.tasks) {
        const TaskItem *original = find(baseTasks, baseIndex, mine.id);
        const TaskItem *other = find(theirs.tasks, theirIndex, mine.id);
        // Without a base, original is null, so a task missing on their side is always kept.
        if (!other) {
            // Deleted there: gone too, unless we changed it meanwhile.
            if (original && *original == mine && !weLinked.contains(mine.id))
                continue;
            kept.append(mine);
            keptIds.insert(mine.id);
            continue;
        }
        TaskItem merged = mine;
        // A base lacking this id means both sides added it: ours keeps the id, theirs is
        // renumbered unless identical, and no fields merge. Otherwise the fields merge against
        // original, which is null when there is no base.
        if (base && !original) {
            // Added on both sides under one id: two tasks, unless they are the very same.
            if (!(mine == *other))
                result.renumbered.insert(mine.id, ++highest);
        } else if (const TaskFields fields = mergeTask(original, *other, merged)) {
            // The conflict records both tasks as they were before merging, while merged holds our
            // value for the conflicting fields.
            result.conflicts.append({mine.id, fields, mine, *other});
        }
        kept.append(merged);
        keptIds.insert(mine.id);
    }

    QList<TaskItem> leading;
    QHash<TaskID, QList<TaskItem>> following;
    // anchor is the last of their tasks, in their order, that is already placed; a task only they
    // have follows it, or leads the list when there is none yet.
    std::optional<TaskID> anchor;
    for (const TaskItem &other : theirs.tasks) {
        const auto renumbered = result.renumbered.constFind(other.id);
        // A shared task is already in kept; it becomes the anchor only if it survived, so their
        // new tasks follow the nearest surviving predecessor.
        if (ourIndex.contains(other.id) && renumbered == result.renumbered.cend()) {
            if (keptIds.contains(other.id))
                anchor = other.id;
            continue;
        }
        TaskItem added = other;
        if (renumbered != result.renumbered.cend()) {
            // A renumbered twin takes the fresh id and goes right after our task with the old id,
            // and later new tasks of theirs follow that same task.
            added.id = *renumbered;
            anchor = other.id; // beside its namesake
        } else if (const TaskItem *original = find(baseTasks, baseIndex, other.id)) {
            // Deleted here: gone too, unless they changed it meanwhile.
            if (*original == other && !theyLinked.contains(other.id))
                continue;
        }
        (anchor ? following[*anchor] : leading).append(added);
        // Recording the id, the new one for a twin, lets their links to this task pass the wanted
        // check.
        keptIds.insert(added.id);
    }
    result.graph.tasks.reserve(leading.size() + kept.size() + (theirs.tasks.size() - ours.tasks.size()));
    result.graph.tasks.append(leading);
    // Example: kept A, B; their X follows B and Y has no anchor, giving Y, A, B, X.
    for (const TaskItem &task : std::as_const(kept)) {
        result.graph.tasks.append(task);
        if (const auto after = following.constFind(task.id); after != following.cend())
            result.graph.tasks.append(*after);
    }

    // Links by (from, to): removed where either side removed one both had, added where either
    // side added one. Ours come first and cannot form a cycle among themselves; one of theirs
    // that would close one is left out.
    QList<Dependency> theirLinks;
    theirLinks.reserve(theirs.links.size());
    for (Dependency link : theirs.links) {
        // Their links are rewritten to point at a twin's new id; any other id maps to itself.
        link.from = result.renumbered.value(link.from, link.from);
        link.to = result.renumbered.value(link.to, link.to);
        theirLinks.append(link);
    }
    const QSet<Dependency> ourSet(ours.links.cbegin(), ours.links.cend());
    const QSet<Dependency> theirSet(theirLinks.cbegin(), theirLinks.cend());
    auto wanted = [&](const Dependency &link) {
        // Links to a task that did not survive are dropped, so no link names a missing task.
        if (!keptIds.contains(link.from) || !keptIds.contains(link.to))
            return false;
        const bool mine = ourSet.contains(link);
        const bool other = theirSet.contains(link);
        if (!base)
            return mine || other;
        const bool original = baseLinks.contains(link);
        // Example: a base link both sides still have is kept; a base link one side removed is
        // dropped; a link absent from base exists only because a side added it, so it is kept.
        return (mine && other) || !original;
    };
    QHash<TaskID, QList<TaskID>> children;
    for (const Dependency &link : ours.links) {
        if (wanted(link)) {
            result.graph.links.append(link);
            children[link.from].append(link.to);
        }
    }
    for (const Dependency &link : std::as_const(theirLinks)) {
        // Links both sides share were already placed from ours.
        if (ourSet.contains(link) || !wanted(link))
            continue;
        // Example: with 1→2 and 2→3 accepted, their 3→1 asks whether 1 reaches 3; it does, so the
        // link is dropped.
        if (reaches(children, link.to, link.from)) {
            result.droppedLinks.append(link);
            continue;
        }
        result.graph.links.append(link);
        children[link.from].append(link.to);
    }
    return result;
}

Graph resolveMerge(const GraphMerge &merge, const QHash<TaskID, MergeSide> &choices)
{
    Graph graph = merge.graph;
    for (const TaskConflict &conflict : merge.conflicts) {
        // A task with no entry in choices keeps ours, which the merged graph already holds.
        if (choices.value(conflict.id, MergeSide::ours) != MergeSide::theirs)
            continue;
        const qsizetype index = graph.indexOf(conflict.id);
        if (index < 0)
            continue;
        TaskItem &task = graph.tasks[index];
        const TaskItem &other = conflict.theirs;
        // Only the conflicting fields come from theirs; fields settled by the merge stay as
        // merged.
        if (conflict.fields & TaskField::title)
            task.title = other.title;
        if (conflict.fields & TaskField::note)
            task.note = other.note;
        if (conflict.fields & TaskField::done)
            task.done = other.done;
        if (conflict.fields & TaskField::inProgress)
            task.inProgress = other.inProgress;
        if (conflict.fields & TaskField::color)
            task.color = other.color;
        if (conflict.fields & TaskField::position)
            setPosition(task, positionOf(other));
    }
    return graph;
}

} // namespace corvane
