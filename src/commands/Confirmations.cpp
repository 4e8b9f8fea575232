/*
 * Builds the translated texts for the confirmation dialogs that delete a task, remove a dependency
 * or trash a project. TaskDeletion::message counts the links touching the task to pick the
 * matching plural wording. DependencyRemoval::make checks that the link and both of its tasks are
 * still in the graph before building its message from their titles.
 */
#include "commands/Confirmations.h"

#include <QCoreApplication>

namespace corvane {

namespace {

// This file's texts, in one translation context.
struct Texts {
    Q_DECLARE_TR_FUNCTIONS(corvane::Confirmations)
};

} // namespace

QString TaskDeletion::title() const
{
    return Texts::tr("Delete “%1”?").arg(task.title);
}

QString TaskDeletion::message() const
{
    // A link counts when the task is at either end. For example, two incoming links and one
    // outgoing link give 3, which picks the last text.
    qsizetype touching = 0;
    for (const Dependency &link : project.graph.links) {
        if (link.from == task.id || link.to == task.id)
            ++touching;
    }
    if (touching == 0)
        return Texts::tr("Other tasks will be kept.");
    if (touching == 1)
        return Texts::tr("This will also remove 1 dependency. Other tasks will be kept.");
    return Texts::tr("This will also remove %1 dependencies. Other tasks will be kept.").arg(touching);
}

std::optional<DependencyRemoval> DependencyRemoval::make(const Project &project, const QUrl &fileURL,
                                                         const Dependency &link)
{
    // Returning nothing for a stale link means the caller's pending removal ends up empty.
    if (!project.graph.links.contains(link))
        return std::nullopt;
    const TaskItem *prerequisite = project.graph.task(link.from);
    const TaskItem *dependent = project.graph.task(link.to);
    if (!prerequisite || !dependent)
        return std::nullopt;
    return DependencyRemoval{project, fileURL, link,
                             Texts::tr("“%1” will no longer depend on “%2”. Both tasks will be kept.")
                                 .arg(dependent->title, prerequisite->title)};
}

QString DependencyRemoval::title()
{
    return Texts::tr("Remove dependency?");
}

QString projectTrashTitle(const Project &project)
{
    return Texts::tr("Move “%1” to the Trash?").arg(project.name);
}

} // namespace corvane
