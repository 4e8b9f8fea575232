/*
 * Drives a TaskMap inside a real, shown window with synthetic mouse, key, context-menu and
 * accessibility calls, and checks what the map, the window state, the undo stack and the project
 * saved on disk say afterwards. MapFixture builds that window on top of the store, ui, stack and
 * environment that WorkspaceFixture supplies, and turns scene points into viewport points, so each
 * test can aim at cards, handles and checkboxes by their scene geometry. Every event is sent
 * synchronously, so a test can read the result on the next line. Each test builds its own fixture,
 * so no state carries from one test to the next.
 */
#include "app/map/MapAccessible.h"
#include "app/map/MapArrowItem.h"
#include "app/map/MapCardItem.h"
#include "app/map/MapHandleItem.h"
#include "app/map/MapLinkItem.h"
#include "app/map/MapStyle.h"
#include "app/map/TaskMap.h"
#include "commands/WindowPresentation.h"
#include "documents/ProjectFiles.h"
#include "support/GuiSupport.h"
#include "support/WorkspaceFixture.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

using namespace corvane;
using namespace corvane::testing;

// Registers the optional id with the meta-type system; QTest::addColumn and QFETCH need this to
// carry the "onto" column of the link-drag table.
Q_DECLARE_METATYPE(std::optional<corvane::TaskID>)

namespace {

// The message Graph::connect gives for a link, or nothing when the link is fine.
QString connectMessage(Graph graph, TaskID from, TaskID to)
{
    // The graph is taken by value, so the connect attempt only changes this copy and the caller's
    // graph stays as it was.
    try {
        graph.connect(from, to);
    } catch (const GraphError &error) {
        // A throwing connect yields the exact text the store is expected to report, which the
        // cycle case compares against store.error().
        return error.message();
    }
    // An empty string means the link was accepted, so callers test for failure with isEmpty().
    return {};
}

// A window holding the Map for the sample project "Kitchen Renovation", in Map mode.
struct MapFixture : WorkspaceFixture {
    // Owns the map through Qt parenting; it is declared first, so it is destroyed after the
    // presentation, which the map refers to.
    QWidget window;
    // Parented to the window, so the window owns and deletes the layout.
    QVBoxLayout *layout = new QVBoxLayout(&window);
    std::unique_ptr<WindowPresentation> presentation;
    TaskMap *map = nullptr;

    // The default 1000 x 560 window shows the whole sample canvas; some tests pass a smaller size
    // so that cards fall outside the view.
    explicit MapFixture(QSize size = QSize(1000, 560))
    {
        // Map mode is set before the presentation and the map exist, so the map starts in the mode
        // whose keys it handles.
        ui.setMode(Mode::map);
        presentation = std::make_unique<WindowPresentation>(store, ui);
        layout->setContentsMargins(0, 0, 0, 0);
        window.resize(size);
        // The map takes the presentation by reference, so the presentation must outlive it; the
        // destructor relies on that.
        map = new TaskMap(store, ui, environment, *presentation, &window);
        layout->addWidget(map);
        window.show();
        window.activateWindow();
        // Only a warning on failure, so a slow window manager does not abort the test; focus and
        // key tests may then misbehave.
        if (!QTest::qWaitForWindowActive(&window))
            qWarning("The map's window did not become active");
        map->setFocus();
        // Lets the show, activation and focus events run before any test sends input.
        QApplication::processEvents();
    }
    ~MapFixture()
    {
        // Runs before the members are destroyed, so the map is gone before the presentation it
        // refers to; otherwise the window would delete it only after the presentation was already
        // freed.
        delete map;
        map = nullptr;
    }

    QWidget *viewport() const { return map->viewport(); }
    // Scene to viewport coordinates, which is the space the synthetic mouse events below use.
    QPoint at(const QPointF &scenePoint) const { return map->mapFromScene(scenePoint); }
    QPoint cardPoint(TaskID id, QPointF offset = QPointF(110, 40)) const
    {
        // The default offset (110, 40) lands inside a 196 x 112 card, away from its checkbox and
        // handle, so a press there grabs the card body.
        return at(map->frame(id).topLeft() + offset);
    }
    // Aims at the centre of the handle's scene rectangle, which starts a link drag rather than a
    // card move.
    QPoint handlePoint(TaskID id) const { return at(map->card(id)->handle()->sceneBoundingRect().center()); }
    QPoint checkboxPoint(TaskID id) const
    {
        const MapCardItem *card = map->card(id);
        // The checkbox rectangle is in card coordinates, so it is mapped to the scene first and
        // then to the viewport.
        return at(card->mapToScene(card->checkboxRect().center()));
    }

    void send(QEvent::Type type, const QPoint &point, Qt::MouseButton button, Qt::MouseButtons buttons,
              Qt::KeyboardModifiers modifiers = {})
    {
        // Carries both the local point and its global position; the event goes to the viewport,
        // which receives a graphics view's mouse input.
        QMouseEvent event(type, QPointF(point), QPointF(viewport()->mapToGlobal(point)), button, buttons, modifiers);
        QApplication::sendEvent(viewport(), &event);
    }
    void press(const QPoint &point) { send(QEvent::MouseButtonPress, point, Qt::LeftButton, Qt::LeftButton); }
    void moveTo(const QPoint &point, bool held = true)
    {
        // With held false the move has no buttons down, which is a plain hover; contextMenu uses
        // it to set the remembered pointer position.
        send(QEvent::MouseMove, point, Qt::NoButton, held ? Qt::LeftButton : Qt::NoButton);
    }
    // The released button is named while the remaining button set is empty, as on a real release.
    void release(const QPoint &point) { send(QEvent::MouseButtonRelease, point, Qt::LeftButton, Qt::NoButton); }
    void click(const QPoint &point)
    {
        press(point);
        release(point);
    }
    void doubleClick(const QPoint &point)
    {
        click(point);
        // Follows the sequence a platform delivers: press, release, double-click, release.
        send(QEvent::MouseButtonDblClick, point, Qt::LeftButton, Qt::LeftButton);
        release(point);
    }
    // A drag in small steps, as a hand would make it.
    void drag(const QPoint &from, const QPoint &to, bool finish = true)
    {
        press(from);
        // Eight intermediate moves, so the map sees motion before the target is reached; for an
        // offset of (120, 70) the first move lands at (15, 9) from the start.
        constexpr int steps = 8;
        for (int i = 1; i <= steps; ++i)
            moveTo(from + (to - from) * i / steps);
        // finish false keeps the button held, so a test can inspect the gesture in progress and
        // release it itself.
        if (finish)
            release(to);
    }
    void key(int key, Qt::KeyboardModifiers modifiers = {}, bool autoRepeat = false, bool *accepted = nullptr)
    {
        // An empty text with the key code; autoRepeat marks the press as part of a held key, which
        // the map treats differently for Return.
        QKeyEvent event(QEvent::KeyPress, key, modifiers, QString(), autoRepeat);
        QApplication::sendEvent(map, &event);
        if (accepted)
            *accepted = event.isAccepted();
    }
    // The context menu a right click at the point opens.
    QMenu *contextMenu(const QPoint &point)
    {
        // A buttonless move first, so the map records the pointer position that "Add Task Here…"
        // uses.
        moveTo(point, false);
        QContextMenuEvent event(QContextMenuEvent::Mouse, point, viewport()->mapToGlobal(point));
        QApplication::sendEvent(viewport(), &event);
        // Null when no menu popped up; callers check it before using it.
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        return menu;
    }
    static QAction *actionNamed(const QMenu *menu, const QString &text)
    {
        for (QAction *action : menu->actions()) {
            // Exact text match, first match only; separators have empty text and so never match a
            // named action.
            if (action->text() == text)
                return action;
        }
        return nullptr;
    }
    QPointF stored(TaskID id) const
    {
        // Reads the project back from disk, so the check is on what was saved, not on what the map
        // shows.
        const Project saved = projectOnDisk(store);
        const TaskItem *task = saved.graph.task(id);
        // (-1, -1) marks a missing task and cannot be mistaken for a stored position, since every
        // expected position in these tests is at least 12.
        return task ? QPointF(task->x, task->y) : QPointF(-1, -1);
    }
    void screenshot(const QString &name) { saveScreenshot(window, u"map-" + name); }
    quint64 paintsOf(TaskID id) const { return map->card(id)->paints(); }
    // Paints whatever is pending, so that paint counts are settled.
    void settle()
    {
        QApplication::processEvents();
        // repaint() paints at once rather than scheduling, so the card paint counters are final
        // when read.
        viewport()->repaint();
    }
};

} // namespace

class TaskMapTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Fusion is a style Qt ships on every platform, which keeps the screenshots and the pixel
        // comparison from depending on the native style.
        QApplication::setStyle(QStringLiteral("Fusion"));
        // Opacity is asserted right after a change; the fade has its own test.
        qputenv("CORVANE_REDUCE_MOTION", "1");
    }

    void scene_showsEveryTaskAndLinkAtItsPlace()
    {
        MapFixture f;
        const Graph &graph = f.project().graph;
        // One card per task and one arrow per link, with nothing extra created.
        QCOMPARE(f.map->cardCount(), graph.tasks.size());
        QCOMPARE(f.map->arrowCount(), graph.links.size());
        for (const TaskItem &task : graph.tasks)
            QCOMPARE(f.map->frame(task.id), QRectF(task.x, task.y, 196, 112));
        // The canvas reaches 32 right of and 64 below the furthest card, or fills the view.
        const QRectF canvas = f.map->sceneRect();
        // The furthest card's left edge is at 736, so the content needs 736 + 196 + 32 = 964; a
        // wider viewport wins instead.
        QCOMPARE(canvas.width(), std::max<qreal>(736 + 196 + 32, f.viewport()->width()));
        // The lowest card's top edge is at 186: 186 + 112 + 64 = 362, which the 560-high window
        // exceeds, so here the height follows the view.
        QCOMPARE(canvas.height(), std::max<qreal>(186 + 112 + 64, f.viewport()->height()));
        f.screenshot(QStringLiteral("sample-horizontal"));
    }

    void dragCard_savesTheNewPlaceAsOneStep_data()
    {
        QTest::addColumn<QPoint>("offset");
        QTest::addColumn<QPointF>("expected");
        // "Remove Old Cabinets" starts at (264, 28).
        QTest::newRow("down and right") << QPoint(120, 70) << QPointF(384, 98);
        // 264 - 400 = -136 and 28 - 300 = -272; both axes stop at the 12-point margin.
        QTest::newRow("towards the corner stops at 12") << QPoint(-400, -300) << QPointF(12, 12);
        // 264 - 300 = -36 is clamped to 12, while 28 + 40 = 68 is kept, so each axis is clamped on
        // its own.
        QTest::newRow("left only, clamped on one axis") << QPoint(-300, 40) << QPointF(12, 68);
    }

    void dragCard_savesTheNewPlaceAsOneStep()
    {
        QFETCH(QPoint, offset);
        QFETCH(QPointF, expected);
        MapFixture f;
        const int steps = f.stack.count();
        const QPoint start = f.cardPoint(3);
        // The button stays down, so the checks below see the map mid-move.
        f.drag(start, start + offset, false);
        // The drag has passed the click threshold, so the map reports the card as moving.
        QCOMPARE(f.map->movingTask(), std::optional<TaskID>(3));
        QCOMPARE(f.map->card(3)->pos(), expected);
        // A moving card is raised to z 2, above the selected z of 1, so it is drawn over the
        // others while dragged.
        QCOMPARE(f.map->card(3)->zValue(), 2.0);
        // Nothing is saved before the release.
        QCOMPARE(f.stored(3), QPointF(264, 28));
        f.release(start + offset);

        QCOMPARE(f.stored(3), expected);
        // The whole drag is a single undo step, however many moves it took.
        QCOMPARE(f.stack.count(), steps + 1);
        QCOMPARE(f.stack.undoText(), QStringLiteral("Move Task"));
        // Pressing a card selects it, and the release keeps both the selection and the keyboard
        // focus on the map.
        QCOMPARE(f.ui.selection(), std::optional<TaskID>(3));
        QVERIFY(f.map->hasFocus());
        QCOMPARE(f.map->movingTask(), std::optional<TaskID>());
        QCOMPARE(f.map->card(3)->pos(), expected);
        // Back to the selected z once the move ends.
        QCOMPARE(f.map->card(3)->zValue(), 1.0);
        // The arrows follow the card.
        QCOMPARE(f.map->arrow({2, 3})->arrow().curve,
                 linkArrow(f.map->frame(2), QRectF(expected, QSizeF(196, 112)), false).curve);

        // Undo restores both the saved position and the card on the map.
        f.stack.undo();
        QCOMPARE(f.stored(3), QPointF(264, 28));
        QCOMPARE(f.map->card(3)->pos(), QPointF(264, 28));
    }

    void escape_cancelsAGestureInProgress()
    {
        MapFixture f;
        // Copied so the end of the test can show that neither gesture saved anything.
        const Graph before = f.project().graph;
        const int steps = f.stack.count();
        const QPoint start = f.cardPoint(4);
        f.drag(start, start + QPoint(80, 90), false);
        QCOMPARE(f.map->movingTask(), std::optional<TaskID>(4));
        // Escape while the button is still down ends the move and puts the card back at its start.
        f.key(Qt::Key_Escape);
        QCOMPARE(f.map->movingTask(), std::optional<TaskID>());
        QCOMPARE(f.map->card(4)->pos(), QPointF(264, 186));
        // The release after a cancel must not finish the move it no longer tracks.
        f.release(start + QPoint(80, 90));

        // A link drag from 3's handle onto card 4, still held.
        f.drag(f.handlePoint(3), f.cardPoint(4), false);
        QCOMPARE(f.map->dropTarget(), std::optional<TaskID>(4));
        f.key(Qt::Key_Escape);
        // Cancelling a link drag hides the rubber-band link and drops the target highlight.
        QVERIFY(!f.map->linkItem()->isVisible());
        QCOMPARE(f.map->dropTarget(), std::optional<TaskID>());
        QVERIFY(!f.map->card(4)->highlighted());
        f.release(f.cardPoint(4));
        // The disk copy and the undo stack both show that nothing from either gesture reached the
        // store.
        QCOMPARE(projectOnDisk(f.store).graph, before);
        QCOMPARE(f.stack.count(), steps);
    }

    void keyboardContextMenu_isTheSelectedCardsMenu()
    {
        MapFixture f;
        f.ui.setSelection(5);
        // A keyboard-reason menu at an arbitrary point (5, 5): the menu follows the selected card,
        // not the point.
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5), f.viewport()->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(f.viewport(), &event);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        // The trigger records a pending deletion of task 5 in the window state; what happens next
        // is up to whoever reads taskDeletion.
        MapFixture::actionNamed(menu, QStringLiteral("Delete Task…"))->trigger();
        menu->close();
        QCOMPARE(f.ui.taskDeletion()->task.id, TaskID(5));
    }

    // A drag paints the rest of the map once and only the moved card and its arrows on each step:
    // what it shows must be what the map shows once the card is dropped there.
    void dragCard_showsWhatTheDropShows_data()
    {
        QTest::addColumn<TaskID>("id");
        QTest::addColumn<QPoint>("offset");
        QTest::newRow("over an arrow and onto another card") << TaskID(3) << QPoint(-150, 110);
        QTest::newRow("a card with arrows at both ends") << TaskID(4) << QPoint(60, 40);
    }

    void dragCard_showsWhatTheDropShows()
    {
        QFETCH(TaskID, id);
        QFETCH(QPoint, offset);
        MapFixture f;
        const QPoint start = f.cardPoint(id);
        // The card is selected first, so the selection is the same in both images and only the
        // move itself is compared.
        f.click(start);
        f.settle();
        f.drag(start, start + offset, false);
        f.settle();
        QCOMPARE(f.map->movingTask(), std::optional<TaskID>(id));
        // Grabbed while the button is still held, so it shows the map mid-drag.
        const QImage moving = f.viewport()->grab().toImage();
        f.screenshot(QStringLiteral("card-moving-") + QString::number(id));
        // Released at the same spot, so the dropped image shows the card where the moving image
        // had it.
        f.release(start + offset);
        f.settle();
        QCOMPARE(f.map->movingTask(), std::optional<TaskID>());
        const QImage dropped = f.viewport()->grab().toImage();
        // Same viewport, so any difference is in the pixels, not the size.
        QCOMPARE(moving.size(), dropped.size());
        // The layers are blended once more than a direct paint, which may round a channel by one.
        int worst = 0;
        for (int y = 0; y < moving.height(); ++y) {
            for (int x = 0; x < moving.width(); ++x) {
                const QRgb a = moving.pixel(x, y);
                const QRgb b = dropped.pixel(x, y);
                // Tracks the largest difference of any channel at any pixel, not a sum, so a
                // single bad pixel fails the test.
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                  std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
            }
        }
        // Allows at most 2 per channel, to cover the extra blending of the layered drag paint.
        QVERIFY2(worst <= 2, qPrintable(QStringLiteral("a channel differs by %1").arg(worst)));
    }

    void dragCard_lessThanFourPoints_isAClick()
    {
        MapFixture f;
        const int steps = f.stack.count();
        const QPoint start = f.cardPoint(5);
        // Each axis moves only 2, so the press and release count as a click and no move starts.
        f.drag(start, start + QPoint(2, 2));
        // No move was saved and no undo step added.
        QCOMPARE(f.stack.count(), steps);
        QCOMPARE(f.stored(5), QPointF(500, 28));
        // The click still selects the card.
        QCOMPARE(f.ui.selection(), std::optional<TaskID>(5));
    }

    void dragLink_connectsOnlyOntoAnotherCard_data()
    {
        // Holds the card to drop onto, or no value for the empty-canvas case, which uses
        // emptyPoint instead.
        QTest::addColumn<std::optional<TaskID>>("onto");
        QTest::addColumn<QPointF>("emptyPoint");
        QTest::addColumn<bool>("added");
        QTest::addColumn<bool>("cycle");
        // From "Remove Old Cabinets" (3), whose prerequisites are 2 and, through it, 1.
        QTest::newRow("onto another card") << std::optional<TaskID>(4) << QPointF() << true << false;
        // Dropping on the source card adds nothing and reports no error.
        QTest::newRow("onto itself") << std::optional<TaskID>(3) << QPointF() << false << false;
        // (420, 420) lies below every sample card, so the drop has no card at all.
        QTest::newRow("onto empty canvas") << std::optional<TaskID>() << QPointF(420, 420) << false << false;
        // 3 already depends on 2 and 2 on 1, so a link from 3 to 1 would close the loop 1 → 2 → 3
        // → 1.
        QTest::newRow("onto a card that closes a cycle") << std::optional<TaskID>(1) << QPointF() << false << true;
    }

    void dragLink_connectsOnlyOntoAnotherCard()
    {
        QFETCH(std::optional<TaskID>, onto);
        QFETCH(QPointF, emptyPoint);
        QFETCH(bool, added);
        QFETCH(bool, cycle);
        MapFixture f;
        const Graph before = f.project().graph;
        const int steps = f.stack.count();
        // A card target is aimed at through the card body, an empty one through its scene point.
        const QPoint target = onto ? f.cardPoint(*onto) : f.at(emptyPoint);

        f.drag(f.handlePoint(3), target, false);
        QCOMPARE(f.map->linkSource(), std::optional<TaskID>(3));
        QVERIFY(f.map->linkItem()->isVisible());
        // The rubber-band curve ends exactly at the pointer's scene position while the drag is
        // held.
        QCOMPARE(f.map->linkItem()->arrow().curve.currentPosition(), QPointF(f.map->mapToScene(target)));
        // Only a card other than the source can become the drop target; the source card itself
        // never does.
        const bool dropsOnOther = onto && *onto != 3;
        QCOMPARE(f.map->dropTarget(), dropsOnOther ? onto : std::nullopt);
        if (dropsOnOther)
            QVERIFY(f.map->card(*onto)->highlighted());
        f.release(target);

        QVERIFY(!f.map->linkItem()->isVisible());
        QCOMPARE(f.map->linkSource(), std::optional<TaskID>());
        QCOMPARE(f.map->dropTarget(), std::optional<TaskID>());
        const Graph saved = projectOnDisk(f.store).graph;
        if (added) {
            QCOMPARE(saved.links.size(), before.links.size() + 1);
            // The new link is appended last, from the handle's card to the drop card.
            QCOMPARE(saved.links.last(), (Dependency{3, *onto}));
            QCOMPARE(f.stack.count(), steps + 1);
            QCOMPARE(f.stack.undoText(), QStringLiteral("Add Dependency"));
            QVERIFY(f.map->arrow({3, *onto}));
        } else {
            // A refused drop leaves the graph and the undo stack unchanged, for a cycle as well as
            // for the other cases.
            QCOMPARE(saved, before);
            QCOMPARE(f.stack.count(), steps);
        }
        if (cycle) {
            // The expected message comes from Graph::connect on the graph as it was before, so the
            // test never restates its wording.
            const QString message = connectMessage(before, 3, *onto);
            QVERIFY(!message.isEmpty());
            // The store reports exactly that refusal; in every other case it reports no error.
            QCOMPARE(f.store.error(), std::optional<QString>(message));
        } else {
            QCOMPARE(f.store.error(), std::optional<QString>());
        }
    }

    void dragLink_prefersTheSelectedCardUnderThePointer()
    {
        MapFixture f;
        // Two cards on the same spot: the later one is on top, but the selected one wins.
        QVERIFY(f.store.modify(QStringLiteral("Set Up"), [](Graph &graph) {
            // Task 6 is placed on 4's spot at (264, 186), so one pointer position lies inside both
            // cards.
            graph.tasks[graph.indexOf(6)].x = 264;
            graph.tasks[graph.indexOf(6)].y = 186;
        }));
        const QPoint shared = f.cardPoint(4);
        f.drag(f.handlePoint(1), shared, false);
        // With nothing selected, 6 is the target at the shared point.
        QCOMPARE(f.map->dropTarget(), std::optional<TaskID>(6));
        f.release(shared);
        // Selecting 4 makes it win over 6 at the same point.
        f.ui.setSelection(4);
        f.drag(f.handlePoint(1), shared, false);
        QCOMPARE(f.map->dropTarget(), std::optional<TaskID>(4));
        f.release(shared);
    }

    // Dragging from the selected card never makes the card its own target, even where it
    // overlaps another card.
    void dragLink_fromTheSelectedCard_neverTargetsItself()
    {
        MapFixture f;
        QVERIFY(f.store.modify(QStringLiteral("Set Up"), [](Graph &graph) {
            // Card 4 moved to (300, 60) overlaps card 3, which spans (264, 28) to (460, 140).
            graph.tasks[graph.indexOf(4)].x = 300;
            graph.tasks[graph.indexOf(4)].y = 60;
        }));
        // The source is selected, so it would win a plain selected-first choice; the target must
        // skip it.
        f.ui.setSelection(3);
        QApplication::processEvents();
        // A point inside both "Remove Old Cabinets" (3, at 264, 28) and the card moved under it.
        const QPoint shared = f.at(QPointF(330, 100));
        QVERIFY(f.map->frame(3).contains(f.map->mapToScene(shared)));
        QVERIFY(f.map->frame(4).contains(f.map->mapToScene(shared)));
        f.drag(f.handlePoint(3), shared, false);
        // Inside both cards, the target is 4, the one that is not the source.
        QCOMPARE(f.map->dropTarget(), std::optional<TaskID>(4));
        // Over the selected source alone there is no target at all.
        const QPoint alone = f.at(QPointF(270, 34));
        f.moveTo(alone);
        QCOMPARE(f.map->dropTarget(), std::optional<TaskID>());
        f.release(alone);
        // The release over the source alone adds no link from 3 to itself.
        QCOMPARE(f.project().graph.links.contains(Dependency{3, 3}), false);
    }

    // An arrow that enters a card on its handle's side keeps its head visible above the handle.
    void arrowHead_isDrawnAboveTheHandles()
    {
        MapFixture f;
        // "Estimate Costs" (1) moves far right of the task it is a prerequisite of (2): the
        // arrow comes back into 2 from the right, where 2's handle sits.
        QVERIFY(f.store.modify(QStringLiteral("Set Up"), [](Graph &graph) {
            // At (700, 320), task 1 sits right of and below task 2, so the arrow from 1 reaches 2
            // from 2's right side.
            graph.tasks[graph.indexOf(1)].x = 700;
            graph.tasks[graph.indexOf(1)].y = 320;
        }));
        QApplication::processEvents();
        MapArrowItem *arrow = f.map->arrow({1, 2});
        QVERIFY(arrow && arrow->head());
        const QRectF head = arrow->arrow().head.boundingRect();
        const QRectF handle = f.map->card(2)->handle()->sceneBoundingRect();
        // Proves the setup: the head overlaps the handle, so the z-order check below means
        // something.
        QVERIFY2(head.intersects(handle), "the arrow does not enter on the handle's side");
        const QList<QGraphicsItem *> top =
            f.map->scene()->items(head.center(), Qt::IntersectsItemShape, Qt::DescendingOrder);
        QVERIFY(!top.isEmpty());
        QCOMPARE(top.first(), static_cast<const QGraphicsItem *>(arrow->head()));
        // Selecting the card lifts it; its head stays above still.
        f.ui.setSelection(2);
        QApplication::processEvents();
        QCOMPARE(f.map->scene()->items(head.center(), Qt::IntersectsItemShape, Qt::DescendingOrder).first(),
                 static_cast<const QGraphicsItem *>(arrow->head()));
        f.screenshot(QStringLiteral("arrowhead-above-handle"));
        // A removed link takes its head along.
        const qsizetype items = f.map->scene()->items().size();
        f.store.disconnect({1, 2});
        QApplication::processEvents();
        // The arrow and its head are two scene items, and removing the link takes both away.
        QCOMPARE(f.map->scene()->items().size(), items - 2);
    }

    void linkBeingDragged_screenshots()
    {
        MapFixture f;
        // Card 2 is selected so the screenshots also show the drag with an unrelated selection.
        f.ui.setSelection(2);
        // (380, 330) is open canvas, so the first screenshot shows a link with no target.
        f.drag(f.handlePoint(3), f.at(QPointF(380, 330)), false);
        f.screenshot(QStringLiteral("link-dragged-empty"));
        f.moveTo(f.cardPoint(6));
        QCOMPARE(f.map->dropTarget(), std::optional<TaskID>(6));
        f.screenshot(QStringLiteral("link-dragged-onto-card"));
        f.release(f.cardPoint(6));
    }

    void doubleClickCanvas_opensNewTaskCentredOnThePoint_data()
    {
        QTest::addColumn<bool>("empty");
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<QPointF>("origin");
        // (50, 40) minus half a card (98, 56) is (-48, -16); both axes clamp to the 12-point
        // margin.
        QTest::newRow("empty project near the corner") << true << QPoint(50, 40) << QPointF(12, 12);
        // (400, 420) minus (98, 56) gives (302, 364), so the new card's centre falls on the
        // clicked point.
        QTest::newRow("open canvas") << false << QPoint(400, 420) << QPointF(302, 364);
    }

    void doubleClickCanvas_opensNewTaskCentredOnThePoint()
    {
        QFETCH(bool, empty);
        QFETCH(QPoint, point);
        QFETCH(QPointF, origin);
        MapFixture f;
        if (empty) {
            // Replaces the sample with an empty project, which clears every card from the map.
            QVERIFY(f.store.createProject(QStringLiteral("Empty"), Graph{}));
            QCOMPARE(f.map->cardCount(), 0);
            // With no cards the canvas is exactly the viewport, starting at the origin.
            QCOMPARE(f.map->sceneRect(), QRectF(QPointF(), QSizeF(f.viewport()->size())));
            f.screenshot(QStringLiteral("empty"));
        }
        // f.at turns the scene point into a viewport point, so the double-click hits that scene
        // spot.
        f.doubleClick(f.at(point));
        QVERIFY(f.ui.editor().has_value());
        // The new-task editor opens with the computed origin; nothing is created yet.
        QCOMPARE(*f.ui.editor(), Editor::newTask(MapPoint{origin.x(), origin.y()}));
    }

    void canvasMenu_addsAtTheRememberedPointer()
    {
        MapFixture f;
        f.ui.setSelection(2);
        // The hovering move in contextMenu stores (417, 391) as the remembered pointer before the
        // menu opens.
        QMenu *menu = f.contextMenu(f.at(QPointF(417, 391)));
        QVERIFY(menu);
        // Over empty canvas the menu has just one action, even while a card is selected.
        QCOMPARE(menu->actions().size(), 1);
        QAction *add = MapFixture::actionNamed(menu, QStringLiteral("Add Task Here…"));
        QVERIFY(add);
        add->trigger();
        menu->close();
        // Unlike a double-click, the remembered point is used as given: (417, 391) stays (417,
        // 391), not shifted by half a card.
        QCOMPARE(*f.ui.editor(), Editor::newTask(MapPoint{417, 391}));
    }

    void cardMenu_editsRemovesLinksAndDeletes()
    {
        MapFixture f;
        QMenu *menu = f.contextMenu(f.cardPoint(2));
        QVERIFY(menu);
        QStringList texts;
        for (const QAction *action : menu->actions())
            texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        QCOMPARE(texts, (QStringList{QStringLiteral("Edit…"), QStringLiteral("Focus on Task"),
                                     QStringLiteral("Remove Dependency"), QStringLiteral("-"),
                                     QStringLiteral("Delete Task…")}));
        QMenu *removals = MapFixture::actionNamed(menu, QStringLiteral("Remove Dependency"))->menu();
        QStringList entries;
        for (const QAction *action : removals->actions())
            entries.append(action->text());
        // In link order: 1 → 2, 2 → 3, 2 → 4.
        QCOMPARE(entries, (QStringList{QStringLiteral("← Estimate Costs…"), QStringLiteral("→ Remove Old Cabinets…"),
                                       QStringLiteral("→ Rewire the Kitchen…")}));
        // Index 1 is the link from 2 to 3.
        removals->actions().at(1)->trigger();
        menu->close();
        QVERIFY(f.ui.dependencyRemoval().has_value());
        // The trigger only records the link to remove in the window state; the graph is not
        // changed here.
        QCOMPARE(f.ui.dependencyRemoval()->link, (Dependency{2, 3}));
        // Cleared so the next menu starts without a pending removal.
        f.ui.setDependencyRemoval(std::nullopt);

        menu = f.contextMenu(f.cardPoint(7));
        QVERIFY(menu);
        MapFixture::actionNamed(menu, QStringLiteral("Delete Task…"))->trigger();
        menu->close();
        QVERIFY(f.ui.taskDeletion().has_value());
        QCOMPARE(f.ui.taskDeletion()->task.id, TaskID(7));
        f.ui.setTaskDeletion(std::nullopt);

        menu = f.contextMenu(f.cardPoint(5));
        // Edit selects the card, opens the inspector and asks for focus on the title field.
        MapFixture::actionNamed(menu, QStringLiteral("Edit…"))->trigger();
        menu->close();
        QCOMPARE(f.ui.selection(), std::optional<TaskID>(5));
        QVERIFY(f.ui.inspector());
        QCOMPARE(f.ui.titleFocusRequest(), std::optional<TaskID>(5));

        // Focus on Task selects the card's task and narrows the views to its chain.
        f.ui.setInspector(false);
        menu = f.contextMenu(f.cardPoint(3));
        MapFixture::actionNamed(menu, QStringLiteral("Focus on Task"))->trigger();
        menu->close();
        QCOMPARE(f.ui.selection(), std::optional<TaskID>(3));
        QCOMPARE(f.ui.focus(), std::optional<TaskID>(3));
    }

    void taskWithoutLinks_hasNoRemovalMenu()
    {
        MapFixture f;
        Graph single;
        // Graph::add gives the only task id 1, which cardPoint(1) relies on.
        single.add(QStringLiteral("Alone"), MapPoint{40, 40});
        QVERIFY(f.store.createProject(QStringLiteral("Single"), single));
        QMenu *menu = f.contextMenu(f.cardPoint(1));
        QVERIFY(menu);
        QVERIFY(!MapFixture::actionNamed(menu, QStringLiteral("Remove Dependency")));
        // Edit, Focus on Task, the separator and Delete Task: the separator counts as an action.
        QCOMPARE(menu->actions().size(), 4);
        menu->close();
    }

    void clicks_selectToggleAndEdit()
    {
        MapFixture f;
        f.click(f.cardPoint(4));
        QCOMPARE(f.ui.selection(), std::optional<TaskID>(4));
        QVERIFY(f.map->card(4)->highlighted());
        // A selected card sits at z 1, below a moving card's 2.
        QCOMPARE(f.map->card(4)->zValue(), 1.0);
        // The empty canvas clears it and keeps the focus.
        f.click(f.at(QPointF(400, 420)));
        QCOMPARE(f.ui.selection(), std::optional<TaskID>());
        QVERIFY(!f.map->card(4)->highlighted());
        QVERIFY(f.map->hasFocus());

        // The checkbox toggles the task's done state at once, as an undo step of its own.
        f.click(f.checkboxPoint(3));
        QVERIFY(projectOnDisk(f.store).graph.task(3)->done);
        QCOMPARE(f.stack.undoText(), QStringLiteral("Change Task Status"));
        // The card shows the new state right away.
        QVERIFY(f.map->card(3)->done());

        // A double-click on a card body edits it: it selects, opens the inspector and requests
        // title focus.
        f.doubleClick(f.cardPoint(6));
        QCOMPARE(f.ui.selection(), std::optional<TaskID>(6));
        QVERIFY(f.ui.inspector());
        QCOMPARE(f.ui.titleFocusRequest(), std::optional<TaskID>(6));
    }

    void arrowKeys_walkTheCards()
    {
        // A 600 x 400 window leaves the right-hand cards out of view, so walking right has to
        // scroll.
        MapFixture f(QSize(600, 400));
        bool accepted = false;
        // Nothing selected: the top-left card in view comes first.
        f.key(Qt::Key_Down);
        QCOMPARE(f.ui.selection(), std::optional<TaskID>(1));
        f.key(Qt::Key_Right);
        QCOMPARE(f.ui.selection(), std::optional<TaskID>(3));
        f.key(Qt::Key_Down);
        QCOMPARE(f.ui.selection(), std::optional<TaskID>(4));
        // An auto-repeated arrow still walks, unlike a held Return.
        f.key(Qt::Key_Left, {}, true);
        QCOMPARE(f.ui.selection(), std::optional<TaskID>(2));
        // With Shift held the map leaves the key to others: the selection stays and the event is
        // not accepted.
        f.key(Qt::Key_Right, Qt::ShiftModifier, false, &accepted);
        QCOMPARE(f.ui.selection(), std::optional<TaskID>(2));
        QVERIFY(!accepted);
        // Nothing has scrolled yet; the next walk is what scrolls.
        QCOMPARE(f.map->horizontalScrollBar()->value(), 0);

        // Walking right beyond the view scrolls the card into it, 12 points from the edge.
        for (int i = 0; i < 4; ++i)
            f.key(Qt::Key_Right);
        QCOMPARE(f.ui.selection(), std::optional<TaskID>(7));
        QVERIFY(f.map->visibleRect().contains(f.map->frame(7)));
        QCOMPARE(f.map->visibleRect().right(), f.map->frame(7).right() + 12);
        // At the right edge the selection stays.
        f.key(Qt::Key_Right, {}, false, &accepted);
        QVERIFY(accepted);
        QCOMPARE(f.ui.selection(), std::optional<TaskID>(7));

        // Return edits; a held Return does not open it again.
        f.key(Qt::Key_Return);
        QVERIFY(f.ui.inspector());
        QCOMPARE(f.ui.titleFocusRequest(), std::optional<TaskID>(7));
        f.ui.setInspector(false);
        f.ui.setTitleFocusRequest(std::nullopt);
        // Counts every change of the window state, to show that the held Return changes nothing at
        // all.
        QSignalSpy changes(&f.ui, &WindowState::changed);
        // A held Return is left unaccepted and emits no change, so it cannot reopen the inspector.
        f.key(Qt::Key_Return, {}, true, &accepted);
        QVERIFY(!accepted);
        QVERIFY(changes.isEmpty());
        QVERIFY(!f.ui.inspector());

        // Outside Map mode, or while a sheet is up, the keys are not the map's.
        f.ui.setMode(Mode::list);
        f.key(Qt::Key_Left, {}, false, &accepted);
        QVERIFY(!accepted);
        f.ui.setMode(Mode::map);
        // An open editor also keeps the keys from the map, and the selection stays on 7.
        f.ui.setEditor(Editor::newTask());
        f.key(Qt::Key_Left, {}, false, &accepted);
        QVERIFY(!accepted);
        QCOMPARE(f.ui.selection(), std::optional<TaskID>(7));
    }

    void selectionElsewhere_scrollsTheCardIntoView()
    {
        // 520 x 300 is small enough that the view starts at the origin and must scroll to show
        // card 6.
        MapFixture f(QSize(520, 300));
        QCOMPARE(f.map->visibleRect().topLeft(), QPointF(0, 0));
        // A selection made through the window state, not by keys on the map, also scrolls its card
        // into view.
        f.ui.setSelection(6);
        QVERIFY(f.map->visibleRect().contains(f.map->frame(6)));
    }

    void arrange_bothDirectionsFromTheMap()
    {
        MapFixture f;
        LumoActions actions = f.actions();
        // Arranging vertically is on offer from the horizontal sample.
        QVERIFY(actions.isEnabled(LumoCommand::vertical));
        actions.run(LumoCommand::vertical);
        QCOMPARE(f.stack.undoText(), QStringLiteral("Arrange Tasks"));
        Project saved = projectOnDisk(f.store);
        // The direction is saved with the project.
        QVERIFY(saved.vertical);
        // A chain from the top: 1 at (28, 28), 2 below it.
        QCOMPARE(f.stored(1), QPointF(146, 28));
        QCOMPARE(f.stored(2), QPointF(146, 186));
        for (const TaskItem &task : saved.graph.tasks)
            QCOMPARE(f.map->frame(task.id).topLeft(), QPointF(task.x, task.y));
        // Arrows run down from the bottom centre, handles sit below the cards.
        const ArrowShape down = f.map->arrow({1, 2})->arrow();
        QVERIFY(down.vertical);
        // A vertical arrow starts at the bottom centre: 146 + 98 across, 28 + 112 down.
        QCOMPARE(down.curve.elementAt(0), QPainterPath::Element({146 + 98, 28 + 112, QPainterPath::MoveToElement}));
        // The handle sits 11 below the card's bottom edge, centred on it.
        QCOMPARE(f.map->card(1)->handle()->sceneBoundingRect().center(), QPointF(146 + 98, 28 + 112 + 11));
        f.screenshot(QStringLiteral("sample-vertical"));
        {
            // The dark palette lasts only for this block, so later checks run with the normal
            // palette again.
            PaletteScope dark(darkPalette());
            f.screenshot(QStringLiteral("sample-vertical-dark"));
        }

        actions.run(LumoCommand::horizontal);
        saved = projectOnDisk(f.store);
        QVERIFY(!saved.vertical);
        // Back to horizontal, 2 is placed at (264, 107).
        QCOMPARE(f.stored(2), QPointF(264, 107));
        const ArrowShape right = f.map->arrow({1, 2})->arrow();
        QVERIFY(!right.vertical);
        // A horizontal arrow starts at the right edge, 28 + 196, halfway down the card, y + 56.
        QCOMPARE(QPointF(right.curve.elementAt(0)), QPointF(28 + 196, f.stored(1).y() + 56));
        // The handle then sits 11 right of the card's right edge, level with the arrow's start.
        QCOMPARE(f.map->card(1)->handle()->sceneBoundingRect().center(), QPointF(28 + 196 + 11, f.stored(1).y() + 56));

        // Arrange keeps the direction; undo brings the vertical layout back.
        f.stack.undo();
        QVERIFY(projectOnDisk(f.store).vertical);
        QVERIFY(f.map->arrow({1, 2})->arrow().vertical);
    }

    void arrange_layoutThatDoesNotFit_saysSoAndMovesNothing()
    {
        MapFixture f;
        // 425 tasks without links form one layer: too wide for rows of 236, fine in columns of 158.
        Graph graph;
        for (int i = 0; i < 425; ++i) {
            TaskItem task;
            task.id = i + 1;
            task.title = QStringLiteral("Step %1").arg(i + 1);
            // Twenty cards a row, 236 apart, and rows 158 apart; task 425 (i = 424) lands in
            // column 4 of row 21.
            task.x = 28 + double(i % 20) * 236;
            task.y = 28 + double(i / 20) * 158;
            task.color = QStringLiteral("#6366f1");
            graph.tasks.append(task);
        }
        QVERIFY(f.store.createProject(QStringLiteral("Wide"), graph));
        QCOMPARE(f.map->cardCount(), 425);
        const int steps = f.stack.count();
        // In one row the 425 cards span about 425 × 236 = 100300 points, which the map refuses.
        f.actions().run(LumoCommand::vertical);
        QCOMPARE(f.store.error(),
                 std::optional(QStringLiteral("There isn’t enough space on the map for this layout. Try the other "
                                              "direction.")));
        // The refusal adds no undo step and moves nothing, on disk or on the map.
        QCOMPARE(f.stack.count(), steps);
        QCOMPARE(projectOnDisk(f.store).graph, graph);
        // The map keeps the grid position computed above for task 425.
        QCOMPARE(f.map->frame(425).topLeft(), QPointF(28 + 4 * 236, 28 + 21 * 158));
        // The error is cleared so the next arrange is judged on its own.
        f.store.setError(std::nullopt);

        f.actions().run(LumoCommand::horizontal);
        QCOMPARE(f.store.error(), std::optional<QString>());
        QCOMPARE(f.stack.undoText(), QStringLiteral("Arrange Tasks"));
        // In one column the last of 425 cards lands at 28 + 424 × 158 = 67020, which the map
        // accepts.
        QCOMPARE(f.stored(425), QPointF(28, 28 + 424 * 158));
        QCOMPARE(f.map->frame(425).topLeft(), QPointF(28, 28 + 424 * 158));
    }

    void filter_dimsCardsAndArrows()
    {
        MapFixture f;
        // Filtering for ready tasks dims every card that does not match.
        f.ui.setFilter(TaskStatus::ready);
        const TaskPresentation &shown = f.presentation->current();
        // 1 and 2 are done, 3 and 4 ready, the rest blocked.
        QCOMPARE(f.map->card(1)->opacity(), 0.2);
        QCOMPARE(f.map->card(3)->opacity(), 1.0);
        QCOMPARE(f.map->card(5)->opacity(), 0.35);
        QVERIFY(shown.matches(3) && !shown.matches(5));
        const QColor secondary = f.map->arrow({5, 7})->color();
        // An arrow from a ready card keeps the full arrow alpha of 0.62.
        QCOMPARE(f.map->arrow({3, 5})->color().alphaF(), 0.62f);
        // An arrow between two blocked cards takes the card dimming on top: 0.62 × 0.35 ≈ 0.217.
        QVERIFY(qAbs(secondary.alphaF() - 0.62f * 0.35f) < 0.01f);
        f.screenshot(QStringLiteral("filter-ready"));

        // Hovering a dimmed card brings it forward; leaving dims it again.
        f.moveTo(f.cardPoint(5), false);
        QCOMPARE(f.map->hoveredTask(), std::optional<TaskID>(5));
        // The hovered card shows at full opacity although the filter does not match it.
        QCOMPARE(f.map->card(5)->opacity(), 1.0);
        f.moveTo(f.at(QPointF(400, 420)), false);
        QCOMPARE(f.map->card(5)->opacity(), 0.35);
        // So does the linked highlight.
        f.ui.setLinkedHighlight(1);
        QCOMPARE(f.map->card(1)->opacity(), 1.0);
        f.screenshot(QStringLiteral("filter-ready-linked"));

        f.ui.setFilter(std::nullopt);
        QCOMPARE(f.map->card(5)->opacity(), 1.0);
        // With no filter, the arrow from 5 to 7 has alpha 0.62 × 0.75 ≈ 0.465.
        QVERIFY(qAbs(f.map->arrow({5, 7})->color().alphaF() - 0.62f * 0.75f) < 0.01f);
    }

    void opacity_fadesUnlessMotionIsReduced()
    {
        // Set before the fixture and the filter change, so this change fades.
        qputenv("CORVANE_REDUCE_MOTION", "0");
        MapFixture f;
        f.ui.setFilter(TaskStatus::ready);
        // Halfway through the fade at most: the card has not reached its new opacity yet.
        QVERIFY(f.map->card(5)->opacity() > 0.35);
        // QTRY_COMPARE keeps running the event loop until the fade reaches 0.35 or its timeout
        // passes.
        QTRY_COMPARE(f.map->card(5)->opacity(), 0.35);
        // Switched back before the next change, and that change is immediate, so the setting is
        // read at each change, not only when the map is built.
        qputenv("CORVANE_REDUCE_MOTION", "1");
        f.ui.setFilter(std::nullopt);
        QCOMPARE(f.map->card(5)->opacity(), 1.0);
    }

    void selection_screenshots()
    {
        MapFixture f;
        f.ui.setSelection(4);
        // Arrows to the selected card take the palette's Highlight colour.
        QCOMPARE(f.map->arrow({2, 4})->color(), f.map->palette().color(QPalette::Highlight));
        f.screenshot(QStringLiteral("selection"));
        // Lasts to the end of the test, so both later screenshots use the dark palette.
        PaletteScope dark(darkPalette());
        f.screenshot(QStringLiteral("selection-dark"));
        f.ui.setFilter(TaskStatus::blocked);
        f.screenshot(QStringLiteral("filter-blocked-dark"));
    }

    void changes_repaintOnlyTheCardsInvolved()
    {
        MapFixture f;
        // Settled first, so start-up paints do not count as repaints.
        f.settle();
        auto paints = [&f] {
            QHash<TaskID, quint64> result;
            for (const TaskItem &task : f.project().graph.tasks)
                result.insert(task.id, f.paintsOf(task.id));
            return result;
        };
        // Returns the ids of the cards whose paint count changed since the snapshot.
        auto repainted = [&](const QHash<TaskID, quint64> &before) {
            f.settle();
            QSet<TaskID> result;
            for (auto it = before.cbegin(); it != before.cend(); ++it) {
                if (f.paintsOf(it.key()) != it.value())
                    result.insert(it.key());
            }
            return result;
        };
        // Kept to show at the end that no change replaced any card item.
        QList<MapCardItem *> items;
        for (const TaskItem &task : f.project().graph.tasks)
            items.append(f.map->card(task.id));

        QHash<TaskID, quint64> before = paints();
        f.ui.setSelection(3);
        QCOMPARE(repainted(before), QSet<TaskID>{3});
        before = paints();
        f.ui.setSelection(6);
        // Moving the selection repaints both the old and the new card.
        QCOMPARE(repainted(before), (QSet<TaskID>{3, 6}));

        before = paints();
        // Typing a quick draft and hovering card 2 repaint no card at all.
        f.ui.setQuickDraft(QStringLiteral("typing"));
        f.moveTo(f.cardPoint(2), false);
        QCOMPARE(repainted(before), QSet<TaskID>());

        // A toggle redraws the task and its dependents, and keeps every item.
        before = paints();
        // Task 6 depends on 4, so toggling 4 repaints 4 and 6 only.
        f.store.toggle(4);
        QCOMPARE(repainted(before), (QSet<TaskID>{4, 6}));

        // A drag repaints no card but the moved one, and not even that one after it started.
        before = paints();
        // Held, not released, so the counts cover the drag itself.
        f.drag(f.cardPoint(1), f.cardPoint(1) + QPoint(30, 200), false);
        QCOMPARE(repainted(before), QSet<TaskID>());
        f.release(f.cardPoint(1));
        QList<MapCardItem *> after;
        for (const TaskItem &task : f.project().graph.tasks)
            after.append(f.map->card(task.id));
        // The same item pointers in the same order: the changes updated cards and never rebuilt
        // them.
        QCOMPARE(after, items);
    }

    void edits_addAndRemoveOnlyTheirItems()
    {
        MapFixture f;
        MapCardItem *kept = f.map->card(1);
        const std::optional<TaskID> id =
            f.store.createTask(QStringLiteral("Order Countertop"), QString(), MapPoint{972, 28}, std::nullopt);
        QVERIFY(id);
        QVERIFY(f.map->card(*id));
        QCOMPARE(f.map->card(*id)->title(), QStringLiteral("Order Countertop"));
        // Adding a task leaves the existing card items in place.
        QCOMPARE(f.map->card(1), kept);
        // The canvas grows with it.
        QCOMPARE(f.map->sceneRect().width(), 972 + 196 + 32);

        f.store.deleteTask(7);
        QVERIFY(!f.map->card(7));
        // Deleting task 7 also removes both arrows into it.
        QVERIFY(!f.map->arrow({5, 7}));
        QVERIFY(!f.map->arrow({6, 7}));
        // Seven links minus the two into 7 leaves 5.
        QCOMPARE(f.map->arrowCount(), 5);
        f.stack.undo();
        QVERIFY(f.map->card(7));
        QVERIFY(f.map->arrow({6, 7}));
        // Undo brings back the card and both arrows.
        QCOMPARE(f.map->arrowCount(), 7);

        f.store.disconnect({2, 4});
        QVERIFY(!f.map->arrow({2, 4}));
        // Card 4 keeps a visible handle after losing its link from 2.
        QCOMPARE(f.map->card(4)->handle()->isVisible(), true);
    }

    void accessibility_cardsAreNamedSelectableElements()
    {
        MapFixture f;
        QAccessibleInterface *mapInterface = QAccessible::queryAccessibleInterface(f.map);
        QVERIFY(mapInterface);
        // One child per card, seven for the sample.
        QCOMPARE(mapInterface->childCount(), 7);
        // Children follow task order from zero, so index 2 is task 3.
        QAccessibleInterface *card = mapInterface->child(2);
        QVERIFY(card);
        QCOMPARE(card->text(QAccessible::Name), QStringLiteral("Remove Old Cabinets"));
        QCOMPARE(mapInterface->indexOfChild(card), 2);
        QVERIFY(!card->state().selected);
        QVERIFY(card->state().selectable);
        // The accessible rectangle is in global coordinates, so the card point is mapped to global
        // first.
        QVERIFY(card->rect().contains(f.viewport()->mapToGlobal(f.cardPoint(3))));

        QAccessibleActionInterface *actions = card->actionInterface();
        QVERIFY(actions);
        QCOMPARE(actions->actionNames(),
                 (QStringList{QAccessibleActionInterface::pressAction(), QStringLiteral("Edit")}));
        // The press action selects the card the way a click does.
        actions->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(f.ui.selection(), std::optional<TaskID>(3));
        QVERIFY(card->state().selected);
        // The Edit action opens the inspector with title focus, like a double-click.
        actions->doAction(QStringLiteral("Edit"));
        QVERIFY(f.ui.inspector());
        QCOMPARE(f.ui.titleFocusRequest(), std::optional<TaskID>(3));

        // Each card exposes two children: the checkbox first, then the handle.
        QCOMPARE(card->childCount(), 2);
        QAccessibleInterface *checkbox = card->child(0);
        QCOMPARE(checkbox->role(), QAccessible::CheckBox);
        QVERIFY(!checkbox->state().checked);
        QAccessibleInterface *handle = card->child(1);
        QCOMPARE(handle->text(QAccessible::Help), QStringLiteral("Drag to a task that depends on this one"));
        QCOMPARE(f.map->card(3)->handle()->toolTip(), QStringLiteral("Drag to a task that depends on this one"));
        // childAt takes global coordinates and finds task 4's card, which is child 3.
        QCOMPARE(mapInterface->childAt(f.viewport()->mapToGlobal(f.cardPoint(4)).x(),
                                       f.viewport()->mapToGlobal(f.cardPoint(4)).y()),
                 mapInterface->child(3));
    }
};

// QTEST_MAIN builds the QApplication that the widgets and events need and runs every private slot
// as a test.
QTEST_MAIN(TaskMapTest)
#include "tst_map.moc"
