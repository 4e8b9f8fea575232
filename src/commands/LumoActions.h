#pragma once

#include "commands/CommandSearch.h"
#include "commands/WindowState.h"

#include <QUrl>

#include <memory>

namespace corvane {

class Workspace;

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
    virtual std::unique_ptr<CommandPaletteController> makePalette() = 0;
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
    LumoActions(Workspace &store, WindowState &ui, ActionEnvironment &environment);

    bool canPerformActions() const;
    bool isEnabled(LumoCommand command) const;
    void run(LumoCommand command, const std::optional<Project> &target = std::nullopt);
    bool canUseTaskKeyboard() const;
    QList<PaletteItem> items() const;
    bool paletteIsRunning() const;

    // Two-step deletions.
    void requestTaskDeletion(TaskID id);
    void requestDependencyRemoval(const Dependency &link);
    void confirmTaskDeletion(const TaskDeletion &deletion);
    void confirmDependencyRemoval(const DependencyRemoval &removal);

    bool moveOnBoard(const BoardDrag &drag, TaskStatus destination);

    // List planning.
    QList<TaskItem> manualRows() const;
    bool moveListRows(const QList<TaskItem> &rows, const QList<qsizetype> &offsets, qsizetype destination);
    bool canMoveSelection(bool up) const;
    void moveSelection(bool up);
    bool quickAdd(const QString &text);

private:
    // The project of the window: the current one, or the workspace's placeholder.
    const Project &project() const;
    bool selectedTaskExists() const;

    Workspace &m_store;
    WindowState &m_ui;
    ActionEnvironment &m_environment;
};

} // namespace corvane
