#pragma once

#include "app/window/WindowPlugins.h"

#include <QHash>
#include <QStackedWidget>

class QPushButton;

namespace corvane {

class EmptyState;
class TaskViews;
struct PresentationChange;
enum class Mode;

// The detail column: the current project's page for the window's mode (List, Map, Board), or an
// empty state (folder unavailable, no projects, no tasks to show on the Map or Board). Pages are
// built on first need and dropped when another project or file is shown, so they start afresh.
class DetailArea : public QStackedWidget {
    Q_OBJECT

public:
    DetailArea(Workspace &workspace, WindowState &windowState, ActionEnvironment &environment,
               WindowPresentation &presentation, QWidget *parent = nullptr);
    ~DetailArea() override;

    // The places the Map and the Board plug in (see WindowPlugins). Until a factory is set the
    // mode shows a placeholder. The List is built in.
    void setPageFactory(Mode mode, WindowPlugins::ViewFactory factory);

    // The page built for a mode, or null while none is.
    QWidget *page(Mode mode) const { return m_pages.value(int(mode)); }
    TaskViews *taskViews() const;

    // Shows the page or empty state the workspace and window state call for.
    void refresh();

private:
    void presentationChanged(const PresentationChange &change);
    void dropPages();
    QWidget *pageFor(Mode mode);
    QWidget *placeholder(Mode mode);

    Workspace &m_workspace;
    WindowState &m_windowState;
    ActionEnvironment &m_environment;
    WindowPresentation &m_presentation;
    QHash<int, WindowPlugins::ViewFactory> m_factories;
    QHash<int, QWidget *> m_pages;
    QHash<int, QWidget *> m_placeholders;
    EmptyState *m_unavailable = nullptr;
    EmptyState *m_noProjects = nullptr;
    EmptyState *m_noTasks = nullptr;
    QPushButton *m_noTasksButton = nullptr;
};

} // namespace corvane
