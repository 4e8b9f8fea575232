#pragma once

#include "app/common/TaskAccessible.h"
#include "app/map/MapScene.h"
#include "commands/WindowState.h"
#include "model/Presentation.h"

#include <QAccessible>
#include <QGraphicsView>
#include <QHash>
#include <QPixmap>
#include <QSet>

#include <array>
#include <memory>
#include <optional>

class QLabel;
class QMenu;
class QVariantAnimation;

namespace corvane {

class ActionEnvironment;
class LumoActions;
class MapArrowItem;
class MapCardItem;
class MapLinkItem;
class Workspace;
class WindowPresentation;
struct MapStyle;
struct PresentationChange;

// The Map: every task a card at its stored position, every link a curved arrow. Cards are moved
// and linked by dragging, completed by their checkbox, opened by a double click, and walked
// with the arrow keys. The scene follows the window's presentation task by task; the view owns
// only what a gesture in progress needs. Every change goes out through the workspace, the
// window state or the executor.
class TaskMap : public QGraphicsView, public AccessibleTaskView {
    Q_OBJECT

public:
    TaskMap(Workspace &workspace, WindowState &windowState, ActionEnvironment &environment,
            WindowPresentation &presentation, QWidget *parent = nullptr);
    ~TaskMap() override;

    // Whether opacity changes skip their fade: CORVANE_REDUCE_MOTION is set to anything but 0,
    // or, without it, the widget style animates for no time at all (how desktops such as KDE
    // pass on their "reduce animations" setting).
    static bool reducesMotion();

    MapCardItem *card(TaskID id) const { return m_cards.value(id); }
    MapArrowItem *arrow(const Dependency &link) const { return m_arrows.value(link); }
    qsizetype cardCount() const { return m_cards.size(); }
    qsizetype arrowCount() const { return m_arrows.size(); }
    MapLinkItem *linkItem() const { return m_linkItem; }
    // The corner label of Show Longest Chain, and the tasks of the chain shown (empty while hidden).
    QLabel *chainLabel() const { return m_chainLabel; }
    const QList<TaskID> &shownChain() const { return m_chain; }
    // The card's rectangle on the canvas (its provisional place while it is moved).
    QRectF frame(TaskID id) const;
    // The part of the canvas in view.
    QRectF visibleRect() const;
    std::optional<TaskID> hoveredTask() const { return m_hovered; }
    std::optional<TaskID> dropTarget() const { return m_dropTarget; }
    // The task a link is being dragged from, and the task being moved.
    std::optional<TaskID> linkSource() const;
    std::optional<TaskID> movingTask() const;

    // The context menus, built for a card or for a point of the empty canvas; the caller owns them.
    QMenu *taskMenu(TaskID id);
    QMenu *canvasMenu(const QPointF &point);

    // A rectangle of the canvas on the screen.
    QRect screenRect(const QRectF &sceneRect) const;
    // The tasks in list order, as the accessibility tree lists them.
    const QList<TaskItem> &tasks() const;
    std::optional<TaskID> selection() const;

    // The handlers the window's Map is given.
    void select(TaskID id);
    void toggle(TaskID id);
    void edit(TaskID id);
    void move(TaskID id, const QPointF &origin);
    void connectTasks(TaskID from, TaskID to);
    void requestDependencyRemoval(const Dependency &link);
    void addAt(const QPointF &origin);
    void requestDeletion(TaskID id);

    // Accessibility: the cards in list order, each with its checkbox and link handle.
    int accessibleCount() const override;
    QAccessibleInterface *accessibleChild(int index) override;
    QAccessibleInterface *accessibleChildAt(const QPoint &screenPoint) override;
    QAccessibleInterface *accessibleFocus() override;
    QAccessibleInterface *accessibleTask(TaskID id) override;
    int indexOfTask(TaskID id) const override;
    bool showsTask(TaskID id) const override { return m_cards.contains(id); }
    QString taskTitle(TaskID id) const override;
    bool taskDone(TaskID id) const override;
    QRect taskScreenRect(TaskID id) const override;
    QRect checkboxScreenRect(TaskID id) const override;
    void addTaskState(TaskID id, QAccessible::State &state) const override;
    QStringList taskActionNames() const override;
    void doTaskAction(TaskID id, const QString &name) override;
    void toggleTask(TaskID id) override { toggle(id); }
    bool hasTaskHandle() const override { return true; }
    QAccessibleInterface *newTaskHandle(TaskID id) override;

protected:
    void drawBackground(QPainter *painter, const QRectF &rect) override;
    void drawItems(QPainter *painter, int numItems, QGraphicsItem *items[],
                   const QStyleOptionGraphicsItem options[]) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // A left-button press, waiting to become a click or a gesture.
    struct Press {
        // Where on the canvas the press landed.
        enum class Zone { canvas, body, checkbox, handle };
        Zone zone = Zone::canvas;
        TaskID id = 0;
        QPointF scenePoint;
        QPointF origin; // the card's stored origin
    };

    // A card being moved, or a link being dragged from a card's handle.
    struct Gesture {
        enum class Kind { move, link };
        Kind kind = Kind::move;
        TaskID id = 0;
        QPointF point; // the provisional origin, or the pointer
    };

    LumoActions actions() const;
    const TaskPresentation &presentation() const;
    bool vertical() const;

    void presentationChanged(const PresentationChange &change);
    void windowStateChanged(WindowState::Fields fields);
    void syncAll();
    void addCard(const TaskItem &task);
    void removeCard(TaskID id);
    void refreshCard(TaskID id);
    void addArrow(const Dependency &link);
    void removeArrow(const Dependency &link);
    void refreshArrowsOf(TaskID id, bool geometry);
    void refreshArrow(MapArrowItem *arrow, bool geometry);
    void restackCards();
    QColor arrowColor(const Dependency &link) const;
    bool emphasized(TaskID id) const;
    // The card's opacity: the presentation's, dimmed further off a longest chain being shown.
    qreal cardOpacity(const TaskItem &task, TaskID id) const;
    void refreshOpacity(TaskID id);
    // Follows Show Longest Chain and every edit while it is on.
    void refreshChain();
    void placeChainLabel();
    void refreshZ(TaskID id);
    void updateSceneRect();
    void applyStyle();
    void drawGrid(QPainter *painter, const QRectF &rect) const;

    // While a card is moved, everything else is painted once into layers, so that each step
    // repaints only the moved card and its arrows over them.
    struct DragLayers {
        TaskID id = 0;
        bool built = false;
        QSet<const QGraphicsItem *> moving;
        std::array<QPixmap, 3> layers;
    };
    void startDragLayers(TaskID id);
    void endDragLayers();
    // Something besides the moved card changed: the layers are painted again.
    void invalidateDragLayers();
    bool buildDragLayers(const QRectF &exposed);

    // Pointer helpers.
    MapCardItem *cardAt(const QPointF &scenePoint, bool *onHandle = nullptr) const;
    std::optional<TaskID> dropTargetAt(const QPointF &scenePoint, TaskID source) const;
    void setHovered(std::optional<TaskID> id);
    void setDropTarget(std::optional<TaskID> id);
    void endGesture();
    // Scrolls to the selected card when it newly became one that can be shown.
    void reveal();
    void scrollToTask(TaskID id);

    Workspace &m_workspace;
    WindowState &m_windowState;
    ActionEnvironment &m_environment;
    WindowPresentation &m_presentation;
    std::unique_ptr<MapStyle> m_style;
    MapScene *m_scene;
    QHash<TaskID, MapCardItem *> m_cards;
    QHash<Dependency, MapArrowItem *> m_arrows;
    // Every arrow that touches a task, so moving a card re-routes only its own arrows.
    QHash<TaskID, QList<MapArrowItem *>> m_arrowsOf;
    QList<TaskID> m_stackOrder;
    MapLinkItem *m_linkItem = nullptr;
    QSizeF m_extent;

    std::optional<TaskID> m_selected;
    std::optional<TaskID> m_linkedHighlight;
    std::optional<TaskID> m_hovered;
    std::optional<TaskID> m_dropTarget;
    std::optional<TaskID> m_revealed;
    QPointF m_cursor;
    std::unique_ptr<Press> m_press;
    std::unique_ptr<Gesture> m_gesture;
    std::unique_ptr<DragLayers> m_dragLayers;

    // One animation fades every card whose opacity changes.
    QVariantAnimation *m_fade;
    struct Fade {
        qreal from;
        qreal to;
    };
    QHash<TaskID, Fade> m_fading;

    AccessibleCache<TaskID> m_accessibleCards;
    QList<TaskID> m_chain;
    QSet<TaskID> m_chainTasks;
    QSet<Dependency> m_chainLinks;
    QLabel *m_chainLabel = nullptr;
};

} // namespace corvane
