/*
 * Builds the task context menu and handles the board's keys and its resize and hide events.
 * taskMenu fills a menu through fillTaskMenu with edit, focus and delete callbacks plus one move
 * entry for each status the graph lets the task move to; showTaskMenu runs it and deletes it
 * afterwards. Return or Enter with no modifiers edits the selected task when the actions allow it,
 * resizing re-places a visible hint, and any hide not caused by the window system clears the drag.
 */
#include "app/board/BoardCardDelegate.h"
#include "app/board/BoardCardList.h"
#include "app/board/BoardColumn.h"
#include "app/board/BoardView.h"
#include "app/common/Symbols.h"
#include "app/window/CommandActions.h"
#include "app/window/TaskMenu.h"
#include "commands/LumoActions.h"
#include "commands/WindowPresentation.h"
#include "workspace/Workspace.h"

#include <QDrag>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTextLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace corvane {

QMenu *BoardView::taskMenu(TaskID id, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    // The window's task commands act on the selection: the menu is the selected task's.
    if (CommandActions::of(this))
        m_windowState.setSelection(id);
    // Each callback captures the id, so it acts on this task even if the selection changes later.
    fillTaskMenu(*menu, this,
                 {.edit = [this, id] { m_windowState.edit(id); },
                  .focus =
                      [this, id] {
                          // Selects first because the focus command acts on the selection.
                          m_windowState.setSelection(id);
                          actions().run(LumoCommand::focusTask);
                      },
                  .remove = [this, id] { actions().requestTaskDeletion(id); }},
                 [this, id](QMenu &entries) {
                     const TaskPresentation &presentation = m_presentation.current();
                     const TaskItem *task = presentation.graph().task(id);
                     // No move entries with tracking off or when the task is no longer in the
                     // graph.
                     if (!m_progressEnabled || !task)
                         return;
                     // All statuses in board order; canMove decides which of them become entries.
                     for (TaskStatus status : columnStatuses(true)) {
                         if (!presentation.graph().canMove(*task, status))
                             continue;
                         const StatusStyle style = statusStyle(status);
                         QAction *move =
                             entries.addAction(Symbols::icon(style.symbol, namedColor(style.color, palette())),
                                               tr("Move to %1").arg(title(status)));
                         // Spaces are removed so the object name is a single word.
                         move->setObjectName(QStringLiteral("moveTo") + text(status).remove(u' '));
                         // The task as listed now; the workspace refuses the move if it changed meanwhile.
                         connect(move, &QAction::triggered, this, [this, listed = *task, status] {
                             const BoardDrag drag{m_workspace.currentOrEmpty().id, m_presentation.fileURL(), listed,
                                                  QUuid::createUuid()};
                             actions().moveOnBoard(drag, status);
                         });
                     }
                 });
    return menu;
}

void BoardView::showTaskMenu(TaskID id, const QPoint &globalPosition)
{
    // The menu has no parent; the unique_ptr deletes it once exec returns.
    std::unique_ptr<QMenu> menu(taskMenu(id, nullptr));
    menu->exec(globalPosition);
}

void BoardView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Any of these modifiers held leaves Return unhandled.
        constexpr Qt::KeyboardModifiers held =
            Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier;
        LumoActions executor = actions();
        if (!(event->modifiers() & held) && executor.canUseTaskKeyboard() &&
            executor.isEnabled(LumoCommand::editTask)) {
            executor.run(LumoCommand::editTask);
            event->accept();
            return;
        }
        // Ignored so the key goes on to the parent widget.
        event->ignore();
        return;
    }
    QWidget::keyPressEvent(event);
}

void BoardView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A hidden note is placed anew by showText when it next appears.
    if (!m_hintView->isHidden())
        m_hintView->place(size());
}

void BoardView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Taken off the window (not a minimised window): nothing of a drag survives.
    if (!event->spontaneous())
        clearDrag();
}

} // namespace corvane
