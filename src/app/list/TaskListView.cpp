#include "app/list/TaskListView.h"

#include "app/list/TaskListModel.h"
#include "app/list/TaskRowDelegate.h"

#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QDrag>
#include <QKeyEvent>
#include <QLocale>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QWindow>

namespace corvane {

namespace {

// This file's texts, in one translation context.
struct Texts {
    Q_DECLARE_TR_FUNCTIONS(corvane::TaskViews)
};

QString editActionName()
{
    return Texts::tr("Edit");
}

QString deleteActionName()
{
    return Texts::tr("Delete Task");
}

QRect globalRect(const TaskListView *view, const QRect &viewportRect)
{
    if (viewportRect.isEmpty())
        return {};
    return QRect(view->viewport()->mapToGlobal(viewportRect.topLeft()), viewportRect.size());
}

// The completion checkbox of a row.
class TaskCheckboxAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    TaskCheckboxAccessible(TaskListView *view, TaskID id) : m_view(view), m_id(id) {}

    bool isValid() const override { return row() >= 0; }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override
    {
        const int r = row();
        return r >= 0 ? m_view->accessibleRow(r) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text type) const override
    {
        const int r = row();
        if (type != QAccessible::Name || r < 0)
            return {};
        return Texts::tr("Completed — %1").arg(m_view->taskModel()->row(r).task.title);
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        const int r = row();
        if (r < 0)
            return {};
        const QModelIndex index = m_view->model()->index(r, 0);
        return globalRect(m_view, m_view->rowDelegate()->partRect(index, TaskRowDelegate::Part::checkbox));
    }
    QAccessible::Role role() const override { return QAccessible::CheckBox; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        const int r = row();
        if (r < 0) {
            state.invalid = true;
            return state;
        }
        state.checkable = true;
        state.checked = m_view->taskModel()->row(r).task.done;
        return state;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }

    QStringList actionNames() const override { return {toggleAction()}; }
    void doAction(const QString &name) override
    {
        if ((name == toggleAction() || name == pressAction()) && isValid() && m_view->handlers().toggle)
            m_view->handlers().toggle(m_id);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    int row() const { return m_view && m_view->taskModel() ? m_view->taskModel()->rowOf(m_id) : -1; }

    QPointer<TaskListView> m_view;
    TaskID m_id;
};

// One row: a task, labelled with its title, with the Edit and Delete Task actions; or a heading.
class TaskRowAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    TaskRowAccessible(TaskListView *view, const TaskListRow &row)
        : m_view(view), m_heading(row.heading), m_id(row.task.id), m_status(row.status)
    {
    }
    ~TaskRowAccessible() override
    {
        if (m_checkbox)
            QAccessible::deleteAccessibleInterface(m_checkbox);
    }

    int row() const
    {
        const TaskListModel *model = m_view ? m_view->taskModel() : nullptr;
        if (!model)
            return -1;
        if (!m_heading)
            return model->rowOf(m_id);
        for (int i = 0; i < model->rowCount(); ++i) {
            if (model->row(i).heading && model->row(i).status == m_status)
                return i;
        }
        return -1;
    }

    bool isValid() const override { return row() >= 0; }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override
    {
        return m_view ? QAccessible::queryAccessibleInterface(m_view.data()) : nullptr;
    }
    int childCount() const override { return !m_heading && isValid() ? 1 : 0; }
    QAccessibleInterface *child(int index) const override
    {
        if (index != 0 || m_heading || !isValid())
            return nullptr;
        if (!m_checkbox)
            m_checkbox = QAccessible::registerAccessibleInterface(new TaskCheckboxAccessible(m_view, m_id));
        return QAccessible::accessibleInterface(m_checkbox);
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return m_checkbox && child == QAccessible::accessibleInterface(m_checkbox) ? 0 : -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        QAccessibleInterface *checkbox = child(0);
        return checkbox && checkbox->rect().contains(x, y) ? checkbox : nullptr;
    }
    QString text(QAccessible::Text type) const override
    {
        const int r = row();
        if (type != QAccessible::Name || r < 0)
            return {};
        const TaskListRow &shown = m_view->taskModel()->row(r);
        if (shown.heading)
            return Texts::tr("%1, %2").arg(title(shown.status), QLocale().toString(qint64(shown.count)));
        return shown.task.title;
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        const int r = row();
        return r < 0 ? QRect() : globalRect(m_view, m_view->visualRect(m_view->model()->index(r, 0)));
    }
    QAccessible::Role role() const override { return m_heading ? QAccessible::Heading : QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        const int r = row();
        if (r < 0) {
            state.invalid = true;
            return state;
        }
        if (m_heading)
            return state;
        const QModelIndex index = m_view->model()->index(r, 0);
        state.selectable = true;
        state.focusable = true;
        state.selected = m_view->selectionModel() && m_view->selectionModel()->isSelected(index);
        state.focused = m_view->hasFocus() && m_view->currentIndex() == index;
        return state;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }

    QStringList actionNames() const override
    {
        if (m_heading)
            return {};
        return {editActionName(), deleteActionName()};
    }
    void doAction(const QString &name) override
    {
        if (m_heading || !isValid())
            return;
        const TaskListView::Handlers &handlers = m_view->handlers();
        if (name == editActionName() && handlers.edit)
            handlers.edit(m_id);
        else if (name == deleteActionName() && handlers.requestDeletion)
            handlers.requestDeletion(m_id);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPointer<TaskListView> m_view;
    bool m_heading;
    TaskID m_id;
    TaskStatus m_status;
    mutable QAccessible::Id m_checkbox = 0;
};

// The list itself: its children are the rows, not the scroll bars.
class TaskListAccessible : public QAccessibleWidget {
public:
    explicit TaskListAccessible(TaskListView *view) : QAccessibleWidget(view, QAccessible::List) {}

    TaskListView *view() const { return static_cast<TaskListView *>(widget()); }
    int childCount() const override { return view()->taskModel() ? view()->taskModel()->rowCount() : 0; }
    QAccessibleInterface *child(int index) const override { return view()->accessibleRow(index); }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const auto *row = dynamic_cast<const TaskRowAccessible *>(child);
        return row ? row->row() : -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        const QModelIndex index = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
        return index.isValid() ? child(index.row()) : nullptr;
    }
    QAccessibleInterface *focusChild() const override
    {
        const QModelIndex current = view()->currentIndex();
        return current.isValid() ? child(current.row()) : nullptr;
    }
};

QAccessibleInterface *taskListAccessibleFactory(const QString &className, QObject *object)
{
    if (className == QLatin1StringView(TaskListView::staticMetaObject.className()) && object && object->isWidgetType())
        return new TaskListAccessible(static_cast<TaskListView *>(object));
    return nullptr;
}

} // namespace

TaskListView::TaskListView(QWidget *parent) : QListView(parent)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(taskListAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled)

    setObjectName(QStringLiteral("taskList"));
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setResizeMode(QListView::Adjust);
    setLayoutMode(QListView::SinglePass);
    setUniformItemSizes(false);
    setWordWrap(false);
    setDropIndicatorShown(true);
    setDefaultDropAction(Qt::MoveAction);
    setDragDropOverwriteMode(false);
    m_delegate = new TaskRowDelegate(this);
    setItemDelegate(m_delegate);
    verticalScrollBar()->setSingleStep(16);
}

TaskListView::~TaskListView()
{
    for (QAccessible::Id id : std::as_const(m_accessibleTasks))
        QAccessible::deleteAccessibleInterface(id);
    for (QAccessible::Id id : std::as_const(m_accessibleHeadings))
        QAccessible::deleteAccessibleInterface(id);
}

void TaskListView::setTaskModel(TaskListModel *model)
{
    m_model = model;
    setModel(model);
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        dropStaleAccessibleRows();
        updateDragging();
    });
    updateDragging();
}

void TaskListView::updateDragging()
{
    const bool manual = m_model && m_model->order() == TaskListOrder::manual;
    setDragEnabled(manual);
    setAcceptDrops(manual);
    viewport()->setAcceptDrops(manual);
    setDragDropMode(manual ? QAbstractItemView::DragDrop : QAbstractItemView::NoDragDrop);
}

bool TaskListView::isHeading(const QModelIndex &index) const
{
    return index.isValid() && m_model && m_model->row(index.row()).heading;
}

std::optional<TaskID> TaskListView::taskAt(const QModelIndex &index) const
{
    if (!index.isValid() || !m_model || isHeading(index))
        return std::nullopt;
    return m_model->row(index.row()).task.id;
}

std::optional<TaskID> TaskListView::checkboxAt(const QPoint &viewportPosition) const
{
    const QModelIndex index = indexAt(viewportPosition);
    const std::optional<TaskID> id = taskAt(index);
    if (id && m_delegate->partAt(index, viewportPosition) == TaskRowDelegate::Part::checkbox)
        return id;
    return std::nullopt;
}

void TaskListView::scrollToTask(TaskID id)
{
    if (!m_model)
        return;
    const int row = m_model->rowOf(id);
    if (row >= 0)
        scrollTo(m_model->index(row), QAbstractItemView::EnsureVisible);
}

int TaskListView::dropDestination(const QPoint &viewportPosition) const
{
    const QModelIndex index = indexAt(viewportPosition);
    if (!index.isValid())
        return m_model ? m_model->rowCount() : 0;
    const QRect rect = visualRect(index);
    return viewportPosition.y() < rect.center().y() ? index.row() : index.row() + 1;
}

void TaskListView::mousePressEvent(QMouseEvent *event)
{
    const QPoint position = event->position().toPoint();
    const QModelIndex index = indexAt(position);
    // Headings are not rows one can select, drag or act on.
    if (isHeading(index)) {
        event->accept();
        return;
    }
    // The checkbox acts on release and leaves the selection alone.
    if (event->button() == Qt::LeftButton) {
        if (const std::optional<TaskID> id = checkboxAt(position)) {
            m_checkboxPress = id;
            event->accept();
            return;
        }
    }
    QListView::mousePressEvent(event);
}

void TaskListView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_checkboxPress) {
        event->accept();
        return;
    }
    QListView::mouseMoveEvent(event);
}

void TaskListView::mouseReleaseEvent(QMouseEvent *event)
{
    if (const std::optional<TaskID> pressed = std::exchange(m_checkboxPress, std::nullopt)) {
        event->accept();
        if (checkboxAt(event->position().toPoint()) == pressed && m_handlers.toggle)
            m_handlers.toggle(*pressed);
        return;
    }
    QListView::mouseReleaseEvent(event);
}

void TaskListView::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QPoint position = event->position().toPoint();
    const QModelIndex index = indexAt(position);
    if (isHeading(index)) {
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton) {
        // A second click on the checkbox toggles again.
        if (const std::optional<TaskID> id = checkboxAt(position)) {
            m_checkboxPress = id;
            event->accept();
            return;
        }
        if (const std::optional<TaskID> id = taskAt(index)) {
            event->accept();
            if (m_handlers.edit)
                m_handlers.edit(*id);
            return;
        }
    }
    QListView::mouseDoubleClickEvent(event);
}

void TaskListView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        constexpr Qt::KeyboardModifiers held =
            Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier;
        if (!(event->modifiers() & held) && m_handlers.returnKey && m_handlers.returnKey()) {
            event->accept();
            return;
        }
        event->ignore();
        return;
    }
    if (event->key() == Qt::Key_Space && !(event->modifiers() & ~Qt::KeypadModifier)) {
        const QModelIndexList selected = selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList();
        const std::optional<TaskID> id = selected.isEmpty() ? std::nullopt : taskAt(selected.first());
        if (id && m_handlers.spaceKey && m_handlers.spaceKey(*id)) {
            event->accept();
            return;
        }
    }
    QListView::keyPressEvent(event);
}

void TaskListView::contextMenuEvent(QContextMenuEvent *event)
{
    const bool byMouse = event->reason() == QContextMenuEvent::Mouse;
    // A mouse request arrives through the viewport, in its coordinates.
    const QModelIndex index = byMouse ? indexAt(event->pos()) : currentIndex();
    const std::optional<TaskID> id = taskAt(index);
    if (!id || !m_handlers.contextMenu) {
        event->ignore();
        return;
    }
    event->accept();
    const QPoint position = byMouse ? event->globalPos() : viewport()->mapToGlobal(visualRect(index).center());
    m_handlers.contextMenu(*id, position);
}

void TaskListView::startDrag(Qt::DropActions)
{
    if (!m_model || m_model->order() != TaskListOrder::manual)
        return;
    QModelIndexList indexes;
    for (const QModelIndex &index : selectedIndexes()) {
        if (m_model->flags(index) & Qt::ItemIsDragEnabled)
            indexes.append(index);
    }
    if (indexes.isEmpty())
        return;
    QMimeData *payload = m_model->mimeData(indexes);
    if (!payload)
        return;
    auto *drag = new QDrag(this);
    drag->setMimeData(payload);
    const QPixmap picture = m_delegate->rowPixmap(indexes.first(), devicePixelRatioF());
    if (!picture.isNull()) {
        drag->setPixmap(picture);
        const QPoint grabbed = viewport()->mapFromGlobal(QCursor::pos()) - visualRect(indexes.first()).topLeft();
        drag->setHotSpot(grabbed);
    }
    // The rows move through the model's drop handler; nothing is removed when the drag ends.
    drag->exec(Qt::MoveAction, Qt::MoveAction);
}

void TaskListView::dropEvent(QDropEvent *event)
{
    stopAutoScroll();
    setState(NoState);
    viewport()->update();
    if (!m_model || m_model->order() != TaskListOrder::manual ||
        !m_model->canDropMimeData(event->mimeData(), Qt::MoveAction, -1, -1, QModelIndex())) {
        event->ignore();
        return;
    }
    const int destination = dropDestination(event->position().toPoint());
    event->setDropAction(Qt::MoveAction);
    event->accept();
    // May rebuild the rows; the event is finished before.
    m_model->dropMimeData(event->mimeData(), Qt::MoveAction, destination, 0, QModelIndex());
}

QModelIndex TaskListView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex current = currentIndex();
    QModelIndex next = QListView::moveCursor(action, modifiers);
    if (!m_model || !isHeading(next))
        return next;
    // Step over headings, in the direction of travel; stay put when only headings lie beyond.
    int step = 1;
    switch (action) {
    case MoveUp:
    case MovePageUp:
    case MovePrevious:
    case MoveLeft:
    case MoveEnd:
        step = -1;
        break;
    default:
        break;
    }
    int row = next.row();
    while (row >= 0 && row < m_model->rowCount() && m_model->row(row).heading)
        row += step;
    if (row < 0 || row >= m_model->rowCount())
        return current;
    return m_model->index(row);
}

void TaskListView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles)
{
    // A changed title or relation line may change a row's height; laying out every row again
    // costs as much as the whole list, so only when a changed row no longer fits its place, and
    // once for a burst of changes (the layout runs at the next frame, or when a row's place is
    // asked for). A row's place is where the layout put it and the next row; its rectangle's
    // height is measured afresh each time it is asked for, so it can't tell.
    if (!m_layoutPending) {
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        const int rows = model()->rowCount(rootIndex());
        for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
            const QRect placed = rectForIndex(model()->index(row, 0, rootIndex()));
            const int end =
                row + 1 < rows ? rectForIndex(model()->index(row + 1, 0, rootIndex())).top() : contentsSize().height();
            const int height = m_delegate->sizeHint(option, model()->index(row, 0, rootIndex())).height();
            if (!placed.isValid() || end - placed.top() != height + 2 * spacing()) {
                m_layoutPending = true;
                scheduleDelayedItemsLayout();
                break;
            }
        }
    }
    // QListView's own handler schedules a layout of every row after any change, which the next
    // row's rectForIndex() above would run at once: one full layout per changed row. The heights
    // were checked above, so the item view's handler (the repaint of the rows) is all that's left.
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
}

void TaskListView::doItemsLayout()
{
    m_layoutPending = false;
    ++m_layouts;
    QListView::doItemsLayout();
}

QAccessibleInterface *TaskListView::accessibleRow(int row)
{
    if (!m_model || row < 0 || row >= m_model->rowCount())
        return nullptr;
    const TaskListRow &shown = m_model->row(row);
    QAccessible::Id &id = shown.heading ? m_accessibleHeadings[int(shown.status)] : m_accessibleTasks[shown.task.id];
    if (QAccessibleInterface *existing = id ? QAccessible::accessibleInterface(id) : nullptr)
        return existing;
    id = QAccessible::registerAccessibleInterface(new TaskRowAccessible(this, shown));
    return QAccessible::accessibleInterface(id);
}

void TaskListView::dropStaleAccessibleRows()
{
    for (auto it = m_accessibleTasks.begin(); it != m_accessibleTasks.end();) {
        if (m_model && m_model->rowOf(it.key()) >= 0) {
            ++it;
            continue;
        }
        QAccessible::deleteAccessibleInterface(it.value());
        it = m_accessibleTasks.erase(it);
    }
    for (QAccessible::Id id : std::as_const(m_accessibleHeadings))
        QAccessible::deleteAccessibleInterface(id);
    m_accessibleHeadings.clear();
}

} // namespace corvane
