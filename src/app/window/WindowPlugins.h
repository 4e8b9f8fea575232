#pragma once

#include <QPointer>

#include <functional>

class QWidget;

namespace corvane {

class ActionEnvironment;
class CommandPaletteController;
class WindowPresentation;
class WindowState;
class Workspace;

// Where the views other folders provide plug into the main window. A factory left empty keeps
// the window's placeholder.
struct WindowPlugins {
    // Builds a view with the window's collaborators under `parent`, which owns it. A view reads
    // the workspace, the window state and the shared presentation, follows their signals itself
    // (PresentationChange says which tasks changed) and sends every change through the executor
    // (LumoActions over the environment) or a workspace operation.
    using ViewFactory =
        std::function<QWidget *(Workspace &workspace, WindowState &windowState, ActionEnvironment &environment,
                                WindowPresentation &presentation, QWidget *parent)>;

    // Pages of the detail area: built when their mode is first shown for a project, dropped
    // when another project or file is shown.
    ViewFactory mapPage;
    ViewFactory boardPage;
    // The inspector column's content: built once per window, shown while the column is.
    ViewFactory inspector;
    // The command palette panel, a child of `window` (which owns it and closes it when it goes);
    // made on the first palette command. A panel that is a QObject is forgotten by the window
    // state when it is destroyed.
    std::function<CommandPaletteController *(QWidget *window, WindowState &windowState)> palette;

    // The views this build ships: each view's folder adds its line in StandardPlugins.cpp.
    static WindowPlugins standard();
};

} // namespace corvane
