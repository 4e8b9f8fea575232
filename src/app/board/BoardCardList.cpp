/*
 * Shows one column's cards as a vertically scrolling list that lays its cards out itself. It keeps
 * a height per row, the running sums of those heights (m_tops, one entry longer than the rows) and
 * a flag per row telling whether that height was really measured or only estimated. A relayout
 * estimates every card cheaply and measures just the cards in view, and a zero-interval timer then
 * measures the rest in short slices. Painting and scrolling measure any estimated card as it comes
 * into view while keeping the view's content in place. Mouse input selects, toggles, drags and
 * edits cards through the handler callbacks, and the accessibility methods expose the same cards
 * by task id.
 */
#include "app/board/BoardCardList.h"

#include "app/board/BoardCardDelegate.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

namespace corvane {

BoardCardList::BoardCardList(std::function<std::optional<TaskID>()> selection, QWidget *parent)
    : QAbstractScrollArea(parent), m_selection(std::move(selection))
{
    installTaskViewAccessibility<BoardCardList>();

    setObjectName(QStringLiteral("boardCards"));
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setAcceptDrops(false);
    viewport()->setAcceptDrops(false);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(16);
    m_model = new BoardCardModel(this);
    // The delegate gets the same selection callback, so painting and the list agree on which card
    // is selected.
    m_delegate = new BoardCardDelegate(this, m_selection);
    // Interval 0: measureSome runs again as soon as pending events have been processed, one time
    // slice per run.
    m_measureTimer.setInterval(0);
    connect(&m_measureTimer, &QTimer::timeout, this, &BoardCardList::measureSome);

    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        // Accessible interfaces whose tasks left the model are dropped before the layout is
        // redone.
        m_accessibleCards.dropUnless([this](TaskID id) { return m_model->rowOf(id) >= 0; });
        relayout();
    });
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int first, int last) {
        std::vector<int> added;
        // Inserted cards are measured at once when the list is laid out, and flagged as such;
        // otherwise they get height 0 until the next relayout.
        for (int row = first; row <= last; ++row)
            added.push_back(itemHeight(row));
        m_heights.insert(m_heights.begin() + first, added.begin(), added.end());
        m_measured.insert(m_measured.begin() + first, added.size(), char(m_laidOutWidth >= 0));
        // Zero placeholders go in after m_tops[first], then offsetsFrom redoes the sums from
        // first. Inserting 2 rows at 3 adds heights 3 and 4 and zero tops 4 and 5, and sumFrom(3)
        // fills in tops 4 onward.
        m_tops.insert(m_tops.begin() + first + 1, added.size(), 0);
        offsetsFrom(first);
    });
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex &, int first, int last) {
        m_heights.erase(m_heights.begin() + first, m_heights.begin() + last + 1);
        m_measured.erase(m_measured.begin() + first, m_measured.begin() + last + 1);
        // Rows after the removal shift down, so the background cursor moves back to first; rows it
        // had already measured stay flagged and are passed over quickly.
        m_measuredUpTo = qMin(m_measuredUpTo, size_t(first));
        // Tops first+1 through last+1 go, keeping m_tops[first] as the start of the row that now
        // follows. Removing rows 2–3 drops tops 3 and 4.
        m_tops.erase(m_tops.begin() + first + 1, m_tops.begin() + last + 2);
        offsetsFrom(first);
        m_accessibleCards.dropUnless([this](TaskID id) { return m_model->rowOf(id) >= 0; });
    });
    connect(m_model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                bool resized = false;
                for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
                    const int height = itemHeight(row);
                    resized = resized || height != m_heights[size_t(row)];
                    m_heights[size_t(row)] = height;
                    m_measured[size_t(row)] = char(m_laidOutWidth >= 0);
                }
                // Only a height change moves later cards; otherwise only the changed rows are
                // repainted.
                if (resized)
                    offsetsFrom(topLeft.row());
                else
                    viewport()->update(visualRect(topLeft).united(visualRect(bottomRight)));
            });
}

BoardCardList::~BoardCardList() {}

int BoardCardList::itemHeight(int row) const
{
    // Before the first layout at a real width nothing is measured; 0 keeps the sums consistent.
    if (m_laidOutWidth < 0)
        return 0;
    QStyleOptionViewItem option;
    // A default option is enough, as the delegate takes the width from the viewport.
    return m_delegate->sizeHint(option, m_model->index(row)).height();
}

void BoardCardList::relayout()
{
    const int count = m_model->rowCount();
    m_measureTimer.stop();
    m_measured.assign(size_t(count), 0);
    m_measuredUpTo = 0;
    // A hidden list keeps every height at 0 and its width at −1, which differs from any real
    // width, so showEvent lays it out.
    if (!isVisible()) {
        // Measured once shown, at the width it gets then.
        m_laidOutWidth = -1;
        m_heights.assign(size_t(count), 0);
        m_tops.assign(size_t(count) + 1, 0);
        return;
    }
    // The card at the top of the view stays there; other cards keep the offset.
    QScrollBar *bar = verticalScrollBar();
    // The top card is kept only when the old arrays still fit the row count; otherwise, as after a
    // reset that changed it, the current scroll value is only clamped to the new content.
    const bool sameRows = count > 0 && m_heights.size() == size_t(count) && m_tops.size() == size_t(count) + 1;
    const int anchor = sameRows ? rowAt(bar->value()) : -1;
    // How far into the anchor card the view starts: scrolled to 430 with the anchor's top at 400
    // gives 30.
    const int offset = sameRows ? bar->value() - m_tops[size_t(anchor)] : 0;
    m_laidOutWidth = viewport()->width();
    // Only the cards in view are measured now: a column of thousands shows at once.
    m_heights.resize(size_t(count));
    for (int row = 0; row < count; ++row)
        m_heights[size_t(row)] = m_delegate->estimatedHeight(m_model->card(row));
    m_tops.assign(size_t(count) + 1, 0);
    sumFrom(0);
    const auto scrolledTo = [&] {
        if (anchor < 0)
            return qMin(bar->value(), m_tops.back());
        // The offset is clamped into the anchor's new height: if that card now starts at 380 and
        // is 20 high, the view goes to 380 + 19 = 399.
        return m_tops[size_t(anchor)] + qBound(0, offset, m_heights[size_t(anchor)] - 1);
    };
    const int top = scrolledTo();
    const int first = rowAt(top);
    // Measuring the visible cards may change their heights, so the sums after the first visible
    // row are redone and the scroll position is worked out again from the new sums.
    if (measureArea(top, top + viewport()->height()))
        sumFrom(first);
    keepScrolledTo(scrolledTo());
    viewport()->update();
    // The remaining cards are measured in the background.
    if (count > 0)
        m_measureTimer.start();
}

int BoardCardList::rowAt(int contentY) const
{
    const auto after = std::upper_bound(m_tops.cbegin(), m_tops.cend(), contentY);
    // upper_bound finds the first top beyond contentY, so the row before it holds that y. With
    // tops 0, 50, 120, 200, y = 60 gives row 1, y = 500 is clamped to the last row, 2, and an
    // empty list gives 0. Among zero-height rows sharing a top, the last one is chosen.
    return qBound(0, int(after - m_tops.cbegin()) - 1, qMax(0, int(m_heights.size()) - 1));
}

bool BoardCardList::measureRow(int row)
{
    // Rows already measured, and every row before a layout, are left alone; returns whether the
    // height changed.
    if (m_measured[size_t(row)] || m_laidOutWidth < 0)
        return false;
    m_measured[size_t(row)] = 1;
    const int height = itemHeight(row);
    return std::exchange(m_heights[size_t(row)], height) != height;
}

bool BoardCardList::measureArea(int top, int bottom)
{
    bool changed = false;
    // Starts at the row holding top and stops after the first row whose bottom passes bottom.
    for (int row = rowAt(top); size_t(row) < m_heights.size(); ++row) {
        changed = measureRow(row) || changed;
        // The sums up to here stay right as the loop goes; the rest are redone by the caller.
        m_tops[size_t(row) + 1] = m_tops[size_t(row)] + m_heights[size_t(row)];
        if (m_tops[size_t(row) + 1] > bottom)
            break;
    }
    return changed;
}

void BoardCardList::measureSome()
{
    // A slice short enough to keep the window responsive with every column measuring.
    constexpr qint64 budgetNanoseconds = 2'000'000;
    QElapsedTimer timer;
    timer.start();
    QScrollBar *bar = verticalScrollBar();
    // The card at the top of the view and how far into it the view sits, taken before any height
    // changes.
    const int anchor = rowAt(bar->value());
    const int offset = bar->value() - m_tops[size_t(anchor)];
    int firstChanged = -1;
    while (m_measuredUpTo < m_heights.size() && timer.nsecsElapsed() < budgetNanoseconds) {
        for (const size_t end = qMin(m_heights.size(), m_measuredUpTo + 32); m_measuredUpTo < end; ++m_measuredUpTo) {
            if (measureRow(int(m_measuredUpTo)) && firstChanged < 0)
                firstChanged = int(m_measuredUpTo);
        }
    }
    // Once the cursor reaches the end the timer stops; only relayout starts it again.
    if (m_measuredUpTo >= m_heights.size())
        m_measureTimer.stop();
    if (firstChanged < 0)
        return;
    sumFrom(firstChanged);
    // A change at or above the anchor would move what is in view, so the scroll value follows the
    // anchor and the whole view is repainted; changes below it only repaint from their row down.
    if (firstChanged <= anchor) {
        keepScrolledTo(m_tops[size_t(anchor)] + qBound(0, offset, m_heights[size_t(anchor)] - 1));
        viewport()->update();
        return;
    }
    offsetsFrom(firstChanged);
}

void BoardCardList::keepScrolledTo(int contentY)
{
    // The view's content moved with the sums, not by a scroll: it is painted again, not shifted.
    m_shiftingOffsets = true;
    // The range is updated first so the new value is not clamped to the old range.
    updateScrollBar();
    verticalScrollBar()->setValue(contentY);
    m_shiftingOffsets = false;
}

void BoardCardList::sumFrom(int row)
{
    // Needs m_tops to be one entry longer than m_heights; a negative row starts from 0.
    for (size_t i = size_t(qMax(0, row)); i < m_heights.size(); ++i)
        m_tops[i + 1] = m_tops[i] + m_heights[i];
}

void BoardCardList::offsetsFrom(int row)
{
    sumFrom(row);
    updateScrollBar();
    // Only the cards from this row on moved.
    const int top = m_tops[size_t(qBound(0, row, int(m_heights.size())))] - verticalScrollBar()->value();
    viewport()->update(QRect(0, qMax(0, top), viewport()->width(), viewport()->height()));
}

void BoardCardList::updateScrollBar()
{
    // The last card keeps the same margin below it as the first has above.
    const int content = m_tops.back() + (m_heights.empty() ? 0 : BoardCardDelegate::margin);
    QScrollBar *bar = verticalScrollBar();
    bar->setPageStep(viewport()->height());
    bar->setRange(0, qMax(0, content - viewport()->height()));
}

QRect BoardCardList::visualRect(const QModelIndex &index) const
{
    if (!index.isValid() || size_t(index.row()) >= m_heights.size())
        return {};
    const int row = index.row();
    // Viewport coordinates across the full width; the height includes the card's top margin.
    return QRect(0, m_tops[size_t(row)] - verticalScrollBar()->value(), viewport()->width(), m_heights[size_t(row)]);
}

QModelIndex BoardCardList::indexAt(const QPoint &viewportPosition) const
{
    const int y = viewportPosition.y() + verticalScrollBar()->value();
    // Points above or below the content, or outside the viewport's width, hit no row.
    if (y < 0 || y >= m_tops.back() || viewportPosition.x() < 0 || viewportPosition.x() >= viewport()->width())
        return {};
    const auto after = std::upper_bound(m_tops.cbegin(), m_tops.cend(), y);
    return m_model->index(int(after - m_tops.cbegin()) - 1);
}

void BoardCardList::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const QRect exposed = event->rect();
    int scroll = verticalScrollBar()->value();
    // Cards scrolled into view are measured before they are drawn.
    if (measureArea(scroll, scroll + viewport()->height())) {
        // Rows below the first visible one moved; the same content y stays in view, and the value
        // is read again because the new range may have clamped it.
        sumFrom(rowAt(scroll));
        keepScrolledTo(scroll);
        scroll = verticalScrollBar()->value();
        // A partial repaint would leave rows outside it drawn at their old positions, so the whole
        // viewport is scheduled again.
        if (exposed != viewport()->rect())
            viewport()->update();
    }
    // The first row touching the exposed area; painting stops at the first row starting below it.
    auto row = int(std::upper_bound(m_tops.cbegin(), m_tops.cend(), exposed.top() + scroll) - m_tops.cbegin()) - 1;
    QStyleOptionViewItem option;
    option.initFrom(this);
    for (row = qMax(0, row); size_t(row) < m_heights.size(); ++row) {
        const QRect item = visualRect(m_model->index(row));
        if (item.top() > exposed.bottom())
            break;
        option.rect = item;
        m_delegate->paint(&painter, option, m_model->index(row));
    }
}

void BoardCardList::resizeEvent(QResizeEvent *event)
{
    // A width change rewraps every card and needs a relayout; a height-only change just resets the
    // scroll range and page step.
    QAbstractScrollArea::resizeEvent(event);
    // Cards wrap their text to the width.
    if (viewport()->width() != m_laidOutWidth)
        relayout();
    else
        updateScrollBar();
}

void BoardCardList::showEvent(QShowEvent *event)
{
    QAbstractScrollArea::showEvent(event);
    if (viewport()->width() != m_laidOutWidth)
        relayout();
}

void BoardCardList::scrollContentsBy(int, int dy)
{
    // This scroll came from keepScrolledTo, whose caller repaints, so the viewport is not shifted.
    if (m_shiftingOffsets)
        return;
    const int scroll = verticalScrollBar()->value();
    // m_measuring stops a nested call made during measuring from measuring again; such a call only
    // shifts the viewport.
    if (!m_measuring) {
        m_measuring = true;
        const bool changed = measureArea(scroll, scroll + viewport()->height());
        if (changed) {
            // The cards in view changed their heights: they are painted again where they are now.
            sumFrom(rowAt(scroll));
            keepScrolledTo(scroll);
            viewport()->update();
        }
        m_measuring = false;
        // After a full repaint the contents must not be shifted as well.
        if (changed)
            return;
    }
    viewport()->scroll(0, dy);
}

void BoardCardList::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    // Text metrics change with the font, so every height is estimated and measured again.
    if (event->type() == QEvent::FontChange)
        relayout();
}

std::optional<TaskID> BoardCardList::cardAt(const QPoint &viewportPosition) const
{
    const QModelIndex index = indexAt(viewportPosition);
    if (!index.isValid())
        return std::nullopt;
    // The margins around a card belong to its item but not to the card, so points there find no
    // card.
    if (!BoardCardDelegate::cardRect(visualRect(index)).contains(viewportPosition))
        return std::nullopt;
    return m_model->card(index.row()).task.id;
}

QRect BoardCardList::cardRect(TaskID id) const
{
    const int row = m_model->rowOf(id);
    if (row < 0)
        return {};
    return BoardCardDelegate::cardRect(visualRect(m_model->index(row))).toAlignedRect();
}

QRect BoardCardList::checkboxRect(TaskID id) const
{
    return summaryGeometry(id).checkbox.toAlignedRect();
}

TaskSummaryPainter::Geometry BoardCardList::summaryGeometry(TaskID id) const
{
    const int row = m_model->rowOf(id);
    if (row < 0)
        return {};
    return m_delegate->summaryGeometry(m_model->index(row));
}

QString BoardCardList::toolTipAt(const QPoint &viewportPosition) const
{
    const std::optional<TaskID> id = cardAt(viewportPosition);
    if (!id)
        return {};
    const BoardCard &shown = m_model->card(m_model->rowOf(*id));
    // A tooltip shows a long text whole, within reason.
    constexpr int lines = 16;
    constexpr qreal width = 600;
    // Only the title and the two captions get a tooltip; the note, the checkbox and empty space
    // give none.
    switch (summaryGeometry(*id).zoneAt(viewportPosition)) {
    case TaskSummaryPainter::Zone::title:
        return TaskSummaryPainter::shownText(shown.task.title, lines, width);
    case TaskSummaryPainter::Zone::waitingFor:
        return TaskSummaryPainter::shownText(shown.waitingFor, lines, width);
    case TaskSummaryPainter::Zone::requiredBy:
        return TaskSummaryPainter::shownText(shown.requiredBy, lines, width);
    case TaskSummaryPainter::Zone::none:
    case TaskSummaryPainter::Zone::checkbox:
    case TaskSummaryPainter::Zone::note:
        break;
    }
    return {};
}

bool BoardCardList::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QString text = toolTipAt(help->pos());
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, viewport());
        // Tooltip events are always consumed; an empty text hides any tooltip being shown.
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void BoardCardList::updateCard(TaskID id)
{
    const int row = m_model->rowOf(id);
    if (row >= 0)
        viewport()->update(visualRect(m_model->index(row)));
}

std::optional<TaskID> BoardCardList::checkboxAt(const QPoint &viewportPosition) const
{
    const std::optional<TaskID> id = cardAt(viewportPosition);
    if (!id)
        return std::nullopt;
    if (summaryGeometry(*id).zoneAt(viewportPosition) == TaskSummaryPainter::Zone::checkbox)
        return id;
    return std::nullopt;
}

void BoardCardList::mousePressEvent(QMouseEvent *event)
{
    const QPoint position = event->position().toPoint();
    // Any press cancels a pending drag.
    m_pressed.reset();
    if (event->button() == Qt::LeftButton) {
        // A left press on the checkbox is only recorded: the toggle waits for the release, and the
        // card is not selected.
        if (const std::optional<TaskID> id = checkboxAt(position)) {
            m_checkboxPress = id;
            event->accept();
            return;
        }
    }
    const std::optional<TaskID> id = cardAt(position);
    if (!id) {
        // Presses outside every card are ignored, so they reach the parent.
        event->ignore();
        return;
    }
    event->accept();
    // Any button on a card selects it; only the left button can start a drag.
    if (m_handlers.select)
        m_handlers.select(*id);
    if (event->button() == Qt::LeftButton) {
        m_pressed = id;
        m_pressPosition = position;
    }
}

void BoardCardList::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    // No drag comes from a checkbox press, without a pending press, or once the left button is up.
    if (m_checkboxPress || !m_pressed || !(event->buttons() & Qt::LeftButton))
        return;
    if ((event->position().toPoint() - m_pressPosition).manhattanLength() < QApplication::startDragDistance())
        return;
    // The pending press is cleared before the handler runs, so one press starts at most one drag.
    const TaskID id = *std::exchange(m_pressed, std::nullopt);
    if (m_handlers.drag)
        m_handlers.drag(id, this);
}

void BoardCardList::mouseReleaseEvent(QMouseEvent *event)
{
    m_pressed.reset();
    if (const std::optional<TaskID> pressed = std::exchange(m_checkboxPress, std::nullopt)) {
        event->accept();
        // Toggles only when released over the checkbox of the same task it was pressed on; sliding
        // off cancels it.
        if (checkboxAt(event->position().toPoint()) == pressed && m_handlers.toggle)
            m_handlers.toggle(*pressed);
        return;
    }
    event->accept();
}

void BoardCardList::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QPoint position = event->position().toPoint();
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // A second click on the checkbox toggles again.
    if (const std::optional<TaskID> id = checkboxAt(position)) {
        // Qt delivers the double click in place of a second press, so without recording it here
        // the release that follows would not toggle.
        m_checkboxPress = id;
        event->accept();
        return;
    }
    if (const std::optional<TaskID> id = cardAt(position)) {
        event->accept();
        // A double click elsewhere on the card edits it.
        if (m_handlers.edit)
            m_handlers.edit(*id);
        return;
    }
    event->ignore();
}

void BoardCardList::contextMenuEvent(QContextMenuEvent *event)
{
    const std::optional<TaskID> id = cardAt(event->pos());
    if (!id || !m_handlers.contextMenu) {
        event->ignore();
        return;
    }
    event->accept();
    m_handlers.contextMenu(*id, event->globalPos());
}

// Accessibility

int BoardCardList::accessibleCount() const
{
    return m_model->rowCount();
}

QAccessibleInterface *BoardCardList::accessibleChild(int index)
{
    if (index < 0 || index >= m_model->rowCount())
        return nullptr;
    // Children are indexed by row, but their interfaces are kept by task id so they follow their
    // task.
    return accessibleTask(m_model->card(index).task.id);
}

QAccessibleInterface *BoardCardList::accessibleChildAt(const QPoint &screenPoint)
{
    const std::optional<TaskID> id = cardAt(viewport()->mapFromGlobal(screenPoint));
    return id ? accessibleTask(*id) : nullptr;
}

QAccessibleInterface *BoardCardList::accessibleTask(TaskID id)
{
    if (m_model->rowOf(id) < 0)
        return nullptr;
    // Asks the m_accessibleCards cache for the task's interface, passing the lambda that makes a
    // new TaskItemAccessible when one is needed.
    return m_accessibleCards.get(id, [this, id] { return new TaskItemAccessible(this, this, id); });
}

int BoardCardList::indexOfTask(TaskID id) const
{
    return m_model->rowOf(id);
}

QString BoardCardList::taskTitle(TaskID id) const
{
    const int row = m_model->rowOf(id);
    return row < 0 ? QString() : m_model->card(row).task.title;
}

bool BoardCardList::taskDone(TaskID id) const
{
    const int row = m_model->rowOf(id);
    return row >= 0 && m_model->card(row).task.done;
}

QRect BoardCardList::taskScreenRect(TaskID id) const
{
    return globalRect(this, cardRect(id));
}

QRect BoardCardList::checkboxScreenRect(TaskID id) const
{
    return globalRect(this, checkboxRect(id));
}

void BoardCardList::addTaskState(TaskID id, QAccessible::State &state) const
{
    // Only the selected flag is set here.
    state.selected = isSelected(id);
}

QStringList BoardCardList::taskActionNames() const
{
    // These translated names must stay identical to the ones doTaskAction compares against.
    return {QAccessibleActionInterface::pressAction(), tr("Edit"), tr("Delete Task")};
}

void BoardCardList::doTaskAction(TaskID id, const QString &name)
{
    if (name == QAccessibleActionInterface::pressAction() && m_handlers.select)
        m_handlers.select(id);
    else if (name == tr("Edit") && m_handlers.edit)
        m_handlers.edit(id);
    else if (name == tr("Delete Task") && m_handlers.requestDeletion)
        m_handlers.requestDeletion(id);
}

void BoardCardList::toggleTask(TaskID id)
{
    if (m_handlers.toggle)
        m_handlers.toggle(id);
}

} // namespace corvane
