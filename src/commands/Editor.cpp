/*
 * Describes which editor sheet is pending and runs its form. The Editor factories set only the
 * fields their kind uses. EditorForm turns the kind into the sheet's texts and, on save, into one
 * workspace call. The form keeps references to the workspace and the window state. A successful
 * save or a cancel clears the workspace error and removes the editor from the window state, while
 * a failed save leaves both as they are.
 */
#include "commands/Editor.h"

#include "commands/WindowState.h"
#include "platform/PlatformWords.h"
#include "workspace/Workspace.h"

#include <QCoreApplication>

namespace corvane {

namespace {

// This file's texts, in one translation context.
struct Texts {
    Q_DECLARE_TR_FUNCTIONS(corvane::EditorSheet)
};

} // namespace

Editor Editor::newTask(std::optional<MapPoint> point, std::optional<NewTaskLink> link)
{
    Editor editor;
    editor.kind = Kind::newTask;
    editor.point = point;
    editor.link = std::move(link);
    return editor;
}

Editor Editor::rename(const Project &project)
{
    Editor editor;
    editor.kind = Kind::rename;
    editor.project = project;
    return editor;
}

// A default Editor already has kind newProject and no point, link or project, so nothing needs
// setting.
Editor Editor::newProject()
{
    return {};
}

QString Editor::identity() const
{
    // These strings are not passed through tr, so the identity is the same in every language;
    // heading() gives the translated text.
    switch (kind) {
    case Kind::newTask:
        return QStringLiteral("New Task");
    case Kind::rename:
        return QStringLiteral("Rename Project");
    case Kind::newProject:
        return QStringLiteral("New Project");
    }
    return {};
}

EditorForm::EditorForm(Editor editor, Workspace &workspace, WindowState &windowState)
    : m_editor(std::move(editor)), m_workspace(workspace), m_windowState(windowState)
{
    // Only a rename starts with the project's current name filled in; new tasks and new projects
    // start with an empty name.
    if (m_editor.kind == Editor::Kind::rename)
        name = m_editor.project.name;
}

QString EditorForm::heading() const
{
    switch (m_editor.kind) {
    case Editor::Kind::newTask:
        return Texts::tr("New Task");
    case Editor::Kind::rename:
        return Texts::tr("Rename Project");
    case Editor::Kind::newProject:
        return Texts::tr("New Project");
    }
    return {};
}

QString EditorForm::nameLabel() const
{
    return m_editor.kind == Editor::Kind::newTask ? Texts::tr("Title") : Texts::tr("Project name");
}

QString EditorForm::confirmTitle() const
{
    switch (m_editor.kind) {
    case Editor::Kind::newTask:
        return Texts::tr("Save");
    case Editor::Kind::rename:
        return Texts::tr("Rename");
    case Editor::Kind::newProject:
        return Texts::tr("Create");
    }
    return {};
}

std::optional<QString> EditorForm::fileNote() const
{
    if (m_editor.kind != Editor::Kind::rename)
        return std::nullopt;
    const QUrl file = m_workspace.fileURL(m_editor.project.id);
    // An empty URL means the workspace knows no file for this project, so there is no note.
    if (file.isEmpty())
        return std::nullopt;
    // fileName(file) supplies the name that the note keeps.
    return PlatformWords::fileNameWillStay(fileName(file));
}

bool EditorForm::canSave() const
{
    return !name.trimmed().isEmpty();
}

bool EditorForm::save()
{
    const QString trimmed = name.trimmed();
    // This repeats canSave's check, so a save called with a blank name fails without touching the
    // workspace.
    if (trimmed.isEmpty())
        return false;
    bool succeeded = false;
    switch (m_editor.kind) {
    case Editor::Kind::newTask:
        // createTask gives an ID only on success. The window state then receives that ID together
        // with the link the task was created with.
        if (const std::optional<TaskID> id = m_workspace.createTask(trimmed, note, m_editor.point, m_editor.link)) {
            m_windowState.didCreateTask(*id, m_editor.link);
            succeeded = true;
        }
        break;
    case Editor::Kind::rename:
        succeeded = m_workspace.renameProject(m_editor.project.id, trimmed);
        break;
    case Editor::Kind::newProject:
        succeeded = m_workspace.createProject(trimmed, Graph{});
        break;
    }
    // On failure the editor stays set and the workspace error is left for the sheet to show.
    if (!succeeded)
        return false;
    m_workspace.setError(std::nullopt);
    m_windowState.setEditor(std::nullopt);
    return true;
}

void EditorForm::cancel()
{
    m_workspace.setError(std::nullopt);
    m_windowState.setEditor(std::nullopt);
}

} // namespace corvane
