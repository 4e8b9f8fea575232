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
    plugins.mapPage = [](Workspace &store, WindowState &ui, ActionEnvironment &environment,
                         WindowPresentation &presentation, QWidget *parent) -> QWidget * {
        return new TaskMap(store, ui, environment, presentation, parent);
    };
    plugins.boardPage = [](Workspace &store, WindowState &ui, ActionEnvironment &environment,
                           WindowPresentation &presentation, QWidget *parent) -> QWidget * {
        return new BoardView(store, ui, environment, presentation, parent);
    };
    plugins.inspector = [](Workspace &store, WindowState &ui, ActionEnvironment &environment,
                           WindowPresentation &presentation, QWidget *parent) -> QWidget * {
        return new TaskInspector(store, ui, environment, presentation, parent);
    };
    plugins.palette = [](QWidget *window, WindowState &ui) -> CommandPaletteController * {
        // Recent commands live in the same store as the window's other preferences.
        auto *panel = new PalettePanel(*ui.defaults(), window);
        return &panel->controller();
    };
    return plugins;
}

} // namespace corvane
