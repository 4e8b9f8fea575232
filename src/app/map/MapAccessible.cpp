/*
 * Answers accessibility queries for a map card's link handle by looking the card up in the map by
 * task id on every call, so each answer follows the map's current state. Once the map is gone or
 * no longer has that card, the handle reports itself invalid, with no text and an empty rectangle.
 */
#include "app/map/MapAccessible.h"

#include "app/map/MapCardItem.h"
#include "app/map/MapHandleItem.h"
#include "app/map/TaskMap.h"

#include <QWindow>

namespace corvane {

bool MapHandleAccessible::isValid() const
{
    return m_map && m_map->card(m_id);
}

QWindow *MapHandleAccessible::window() const
{
    // The native handle of the map's top-level window.
    return m_map ? m_map->window()->windowHandle() : nullptr;
}

QAccessibleInterface *MapHandleAccessible::parent() const
{
    return m_map ? m_map->accessibleTask(m_id) : nullptr;
}

QString MapHandleAccessible::text(QAccessible::Text type) const
{
    if (!isValid())
        return {};
    // Name, help and description all give the handle's help text.
    if (type == QAccessible::Name || type == QAccessible::Help || type == QAccessible::Description)
        return MapHandleItem::helpText();
    return {};
}

QRect MapHandleAccessible::rect() const
{
    const MapCardItem *card = isValid() ? m_map->card(m_id) : nullptr;
    // The handle's scene rectangle, mapped to screen coordinates by the map.
    return card ? m_map->screenRect(card->handle()->sceneBoundingRect()) : QRect();
}

QAccessible::State MapHandleAccessible::state() const
{
    QAccessible::State state;
    state.invalid = !isValid();
    return state;
}

} // namespace corvane
