#pragma once

#include <QCoreApplication>

class QMenu;
class QMenuBar;
class QString;
class QWidget;

namespace corvane {

class CommandActions;
class FocusUndo;
class UpdateService;

// The menu bar of the main window: the File, Edit, View, Task and Help menus, made of the
// window's command actions.
class MainMenus {
    Q_DECLARE_TR_FUNCTIONS(corvane::MainMenus)

public:
    // `window` is what Quit closes; `updates` is the update service Help offers, if any.
    static void populate(QMenuBar *bar, CommandActions &commands, FocusUndo &undo, QWidget *window,
                         UpdateService *updates);
    // The maker's two pages; an item whose address the build left empty would do nothing, so it
    // is left out.
    static void addHelpPages(QMenu *help, const QString &feedback, const QString &moreApps);
};

} // namespace corvane
