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
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTimerEvent>
#include <QWindow>

#include <optional>

namespace corvane {

namespace {

// A scroll bar that repaints only when what it shows changes. A long list's range moves by a few
// pixels whenever a row's height does, which leaves the handle where it was; repainting the bar
// for it cost more than the rows the edit changed. A new range is looked at once the events
// already waiting have run: a layout that lengthens the list at its end is often followed by a
// scroll back to the end, which leaves the bar as it was painted.
class TaskListScrollBar : public QScrollBar {
public:
    using QScrollBar::QScrollBar;

protected:
    void sliderChange(SliderChange change) override
    {
        if (change != SliderOrientationChange && m_painted) {
            if (shown() == *m_painted)
                return;
            if (change != SliderValueChange) {
                if (!m_checkPosted) {
                    m_checkPosted = true;
                    QCoreApplication::postEvent(this, new QEvent(checkEvent()), Qt::LowEventPriority);
                }
                return;
            }
        }
        QScrollBar::sliderChange(change);
    }

    bool event(QEvent *event) override
    {
        if (event->type() == checkEvent()) {
            m_checkPosted = false;
            if (!m_painted || shown() != *m_painted)
                update();
            return true;
        }
        return QScrollBar::event(event);
    }

    void paintEvent(QPaintEvent *event) override
    {
        m_painted = shown();
        QScrollBar::paintEvent(event);
    }

    void changeEvent(QEvent *event) override
    {
        // A new style, palette or state draws the bar anew.
        m_painted.reset();
        QScrollBar::changeEvent(event);
    }

    void resizeEvent(QResizeEvent *event) override
    {
        m_painted.reset();
        QScrollBar::resizeEvent(event);
    }

private:
    static QEvent::Type checkEvent()
    {
        static const auto type = QEvent::Type(QEvent::registerEventType());
        return type;
    }

    // The handle's place and size, and whether the ends' buttons can still scroll.
    struct Shown {
        QRect handle;
        bool atStart = false;
        bool atEnd = false;
        bool operator==(const Shown &) const = default;
    };

    Shown shown() const
    {
        QStyleOptionSlider option;
        initStyleOption(&option);
        return {style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this),
                value() == minimum(), value() == maximum()};
    }

    std::optional<Shown> m_painted;
    bool m_checkPosted = false;
};

} // namespace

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

// A heading of the List: "<status>, <count>".
class TaskHeadingAccessible : public QAccessibleInterface {
public:
    TaskHeadingAccessible(TaskListView *view, TaskStatus status) : m_view(view), m_status(status) {}

    int row() const
    {
        const TaskListModel *model = m_view ? m_view->taskModel() : nullptr;
        if (!model)
            return -1;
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
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text type) const override
    {
        const int r = row();
        if (type != QAccessible::Name || r < 0)
            return {};
        const TaskListRow &shown = m_view->taskModel()->row(r);
        return Texts::tr("%1, %2").arg(title(shown.status), QLocale().toString(qint64(shown.count)));
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        const int r = row();
        return r < 0 ? QRect() : globalRect(m_view, m_view->visualRect(m_view->model()->index(r, 0)));
    }
    QAccessible::Role role() const override { return QAccessible::Heading; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.invalid = !isValid();
        return state;
    }

private:
    QPointer<TaskListView> m_view;
    TaskStatus m_status;
};

} // namespace

TaskListView::TaskListView(QWidget *parent) : QListView(parent)
{
    installTaskViewAccessibility<TaskListView>();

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
    setVerticalScrollBar(new TaskListScrollBar(Qt::Vertical, this));
    verticalScrollBar()->setSingleStep(16);
}

TaskListView::~TaskListView() {}

void TaskListView::setTaskModel(TaskListModel *model)
{
    m_model = model;
    setModel(model);
    m_laidOutSize = {};
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        dropStaleAccessibleRows();
        updateDragging();
        m_laidOutSize = {};
    });
    // Rows from the first added or removed one on take new places; the ones before keep theirs.
    connect(model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int) { rowsMovedFrom(first); });
    connect(model, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex &, int first, int) { rowsMovedFrom(first); });
    connect(model, &QAbstractItemModel::layoutChanged, this, [this] { m_laidOutSize = {}; });
    connect(model, &QAbstractItemModel::rowsMoved, this, [this] { m_laidOutSize = {}; });
    updateDragging();
}

void TaskListView::rowsMovedFrom(int row)
{
    m_firstMovedRow = qMin(row, m_firstMovedRow.value_or(row));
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
    if (id && m_delegate->zoneAt(index, viewportPosition) == TaskRowDelegate::Zone::checkbox)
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

void TaskListView::focusInEvent(QFocusEvent *event)
{
    // The focus shows on a row at once (its frame), not only after an arrow key picked one: the
    // selected row, else the first task. The selection itself stays as it is.
    if (!currentIndex().isValid() && m_model && selectionModel()) {
        QModelIndex row;
        const QModelIndexList selected = selectionModel()->selectedIndexes();
        if (!selected.isEmpty())
            row = selected.first();
        for (int i = 0; !row.isValid() && i < m_model->rowCount(); ++i) {
            if (!isHeading(m_model->index(i)))
                row = m_model->index(i);
        }
        if (row.isValid())
            selectionModel()->setCurrentIndex(row, QItemSelectionModel::NoUpdate);
    }
    QListView::focusInEvent(event);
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
    // While a layout is pending, the item view leaves the changed rows for the layout to paint.
    if (m_layoutPending)
        rowsMovedFrom(topLeft.row());
    // QListView's own handler schedules a layout of every row after any change, which the next
    // row's rectForIndex() above would run at once: one full layout per changed row. The heights
    // were checked above, so the item view's handler (the repaint of the rows) is all that's left.
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
}

void TaskListView::doItemsLayout()
{
    m_layoutPending = false;
    m_widthChange.stop();
    ++m_layouts;
    const QScopedValueRollback layingOut(m_layingOut, true);
    if (!m_delegate) {
        QListView::doItemsLayout();
        return;
    }
    // The item view repaints the whole viewport after every layout, although after a task is
    // added at the end, or a row grows, the rows above keep their places. When nothing else
    // changed since the last layout, only the rows from the first one that moved are painted
    // again. The viewport's updates are held for the layout only: the item view's call is the
    // one to drop, and a change of scroll position during it repaints everything. The attribute
    // is set directly because setUpdatesEnabled(true) repaints the whole widget.
    const int scrolled = verticalScrollBar()->value();
    const std::optional<int> movedFrom = std::exchange(m_firstMovedRow, std::nullopt);
    const bool partial = movedFrom && isVisible() && m_laidOutSize == viewport()->size() &&
                         m_laidOutMeasure == m_delegate->measure() && !m_repaintingAll;
    QWidget *port = viewport();
    const bool holding = partial && port->updatesEnabled();
    if (holding)
        port->setAttribute(Qt::WA_UpdatesDisabled, true);
    // Rows wrap their texts at the viewport's width, which the scroll bar narrows once the layout
    // has set its range. Every row is measured at the width it is shown at: beside the bar when
    // the rows can't all fit, and again in the rare case the layout turns the bar on or off.
    int width = widthAfterLayout();
    for (int pass = 0; pass < 2; ++pass) {
        m_delegate->setLayoutWidth(width);
        QListView::doItemsLayout();
        m_delegate->setLayoutWidth(std::nullopt);
        if (viewport()->width() == width)
            break;
        width = viewport()->width();
    }
    if (holding)
        port->setAttribute(Qt::WA_UpdatesDisabled, false);
    m_laidOutMeasure = m_delegate->measure();
    const bool same = partial && m_laidOutSize == port->size() && verticalScrollBar()->value() == scrolled;
    m_laidOutSize = port->size();
    if (!same) {
        port->update();
        m_repaintingAll = true;
        return;
    }
    const int rows = model()->rowCount(rootIndex());
    int top = 0;
    if (*movedFrom < rows)
        top = visualRect(model()->index(*movedFrom, 0, rootIndex())).top();
    else if (rows > 0)
        top = visualRect(model()->index(rows - 1, 0, rootIndex())).bottom() + 1;
    top = qMax(0, top);
    if (top < port->height()) {
        const QRect moved(0, top, port->width(), port->height() - top);
        m_pendingRows |= moved;
        port->update(moved);
    }
}

int TaskListView::widthAfterLayout() const
{
    const QScrollBar *bar = verticalScrollBar();
    const int width = viewport()->width();
    if (!isVisible() || bar->isVisible() || verticalScrollBarPolicy() != Qt::ScrollBarAsNeeded || !model() ||
        style()->pixelMetric(QStyle::PM_ScrollView_ScrollBarOverlap, nullptr, bar) != 0)
        return width;
    const qint64 shortest = qMax(1, m_delegate->shortestRowHeight());
    if (qint64(model()->rowCount(rootIndex())) * shortest <= viewport()->height())
        return width;
    return qMax(1, width - bar->sizeHint().width());
}

void TaskListView::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    QListView::selectionChanged(selected, deselected);
    // The row above a selected one leaves out its separator.
    for (const QItemSelection *changed : {&selected, &deselected}) {
        for (const QItemSelectionRange &range : *changed) {
            if (range.top() > 0)
                viewport()->update(visualRect(model()->index(range.top() - 1, 0, rootIndex())));
        }
    }
}

void TaskListView::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    // The list view lays its rows out again when its height changes, not its width; the rows'
    // heights depend on the width. Measuring every row of a long list costs as much as opening
    // it, so once the width has stopped changing, as the list view does for its wrapped rows.
    if (!m_layingOut && event->size().width() != event->oldSize().width() && model() &&
        model()->rowCount(rootIndex()) > 0)
        m_widthChange.start(100, this);
}

void TaskListView::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_widthChange.timerId()) {
        QListView::timerEvent(event);
        return;
    }
    m_widthChange.stop();
    m_layoutPending = true;
    scheduleDelayedItemsLayout();
}

void TaskListView::scrollContentsBy(int dx, int dy)
{
    // Moving pixels that the pending repaint replaces anyway is wasted: a task added at the end
    // of a long list lays the list out and scrolls to the task in the same frame.
    if (m_repaintingAll && state() == NoState) {
        viewport()->update();
        return;
    }
    QListView::scrollContentsBy(dx, dy);
    // Rows a layout asked to paint again move with the pixels.
    if (!m_pendingRows.isEmpty()) {
        m_pendingRows.translate(dx, dy);
        viewport()->update(m_pendingRows);
    }
}

bool TaskListView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::Paint) {
        m_repaintingAll = false;
        m_pendingRows = {};
    }
    return QListView::viewportEvent(event);
}

void TaskListView::dropStaleAccessibleRows()
{
    m_accessibleTasks.dropUnless([this](TaskID id) { return m_model && m_model->rowOf(id) >= 0; });
    m_accessibleHeadings.clear();
}

// Accessibility

int TaskListView::accessibleCount() const
{
    return m_model ? m_model->rowCount() : 0;
}

QAccessibleInterface *TaskListView::accessibleChild(int index)
{
    if (!m_model || index < 0 || index >= m_model->rowCount())
        return nullptr;
    const TaskListRow &shown = m_model->row(index);
    if (!shown.heading)
        return accessibleTask(shown.task.id);
    const TaskStatus status = shown.status;
    return m_accessibleHeadings.get(int(status), [this, status] { return new TaskHeadingAccessible(this, status); });
}

int TaskListView::accessibleIndexOf(const QAccessibleInterface *child) const
{
    if (const auto *heading = dynamic_cast<const TaskHeadingAccessible *>(child))
        return heading->row();
    return AccessibleTaskView::accessibleIndexOf(child);
}

QAccessibleInterface *TaskListView::accessibleChildAt(const QPoint &screenPoint)
{
    const QModelIndex index = indexAt(viewport()->mapFromGlobal(screenPoint));
    return index.isValid() ? accessibleChild(index.row()) : nullptr;
}

QAccessibleInterface *TaskListView::accessibleFocus()
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? accessibleChild(current.row()) : nullptr;
}

QAccessibleInterface *TaskListView::accessibleTask(TaskID id)
{
    if (indexOfTask(id) < 0)
        return nullptr;
    return m_accessibleTasks.get(id, [this, id] { return new TaskItemAccessible(this, this, id); });
}

int TaskListView::indexOfTask(TaskID id) const
{
    return m_model ? m_model->rowOf(id) : -1;
}

QString TaskListView::taskTitle(TaskID id) const
{
    const int row = indexOfTask(id);
    return row < 0 ? QString() : m_model->row(row).task.title;
}

bool TaskListView::taskDone(TaskID id) const
{
    const int row = indexOfTask(id);
    return row >= 0 && m_model->row(row).task.done;
}

QRect TaskListView::taskScreenRect(TaskID id) const
{
    const int row = indexOfTask(id);
    return row < 0 ? QRect() : globalRect(this, visualRect(model()->index(row, 0)));
}

QRect TaskListView::checkboxScreenRect(TaskID id) const
{
    const int row = indexOfTask(id);
    if (row < 0)
        return {};
    return globalRect(this, m_delegate->zoneRect(model()->index(row, 0), TaskRowDelegate::Zone::checkbox));
}

void TaskListView::addTaskState(TaskID id, QAccessible::State &state) const
{
    const QModelIndex index = model()->index(indexOfTask(id), 0);
    state.focusable = true;
    state.selected = selectionModel() && selectionModel()->isSelected(index);
    state.focused = hasFocus() && currentIndex() == index;
}

QStringList TaskListView::taskActionNames() const
{
    return {editActionName(), deleteActionName()};
}

void TaskListView::doTaskAction(TaskID id, const QString &name)
{
    if (name == editActionName() && m_handlers.edit)
        m_handlers.edit(id);
    else if (name == deleteActionName() && m_handlers.requestDeletion)
        m_handlers.requestDeletion(id);
}

void TaskListView::toggleTask(TaskID id)
{
    if (m_handlers.toggle)
        m_handlers.toggle(id);
}

} // namespace corvane
