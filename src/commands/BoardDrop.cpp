/*
 * Carries a board card drag between columns inside one process and turns a drop into a task move.
 * The dragged item holds only the drag token's text. Each BoardDrop checks a dropped item against
 * the shared BoardDragState and tracks which column is hovered. It moves the task in two steps:
 * perform accepts the drop and hands the bytes on, and complete later makes the move.
 */
#include "commands/BoardDrop.h"

namespace corvane {

QByteArray boardDragPayload(const BoardDrag &drag)
{
    return drag.token.toString(QUuid::WithoutBraces).toUpper().toUtf8();
}

bool boardDragMatches(const BoardDrag &drag, const std::optional<QByteArray> &bytes)
{
    return bytes && *bytes == boardDragPayload(drag);
}

BoardDragData::BoardDragData(const BoardDrag &drag) : m_payload(boardDragPayload(drag)) {}

QStringList BoardDragData::formats() const
{
    // What the platform would offer other applications.
    return {};
}

bool BoardDragData::hasFormat(const QString &type) const
{
    return type == boardDragMimeType;
}

QVariant BoardDragData::retrieveData(const QString &type, QMetaType) const
{
    if (type != boardDragMimeType)
        return {};
    return m_payload;
}

std::optional<QByteArray> boardDragPayload(const QMimeData *data)
{
    const auto *own = qobject_cast<const BoardDragData *>(data);
    // qobject_cast succeeds only for a BoardDragData, so an item from elsewhere carrying the same
    // type yields nothing.
    if (!own)
        return std::nullopt;
    return own->payload();
}

BoardDrop::BoardDrop(TaskStatus destination, Graph graph, BoardDragState &state, Move move)
    : m_destination(destination), m_graph(std::move(graph)), m_state(state), m_move(std::move(move))
{
}

bool BoardDrop::allowed() const
{
    // Checks against the graph copied when this object was built, not any later state of the
    // board.
    return m_state.drag && m_graph.canMove(m_state.drag->task, m_destination);
}

bool BoardDrop::validate(const QMimeData *data) const
{
    return m_state.drag && boardDragMatches(*m_state.drag, boardDragPayload(data));
}

void BoardDrop::entered()
{
    m_state.hovered = m_destination;
}

Qt::DropAction BoardDrop::updated() const
{
    return allowed() ? Qt::MoveAction : Qt::IgnoreAction;
}

void BoardDrop::exited()
{
    // Clears the hover only when it belongs to this column, leaving alone a hover another column
    // has since set.
    if (m_state.hovered == m_destination)
        m_state.hovered.reset();
}

bool BoardDrop::outlined() const
{
    return m_state.hovered == m_destination && allowed();
}

bool BoardDrop::perform(const QMimeData *data, const std::function<void(const QByteArray &)> &arrived)
{
    m_state.hovered.reset();
    if (!allowed())
        return false;
    const std::optional<QByteArray> bytes = boardDragPayload(data);
    // The item's bytes are at hand: one that is not this drag is refused now rather than taken
    // and dropped silently.
    if (!boardDragMatches(*m_state.drag, bytes))
        return false;
    if (arrived)
        arrived(*bytes);
    return true;
}

bool BoardDrop::complete(const QByteArray &bytes)
{
    if (!m_state.drag || !boardDragMatches(*m_state.drag, bytes))
        return false;
    // The drag is cleared before the move runs, and whether or not a move callback exists. A
    // repeated delivery of the same bytes then finds no drag and returns false.
    const BoardDrag drag = *std::exchange(m_state.drag, std::nullopt);
    return m_move && m_move(drag, m_destination);
}

} // namespace corvane
