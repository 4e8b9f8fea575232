/*
 * Routes key presses on the task map. Escape cancels a gesture in progress, arrows and
 * Return/Enter go to MapNavigation, and every other key goes to the graphics view. Navigation runs
 * only in map mode, with no gesture or press pending and the task keyboard available. It works on
 * the cards' current frames, the presentation's matching IDs and the visible rect, and returns
 * either an edit of a task or a target to select and scroll to.
 */
#include "app/common/Symbols.h"
#include "app/map/MapAccessible.h"
#include "app/map/MapArrowItem.h"
#include "app/map/MapCardItem.h"
#include "app/map/MapHandleItem.h"
#include "app/map/MapLinkItem.h"
#include "app/map/MapStyle.h"
#include "app/map/TaskMap.h"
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

void TaskMap::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    // Escape gives up a move or a link in progress: the card goes back, nothing is linked.
    if (key == Qt::Key_Escape && m_gesture) {
        endGesture();
        event->accept();
        return;
    }
    const bool mapKey = key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down ||
                        key == Qt::Key_Return || key == Qt::Key_Enter;
    if (!mapKey) {
        QGraphicsView::keyPressEvent(event);
        return;
    }
    std::optional<MapNavigation::Action> action;
    // Navigation is asked only when nothing else owns the keyboard; otherwise the action stays
    // empty and the key is ignored below.
    if (!m_gesture && !m_press && m_windowState.mode() == Mode::map && actions().canUseTaskKeyboard()) {
        // The frames are gathered fresh on each press, keyed by task, so navigation sees the cards
        // where they are now drawn.
        QHash<TaskID, QRectF> frames;
        frames.reserve(m_cards.size());
        for (auto it = m_cards.cbegin(); it != m_cards.cend(); ++it)
            frames.insert(it.key(), it.value()->frame());
        const MapNavigation navigation(frames, presentation().matchingIDs(), visibleRect());
        action = navigation.action(key, event->modifiers(), event->isAutoRepeat(), m_windowState.selection());
    }
    // An arrow the map does not use is not the scroll area's either.
    if (!action) {
        event->ignore();
        return;
    }
    event->accept();
    // Return or Enter can yield an edit; any other action selects its target and scrolls the view
    // to it.
    if (action->kind == MapNavigation::Action::Kind::edit) {
        edit(action->id);
        return;
    }
    select(action->id);
    scrollToTask(action->id);
}

} // namespace corvane
