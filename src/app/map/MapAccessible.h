#pragma once

#include "model/Graph.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QPointer>

namespace corvane {

class TaskMap;

// Registers the map's own accessibility interface: its children are the cards, in list order.
void installMapAccessibility();

// One card: named with the task's title, selectable, with "Edit" beside the default action that
// selects it. Its children are the completion checkbox and the link handle.
class MapCardAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    MapCardAccessible(TaskMap *map, TaskID id);
    ~MapCardAccessible() override;

    static QString editActionName();

    TaskID id() const { return m_id; }
    bool isValid() const override;
    QObject *object() const override { return nullptr; }
    QWindow *window() const override;
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QString text(QAccessible::Text type) const override;
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override;
    void *interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    void doAction(const QString &name) override;
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPointer<TaskMap> m_map;
    TaskID m_id;
    mutable QAccessible::Id m_checkbox = 0;
    mutable QAccessible::Id m_handle = 0;
};

} // namespace corvane
