/*
 * Fills the main window's menu bar from the shared command actions, so a menu item and the same
 * command elsewhere share one QAction and its enabled and checked state. populate builds File,
 * Edit, View, Task and Help in that order. Settings is appended to Edit only after the Task menu
 * exists. Help gets the update item only when a service is given and reports it is available, and
 * then the two page links.
 */
#include "app/window/MainMenus.h"

#include "app/AppServices.h"
#include "app/window/CommandActions.h"
#include "app/window/FocusUndo.h"

#include <QAction>
#include <QDesktopServices>
#include <QMenu>
#include <QMenuBar>
#include <QUrl>

namespace corvane {

void MainMenus::populate(QMenuBar *bar, CommandActions &commands, FocusUndo &undo, QWidget *window,
                         UpdateService *updates)
{
    // Adds each command's action in the order listed; the actions come from the command table and
    // are not created here.
    auto add = [&commands](QMenu *menu, std::initializer_list<LumoCommand> list) {
        for (LumoCommand command : list)
            menu->addAction(commands.action(command));
    };

    QMenu *file = bar->addMenu(tr("&File"));
    add(file, {LumoCommand::newTask, LumoCommand::newProject});
    file->addSeparator();
    add(file, {LumoCommand::openProject, LumoCommand::refreshFolder});
    file->addSeparator();
    add(file, {LumoCommand::renameProject, LumoCommand::showInFinder, LumoCommand::trashProject});
    file->addSeparator();
    add(file, {LumoCommand::importJSON, LumoCommand::exportJSON});
    file->addSeparator();
    add(file, {LumoCommand::sampleProject});
    file->addSeparator();
    // Quit closes the given window rather than ending the application directly; the quit role lets
    // Qt place the item where the platform expects it.
    QAction *quit = file->addAction(tr("&Quit"), window, &QWidget::close);
    quit->setObjectName(QStringLiteral("quit"));
    quit->setShortcut(QKeySequence::Quit);
    quit->setMenuRole(QAction::QuitRole);

    QMenu *edit = bar->addMenu(tr("&Edit"));
    edit->addAction(undo.undoAction());
    edit->addAction(undo.redoAction());
    // Undo and redo are refreshed each time the Edit menu is about to open, so their state matches
    // that moment.
    QObject::connect(edit, &QMenu::aboutToShow, &undo, &FocusUndo::refresh);

    QMenu *view = bar->addMenu(tr("&View"));
    add(view, {LumoCommand::palette});
    view->addSeparator();
    add(view, {LumoCommand::list, LumoCommand::map, LumoCommand::board});
    add(view, {LumoCommand::impactOrder});
    QMenu *filters = view->addMenu(tr("&Filter Tasks"));
    filters->setObjectName(QStringLiteral("filterTasksMenu"));
    add(filters,
        {LumoCommand::allTasks, LumoCommand::ready, LumoCommand::blocked, LumoCommand::inProgress, LumoCommand::done});
    add(view, {LumoCommand::inspector});

    QMenu *task = bar->addMenu(tr("&Task"));
    add(task, {LumoCommand::editTask, LumoCommand::toggleCompletion, LumoCommand::deleteTask});
    task->addSeparator();
    add(task, {LumoCommand::focusTask});
    task->addSeparator();
    add(task, {LumoCommand::moveUp, LumoCommand::moveDown});
    task->addSeparator();
    add(task, {LumoCommand::arrange, LumoCommand::horizontal, LumoCommand::vertical, LumoCommand::longestChain});

    // Settings sit where Linux applications keep them.
    edit->addSeparator();
    add(edit, {LumoCommand::settings});

    QMenu *help = bar->addMenu(tr("&Help"));
    if (updates && updates->isAvailable())
        help->addAction(tr("Check for Updates…"), help, [updates] { updates->checkForUpdates(); });
    addHelpPages(help, feedbackAddress(), moreAppsAddress());
    // A Help menu with nothing in it is not shown.
    help->menuAction()->setVisible(!help->isEmpty());
}

void MainMenus::addHelpPages(QMenu *help, const QString &feedback, const QString &moreApps)
{
    // Opens an address only if it parses in strict mode to a valid, absolute URL; a malformed or
    // relative address is ignored without a message.
    auto openPage = [](const QString &address) {
        const QUrl url(address, QUrl::StrictMode);
        if (url.isValid() && !url.isRelative())
            QDesktopServices::openUrl(url);
    };
    // An address made only of spaces counts as empty: " " trims to "" and adds no item.
    if (!feedback.trimmed().isEmpty()) {
        help->addAction(tr("Send &Feedback…"), help, [openPage, feedback] { openPage(feedback); })
            ->setObjectName(QStringLiteral("sendFeedback"));
    }
    if (!moreApps.trimmed().isEmpty()) {
        help->addAction(tr("&More by Keldor Software…"), help, [openPage, moreApps] { openPage(moreApps); })
            ->setObjectName(QStringLiteral("moreApps"));
    }
}

} // namespace corvane
