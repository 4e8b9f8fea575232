/*
 * Lays out, measures, paints and hit-tests the rows of a task list view, both task rows and
 * section headings. One geometry computation, from a row, the list order and a width, is shared by
 * size hints, painting, zone rectangles, hit tests and tooltips, so what is drawn and what is
 * clicked always agree. Every path first calls style(), which picks up the view's font and, when
 * it changed, refreshes the per-status label widths, drops the height cache and bumps the measure
 * counter. The event filter also bumps that counter on font changes, which makes the heights the
 * model keeps per row stale. sizeHint reads the model's per-row heights first, then a per-task
 * cache, and only then computes.
 */
#include "app/list/TaskRowDelegate.h"

#include "app/common/LinkedTaskHighlight.h"
#include "app/common/Symbols.h"
#include "app/list/TaskListModel.h"
#include "commands/LumoCommand.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QLocale>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

#include <cmath>

namespace corvane {

namespace {

// Row metrics, in device-independent pixels.
constexpr qreal verticalPadding = 6;
constexpr qreal itemSpacing = 10; // handle, summary, label
constexpr qreal handleSize = 14;
constexpr qreal highlightOutset = 6; // selection and linked highlight beyond the row
constexpr qreal highlightRadius = 6;
constexpr qreal headingTop = 10;
constexpr qreal headingBottom = 4;
// The height cache is dropped when it grows past this many entries.
constexpr qsizetype cacheLimit = 200000;
constexpr qreal symbolSpacing = TaskSummaryPainter::symbolSpacing;
constexpr int toolTipLines = 16;
constexpr qreal toolTipWidth = 600;

// The enum's value is used directly as the position in the per-status label width table.
int statusSlot(TaskStatus status)
{
    return int(status);
}

// A null pixmap draws nothing, leaving its space blank; otherwise the whole pixmap is scaled into
// the target rectangle.
void drawSymbol(QPainter *painter, const QRectF &target, const QPixmap &pixmap)
{
    if (!pixmap.isNull())
        painter->drawPixmap(target, pixmap, QRectF(pixmap.rect()));
}

QColor withAlpha(const QColor &color, qreal alpha)
{
    return TaskSummaryPainter::withAlpha(color, alpha);
}

TaskSummary summaryOf(const TaskListRow &row)
{
    return {row.task.title, row.task.done, row.task.note, row.waitingFor, row.requiredBy};
}

// Unchanged texts share their data, so this is quick for them however long they are.
bool sameText(const QString &a, const QString &b)
{
    // Equal size and the same data pointer means the same text without reading it; separate copies
    // with equal characters still match through the full comparison.
    return (a.size() == b.size() && a.constData() == b.constData()) || a == b;
}

// Two absent texts are equal; an absent and a present one never are.
bool sameText(const std::optional<QString> &a, const std::optional<QString> &b)
{
    if (!a || !b)
        return !a && !b;
    return sameText(*a, *b);
}

} // namespace

// The view is the delegate's parent, so the delegate lives no longer than the view it measures.
TaskRowDelegate::TaskRowDelegate(QAbstractItemView *view) : QStyledItemDelegate(view), m_view(view)
{
    // Told of a new font before the view lays out again, so a kept height is never read for it.
    view->installEventFilter(this);
}

// Returning false lets the font change still reach the view; the counter increment makes every
// height the model stored under the old count stale.
bool TaskRowDelegate::eventFilter(QObject *object, QEvent *event)
{
    // The view is not an editor: none of the base class's editor handling applies to it.
    if (object == m_view) {
        if (event->type() == QEvent::FontChange)
            ++m_measure;
        return false;
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

// When the base font changes, each status label's width is recomputed as icon, spacing and caption
// text advance, and the height cache is dropped, so nothing measured with the old font is reused.
const TaskSummaryPainter &TaskRowDelegate::style() const
{
    if (m_summary.setBaseFont(m_view->font())) {
        const QFontMetricsF caption(m_summary.font(TaskSummaryPainter::captionFont));
        for (TaskStatus status : allTaskStatuses)
            m_labelWidth[statusSlot(status)] =
                m_summary.metrics().icon + symbolSpacing + caption.horizontalAdvance(title(status));
        m_heights.clear();
        ++m_measure;
    }
    return m_summary;
}

// A layout width, when one is set, takes precedence over the viewport's current width.
int TaskRowDelegate::viewWidth() const
{
    return m_layoutWidth.value_or(m_view->viewport()->width());
}

// Null for another model type, an invalid index or a row past the end; the pointer refers to the
// model's own row and is valid only until its rows change.
const TaskListRow *TaskRowDelegate::rowAt(const QModelIndex &index) const
{
    const auto *model = qobject_cast<const TaskListModel *>(index.model());
    if (!model || !index.isValid() || index.row() >= model->rowCount())
        return nullptr;
    return &model->row(index.row());
}

// Heading: height is headingTop + headingLine + headingBottom, e.g. 10 + 17 + 4 = 31, with the
// label across the full width. Task: the handle takes 14 + 10 = 24 pixels on the left in manual
// order, and the status label takes its width plus spacing on the right except in status order.
// The summary then gets what is left, at least 1. For instance, a summary 20.4 high with a 16 high
// label gives ceil(12 + 20.4) = 33.
TaskRowDelegate::Geometry TaskRowDelegate::geometry(const TaskListRow &row, TaskListOrder order, qreal width) const
{
    const TaskSummaryPainter &painter = style();
    const TaskSummaryPainter::Metrics &m = painter.metrics();
    Geometry g;
    const qreal left = rowInset;
    // Keeps the span at least one pixel wide however narrow the view.
    const qreal right = qMax(left + 1, width - rowInset);

    if (row.heading) {
        g.height = headingTop + m.headingLine + headingBottom;
        g.label = QRectF(left, headingTop, right - left, m.headingLine);
        return g;
    }

    const bool manual = order == TaskListOrder::manual;
    const bool showLabel = order != TaskListOrder::status;
    qreal x = left;
    const qreal handleX = x;
    if (manual)
        x += handleSize + itemSpacing;
    qreal labelWidth = 0;
    qreal summaryRight = right;
    if (showLabel) {
        labelWidth = m_labelWidth[statusSlot(row.status)];
        summaryRight = right - labelWidth - itemSpacing;
    }
    // The width passed decides how the summary wraps, and so the row's height.
    const TaskSummaryPainter::Geometry summary = painter.layout(summaryOf(row), qMax<qreal>(1, summaryRight - x));
    const qreal labelHeight = qMax<qreal>(m.captionLine, m.icon);
    const bool showImpact = order == TaskListOrder::impact && !row.impact.isEmpty();
    const qreal summaryBlock =
        summary.height + (showImpact ? TaskSummaryPainter::lineSpacing + qreal(m.captionLine) : 0);
    qreal content = summaryBlock;
    if (manual)
        content = qMax(content, handleSize);
    if (showLabel)
        content = qMax(content, labelHeight);
    // Rounded up so rows take whole pixels and no content is cut off.
    g.height = std::ceil(2 * verticalPadding + content);
    // Centres the summary block vertically when the handle or label is taller than it.
    const qreal summaryTop = verticalPadding + (content - summaryBlock) / 2;
    g.summary = summary.translated(QPointF(x, summaryTop));
    if (showImpact) {
        // Under the summary, in line with the title past the checkbox.
        const qreal textX = g.summary.title.left();
        g.impact = QRectF(textX, summaryTop + summary.height + TaskSummaryPainter::lineSpacing,
                          qMax<qreal>(1, summaryRight - textX), m.captionLine);
    }
    if (manual)
        g.handle = QRectF(handleX, std::round(verticalPadding + (content - handleSize) / 2), handleSize, handleSize);
    if (showLabel)
        g.label = QRectF(right - labelWidth, verticalPadding + (content - labelHeight) / 2, labelWidth, labelHeight);
    return g;
}

// An empty geometry for rows that can't be read; otherwise uses the model's current order and the
// width a layout would use.
TaskRowDelegate::Geometry TaskRowDelegate::geometry(const QModelIndex &index) const
{
    const TaskListRow *row = rowAt(index);
    if (!row)
        return {};
    const auto *model = static_cast<const TaskListModel *>(index.model());
    return geometry(*row, model->order(), viewWidth());
}

// Two caches are tried before computing. The model's per-row height is checked first, keyed by
// row, width and measure count. Then the delegate's per-task entry is checked, keyed by task and
// order and checked against width, status and every text. Whatever is computed or found is stored
// back in the model for the row.
QSize TaskRowDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const TaskListModel *>(index.model());
    if (!model || !index.isValid() || index.row() >= model->rowCount())
        return {};
    const int width = viewWidth();
    // Laying out a long list asks for every row's height: the look-up must not touch the rows,
    // nor the fonts, whose changes the event filter counts.
    if (const std::optional<int> known = model->measuredHeight(index.row(), width, m_measure))
        return QSize(width, *known);
    // Called for its side effect: a font change clears the task cache before it is read below and
    // updates the count the stored heights are keyed by.
    style();
    const TaskListRow *row = &model->row(index.row());
    const TaskListOrder order = model->order();
    // Headings are kept only in the model's per-row store, since the task cache is keyed by task.
    if (row->heading) {
        const int height = int(geometry(*row, order, width).height);
        model->setMeasuredHeight(index.row(), width, m_measure, height);
        return QSize(width, height);
    }
    // Another order lists the same tasks in new rows: a task measured before at this width with
    // the same texts is not measured again.
    const std::pair<TaskID, int> key{row->task.id, int(order)};
    const auto found = m_heights.constFind(key);
    if (found != m_heights.cend() && found->width == width && found->status == row->status &&
        sameText(found->title, row->task.title) && sameText(found->note, row->task.note) &&
        sameText(found->waitingFor, row->waitingFor) && sameText(found->requiredBy, row->requiredBy) &&
        sameText(found->impact, row->impact)) {
        model->setMeasuredHeight(index.row(), width, m_measure, found->height);
        return QSize(width, found->height);
    }
    // The whole cache is dropped at once rather than trimmed.
    if (m_heights.size() > cacheLimit)
        m_heights.clear();
    const int height = int(geometry(*row, order, width).height);
    m_heights.insert(key, {width, row->status, row->task.title, row->task.note, row->waitingFor, row->requiredBy,
                           row->impact, height});
    model->setMeasuredHeight(index.row(), width, m_measure, height);
    return QSize(width, height);
}

// The smaller of a heading's height and a one-line task row without handle or label, e.g. min(10 +
// 17 + 4, 12 + 18) = 30.
int TaskRowDelegate::shortestRowHeight() const
{
    const TaskSummaryPainter::Metrics &m = style().metrics();
    return int(qMin(headingTop + m.headingLine + headingBottom, 2 * verticalPadding + m.titleLine));
}

void TaskRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const TaskListRow *row = rowAt(index);
    if (!row)
        return;
    // Geometry is in row-local coordinates, hence the translation; save and restore return the
    // painter unchanged for the next row.
    painter->save();
    painter->translate(option.rect.topLeft());
    if (row->heading)
        paintHeading(painter, option, *row);
    else
        paintRow(painter, option, index, *row);
    painter->restore();
}

void TaskRowDelegate::paintRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index,
                               const TaskListRow &row) const
{
    const TaskSummaryPainter &summary = style();
    const TaskSummaryPainter::Metrics &m = summary.metrics();
    const auto *model = static_cast<const TaskListModel *>(index.model());
    const qreal width = viewWidth();
    const Geometry g = geometry(row, model->order(), width);
    const QPalette &palette = option.palette;
    // A disabled view takes the Disabled group whether or not its window is active.
    const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (option.state & QStyle::State_Active) ? QPalette::Active
                                                                               : QPalette::Inactive;
    const bool selected = option.state & QStyle::State_Selected;
    const bool linked = m_linkedHighlight == row.task.id;
    // Symbols are rendered at the painting device's pixel ratio, or the application's when the
    // painter has no device.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : qApp->devicePixelRatio();

    // The separator runs under the row, from its leading edge, except next to a highlighted row
    // and above a section heading.
    const QModelIndex next = index.siblingAtRow(index.row() + 1);
    // The line is drawn at the bottom pixel of this row, so it is skipped when either row next to
    // it has a highlight or the next row is a heading.
    if (next.isValid() && !model->row(next.row()).heading && !selected && !linked) {
        const QItemSelectionModel *selection = m_view->selectionModel();
        const bool nextHighlighted = (selection && selection->isSelected(next)) ||
                                     (m_linkedHighlight && model->row(next.row()).task.id == *m_linkedHighlight);
        if (!nextHighlighted)
            painter->fillRect(QRectF(rowInset, g.height - 1, width - 2 * rowInset, 1),
                              withAlpha(palette.color(group, QPalette::Text), 0.1));
    }

    painter->setRenderHint(QPainter::Antialiasing);
    // The band reaches highlightOutset past the row inset on each side and leaves one pixel free
    // at the top and bottom.
    const QRectF band(rowInset - highlightOutset, 1, width - 2 * (rowInset - highlightOutset), g.height - 2);
    // The linked highlight is painted first, so a selection fill covers it on a row that is both.
    if (linked)
        LinkedTaskHighlight{highlightRadius}.paint(*painter, band, palette);
    if (selected) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(palette.color(group, QPalette::Highlight));
        painter->drawRoundedRect(band, highlightRadius, highlightRadius);
    }
    // The keyboard focus: a frame around the current row while the list has focus.
    if (option.state & QStyle::State_HasFocus && m_view && m_view->hasFocus()) {
        const QColor ring = palette.color(group, selected ? QPalette::HighlightedText : QPalette::Highlight);
        painter->setPen(QPen(ring, 2));
        painter->setBrush(Qt::NoBrush);
        // Inset by 1.5 so the 2-pixel pen stays inside the band; the radius shrinks by one to
        // follow it.
        painter->drawRoundedRect(band.adjusted(1.5, 1.5, -1.5, -1.5), highlightRadius - 1, highlightRadius - 1);
    }

    const QColor primary = palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
    const QColor tertiary = withAlpha(primary, selected ? 0.6 : 0.38);

    // Geometry leaves the handle empty outside manual order, so only manual order draws it.
    if (!g.handle.isEmpty())
        drawSymbol(painter, g.handle, summary.symbol(u"line.3.horizontal", tertiary, int(handleSize), ratio));

    summary.paint(painter, summaryOf(row), g.summary, palette, group, selected);

    if (!g.impact.isEmpty()) {
        painter->setPen(withAlpha(primary, selected ? 0.85 : 0.6));
        painter->save();
        // The clip keeps a long impact line within its rectangle, which ends where the summary
        // ends; restore drops the clip before the label.
        painter->setClipRect(g.impact);
        summary.drawLine(painter, TaskSummaryPainter::captionFont, row.impact, g.impact.topLeft());
        painter->restore();
    }

    if (!g.label.isEmpty()) {
        const StatusStyle status = statusStyle(row.status);
        // On a selected row the label takes the selected text colour instead of its status colour.
        const QColor color = selected ? primary : namedColor(status.color, palette);
        const QRectF icon(g.label.left(), g.label.center().y() - m.icon / 2.0, m.icon, m.icon);
        drawSymbol(painter, icon, summary.symbol(status.symbol, color, m.icon, ratio));
        painter->setPen(color);
        const qreal top = g.label.center().y() - m.captionLine / 2.0;
        summary.drawLine(painter, TaskSummaryPainter::captionFont, title(row.status),
                         QPointF(icon.right() + symbolSpacing, top));
    }
}

void TaskRowDelegate::paintHeading(QPainter *painter, const QStyleOptionViewItem &option, const TaskListRow &row) const
{
    const TaskSummaryPainter &summary = style();
    // The order passed makes no difference here: the heading branch of geometry returns before
    // reading it.
    const Geometry g = geometry(row, TaskListOrder::status, viewWidth());
    const QPalette &palette = option.palette;
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : qApp->devicePixelRatio();
    painter->setRenderHint(QPainter::Antialiasing);

    const StatusStyle status = statusStyle(row.status);
    const QColor color = namedColor(status.color, palette);
    // The heading icon is sized to the heading font's line height, rounded to whole pixels.
    const qreal iconSize = std::round(QFontMetricsF(summary.font(TaskSummaryPainter::headingFont)).height());
    const QRectF icon(g.label.left(), g.label.center().y() - iconSize / 2, iconSize, iconSize);
    drawSymbol(painter, icon, summary.symbol(status.symbol, color, int(iconSize), ratio));
    painter->setPen(color);
    summary.drawLine(painter, TaskSummaryPainter::headingFont, title(row.status),
                     QPointF(icon.right() + symbolSpacing, g.label.top()));

    // The count is written with the locale's digits and right-aligned by measuring its advance.
    const QString count = QLocale().toString(qint64(row.count));
    painter->setPen(withAlpha(palette.color(QPalette::Text), 0.62));
    summary.drawLine(painter, TaskSummaryPainter::countFont, count,
                     QPointF(g.label.right() - summary.advance(TaskSummaryPainter::countFont, count), g.label.top()));
}

// Returned in viewport coordinates by offsetting with the row's visual rectangle; a zone the row
// doesn't have gives an empty rectangle, and toAlignedRect rounds outward.
QRect TaskRowDelegate::zoneRect(const QModelIndex &index, Zone zone) const
{
    const Geometry g = geometry(index);
    QRectF rect;
    switch (zone) {
    case Zone::none:
        break;
    case Zone::handle:
        rect = g.handle;
        break;
    case Zone::checkbox:
        rect = g.summary.checkbox;
        break;
    case Zone::title:
        rect = g.summary.title;
        break;
    case Zone::note:
        rect = g.summary.note;
        break;
    case Zone::waitingFor:
        rect = g.summary.waitingFor;
        break;
    case Zone::requiredBy:
        rect = g.summary.requiredBy;
        break;
    case Zone::label:
        rect = g.label;
        break;
    }
    if (rect.isEmpty())
        return {};
    return rect.translated(m_view->visualRect(index).topLeft()).toAlignedRect();
}

// Headings have no zones. Summary zones are tested first, so they win over the handle or label
// where they overlap, then the handle, then the label.
TaskRowDelegate::Zone TaskRowDelegate::zoneAt(const QModelIndex &index, const QPoint &viewportPosition) const
{
    const TaskListRow *row = rowAt(index);
    if (!row || row->heading)
        return Zone::none;
    const Geometry g = geometry(index);
    const QPointF local = QPointF(viewportPosition - m_view->visualRect(index).topLeft());
    switch (g.summary.zoneAt(local)) {
    case TaskSummaryPainter::Zone::checkbox:
        return Zone::checkbox;
    case TaskSummaryPainter::Zone::title:
        return Zone::title;
    case TaskSummaryPainter::Zone::note:
        return Zone::note;
    case TaskSummaryPainter::Zone::waitingFor:
        return Zone::waitingFor;
    case TaskSummaryPainter::Zone::requiredBy:
        return Zone::requiredBy;
    case TaskSummaryPainter::Zone::none:
        break;
    }
    if (!g.handle.isEmpty() && g.handle.contains(local))
        return Zone::handle;
    if (!g.label.isEmpty() && g.label.contains(local))
        return Zone::label;
    return Zone::none;
}

// The handle explains reordering with the move shortcuts; title, waiting-for and required-by texts
// are passed with a limit of 16 lines at 600 pixels wide.
QString TaskRowDelegate::toolTip(const QModelIndex &index, Zone zone) const
{
    const TaskListRow *row = rowAt(index);
    if (!row || row->heading)
        return {};
    switch (zone) {
    case Zone::handle:
        return tr("Drag to reorder or use %1 and %2")
            .arg(shortcutText(LumoCommand::moveUp), shortcutText(LumoCommand::moveDown));
    // A tooltip shows a long text whole, within reason.
    case Zone::title:
        return TaskSummaryPainter::shownText(row->task.title, toolTipLines, toolTipWidth);
    case Zone::waitingFor:
        return TaskSummaryPainter::shownText(row->waitingFor, toolTipLines, toolTipWidth);
    case Zone::requiredBy:
        return TaskSummaryPainter::shownText(row->requiredBy, toolTipLines, toolTipWidth);
    case Zone::none:
    case Zone::checkbox:
    case Zone::note:
    case Zone::label:
        break;
    }
    return {};
}

// Only tooltip events are handled here. With no text, any tooltip shown is hidden and the event is
// ignored, but true keeps the base class from showing one. With text, the zone's rectangle is
// passed so the tip closes once the pointer leaves that zone.
bool TaskRowDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                const QModelIndex &index)
{
    if (!event || event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const Zone zone = zoneAt(index, event->pos());
    const QString text = toolTip(index, zone);
    if (text.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    QToolTip::showText(event->globalPos(), text, view->viewport(), zoneRect(index, zone));
    return true;
}

// Paints the row as selected onto a transparent pixmap sized in physical pixels. The ratio set on
// it keeps painting in logical coordinates; a row with no visual size gives a null pixmap.
QPixmap TaskRowDelegate::rowPixmap(const QModelIndex &index, qreal devicePixelRatio) const
{
    const QSize size = m_view->visualRect(index).size();
    if (size.isEmpty())
        return {};
    QPixmap pixmap(size * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QStyleOptionViewItem option;
    option.initFrom(m_view);
    option.rect = QRect(QPoint(0, 0), size);
    option.state |= QStyle::State_Selected;
    paint(&painter, option, index);
    return pixmap;
}

} // namespace corvane
