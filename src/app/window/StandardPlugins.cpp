#include "app/window/WindowPlugins.h"

namespace corvane {

WindowPlugins WindowPlugins::standard()
{
    WindowPlugins plugins;
    // One line per view, e.g.
    // plugins.mapPage = [](Workspace &s, WindowState &u, ActionEnvironment &e, WindowPresentation &p, QWidget *w) {
    //     return new TaskMap(s, u, e, p, w);
    // };
    return plugins;
}

} // namespace corvane
