#pragma once

#include "app/list/TaskListModel.h"
#include "commands/WindowState.h"
#include "workspace/Workspace.h"

#include <QUrl>
#include <QUuid>
#include <QWidget>

#include <memory>

class QAbstractItemView;
class QPushButton;
class QStackedWidget;

namespace corvane {

class ActionEnvironment;
class EmptyState;
class WindowPresentation;
struct PresentationChange;
class LumoActions;
class TaskListBar;
class TaskListView;

// The tasks of the current project as the List: the quick-add bar, a divider, then the list in
// the window's order or a placeholder when no task is listed. It follows the window's
// presentation and window state itself, updating only the rows of the tasks an edit changed;
// every change goes out through the executor, the window state or a workspace operation.
class TaskViews : public QWidget {
    Q_OBJECT

public:
    // Remembers the project and file it is built for; the main window builds a new one when they change.
    TaskViews(Workspace &workspace, WindowState &windowState, ActionEnvironment &environment,
              WindowPresentation &presentation, QWidget *parent = nullptr);
    // Outside a main window: with a presentation of its own.
    TaskViews(Workspace &workspace, WindowState &windowState, ActionEnvironment &environment,
              QWidget *parent = nullptr);
    ~TaskViews() override;

    QAbstractItemView *listView() const;
    TaskListBar *bar() const { return m_bar; }
    TaskListModel *listModel() const { return m_model; }
    // The placeholder shown instead of the list when no task is listed.
    EmptyState *placeholder() const { return m_placeholder; }

    const QUuid &projectID() const { return m_projectID; }
    const QUrl &fileURL() const { return m_fileURL; }
    // The listed tasks, in display order.
    const QList<TaskItem> &tasks() const { return m_tasks; }

    // Dropped rows in Manual order: moves them when this view still shows the workspace's
    // current project and file. Returns whether anything moved.
    bool dropRows(const QList<qsizetype> &offsets, qsizetype destination);

protected:
    void showEvent(QShowEvent *event) override;

private:
    TaskViews(Workspace &workspace, WindowState &windowState, ActionEnvironment &environment,
              WindowPresentation *shared, QWidget *parent);
    LumoActions actions() const;
    void presentationChanged(const PresentationChange &change);
    void windowStateChanged(WindowState::Fields fields);
    void refreshRows();
    // Only the rows of the tasks an edit changed, when the listed tasks stay the same.
    bool updateChangedRows(const PresentationChange &change);
    // Adds the rows of tasks appended to the project; false when the change was anything else.
    bool appendAddedRows(const PresentationChange &change);
    void showSelection();
    void listSelectionChanged();
    void scheduleScroll();
    void scrollToTarget();
    void showTaskMenu(TaskID id, const QPoint &globalPosition);

    Workspace &m_workspace;
    WindowState &m_windowState;
    ActionEnvironment &m_environment;
    std::unique_ptr<WindowPresentation> m_ownPresentation;
    WindowPresentation &m_presentation;
    const QUuid m_projectID;
    const QUrl m_fileURL;
    QList<TaskItem> m_tasks;
    QList<TaskID> m_listedIDs;
    TaskListRowCache m_rowCache;

    TaskListBar *m_bar = nullptr;
    QStackedWidget *m_stack = nullptr;
    TaskListView *m_list = nullptr;
    TaskListModel *m_model = nullptr;
    EmptyState *m_placeholder = nullptr;
    QPushButton *m_showAllButton = nullptr;
    bool m_filled = false;
    bool m_showingSelection = false;
    bool m_scrollPending = true;
    bool m_scrollQueued = false;
};

} // namespace corvane
