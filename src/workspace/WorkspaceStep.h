#pragma once

// Internal to the workspace: the undo step and the synced folder's scan.

#include "workspace/ProjectPatch.h"
#include "workspace/Workspace.h"

#include <QUndoCommand>

#include <algorithm>

namespace corvane {

// A conflict copy taken into a merge: put back as it was when the merge is undone.
struct Workspace::CopyFile {
    QString path;
    QByteArray bytes;
};

// A scan of a synced folder: the projects and issues, and apart from them the conflict copies of
// listed projects.
struct Workspace::SyncedScan {
    struct Copy {
        QUrl url;
        Project project;
        QByteArray bytes;
    };
    ProjectScan scan;
    QList<Copy> copies;

    // A file that lies beside a conflict copy of itself is one side of the conflict, not a
    // version both devices share: it never counts as the base of a merge.
    bool inConflict(const QUuid &projectID) const
    {
        return std::any_of(copies.cbegin(), copies.cend(),
                           [&](const Copy &copy) { return copy.project.id == projectID; });
    }
};

// One recorded change. Undo and redo replay the change with the states swapped, so the file
// always follows the history; a replay that fails uses the step up.
//
// A change within one project is kept as a patch, not as two copies of the project: the history
// of a large project then grows by the tasks each edit touched. A patch replays only onto the
// version of the project it left (the workspace numbers versions), so a project changed in any
// other way since leaves the step unusable instead of patching the wrong version.
class WorkspaceStep : public QUndoCommand {
public:
    struct Versions {
        quint64 before = 0;
        quint64 after = 0;
    };

    WorkspaceStep(Workspace *workspace, const QString &action, std::optional<Project> before,
                  std::optional<Project> after, std::optional<QUuid> undoSelection, std::optional<QUuid> redoSelection,
                  Versions versions, std::optional<Workspace::CopyFile> copy = std::nullopt,
                  std::optional<ProjectPatch> patch = std::nullopt)
        : QUndoCommand(action), m_workspace(workspace), m_undoSelection(undoSelection), m_redoSelection(redoSelection),
          m_versions(versions), m_copy(std::move(copy))
    {
        // The patch the change was written with, when the caller has it.
        if (before && after && before->id == after->id)
            m_patch = patch ? std::move(*patch) : ProjectPatch::between(*before, *after);
        else {
            m_before = std::move(before);
            m_after = std::move(after);
        }
    }

    void undo() override
    {
        if (m_silent)
            return;
        if (replay(false, m_undoSelection, m_redoSelection) && m_copy)
            m_workspace->restoreCopy(*m_copy);
    }

    void redo() override
    {
        // Pushing happens after the change was written.
        if (m_pushed || m_silent) {
            m_pushed = false;
            return;
        }
        if (replay(true, m_redoSelection, m_undoSelection) && m_copy)
            m_workspace->trashCopy(*m_copy);
    }

    // The project the step changes.
    QUuid projectID() const
    {
        if (m_patch)
            return m_patch->id;
        return m_before ? m_before->id : (m_after ? m_after->id : QUuid());
    }
    // The same step, to be pushed again without being replayed.
    WorkspaceStep *clone() const
    {
        auto *step = new WorkspaceStep(m_workspace, text(), m_before, m_after, m_undoSelection, m_redoSelection,
                                       m_versions, m_copy);
        step->m_patch = m_patch;
        return step;
    }
    // While set, undo and redo only move the stack's index.
    void setSilent(bool silent) { m_silent = silent; }

private:
    bool replay(bool forward, const std::optional<QUuid> &select, std::optional<QUuid> &inverseSelection)
    {
        if (!m_workspace) {
            setObsolete(true);
            return false;
        }
        const std::optional<QUuid> previous = m_workspace->library().selected;
        const quint64 version = forward ? m_versions.after : m_versions.before;
        std::optional<Project> from = forward ? m_before : m_after;
        std::optional<Project> to = forward ? m_after : m_before;
        if (m_patch) {
            const qsizetype index = m_workspace->library().indexOf(m_patch->id);
            const quint64 expected = forward ? m_versions.before : m_versions.after;
            if (index >= 0 && expected != 0 && m_workspace->versionOf(m_patch->id) == expected) {
                from = m_workspace->library().projects[index];
                to = m_patch->replay(*from, forward);
            }
            if (!from || !to) {
                setObsolete(true);
                return false;
            }
        }
        if (from && to && *from == *to) {
            // Only a conflict copy moves: the file stays as it is, so long as it still holds that.
            const qsizetype index = m_workspace->library().indexOf(from->id);
            if (index >= 0 && m_workspace->library().projects[index] == *from) {
                m_workspace->setVersion(from->id, version);
                inverseSelection = previous;
                return true;
            }
        } else if (m_workspace->apply(from, to, select, version)) {
            inverseSelection = previous;
            return true;
        }
        setObsolete(true);
        return false;
    }

    QPointer<Workspace> m_workspace;
    // A change within one project…
    std::optional<ProjectPatch> m_patch;
    // …or the project added or removed.
    std::optional<Project> m_before;
    std::optional<Project> m_after;
    std::optional<QUuid> m_undoSelection;
    std::optional<QUuid> m_redoSelection;
    Versions m_versions;
    std::optional<Workspace::CopyFile> m_copy;
    bool m_pushed = true;
    bool m_silent = false;
};

} // namespace corvane
