#pragma once

#include "model/Project.h"
#include "model/TaskRelations.h"

#include <optional>

namespace corvane {

class Workspace;
class WindowState;

// Which editor sheet to show: a new task (optionally at a map point or linked to a task),
// renaming a project, or a new project.
struct Editor {
    enum class Kind { newTask, rename, newProject };

    Kind kind = Kind::newProject;
    std::optional<MapPoint> point;   // newTask
    std::optional<NewTaskLink> link; // newTask
    Project project;                 // rename

    static Editor newTask(std::optional<MapPoint> point = std::nullopt, std::optional<NewTaskLink> link = std::nullopt);
    static Editor rename(const Project &project);
    static Editor newProject();

    // The sheet's identity: another editor of the same kind keeps the same sheet.
    QString identity() const;
    bool operator==(const Editor &) const = default;
};

// The editor sheet's state and logic, without widgets: the sheet shows these texts and calls
// save() and cancel().
class EditorForm {
public:
    EditorForm(Editor editor, Workspace &workspace, WindowState &windowState);

    const Editor &editor() const { return m_editor; }
    QString heading() const;
    QString nameLabel() const;
    QString confirmTitle() const;
    // For a rename of a project with a known file: "The file name … will stay “Old.corvane”."
    std::optional<QString> fileNote() const;
    bool showsNotes() const { return m_editor.kind == Editor::Kind::newTask; }

    QString name;
    QString note;

    // The confirm button is enabled while the trimmed name is not empty.
    bool canSave() const;
    // Performs the edit. On success the workspace error is cleared and the editor dismissed;
    // on failure the sheet stays with the workspace's error. Returns whether it succeeded.
    bool save();
    // Clears the workspace error and dismisses the sheet.
    void cancel();

private:
    Editor m_editor;
    Workspace &m_workspace;
    WindowState &m_windowState;
};

} // namespace corvane
