#pragma once

#include "commands/CommandSearch.h"
#include "commands/WindowState.h"

#include <QUrl>

namespace corvane {

class Workspace;
class WindowPresentation;

// What the executor needs from the application around it: the app provides the real ones,
// tests provide fakes they can observe.
class ActionEnvironment {
public:
    virtual ~ActionEnvironment() = default;
    virtual void openSettings() = 0;
    // Opens a file manager window that selects exactly this file.
    virtual void revealFile(const QUrl &file) = 0;
    // The application's key window, or null.
    virtual QObject *keyWindow() const = 0;
    virtual bool keyWindowHasSheet() const = 0;
    // The window's palette panel, made on first use. It stays owned by the window (or whatever
    // made it); the window state only refers to it. Null when there is none.
    virtual CommandPaletteController *makePalette() = 0;
    // Adds a file to the system's list of recently opened documents.
    virtual void addRecentDocument(const QUrl &file);
};

// A board card being dragged.
struct BoardDrag {
    QUuid projectID;
    QUrl fileURL;
    TaskItem task;
    QUuid token; // fresh per drag; the only thing the drag payload carries
    bool operator==(const BoardDrag &) const = default;
};

// The command executor of one main window. It holds no state of its own: it reads and writes
// the window state and calls workspace operations. Cheap to build; rebuild it freely.
class LumoActions {
public:
    // With the window's presentation, list planning reads it instead of deriving its own.
    LumoActions(Workspace &workspace, WindowState &windowState, ActionEnvironment &environment,
                const WindowPresentation *presentation = nullptr);

    bool canPerformActions() const;
    bool isEnabled(LumoCommand command) const;
    void run(LumoCommand command, const std::optional<Project> &target = std::nullopt);
    bool canUseTaskKeyboard() const;
    QList<PaletteItem> items() const;
    bool paletteIsRunning() const;

    // Two-step deletions.
    void requestTaskDeletion(TaskID id);
    // Shows every task again after Focus on Task (the focus bar's Show All, Escape).
    void leaveFocus();
    void requestDependencyRemoval(const Dependency &link);
    void confirmTaskDeletion(const TaskDeletion &deletion);
    void confirmDependencyRemoval(const DependencyRemoval &removal);

    bool moveOnBoard(const BoardDrag &drag, TaskStatus destination);

    // Project files from outside the folder listing. Failures go to the workspace's error.
    // Opens a project file (open panel, the system's requests to open a file).
    void openProject(const QUrl &file);
    // Creates projects from a chosen file in any exchange format, detected by its shape: one
    // named after the file (or its one Taskwarrior project), or, when the file holds several
    // Taskwarrior projects, asks which to import. What was left out is reported afterwards.
    void importFile(const QUrl &file);
    // Imports the chosen plans of a review that asked (indices into its plans), each as its own
    // project, and closes the question.
    void importChosen(const ImportReview &review, const QList<qsizetype> &chosen);
    // Writes the graph as a JSON document.
    void exportGraph(const Graph &graph, const QUrl &file);
    // Writes the project in a format.
    void exportProject(const Project &project, ExchangeFormat format, const QUrl &file);
    // The file name the export panel suggests for the current project.
    QString exportFileName(ExchangeFormat format = ExchangeFormat::corvane) const;

    // List planning.
    QList<TaskItem> manualRows() const;
    bool moveListRows(const QList<TaskItem> &rows, const QList<qsizetype> &offsets, qsizetype destination);
    bool canMoveSelection(bool up) const;
    void moveSelection(bool up);
    bool quickAdd(const QString &text);

private:
    void importPlans(const QString &fileName, const QList<ImportedPlan> &plans, const QStringList &notes);

    // The project of the window: the current one, or the workspace's placeholder.
    const Project &project() const;
    bool selectedTaskExists() const;

    Workspace &m_workspace;
    WindowState &m_windowState;
    ActionEnvironment &m_environment;
    const WindowPresentation *m_presentation;
};

} // namespace corvane
