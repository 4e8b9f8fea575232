/*
 * Fills the window's plug-in table with this build's views. The map page, board page and inspector
 * are each built by a lambda that passes the window's collaborators to the view's constructor,
 * with `parent` as owner. The palette lambda makes a panel under the window and hands back its
 * controller.
 */
#include "app/board/BoardView.h"
#include "app/inspector/TaskInspector.h"
#include "app/map/TaskMap.h"
#include "app/palette/PalettePanel.h"
#include "app/window/WindowPlugins.h"
#include "commands/WindowState.h"

#include <QWidget>

namespace corvane {

WindowPlugins WindowPlugins::standard()
{
    WindowPlugins plugins;
    plugins.mapPage = [](Workspace &workspace, WindowState &windowState, ActionEnvironment &environment,
                         WindowPresentation &presentation, QWidget *parent) -> QWidget * {
        return new TaskMap(workspace, windowState, environment, presentation, parent);
    };
    plugins.boardPage = [](Workspace &workspace, WindowState &windowState, ActionEnvironment &environment,
                           WindowPresentation &presentation, QWidget *parent) -> QWidget * {
        return new BoardView(workspace, windowState, environment, presentation, parent);
    };
    plugins.inspector = [](Workspace &workspace, WindowState &windowState, ActionEnvironment &environment,
                           WindowPresentation &presentation, QWidget *parent) -> QWidget * {
        return new TaskInspector(workspace, windowState, environment, presentation, parent);
    };
    plugins.palette = [](QWidget *window, WindowState &windowState) -> CommandPaletteController * {
        // Recent commands live in the same store as the window's other preferences.
        auto *panel = new PalettePanel(*windowState.defaults(), window);
        // The controller is part of the panel, so this pointer stays usable only while the panel,
        // owned by `window`, exists.
        return &panel->controller();
    };
    return plugins;
}

} // namespace corvane
