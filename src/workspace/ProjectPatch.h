#pragma once

// Internal to the workspace: how an undo step keeps a change without a whole copy of the project.

#include "model/GraphDiff.h"
#include "model/Project.h"

#include <optional>

namespace corvane {

// One stretch of a list that a change replaced: everything before `start` and the last `kept`
// items are the same in both versions.
template <typename T> struct ListStretch {
    qsizetype start = 0;
    qsizetype kept = 0;
    QList<T> before;
    QList<T> after;

    static ListStretch between(const QList<T> &before, const QList<T> &after);
    // The other version of a list that holds `from` (the stretch's after side when `forward` is
    // false); none when the list is not the version the stretch was taken from.
    std::optional<QList<T>> replay(const QList<T> &list, bool forward) const;
};

// How one version of a project became the next. An edit changes a task or a few, so an undo
// step that keeps this instead of both versions holds a few tasks, not the whole list.
struct ProjectPatch {
    QUuid id;
    QString nameBefore;
    QString nameAfter;
    bool verticalBefore = false;
    bool verticalAfter = false;
    ListStretch<TaskItem> tasks;
    ListStretch<Dependency> links;

    static ProjectPatch between(const Project &before, const Project &after);
    bool isEmpty() const;
    // What changed in the graph, from the stretches alone: for graphs whose task ids and links
    // are unique, as every stored graph's are, the same as comparing the whole graphs.
    GraphDiff graphDiff() const;
    // The version after from the version before (`forward`), or back; none when `from` is not
    // the version the patch starts from in that direction.
    std::optional<Project> replay(const Project &from, bool forward) const;
};

} // namespace corvane
