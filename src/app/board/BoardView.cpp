/*
 * Builds the board as a sideways-scrolling row of status columns with the drag hint floating above
 * it, and keeps each column's cards in step with the window's presentation. refreshAll rebuilds
 * every column's cards from the presentation's graph and neighbour links; presentationChanged
 * chooses between that and placeCard for just the tasks an in-place edit or link change touched.
 * buildColumns keeps or creates columns when progress tracking is switched and gives each card
 * list its handlers. A selection change repaints only the previously and newly selected cards.
 */
#include "app/board/BoardView.h"

#include "app/board/BoardCardDelegate.h"
#include "app/board/BoardCardList.h"
#include "app/board/BoardColumn.h"
#include "app/common/Symbols.h"
#include "commands/LumoActions.h"
#include "commands/WindowPresentation.h"
#include "workspace/Workspace.h"

#include <QDrag>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTextLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace corvane {

namespace {

// Board metrics, in device-independent pixels.
constexpr int boardMargin = 16;
constexpr int columnSpacing = 14;

} // namespace

// Board order: Blocked, Ready, In Progress only with tracking, then Done.
QList<TaskStatus> BoardView::columnStatuses(bool progressEnabled)
{
    QList<TaskStatus> statuses{TaskStatus::blocked, TaskStatus::ready};
    if (progressEnabled)
        statuses.append(TaskStatus::inProgress);
    statuses.append(TaskStatus::done);
    return statuses;
}

BoardView::BoardView(Workspace &workspace, WindowState &windowState, ActionEnvironment &environment,
                     WindowPresentation &presentation, QWidget *parent)
    : QWidget(parent), m_workspace(workspace), m_windowState(windowState), m_environment(environment),
      m_presentation(presentation)
{
    setObjectName(QStringLiteral("boardView"));
    setAccessibleName(tr("Board"));
    setFocusPolicy(Qt::StrongFocus);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("boardScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The board scrolls sideways only; a resizable widget lets the row fill the viewport's height.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->viewport()->setAutoFillBackground(false);
    // Created without a parent; setWidget hands it to the scroll area, which takes ownership.
    m_row = new QWidget;
    m_row->setObjectName(QStringLiteral("boardColumns"));
    m_row->setAutoFillBackground(false);
    auto *row = new QHBoxLayout(m_row);
    row->setContentsMargins(boardMargin, boardMargin, boardMargin, boardMargin);
    row->setSpacing(columnSpacing);
    m_scroll->setWidget(m_row);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);

    // Created after the scroll area, so as a later child it stacks above the columns.
    m_hintView = new BoardDragHint(this);
    m_hintTimer.setSingleShot(true);
    m_hintTimer.setInterval(defaultHintDuration);
    connect(&m_hintTimer, &QTimer::timeout, this, &BoardView::hintTimedOut);

    // Tracking and the shown selection are read before the first build so the columns and the
    // selected card match from the start.
    m_progressEnabled = m_presentation.current().progressEnabled();
    m_shownSelection = m_windowState.selection();
    buildColumns();
    refreshAll();

    // Connected only after the first refresh, so the initial build runs once.
    connect(&m_presentation, &WindowPresentation::changed, this, &BoardView::presentationChanged);
    connect(&m_windowState, &WindowState::changed, this, &BoardView::windowStateChanged);
}

BoardView::~BoardView()
{
    // Disconnected here so no change notification reaches this view while its children are being
    // destroyed, before QObject's own disconnection runs.
    m_presentation.disconnect(this);
    m_windowState.disconnect(this);
}

LumoActions BoardView::actions() const
{
    return LumoActions(m_workspace, m_windowState, m_environment);
}

BoardColumn *BoardView::column(TaskStatus status) const
{
    for (BoardColumn *candidate : m_columns) {
        if (candidate->status() == status)
            return candidate;
    }
    return nullptr;
}

void BoardView::buildColumns()
{
    // Only In Progress comes and goes with tracking; the other columns stay, with their places.
    const QList<TaskStatus> statuses = columnStatuses(m_progressEnabled);
    // std::exchange empties m_columns while walking the old list; kept columns go back in and the
    // others are deleted, which also takes them out of the layout, and by columnStatuses only In
    // Progress can be dropped.
    for (BoardColumn *existing : std::exchange(m_columns, {})) {
        if (statuses.contains(existing->status()))
            m_columns.append(existing);
        else
            delete existing;
    }
    auto *row = static_cast<QHBoxLayout *>(m_row->layout());
    const auto selection = [this] { return m_windowState.selection(); };
    QList<BoardColumn *> columns;
    // Walks the wanted order; the count of columns placed so far is the layout index, e.g. with
    // tracking turned on a new In Progress column goes in at index 2, between Ready and Done.
    for (TaskStatus status : statuses) {
        BoardColumn *column = nullptr;
        for (BoardColumn *existing : std::as_const(m_columns)) {
            if (existing->status() == status)
                column = existing;
        }
        if (column) {
            column->setProgressEnabled(m_progressEnabled);
        } else {
            column = new BoardColumn(this, status, m_progressEnabled, selection, m_row);
            // Stretch 1 gives every column an equal share of spare width.
            row->insertWidget(int(columns.size()), column, 1);
        }
        // Every column, kept or new, gets fresh handlers, because whether cards can be dragged
        // follows the current tracking state.
        BoardCardList::Handlers handlers{
            .select =
                [this](TaskID id) {
                    m_windowState.setSelection(id);
                    // A clicked card also gives the board keyboard focus, so Return then edits the
                    // selected task.
                    setFocus(Qt::MouseFocusReason);
                },
            .toggle = [this](TaskID id) { m_workspace.toggle(id); },
            .edit = [this](TaskID id) { m_windowState.edit(id); },
            .requestDeletion = [this](TaskID id) { actions().requestTaskDeletion(id); },
            .contextMenu = [this](TaskID id, const QPoint &position) { showTaskMenu(id, position); },
            .drag = nullptr,
        };
        if (m_progressEnabled)
            handlers.drag = [this](TaskID id, BoardCardList *source) { dragCard(id, source); };
        column->cardList()->setHandlers(std::move(handlers));
        columns.append(column);
    }
    m_columns = columns;
}

// position indexes m_graph.tasks; the status comes from the presentation and the waiting-for and
// required-by lines from the neighbours at that position.
BoardCard BoardView::makeCard(qsizetype position) const
{
    BoardCard card;
    card.task = m_graph.tasks[position];
    card.status = m_presentation.current().status(card.task);
    const TaskRelationLines lines = m_neighbours->lines(position, m_graph.tasks);
    card.waitingFor = lines.waitingFor;
    card.requiredBy = lines.requiredBy;
    return card;
}

void BoardView::refreshAll()
{
    const TaskPresentation &presentation = m_presentation.current();
    m_graph = presentation.graph();
    m_neighbours = presentation.neighbours();
    QHash<TaskStatus, QList<BoardCard>> cards;
    // Groups matching tasks by status in task-list order, so each column's cards follow the list.
    for (qsizetype i = 0; i < m_graph.tasks.size(); ++i) {
        const TaskItem &task = m_graph.tasks[i];
        // Only the first task with an id counts.
        if (m_neighbours->index().indexOf(task.id) != i || !presentation.matches(task.id))
            continue;
        BoardCard card = makeCard(i);
        cards[card.status].append(std::move(card));
    }
    for (BoardColumn *column : std::as_const(m_columns)) {
        // value() yields an empty list for a status with no tasks, which empties that column.
        column->cardModel()->setCards(cards.value(column->status()));
        column->cardsChanged();
    }
    updateOutlines();
    updateHint();
}

void BoardView::placeCard(TaskID id)
{
    // An id missing from the current index leaves the board as it is.
    const qsizetype position = m_neighbours->index().indexOf(id);
    if (position < 0)
        return;
    const BoardCard card = makeCard(position);
    // Null when the filter hides the task; the card is then only removed.
    BoardColumn *target = m_presentation.current().matches(id) ? column(card.status) : nullptr;
    // A card already in the target column is replaced in place and nothing else is done; a card in
    // any other column is removed, since its status changed.
    for (BoardColumn *candidate : std::as_const(m_columns)) {
        const int row = candidate->cardModel()->rowOf(id);
        if (row < 0)
            continue;
        if (candidate == target) {
            candidate->cardModel()->replace(row, card);
            return;
        }
        candidate->cardModel()->remove(row);
        candidate->cardsChanged();
    }
    if (!target)
        return;
    // Cards keep the order of the task list.
    const QList<BoardCard> &shown = target->cardModel()->cards();
    // The first card whose task comes at or after this one in the task list, e.g. cards at
    // positions 1, 4 and 9 and a task at 6 give row 2; this relies on every column staying in list
    // order, which refreshAll and this insertion both keep.
    const auto at = std::lower_bound(shown.cbegin(), shown.cend(), position, [this](const BoardCard &c, qsizetype p) {
        return m_neighbours->index().indexOf(c.task.id) < p;
    });
    target->cardModel()->insert(int(at - shown.cbegin()), card);
    target->cardsChanged();
}

void BoardView::presentationChanged(const PresentationChange &change)
{
    // A new document or a tracking switch makes any drag under way meaningless.
    if (change.documentChanged || change.progressChanged)
        clearDrag();
    // Columns are rebuilt only when tracking really differs from what they were built with.
    if (change.progressChanged && m_presentation.current().progressEnabled() != m_progressEnabled) {
        m_progressEnabled = m_presentation.current().progressEnabled();
        buildColumns();
    }
    if (change.needsFullUpdate() || change.filterChanged) {
        refreshAll();
        return;
    }
    // No diff, or an empty one: no card can have changed.
    if (!change.graph || change.graph->isEmpty())
        return;
    const GraphDiff &diff = *change.graph;
    // Added, removed or reordered tasks shift positions, which the cards' order and placeCard rely
    // on, so everything is rebuilt.
    if (diff.tasksAddedOrRemoved() || diff.taskOrderChanged) {
        refreshAll();
        return;
    }
    // Only tasks changed in place, or links: redo the cards whose status or lines may differ.
    m_graph = m_presentation.current().graph();
    if (diff.linksChanged())
        m_neighbours = m_presentation.current().neighbours();
    QSet<TaskID> ids;
    for (TaskID id : diff.changedTasks) {
        ids.insert(id);
        // A title or a done mark shows in the neighbours' lines, a done mark in their status.
        const qsizetype position = m_neighbours->index().indexOf(id);
        if (position < 0)
            continue;
        // Neighbour positions are turned back into ids through the fresh graph.
        for (qsizetype neighbour : m_neighbours->prerequisites(position))
            ids.insert(m_graph.tasks[neighbour].id);
        for (qsizetype neighbour : m_neighbours->dependents(position))
            ids.insert(m_graph.tasks[neighbour].id);
    }
    // Both ends of each added or removed link change their relation lines; the set keeps each id
    // once, so each card is placed once.
    for (const QList<Dependency> *links : {&diff.addedLinks, &diff.removedLinks}) {
        for (const Dependency &link : *links) {
            ids.insert(link.from);
            ids.insert(link.to);
        }
    }
    for (TaskID id : std::as_const(ids))
        placeCard(id);
    // A moved card can change whether a column is a drop target and what the hint says.
    updateOutlines();
    updateHint();
}

void BoardView::windowStateChanged(WindowState::Fields fields)
{
    if (!(fields & WindowState::Field::selection))
        return;
    // Swaps in the new selection and repaints both the old and the new card; an empty selection or
    // a task with no card on the board is skipped.
    const std::optional<TaskID> previous = std::exchange(m_shownSelection, m_windowState.selection());
    for (const std::optional<TaskID> &id : {previous, m_shownSelection}) {
        if (!id)
            continue;
        if (BoardCardList *list = listOf(*id))
            list->updateCard(*id);
    }
}

BoardCardList *BoardView::listOf(TaskID id) const
{
    // The first column whose model holds the task's card.
    for (BoardColumn *candidate : m_columns) {
        if (candidate->cardModel()->rowOf(id) >= 0)
            return candidate->cardList();
    }
    return nullptr;
}

} // namespace corvane
