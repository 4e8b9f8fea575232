/*
 * Paints each board card and measures its height, keeping measured heights per task so repeated
 * size queries are cheap. sizeHint and estimatedHeight share the height cache. estimatedHeight
 * returns a cached measurement when one still matches and otherwise adds up one line per shown
 * text, while sizeHint lays the summary out at the viewport's width and stores the result. paint
 * draws the card body through paintCard and then the summary, and cardPixmap reuses paint to
 * render a single card for a drag. Heights and painting all go through painter(), which empties
 * the cache when setBaseFont reports a change.
 */
#include "app/board/BoardCardDelegate.h"

#include "app/board/BoardCardList.h"
#include "app/common/CardShadow.h"

#include <QImage>
#include <QPainter>

#include <cmath>
#include <vector>

namespace corvane {

namespace {

// The card's shadow: black at 6%, blurred 3 pixels, 2 pixels down.
constexpr int shadowBlur = 3;
// The nine-slice shadow reaches this far beyond each card edge.
constexpr int shadowPad = 2 * shadowBlur;
constexpr qreal shadowOpacity = 0.06;
constexpr qreal shadowOffset = 2;
constexpr qreal barWidth = 4;
// Number of entries the height cache may hold before it is emptied whole.
constexpr qsizetype heightCacheLimit = 200000;

// Unchanged texts share their data, so this is quick for them however long they are.
bool sameText(const QString &a, const QString &b)
{
    // Equal size and the same data pointer mean shared, unchanged text; otherwise a full
    // comparison decides.
    return (a.size() == b.size() && a.constData() == b.constData()) || a == b;
}

bool sameText(const std::optional<QString> &a, const std::optional<QString> &b)
{
    // Two absent texts match; one absent and one present never do.
    if (!a || !b)
        return !a && !b;
    return sameText(*a, *b);
}

} // namespace

BoardCardDelegate::BoardCardDelegate(BoardCardList *view, std::function<std::optional<TaskID>()> selection)
    : QStyledItemDelegate(view), m_view(view), m_selection(std::move(selection))
{
}

const TaskSummaryPainter &BoardCardDelegate::painter() const
{
    // When setBaseFont reports true, every cached height is dropped, since each one was laid out
    // by this painter.
    if (m_summary.setBaseFont(m_view->font()))
        m_heights.clear();
    return m_summary;
}

qreal BoardCardDelegate::contentWidth(int itemWidth) const
{
    // Width for the summary text: the item less the card's side insets (10 + 7) and the padding on
    // both sides (2 × 14). A 300-pixel item gives 300 − 17 − 28 = 255, and the result never drops
    // below 1.
    return qMax<qreal>(1, itemWidth - (2 * margin - trailingClearance) - 2 * padding);
}

QRectF BoardCardDelegate::cardRect(const QRect &itemRect)
{
    // The card gets the margin on top and at the leading edge, margin minus the clearance at the
    // trailing edge, and nothing at the bottom, where the next item's top margin separates them.
    // Item (0, 0, 300, 100) gives card (10, 10, 283, 90).
    return QRectF(itemRect).adjusted(margin, margin, -(margin - trailingClearance), 0);
}

QSize BoardCardDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const auto *model = static_cast<const BoardCardModel *>(index.model());
    // Rows past the model's end get an empty size.
    if (index.row() >= model->rowCount())
        return {};
    const BoardCard &shown = model->card(index.row());
    // The width comes from the viewport, not the option, so callers may pass a default option.
    const int width = m_view->viewport()->width();
    const TaskSummaryPainter &summaryPainter = painter();
    // A card measured before at this width with the same texts is not measured again.
    if (const Height *found = measured(shown, width))
        return QSize(width, found->height);
    // Over its limit the cache is emptied whole rather than trimmed.
    if (m_heights.size() > heightCacheLimit)
        m_heights.clear();
    const TaskSummary summary = shown.summary();
    const TaskSummaryPainter::Geometry geometry = summaryPainter.layout(summary, contentWidth(width));
    // Text height rounded up, plus padding above and below and one margin for the gap above the
    // card.
    const int height = int(std::ceil(geometry.height)) + 2 * padding + margin;
    m_heights.insert(shown.task.id, {width, summary, height});
    return QSize(width, height);
}

const BoardCardDelegate::Height *BoardCardDelegate::measured(const BoardCard &shown, int width) const
{
    const auto found = m_heights.constFind(shown.task.id);
    // A cached height counts only while the width, the done flag and all four texts still match
    // the snapshot taken when it was measured.
    if (found != m_heights.cend() && found->width == width && found->summary.done == shown.task.done &&
        sameText(found->summary.title, shown.task.title) && sameText(found->summary.note, shown.task.note) &&
        sameText(found->summary.waitingFor, shown.waitingFor) && sameText(found->summary.requiredBy, shown.requiredBy))
        return &*found;
    return nullptr;
}

int BoardCardDelegate::estimatedHeight(const BoardCard &shown) const
{
    const TaskSummaryPainter::Metrics &m = painter().metrics();
    if (const Height *found = measured(shown, m_view->viewport()->width()))
        return found->height;
    // The same sums as the summary's layout, one line per text shown.
    constexpr qreal spacing = TaskSummaryPainter::lineSpacing;
    qreal column = m.titleLine;
    if (shown.task.note && !shown.task.note->isEmpty())
        column += spacing + m.noteLine;
    // The waiting-for line appears only on tasks not done.
    if (!shown.task.done && !shown.waitingFor.isEmpty())
        column += spacing + m.captionLine;
    if (!shown.requiredBy.isEmpty())
        column += spacing + m.captionLine;
    // The checkbox is centred on the title line. When it is taller, the offset goes negative and
    // the text column moves down by that much: a 20-pixel title line and a 24-pixel checkbox give
    // offset −2, column top 2 and a height of at least 24.
    const qreal checkboxOffset = (m.titleLine - m.checkbox) / 2.0;
    const qreal columnTop = qMax<qreal>(0, -checkboxOffset);
    const qreal height = qMax(columnTop + column, columnTop + checkboxOffset + m.checkbox);
    return int(std::ceil(height)) + 2 * padding + margin;
}

TaskSummaryPainter::Geometry BoardCardDelegate::summaryGeometry(const QModelIndex &index) const
{
    const auto *model = qobject_cast<const BoardCardModel *>(index.model());
    if (!model || !index.isValid())
        return {};
    const QRect item = m_view->visualRect(index);
    const QRectF card = cardRect(item);
    // Laid out in card-local coordinates, then moved to the card's content origin in viewport
    // coordinates.
    return painter()
        .layout(model->card(index.row()).summary(), contentWidth(item.width()))
        .translated(card.topLeft() + QPointF(padding, padding));
}

const QPixmap &BoardCardDelegate::shadow() const
{
    // Built on first use and kept from then on; nothing here rebuilds it.
    if (m_shadow.isNull())
        m_shadow = cardShadow(radius, shadowPad, shadowBlur / 2 + 1, 1);
    return m_shadow;
}

void BoardCardDelegate::paintCard(QPainter *p, const QRectF &card, const BoardCard &shown, const QPalette &palette,
                                  bool selected) const
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing);

    // The shadow, from its nine pieces.
    const QPixmap &nine = shadow();
    // Each corner piece covers the shadow padding plus the corner radius: 6 + 12 = 18 pixels.
    const int corner = shadowPad + int(radius);
    // The shadow area is the card grown by the padding on every side and moved down by the offset.
    const QRectF area = card.adjusted(-shadowPad, -shadowPad, shadowPad, shadowPad).translated(0, shadowOffset);
    const qreal middleW = qMax<qreal>(0, area.width() - 2 * corner);
    const qreal middleH = qMax<qreal>(0, area.height() - 2 * corner);
    const qreal xs[] = {area.left(), area.left() + corner, area.right() - corner};
    const qreal ys[] = {area.top(), area.top() + corner, area.bottom() - corner};
    const qreal ws[] = {qreal(corner), middleW, qreal(corner)};
    const qreal hs[] = {qreal(corner), middleH, qreal(corner)};
    // Source slices are two 18-pixel corners and a single-pixel middle that is stretched over the
    // card's length; the same offsets are used for both axes.
    const int sx[] = {0, corner, corner + 1};
    const int sw[] = {corner, 1, corner};
    p->setOpacity(shadowOpacity);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            p->drawPixmap(QRectF(xs[column], ys[row], ws[column], hs[row]), nine,
                          QRectF(sx[column], sx[row], sw[column], sw[row]));
    p->setOpacity(1);

    const QColor accent = accentColor(shown.task, palette);
    p->setPen(Qt::NoPen);
    p->setBrush(palette.color(QPalette::Base));
    p->drawRoundedRect(card, radius, radius);

    // The colour bar along the leading edge.
    const QRectF bar(card.left(), card.top() + padding, barWidth, qMax<qreal>(0, card.height() - 2 * padding));
    p->setBrush(accent);
    p->drawRoundedRect(bar, barWidth / 2, barWidth / 2);

    // The outline, inside the edge.
    const qreal line = selected ? 2 : 1;
    const QColor stroke = selected ? accent : TaskSummaryPainter::withAlpha(palette.color(QPalette::Text), 0.12);
    p->setPen(QPen(stroke, line));
    p->setBrush(Qt::NoBrush);
    // Insetting by half the pen width keeps the whole stroke inside the card, and the radius
    // shrinks to match so the outline follows the fill's curve.
    const qreal inset = line / 2;
    p->drawRoundedRect(card.adjusted(inset, inset, -inset, -inset), radius - inset, radius - inset);
    p->restore();
}

void BoardCardDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const BoardCardModel *>(index.model());
    if (!model || index.row() >= model->rowCount())
        return;
    const BoardCard &shown = model->card(index.row());
    const QRectF card = cardRect(option.rect);
    // Without a selection callback no card is drawn as selected.
    const bool selected = m_selection && m_selection() == shown.task.id;
    paintCard(p, card, shown, option.palette, selected);
    const TaskSummaryPainter &summaryPainter = painter();
    const TaskSummaryPainter::Geometry geometry =
        summaryPainter.layout(shown.summary(), contentWidth(option.rect.width()))
            .translated(card.topLeft() + QPointF(padding, padding));
    // A disabled view paints the summary in the Disabled colour group.
    const QPalette::ColorGroup group = (option.state & QStyle::State_Enabled) ? QPalette::Active : QPalette::Disabled;
    p->save();
    summaryPainter.paint(p, shown.summary(), geometry, option.palette, group, false);
    p->restore();
}

QPixmap BoardCardDelegate::cardPixmap(const QModelIndex &index, qreal devicePixelRatio) const
{
    const QRect item = m_view->visualRect(index);
    // An index the view has no rectangle for gives a null pixmap.
    if (item.isEmpty())
        return {};
    const QRectF card = cardRect(item);
    // The card's size plus room below for the shadow's offset and padding (2 + 6 = 8 pixels).
    const QSize size = card.size().toSize() + QSize(0, int(shadowOffset) + shadowPad);
    QPixmap pixmap(size * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    QStyleOptionViewItem option;
    option.initFrom(m_view);
    // The item is shifted so the card's top-left lands at the pixmap's origin: an item at (0, 120,
    // 300, 100) has its card at (10, 130), so it is drawn at (−10, −10).
    option.rect = item.translated(-card.topLeft().toPoint());
    paint(&p, option, index);
    return pixmap;
}

} // namespace corvane
