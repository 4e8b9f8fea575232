/*
 * Builds the task map's context menus. The task menu is filled from shared task-menu code, plus a
 * submenu listing the task's dependencies for removal. The canvas menu adds a task at a scene
 * point. contextMenuEvent picks between them: for a mouse request the card under the pointer
 * decides, and from the keyboard the selected card's menu opens at the middle of its visible part,
 * or else the canvas menu opens at the last cursor point. Each menu is a child of the map and
 * deletes itself when closed.
 */
#include "app/common/Symbols.h"
#include "app/map/MapAccessible.h"
#include "app/map/MapArrowItem.h"
#include "app/map/MapCardItem.h"
#include "app/map/MapHandleItem.h"
#include "app/map/MapLinkItem.h"
#include "app/map/MapStyle.h"
#include "app/map/TaskMap.h"
#include "app/window/CommandActions.h"
#include "app/window/TaskMenu.h"
#include "commands/LumoActions.h"
#include "commands/MapNavigation.h"
#include "commands/WindowPresentation.h"
#include "workspace/Workspace.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QGraphicsScene>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace corvane {

QMenu *TaskMap::taskMenu(TaskID id)
{
    auto *menu = new QMenu(this);
    // The window's task commands act on the selection: the menu is the selected task's.
    if (CommandActions::of(this))
        select(id);
    // The callbacks capture the task id rather than an item, so they act on whatever carries that
    // id when an entry is triggered.
    fillTaskMenu(*menu, this,
                 {.edit = [this, id] { edit(id); },
                  .focus =
                      [this, id] {
                          // Focus runs a window command that acts on the selection, so the task is
                          // selected again first; the selection may have moved since the menu
                          // opened.
                          select(id);
                          actions().run(LumoCommand::focusTask);
                      },
                  .remove = [this, id] { requestDeletion(id); }},
                 [this, id](QMenu &entries) {
                     const Graph &graph = presentation().graph();
                     QList<std::pair<QString, Dependency>> removals;
                     // Outgoing links are listed as "→ target" and incoming ones as "← source"; a
                     // link whose other end is not in the graph is left out.
                     for (const Dependency &link : graph.links) {
                         if (link.from == id) {
                             if (const TaskItem *other = graph.task(link.to))
                                 removals.append({tr("→ %1…").arg(other->title), link});
                         } else if (link.to == id) {
                             if (const TaskItem *other = graph.task(link.from))
                                 removals.append({tr("← %1…").arg(other->title), link});
                         }
                     }
                     // A task without dependencies gets no submenu at all.
                     if (removals.isEmpty())
                         return;
                     QMenu *submenu =
                         entries.addMenu(Symbols::icon(u"link.badge.minus", palette()), tr("Remove Dependency"));
                     for (const auto &[text, link] : std::as_const(removals)) {
                         QAction *removal = submenu->addAction(text);
                         // Each entry captures its Dependency by value, so it still names the same
                         // link if the graph changes before the click.
                         connect(removal, &QAction::triggered, this, [this, link] { requestDependencyRemoval(link); });
                     }
                 });
    return menu;
}

QMenu *TaskMap::canvasMenu(const QPointF &point)
{
    auto *menu = new QMenu(this);
    QAction *add = menu->addAction(Symbols::icon(u"plus", palette()), tr("Add Task Here…"));
    // The point is in scene coordinates, fixed when the menu is built.
    connect(add, &QAction::triggered, this, [this, point] { addAt(point); });
    return menu;
}

void TaskMap::contextMenuEvent(QContextMenuEvent *event)
{
    event->accept();
    // During a move or link gesture no menu opens, but the event is still accepted so it does not
    // travel further.
    if (m_gesture)
        return;
    QMenu *menu = nullptr;
    QPoint viewPoint = event->pos();
    if (event->reason() == QContextMenuEvent::Mouse) {
        // The pointer's scene position is kept in m_cursor, so a later keyboard request with no
        // visible selection opens the canvas menu at the last clicked spot.
        m_cursor = mapToScene(viewPoint);
        const MapCardItem *item = cardAt(m_cursor);
        menu = item ? taskMenu(item->id()) : canvasMenu(m_cursor);
    } else if (m_selected && m_cards.contains(*m_selected) && visibleRect().intersects(frame(*m_selected))) {
        // From the keyboard: the selected card's menu, beside it.
        const QRectF card = frame(*m_selected).intersected(visibleRect());
        // The frame was clipped to the visible rect first, so a card partly off screen gets its
        // menu at the middle of the part that shows.
        viewPoint = mapFromScene(card.center());
        menu = taskMenu(*m_selected);
    } else {
        viewPoint = mapFromScene(m_cursor);
        menu = canvasMenu(m_cursor);
    }
    // Menus are parented to the map, so without deletion on close each request would leave one
    // behind until the map itself goes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(viewport()->mapToGlobal(viewPoint));
}

} // namespace corvane
