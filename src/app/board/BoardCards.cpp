/*
 * Implements a board column: the card model, the delegate that measures and paints cards with
 * shadow, bar and outline, the accessibility interfaces for the list, each card and its checkbox,
 * and the scrolling list. Model signals drive the list. Each inserted, removed or changed row is
 * measured through the delegate's sizeHint into m_heights, and m_tops is re-summed from that row,
 * so m_tops[i] is row i's top and its last entry the total. Painting, hit tests and the scroll bar
 * all read these offsets. The delegate caches heights per task, and accessible cards are created
 * on demand and dropped when their task leaves the model.
 */
#include "app/board/BoardCards.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollBar>
#include <QToolTip>
#include <QWindow>

#include <cmath>
#include <vector>

namespace corvane {

namespace {

// The card's shadow: black at 6%, blurred 3 pixels, 2 pixels down.
constexpr int shadowBlur = 3;
// The room left around the shape in the shadow image, so the blur can spread without being
// clipped.
constexpr int shadowPad = 2 * shadowBlur;
constexpr qreal shadowOpacity = 0.06;
constexpr qreal shadowOffset = 2;
constexpr qreal barWidth = 4;
// When the height cache grows past this many entries, sizeHint clears it whole rather than
// trimming it.
constexpr qsizetype heightCacheLimit = 200000;

// A box blur of an alpha channel, run three times: close enough to a Gaussian for a shadow.
void blurAlpha(std::vector<int> &alpha, int size, int radius)
{
    // One scratch line is reused for every row and column. Each of the three passes blurs all
    // rows, then all columns.
    std::vector<int> line(static_cast<size_t>(size));
    for (int pass = 0; pass < 3; ++pass) {
        for (int horizontal = 0; horizontal < 2; ++horizontal) {
            for (int a = 0; a < size; ++a) {
                auto at = [&](int b) -> int & {
                    // When horizontal is set, a fixes the row and b walks along x. Otherwise a
                    // fixes the column and b walks along y.
                    return horizontal ? alpha[size_t(a * size + b)] : alpha[size_t(b * size + a)];
                };
                for (int b = 0; b < size; ++b) {
                    int sum = 0;
                    // Samples outside the image count as zero, but the sum is still divided by the
                    // full window. For radius 2, a pixel at the edge averages 3 real samples over
                    // 5, so edges fade toward transparent.
                    for (int k = -radius; k <= radius; ++k)
                        sum += (b + k >= 0 && b + k < size) ? at(b + k) : 0;
                    line[size_t(b)] = sum / (2 * radius + 1);
                }
                // The results are written back only after the whole line is summed. Writing in
                // place would feed blurred values into the sums of the next pixels.
                for (int b = 0; b < size; ++b)
                    at(b) = line[size_t(b)];
            }
        }
    }
}

// Unchanged texts share their data, so this is quick for them however long they are.
bool sameText(const QString &a, const QString &b)
{
    // The pointer test is only a shortcut. When the buffers differ, the full comparison still
    // decides, so equal texts held in separate buffers still match.
    return (a.size() == b.size() && a.constData() == b.constData()) || a == b;
}

bool sameText(const std::optional<QString> &a, const std::optional<QString> &b)
{
    // Two absent texts are the same; one absent and one present are not.
    if (!a || !b)
        return !a && !b;
    return sameText(*a, *b);
}

QRect globalRect(const QAbstractScrollArea *view, const QRect &viewportRect)
{
    // An empty rect, such as the one returned for a task not in the list, stays empty instead of
    // becoming a point at the viewport's global origin.
    if (viewportRect.isEmpty())
        return {};
    return QRect(view->viewport()->mapToGlobal(viewportRect.topLeft()), viewportRect.size());
}

} // namespace

// MARK: - Model

BoardCardModel::BoardCardModel(QObject *parent) : QAbstractListModel(parent) {}

void BoardCardModel::setCards(QList<BoardCard> cards)
{
    bool sameTasks = cards.size() == m_cards.size();
    for (qsizetype i = 0; sameTasks && i < cards.size(); ++i)
        sameTasks = cards[i].task.id == m_cards[i].task.id;
    if (sameTasks) {
        // The same cards in the same order: report the changed ones, keep the view's place.
        for (qsizetype i = 0; i < cards.size(); ++i) {
            // Only cards that differ are copied and signalled, so the list re-measures and
            // repaints just those rows.
            if (cards[i] == m_cards[i])
                continue;
            m_cards[i] = cards[i];
            Q_EMIT dataChanged(index(int(i)), index(int(i)));
        }
        return;
    }
    beginResetModel();
    m_cards = std::move(cards);
    m_rows.clear();
    reindexFrom(0);
    endResetModel();
}

// Rewrites the hash for every row from here to the end. This is what keeps rowOf right after the
// rows below an edit shift by one.
void BoardCardModel::reindexFrom(int row)
{
    for (qsizetype i = row; i < m_cards.size(); ++i)
        m_rows.insert(m_cards[i].task.id, int(i));
}

void BoardCardModel::replace(int row, const BoardCard &card)
{
    // An identical card changes nothing and emits no signal.
    if (m_cards[row] == card)
        return;
    // The old ID is removed first, because the new card may belong to a different task.
    m_rows.remove(m_cards[row].task.id);
    m_cards[row] = card;
    m_rows.insert(card.task.id, row);
    Q_EMIT dataChanged(index(row), index(row));
}

void BoardCardModel::insert(int row, const BoardCard &card)
{
    beginInsertRows({}, row, row);
    m_cards.insert(row, card);
    // Every card after the inserted one moved down a row, so their hash entries are rewritten.
    reindexFrom(row);
    endInsertRows();
}

void BoardCardModel::remove(int row)
{
    beginRemoveRows({}, row, row);
    // The hash entry goes while the card is still there to read its ID. reindexFrom then moves
    // each later card's entry up one row.
    m_rows.remove(m_cards[row].task.id);
    m_cards.removeAt(row);
    reindexFrom(row);
    endRemoveRows();
}

int BoardCardModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_cards.size());
}

QVariant BoardCardModel::data(const QModelIndex &index, int role) const
{
    // An invalid or out-of-range index gives an empty variant for every role.
    if (!index.isValid() || index.row() >= m_cards.size())
        return {};
    const BoardCard &shown = m_cards[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return shown.task.title;
    case TaskIDRole:
        return shown.task.id;
    default:
        return {};
    }
}

// MARK: - Delegate

BoardCardDelegate::BoardCardDelegate(BoardCardList *view, std::function<std::optional<TaskID>()> selection)
    : QStyledItemDelegate(view), m_view(view), m_selection(std::move(selection))
{
}

const TaskSummaryPainter &BoardCardDelegate::painter() const
{
    // All cached heights are dropped whenever setBaseFont returns true. Every path to a text
    // layout goes through here, so the cache is checked against the view's current font before any
    // height is reused.
    if (m_summary.setBaseFont(m_view->font()))
        m_heights.clear();
    return m_summary;
}

qreal BoardCardDelegate::contentWidth(int itemWidth) const
{
    // This is the item width, less the card's two side margins (the trailing one shortened by
    // trailingClearance) and the padding on both sides, matching cardRect. With margin 8,
    // trailingClearance 2 and padding 10, a 300-pixel item leaves 300 − 14 − 20 = 266. It is
    // clamped to 1, so the layout never gets a zero or negative width.
    return qMax<qreal>(1, itemWidth - (2 * margin - trailingClearance) - 2 * padding);
}

QRectF BoardCardDelegate::cardRect(const QRect &itemRect)
{
    // The top margin is the gap above the card, and the card runs to the item's bottom edge, so
    // stacked items leave one margin between cards.
    return QRectF(itemRect).adjusted(margin, margin, -(margin - trailingClearance), 0);
}

QSize BoardCardDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    // The index is taken to come from a BoardCardModel.
    const auto *model = static_cast<const BoardCardModel *>(index.model());
    if (index.row() >= model->rowCount())
        return {};
    const BoardCard &shown = model->card(index.row());
    // The width comes from the viewport, not the style option, because itemHeight passes a blank
    // option.
    const int width = m_view->viewport()->width();
    const TaskSummaryPainter &summaryPainter = painter();
    // A column of thousands asks for every card's height on each relayout: a card measured
    // before at this width with the same texts is not measured again.
    const auto found = m_heights.constFind(shown.task.id);
    // A cached height is reused only for the same width, done flag and four texts that the summary
    // lays out.
    if (found != m_heights.cend() && found->width == width && found->summary.done == shown.task.done &&
        sameText(found->summary.title, shown.task.title) && sameText(found->summary.note, shown.task.note) &&
        sameText(found->summary.waitingFor, shown.waitingFor) && sameText(found->summary.requiredBy, shown.requiredBy))
        return QSize(width, found->height);
    if (m_heights.size() > heightCacheLimit)
        m_heights.clear();
    const TaskSummary summary = shown.summary();
    const TaskSummaryPainter::Geometry geometry = summaryPainter.layout(summary, contentWidth(width));
    // The text height is rounded up, then padding is added above and below, plus one margin for
    // the gap above the card. For example, text 41.3 pixels tall with padding 10 and margin 8
    // gives 42 + 20 + 8 = 70.
    const int height = int(std::ceil(geometry.height)) + 2 * padding + margin;
    m_heights.insert(shown.task.id, {width, summary, height});
    return QSize(width, height);
}

TaskSummaryPainter::Geometry BoardCardDelegate::summaryGeometry(const QModelIndex &index) const
{
    const auto *model = qobject_cast<const BoardCardModel *>(index.model());
    if (!model || !index.isValid())
        return {};
    // The view's visualRect places the result in viewport coordinates. The geometry is then
    // shifted to the card's padded content corner, the same spot paint draws the text at.
    const QRect item = m_view->visualRect(index);
    const QRectF card = cardRect(item);
    return painter()
        .layout(model->card(index.row()).summary(), contentWidth(item.width()))
        .translated(card.topLeft() + QPointF(padding, padding));
}

const QPixmap &BoardCardDelegate::shadow() const
{
    // The shadow is built once, on first use, and kept in the mutable member after that.
    if (!m_shadow.isNull())
        return m_shadow;
    // A nine-patch: corners of (pad + radius) pixels, a stretchable middle of one.
    const int corner = shadowPad + int(radius);
    // The image has a corner on each side and one pixel in the middle, which paintCard stretches.
    // For example, with radius 6 the corner is 12 and the image is 25 pixels square.
    const int size = 2 * corner + 1;
    QImage shape(size, size, QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    {
        QPainter p(&shape);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        // The shape is inset by the pad on all sides, so the blurred halo still fits inside the
        // image.
        p.drawRoundedRect(QRectF(shadowPad, shadowPad, size - 2 * shadowPad, size - 2 * shadowPad), radius, radius);
    }
    std::vector<int> alpha(size_t(size * size));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            alpha[size_t(y * size + x)] = qAlpha(shape.pixel(x, y));
    // With shadowBlur 3, the box radius is 3 / 2 + 1 = 2, a 5-pixel window.
    blurAlpha(alpha, size, shadowBlur / 2 + 1);
    QImage blurred(size, size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            blurred.setPixel(x, y, qRgba(0, 0, 0, alpha[size_t(y * size + x)]));
    m_shadow = QPixmap::fromImage(blurred);
    return m_shadow;
}

void BoardCardDelegate::paintCard(QPainter *p, const QRectF &card, const BoardCard &shown, const QPalette &palette,
                                  bool selected) const
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing);

    // The shadow, from its nine pieces.
    const QPixmap &nine = shadow();
    const int corner = shadowPad + int(radius);
    // The card is grown by the same pad the image has around its shape, then moved down by the
    // shadow offset, so the image's rounded shape lines up under the card.
    const QRectF area = card.adjusted(-shadowPad, -shadowPad, shadowPad, shadowPad).translated(0, shadowOffset);
    // Cards smaller than two corners get zero-width middles instead of negative ones.
    const qreal middleW = qMax<qreal>(0, area.width() - 2 * corner);
    const qreal middleH = qMax<qreal>(0, area.height() - 2 * corner);
    const qreal xs[] = {area.left(), area.left() + corner, area.right() - corner};
    const qreal ys[] = {area.top(), area.top() + corner, area.bottom() - corner};
    const qreal ws[] = {qreal(corner), middleW, qreal(corner)};
    const qreal hs[] = {qreal(corner), middleH, qreal(corner)};
    // The image is square, so these source offsets serve for both columns and rows. The middle
    // source is the single pixel at index corner.
    const int sx[] = {0, corner, corner + 1};
    const int sw[] = {corner, 1, corner};
    // The image is full-strength black, and this opacity scales the whole shadow down to 6%.
    p->setOpacity(shadowOpacity);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            p->drawPixmap(QRectF(xs[column], ys[row], ws[column], hs[row]), nine,
                          QRectF(sx[column], sx[row], sw[column], sw[row]));
    p->setOpacity(1);

    const QColor accent = accentColor(shown.task, palette);
    p->setPen(Qt::NoPen);
    p->setBrush(palette.color(QPalette::Base));
    // The body is filled over the shadow, so the shadow shows only around and below the card.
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
    // Insetting by half the line width keeps the stroke inside the card's edge. Reducing the
    // radius by the same amount keeps the curve concentric.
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
    // Selection is read from the callback at paint time, so a change of selection shows only after
    // that card is repainted (see updateCard).
    const bool selected = m_selection && m_selection() == shown.task.id;
    paintCard(p, card, shown, option.palette, selected);
    const TaskSummaryPainter &summaryPainter = painter();
    const TaskSummaryPainter::Geometry geometry =
        summaryPainter.layout(shown.summary(), contentWidth(option.rect.width()))
            .translated(card.topLeft() + QPointF(padding, padding));
    // A disabled widget paints its text in the disabled colour group.
    const QPalette::ColorGroup group = (option.state & QStyle::State_Enabled) ? QPalette::Active : QPalette::Disabled;
    // The summary painter may change pen, font or brush. Restoring keeps those from reaching the
    // next card paintEvent draws with the same painter.
    p->save();
    summaryPainter.paint(p, shown.summary(), geometry, option.palette, group, false);
    p->restore();
}

// Renders a single card into a transparent pixmap at the given device pixel ratio.
QPixmap BoardCardDelegate::cardPixmap(const QModelIndex &index, qreal devicePixelRatio) const
{
    const QRect item = m_view->visualRect(index);
    if (item.isEmpty())
        return {};
    const QRectF card = cardRect(item);
    // The pixmap is the card's size plus room below for the offset shadow. The shadow's spread
    // above and to the sides falls outside it.
    const QSize size = card.size().toSize() + QSize(0, int(shadowOffset) + shadowPad);
    // The pixmap is sized in device pixels, and then tagged with the ratio so painting uses
    // logical coordinates.
    QPixmap pixmap(size * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    QStyleOptionViewItem option;
    option.initFrom(m_view);
    // The item is shifted so the card's top-left lands at the pixmap's origin. The gap above and
    // the leading margin fall outside.
    option.rect = item.translated(-card.topLeft().toPoint());
    paint(&p, option, index);
    return pixmap;
}

// MARK: - Accessibility

namespace {

class BoardCardAccessible;

// The completion checkbox of a card.
class CardCheckboxAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // It holds a guarded list pointer and a task ID rather than a row. It follows the card as rows
    // move, and becomes invalid once the task leaves the model or the list is destroyed.
    CardCheckboxAccessible(BoardCardList *list, TaskID id) : m_list(list), m_id(id) {}

    bool isValid() const override { return row() >= 0; }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_list ? m_list->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override
    {
        const int r = row();
        // The parent card interface is looked up through the list, which creates and registers it
        // if needed.
        return r >= 0 ? m_list->accessibleCard(r) : nullptr;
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
        // The name pairs a translated label with the task's title.
        return QCoreApplication::translate("corvane::BoardView", "Completed — %1")
            .arg(m_list->cardModel()->card(r).task.title);
    }
    void setText(QAccessible::Text, const QString &) override {}
    // The rect is empty when the task is no longer in the list, because cardRect returns an empty
    // rect and globalRect keeps it empty.
    QRect rect() const override { return m_list ? globalRect(m_list, m_list->checkboxRect(m_id)) : QRect(); }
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
        state.checked = m_list->cardModel()->card(r).task.done;
        return state;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }
    QStringList actionNames() const override { return {toggleAction()}; }
    void doAction(const QString &name) override
    {
        // A press is accepted as a toggle too, though only toggle is advertised. Nothing happens
        // once the task is gone or no toggle handler is set.
        if ((name == toggleAction() || name == pressAction()) && isValid() && m_list->handlers().toggle)
            m_list->handlers().toggle(m_id);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    int row() const { return m_list ? m_list->cardModel()->rowOf(m_id) : -1; }

    QPointer<BoardCardList> m_list;
    TaskID m_id;
};

// One card, named with its task's title. Its default action selects the task.
class BoardCardAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    BoardCardAccessible(BoardCardList *list, TaskID id) : m_list(list), m_id(id) {}
    ~BoardCardAccessible() override
    {
        // The checkbox interface was registered by this card, so it is deleted along with it.
        if (m_checkbox)
            QAccessible::deleteAccessibleInterface(m_checkbox);
    }

    int row() const { return m_list ? m_list->cardModel()->rowOf(m_id) : -1; }
    bool isValid() const override { return row() >= 0; }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_list ? m_list->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override
    {
        return m_list ? QAccessible::queryAccessibleInterface(m_list.data()) : nullptr;
    }
    // The checkbox is the only child, and only while the task is still in the list.
    int childCount() const override { return isValid() ? 1 : 0; }
    QAccessibleInterface *child(int index) const override
    {
        if (index != 0 || !isValid())
            return nullptr;
        // The checkbox is registered on first request. Id 0 means none yet, and the member is
        // mutable because child is const.
        if (!m_checkbox)
            m_checkbox = QAccessible::registerAccessibleInterface(new CardCheckboxAccessible(m_list, m_id));
        return QAccessible::accessibleInterface(m_checkbox);
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return m_checkbox && child == QAccessible::accessibleInterface(m_checkbox) ? 0 : -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        QAccessibleInterface *checkbox = child(0);
        // Only the checkbox is reported; any other point on the card gives null.
        return checkbox && checkbox->rect().contains(x, y) ? checkbox : nullptr;
    }
    QString text(QAccessible::Text type) const override
    {
        const int r = row();
        if (type != QAccessible::Name || r < 0)
            return {};
        return m_list->cardModel()->card(r).task.title;
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override { return m_list ? globalRect(m_list, m_list->cardRect(m_id)) : QRect(); }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        state.selectable = true;
        state.selected = m_list->isSelected(m_id);
        return state;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }
    // Press selects the task. Edit and delete go to their handlers, and each action does nothing
    // when its handler is unset.
    QStringList actionNames() const override { return {pressAction(), editName(), deleteName()}; }
    void doAction(const QString &name) override
    {
        if (!isValid())
            return;
        const BoardCardList::Handlers &handlers = m_list->handlers();
        if (name == pressAction() && handlers.select)
            handlers.select(m_id);
        else if (name == editName() && handlers.edit)
            handlers.edit(m_id);
        else if (name == deleteName() && handlers.requestDeletion)
            handlers.requestDeletion(m_id);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

    static QString editName() { return QCoreApplication::translate("corvane::BoardView", "Edit"); }
    static QString deleteName() { return QCoreApplication::translate("corvane::BoardView", "Delete Task"); }

private:
    QPointer<BoardCardList> m_list;
    TaskID m_id;
    mutable QAccessible::Id m_checkbox = 0;
};

// The list: its children are the cards, not the scroll bars.
class BoardCardListAccessible : public QAccessibleWidget {
public:
    // The widget is exposed with the List role.
    explicit BoardCardListAccessible(BoardCardList *list) : QAccessibleWidget(list, QAccessible::List) {}

    BoardCardList *list() const { return static_cast<BoardCardList *>(widget()); }
    // The children are counted from the model's rows, so the scroll bars are not among them.
    int childCount() const override { return list()->cardModel()->rowCount(); }
    QAccessibleInterface *child(int index) const override { return list()->accessibleCard(index); }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // Any interface other than a card reports -1.
        const auto *card = dynamic_cast<const BoardCardAccessible *>(child);
        return card ? card->row() : -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        // The global point is mapped into the viewport, so the gaps between cards and points
        // outside any card give no child.
        const std::optional<TaskID> id = list()->cardAt(list()->viewport()->mapFromGlobal(QPoint(x, y)));
        return id ? child(list()->cardModel()->rowOf(*id)) : nullptr;
    }
};

QAccessibleInterface *boardCardListFactory(const QString &className, QObject *object)
{
    // Only exactly this class is matched. Any other object gets null, so other factories or Qt's
    // defaults handle it.
    if (className == QLatin1StringView(BoardCardList::staticMetaObject.className()) && object && object->isWidgetType())
        return new BoardCardListAccessible(static_cast<BoardCardList *>(object));
    return nullptr;
}

} // namespace

// MARK: - List

BoardCardList::BoardCardList(std::function<std::optional<TaskID>()> selection, QWidget *parent)
    : QAbstractScrollArea(parent), m_selection(std::move(selection))
{
    // The static local runs its initialiser once per process, on the first list constructed, so
    // the factory is installed only once.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(boardCardListFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled)

    setObjectName(QStringLiteral("boardCards"));
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setAcceptDrops(false);
    viewport()->setAcceptDrops(false);
    viewport()->setAutoFillBackground(false);
    // The wheel and arrow step is 16 pixels.
    verticalScrollBar()->setSingleStep(16);
    m_model = new BoardCardModel(this);
    // The delegate gets the same selection callback, so painted selection and isSelected agree.
    m_delegate = new BoardCardDelegate(this, m_selection);

    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        // Interfaces for tasks that left the model are dropped first. Then every card is measured
        // again.
        dropStaleAccessibleCards();
        relayout();
    });
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int first, int last) {
        std::vector<int> added;
        for (int row = first; row <= last; ++row)
            added.push_back(itemHeight(row));
        // New heights go in at first. Zero slots open in m_tops just after first, and offsetsFrom
        // fills them. For example, inserting row 2 into 5 rows gives 6 heights and 7 offsets, with
        // entries 3 to 6 re-summed.
        m_heights.insert(m_heights.begin() + first, added.begin(), added.end());
        m_tops.insert(m_tops.begin() + first + 1, added.size(), 0);
        offsetsFrom(first);
    });
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex &, int first, int last) {
        m_heights.erase(m_heights.begin() + first, m_heights.begin() + last + 1);
        // Heights first..last and offsets first+1..last+1 go. Offset first, the top of the first
        // removed row, is kept, because it becomes the top of the row that moves up. For example,
        // removing row 2 erases heights[2] and tops[3].
        m_tops.erase(m_tops.begin() + first + 1, m_tops.begin() + last + 2);
        offsetsFrom(first);
        dropStaleAccessibleCards();
    });
    connect(m_model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                bool resized = false;
                for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
                    const int height = itemHeight(row);
                    // Each changed row is re-measured. A new height in any of them shifts every
                    // later card; otherwise only those rows need repainting.
                    resized = resized || height != m_heights[size_t(row)];
                    m_heights[size_t(row)] = height;
                }
                if (resized)
                    offsetsFrom(topLeft.row());
                else
                    viewport()->update(visualRect(topLeft).united(visualRect(bottomRight)));
            });
}

BoardCardList::~BoardCardList()
{
    // Every card interface this list registered is deleted with it.
    for (QAccessible::Id id : std::as_const(m_accessibleCards))
        QAccessible::deleteAccessibleInterface(id);
}

int BoardCardList::itemHeight(int row) const
{
    // No width has been laid out while the list is hidden, so rows measure 0 until relayout runs
    // on show.
    if (m_laidOutWidth < 0)
        return 0;
    QStyleOptionViewItem option;
    // A blank option is enough, because the delegate takes the width from the viewport itself.
    return m_delegate->sizeHint(option, m_model->index(row)).height();
}

void BoardCardList::relayout()
{
    const int count = m_model->rowCount();
    // A hidden list keeps zeroed heights and offsets of the right sizes, so index lookups stay in
    // range.
    if (!isVisible()) {
        // Measured once shown, at the width it gets then.
        m_laidOutWidth = -1;
        m_heights.assign(size_t(count), 0);
        m_tops.assign(size_t(count) + 1, 0);
        return;
    }
    // The width is recorded so resize and show can skip relayout when it hasn't changed.
    m_laidOutWidth = viewport()->width();
    m_heights.assign(size_t(count), 0);
    // Every row is measured, but the delegate's cache makes repeat measurements of unchanged cards
    // cheap.
    for (int row = 0; row < count; ++row)
        m_heights[size_t(row)] = itemHeight(row);
    m_tops.assign(size_t(count) + 1, 0);
    offsetsFrom(0);
}

void BoardCardList::offsetsFrom(int row)
{
    // Rows before the start row keep their offsets. For example, heights {50, 70, 40} give offsets
    // {0, 50, 120, 160}.
    for (size_t i = size_t(qMax(0, row)); i < m_heights.size(); ++i)
        m_tops[i + 1] = m_tops[i] + m_heights[i];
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
    // The range collapses to 0 when the content fits in the viewport.
    bar->setRange(0, qMax(0, content - viewport()->height()));
}

QRect BoardCardList::visualRect(const QModelIndex &index) const
{
    // Rows outside the laid-out range give an empty rect.
    if (!index.isValid() || size_t(index.row()) >= m_heights.size())
        return {};
    const int row = index.row();
    // The item spans the full viewport width. Its height includes the gap above the card.
    return QRect(0, m_tops[size_t(row)] - verticalScrollBar()->value(), viewport()->width(), m_heights[size_t(row)]);
}

QModelIndex BoardCardList::indexAt(const QPoint &viewportPosition) const
{
    const int y = viewportPosition.y() + verticalScrollBar()->value();
    // Positions above the first card, past the total, or outside the viewport's width give no
    // index.
    if (y < 0 || y >= m_tops.back() || viewportPosition.x() < 0 || viewportPosition.x() >= viewport()->width())
        return {};
    // upper_bound finds the first offset greater than y, and the row is the one before it. With
    // offsets {0, 50, 120, 160}, y 50 lands on index 2, so row 1; y 49 gives row 0.
    const auto after = std::upper_bound(m_tops.cbegin(), m_tops.cend(), y);
    return m_model->index(int(after - m_tops.cbegin()) - 1);
}

void BoardCardList::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const QRect exposed = event->rect();
    const int scroll = verticalScrollBar()->value();
    // This finds the row containing the exposed top. A result of -1 is clamped to 0 in the loop.
    auto row = int(std::upper_bound(m_tops.cbegin(), m_tops.cend(), exposed.top() + scroll) - m_tops.cbegin()) - 1;
    QStyleOptionViewItem option;
    option.initFrom(this);
    for (row = qMax(0, row); size_t(row) < m_heights.size(); ++row) {
        const QRect item = visualRect(m_model->index(row));
        // Painting stops at the first item that starts below the exposed area.
        if (item.top() > exposed.bottom())
            break;
        option.rect = item;
        m_delegate->paint(&painter, option, m_model->index(row));
    }
}

void BoardCardList::resizeEvent(QResizeEvent *event)
{
    // The base class runs first, so the viewport already has its new size.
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
    // Heights left at zero while hidden are measured now, at the width the list was shown with.
    if (viewport()->width() != m_laidOutWidth)
        relayout();
}

void BoardCardList::scrollContentsBy(int, int dy)
{
    // Only the pixels shift; paintEvent fills the strip that is exposed. Horizontal scrolling is
    // always off.
    viewport()->scroll(0, dy);
}

void BoardCardList::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    // The delegate's painter() picks up the new font and clears its height cache during this
    // relayout.
    if (event->type() == QEvent::FontChange)
        relayout();
}

std::optional<TaskID> BoardCardList::cardAt(const QPoint &viewportPosition) const
{
    const QModelIndex index = indexAt(viewportPosition);
    if (!index.isValid())
        return std::nullopt;
    // The item includes the gap above and the trailing clearance, but the card rect doesn't, so
    // points in the gaps return no card.
    if (!BoardCardDelegate::cardRect(visualRect(index)).contains(viewportPosition))
        return std::nullopt;
    return m_model->card(index.row()).task.id;
}

QRect BoardCardList::cardRect(TaskID id) const
{
    const int row = m_model->rowOf(id);
    if (row < 0)
        return {};
    // The card's fractional rect is rounded outward to whole pixels.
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
    // The row is looked up again from the ID that cardAt returned.
    const BoardCard &shown = m_model->card(m_model->rowOf(*id));
    // A tooltip shows a long text whole, within reason.
    constexpr int lines = 16;
    constexpr qreal width = 600;
    switch (summaryGeometry(*id).partAt(viewportPosition)) {
    case TaskSummaryPainter::Part::title:
        return TaskSummaryPainter::shownText(shown.task.title, lines, width);
    case TaskSummaryPainter::Part::waitingFor:
        return TaskSummaryPainter::shownText(shown.waitingFor, lines, width);
    case TaskSummaryPainter::Part::requiredBy:
        return TaskSummaryPainter::shownText(shown.requiredBy, lines, width);
    // The note, the checkbox and empty areas get no tooltip.
    case TaskSummaryPainter::Part::none:
    case TaskSummaryPainter::Part::checkbox:
    case TaskSummaryPainter::Part::note:
        break;
    }
    return {};
}

bool BoardCardList::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QString text = toolTipAt(help->pos());
        // An empty text hides any tooltip already showing, so moving from a title into a gap
        // leaves no stale tip.
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, viewport());
        // The event is consumed, so the base class shows no tooltip of its own.
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void BoardCardList::updateCard(TaskID id)
{
    const int row = m_model->rowOf(id);
    // Only this card's item is repainted, for example after its selection changed.
    if (row >= 0)
        viewport()->update(visualRect(m_model->index(row)));
}

std::optional<TaskID> BoardCardList::checkboxAt(const QPoint &viewportPosition) const
{
    const std::optional<TaskID> id = cardAt(viewportPosition);
    if (!id)
        return std::nullopt;
    // A checkbox counts only inside a card's rect.
    if (summaryGeometry(*id).partAt(viewportPosition) == TaskSummaryPainter::Part::checkbox)
        return id;
    return std::nullopt;
}

void BoardCardList::mousePressEvent(QMouseEvent *event)
{
    const QPoint position = event->position().toPoint();
    // Every press clears any earlier drag candidate.
    m_pressed.reset();
    if (event->button() == Qt::LeftButton) {
        // A checkbox press only records the task, and neither selects nor starts a drag. The
        // toggle waits for a release over the same checkbox, so pressing and sliding off cancels.
        if (const std::optional<TaskID> id = checkboxAt(position)) {
            m_checkboxPress = id;
            event->accept();
            return;
        }
    }
    const std::optional<TaskID> id = cardAt(position);
    if (!id) {
        // Presses in gaps are ignored, so they propagate to the parent widget.
        event->ignore();
        return;
    }
    event->accept();
    // Any button selects, so a right-click selects the card before the menu opens.
    if (m_handlers.select)
        m_handlers.select(*id);
    // Only a left press can turn into a drag.
    if (event->button() == Qt::LeftButton) {
        m_pressed = id;
        m_pressPosition = position;
    }
}

void BoardCardList::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    // No drag starts while a checkbox press is held, without a pressed card, or once the left
    // button is up.
    if (m_checkboxPress || !m_pressed || !(event->buttons() & Qt::LeftButton))
        return;
    // For example, with a start distance of 10, a move of (6, 5) has length 11 and starts a drag.
    if ((event->position().toPoint() - m_pressPosition).manhattanLength() < QApplication::startDragDistance())
        return;
    // Clearing the pressed card means each press starts at most one drag.
    const TaskID id = *std::exchange(m_pressed, std::nullopt);
    if (m_handlers.drag)
        m_handlers.drag(id, this);
}

void BoardCardList::mouseReleaseEvent(QMouseEvent *event)
{
    m_pressed.reset();
    if (const std::optional<TaskID> pressed = std::exchange(m_checkboxPress, std::nullopt)) {
        event->accept();
        // The toggle happens only when the release lands on the same task's checkbox that was
        // pressed.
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
        // This is recorded like a press, so the release that follows does the toggle, and the
        // double click never reaches edit.
        m_checkboxPress = id;
        event->accept();
        return;
    }
    if (const std::optional<TaskID> id = cardAt(position)) {
        // A double click anywhere else on a card opens it for editing.
        event->accept();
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
        // Outside a card, or with no handler set, the event is ignored and passes on to the
        // parent.
        event->ignore();
        return;
    }
    event->accept();
    m_handlers.contextMenu(*id, event->globalPos());
}

QAccessibleInterface *BoardCardList::accessibleCard(int row)
{
    // An out-of-range row has no interface.
    if (row < 0 || row >= m_model->rowCount())
        return nullptr;
    const TaskID task = m_model->card(row).task.id;
    // The hash lookup inserts 0 for a new task, and 0 means nothing has been registered yet.
    QAccessible::Id &id = m_accessibleCards[task];
    // A stored id may no longer resolve to an interface. In that case a new one is registered in
    // its place.
    if (QAccessibleInterface *existing = id ? QAccessible::accessibleInterface(id) : nullptr)
        return existing;
    id = QAccessible::registerAccessibleInterface(new BoardCardAccessible(this, task));
    return QAccessible::accessibleInterface(id);
}

void BoardCardList::dropStaleAccessibleCards()
{
    // Erasing through the returned iterator keeps the loop valid while entries are removed.
    for (auto it = m_accessibleCards.begin(); it != m_accessibleCards.end();) {
        if (m_model->rowOf(it.key()) >= 0) {
            ++it;
            continue;
        }
        // Interfaces for tasks no longer in the model are deleted and forgotten.
        QAccessible::deleteAccessibleInterface(it.value());
        it = m_accessibleCards.erase(it);
    }
}

} // namespace corvane
