/*
 * Checks that a project file replaced by another device reloads without losing work in progress,
 * and exercises the merge sheet that appears when a conflicted copy sits beside the project. init
 * builds a sandbox with two projects, opens a workspace with a short watch delay, selects Plan and
 * shows a ContentView over it; cleanup tears these down in reverse order. Outside changes are
 * written in one step with replaceOutside, and the tests wait until both the workspace and the
 * window's presentation hold the new project. Each test then checks that an inspector draft, an
 * editor sheet or a map drag survives the reload and reaches disk with no store error.
 */
#include "app/inspector/TaskInspector.h"
#include "app/map/TaskMap.h"
#include "app/window/ContentView.h"
#include "app/window/DetailArea.h"
#include "app/window/EditorSheet.h"
#include "app/window/InspectorColumn.h"
#include "app/window/MergePresenter.h"
#include "app/window/MergeSheet.h"
#include "app/window/Sidebar.h"
#include "commands/WindowPresentation.h"
#include "commands/WindowState.h"
#include "support/GuiSupport.h"
#include "support/Sandbox.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTreeView>

using namespace corvane;
using namespace corvane::testing;
using namespace Qt::StringLiterals;

namespace {

// Milliseconds allowed for a changed file to be noticed and reloaded; init sets the watch delay to
// 100.
constexpr int reloadTimeout = 2000;

// QSaveFile writes a temporary file and renames it over path on commit, so a watcher sees one
// complete replacement instead of a half-written file. A QVERIFY failure here records the failure
// and returns from this helper only, and the caller keeps running.
void replaceOutside(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    QVERIFY(file.commit());
}

} // namespace

class MergeSheetTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init();
    void cleanup();

    void outsideChange_keepsTheInspectorDraft();
    void conflictCopy_sheetLaterMarksTheProject();
    void outsideChange_keepsTheInspectorDraft_ofAGoneTask_unsaved();
    void outsideChange_keepsAnOpenEditorSheet_data();
    void outsideChange_keepsAnOpenEditorSheet();
    void outsideChange_keepsADragOnTheMap();

private:
    // Holds the documents folder and settings that everything else uses, so cleanup resets it
    // last.
    std::unique_ptr<Sandbox> m_sandbox;
    std::unique_ptr<Workspace> m_store;
    std::unique_ptr<WindowState> m_ui;
    // Passed by reference into ContentView, so it must outlive m_window.
    AppEnvironment m_environment;
    std::unique_ptr<ContentView> m_window;
    // The project as first written in init; tests build the other device's version from it.
    Project m_plan;
    QString m_planPath;

    // Looks Plan up by id on every call instead of holding a reference, so each call sees the
    // latest reload.
    const Project &held() const { return m_store->library().projects[m_store->library().indexOf(m_plan.id)]; }
    QString copyPath() const
    {
        // The conflicted-copy name in the same folder is what the workspace detects as changes to
        // merge.
        return m_sandbox->documentsFolder() + u"/Plan (conflicted copy 2026-12-17 142530).corvane"_s;
    }
    void screenshot(QWidget *widget, const QString &name) { widget->grab().save(screenshotPath(name)); }
    // The other device changes the third task's title; returns once the window holds it.
    void changeOutside(const std::function<void(Graph &)> &edit = {})
    {
        // Starts from what the store holds, not m_plan, so edits already saved in the store carry
        // over into the outside version.
        Project outside = held();
        outside.graph.tasks[2].title = u"Grout and seal"_s;
        if (edit)
            edit(outside.graph);
        replaceOutside(m_planPath, ProjectFiles::encode(outside));
        // Waits for the reload to reach the store, then checks that the window's presentation was
        // refreshed from it.
        QTRY_COMPARE_WITH_TIMEOUT(held(), outside, reloadTimeout);
        QCOMPARE(m_window->presentation().project(), outside);
    }
};

// Plan gets three tasks with known titles and one note. Garden makes a second library entry, which
// the sidebar checks use as the row that must not be marked.
void MergeSheetTest::init()
{
    m_sandbox = std::make_unique<Sandbox>();
    m_plan = makeProject(u"Plan"_s, 3);
    m_plan.graph.tasks[0].title = u"Order the tiles"_s;
    m_plan.graph.tasks[1].title = u"Lay the floor"_s;
    m_plan.graph.tasks[1].note = u"Start by the door."_s;
    m_plan.graph.tasks[2].title = u"Grout"_s;
    m_planPath = writeProject(m_sandbox->documentsFolder(), m_plan).toLocalFile();
    writeProject(m_sandbox->documentsFolder(), makeProject(u"Garden"_s, 2));
    m_store = std::make_unique<Workspace>(m_sandbox->preferences());
    // A short delay keeps each reload well inside reloadTimeout.
    m_store->setWatchDelay(100);
    m_store->selectProject(m_plan.id);
    m_ui = std::make_unique<WindowState>(m_sandbox->settings.get());
    // Built after selectProject, so the window opens on Plan.
    m_window = std::make_unique<ContentView>(*m_store, *m_ui, m_environment, WindowPlugins::standard());
    m_window->resize(1300, 720);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

// The window goes first because it holds references to the state, store and environment; the
// sandbox goes last so its files outlive everything that reads them.
void MergeSheetTest::cleanup()
{
    m_window.reset();
    m_ui.reset();
    m_store.reset();
    m_sandbox.reset();
}

void MergeSheetTest::outsideChange_keepsTheInspectorDraft()
{
    m_ui->setInspector(true);
    // Id 2 is the task at index 1, as the later check on tasks[1] shows.
    m_ui->setSelection(2);
    auto *inspector = qobject_cast<TaskInspector *>(m_window->inspectorColumn()->inspector());
    QVERIFY(inspector);
    QTRY_VERIFY(inspector->isVisible());
    QLineEdit *title = inspector->titleField();
    title->setFocus();
    // Focus arrives through the event loop, so the check retries until it does.
    QTRY_VERIFY(title->hasFocus());
    // Selecting all makes the typing replace the old title instead of adding to it.
    title->selectAll();
    QTest::keyClicks(title, u"Lay the oak floor"_s);

    // Meanwhile the other device changes another task.
    Project outside = m_plan;
    outside.graph.tasks[2].title = u"Grout and seal"_s;
    replaceOutside(m_planPath, ProjectFiles::encode(outside));
    QTRY_COMPARE_WITH_TIMEOUT(held().graph.tasks[2].title, u"Grout and seal"_s, reloadTimeout);
    QCOMPARE(m_window->presentation().project().graph.tasks[2].title, u"Grout and seal"_s);

    // The typing is still there and lands on the reloaded project.
    QCOMPARE(title->text(), u"Lay the oak floor"_s);
    // Return commits the draft on top of the reloaded project, so tasks[1] takes the typed title
    // while tasks[2] keeps the outside title.
    QTest::keyClick(title, Qt::Key_Return);
    QTRY_COMPARE(held().graph.tasks[1].title, u"Lay the oak floor"_s);
    const Project onDisk = ProjectFiles::decode(readBytes(m_planPath));
    QCOMPARE(onDisk.graph.tasks[1].title, u"Lay the oak floor"_s);
    QCOMPARE(onDisk.graph.tasks[2].title, u"Grout and seal"_s);
    QCOMPARE(m_store->error(), std::nullopt);
}

void MergeSheetTest::conflictCopy_sheetLaterMarksTheProject()
{
    // This device edits task 2 (index 1) and marks task 1 (index 0) done. The copy changes task
    // 2's title and note differently and also retitles task 3, which only the other device
    // touched.
    m_store->updateTask(2, u"Edit Task"_s, [](TaskItem &task) {
        task.title = u"Lay the floor in oak"_s;
        task.note = u"Start by the window."_s;
    });
    m_store->toggle(1);
    Project there = m_plan;
    there.graph.tasks[1].title = u"Lay the floor in slate"_s;
    there.graph.tasks[1].note = u"Start by the door, leave a gap at the wall."_s;
    there.graph.tasks[2].title = u"Grout twice"_s;
    writeBytes(copyPath(), ProjectFiles::encode(there));
    // Read back from disk so later checks compare against the bytes actually stored.
    const QByteArray copyBytes = readBytes(copyPath());

    // The sheet appears only after the copy is noticed, so the check retries until it does.
    QTRY_VERIFY_WITH_TIMEOUT(m_window->mergePresenter()->sheet(), reloadTimeout);
    MergeSheet *sheet = m_window->mergePresenter()->sheet();
    QTRY_VERIFY(sheet->isVisible());
    QCOMPARE(sheet->windowTitle(), u"Changes Made on Two Devices"_s);
    QCOMPARE(sheet->windowModality(), Qt::WindowModal);
    const auto keepMine = sheet->findChildren<QRadioButton *>(u"keepThisDevice"_s);
    QCOMPARE(keepMine.size(), 1);
    QCOMPARE(keepMine[0]->text(), u"Keep This Device’s"_s);
    // Only task 2 differs on both sides, so there is one pair of choices, and it starts on this
    // device.
    QVERIFY(keepMine[0]->isChecked());
    QCOMPARE(sheet->findChild<QRadioButton *>(u"keepOtherDevice"_s)->text(), u"Keep the Other Device’s"_s);
    QCOMPARE(sheet->findChildren<QLabel *>(u"thisDeviceValue"_s).size(), 2); // title and notes
    // Later sits before Merge, which ends the row; neither carries an icon.
    QVERIFY(sheet->laterButton()->geometry().right() < sheet->mergeButton()->geometry().left());
    QVERIFY(sheet->laterButton()->icon().isNull());
    QVERIFY(sheet->mergeButton()->icon().isNull());
    QVERIFY(sheet->mergeButton()->isDefault());
    // Every button needs visible text or an accessible name; the object name identifies any button
    // that fails.
    for (QWidget *control : sheet->findChildren<QAbstractButton *>())
        QVERIFY2(!control->accessibleName().isEmpty() || !static_cast<QAbstractButton *>(control)->text().isEmpty(),
                 qPrintable(control->objectName()));
    screenshot(sheet, u"merge-sheet-light"_s);
    {
        PaletteScope dark(darkPalette());
        // A second sheet over the same pending merge, made non-modal so it can be shown and
        // grabbed under the dark palette.
        MergeSheet darkSheet(*m_store->pendingMerge(m_plan.id), *m_store, m_window.get());
        darkSheet.setWindowModality(Qt::NonModal);
        darkSheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&darkSheet));
        screenshot(&darkSheet, u"merge-sheet-dark"_s);
        // Disconnects all of the sheet's signals from slots on the sheet itself before it is
        // hidden and destroyed at the end of the block.
        darkSheet.disconnect(&darkSheet);
        darkSheet.hide();
    }

    // Later: both files stay as they are and the sidebar marks the project.
    const QByteArray fileBytes = readBytes(m_planPath);
    QTest::mouseClick(sheet->laterButton(), Qt::LeftButton);
    QTRY_VERIFY(!m_window->mergePresenter()->sheet());
    // Later leaves the merge pending and marks it deferred.
    QVERIFY(m_store->pendingMerge(m_plan.id)->deferred);
    QCOMPARE(readBytes(m_planPath), fileBytes);
    QCOMPARE(readBytes(copyPath()), copyBytes);
    // After several watch delays the deferred sheet still has not come back on its own.
    QTest::qWait(400);
    QVERIFY(!m_window->mergePresenter()->sheet());
    auto *model = qobject_cast<QStandardItemModel *>(m_window->sidebar()->list()->model());
    // The sidebar row is taken as the project's library index; with two projects the other one
    // sits at 1 - row.
    const int row = int(m_store->library().indexOf(m_plan.id));
    QVERIFY(model->item(row)->accessibleText().endsWith(u", changes to merge"_s));
    QVERIFY(!model->item(int(m_store->library().indexOf(m_store->library().projects[1 - row].id)))
                 ->accessibleText()
                 .contains(u"merge"_s));
    screenshot(m_window.get(), u"merge-sidebar-mark"_s);

    // The sidebar’s menu brings the sheet back; the other device’s title and notes win.
    QTreeView *list = m_window->sidebar()->list();
    // A context menu at the centre of Plan's row, owned here so it is deleted at the end of the
    // test.
    std::unique_ptr<QMenu> menu(m_window->sidebar()->contextMenuAt(list->visualRect(model->index(row, 0)).center()));
    QAction *merge = menu->findChild<QAction *>(u"mergeChanges"_s);
    QVERIFY(merge);
    merge->trigger();
    QTRY_VERIFY(m_window->mergePresenter()->sheet());
    sheet = m_window->mergePresenter()->sheet();
    QRadioButton *other = sheet->findChild<QRadioButton *>(u"keepOtherDevice"_s);
    // Pressed 8 pixels in from the left edge, at half height.
    QTest::mouseClick(other, Qt::LeftButton, {}, QPoint(8, other->height() / 2));
    QTest::mouseClick(sheet->mergeButton(), Qt::LeftButton);
    QTRY_VERIFY(!m_window->mergePresenter()->sheet());

    // Task 2 takes the other device's title and note, task 3 takes its one-sided change, and task
    // 1 keeps this device's done flag.
    const Project merged = held();
    QCOMPARE(merged.graph.tasks[1].title, u"Lay the floor in slate"_s);
    QCOMPARE(merged.graph.tasks[1].note, std::optional(u"Start by the door, leave a gap at the wall."_s));
    QCOMPARE(merged.graph.tasks[2].title, u"Grout twice"_s);
    QVERIFY(merged.graph.tasks[0].done);
    QCOMPARE(ProjectFiles::decode(readBytes(m_planPath)), merged);
    // Merging deletes the conflicted copy.
    QVERIFY(!QFile::exists(copyPath()));
    QVERIFY(!model->item(row)->accessibleText().contains(u"merge"_s));
    // The whole merge is a single undo step.
    QCOMPARE(m_window->undoStack()->undoText(), u"Merge Changes from Another Device"_s);
}

void MergeSheetTest::outsideChange_keepsTheInspectorDraft_ofAGoneTask_unsaved()
{
    m_ui->setInspector(true);
    m_ui->setSelection(2);
    auto *inspector = qobject_cast<TaskInspector *>(m_window->inspectorColumn()->inspector());
    QVERIFY(inspector);
    QTRY_VERIFY(inspector->isVisible());
    QLineEdit *title = inspector->titleField();
    title->setFocus();
    QTRY_VERIFY(title->hasFocus());
    title->selectAll();
    QTest::keyClicks(title, u"Lay the oak floor"_s);

    // The other device deleted the task: the draft has nothing to land on and brings nothing back.
    changeOutside([](Graph &graph) { graph.remove(2); });
    QTest::keyClick(title, Qt::Key_Return);
    // Gives any save triggered by Return time to reach the file before it is checked.
    QTest::qWait(50);
    QCOMPARE(held().graph.task(2), nullptr);
    const Project onDisk = ProjectFiles::decode(readBytes(m_planPath));
    // File and store still agree, and task 2 is absent from both.
    QCOMPARE(onDisk, held());
    QCOMPARE(m_store->error(), std::nullopt);
}

// Runs once with the new-task sheet and once with the rename sheet.
void MergeSheetTest::outsideChange_keepsAnOpenEditorSheet_data()
{
    QTest::addColumn<bool>("rename");
    QTest::newRow("new task") << false;
    QTest::newRow("rename project") << true;
}

void MergeSheetTest::outsideChange_keepsAnOpenEditorSheet()
{
    QFETCH(bool, rename);
    // Editor::rename starts from the project as the store holds it now.
    m_ui->setEditor(rename ? Editor::rename(held()) : Editor::newTask());
    QTRY_VERIFY(m_window->findChild<EditorSheet *>());
    QPointer<EditorSheet> sheet = m_window->findChild<EditorSheet *>();
    QTRY_VERIFY(sheet->isVisible());
    sheet->nameField()->setFocus();
    // Selecting first makes the typing replace the current name.
    sheet->nameField()->selectAll();
    QTest::keyClicks(sheet->nameField(), rename ? u"Bathroom floor"_s : u"Seal the joints"_s);
    if (!rename)
        QTest::keyClicks(sheet->notesField(), u"Twice, a day apart."_s);

    // Only task 3's title changes; what was typed in the sheet is not part of the project yet.
    changeOutside();
    // The same sheet, with what was typed, over the reloaded project.
    QVERIFY(sheet);
    QVERIFY(sheet->isVisible());
    QCOMPARE(sheet->nameField()->text(), rename ? u"Bathroom floor"_s : u"Seal the joints"_s);
    screenshot(sheet, rename ? u"reload-rename-sheet"_s : u"reload-new-task-sheet"_s);
    QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);
    // Either a closed sheet or a deleted one is accepted.
    QTRY_VERIFY(!sheet || !sheet->isVisible());

    const Project onDisk = ProjectFiles::decode(readBytes(m_planPath));
    QCOMPARE(onDisk, held());
    QCOMPARE(onDisk.graph.tasks[2].title, u"Grout and seal"_s);
    if (rename) {
        QCOMPARE(onDisk.name, u"Bathroom floor"_s);
    } else {
        // The three tasks from init plus the new one at index 3.
        QCOMPARE(onDisk.graph.tasks.size(), 4);
        QCOMPARE(onDisk.graph.tasks[3].title, u"Seal the joints"_s);
        QCOMPARE(onDisk.graph.tasks[3].note, std::optional(u"Twice, a day apart."_s));
    }
    QCOMPARE(m_store->error(), std::nullopt);
}

void MergeSheetTest::outsideChange_keepsADragOnTheMap()
{
    QTest::keyClick(m_window.get(), Qt::Key_2, Qt::ControlModifier);
    auto *map = qobject_cast<TaskMap *>(m_window->detailArea()->page(Mode::map));
    QVERIFY(map);
    QTRY_VERIFY(map->isVisible());
    QWidget *viewport = map->viewport();
    // Same synthetic mouse events as elsewhere, sent straight to the viewport: the button is
    // LeftButton, and buttons holds what is still down.
    auto send = [&](QEvent::Type type, const QPoint &point, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(point), QPointF(viewport->mapToGlobal(point)), Qt::LeftButton, buttons, {});
        QApplication::sendEvent(viewport, &event);
    };
    // Task 1's card frame; task 1 is stored at tasks[0].
    const QRectF before = map->frame(1);
    const QPoint start = map->mapFromScene(before.topLeft() + QPointF(110, 40));
    send(QEvent::MouseButtonPress, start, Qt::LeftButton);
    // Four moves of (15, 10) each reach (60, 40) past the press point.
    for (int i = 1; i <= 4; ++i)
        send(QEvent::MouseMove, start + QPoint(15, 10) * i, Qt::LeftButton);

    // The card is in the user's hand while the other device's change comes in.
    changeOutside();
    // Mid-drag the card has followed the 60 by 40 moves, and the reload does not reset it.
    QCOMPARE(map->frame(1).topLeft(), before.topLeft() + QPointF(60, 40));
    // Four more moves reach (120, 80).
    for (int i = 5; i <= 8; ++i)
        send(QEvent::MouseMove, start + QPoint(15, 10) * i, Qt::LeftButton);
    screenshot(m_window.get(), u"reload-during-drag"_s);
    // Released at the last move's point, so the file gets the full 120 by 80 as a single Move
    // Task.
    send(QEvent::MouseButtonRelease, start + QPoint(120, 80), Qt::NoButton);

    const Project onDisk = ProjectFiles::decode(readBytes(m_planPath));
    QCOMPARE(onDisk, held());
    QCOMPARE(onDisk.graph.tasks[2].title, u"Grout and seal"_s);
    QCOMPARE(QPointF(onDisk.graph.tasks[0].x, onDisk.graph.tasks[0].y),
             QPointF(m_plan.graph.tasks[0].x, m_plan.graph.tasks[0].y) + QPointF(120, 80));
    QCOMPARE(m_window->undoStack()->undoText(), u"Move Task"_s);
    QCOMPARE(m_store->error(), std::nullopt);
}

QTEST_MAIN(MergeSheetTest)
#include "tst_mergesheet.moc"
