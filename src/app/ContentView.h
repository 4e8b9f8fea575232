/*
 * Declares the main window, which works from a Workspace, a WindowState and an AppEnvironment it
 * holds by reference, and owns the undo stack and the window's widgets. Private builders set up
 * the menus and toolbar; the change handlers and refresh steps then keep the detail area, toolbar,
 * actions and icons up to date. The present* steps create or update the modal editor sheet,
 * confirmation, file dialog and alert, which are held through guarded pointers. The public
 * accessors expose these widgets to tests and to other windows.
 */
#pragma once

#include "app/AppServices.h"
#include "app/EditorSheet.h"
#include "model/Presentation.h"

#include <QFileDialog>
#include <QHash>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QUndoStack>
#include <QUuid>

// Forward declarations are enough because the header only stores and returns pointers to these
// types.
class QActionGroup;
class QSplitter;
class QStackedWidget;
class QToolButton;

namespace corvane {

class EmptyState;
class Sidebar;
class TaskViews;
class Workspace;
class WindowState;

// The main window: the project sidebar, the detail area with the current project's view, the
// toolbar, the inspector column, the menus and every modal element of the window.
class ContentView : public QMainWindow {
    Q_OBJECT

public:
    // The three references are stored, not copied, so the store, window state and environment must
    // outlive the window.
    ContentView(Workspace &store, WindowState &ui, AppEnvironment &environment, QWidget *parent = nullptr);
    ~ContentView() override;

    // Builds a fresh LumoActions value from the same three references on every call.
    LumoActions actions() const { return LumoActions(m_store, m_ui, m_environment); }
    // The undo stack is a member held by value, so this pointer stays valid exactly as long as the
    // window exists.
    QUndoStack *undoStack() { return &m_undo; }

    // Opens a project file from outside the folder listing (open panel, file requests).
    void openProject(const QUrl &file);
    // Creates a project from a chosen JSON file.
    void importFile(const QUrl &file);

    // The parts tests and other windows reach.
    Sidebar *sidebar() const { return m_sidebar; }
    QStackedWidget *detail() const { return m_detail; }
    TaskViews *taskViews() const { return m_taskViews; }
    QWidget *inspectorColumn() const { return m_inspectorPlace; }
    EditorSheet *editorSheet() const { return m_sheet; }
    QMessageBox *alert() const { return m_alert; }
    QMessageBox *confirmation() const { return m_confirmation; }
    QFileDialog *fileDialog() const { return m_fileDialog; }
    // Yields null for a command that has no entry in the map, since QHash::value returns a
    // default-constructed pointer.
    QAction *commandAction(LumoCommand command) const { return m_commandActions.value(command); }

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // Pairs an optional project id with a file URL; the defaulted equality compares both, so two
    // identities match only when the id and the URL are both equal.
    struct DocumentIdentity {
        std::optional<QUuid> id;
        QUrl url;
        bool operator==(const DocumentIdentity &) const = default;
    };

    void buildMenus();
    void buildToolbar();
    void onStoreChanged();
    void onWindowStateChanged(quint32 fields);
    void refresh();
    void refreshDetail();
    void refreshToolbar();
    void updateActions();
    void updateIcons();
    void presentModals();
    void presentEditor();
    void presentConfirmation();
    void presentFileDialogs();
    void presentAlert();
    void restartHighlightTimer();
    void updateWatchedTasks();
    void showSettingsFiles();
    const Project &project() const;
    TaskPresentation presentation() const;
    QList<TaskItem> visibleTasks(const TaskPresentation &presentation) const;

    Workspace &m_store;
    WindowState &m_ui;
    AppEnvironment &m_environment;
    QUndoStack m_undo;

    QSplitter *m_splitter = nullptr;
    Sidebar *m_sidebar = nullptr;
    QStackedWidget *m_detail = nullptr;
    EmptyState *m_unavailable = nullptr;
    EmptyState *m_noProjects = nullptr;
    EmptyState *m_noTasks = nullptr;
    QWidget *m_mapPlace = nullptr;
    QWidget *m_boardPlace = nullptr;
    TaskViews *m_taskViews = nullptr;
    QWidget *m_inspectorPlace = nullptr;

    // Looked up by commandAction; keys are commands, values the actions built for them.
    QHash<LumoCommand, QAction *> m_commandActions;
    QMenu *m_filterSubmenu = nullptr;
    QAction *m_newTaskTool = nullptr;
    QList<QAction *> m_projectTools;
    QHash<Mode, QToolButton *> m_modeButtons;
    QToolButton *m_filterButton = nullptr;
    QToolButton *m_layoutButton = nullptr;
    QAction *m_paletteTool = nullptr;
    QAction *m_inspectorTool = nullptr;
    QActionGroup *m_filterChoices = nullptr;
    QActionGroup *m_directionChoices = nullptr;
    QAction *m_arrangeTool = nullptr;

    // Guarded pointers become null once their dialog is deleted, so a null check tells whether
    // that modal is currently present.
    QPointer<EditorSheet> m_sheet;
    QPointer<QMessageBox> m_alert;
    QPointer<QMessageBox> m_confirmation;
    QPointer<QFileDialog> m_fileDialog;
    QTimer m_highlightTimer;
    std::optional<TaskID> m_highlightKey;
    DocumentIdentity m_identity;
    QList<TaskID> m_watched;
    bool m_refreshing = false;
};

} // namespace corvane
