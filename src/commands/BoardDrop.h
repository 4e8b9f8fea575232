#pragma once

#include "commands/LumoActions.h"

#include <QByteArray>
#include <QMimeData>

#include <functional>
#include <optional>

namespace corvane {

// The type the board drag's payload travels under. It never leaves the process: see BoardDragData.
inline constexpr QLatin1StringView boardDragMimeType{"application/x-corvane-board-drag"};

// The only bytes a board drag carries: its token's text, 36 upper-case characters, UTF-8, no terminator.
QByteArray boardDragPayload(const BoardDrag &drag);
// True exactly when bytes are present and equal the payload of this drag's token.
bool boardDragMatches(const BoardDrag &drag, const std::optional<QByteArray> &bytes);

// The dragged item of a board drag. It offers its payload to this process only: the platform is
// told of no format, so another application sees nothing it could read or drop.
class BoardDragData : public QMimeData {
    Q_OBJECT

public:
    explicit BoardDragData(const BoardDrag &drag);

    QStringList formats() const override;
    bool hasFormat(const QString &type) const override;
    const QByteArray &payload() const { return m_payload; }

protected:
    QVariant retrieveData(const QString &type, QMetaType preferredType) const override;

private:
    QByteArray m_payload;
};

// The payload of a dropped item, when it is a board drag of this process; none for anything
// else, a foreign item of the same type included.
std::optional<QByteArray> boardDragPayload(const QMimeData *data);

// What one board shares between its columns while a card is dragged.
struct BoardDragState {
    // The card drag started on this board and not yet dropped or cleared.
    std::optional<BoardDrag> drag;
    // The column a validated drag is over.
    std::optional<TaskStatus> hovered;
};

// The drop handling of one board column: which items it takes, what the pointer shows, and the
// move a drop makes. Build one per event; it holds the board's state by reference.
class BoardDrop {
public:
    using Move = std::function<bool(const BoardDrag &, TaskStatus)>;

    BoardDrop(TaskStatus destination, Graph graph, BoardDragState &state, Move move);

    // Takes only this board's drag in flight: the item must be that very drag.
    bool validate(const QMimeData *data) const;
    void entered();
    // The move where the dragged task may go to this column; otherwise none (the refused pointer).
    Qt::DropAction updated() const;
    void exited();
    // Whether the column draws its outline: a drag is over it that may move here.
    bool outlined() const;

    // Takes or refuses the drop. When taken, `arrived` gets the item's bytes; the move itself
    // waits for complete() on the main thread.
    bool perform(const QMimeData *data, const std::function<void(const QByteArray &)> &arrived);
    // On the main thread: moves the task when the drag in flight still carries the token the
    // bytes name, and clears the drag. A late or stale delivery does nothing.
    bool complete(const QByteArray &bytes);

    TaskStatus destination() const { return m_destination; }

private:
    bool allowed() const;

    TaskStatus m_destination;
    Graph m_graph;
    BoardDragState &m_state;
    Move m_move;
};

} // namespace corvane
