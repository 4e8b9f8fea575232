#pragma once

#include "model/Graph.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>

#include <functional>

class QAbstractScrollArea;

namespace corvane {

// A view that shows tasks as items (the List's rows, the Board's and the Map's cards), as
// accessibility sees it. The view implements this; the classes below do the rest, so screen
// readers and tests find every view's items, checkboxes and actions the same way.
class AccessibleTaskView {
public:
    virtual ~AccessibleTaskView() = default;

    // The view's own items: its children, in order.
    virtual int accessibleCount() const = 0;
    virtual QAccessibleInterface *accessibleChild(int index) = 0;
    virtual int accessibleIndexOf(const QAccessibleInterface *child) const;
    virtual QAccessibleInterface *accessibleChildAt(const QPoint &screenPoint) = 0;
    virtual QAccessibleInterface *accessibleFocus() { return nullptr; }

    // A task's item, kept by the view, and where it sits among the items; -1 when not shown.
    virtual QAccessibleInterface *accessibleTask(TaskID id) = 0;
    virtual int indexOfTask(TaskID id) const = 0;
    virtual bool showsTask(TaskID id) const { return indexOfTask(id) >= 0; }
    virtual QString taskTitle(TaskID id) const = 0;
    virtual bool taskDone(TaskID id) const = 0;
    // On the screen; empty when not visible.
    virtual QRect taskScreenRect(TaskID id) const = 0;
    virtual QRect checkboxScreenRect(TaskID id) const = 0;
    // Selection, focus, being scrolled out of sight.
    virtual void addTaskState(TaskID id, QAccessible::State &state) const = 0;
    // The item's actions, the default one first, and what they do.
    virtual QStringList taskActionNames() const = 0;
    virtual void doTaskAction(TaskID id, const QString &name) = 0;
    virtual void toggleTask(TaskID id) = 0;
    // A part of the item after its checkbox (the Map's link handle), made on demand; null for none.
    virtual bool hasTaskHandle() const { return false; }
    virtual QAccessibleInterface *newTaskHandle(TaskID) { return nullptr; }
};

// A rectangle of a scroll area's viewport on the screen.
QRect globalRect(const QAbstractScrollArea *view, const QRect &viewportRect);

// One task's item, named with its title; its children are the completion checkbox and any handle.
class TaskItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    TaskItemAccessible(QWidget *widget, AccessibleTaskView *view, TaskID id);
    ~TaskItemAccessible() override;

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
    QPointer<QWidget> m_widget;
    AccessibleTaskView *m_view;
    TaskID m_id;
    mutable QAccessible::Id m_checkbox = 0;
    mutable QAccessible::Id m_handle = 0;
};

// A task's completion checkbox: "Completed — <title>".
class TaskCheckboxAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    TaskCheckboxAccessible(QWidget *widget, AccessibleTaskView *view, TaskID id);

    bool isValid() const override;
    QObject *object() const override { return nullptr; }
    QWindow *window() const override;
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text type) const override;
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::CheckBox; }
    QAccessible::State state() const override;
    void *interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override { return {toggleAction()}; }
    void doAction(const QString &name) override;
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPointer<QWidget> m_widget;
    AccessibleTaskView *m_view;
    TaskID m_id;
};

// The view itself: a list whose children are its items, not its scroll bars.
class TaskViewAccessible : public QAccessibleWidget {
public:
    TaskViewAccessible(QWidget *widget, AccessibleTaskView *view);

    int childCount() const override { return m_view->accessibleCount(); }
    QAccessibleInterface *child(int index) const override { return m_view->accessibleChild(index); }
    int indexOfChild(const QAccessibleInterface *child) const override { return m_view->accessibleIndexOf(child); }
    QAccessibleInterface *childAt(int x, int y) const override { return m_view->accessibleChildAt(QPoint(x, y)); }
    QAccessibleInterface *focusChild() const override { return m_view->accessibleFocus(); }

private:
    AccessibleTaskView *m_view;
};

// Makes the accessibility object of every widget of class `T` (an AccessibleTaskView) a
// TaskViewAccessible.
template <typename T> void installTaskViewAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory([](const QString &className, QObject *object) -> QAccessibleInterface * {
            if (className != QLatin1StringView(T::staticMetaObject.className()) || !object || !object->isWidgetType())
                return nullptr;
            auto *view = static_cast<T *>(object);
            return new TaskViewAccessible(view, view);
        });
        return true;
    }();
    Q_UNUSED(installed)
}

// The items' interfaces a view keeps, one per key, deleted when dropped.
template <typename Key> class AccessibleCache {
public:
    AccessibleCache() = default;
    AccessibleCache(const AccessibleCache &) = delete;
    AccessibleCache &operator=(const AccessibleCache &) = delete;
    ~AccessibleCache() { clear(); }

    QAccessibleInterface *get(const Key &key, const std::function<QAccessibleInterface *()> &make)
    {
        QAccessible::Id &id = m_ids[key];
        if (QAccessibleInterface *existing = id ? QAccessible::accessibleInterface(id) : nullptr)
            return existing;
        id = QAccessible::registerAccessibleInterface(make());
        return QAccessible::accessibleInterface(id);
    }
    // Drops the interfaces whose key no longer shows.
    void dropUnless(const std::function<bool(const Key &)> &shown)
    {
        for (auto it = m_ids.begin(); it != m_ids.end();) {
            if (shown(it.key())) {
                ++it;
                continue;
            }
            QAccessible::deleteAccessibleInterface(it.value());
            it = m_ids.erase(it);
        }
    }
    void remove(const Key &key)
    {
        if (const QAccessible::Id id = m_ids.take(key))
            QAccessible::deleteAccessibleInterface(id);
    }
    void clear()
    {
        for (QAccessible::Id id : std::as_const(m_ids))
            QAccessible::deleteAccessibleInterface(id);
        m_ids.clear();
    }

private:
    QHash<Key, QAccessible::Id> m_ids;
};

} // namespace corvane
