/*
 * Answers keyboard questions about the map from a snapshot taken at construction: the card frames,
 * the set of tasks the filter matches, and the visible rectangle. action() turns Return into an
 * edit of the selected card, and an arrow into a selection of the nearest card in that direction,
 * or of a starting card when the selection has none. revealableTask() and scrollTarget() decide
 * whether and where to scroll so that a card comes into view.
 */
#include "commands/MapNavigation.h"

#include <QPointF>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace corvane {

namespace {

struct Direction {
    double dx = 0;
    double dy = 0;
};

std::optional<Direction> arrowDirection(int key)
{
    switch (key) {
    case Qt::Key_Left:
        return Direction{-1, 0};
    case Qt::Key_Right:
        return Direction{1, 0};
    case Qt::Key_Up:
        return Direction{0, -1};
    case Qt::Key_Down:
        return Direction{0, 1};
    default:
        return std::nullopt;
    }
}

// One axis of scrollTarget: the new visible start.
double scrollAxis(double cardStart, double cardLength, double visibleStart, double visibleLength, double contentLength)
{
    // The margin is half the spare room, capped at 12 and never negative. With a view 400 wide, a
    // 180 card gets min(110, 12) = 12 and a 390 card gets 5.
    const double margin = std::clamp((visibleLength - cardLength) / 2, 0.0, 12.0);
    double start = visibleStart;
    // A card before the view, or too large for it, is aligned to its start plus margin, and one
    // past the far edge to its end; otherwise the view stays. For a view starting at 0 with length
    // 400 and a card at 500 of length 180, start = 680 + 12 − 400 = 292.
    if (cardStart < visibleStart || cardLength >= visibleLength)
        start = cardStart - margin;
    else if (cardStart + cardLength > visibleStart + visibleLength)
        start = cardStart + cardLength + margin - visibleLength;
    // Content smaller than the view leaves the origin at 0.
    return std::max(0.0, std::min(start, contentLength - visibleLength));
}

} // namespace

MapNavigation::MapNavigation(QHash<TaskID, QRectF> frames, QSet<TaskID> matchingIDs, QRectF visibleRect)
    : m_frames(std::move(frames)), m_matching(std::move(matchingIDs)), m_visible(visibleRect)
{
}

std::optional<MapNavigation::Action> MapNavigation::action(int key, Qt::KeyboardModifiers modifiers, bool repeating,
                                                           std::optional<TaskID> selection) const
{
    // Keypad and group-switch flags come with the keys themselves and do not count.
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier))
        return std::nullopt;
    // A selection whose task has no frame is treated like no selection.
    const bool selectedHasCard = selection && m_frames.contains(*selection);
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // An auto-repeated Return gives nothing, so holding the key yields a single edit.
        if (!repeating && selectedHasCard)
            return Action::edit(*selection);
        return std::nullopt;
    }
    const std::optional<Direction> direction = arrowDirection(key);
    if (!direction)
        return std::nullopt;
    if (!selectedHasCard)
        return startingCard();

    const QPointF origin = m_frames.value(*selection).center();
    // (outside the 45° cone, score, lateral, top, left, id): smallest wins.
    using Key = std::tuple<int, double, double, double, double, TaskID>;
    std::optional<Key> best;
    for (auto it = m_frames.cbegin(); it != m_frames.cend(); ++it) {
        if (it.key() == *selection)
            continue;
        const QPointF delta = it.value().center() - origin;
        // forward is the offset projected on the arrow's direction, and lateral is its distance
        // off that axis. Cards not strictly ahead, including those level with the selection, are
        // skipped.
        const double forward = direction->dx * delta.x() + direction->dy * delta.y();
        if (!(forward > 0))
            continue;
        const double lateral = std::abs(direction->dx != 0 ? delta.y() : delta.x());
        // Cards within 45° of the direction beat every card outside it; after that, sideways
        // distance weighs four times in the score. Pressing Right from (0,0), a card at (100,40)
        // scores 16400, while one at (60,70) lies outside the cone, so the first wins.
        const Key candidate{forward < lateral ? 1 : 0,
                            4 * lateral * lateral + forward * forward,
                            lateral,
                            it.value().top(),
                            it.value().left(),
                            it.key()};
        if (!best || candidate < *best)
            best = candidate;
    }
    // With no card ahead, the selection stays where it is, still returned as a select action.
    return Action::select(best ? std::get<5>(*best) : *selection);
}

std::optional<MapNavigation::Action> MapNavigation::startingCard() const
{
    // (not in view, not matching, top, left, id): smallest wins.
    using Key = std::tuple<int, int, double, double, TaskID>;
    std::optional<Key> best;
    for (auto it = m_frames.cbegin(); it != m_frames.cend(); ++it) {
        // Prefers a card overlapping the view, then one that passes the filter, then the topmost
        // and leftmost. The id settles exact ties, so the result does not depend on hash order.
        const Key candidate{m_visible.intersects(it.value()) ? 0 : 1, m_matching.contains(it.key()) ? 0 : 1,
                            it.value().top(), it.value().left(), it.key()};
        if (!best || candidate < *best)
            best = candidate;
    }
    if (!best)
        return std::nullopt;
    return Action::select(std::get<4>(*best));
}

std::optional<TaskID> MapNavigation::revealableTask(std::optional<TaskID> selection,
                                                    const std::optional<QSizeF> &measuredSize) const
{
    // Requires a measured size, a non-empty view, and a card whose right and bottom edges lie
    // within that size.
    if (!selection || !measuredSize || m_visible.isEmpty())
        return std::nullopt;
    const auto frame = m_frames.constFind(*selection);
    if (frame == m_frames.cend())
        return std::nullopt;
    if (measuredSize->width() < frame->right() || measuredSize->height() < frame->bottom())
        return std::nullopt;
    return selection;
}

std::optional<QPointF> MapNavigation::scrollTarget(TaskID id, const QSizeF &contentSize) const
{
    const auto frame = m_frames.constFind(id);
    if (frame == m_frames.cend() || m_visible.isEmpty() || m_visible.contains(*frame))
        return std::nullopt;
    return QPointF(
        scrollAxis(frame->left(), frame->width(), m_visible.left(), m_visible.width(), contentSize.width()),
        scrollAxis(frame->top(), frame->height(), m_visible.top(), m_visible.height(), contentSize.height()));
}

} // namespace corvane
