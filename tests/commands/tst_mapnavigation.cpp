/*
 * Tests MapNavigation, which is built from each task's card frame, the set of matching task IDs
 * and the visible part of the map. action turns a key press, its modifiers, the repeat flag and
 * the current selection into a select or edit action, or none. scrollTarget gives the scroll
 * origin that brings a card into view, and revealableTask decides whether the selection can be
 * revealed once content of a measured size exists. Most rows use a grid of two rows of three
 * equally sized cards, and the expected results below are traced from card centres and edges.
 */
#include "commands/MapNavigation.h"

#include <QTest>

using namespace corvane;

using Action = MapNavigation::Action;
using Frames = QHash<TaskID, QRectF>;

// These declarations let QTest columns hold the optional types used by the rows.
Q_DECLARE_METATYPE(std::optional<corvane::MapNavigation::Action>)
Q_DECLARE_METATYPE(std::optional<corvane::TaskID>)
Q_DECLARE_METATYPE(std::optional<QPointF>)
Q_DECLARE_METATYPE(std::optional<QSizeF>)

namespace {

// Every card is 196 by 112 with its top-left corner at (x, y), so its centre is at (x + 98, y +
// 56).
QRectF card(double x, double y)
{
    return QRectF(x, y, 196, 112);
}

// Two rows of three cards on the map grid, like an arranged project.
Frames gridFrames()
{
    // Columns start 236 apart (196 plus a 40 gap) and rows start 158 apart (112 plus a 46 gap);
    // card 6 ends at (696, 298).
    return {{1, card(28, 28)},  {2, card(264, 28)},  {3, card(500, 28)},
            {4, card(28, 186)}, {5, card(264, 186)}, {6, card(500, 186)}};
}

// Every grid card counts as matching, so the matching set does not change which card is chosen.
const QSet<TaskID> allIDs{1, 2, 3, 4, 5, 6};
// Every grid card lies inside this view.
const QRectF wholeMap(0, 0, 1000, 800);

} // namespace

class MapNavigationTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void action_data()
    {
        QTest::addColumn<Frames>("frames");
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<bool>("repeating");
        QTest::addColumn<std::optional<TaskID>>("selection");
        QTest::addColumn<std::optional<Action>>("expected");

        const Frames grid = gridFrames();
        // Default construction gives no modifiers at all.
        const Qt::KeyboardModifiers none;
        const std::optional<Action> nothing;
        auto select = [](TaskID id) { return std::optional(Action::select(id)); };
        auto edit = [](TaskID id) { return std::optional(Action::edit(id)); };

        QTest::newRow("right to the neighbour")
            << grid << int(Qt::Key_Right) << none << false << std::optional<TaskID>(1) << select(2);
        QTest::newRow("down to the row below")
            << grid << int(Qt::Key_Down) << none << false << std::optional<TaskID>(2) << select(5);
        QTest::newRow("up to the row above")
            << grid << int(Qt::Key_Up) << none << false << std::optional<TaskID>(6) << select(3);
        QTest::newRow("left from the middle")
            << grid << int(Qt::Key_Left) << none << false << std::optional<TaskID>(5) << select(4);
        // At the edge the result is still select(3) rather than nothing, so the arrow press yields
        // an action even when nothing moves.
        QTest::newRow("right at the edge keeps the selection")
            << grid << int(Qt::Key_Right) << none << false << std::optional<TaskID>(3) << select(3);
        QTest::newRow("up from the top row keeps the selection")
            << grid << int(Qt::Key_Up) << none << false << std::optional<TaskID>(1) << select(1);
        // A repeated arrow still moves one card per event.
        QTest::newRow("held arrow still walks")
            << grid << int(Qt::Key_Right) << none << true << std::optional<TaskID>(1) << select(2);
        // The keypad flag is ignored, so arrows on the numeric keypad behave like the main arrows.
        QTest::newRow("keypad flag does not matter")
            << grid << int(Qt::Key_Right) << Qt::KeyboardModifiers(Qt::KeypadModifier) << false
            << std::optional<TaskID>(1) << select(2);
        // Any other modifier makes arrows and Return produce no action.
        QTest::newRow("shift does nothing") << grid << int(Qt::Key_Right) << Qt::KeyboardModifiers(Qt::ShiftModifier)
                                            << false << std::optional<TaskID>(1) << nothing;
        QTest::newRow("control does nothing") << grid << int(Qt::Key_Down) << Qt::KeyboardModifiers(Qt::ControlModifier)
                                              << false << std::optional<TaskID>(1) << nothing;
        QTest::newRow("alt does nothing") << grid << int(Qt::Key_Left) << Qt::KeyboardModifiers(Qt::AltModifier)
                                          << false << std::optional<TaskID>(2) << nothing;
        QTest::newRow("meta does nothing") << grid << int(Qt::Key_Up) << Qt::KeyboardModifiers(Qt::MetaModifier)
                                           << false << std::optional<TaskID>(4) << nothing;
        QTest::newRow("shift return does nothing")
            << grid << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ShiftModifier) << false
            << std::optional<TaskID>(4) << nothing;

        QTest::newRow("return edits") << grid << int(Qt::Key_Return) << none << false << std::optional<TaskID>(4)
                                      << edit(4);
        QTest::newRow("keypad enter edits") << grid << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier)
                                            << false << std::optional<TaskID>(5) << edit(5);
        // Holding Return produces no further edit after the first press.
        QTest::newRow("held return does not edit again")
            << grid << int(Qt::Key_Return) << none << true << std::optional<TaskID>(4) << nothing;
        // Return needs a selected task that has a card; otherwise there is no action.
        QTest::newRow("return without selection")
            << grid << int(Qt::Key_Return) << none << false << std::optional<TaskID>() << nothing;
        QTest::newRow("return on a task without card")
            << grid << int(Qt::Key_Return) << none << false << std::optional<TaskID>(99) << nothing;
        QTest::newRow("other keys do nothing")
            << grid << int(Qt::Key_Space) << none << false << std::optional<TaskID>(1) << nothing;
        QTest::newRow("tab does nothing")
            << grid << int(Qt::Key_Tab) << none << false << std::optional<TaskID>(1) << nothing;

        // Without a selection any arrow, even Left, selects the starting card instead of moving.
        QTest::newRow("no selection starts at the top left")
            << grid << int(Qt::Key_Left) << none << false << std::optional<TaskID>() << select(1);
        // A selected task with no card is treated like no selection.
        QTest::newRow("selection without card starts again")
            << grid << int(Qt::Key_Down) << none << false << std::optional<TaskID>(42) << select(1);
        QTest::newRow("no cards, no action")
            << Frames() << int(Qt::Key_Down) << none << false << std::optional<TaskID>() << nothing;

        // From the card centred at (98, 56): a card straight ahead but far beats a nearer one
        // outside the 45° cone, even though the latter's score is smaller.
        const Frames cone{{1, card(0, 0)}, {2, card(300, 0)}, {3, card(100, 120)}};
        // Centres: card 1 (98, 56), card 2 (398, 56), 300 ahead and 0 aside; card 3 (198, 176),
        // 100 ahead but 120 aside, which puts it outside the cone.
        QTest::newRow("cone before score")
            << cone << int(Qt::Key_Right) << none << false << std::optional<TaskID>(1) << select(2);
        // A card exactly on the 45° line is inside the cone: it beats a nearer one just outside.
        const Frames diagonal{{1, card(0, 0)}, {2, card(200, 200)}, {3, card(100, 101)}};
        // Card 2's centre is 200 ahead and 200 aside, exactly on the line; card 3's is 100 ahead
        // and 101 aside.
        QTest::newRow("45 degrees is inside the cone")
            << diagonal << int(Qt::Key_Right) << none << false << std::optional<TaskID>(1) << select(2);
        const Frames downwards{{1, card(0, 0)}, {2, card(200, 200)}, {3, card(101, 100)}};
        // Moving down, card 3's centre is 100 ahead and 101 aside, so it falls outside the cone
        // just as in the previous row.
        QTest::newRow("45 degrees is inside the cone, downwards")
            << downwards << int(Qt::Key_Down) << none << false << std::optional<TaskID>(1) << select(2);
        // Inside the cone the lateral offset weighs four times: (250, 0) beats (200, 100).
        const Frames score{{1, card(0, 0)}, {2, card(200, 100)}, {3, card(250, 0)}};
        // Card 2's centre is 200 ahead and 100 aside; card 3's is 250 ahead and 0 aside.
        QTest::newRow("smallest score") << score << int(Qt::Key_Right) << none << false << std::optional<TaskID>(1)
                                        << select(3);
        // Two cards mirrored above and below: same score and lateral, the upper one wins.
        const Frames mirrored{{1, card(0, 300)}, {2, card(400, 400)}, {3, card(400, 200)}};
        // Cards 2 and 3 are each 400 ahead and 100 aside, in opposite directions; card 3 has the
        // smaller top edge (200 against 400).
        QTest::newRow("equal score, top edge first")
            << mirrored << int(Qt::Key_Right) << none << false << std::optional<TaskID>(1) << select(3);
        // Two cards on the same spot: the smaller id.
        const Frames stacked{{1, card(0, 0)}, {9, card(0, 300)}, {4, card(0, 300)}};
        // Cards 9 and 4 share a frame 300 below card 1; only the id separates them, whatever the
        // hash order.
        QTest::newRow("same frame, smaller id")
            << stacked << int(Qt::Key_Down) << none << false << std::optional<TaskID>(1) << select(4);
        // Only the centre counts: an overlapping card whose centre is level is not "down".
        const Frames overlapping{{1, card(0, 0)}, {2, card(150, 0)}};
        // Card 2 spans x 150 to 346 and so overlaps card 1, but both centres are at y 56; no card
        // lies below, and the selection stays on 1.
        QTest::newRow("level centre is not below")
            << overlapping << int(Qt::Key_Down) << none << false << std::optional<TaskID>(1) << select(1);
    }

    void action()
    {
        QFETCH(Frames, frames);
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(bool, repeating);
        QFETCH(std::optional<TaskID>, selection);
        QFETCH(std::optional<Action>, expected);

        // A new navigator is built for each row from that row's frames.
        const MapNavigation navigation(frames, allIDs, wholeMap);
        QCOMPARE(navigation.action(key, modifiers, repeating, selection), expected);
    }

    void startingCard_data()
    {
        QTest::addColumn<QSet<TaskID>>("matching");
        QTest::addColumn<QRectF>("visible");
        QTest::addColumn<TaskID>("expected");

        QTest::newRow("topmost, then leftmost") << allIDs << wholeMap << TaskID(1);
        // The view spans x 470 to 770 and y 150 to 350; only card 6 (500 to 696, 186 to 298) meets
        // it.
        QTest::newRow("cards in view first") << allIDs << QRectF(470, 150, 300, 200) << TaskID(6);
        // Card 3 overlaps the view only in x 690 to 696, which is enough.
        QTest::newRow("partly in view counts") << allIDs << QRectF(690, 0, 300, 100) << TaskID(3);
        // All cards are in view, so matching cards 5 and 6 win and the upper-left one of them, 5,
        // is chosen.
        QTest::newRow("matching cards next") << QSet<TaskID>{5, 6} << wholeMap << TaskID(5);
        // Only card 5 meets the view, so it beats matching card 1, which lies outside it.
        QTest::newRow("in view beats matching") << QSet<TaskID>{1} << QRectF(250, 180, 100, 100) << TaskID(5);
        QTest::newRow("nothing in view: matching, then top left")
            << QSet<TaskID>{3, 6} << QRectF(2000, 2000, 300, 300) << TaskID(3);
    }

    void startingCard()
    {
        QFETCH(QSet<TaskID>, matching);
        QFETCH(QRectF, visible);
        QFETCH(TaskID, expected);

        const MapNavigation navigation(gridFrames(), matching, visible);
        // Up with no selection only picks the starting card, so the direction does not matter.
        QCOMPARE(navigation.action(Qt::Key_Up, {}, false, std::nullopt), std::optional(Action::select(expected)));
    }

    void scrollTarget_data()
    {
        QTest::addColumn<QRectF>("visible");
        QTest::addColumn<QRectF>("frame");
        QTest::addColumn<QSizeF>("content");
        QTest::addColumn<std::optional<QPointF>>("expected");

        const QSizeF content(3000, 2000);
        // A card already inside the view needs no scrolling, which the result shows as empty.
        QTest::newRow("already visible") << QRectF(0, 0, 400, 300) << card(28, 28) << content
                                         << std::optional<QPointF>();
        // A view equal to the card counts as visible, so no margin is required around it.
        QTest::newRow("exactly fitting is visible")
            << QRectF(28, 28, 196, 112) << card(28, 28) << content << std::optional<QPointF>();
        // The card ends at 696; with a 12 margin, 708 minus the width of 400 gives 308, and y
        // stays 0 because the card already fits vertically.
        QTest::newRow("beyond the right edge")
            << QRectF(0, 0, 400, 300) << card(500, 28) << content << std::optional(QPointF(308, 0));
        // The card ends at 362; 362 + 12 - 300 gives 74.
        QTest::newRow("below the bottom edge")
            << QRectF(0, 0, 400, 300) << card(100, 250) << content << std::optional(QPointF(0, 74));
        // The card starts at 100 on both axes; 100 - 12 gives 88.
        QTest::newRow("before the start")
            << QRectF(600, 400, 400, 300) << card(100, 100) << content << std::optional(QPointF(88, 88));
        // Only 14 is spare around the 196-wide card in a 210 view, so the margin becomes 7: 496 +
        // 7 - 210 gives 293.
        QTest::newRow("margin shrinks in a tight view")
            << QRectF(0, 0, 210, 300) << card(300, 10) << content << std::optional(QPointF(293, 0));
        // The 196 by 112 card is larger than the 150 by 100 view on both axes, so the view starts
        // at the card with no margin.
        QTest::newRow("card longer than the view starts at the card")
            << QRectF(0, 0, 150, 100) << card(40, 50) << content << std::optional(QPointF(40, 50));
        // Unclamped, the result would be (308, 210); the largest origins for 700 by 500 content
        // are (300, 200).
        QTest::newRow("clamped to the content")
            << QRectF(0, 0, 400, 300) << card(500, 386) << QSizeF(700, 500) << std::optional(QPointF(300, 200));
        // 5 - 12 would give -7, which is clamped to 0.
        QTest::newRow("never before the origin")
            << QRectF(100, 100, 400, 300) << card(5, 5) << content << std::optional(QPointF(0, 0));
        // The content is smaller than the view, so the largest origin is negative and is clamped
        // to 0 on both axes.
        QTest::newRow("content smaller than the view")
            << QRectF(50, 0, 400, 300) << card(20, 20) << QSizeF(300, 200) << std::optional(QPointF(0, 0));
        // An empty view gives no target at all.
        QTest::newRow("nothing in view") << QRectF() << card(500, 28) << content << std::optional<QPointF>();
    }

    void scrollTarget()
    {
        QFETCH(QRectF, visible);
        QFETCH(QRectF, frame);
        QFETCH(QSizeF, content);
        QFETCH(std::optional<QPointF>, expected);

        const MapNavigation navigation({{7, frame}}, {7}, visible);
        QCOMPARE(navigation.scrollTarget(7, content), expected);
        // A task without a frame never has a scroll target.
        QCOMPARE(navigation.scrollTarget(8, content), std::optional<QPointF>());
    }

    void revealableTask_data()
    {
        QTest::addColumn<std::optional<TaskID>>("selection");
        QTest::addColumn<std::optional<QSizeF>>("measured");
        QTest::addColumn<QRectF>("visible");
        QTest::addColumn<std::optional<TaskID>>("expected");

        const QRectF view(0, 0, 400, 300);
        // Card 6 reaches (696, 298).
        QTest::newRow("content holds the card")
            << std::optional<TaskID>(6) << std::optional(QSizeF(728, 362)) << view << std::optional<TaskID>(6);
        // Content reaching exactly 696 by 298 holds card 6, so the bounds are inclusive.
        QTest::newRow("content reaching exactly the card's edges")
            << std::optional<TaskID>(6) << std::optional(QSizeF(696, 298)) << view << std::optional<TaskID>(6);
        QTest::newRow("content too narrow")
            << std::optional<TaskID>(6) << std::optional(QSizeF(695, 400)) << view << std::optional<TaskID>();
        QTest::newRow("content too short")
            << std::optional<TaskID>(6) << std::optional(QSizeF(800, 297)) << view << std::optional<TaskID>();
        // Until the content has been measured, nothing can be revealed.
        QTest::newRow("not measured yet")
            << std::optional<TaskID>(6) << std::optional<QSizeF>() << view << std::optional<TaskID>();
        QTest::newRow("nothing in view") << std::optional<TaskID>(6) << std::optional(QSizeF(800, 400)) << QRectF()
                                         << std::optional<TaskID>();
        QTest::newRow("no selection") << std::optional<TaskID>() << std::optional(QSizeF(800, 400)) << view
                                      << std::optional<TaskID>();
        QTest::newRow("selection without card")
            << std::optional<TaskID>(12) << std::optional(QSizeF(800, 400)) << view << std::optional<TaskID>();
    }

    void revealableTask()
    {
        QFETCH(std::optional<TaskID>, selection);
        QFETCH(std::optional<QSizeF>, measured);
        QFETCH(QRectF, visible);
        QFETCH(std::optional<TaskID>, expected);

        // Every row uses the grid, with all cards matching and only the visible rectangle varying.
        const MapNavigation navigation(gridFrames(), allIDs, visible);
        QCOMPARE(navigation.revealableTask(selection, measured), expected);
    }
};

// The tests run without a GUI application object.
QTEST_GUILESS_MAIN(MapNavigationTest)
#include "tst_mapnavigation.moc"
