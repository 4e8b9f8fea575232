#pragma once

#include "app/board/BoardDragHint.h"
#include "commands/BoardDrop.h"
#include "commands/WindowState.h"

#include <QTimer>
#include <QUuid>
#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class QMenu;
class QScrollArea;
class QVariantAnimation;

namespace corvane {

class ActionEnvironment;
class BoardCardList;
class BoardColumn;
class LumoActions;
class WindowPresentation;
class Workspace;
struct PresentationChange;

// The tasks of the current project as the Board: one column per status, cards dragged between
// them to start or finish tasks, and the hint that says why a task is blocked. It follows the
// window's presentation and updates only the cards an edit touched; every change goes out
// through the executor, the window state or a workspace operation.
class BoardView : public QWidget {
    Q_OBJECT

public:
    // The drag hint's lifetime, and a drag hint being shown.
    static constexpr std::chrono::milliseconds defaultHintDuration{3000};
    struct Hint {
        QUuid id;
        TaskID taskID = 0;
    };

    BoardView(Workspace &workspace, WindowState &windowState, ActionEnvironment &environment,
              WindowPresentation &presentation, QWidget *parent = nullptr);
    ~BoardView() override;

    void setHintDuration(std::chrono::milliseconds duration) { m_hintTimer.setInterval(duration); }

    const QList<BoardColumn *> &columns() const { return m_columns; }
    BoardColumn *column(TaskStatus status) const;
    QScrollArea *scrollArea() const { return m_scroll; }
    BoardDragHint *hintView() const { return m_hintView; }
    const BoardDragState &dragState() const { return m_state; }
    const std::optional<Hint> &hint() const { return m_hint; }

    // The start of a card drag: records the drag and shows the hint. Returns the item to hand to
    // the platform, or null when the card can't be dragged.
    std::unique_ptr<BoardDragData> beginDrag(TaskID id);
    // Forgets the drag, the column it is over and the hint.
    void clearDrag();
    // The task context menu: Edit…, the moves the task may make, Delete Task….
    QMenu *taskMenu(TaskID id, QWidget *parent);

    // The drop target questions of the columns.
    bool dragEntered(BoardColumn *column, const QMimeData *item);
    Qt::DropAction dragMoved(BoardColumn *column);
    void dragLeft(BoardColumn *column);
    bool dropped(BoardColumn *column, const QMimeData *item);

Q_SIGNALS:
    // The drag, the hovered column or the hint changed.
    void dragStateChanged();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // The columns shown, in order.
    static QList<TaskStatus> columnStatuses(bool progressEnabled);

    LumoActions actions() const;
    BoardDrop dropFor(TaskStatus status);
    void presentationChanged(const PresentationChange &change);
    void windowStateChanged(WindowState::Fields fields);
    void buildColumns();
    void refreshAll();
    void placeCard(TaskID id);
    struct BoardCard makeCard(qsizetype position) const;
    void updateOutlines();
    void updateHint();
    void hintTimedOut();
    void dragCard(TaskID id, BoardCardList *source);
    void completeDrop(TaskStatus destination, const QByteArray &bytes);
    void showTaskMenu(TaskID id, const QPoint &globalPosition);
    BoardCardList *listOf(TaskID id) const;

    Workspace &m_workspace;
    WindowState &m_windowState;
    ActionEnvironment &m_environment;
    WindowPresentation &m_presentation;

    QScrollArea *m_scroll;
    QWidget *m_row;
    QList<BoardColumn *> m_columns;
    BoardDragHint *m_hintView;
    bool m_progressEnabled = true;

    // The graph the cards were built from, and its links by task position.
    Graph m_graph;
    std::shared_ptr<const TaskNeighbours> m_neighbours = std::make_shared<const TaskNeighbours>();
    std::optional<TaskID> m_shownSelection;

    BoardDragState m_state;
    std::optional<Hint> m_hint;
    QTimer m_hintTimer;
    QUuid m_timedHint;
};

} // namespace corvane
