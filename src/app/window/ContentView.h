#pragma once

#include "app/AppServices.h"
#include "app/window/WindowPlugins.h"

#include <QMainWindow>
#include <QUndoStack>

class QFileDialog;
class QMessageBox;
class QSplitter;
class QStackedWidget;

namespace corvane {

class CommandActions;
class DetailArea;
class FocusBar;
class EditorSheet;
class FocusUndo;
class InspectorColumn;
class MainToolbar;
class ModalPresenter;
class MergePresenter;
class Sidebar;
class TaskViews;
class WindowPresentation;
class WindowReactions;
class Workspace;
class WindowState;

// The main window. It only assembles its parts: the sidebar, the toolbar, the detail area, the
// inspector column, the menus and the modal presenter, each built from the workspace, the window
// state, the environment and the window's one presentation. It owns the undo stack and the
// palette panel.
class ContentView : public QMainWindow {
    Q_OBJECT

public:
    ContentView(Workspace &workspace, WindowState &windowState, AppEnvironment &environment,
                const WindowPlugins &plugins = WindowPlugins::standard(), QWidget *parent = nullptr);
    ~ContentView() override;

    LumoActions actions() const;
    QUndoStack *undoStack() { return &m_undo; }
    WindowPresentation &presentation() const { return *m_presentation; }
    CommandActions &commands() const { return *m_commands; }

    // Opens a project file from outside the folder listing (open panel, file requests).
    void openProject(const QUrl &file);
    // Creates a project from a chosen JSON file.
    void importFile(const QUrl &file);

    // The parts tests and other windows reach.
    Sidebar *sidebar() const { return m_sidebar; }
    MainToolbar *toolbar() const { return m_toolbar; }
    DetailArea *detailArea() const { return m_detail; }
    FocusBar *focusBar() const { return m_focusBar; }
    QStackedWidget *detail() const;
    TaskViews *taskViews() const;
    InspectorColumn *inspectorColumn() const { return m_inspector; }
    FocusUndo *focusUndo() const { return m_focusUndo; }
    WindowReactions *reactions() const { return m_reactions; }
    EditorSheet *editorSheet() const;
    QMessageBox *alert() const;
    QMessageBox *confirmation() const;
    QFileDialog *fileDialog() const;
    QAction *commandAction(LumoCommand command) const;
    MergePresenter *mergePresenter() const { return m_merges; }

    // Where the window's size and position are kept between launches.
    static constexpr QLatin1StringView geometryKey{"mainWindow.geometry"};

Q_SIGNALS:
    // The user closed the window: the application ends with it.
    void closed();

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void closePalette();
    void restoreSavedGeometry();

    Workspace &m_workspace;
    WindowState &m_windowState;
    AppEnvironment &m_environment;
    WindowPlugins m_plugins;
    QUndoStack m_undo;

    WindowPresentation *m_presentation = nullptr;
    CommandActions *m_commands = nullptr;
    WindowReactions *m_reactions = nullptr;
    FocusUndo *m_focusUndo = nullptr;
    QSplitter *m_splitter = nullptr;
    Sidebar *m_sidebar = nullptr;
    DetailArea *m_detail = nullptr;
    FocusBar *m_focusBar = nullptr;
    InspectorColumn *m_inspector = nullptr;
    MainToolbar *m_toolbar = nullptr;
    ModalPresenter *m_modals = nullptr;
    MergePresenter *m_merges = nullptr;
};

} // namespace corvane
