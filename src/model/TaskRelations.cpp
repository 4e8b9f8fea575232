/*
 * Decides which tasks may be linked to a given task and where a new linked task should go on the
 * map. choices walks the links from the task in the direction in which a new link would close a
 * loop. linkedPosition searches outward from the partner, shifting every task one step first when
 * the partner sits at the edge. It commits the shifted positions only once a free spot is found.
 */
#include "model/TaskRelations.h"

#include <QCoreApplication>
#include <QSet>

#include <cmath>
#include <limits>

namespace corvane {

NoLinkedTaskSpace::NoLinkedTaskSpace()
    : UserError(QCoreApplication::translate(
          "corvane::Graph", "There isn’t enough room for a linked task. Arrange the map and try again."))
{
}

QList<TaskRelationChoice> choices(TaskRelation relation, TaskID id, const Graph &graph)
{
    const bool prerequisite = relation == TaskRelation::prerequisite;
    // For prerequisites walk forward (everything that depends on `id`); for dependents walk
    // backward (everything `id` depends on). Linking any of those would close a cycle.
    QHash<TaskID, QList<TaskID>> next;
    QSet<TaskID> existing;
    for (const Dependency &link : graph.links) {
        if (prerequisite) {
            next[link.from].append(link.to);
            if (link.to == id)
                existing.insert(link.from);
        } else {
            next[link.to].append(link.from);
            if (link.from == id)
                existing.insert(link.to);
        }
    }

    // The walk starts from id itself; each task is pushed once, so cycles among the links cannot
    // make it loop.
    QSet<TaskID> reachable{id};
    QList<TaskID> stack{id};
    while (!stack.isEmpty()) {
        const TaskID current = stack.takeLast();
        for (TaskID neighbour : next.value(current)) {
            if (!reachable.contains(neighbour)) {
                reachable.insert(neighbour);
                stack.append(neighbour);
            }
        }
    }

    QList<TaskRelationChoice> result;
    for (const TaskItem &task : graph.tasks) {
        // Skips the task itself and those already linked to it in this relation.
        if (task.id == id || existing.contains(task.id))
            continue;
        // Example: with links 1 to 2 and 2 to 3, the prerequisite choices for 1 walk forward and
        // reach 2 and 3, so both are flagged, because making 3 a prerequisite of 1 would close 1,
        // 2, 3, 1.
        result.append({task, reachable.contains(task.id)});
    }
    return result;
}

namespace {

bool inRange(double value)
{
    return MapGrid::minCoordinate <= value && value <= MapGrid::maxCoordinate;
}

} // namespace

MapPoint Graph::linkedPosition(qsizetype partnerIndex, TaskRelation relation, bool vertical)
{
    const double step = vertical ? MapGrid::rowStep : MapGrid::columnStep;
    const double spacing = vertical ? MapGrid::columnStep : MapGrid::rowStep;
    // Dependents go toward larger coordinates on the primary axis, prerequisites toward smaller
    // ones.
    const double d = relation == TaskRelation::dependent ? 1 : -1;
    auto primary = [vertical](const TaskItem &t) { return vertical ? t.y : t.x; };
    auto secondary = [vertical](const TaskItem &t) { return vertical ? t.x : t.y; };

    QList<TaskItem> placed = tasks;
    // When even the nearest slot past the partner is off the map, every task moves one step the
    // other way on a copy; if any task would leave the range, the error is thrown and the real
    // tasks are unchanged.
    if (!inRange(primary(placed[partnerIndex]) + d * step)) {
        const double shift = -d * step;
        for (TaskItem &t : placed) {
            double &value = vertical ? t.y : t.x;
            if (!inRange(value + shift))
                throw NoLinkedTaskSpace();
            value += shift;
        }
    }

    const TaskItem &partner = placed[partnerIndex];
    const double partnerPrimary = primary(partner);
    const double partnerSecondary = secondary(partner);
    auto isFree = [&placed, vertical](double p, double s) {
        const double x = vertical ? s : p;
        const double y = vertical ? p : s;
        for (const TaskItem &t : placed) {
            if (std::abs(t.x - x) < MapGrid::clearanceX && std::abs(t.y - y) < MapGrid::clearanceY)
                return false;
        }
        return true;
    };

    double best = std::numeric_limits<double>::infinity();
    std::optional<MapPoint> found;
    // Moves out from the partner one step at a time along the primary axis. At each step, offsets
    // on the secondary axis grow by spacing on both sides, nearest first, and stop once they can
    // no longer beat the best distance so far.
    for (double w = step;; w += step) {
        const double p = partnerPrimary + d * w;
        if (!inRange(p))
            break;
        for (double s = 0; s <= MapGrid::maxCoordinate; s += spacing) {
            const double dist = std::sqrt(w * w + s * s);
            if (!(dist < best))
                break;
            const double candidates[] = {partnerSecondary + s, partnerSecondary - s};
            for (int c = 0; c < (s == 0 ? 1 : 2); ++c) {
                const double secondaryValue = candidates[c];
                if (inRange(secondaryValue) && isFree(p, secondaryValue)) {
                    best = dist;
                    found = vertical ? MapPoint{secondaryValue, p} : MapPoint{p, secondaryValue};
                    break;
                }
            }
        }
        // Every slot in the next column is at least w + step away, so the search ends once the
        // best distance found is no farther than that.
        if (!(best > w + step))
            break;
    }
    if (!found)
        throw NoLinkedTaskSpace();
    // Positions are committed only when a free spot was found.
    tasks = std::move(placed);
    return *found;
}

} // namespace corvane
