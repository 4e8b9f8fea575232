#include "../commands/CommandsFixture.h"
#include "app/AppServices.h"
#include "app/ContentView.h"
#include "app/inspector/TaskInspector.h"
#include "app/map/MapItems.h"
#include "app/map/TaskMap.h"
#include "app/window/DetailArea.h"
#include "app/window/InspectorColumn.h"
#include "documents/ProjectFiles.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QUndoStack>

using namespace corvane;
using namespace corvane::testing;

namespace {

QString screenshotPath(const QString &name)
{
    const QString folder = QStringLiteral(CORVANE_SCREENSHOTS);
    QDir().mkpath(folder);
    return folder + u'/' + name + QStringLiteral(".png");
}

QPalette darkPalette()
{
    QPalette dark;
    const QColor text(230, 230, 230);
    dark.setColor(QPalette::Window, QColor(37, 37, 38));
    dark.setColor(QPalette::WindowText, text);
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::AlternateBase, QColor(45, 45, 46));
    dark.setColor(QPalette::Text, text);
    dark.setColor(QPalette::Button, QColor(55, 55, 57));
    dark.setColor(QPalette::ButtonText, text);
    dark.setColor(QPalette::Highlight, QColor(10, 110, 230));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    dark.setColor(QPalette::PlaceholderText, QColor(140, 140, 140));
    dark.setColor(QPalette::Light, QColor(70, 70, 72));
    dark.setColor(QPalette::Midlight, QColor(60, 60, 62));
    dark.setColor(QPalette::Mid, QColor(45, 45, 47));
    dark.setColor(QPalette::Dark, QColor(20, 20, 22));
    dark.setColor(QPalette::Shadow, Qt::black);
    dark.setColor(QPalette::Disabled, QPalette::Text, QColor(120, 120, 125));
    dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 125));
    return dark;
}

// The real main window, with the views this build ships, over a sandboxed workspace.
struct MapWindow {
    Sandbox sandbox;
    std::unique_ptr<Workspace> store = std::make_unique<Workspace>(sandbox.preferences());
    std::unique_ptr<WindowState> ui = std::make_unique<WindowState>(sandbox.settings.get());
    AppEnvironment environment;
    std::unique_ptr<ContentView> view;

    MapWindow()
    {
        view = std::make_unique<ContentView>(*store, *ui, environment);
        view->resize(1180, 760);
        view->show();
        view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
    }
    ~MapWindow()
    {
        view.reset();
        ui.reset();
        store.reset();
    }

    TaskMap *map() const { return qobject_cast<TaskMap *>(view->detailArea()->page(Mode::map)); }
    QPoint cardPoint(TaskID id) const { return map()->mapFromScene(map()->frame(id).topLeft() + QPointF(110, 40)); }
    void send(QEvent::Type type, const QPoint &point, Qt::MouseButtons buttons)
    {
        QWidget *viewport = map()->viewport();
        QMouseEvent event(type, QPointF(point), QPointF(viewport->mapToGlobal(point)), Qt::LeftButton, buttons, {});
        QApplication::sendEvent(viewport, &event);
    }
    void drag(const QPoint &from, const QPoint &to)
    {
        send(QEvent::MouseButtonPress, from, Qt::LeftButton);
        for (int i = 1; i <= 8; ++i)
            send(QEvent::MouseMove, from + (to - from) * i / 8, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, to, Qt::NoButton);
    }
    Project onDisk() const { return ProjectFiles::decode(readBytes(store->fileURL().toLocalFile())); }
};

} // namespace

class MapWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void controlTwo_showsEveryTaskOnTheMap()
    {
        MapWindow w;
        QTest::keyClick(w.view.get(), Qt::Key_2, Qt::ControlModifier);
        QCOMPARE(w.ui->mode(), Mode::map);
        QVERIFY(w.map());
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
        QCOMPARE(w.ui->selection(), std::optional(task.id));

        QTest::keyClick(w.view.get(), Qt::Key_I, Qt::ControlModifier | Qt::AltModifier);
        QVERIFY(w.ui->inspector());
        auto *inspector = qobject_cast<TaskInspector *>(w.view->inspectorColumn()->inspector());
        QVERIFY(inspector && inspector->isVisible());
        QCOMPARE(inspector->titleField()->text(), task.title);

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
        QCOMPARE(map->frame(task.id).topLeft(), QPointF(task.x, task.y));
    }

    void screenshots_mapWithInspector()
    {
        for (const bool dark : {false, true}) {
            const QPalette saved = QApplication::palette();
            if (dark)
                QApplication::setPalette(darkPalette());
            {
                MapWindow w;
                QTest::keyClick(w.view.get(), Qt::Key_2, Qt::ControlModifier);
                QVERIFY(w.map());
                const TaskItem task = w.store->currentOrEmpty().graph.tasks.at(1);
                w.ui->setSelection(task.id);
                w.ui->setInspector(true);
                QApplication::processEvents();
                QTest::qWait(200); // the opacity fade
                const QString suffix = dark ? QStringLiteral("-dark") : QStringLiteral("-light");
                QVERIFY(w.view->grab().save(screenshotPath(QStringLiteral("window-map") + suffix)));
                // Arranged top to bottom from the Map Layout choice.
                w.view->actions().run(LumoCommand::vertical);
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
