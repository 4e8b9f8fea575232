#include "app/map/MapAccessible.h"

#include "app/map/MapCardItem.h"
#include "app/map/MapHandleItem.h"
#include "app/map/TaskMap.h"

#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QWindow>

namespace corvane {

namespace {

QString translated(const char *text)
{
    return QCoreApplication::translate("corvane::TaskMap", text);
}

QRect globalRect(const TaskMap *map, const QRectF &sceneRect)
{
    if (!map || sceneRect.isEmpty())
        return {};
    const QRect inView = map->mapFromScene(sceneRect).boundingRect();
    return QRect(map->viewport()->mapToGlobal(inView.topLeft()), inView.size());
}

// A part of a card: its completion checkbox or its link handle.
class MapCardPartAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    enum class Part { checkbox, handle };

    MapCardPartAccessible(TaskMap *map, TaskID id, Part part) : m_map(map), m_id(id), m_part(part) {}

    bool isValid() const override { return m_map && m_map->card(m_id); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_map ? m_map->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return m_map ? m_map->accessibleCard(m_id) : nullptr; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text type) const override
    {
        const MapCardItem *card = isValid() ? m_map->card(m_id) : nullptr;
        if (!card)
            return {};
        if (m_part == Part::checkbox)
            return type == QAccessible::Name ? translated("Completed — %1").arg(card->title()) : QString();
        if (type == QAccessible::Name || type == QAccessible::Help || type == QAccessible::Description)
            return MapHandleItem::helpText();
        return {};
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        const MapCardItem *card = isValid() ? m_map->card(m_id) : nullptr;
        if (!card)
            return {};
        if (m_part == Part::checkbox)
            return globalRect(m_map, card->mapRectToScene(card->checkboxRect()));
        return globalRect(m_map, card->handle()->sceneBoundingRect());
    }
    QAccessible::Role role() const override
    {
        return m_part == Part::checkbox ? QAccessible::CheckBox : QAccessible::Graphic;
    }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        const MapCardItem *card = isValid() ? m_map->card(m_id) : nullptr;
        if (!card) {
            state.invalid = true;
            return state;
        }
        if (m_part == Part::checkbox) {
            state.checkable = true;
            state.checked = card->done();
        }
        return state;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface && m_part == Part::checkbox
                   ? static_cast<QAccessibleActionInterface *>(this)
                   : nullptr;
    }
    QStringList actionNames() const override { return {toggleAction()}; }
    void doAction(const QString &name) override
    {
        if ((name == toggleAction() || name == pressAction()) && isValid())
            m_map->toggle(m_id);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPointer<TaskMap> m_map;
    TaskID m_id;
    Part m_part;
};

// The map: its children are the cards, not the scroll bars.
class TaskMapAccessible : public QAccessibleWidget {
public:
    explicit TaskMapAccessible(TaskMap *map) : QAccessibleWidget(map, QAccessible::List) {}

    TaskMap *map() const { return static_cast<TaskMap *>(widget()); }
    int childCount() const override { return int(map()->tasks().size()); }
    QAccessibleInterface *child(int index) const override
    {
        const QList<TaskItem> &tasks = map()->tasks();
        if (index < 0 || index >= tasks.size())
            return nullptr;
        return map()->accessibleCard(tasks[index].id);
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const auto *card = dynamic_cast<const MapCardAccessible *>(child);
        return card ? indexOfTask(card->id()) : -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        const QPointF point = map()->mapToScene(map()->viewport()->mapFromGlobal(QPoint(x, y)));
        const QList<QGraphicsItem *> found = map()->items(map()->mapFromScene(point));
        for (QGraphicsItem *item : found) {
            if (item->type() == MapCardItem::Type)
                return map()->accessibleCard(static_cast<MapCardItem *>(item)->id());
            if (item->type() == MapHandleItem::Type)
                return map()->accessibleCard(static_cast<MapHandleItem *>(item)->card()->id());
        }
        return nullptr;
    }
    QAccessibleInterface *focusChild() const override
    {
        const std::optional<TaskID> selected = map()->selection();
        return selected && map()->hasFocus() ? map()->accessibleCard(*selected) : nullptr;
    }

private:
    int indexOfTask(TaskID id) const
    {
        const QList<TaskItem> &tasks = map()->tasks();
        for (qsizetype i = 0; i < tasks.size(); ++i) {
            if (tasks[i].id == id)
                return int(i);
        }
        return -1;
    }
};

QAccessibleInterface *mapAccessibleFactory(const QString &className, QObject *object)
{
    if (className == QLatin1StringView(TaskMap::staticMetaObject.className()) && object && object->isWidgetType())
        return new TaskMapAccessible(static_cast<TaskMap *>(object));
    return nullptr;
}

} // namespace

void installMapAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(mapAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed)
}

MapCardAccessible::MapCardAccessible(TaskMap *map, TaskID id) : m_map(map), m_id(id) {}

MapCardAccessible::~MapCardAccessible()
{
    for (QAccessible::Id part : {m_checkbox, m_handle}) {
        if (part)
            QAccessible::deleteAccessibleInterface(part);
    }
}

QString MapCardAccessible::editActionName()
{
    return translated("Edit");
}

bool MapCardAccessible::isValid() const
{
    return m_map && m_map->card(m_id);
}

QWindow *MapCardAccessible::window() const
{
    return m_map ? m_map->window()->windowHandle() : nullptr;
}

QAccessibleInterface *MapCardAccessible::parent() const
{
    return m_map ? QAccessible::queryAccessibleInterface(m_map.data()) : nullptr;
}

int MapCardAccessible::childCount() const
{
    return isValid() ? 2 : 0;
}

QAccessibleInterface *MapCardAccessible::child(int index) const
{
    if (!isValid() || index < 0 || index > 1)
        return nullptr;
    QAccessible::Id &id = index == 0 ? m_checkbox : m_handle;
    if (!id)
        id = QAccessible::registerAccessibleInterface(new MapCardPartAccessible(
            m_map, m_id, index == 0 ? MapCardPartAccessible::Part::checkbox : MapCardPartAccessible::Part::handle));
    return QAccessible::accessibleInterface(id);
}

int MapCardAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    if (m_checkbox && child == QAccessible::accessibleInterface(m_checkbox))
        return 0;
    if (m_handle && child == QAccessible::accessibleInterface(m_handle))
        return 1;
    return -1;
}

QAccessibleInterface *MapCardAccessible::childAt(int x, int y) const
{
    for (int i = 0; i < childCount(); ++i) {
        QAccessibleInterface *part = child(i);
        if (part && part->rect().contains(x, y))
            return part;
    }
    return nullptr;
}

QString MapCardAccessible::text(QAccessible::Text type) const
{
    const MapCardItem *card = isValid() ? m_map->card(m_id) : nullptr;
    if (!card || type != QAccessible::Name)
        return {};
    return card->title();
}

QRect MapCardAccessible::rect() const
{
    return isValid() ? globalRect(m_map, m_map->frame(m_id)) : QRect();
}

QAccessible::State MapCardAccessible::state() const
{
    QAccessible::State state;
    if (!isValid()) {
        state.invalid = true;
        return state;
    }
    state.selectable = true;
    state.focusable = true;
    state.selected = m_map->selection() == m_id;
    state.focused = state.selected && m_map->hasFocus();
    state.offscreen = !m_map->visibleRect().intersects(m_map->frame(m_id));
    return state;
}

void *MapCardAccessible::interface_cast(QAccessible::InterfaceType type)
{
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
}

QStringList MapCardAccessible::actionNames() const
{
    // The first action is the default one: it selects the card.
    return {pressAction(), editActionName()};
}

void MapCardAccessible::doAction(const QString &name)
{
    if (!isValid())
        return;
    if (name == pressAction())
        m_map->select(m_id);
    else if (name == editActionName())
        m_map->edit(m_id);
}

} // namespace corvane
