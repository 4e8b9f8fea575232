/*
 * One status column of the board: a heading with the card count, a caption for the blocked and
 * ready columns, the card list, and a "No Tasks" label that replaces the list while it is empty.
 * It paints its own rounded background, tinted with the status colour, and an outline when asked.
 * Drag and drop events go to the owning BoardView, which decides what is accepted and with which
 * action; the column only accepts or ignores the event to match. After the card model changes,
 * cardsChanged must be called so the count and the empty state follow it.
 */
#include "app/board/BoardColumn.h"

#include "app/board/BoardCardDelegate.h"
#include "app/board/BoardCardList.h"
#include "app/board/BoardView.h"
#include "app/common/Symbols.h"

#include <QAccessibleWidget>
#include <QDragEnterEvent>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace corvane {

namespace {

// Column metrics, in device-independent pixels.
constexpr int headingInset = 12;
constexpr int itemSpacing = 8;
constexpr qreal tintOpacity = 0.06;
constexpr qreal outlineWidth = 2;

// Scales whichever size the font carries. A font set in pixels has no point size, so its pixel
// size is scaled, rounded and kept at least 1: 13 px at 0.85 gives 11.05, so 11. A font with
// neither size is returned unchanged.
QFont scaledFont(const QFont &base, qreal factor)
{
    QFont font = base;
    if (base.pointSizeF() > 0)
        font.setPointSizeF(base.pointSizeF() * factor);
    else if (base.pixelSize() > 0)
        font.setPixelSize(qMax(1, qRound(base.pixelSize() * factor)));
    return font;
}

} // namespace

BoardColumn::BoardColumn(BoardView *board, TaskStatus status, bool progressEnabled,
                         std::function<std::optional<TaskID>()> selection, QWidget *parent)
    : QWidget(parent), m_board(board), m_status(status)
{
    setObjectName(QStringLiteral("boardColumn") + text(status).remove(u' '));
    setAccessibleName(title(status));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    m_heading = new BoardColumnHeading(status, this);
    // Only blocked and ready get a caption; for other statuses m_caption stays null, which the
    // later code checks.
    QString captionText;
    if (status == TaskStatus::blocked)
        captionText = tr("Waiting for prerequisites");
    else if (status == TaskStatus::ready)
        captionText = tr("All prerequisites complete");
    if (!captionText.isEmpty()) {
        m_caption = new QLabel(captionText, this);
        m_caption->setObjectName(QStringLiteral("columnCaption"));
        m_caption->setWordWrap(true);
        m_caption->setFont(scaledFont(font(), 0.85));
    }
    m_cards = new BoardCardList(std::move(selection), this);
    m_cards->setAccessibleName(tr("%1 Tasks").arg(title(status)));
    m_empty = new QLabel(tr("No Tasks"), this);
    m_empty->setObjectName(QStringLiteral("noTasksLabel"));
    m_empty->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_empty->setContentsMargins(0, 10, 0, 10);

    auto *layout = new QVBoxLayout(this);
    // The list reaches the column's leading edge so cards keep their own margin; the scroll bar
    // keeps clear of the rounded corner.
    layout->setContentsMargins(0, headingInset, BoardCardDelegate::trailingClearance, 8);
    layout->setSpacing(itemSpacing);
    // The caption sits close under the heading.
    auto *header = new QVBoxLayout;
    // The outer layout has no left margin, so the header adds the heading inset on both sides
    // itself.
    header->setContentsMargins(headingInset, 0, headingInset, 0);
    header->setSpacing(2);
    header->addWidget(m_heading);
    if (m_caption)
        header->addWidget(m_caption);
    layout->addLayout(header);
    layout->addWidget(m_cards, 1);
    layout->addWidget(m_empty);
    // This stretch is the layout's last item; cardsChanged gives it factor 1 while the list is
    // hidden, so the spare space falls below the "No Tasks" label and keeps it at the top.
    layout->addStretch(0);
    applyColors();
    setProgressEnabled(progressEnabled);
    // Run once here so the visibility of the list and the empty label matches the starting count.
    cardsChanged();
}

void BoardColumn::setProgressEnabled(bool enabled)
{
    // Four columns while tracking is on, three wider ones while it is off.
    m_minimumWidth = enabled ? 180 : 236;
    // Drops are taken only while tracking is on; turning it off also clears any outline left from
    // a drag.
    setAcceptDrops(enabled);
    if (m_caption)
        m_caption->setVisible(enabled);
    if (!enabled)
        setOutlined(false);
    updateGeometry();
}

BoardCardModel *BoardColumn::cardModel() const
{
    return m_cards->cardModel();
}

void BoardColumn::cardsChanged()
{
    const int count = cardModel()->rowCount();
    m_heading->setCount(count);
    const bool empty = count == 0;
    // Work is done only when emptiness flips, since the list's hidden state always mirrors the
    // last result.
    if (m_cards->isHidden() != empty) {
        m_cards->setVisible(!empty);
        m_empty->setVisible(empty);
        if (auto *box = qobject_cast<QVBoxLayout *>(layout()))
            box->setStretch(box->count() - 1, empty ? 1 : 0);
    }
}

void BoardColumn::setOutlined(bool outlined)
{
    if (m_outlined == outlined)
        return;
    m_outlined = outlined;
    update();
}

QSize BoardColumn::sizeHint() const
{
    // The width comes from setProgressEnabled; only the heights are fixed.
    return QSize(m_minimumWidth, 320);
}

QSize BoardColumn::minimumSizeHint() const
{
    return QSize(m_minimumWidth, 160);
}

void BoardColumn::applyColors()
{
    // Reapplied from changeEvent on each palette change, since the label palettes are set once and
    // don't follow the column's.
    const QColor secondary = namedColor(NamedColor::secondary, palette());
    for (QLabel *label : {m_caption, m_empty}) {
        if (!label)
            continue;
        QPalette colors = label->palette();
        colors.setColor(QPalette::WindowText, secondary);
        label->setPalette(colors);
    }
}

void BoardColumn::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyColors();
}

void BoardColumn::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = namedColor(statusStyle(m_status).color, palette());
    // The status colour at 6% over the window, mixed here: an opaque fill is one quick copy
    // where a translucent one blends every row.
    const QColor window = palette().color(QPalette::Window);
    // Example: a window channel of 255 under a status channel of 0 gives 255 − 255 × 0.06 = 239.7,
    // so 240.
    auto mix = [](int under, int over) { return qRound(under + (over - under) * tintOpacity); };
    const QColor tint(mix(window.red(), color.red()), mix(window.green(), color.green()),
                      mix(window.blue(), color.blue()));
    // The rounded fill is built from opaque pieces: a full-height band between the corner insets,
    // two side strips between the corners, and for each corner its 2r circle clipped to the r×r
    // quarter facing outward, so no piece overlaps another.
    const int r = int(radius);
    const QRect area = rect();
    painter.fillRect(area.adjusted(r, 0, -r, 0), tint);
    painter.fillRect(QRect(area.left(), area.top() + r, r, area.height() - 2 * r), tint);
    painter.fillRect(QRect(area.right() - r + 1, area.top() + r, r, area.height() - 2 * r), tint);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    for (const QPoint corner :
         {area.topLeft(), QPoint(area.right() - 2 * r + 1, area.top()), QPoint(area.left(), area.bottom() - 2 * r + 1),
          QPoint(area.right() - 2 * r + 1, area.bottom() - 2 * r + 1)}) {
        painter.save();
        painter.setClipRect(QRect(corner, QSize(2 * r, 2 * r)) &
                            QRect(corner.x() == area.left() ? corner.x() : corner.x() + r,
                                  corner.y() == area.top() ? corner.y() : corner.y() + r, r, r));
        painter.drawEllipse(QRectF(QRect(corner, QSize(2 * r, 2 * r))));
        painter.restore();
    }
    if (m_outlined) {
        // The pen is centred on the path, so insetting by half its width keeps the whole stroke
        // inside the widget; the radius shrinks by the same amount to stay concentric with the
        // fill.
        const qreal inset = outlineWidth / 2;
        painter.setPen(QPen(color, outlineWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), radius - inset, radius - inset);
    }
}

void BoardColumn::dragEnterEvent(QDragEnterEvent *event)
{
    if (!m_board->dragEntered(this, event->mimeData())) {
        event->ignore();
        return;
    }
    // The action is asked for at once, so the pointer shows move or refusal before the first move
    // event.
    event->setDropAction(m_board->dragMoved(this));
    event->accept();
}

void BoardColumn::dragMoveEvent(QDragMoveEvent *event)
{
    const Qt::DropAction action = m_board->dragMoved(this);
    if (action == Qt::IgnoreAction) {
        // The refused pointer.
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
        return;
    }
    event->setDropAction(action);
    event->accept();
}

void BoardColumn::dragLeaveEvent(QDragLeaveEvent *event)
{
    m_board->dragLeft(this);
    event->accept();
}

void BoardColumn::dropEvent(QDropEvent *event)
{
    if (!m_board->dropped(this, event->mimeData())) {
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
        return;
    }
    // A move is reported only after the board has taken the drop.
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

} // namespace corvane
