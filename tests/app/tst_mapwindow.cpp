/*
 * Drives the real main window's map page with key clicks and with mouse events sent straight to
 * the map's viewport. The MapWindow fixture finds the map page, turns a task id into a viewport
 * point on its card, and replays presses, moves and releases. Each test presses Ctrl+2 and checks
 * that map() is non-null before using these helpers. The tests check card and arrow counts against
 * the workspace graph, selection and the inspector after a click, a drag that becomes one undoable
 * Move Task, and light and dark screenshots.
 */
#include "app/AppServices.h"
#include "app/inspector/TaskInspector.h"
#include "app/map/MapArrowItem.h"
#include "app/map/MapCardItem.h"
#include "app/map/MapHandleItem.h"
#include "app/map/MapLinkItem.h"
#include "app/map/MapStyle.h"
#include "app/map/TaskMap.h"
#include "app/window/ContentView.h"
#include "app/window/DetailArea.h"
#include "app/window/InspectorColumn.h"
#include "documents/ProjectFiles.h"
#include "support/GuiSupport.h"
#include "support/MainWindowFixture.h"
#include "support/WorkspaceFixture.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QUndoStack>

using namespace corvane;
using namespace corvane::testing;

namespace {

// The real main window, with the views this build ships, over a sandboxed workspace.
struct MapWindow : MainWindowFixture {
    // Passes an empty first argument and a fixed 1180 by 760 window, so card points taken from
    // frames fall inside the viewport.
    MapWindow() : MainWindowFixture({}, QSize(1180, 760)) {}

    // Null when the detail area's map page is not a TaskMap, so callers check it before use.
    TaskMap *map() const { return qobject_cast<TaskMap *>(view->detailArea()->page(Mode::map)); }
    // Offsets 110 right and 40 down from the card frame's scene corner, then maps to viewport
    // pixels; a frame at (200, 100) gives scene point (310, 140).
    QPoint cardPoint(TaskID id) const { return map()->mapFromScene(map()->frame(id).topLeft() + QPointF(110, 40)); }
    void send(QEvent::Type type, const QPoint &point, Qt::MouseButtons buttons)
    {
        QWidget *viewport = map()->viewport();
        // The changing button is always LeftButton, while buttons holds what is still down:
        // LeftButton on press and moves, NoButton on release.
        QMouseEvent event(type, QPointF(point), QPointF(viewport->mapToGlobal(point)), Qt::LeftButton, buttons, {});
        // sendEvent delivers synchronously, so the map has handled each event when send returns.
        QApplication::sendEvent(viewport, &event);
    }
    void drag(const QPoint &from, const QPoint &to)
    {
        send(QEvent::MouseButtonPress, from, Qt::LeftButton);
        // Eight equal steps; from (100, 100) to (220, 160), step 4 reaches (100, 100) + (120, 60)
        // * 4 / 8 = (160, 130), and step 8 lands exactly on the target.
        for (int i = 1; i <= 8; ++i)
            send(QEvent::MouseMove, from + (to - from) * i / 8, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, to, Qt::NoButton);
    }
};

} // namespace

class MapWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Opacity is final right after a change, so a picture never catches a fade halfway; the
    // fade itself is tested in tst_map.
    void initTestCase() { qputenv("CORVANE_REDUCE_MOTION", "1"); }
    void controlTwo_showsEveryTaskOnTheMap()
    {
        MapWindow w;
        // Ctrl+2 switches the window to map mode.
        QTest::keyClick(w.view.get(), Qt::Key_2, Qt::ControlModifier);
        QCOMPARE(w.ui->mode(), Mode::map);
        QVERIFY(w.map());
        // One card per task and one arrow per link in the workspace's current project.
        QCOMPARE(w.map()->cardCount(), w.store->currentOrEmpty().graph.tasks.size());
        QCOMPARE(w.map()->arrowCount(), w.store->currentOrEmpty().graph.links.size());
    }

    void cardClickAndDrag_inTheWindow_selectsInspectsAndMovesAsOneStep()
    {
        MapWindow w;
        QTest::keyClick(w.view.get(), Qt::Key_2, Qt::ControlModifier);
        QVERIFY(w.map());
        const TaskItem task = w.store->currentOrEmpty().graph.tasks.first();

        const QPoint point = w.cardPoint(task.id);
        w.send(QEvent::MouseButtonPress, point, Qt::LeftButton);
        w.send(QEvent::MouseButtonRelease, point, Qt::NoButton);
        // A press and release at the same point count as a click, which selects the task.
        QCOMPARE(w.ui->selection(), std::optional(task.id));

        QTest::keyClick(w.view.get(), Qt::Key_I, Qt::ControlModifier | Qt::AltModifier);
        QVERIFY(w.ui->inspector());
        auto *inspector = qobject_cast<TaskInspector *>(w.view->inspectorColumn()->inspector());
        QVERIFY(inspector && inspector->isVisible());
        QCOMPARE(inspector->titleField()->text(), task.title);

        // The press, eight moves and the release must leave exactly one undo entry, and the stored
        // position moves by the full 120 by 60.
        w.drag(w.cardPoint(task.id), w.cardPoint(task.id) + QPoint(120, 60));
        QCOMPARE(w.view->undoStack()->undoText(), QStringLiteral("Move Task"));
        const TaskItem *moved = w.onDisk().graph.task(task.id);
        QVERIFY(moved);
        QCOMPARE(moved->x, task.x + 120);
        QCOMPARE(moved->y, task.y + 60);
        // The map follows the undo without being rebuilt.
        TaskMap *map = w.map();
        w.view->undoStack()->undo();
        QCOMPARE(w.map(), map);
        // Undo puts the card frame back on the task's original coordinates.
        QCOMPARE(map->frame(task.id).topLeft(), QPointF(task.x, task.y));
    }

    void screenshots_mapWithInspector()
    {
        CORVANE_SCREENSHOTS_ONLY();
        for (const bool dark : {false, true}) {
            // The palette is saved before the dark pass and restored after each pass, so neither
            // the light pass nor later tests inherit dark colours.
            const QPalette saved = QApplication::palette();
            if (dark)
                QApplication::setPalette(darkPalette());
            {
                MapWindow w;
                QTest::keyClick(w.view.get(), Qt::Key_2, Qt::ControlModifier);
                QVERIFY(w.map());
                // at(1) needs at least two tasks; the selection and the open inspector put both in
                // the picture.
                const TaskItem task = w.store->currentOrEmpty().graph.tasks.at(1);
                w.ui->setSelection(task.id);
                w.ui->setInspector(true);
                // Lets pending layout and paint events run before the grab.
                QApplication::processEvents();
                const QString suffix = dark ? QStringLiteral("-dark") : QStringLiteral("-light");
                QVERIFY(w.view->grab().save(screenshotPath(QStringLiteral("window-map") + suffix)));
                // Arranged top to bottom from the Map Layout choice.
                w.view->actions().run(LumoCommand::vertical);
                // The vertical layout is stored on the current project itself.
                QVERIFY(w.store->currentOrEmpty().vertical);
                QApplication::processEvents();
                QVERIFY(w.view->grab().save(screenshotPath(QStringLiteral("window-map-vertical") + suffix)));
            }
            QApplication::setPalette(saved);
        }
    }
};

QTEST_MAIN(MapWindowTest)
#include "tst_mapwindow.moc"
