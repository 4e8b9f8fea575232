/*
 * Builds a task's context menu from one of two sources: the window's CommandActions, found through
 * the view, or, when none are found, plain actions that call the caller's fallback functions.
 * Either way the entries get the same object names, icons and order, so they can be found by name
 * whichever source built them.
 */
#include "app/window/TaskMenu.h"

#include "app/common/Symbols.h"
#include "app/window/CommandActions.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

namespace corvane {

namespace {

// Gives tr() in the corvane::TaskMenu translation context without making a QObject.
struct Texts {
    Q_DECLARE_TR_FUNCTIONS(corvane::TaskMenu)
};

} // namespace

bool fillTaskMenu(QMenu &menu, QWidget *view, const TaskMenuFallback &fallback,
                  const std::function<void(QMenu &)> &between)
{
    menu.setObjectName(QStringLiteral("taskMenu"));
    const QPalette &colors = view->palette();
    CommandActions *commands = CommandActions::of(view);
    QAction *edit = nullptr;
    QAction *focus = nullptr;
    QAction *remove = nullptr;
    const QString focusText = title(LumoCommand::focusTask, false);
    if (commands) {
        edit = commands->entry(LumoCommand::editTask, Texts::tr("Edit…"), &menu);
        focus = commands->entry(LumoCommand::focusTask, focusText, &menu);
        remove = commands->entry(LumoCommand::deleteTask, Texts::tr("Delete Task…"), &menu);
    } else {
        // Each action is a child of the menu, so it goes with the menu; an empty fallback function
        // leaves its entry doing nothing when triggered.
        const auto plain = [&menu](const QString &text, const std::function<void()> &run) {
            auto *action = new QAction(text, &menu);
            QObject::connect(action, &QAction::triggered, &menu, [run] {
                if (run)
                    run();
            });
            return action;
        };
        edit = plain(Texts::tr("Edit…"), fallback.edit);
        focus = plain(focusText, fallback.focus);
        remove = plain(Texts::tr("Delete Task…"), fallback.remove);
    }
    edit->setObjectName(QStringLiteral("editTaskAction"));
    focus->setObjectName(QStringLiteral("focusTaskAction"));
    edit->setIcon(Symbols::icon(u"pencil", colors));
    remove->setObjectName(QStringLiteral("deleteTaskAction"));
    // The trash icon takes the named red for the view's palette; the pencil icon uses the
    // palette's own colors.
    remove->setIcon(Symbols::icon(u"trash", namedColor(NamedColor::red, colors)));
    menu.addAction(edit);
    menu.addAction(focus);
    if (between)
        between(menu);
    menu.addSeparator();
    menu.addAction(remove);
    return commands != nullptr;
}

} // namespace corvane
