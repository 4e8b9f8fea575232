/*
 * Implements the accessibility objects for a task view's items, its checkboxes and the view
 * itself. TaskItemAccessible and TaskCheckboxAccessible keep only a guarded widget pointer, the
 * AccessibleTaskView and a task id, and ask the view for title, screen rectangles, state and
 * actions on every call. An item is valid only while its widget lives and the view still shows its
 * task; otherwise it reports empty text, an empty rect and an invalid state. An item creates its
 * checkbox and optional handle children on first request, registers them with QAccessible's
 * registry and deletes them in its destructor. TaskViewAccessible passes the list's child queries
 * on to the view.
 */
#include "app/common/TaskAccessible.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QWindow>

namespace corvane {

namespace {

// Gives tr() a translation context, since these interfaces are not QObjects.
struct Texts {
    Q_DECLARE_TR_FUNCTIONS(corvane::TaskAccessible)
};

QWindow *windowOf(const QWidget *widget)
{
    // A null widget gives null; otherwise the top-level window's handle is returned, which can
    // itself be null before that window is created.
    return widget ? widget->window()->windowHandle() : nullptr;
}

} // namespace

int AccessibleTaskView::accessibleIndexOf(const QAccessibleInterface *child) const
{
    // Only TaskItemAccessible carries a task id; any other interface, a checkbox for example, gets
    // -1.
    const auto *item = dynamic_cast<const TaskItemAccessible *>(child);
    return item ? indexOfTask(item->id()) : -1;
}

QRect globalRect(const QAbstractScrollArea *view, const QRect &viewportRect)
{
    // An empty viewport rect means not visible, so it stays empty instead of becoming a zero-size
    // rect at some screen point.
    if (!view || viewportRect.isEmpty())
        return {};
    return QRect(view->viewport()->mapToGlobal(viewportRect.topLeft()), viewportRect.size());
}

// Item

TaskItemAccessible::TaskItemAccessible(QWidget *widget, AccessibleTaskView *view, TaskID id)
    : m_widget(widget), m_view(view), m_id(id)
{
}

TaskItemAccessible::~TaskItemAccessible()
{
    // Only children that child() registered have a non-zero id; they are deleted through the
    // registry.
    for (QAccessible::Id part : {m_checkbox, m_handle}) {
        if (part)
            QAccessible::deleteAccessibleInterface(part);
    }
}

bool TaskItemAccessible::isValid() const
{
    // The check is repeated on each query, so an item whose task is hidden turns invalid without
    // being told.
    return m_widget && m_view->showsTask(m_id);
}

QWindow *TaskItemAccessible::window() const
{
    return windowOf(m_widget);
}

QAccessibleInterface *TaskItemAccessible::parent() const
{
    return m_widget ? QAccessible::queryAccessibleInterface(m_widget.data()) : nullptr;
}

int TaskItemAccessible::childCount() const
{
    if (!isValid())
        return 0;
    // The checkbox is child 0; child 1, the handle, exists only when the view offers handles.
    return m_view->hasTaskHandle() ? 2 : 1;
}

QAccessibleInterface *TaskItemAccessible::child(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    // A reference to the member, so the id registered below is stored back; the members are
    // mutable because child() is const.
    QAccessible::Id &id = index == 0 ? m_checkbox : m_handle;
    if (!id) {
        // The view may return null for a handle; nothing is registered then, and the next call
        // tries again.
        QAccessibleInterface *made =
            index == 0 ? new TaskCheckboxAccessible(m_widget, m_view, m_id) : m_view->newTaskHandle(m_id);
        if (!made)
            return nullptr;
        id = QAccessible::registerAccessibleInterface(made);
    }
    return QAccessible::accessibleInterface(id);
}

int TaskItemAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    // Children not made yet cannot match, and comparing through the registry avoids creating them.
    if (m_checkbox && child == QAccessible::accessibleInterface(m_checkbox))
        return 0;
    if (m_handle && child == QAccessible::accessibleInterface(m_handle))
        return 1;
    return -1;
}

QAccessibleInterface *TaskItemAccessible::childAt(int x, int y) const
{
    // The point is in screen coordinates, like rect(); calling child() here creates missing
    // children.
    for (int i = 0; i < childCount(); ++i) {
        QAccessibleInterface *part = child(i);
        if (part && part->rect().contains(x, y))
            return part;
    }
    return nullptr;
}

QString TaskItemAccessible::text(QAccessible::Text type) const
{
    // Only the name is provided; every other text type is empty.
    if (type != QAccessible::Name || !isValid())
        return {};
    return m_view->taskTitle(m_id);
}

QRect TaskItemAccessible::rect() const
{
    return isValid() ? m_view->taskScreenRect(m_id) : QRect();
}

QAccessible::State TaskItemAccessible::state() const
{
    QAccessible::State state;
    if (!isValid()) {
        state.invalid = true;
        return state;
    }
    // The view adds selection, focus and offscreen flags to this.
    state.selectable = true;
    m_view->addTaskState(m_id, state);
    return state;
}

void *TaskItemAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // Only the action interface is exposed.
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
}

QStringList TaskItemAccessible::actionNames() const
{
    // Action names need only a live widget, while doAction() also needs the task to be shown.
    return m_widget ? m_view->taskActionNames() : QStringList();
}

void TaskItemAccessible::doAction(const QString &name)
{
    if (isValid())
        m_view->doTaskAction(m_id, name);
}

// Checkbox

TaskCheckboxAccessible::TaskCheckboxAccessible(QWidget *widget, AccessibleTaskView *view, TaskID id)
    : m_widget(widget), m_view(view), m_id(id)
{
}

bool TaskCheckboxAccessible::isValid() const
{
    return m_widget && m_view->showsTask(m_id);
}

QWindow *TaskCheckboxAccessible::window() const
{
    return windowOf(m_widget);
}

QAccessibleInterface *TaskCheckboxAccessible::parent() const
{
    // The checkbox holds no pointer to its item, so the parent is fetched from the view by task
    // id.
    return isValid() ? m_view->accessibleTask(m_id) : nullptr;
}

QString TaskCheckboxAccessible::text(QAccessible::Text type) const
{
    if (type != QAccessible::Name || !isValid())
        return {};
    // For a task titled "Buy milk" the name reads "Completed — Buy milk".
    return Texts::tr("Completed — %1").arg(m_view->taskTitle(m_id));
}

QRect TaskCheckboxAccessible::rect() const
{
    return isValid() ? m_view->checkboxScreenRect(m_id) : QRect();
}

QAccessible::State TaskCheckboxAccessible::state() const
{
    QAccessible::State state;
    if (!isValid()) {
        state.invalid = true;
        return state;
    }
    state.checkable = true;
    // Read from the view each time, so the state follows the task without notifications.
    state.checked = m_view->taskDone(m_id);
    return state;
}

void *TaskCheckboxAccessible::interface_cast(QAccessible::InterfaceType type)
{
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
}

void TaskCheckboxAccessible::doAction(const QString &name)
{
    // The press action is accepted too, though only the toggle action is listed; invalid
    // checkboxes ignore both.
    if ((name == toggleAction() || name == pressAction()) && isValid())
        m_view->toggleTask(m_id);
}

// View

TaskViewAccessible::TaskViewAccessible(QWidget *widget, AccessibleTaskView *view)
    : QAccessibleWidget(widget, QAccessible::List), m_view(view)
{
}

} // namespace corvane
