#pragma once

#include "model/Project.h"

#include <QUuid>
#include <QWidget>

class QTreeView;
class QPushButton;
class QStandardItemModel;
class QToolButton;

namespace corvane {

class Workspace;
class WindowState;
class ActionEnvironment;

// The project list: one row per project with its task count, the issues button, the context
// menu and the bar at the bottom.
class Sidebar : public QWidget {
    Q_OBJECT

public:
    static constexpr QLatin1StringView showTaskCountsKey{"general.showTaskCounts"};

    Sidebar(Workspace &store, WindowState &ui, ActionEnvironment &environment, QWidget *parent = nullptr);

    QTreeView *list() const { return m_list; }
    QPushButton *issuesButton() const { return m_issues; }
    QPushButton *newProjectButton() const { return m_newProject; }
    // Re-reads the projects, the selection, the issues and the count preference.
    void refresh();
    // The context menu for a point of the list (null where no menu belongs).
    QMenu *contextMenuAt(const QPoint &position);

protected:
    void changeEvent(QEvent *event) override;

private:
    bool showCounts() const;
    void updateIcons();

    Workspace &m_store;
    WindowState &m_ui;
    ActionEnvironment &m_environment;
    QTreeView *m_list;
    QStandardItemModel *m_model;
    QPushButton *m_issues;
    QPushButton *m_newProject;
    QToolButton *m_settings;
    bool m_updating = false;
};

} // namespace corvane
