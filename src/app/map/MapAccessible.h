/*
 * Declares the accessibility interface for a card's link handle on the task map: a childless
 * graphic with no QObject behind it, identified by its map and task id. The map is held through a
 * QPointer, which becomes null when the map is destroyed, and the methods check it before use.
 */
#pragma once

#include "model/Graph.h"

#include <QAccessible>
#include <QPointer>

namespace corvane {

class TaskMap;

// A card's link handle: a graphic whose name says what dragging it does.
class MapHandleAccessible : public QAccessibleInterface {
public:
    MapHandleAccessible(TaskMap *map, TaskID id) : m_map(map), m_id(id) {}

    bool isValid() const override;
    // No QObject stands behind the handle, so every answer comes from the overrides here.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override;
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    // -1, since the handle has no children.
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text type) const override;
    // The text can't be changed; setting it does nothing.
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::Graphic; }
    QAccessible::State state() const override;

private:
    // Becomes null when the map is destroyed, which makes isValid false.
    QPointer<TaskMap> m_map;
    TaskID m_id;
};

} // namespace corvane
