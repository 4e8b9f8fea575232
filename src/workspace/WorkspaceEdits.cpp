/*
 * Edits the loaded projects. Each operation builds the project as it is and as it should become
 * and hands both to commit. commit calls apply to write the file and update the library, then
 * pushes a WorkspaceStep holding both versions, the selections and the version numbers, so undo
 * and redo can replay them. apply takes three shapes: before alone deletes, before and after with
 * one id update in place, and after alone creates. Version numbers in the file records mark each
 * state of a project; renumber keeps them across reloads for unchanged projects.
 */
#include "documents/ProjectFiles.h"
#include "workspace/SyncedFolder.h"
#include "workspace/Workspace.h"
#include "workspace/WorkspaceFileRecords.h"
#include "workspace/WorkspaceStep.h"

#include <QCoreApplication>

namespace corvane {

bool Workspace::commit(const QString &action, const std::optional<Project> &before, const std::optional<Project> &after,
                       const std::optional<QUuid> &select)
{
    const std::optional<QUuid> previous = m_library.selected;
    // For a creation there is no before, so the id comes from after.
    const QUuid id = before ? before->id : (after ? after->id : QUuid());
    // Read before apply, which gives the project a new number; the step stores both numbers.
    const quint64 versionBefore = versionOf(id);
    std::optional<ProjectPatch> patch;
    // A failed apply pushes no step. Without an undo stack the change is still made, only not
    // recorded.
    if (!apply(before, after, select, std::nullopt, &patch))
        return false;
    if (m_undo)
        m_undo->push(new WorkspaceStep(this, action, before, after, previous, select, {versionBefore, versionOf(id)},
                                       std::nullopt, std::move(patch)));
    return true;
}

quint64 Workspace::versionOf(const QUuid &id) const
{
    return m_records->versions.value(id);
}

void Workspace::setVersion(const QUuid &id, quint64 version)
{
    if (m_library.indexOf(id) >= 0)
        m_records->versions.insert(id, version ? version : m_records->newVersion());
}

void Workspace::renumber(const QList<Project> &previous)
{
    QHash<QUuid, quint64> versions;
    for (const Project &project : std::as_const(m_library.projects)) {
        const auto known = m_records->versions.constFind(project.id);
        const auto same =
            std::find_if(previous.cbegin(), previous.cend(), [&](const Project &old) { return old.id == project.id; });
        // A project keeps its number only when it had one and the previous list held an equal
        // project with the same id. The map is rebuilt, so numbers of projects no longer listed
        // drop out.
        const bool kept = known != m_records->versions.cend() && same != previous.cend() && *same == project;
        versions.insert(project.id, kept ? *known : m_records->newVersion());
    }
    m_records->versions = std::move(versions);
}

bool Workspace::apply(const std::optional<Project> &before, const std::optional<Project> &after,
                      const std::optional<QUuid> &select, std::optional<quint64> version,
                      std::optional<ProjectPatch> *patch)
{
    // After a failed load no file is touched.
    if (m_loadFailed)
        return false;
    Fields fields;
    try {
        if (before) {
            const auto url = m_files.constFind(before->id);
            qsizetype index = -1;
            for (qsizetype i = 0; i < m_library.projects.size(); ++i) {
                // before must equal the listed project as a whole, not only by id. A step whose
                // before no longer matches the library fails with cannotOpen instead of
                // overwriting a newer state.
                if (m_library.projects[i] == *before) {
                    index = i;
                    break;
                }
            }
            if (url == m_files.cend() || index < 0)
                throw LibraryError::cannotOpen(before->name);
            if (!after) {
                // The last known fingerprint goes along with the file; then the file, fingerprint,
                // version and project are all dropped.
                ProjectFiles::trash(*url, *before, m_records->fingerprints.value(before->id));
                m_files.remove(before->id);
                m_records->fingerprints.remove(before->id);
                m_records->versions.remove(before->id);
                m_library.projects.removeAt(index);
                fields |= Field::files;
            } else if (after->id == before->id) {
                FileFingerprint written;
                // The fingerprint of the written bytes replaces the old one and is passed to the
                // base versions, so a later load does not take this app's own write for another
                // device's version.
                ProjectFiles::update(*after, *url, *before, m_records->fingerprints.value(before->id), &written);
                m_records->fingerprints.insert(after->id, written);
                m_bases->wrote(after->id, written);
                m_library.projects[index] = *after;
                setVersion(after->id, version.value_or(0));
                ProjectPatch change = ProjectPatch::between(*before, *after);
                // The edit is built from the same patch commit stores, so listeners and the undo
                // step see the same change.
                m_lastEdit = ProjectEdit{after->id, change.graphDiff(), before->name != after->name,
                                         before->vertical != after->vertical};
                if (patch)
                    *patch = std::move(change);
                fields |= Field::tasks;
            } else {
                throw FileError(tr("Choose the original file for this project."));
            }
            fields |= Field::library;
        } else if (after) {
            FileFingerprint written;
            const QUrl url = ProjectFiles::create(*after, m_folder, &written);
            // A new project's first version is where every device starts from.
            m_bases->record(*after);
            m_bases->wrote(after->id, written);
            m_files.insert(after->id, url);
            m_records->fingerprints.insert(after->id, written);
            m_library.projects.append(*after);
            setVersion(after->id, version.value_or(0));
            fields |= Field::library | Field::files;
        }
    } catch (const UserError &failure) {
        // The message goes to error; commit pushes no step.
        setError(failure.message());
        return false;
    }
    // The selection is applied even when no file changed, and the preference is written either
    // way.
    if (m_library.selected != select) {
        m_library.selected = select;
        fields |= Field::library;
    }
    m_preferences.setSelection(select);
    if (fields)
        Q_EMIT changed(fields);
    return true;
}

bool Workspace::change(const QString &action, const std::function<void(Project &)> &body)
{
    const Project *current = m_library.current();
    if (!current)
        return false;
    Project edited = *current;
    try {
        body(edited);
    } catch (const UserError &failure) {
        setError(failure.message());
        return false;
    }
    // An edit that changes nothing counts as success but records no undo step.
    if (edited == *current)
        return true;
    const Project before = *current;
    return commit(action, before, edited, before.id);
}

bool Workspace::modify(const QString &action, const std::function<void(Graph &)> &body)
{
    return change(action, [&body](Project &project) { body(project.graph); });
}

void Workspace::updateTask(TaskID id, const QString &action, const std::function<void(TaskItem &)> &body)
{
    modify(action, [&](Graph &graph) {
        const qsizetype index = graph.indexOf(id);
        // An unknown task id leaves the graph unchanged, so change records nothing.
        if (index >= 0)
            body(graph.tasks[index]);
    });
}

void Workspace::toggle(TaskID id)
{
    modify(tr("Change Task Status"), [id](Graph &graph) { graph.toggle(id); });
}

void Workspace::setInProgress(TaskID id, bool enabled)
{
    modify(tr("Change Task Status"), [id, enabled](Graph &graph) { graph.setInProgress(id, enabled); });
}

void Workspace::connect(TaskID from, TaskID to)
{
    modify(tr("Add Dependency"), [from, to](Graph &graph) { graph.connect(from, to); });
}

void Workspace::disconnect(const Dependency &link)
{
    modify(tr("Remove Dependency"), [link](Graph &graph) { graph.disconnect(link); });
}

void Workspace::deleteTask(TaskID id)
{
    modify(tr("Delete Task"), [id](Graph &graph) { graph.remove(id); });
}

bool Workspace::moveTask(const TaskItem &task, const QUuid &projectID, TaskStatus status)
{
    const Project *current = m_library.current();
    // Only a task of the current project can be moved.
    if (!current || current->id != projectID)
        return false;
    Project edited = *current;
    if (!edited.graph.move(task, status))
        return false;
    const Project before = *current;
    return commit(tr("Move Task to %1").arg(title(status)), before, edited, projectID);
}

void Workspace::arrange(bool vertical)
{
    const Project *current = m_library.current();
    if (!current)
        return;
    Project arranged = *current;
    // The layout is tried before change, so a layout that does not fit reports its message without
    // an undo step.
    if (!arranged.graph.arrange(vertical)) {
        setError(tr("There isn’t enough space on the map for this layout. Try the other direction."));
        return;
    }
    arranged.vertical = vertical;
    // The whole arranged project replaces the copy, graph and direction together.
    change(tr("Arrange Tasks"), [&arranged](Project &project) { project = arranged; });
}

void Workspace::saveInspector(const InspectorDraft &draft)
{
    const qsizetype index = m_library.indexOf(draft.projectID);
    if (index < 0)
        return;
    const QUrl url = fileURL(draft.projectID);
    // The draft is dropped when its project now comes from another file, or when its task is gone.
    // A draft that changes nothing is dropped as well.
    if (url.isEmpty() || url != draft.fileURL)
        return;
    const Project before = m_library.projects[index];
    const qsizetype taskIndex = before.graph.indexOf(draft.taskID);
    if (taskIndex < 0)
        return;
    Project after = before;
    if (!draft.apply(after.graph.tasks[taskIndex]))
        return;
    // QUndoStack records each push as its own step unless a macro is open, which keeps an
    // inspector edit apart from other changes of the same event.
    commit(tr("Edit Task"), before, after, m_library.selected);
}

std::optional<TaskID> Workspace::createTask(const QString &title, const QString &note, std::optional<MapPoint> at,
                                            const std::optional<NewTaskLink> &link)
{
    qsizetype partner = -1;
    if (link) {
        const Project &current = currentOrEmpty();
        const bool sameProject = hasProject() && current.id == link->projectID && fileURL() == link->fileURL;
        // The partner must be in the current project, loaded from the same file. Its index is
        // taken from the current graph, which the copy edited inside modify equals.
        partner = sameProject ? current.graph.indexOf(link->taskID) : -1;
        if (partner < 0) {
            setError(tr("The original task is no longer available. Choose a task and try again."));
            return std::nullopt;
        }
    }

    std::optional<TaskID> created;
    bool vertical = hasProject() && m_library.current()->vertical;
    const bool changed = modify(tr("Add Task"), [&](Graph &graph) {
        std::optional<MapPoint> point = at;
        if (link)
            point = graph.linkedPosition(partner, link->relation, vertical);
        const TaskID id = graph.add(title, point);
        if (!note.isEmpty())
            graph.tasks.last().note = note;
        if (link) {
            // The new task is moved next to its partner: after it for a dependent, before it
            // otherwise. With the partner at index 2, a dependent goes to 3; any other relation
            // goes to 2, pushing the partner to 3.
            TaskItem task = graph.tasks.takeLast();
            const bool dependent = link->relation == TaskRelation::dependent;
            graph.tasks.insert(dependent ? partner + 1 : partner, std::move(task));
            // A dependent task waits on the partner; otherwise the partner waits on the new task.
            if (dependent)
                graph.connect(link->taskID, id);
            else
                graph.connect(id, link->taskID);
        }
        created = id;
    });
    // created is set inside the body, which runs only when there is a current project; a failed
    // commit still returns nothing.
    if (!changed)
        return std::nullopt;
    return created;
}

// MARK: - Project operations

bool Workspace::createProject(const QString &name, const Graph &graph, bool vertical)
{
    Project project{QUuid::createUuid(), name, graph, vertical};
    const QUuid id = project.id;
    // The new project becomes the selection.
    return commit(tr("Create Project"), std::nullopt, std::move(project), id);
}

bool Workspace::renameProject(const QUuid &id, const QString &name)
{
    const qsizetype index = m_library.indexOf(id);
    if (index < 0)
        return false;
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) {
        setError(tr("Enter a project name."));
        return false;
    }
    const Project before = m_library.projects[index];
    // An unchanged name counts as success without an undo step.
    if (trimmed == before.name)
        return true;
    Project after = before;
    after.name = trimmed;
    return commit(tr("Rename Project"), before, after, m_library.selected);
}

void Workspace::deleteProject(const QUuid &id)
{
    const qsizetype index = m_library.indexOf(id);
    if (index < 0)
        return;
    std::optional<QUuid> next = m_library.selected;
    // Deleting the selected project selects the first other project in list order, or none when it
    // was the only one.
    if (next == id) {
        next.reset();
        for (const Project &project : std::as_const(m_library.projects)) {
            if (project.id != id) {
                next = project.id;
                break;
            }
        }
    }
    const Project before = m_library.projects[index];
    commit(tr("Delete Project"), before, std::nullopt, next);
}

} // namespace corvane
