/*
 * Builds the List: a bar, a one-pixel divider, and a stack that shows either the list view or an
 * empty-state placeholder. Presentation changes reach presentationChanged, which first tries to
 * update edited rows in place, then to append rows for tasks added at the end, and otherwise
 * rebuilds every row through refreshRows. m_listedIDs records which tasks the model lists, so both
 * fast paths can check that the list kept its shape. m_showingSelection stops the selection
 * model's echo while rows or the selection are set from the window state. Scrolling is deferred
 * through a queued call and waits until the list is visible.
 */
#include "app/list/TaskViews.h"

#include "app/common/EmptyState.h"
#include "app/common/Symbols.h"
#include "app/list/TaskListBar.h"
#include "app/list/TaskListModel.h"
#include "app/list/TaskListView.h"
#include "app/list/TaskRowDelegate.h"
#include "app/window/CommandActions.h"
#include "app/window/TaskMenu.h"
#include "commands/LumoActions.h"
#include "commands/WindowPresentation.h"

#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace corvane {

namespace {

// Above this many tasks the rows are built after the first paint.
constexpr qsizetype deferredFillThreshold = 2000;

// A one-pixel line between the bar and the list.
class Divider : public QWidget {
public:
    explicit Divider(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("listDivider"));
        // A fixed height with an expanding width lets the layout stretch the line across the
        // widget without giving it any vertical share.
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QColor line = palette().color(QPalette::WindowText);
        // The palette's text colour at 15% opacity, so the line shows as a faint version of the
        // text colour against the window background.
        line.setAlphaF(0.15f);
        painter.fillRect(rect(), line);
    }
};

} // namespace

// Hands the main window's presentation to the private constructor, which shares it and doesn't own
// it.
TaskViews::TaskViews(Workspace &workspace, WindowState &windowState, ActionEnvironment &environment,
                     WindowPresentation &presentation, QWidget *parent)
    : TaskViews(workspace, windowState, environment, &presentation, parent)
{
}

// Passes no presentation, so the private constructor builds one that this widget owns.
TaskViews::TaskViews(Workspace &workspace, WindowState &windowState, ActionEnvironment &environment, QWidget *parent)
    : TaskViews(workspace, windowState, environment, nullptr, parent)
{
}

// m_ownPresentation is declared before m_presentation, so it is built first and the reference can
// bind to it when no shared presentation is given.
TaskViews::TaskViews(Workspace &workspace, WindowState &windowState, ActionEnvironment &environment,
                     WindowPresentation *shared, QWidget *parent)
    : QWidget(parent), m_workspace(workspace), m_windowState(windowState), m_environment(environment),
      m_ownPresentation(shared ? nullptr : std::make_unique<WindowPresentation>(workspace, windowState)),
      m_presentation(shared ? *shared : *m_ownPresentation), m_projectID(workspace.currentOrEmpty().id),
      m_fileURL(workspace.fileURL())
{
    setObjectName(QStringLiteral("taskViews"));

    m_bar = new TaskListBar(workspace, windowState, environment, this);

    m_list = new TaskListView(this);
    m_model = new TaskListModel(this);
    // Drops come back here, so a move always goes through dropRows and its checks of project, file
    // and order.
    m_model->setDropHandler(
        [this](const QList<qsizetype> &offsets, qsizetype destination) { return dropRows(offsets, destination); });
    m_list->setTaskModel(m_model);
    // The delegate starts with the window's current highlight; later changes arrive through
    // windowStateChanged.
    m_list->rowDelegate()->setLinkedHighlight(windowState.linkedHighlight());
    m_list->setHandlers({
        .toggle = [this](TaskID id) { m_workspace.toggle(id); },
        .edit = [this](TaskID id) { m_windowState.edit(id); },
        .requestDeletion = [this](TaskID id) { actions().requestTaskDeletion(id); },
        .returnKey =
            [this] {
                // Return runs the edit command only when the executor allows keyboard use and the
                // command is enabled; false reports the key as not handled.
                LumoActions executor = actions();
                if (!executor.canUseTaskKeyboard() || !executor.isEnabled(LumoCommand::editTask))
                    return false;
                executor.run(LumoCommand::editTask);
                return true;
            },
        .spaceKey =
            [this](TaskID id) {
                // Space toggles the given task, under the same keyboard check as Return.
                if (!actions().canUseTaskKeyboard())
                    return false;
                m_workspace.toggle(id);
                return true;
            },
        .contextMenu = [this](TaskID id, const QPoint &position) { showTaskMenu(id, position); },
    });

    auto *placeholder = new EmptyState(QStringLiteral("checklist"), QString(), this);
    placeholder->setObjectName(QStringLiteral("emptyPlaceholder"));
    m_placeholder = placeholder;
    // refreshRows and appendAddedRows set the button's visibility: it shows only when the project
    // has tasks.
    m_showAllButton = placeholder->addButton(tr("Show All Tasks"));
    m_showAllButton->setObjectName(QStringLiteral("showAllTasksButton"));
    connect(m_showAllButton, &QPushButton::clicked, this, [this] { actions().run(LumoCommand::allTasks); });

    m_stack = new QStackedWidget(this);
    m_stack->addWidget(m_list);
    m_stack->addWidget(m_placeholder);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_bar);
    layout->addWidget(new Divider(this));
    layout->addWidget(m_stack, 1);

    // A large project's rows come right after the view is first painted (see showEvent).
    if (m_presentation.project().graph.tasks.size() > deferredFillThreshold)
        m_stack->setCurrentWidget(m_list);
    else
        refreshRows();

    // Connected after the first fill, so rows built in the constructor reach none of these slots.
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TaskViews::listSelectionChanged);
    connect(&m_presentation, &WindowPresentation::changed, this, &TaskViews::presentationChanged);
    connect(&windowState, &WindowState::changed, this, &TaskViews::windowStateChanged);
}

TaskViews::~TaskViews()
{
    // The children go after this body; what they signal on the way out must not reach it.
    m_presentation.disconnect(this);
    m_windowState.disconnect(this);
    m_list->selectionModel()->disconnect(this);
}

QAbstractItemView *TaskViews::listView() const
{
    return m_list;
}

LumoActions TaskViews::actions() const
{
    // Built anew on each call from the same workspace, window state, environment and presentation.
    return LumoActions(m_workspace, m_windowState, m_environment, &m_presentation);
}

void TaskViews::presentationChanged(const PresentationChange &change)
{
    // A view built for another project or file is about to be replaced.
    if (change.documentChanged && m_workspace.currentOrEmpty().id != m_projectID)
        return;
    // The in-place update is tried before the append, and a full rebuild runs only when both
    // decline. Neither fast path touches the model before it decides.
    if (!updateChangedRows(change) && !appendAddedRows(change))
        refreshRows();
}

void TaskViews::windowStateChanged(WindowState::Fields fields)
{
    // A new order rebuilds all rows, and that also shows the selection, so the selection is
    // handled alone only when the order didn't change.
    if (fields & WindowState::Field::listOrder)
        refreshRows();
    else if (fields & WindowState::Field::selection)
        showSelection();
    // Checked apart from the branches above, since the highlight can change together with either.
    // The viewport is repainted because the highlight lives in the delegate, not in the model's
    // data.
    if (fields & WindowState::Field::linkedHighlight) {
        m_list->rowDelegate()->setLinkedHighlight(m_windowState.linkedHighlight());
        m_list->viewport()->update();
    }
}

bool TaskViews::appendAddedRows(const PresentationChange &change)
{
    // Only tasks added after the last one (a quick add), in the Manual order the model shows.
    if (!change.graph || change.graph->addedTasks.isEmpty() || !change.graph->removedTasks.isEmpty() ||
        !change.graph->changedTasks.isEmpty() || change.graph->linksChanged() || change.graph->taskOrderChanged ||
        change.needsFullUpdate() || change.filterChanged)
        return false;
    const TaskListOrder order = m_windowState.listOrder();
    // m_filled must be set: before the first fill the model has no rows to extend.
    if (order != TaskListOrder::manual || m_model->order() != order || !m_filled)
        return false;
    const TaskPresentation &presentation = m_presentation.current();
    const QList<TaskItem> tasks = presentation.listTasks(order);
    const QList<TaskID> &added = change.graph->addedTasks;
    // With 5 tasks listed and 2 added, the presentation must list 7 in Manual order and the model
    // must hold 5 rows.
    const qsizetype kept = m_listedIDs.size();
    if (tasks.size() != kept + added.size() || m_model->rowCount() != kept)
        return false;
    // The listed tasks must stay in place and the tail must be exactly the added tasks, in order;
    // otherwise the change falls back to a full rebuild.
    for (qsizetype i = 0; i < tasks.size(); ++i) {
        if (tasks.at(i).id != (i < kept ? m_listedIDs.at(i) : added.at(i - kept)))
            return false;
    }
    // When the row cache can't follow the new presentation as an append, the rows are rebuilt
    // instead.
    if (!m_rowCache.followAppended(presentation))
        return false;
    QList<TaskListRow> rows;
    rows.reserve(added.size());
    for (qsizetype i = kept; i < tasks.size(); ++i)
        rows.append(m_rowCache.row(presentation, tasks.at(i)));
    m_tasks = tasks;
    // Set around the model change so that the selection signals it causes aren't written back to
    // the window state.
    m_showingSelection = true;
    m_model->appendRows(rows);
    m_showingSelection = false;
    m_listedIDs.append(added);
    showSelection();
    // An append means the project has tasks, so the placeholder takes the filter wording and the
    // Show All button appears.
    m_placeholder->setTitle(tr("No Matching Tasks"));
    m_showAllButton->setVisible(true);
    m_stack->setCurrentWidget(m_list);
    // Scrolls to the selection or highlight once the new rows exist.
    scheduleScroll();
    return true;
}

bool TaskViews::updateChangedRows(const PresentationChange &change)
{
    // Only an in-place edit of task fields, in the order the model already shows.
    if (!change.graph || change.graph->tasksAddedOrRemoved() || change.graph->linksChanged() ||
        change.graph->taskOrderChanged || change.needsFullUpdate() || change.filterChanged)
        return false;
    const TaskListOrder order = m_windowState.listOrder();
    // Limited to Manual order, and only when the model already shows that order.
    if (order != TaskListOrder::manual || m_model->order() != order)
        return false;
    const TaskPresentation &presentation = m_presentation.current();
    // Shares the presentation's list: read only through const access, which never copies it.
    QList<TaskItem> tasks = presentation.listTasks(order);
    // The same tasks must sit in the same positions as listed, checked one by one.
    if (tasks.size() != m_listedIDs.size())
        return false;
    for (qsizetype i = 0; i < tasks.size(); ++i) {
        if (tasks.at(i).id != m_listedIDs.at(i))
            return false;
    }
    // The cache reports which tasks' rows to rebuild for the edited tasks, or nothing when it
    // can't follow the change, which forces a full rebuild.
    const std::optional<QSet<TaskID>> affected = m_rowCache.follow(presentation, change.graph->changedTasks);
    if (!affected)
        return false;
    // Replaced only after every check passed, so a declined update leaves m_tasks as it was.
    m_tasks = std::move(tasks);
    const Graph &graph = presentation.graph();
    QList<TaskListRow> rows;
    rows.reserve(affected->size());
    for (TaskID id : *affected) {
        // Affected tasks the model doesn't list are skipped, and a task missing from the graph
        // gives no row either.
        if (m_model->rowOf(id) < 0)
            continue;
        if (const TaskItem *task = graph.task(id))
            rows.append(m_rowCache.row(presentation, *task));
    }
    m_showingSelection = true;
    m_model->updateRows(rows);
    m_showingSelection = false;
    return true;
}

void TaskViews::refreshRows()
{
    // Set first, so the queued fill posted by showEvent skips itself once rows exist.
    m_filled = true;
    const Project &project = m_presentation.project();
    const TaskPresentation &presentation = m_presentation.current();
    const TaskListOrder order = m_windowState.listOrder();
    // m_tasks is also the list that dropRows hands to the move.
    m_tasks = m_presentation.visibleTasks(Mode::list);

    QList<TaskID> ids;
    ids.reserve(m_tasks.size());
    for (const TaskItem &task : std::as_const(m_tasks))
        ids.append(task.id);

    m_showingSelection = true;
    // Impact data is passed only in Impact order, where rows carry a caption line.
    m_model->setRows(order, m_rowCache.rows(presentation, m_tasks, order,
                                            order == TaskListOrder::impact ? &m_presentation.impact() : nullptr));
    m_showingSelection = false;
    showSelection();

    // The wording depends on the whole project, not the filtered list; an empty project offers no
    // Show All button.
    const bool hasTasks = !project.graph.tasks.isEmpty();
    m_placeholder->setTitle(hasTasks ? tr("No Matching Tasks") : tr("No Tasks in This Project"));
    m_showAllButton->setVisible(hasTasks);
    m_stack->setCurrentWidget(m_tasks.isEmpty() ? m_placeholder : static_cast<QWidget *>(m_list));

    // Scrolls only when different tasks are listed, so a rebuild that lists the same tasks keeps
    // the scroll position.
    if (ids != m_listedIDs) {
        m_listedIDs = std::move(ids);
        scheduleScroll();
    }
}

void TaskViews::showSelection()
{
    const std::optional<TaskID> selected = m_windowState.selection();
    // -1 when nothing is selected or the selected task isn't listed, for example because the
    // filter hides it.
    const int row = selected ? m_model->rowOf(*selected) : -1;
    QItemSelectionModel *selection = m_list->selectionModel();
    m_showingSelection = true;
    // Showing the window's selection doesn't scroll; the list scrolls when other tasks are listed.
    const bool autoScroll = m_list->hasAutoScroll();
    m_list->setAutoScroll(false);
    if (row >= 0) {
        const QModelIndex index = m_model->index(row);
        // Skipped when the row is already the single selected and current index, so no redundant
        // selection signals go out.
        if (!selection->isSelected(index) || selection->selectedIndexes().size() != 1 ||
            selection->currentIndex() != index)
            selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    } else if (selection->hasSelection()) {
        selection->clearSelection();
    }
    m_list->setAutoScroll(autoScroll);
    m_showingSelection = false;
}

void TaskViews::listSelectionChanged()
{
    // Ignores changes made by this class itself, which already match the window state.
    if (m_showingSelection)
        return;
    const QModelIndexList selected = m_list->selectionModel()->selectedIndexes();
    for (const QModelIndex &index : selected) {
        const TaskListRow &row = m_model->row(index.row());
        // The first selected row that isn't a heading becomes the window's selection.
        if (!row.heading) {
            m_windowState.setSelection(row.task.id);
            return;
        }
    }
    // Nothing selected in the list. With the inspector open, a task the list doesn't show
    // (hidden by the filter, or chosen elsewhere) stays selected.
    const std::optional<TaskID> current = m_windowState.selection();
    if (!current)
        return;
    // Clears the window's selection unless the inspector is open and the selected task isn't
    // listed.
    if (!m_windowState.inspector() || m_model->rowOf(*current) >= 0)
        m_windowState.setSelection(std::nullopt);
}

void TaskViews::scheduleScroll()
{
    // After the change that listed other tasks has settled: a task added from the bar is
    // selected only after the rows that list it were built.
    if (m_scrollQueued)
        return;
    // While the queued call is pending, further requests add nothing, so several changes give one
    // scroll.
    m_scrollQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_scrollQueued = false;
            scrollToTarget();
        },
        Qt::QueuedConnection);
}

void TaskViews::scrollToTarget()
{
    if (!m_list->isVisible()) {
        // Remembered while hidden; showEvent schedules the scroll again when the list appears.
        m_scrollPending = true;
        return;
    }
    m_scrollPending = false;
    // The linked highlight takes precedence over the selection.
    const std::optional<TaskID> target =
        m_windowState.linkedHighlight() ? m_windowState.linkedHighlight() : m_windowState.selection();
    if (target)
        m_list->scrollToTask(*target);
}

void TaskViews::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Posted after the paint that showing asked for, so the window shows before it fills.
    if (!m_filled) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Checked again because a presentation or order change may have filled the rows
                // before the queued call ran.
                if (!m_filled)
                    refreshRows();
            },
            Qt::QueuedConnection);
    }
    // m_scrollPending starts true, so the first show always scrolls to the target.
    if (m_scrollPending)
        scheduleScroll();
}

bool TaskViews::dropRows(const QList<qsizetype> &offsets, qsizetype destination)
{
    // Only while this view still shows the workspace's current project and file.
    if (m_workspace.currentOrEmpty().id != m_projectID || m_workspace.fileURL() != m_fileURL)
        return false;
    // Drops only reorder in Manual order.
    if (m_model->order() != TaskListOrder::manual)
        return false;
    // The offsets refer to this copy of the listed tasks, the list as it was shown.
    const QList<TaskItem> rows = m_tasks;
    return actions().moveListRows(rows, offsets, destination);
}

void TaskViews::showTaskMenu(TaskID id, const QPoint &globalPosition)
{
    // The menu belongs to the list's selection: it is the clicked task's.
    m_list->setFocus(Qt::MouseFocusReason);
    // The focus entry runs without a task id, so it relies on the selection set here.
    m_windowState.setSelection(id);
    QMenu menu;
    fillTaskMenu(menu, this,
                 {.edit = [this, id] { m_windowState.edit(id); },
                  .focus = [this] { actions().run(LumoCommand::focusTask); },
                  .remove = [this, id] { actions().requestTaskDeletion(id); }});
    // Blocks until the menu closes; the menu lives only in this call.
    menu.exec(globalPosition);
}

} // namespace corvane
