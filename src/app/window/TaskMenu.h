#pragma once

#include <functional>

class QMenu;
class QWidget;

namespace corvane {

// What a view does with a task's context menu when no main window's commands are there to run
// (a view tested on its own).
struct TaskMenuFallback {
    std::function<void()> edit;
    std::function<void()> focus;
    std::function<void()> remove;
};

// Fills a task's context menu the same way in every view: "Edit…", "Focus on Task", what
// `between` adds, a separator, "Delete Task…". Inside a main window the entries are the window's Edit Task and
// Delete Task commands, so their titles, shortcuts and enablement agree with the menu bar and
// the palette; they act on the selection, which the view sets to the task before. Outside one
// they call the fallback. Returns whether the window's commands were used.
bool fillTaskMenu(QMenu &menu, QWidget *view, const TaskMenuFallback &fallback,
                  const std::function<void(QMenu &)> &between = {});

} // namespace corvane
