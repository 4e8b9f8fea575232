/*
 * Records how one project version became another: the name and orientation on both sides plus, for
 * the task and link lists, the single middle stretch that differs. between finds that stretch by
 * matching a common prefix and suffix; replay checks that a list is the expected version and
 * splices in the other side, in either direction. ProjectPatch applies this to both lists and
 * refuses a project whose id, name or orientation is not the expected starting one.
 */
#include "workspace/ProjectPatch.h"

#include <algorithm>

namespace corvane {

template <typename T> ListStretch<T> ListStretch<T>::between(const QList<T> &before, const QList<T> &after)
{
    ListStretch stretch;
    // Versions that share their storage are the same list.
    if (before.constData() == after.constData() && before.size() == after.size()) {
        stretch.start = before.size();
        return stretch;
    }
    const qsizetype shorter = std::min(before.size(), after.size());
    while (stretch.start < shorter && before.at(stretch.start) == after.at(stretch.start))
        ++stretch.start;
    // The suffix scan is bounded by what the prefix left of the shorter list, so the two never
    // overlap: before ABA, after ABBA gives start 2, kept 1, and the stretch goes from empty to B.
    while (stretch.kept < shorter - stretch.start &&
           before.at(before.size() - 1 - stretch.kept) == after.at(after.size() - 1 - stretch.kept))
        ++stretch.kept;
    stretch.before = before.mid(stretch.start, before.size() - stretch.start - stretch.kept);
    stretch.after = after.mid(stretch.start, after.size() - stretch.start - stretch.kept);
    return stretch;
}

template <typename T> std::optional<QList<T>> ListStretch<T>::replay(const QList<T> &list, bool forward) const
{
    const QList<T> &from = forward ? before : after;
    const QList<T> &to = forward ? after : before;
    // Only the size and the replaced stretch are checked; items in the kept prefix and suffix are
    // not compared.
    if (list.size() != start + from.size() + kept)
        return std::nullopt;
    if (!std::equal(from.cbegin(), from.cend(), list.cbegin() + start))
        return std::nullopt;
    if (from.isEmpty() && to.isEmpty())
        return list;
    // When the stretch covers the whole list, its other side is the whole result.
    if (start == 0 && kept == 0)
        return to;
    QList<T> result;
    result.reserve(start + to.size() + kept);
    std::copy(list.cbegin(), list.cbegin() + start, std::back_inserter(result));
    std::copy(to.cbegin(), to.cend(), std::back_inserter(result));
    std::copy(list.cend() - kept, list.cend(), std::back_inserter(result));
    return result;
}

template struct ListStretch<TaskItem>;
template struct ListStretch<Dependency>;

ProjectPatch ProjectPatch::between(const Project &before, const Project &after)
{
    ProjectPatch patch;
    patch.id = after.id;
    patch.nameBefore = before.name;
    patch.nameAfter = after.name;
    patch.verticalBefore = before.vertical;
    patch.verticalAfter = after.vertical;
    patch.tasks = ListStretch<TaskItem>::between(before.graph.tasks, after.graph.tasks);
    patch.links = ListStretch<Dependency>::between(before.graph.links, after.graph.links);
    return patch;
}

bool ProjectPatch::isEmpty() const
{
    // Equal stretches mean equal lists, since everything outside them is shared by construction.
    return nameBefore == nameAfter && verticalBefore == verticalAfter && tasks.before == tasks.after &&
           links.before == links.after;
}

GraphDiff ProjectPatch::graphDiff() const
{
    return diff(Graph{tasks.before, links.before}, Graph{tasks.after, links.after});
}

std::optional<Project> ProjectPatch::replay(const Project &from, bool forward) const
{
    if (from.id != id || from.name != (forward ? nameBefore : nameAfter) ||
        from.vertical != (forward ? verticalBefore : verticalAfter))
        return std::nullopt;
    std::optional<QList<TaskItem>> taskList = tasks.replay(from.graph.tasks, forward);
    std::optional<QList<Dependency>> linkList = links.replay(from.graph.links, forward);
    if (!taskList || !linkList)
        return std::nullopt;
    // Everything in the project besides the name, orientation and the two lists is carried over
    // from `from`.
    Project to = from;
    to.name = forward ? nameAfter : nameBefore;
    to.vertical = forward ? verticalAfter : verticalBefore;
    to.graph.tasks = std::move(*taskList);
    to.graph.links = std::move(*linkList);
    return to;
}

} // namespace corvane
