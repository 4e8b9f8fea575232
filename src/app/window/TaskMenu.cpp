#include "app/window/TaskMenu.h"

#include "app/common/Symbols.h"
#include "app/window/CommandActions.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

namespace corvane {

namespace {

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
    QAction *remove = nullptr;
    if (commands) {
        edit = commands->entry(LumoCommand::editTask, Texts::tr("Edit…"), &menu);
        remove = commands->entry(LumoCommand::deleteTask, Texts::tr("Delete Task…"), &menu);
    } else {
        edit = new QAction(Texts::tr("Edit…"), &menu);
        remove = new QAction(Texts::tr("Delete Task…"), &menu);
        QObject::connect(edit, &QAction::triggered, &menu, [run = fallback.edit] {
            if (run)
                run();
        });
        QObject::connect(remove, &QAction::triggered, &menu, [run = fallback.remove] {
            if (run)
                run();
        });
    }
    edit->setObjectName(QStringLiteral("editTaskAction"));
    edit->setIcon(Symbols::icon(u"pencil", colors));
    remove->setObjectName(QStringLiteral("deleteTaskAction"));
    remove->setIcon(Symbols::icon(u"trash", namedColor(NamedColor::red, colors)));
    menu.addAction(edit);
    if (between)
        between(menu);
    menu.addSeparator();
    menu.addAction(remove);
    return commands != nullptr;
}

} // namespace corvane
