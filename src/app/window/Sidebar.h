#pragma once

#include "model/Project.h"

#include <QUuid>
#include <QWidget>

class QTreeView;
class QPushButton;
class QStandardItemModel;
class QToolButton;

namespace corvane {

class CommandActions;
class Workspace;
class WindowState;

// The project list: one row per project with its task count, the issues button, the context
// menu and the bar at the bottom. Its commands are the window's command actions; it follows the
// workspace itself.
class Sidebar : public QWidget {
    Q_OBJECT

public:
    Sidebar(Workspace &workspace, WindowState &windowState, CommandActions &commands, QWidget *parent = nullptr);
    ~Sidebar() override;

    QTreeView *list() const { return m_list; }
    QPushButton *issuesButton() const { return m_issues; }
    QPushButton *newProjectButton() const { return m_newProject; }
    QToolButton *settingsButton() const { return m_settings; }
    // Re-reads the projects, the selection, the issues and the count preference.
    void refresh();
    // The context menu for a point of the list (null where no menu belongs).
    QMenu *contextMenuAt(const QPoint &position);

Q_SIGNALS:
    // The user asked to merge a project's waiting conflict copy.
    void mergeRequested(const QUuid &projectID);

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool showCounts() const;
    void updateIcons();

    Workspace &m_workspace;
    WindowState &m_windowState;
    CommandActions &m_commands;
    QTreeView *m_list;
    QStandardItemModel *m_model;
    QPushButton *m_issues;
    QPushButton *m_newProject;
    QToolButton *m_settings;
    bool m_updating = false;
};

} // namespace corvane
