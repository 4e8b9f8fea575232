/*
 * Drives the task list in a real, shown window over a sample project of seven tasks, and checks
 * the effects on screen, in the window state and in the project file on disk. The tests cover
 * quick add, keys, clicks and the context menu, the three list orders, drag and drop, layout and
 * repaint economy, accessibility and the cutting of long texts. ListFixture builds a TaskViews
 * from WorkspaceFixture's store, window state, environment and undo stack. Tests change the store
 * or the window state, then read the model's rows, the view's rectangles or projectOnDisk. Any
 * test that creates a project calls build() afterwards, since a list stays bound to the project it
 * was built for.
 */
#include "app/common/EmptyState.h"
#include "app/common/TaskSummaryPainter.h"
#include "app/list/TaskListBar.h"
#include "app/list/TaskListModel.h"
#include "app/list/TaskListView.h"
#include "app/list/TaskRowDelegate.h"
#include "app/list/TaskViews.h"
#include "documents/ProjectFiles.h"
#include "support/GuiSupport.h"
#include "support/WorkspaceFixture.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPaintEvent>
#include <QProxyStyle>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

using namespace corvane;
using namespace corvane::testing;

namespace {

// Reduces tasks to their ids in order, so tests can compare orders without comparing whole tasks.
QList<TaskID> ids(const QList<TaskItem> &tasks)
{
    QList<TaskID> result;
    for (const TaskItem &task : tasks)
        result.append(task.id);
    return result;
}

// A window holding the list for the sample project "Kitchen Renovation".
struct ListFixture : WorkspaceFixture {
    QWidget window;
    // The layout is parented to the window, which owns it; views stays null until build() runs.
    QVBoxLayout *layout = new QVBoxLayout(&window);
    TaskViews *views = nullptr;

    ListFixture()
    {
        // With zero margins the list fills the window, and the fixed 640 by 460 size keeps row
        // widths, wrapping and screenshots the same from run to run.
        layout->setContentsMargins(0, 0, 0, 0);
        window.resize(640, 460);
        build();
        window.show();
        window.activateWindow();
        // QVERIFY returns from the constructor on failure, leaving an unfocused window; the test
        // reports the failure either way.
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }

    // A new list for the current project, as the main window builds one when the project changes.
    void build()
    {
        // Deleting the old TaskViews also removes it from the layout, so the layout only ever
        // holds the current list.
        delete views;
        views = new TaskViews(store, ui, environment, &window);
        layout->addWidget(views);
        views->show();
    }

    QAbstractItemView *list() const { return views->listView(); }
    TaskListModel *model() const { return views->listModel(); }
    // Relies on TaskViews installing a TaskRowDelegate on its list; the cast does not check this.
    TaskRowDelegate *delegate() const { return static_cast<TaskRowDelegate *>(list()->itemDelegate()); }
    QLineEdit *field() const { return views->bar()->field(); }
    // rowOf gives -1 for a task that is not listed, and index(-1) is then an invalid index.
    QModelIndex indexOf(TaskID id) const { return model()->index(model()->rowOf(id)); }
    // The delegate measures zones in viewport coordinates, which is where the mouse helpers send
    // their clicks.
    QPoint zoneCenter(TaskID id, TaskRowDelegate::Zone zone) const
    {
        return delegate()->zoneRect(indexOf(id), zone).center();
    }
    void clickRow(TaskID id, Qt::KeyboardModifiers modifiers = {})
    {
        // Clicks the title zone, so the click neither toggles the checkbox nor starts a drag from
        // the handle.
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, modifiers, zoneCenter(id, TaskRowDelegate::Zone::title));
    }
    // The first row whose place in the layout is not the height the delegate measures for it at
    // the List's width now (a row's rectangle is measured afresh, its place where the next row
    // starts); -1 when every row has its height.
    int firstMisplacedRow() const
    {
        // QRect's bottom() is inclusive, hence the + 1. For example, a row with top 0 and height
        // 40 has bottom 39, so the next row must start at 40.
        for (int row = 0; row + 1 < model()->rowCount(); ++row) {
            if (list()->visualRect(model()->index(row)).bottom() + 1 !=
                list()->visualRect(model()->index(row + 1)).top())
                return row;
        }
        return -1;
    }
    QList<TaskID> orderOnDisk() const { return ids(projectOnDisk(store).graph.tasks); }
    void screenshot(const QString &name)
    {
        // Lets pending layouts and paints run first, so the screenshot shows the current state.
        QApplication::processEvents();
        saveScreenshot(window, name);
    }
    // Drops the rows at the given offsets on a point of the list, as the end of a drag does.
    void dropRows(const QList<int> &offsets, const QPoint &at)
    {
        QModelIndexList indexes;
        for (int offset : offsets)
            indexes.append(model()->index(offset));
        // mimeData hands ownership of the new object to the caller, hence the unique_ptr.
        std::unique_ptr<QMimeData> payload(model()->mimeData(indexes));
        QVERIFY(payload);
        // Enter and move first: the application delivers the drop to the widget that accepted them.
        QDragEnterEvent enter(at, Qt::MoveAction, payload.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list()->viewport(), &enter);
        QDragMoveEvent move(at, Qt::MoveAction, payload.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list()->viewport(), &move);
        QDropEvent drop(QPointF(at), Qt::MoveAction, payload.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list()->viewport(), &drop);
    }
};

} // namespace

class TaskListTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Fusion gives the same metrics and painting on every platform, which the heights, pixel grabs
    // and screenshots below depend on.
    void initTestCase() { QApplication::setStyle(QStringLiteral("Fusion")); }

    void quickAdd_typedTitle_addsTrimmedTaskAndUndoRemovesIt()
    {
        ListFixture f;
        // Nothing is selected, so the field takes the focus when the bar is first shown.
        QVERIFY(f.field()->hasFocus());
        QVERIFY(f.ui.quickAddFocused());
        Graph expected = f.project().graph;
        // Adding to a copy of the graph gives the id and the task the store is expected to create;
        // the quick add must match them exactly.
        const TaskID id = expected.add(QStringLiteral("Paint walls"));

        QTest::keyClicks(f.field(), QStringLiteral("  Paint walls  "));
        // The draft is mirrored into the window state untrimmed; trimming happens only when the
        // task is added.
        QCOMPARE(f.ui.quickDraft(), QStringLiteral("  Paint walls  "));
        QVERIFY(f.views->bar()->addButton()->isEnabled());
        QTest::keyClick(f.field(), Qt::Key_Return);

        const Project saved = projectOnDisk(f.store);
        QCOMPARE(saved.graph.tasks.size(), expected.tasks.size());
        QCOMPARE(saved.graph.tasks.last(), expected.tasks.last());
        QCOMPARE(saved.graph.tasks.last().title, QStringLiteral("Paint walls"));
        // The new task becomes the selection, and the field is cleared but keeps the focus, ready
        // for the next entry.
        QCOMPARE(f.ui.selection(), std::optional<TaskID>(id));
        QVERIFY(f.list()->selectionModel()->isSelected(f.indexOf(id)));
        QCOMPARE(f.field()->text(), QString());
        QCOMPARE(f.ui.quickDraft(), QString());
        QVERIFY(f.field()->hasFocus());
        QVERIFY(!f.views->bar()->addButton()->isEnabled());

        // One undo step removes the task from the file and its row from the model.
        QCOMPARE(f.stack.undoText(), QStringLiteral("Add Task"));
        f.stack.undo();
        QVERIFY(!projectOnDisk(f.store).graph.task(id));
        QCOMPARE(f.model()->rowOf(id), -1);
    }

    void quickAdd_addsOneRowKeepingTheOthers()
    {
        ListFixture f;
        QApplication::processEvents();
        const int rows = f.model()->rowCount();
        // The spies show that the model inserts one row rather than resetting, which would rebuild
        // every row and lose the view's state.
        QSignalSpy reset(f.model(), &QAbstractItemModel::modelReset);
        QSignalSpy inserted(f.model(), &QAbstractItemModel::rowsInserted);
        QTest::keyClicks(f.field(), QStringLiteral("Order tiles"));
        QTest::keyClick(f.field(), Qt::Key_Return);
        QApplication::processEvents();
        QCOMPARE(reset.count(), 0);
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(f.model()->rowCount(), rows + 1);
        const TaskListRow added = f.model()->row(rows);
        QCOMPARE(added.task.title, QStringLiteral("Order tiles"));
        QCOMPARE(f.ui.selection(), std::optional<TaskID>(added.task.id));
        // The rows are those a list built afresh shows.
        const QList<TaskListRow> shown = f.model()->rows();
        // The incrementally updated rows must equal those a fresh list builds for the same
        // project.
        f.build();
        QCOMPARE(f.model()->rows(), shown);
        // Undo removes it again.
        f.stack.undo();
        QCOMPARE(f.model()->rowCount(), rows);
        QCOMPARE(f.model()->rowOf(added.task.id), -1);
    }

    void quickAdd_inLongList_scrollsNewTaskIntoView()
    {
        ListFixture f;
        Graph graph;
        for (int i = 0; i < 80; ++i)
            graph.add(QStringLiteral("Step %1").arg(i + 1));
        QVERIFY(f.store.createProject(QStringLiteral("Long"), graph));
        f.build();
        QApplication::processEvents();
        QCOMPARE(f.list()->verticalScrollBar()->value(), 0);
        f.field()->setFocus();
        QTest::keyClicks(f.field(), QStringLiteral("Last step"));
        QTest::keyClick(f.field(), Qt::Key_Return);
        QApplication::processEvents();
        // The 80 steps take ids 1 to 80, so the quick-added task is 81. Its row must lie wholly
        // inside the viewport, not just overlap it.
        QCOMPARE(f.ui.selection(), std::optional<TaskID>(81));
        const QRect row = f.list()->visualRect(f.indexOf(81));
        QVERIFY(f.list()->viewport()->rect().contains(row));
    }

    void quickAdd_buttonAddsToo()
    {
        ListFixture f;
        QTest::keyClicks(f.field(), QStringLiteral("Order tiles"));
        QTest::mouseClick(f.views->bar()->addButton(), Qt::LeftButton);
        QCOMPARE(projectOnDisk(f.store).graph.tasks.last().title, QStringLiteral("Order tiles"));
        QVERIFY(f.field()->hasFocus());
        QCOMPARE(f.field()->text(), QString());
    }

    void quickAdd_onlySpaces_addsNothingAndKeepsTextAndFocus()
    {
        ListFixture f;
        // The file's bytes before and after show that nothing was written at all, not just that no
        // task appeared.
        const QByteArray before = readBytes(f.store.fileURL().toLocalFile());
        QTest::keyClicks(f.field(), QStringLiteral("   "));
        QVERIFY(!f.views->bar()->addButton()->isEnabled());
        QTest::keyClick(f.field(), Qt::Key_Return);
        QCOMPARE(readBytes(f.store.fileURL().toLocalFile()), before);
        QCOMPARE(f.field()->text(), QStringLiteral("   "));
        QVERIFY(f.field()->hasFocus());
        QVERIFY(f.ui.quickAddFocused());
        // The empty undo stack shows that no step was recorded either.
        QCOMPARE(f.stack.count(), 0);
    }

    void quickAddField_escapeDropsFocusAndRemovalClearsFlag()
    {
        ListFixture f;
        QVERIFY(f.ui.quickAddFocused());
        // Escape gives up the focus, and the window state's quick-add flag follows it.
        QTest::keyClick(f.field(), Qt::Key_Escape);
        QVERIFY(!f.field()->hasFocus());
        QVERIFY(!f.ui.quickAddFocused());
        // A click anywhere in the box gives the field the focus back.
        QWidget *box = f.views->bar()->findChild<QWidget *>(QStringLiteral("quickAddBox"));
        QVERIFY(box);
        // The click lands 4 px into the box, beside the field rather than on it; the box must
        // still pass the focus to the field.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
        QVERIFY(f.field()->hasFocus());
        QVERIFY(f.ui.quickAddFocused());
        // Destroying the views must clear the flag, so the window state never claims focus for a
        // field that no longer exists.
        delete f.views;
        f.views = nullptr;
        QVERIFY(!f.ui.quickAddFocused());
    }

    void quickAddField_withSelection_doesNotTakeFocusOnFirstShow()
    {
        ListFixture f;
        // A task selected before the list is built keeps the field from grabbing the focus when it
        // is first shown.
        f.ui.setSelection(3);
        f.build();
        QVERIFY(!f.field()->hasFocus());
        QVERIFY(!f.ui.quickAddFocused());
    }

    void draft_isSharedWithWindowState()
    {
        ListFixture f;
        // The draft flows from the window state into the field and enables the add button, not
        // only the other way.
        f.ui.setQuickDraft(QStringLiteral("From elsewhere"));
        QCOMPARE(f.field()->text(), QStringLiteral("From elsewhere"));
        QVERIFY(f.views->bar()->addButton()->isEnabled());
    }

    void orderPicker_setsListOrder()
    {
        ListFixture f;
        QComboBox *picker = f.views->bar()->orderPicker();
        QCOMPARE(picker->accessibleName(), QStringLiteral("List Order"));
        QCOMPARE(picker->toolTip(), QStringLiteral("List Order"));
        QCOMPARE(picker->count(), 4);
        QCOMPARE(picker->itemText(0), QStringLiteral("Manual"));
        QCOMPARE(picker->itemText(1), QStringLiteral("By Status"));
        QCOMPARE(picker->itemText(2), QStringLiteral("By Dependencies"));
        QCOMPARE(picker->itemText(3), QStringLiteral("By Impact"));
        picker->setFocus();
        // Down from "Manual" picks the next entry, "By Status"; setting the order in the window
        // state moves the picker back to match.
        QTest::keyClick(picker, Qt::Key_Down);
        QCOMPARE(f.ui.listOrder(), TaskListOrder::status);
        f.ui.setListOrder(TaskListOrder::dependencies);
        QCOMPARE(picker->currentIndex(), 2);
    }

    void checkbox_click_togglesTaskOnDiskAndKeepsSelection()
    {
        ListFixture f;
        QVERIFY(!projectOnDisk(f.store).graph.task(3)->done);
        // A click on the checkbox zone toggles the task on disk without selecting its row.
        QTest::mouseClick(f.list()->viewport(), Qt::LeftButton, {}, f.zoneCenter(3, TaskRowDelegate::Zone::checkbox));
        QVERIFY(projectOnDisk(f.store).graph.task(3)->done);
        QCOMPARE(f.stack.undoText(), QStringLiteral("Change Task Status"));
        QVERIFY(!f.ui.selection());
        QTest::mouseClick(f.list()->viewport(), Qt::LeftButton, {}, f.zoneCenter(3, TaskRowDelegate::Zone::checkbox));
        QVERIFY(!projectOnDisk(f.store).graph.task(3)->done);
    }

    void returnKey_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<bool>("edits");
        // Only plain Return and keypad Enter open the task for editing. Keypad Enter arrives with
        // KeypadModifier, so that modifier must not count as a chord. Return with Alt, Shift or
        // Ctrl must do nothing.
        QTest::newRow("Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers() << true;
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier) << true;
        QTest::newRow("Alt+Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::AltModifier) << false;
        QTest::newRow("Shift+Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ShiftModifier) << false;
        QTest::newRow("Ctrl+Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ControlModifier) << false;
    }

    void returnKey()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(bool, edits);
        ListFixture f;
        f.clickRow(3);
        QCOMPARE(f.ui.selection(), std::optional<TaskID>(3));
        QVERIFY(f.list()->hasFocus());
        QVERIFY(!f.ui.quickAddFocused());
        // Whatever the key does, the selection stays on task 3.
        QTest::keyClick(f.list(), Qt::Key(key), modifiers);
        QCOMPARE(f.ui.inspector(), edits);
        QCOMPARE(f.ui.titleFocusRequest(), edits ? std::optional<TaskID>(3) : std::nullopt);
        QCOMPARE(f.ui.selection(), std::optional<TaskID>(3));
    }

    void returnKey_whileSheetIsUp_doesNothing()
    {
        ListFixture f;
        f.clickRow(3);
        // With an editor sheet up, the list must not open the inspector behind it.
        f.ui.setEditor(Editor::newTask());
        QTest::keyClick(f.list(), Qt::Key_Return);
        QVERIFY(!f.ui.inspector());
        QVERIFY(!f.ui.titleFocusRequest());
    }

    void doubleClick_editsTask()
    {
        ListFixture f;
        // A double click both selects the row and opens it for editing, with a request to focus
        // the title field.
        QTest::mouseDClick(f.list()->viewport(), Qt::LeftButton, {}, f.zoneCenter(4, TaskRowDelegate::Zone::title));
        QCOMPARE(f.ui.selection(), std::optional<TaskID>(4));
        QVERIFY(f.ui.inspector());
        QCOMPARE(f.ui.titleFocusRequest(), std::optional<TaskID>(4));
    }

    void contextMenu_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("edit") << QStringLiteral("editTaskAction");
        QTest::newRow("delete") << QStringLiteral("deleteTaskAction");
    }

    void contextMenu()
    {
        QFETCH(QString, action);
        ListFixture f;
        QStringList shown;
        // The zero timer fires once an event loop runs, which here is the menu's own loop while it
        // is open. The lambda records the entries, with "-" for separators, triggers the action
        // named by objectName and closes the menu. The QCOMPARE after sendEvent therefore relies
        // on the menu having run and closed inside that call.
        QTimer::singleShot(0, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (QAction *entry : menu->actions())
                shown.append(entry->isSeparator() ? QStringLiteral("-") : entry->text());
            if (QAction *chosen = menu->findChild<QAction *>(action))
                chosen->trigger();
            menu->close();
        });
        const QPoint at = f.zoneCenter(5, TaskRowDelegate::Zone::title);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, f.list()->viewport()->mapToGlobal(at));
        QApplication::sendEvent(f.list()->viewport(), &event);
        QCOMPARE(shown, (QStringList{QStringLiteral("Edit…"), QStringLiteral("Focus on Task"), QStringLiteral("-"),
                                     QStringLiteral("Delete Task…")}));
        // Edit behaves like a double click. Delete does not delete at once; it only records a
        // pending deletion in the window state.
        if (action == u"editTaskAction") {
            QCOMPARE(f.ui.selection(), std::optional<TaskID>(5));
            QVERIFY(f.ui.inspector());
            QCOMPARE(f.ui.titleFocusRequest(), std::optional<TaskID>(5));
        } else {
            QVERIFY(f.ui.taskDeletion());
            QCOMPARE(f.ui.taskDeletion()->task.id, 5);
        }
    }

    void contextMenu_onEmptySpace_showsNoMenu()
    {
        ListFixture f;
        bool menuShown = false;
        QTimer::singleShot(0, [&] {
            if (QWidget *popup = QApplication::activePopupWidget()) {
                menuShown = true;
                popup->close();
            }
        });
        // The point sits 5 px above the viewport's bottom edge. The check that no index lies there
        // keeps the test from passing just because a row happened to refuse the menu.
        const QPoint at(20, f.list()->viewport()->height() - 5);
        QVERIFY(!f.list()->indexAt(at).isValid());
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, f.list()->viewport()->mapToGlobal(at));
        QApplication::sendEvent(f.list()->viewport(), &event);
        QApplication::processEvents();
        QVERIFY(!menuShown);
    }

    void rows_showPartsByOrder_data()
    {
        QTest::addColumn<TaskListOrder>("order");
        QTest::addColumn<bool>("handle");
        QTest::addColumn<bool>("label");
        QTest::addColumn<QList<TaskID>>("rows"); // 0 stands for a heading
        QTest::newRow("manual") << TaskListOrder::manual << true << true << QList<TaskID>{1, 2, 3, 4, 5, 6, 7};
        // In status order each section starts with a heading: Ready holds 3 and 4, the next
        // section 5, 6 and 7, and the last 1 and 2.
        QTest::newRow("by status") << TaskListOrder::status << false << false
                                   << QList<TaskID>{0, 3, 4, 0, 5, 6, 7, 0, 1, 2};
        QTest::newRow("by dependencies") << TaskListOrder::dependencies << false << true
                                         << QList<TaskID>{1, 2, 3, 4, 5, 6, 7};
    }

    void rows_showPartsByOrder()
    {
        QFETCH(TaskListOrder, order);
        QFETCH(bool, handle);
        QFETCH(bool, label);
        QFETCH(QList<TaskID>, rows);
        ListFixture f;
        f.ui.setListOrder(order);
        QList<TaskID> shown;
        for (const TaskListRow &row : f.model()->rows())
            shown.append(row.heading ? 0 : row.task.id);
        QCOMPARE(shown, rows);
        const QModelIndex index = f.indexOf(4);
        // Manual order shows the drag handle and the label; status order shows neither; dependency
        // order shows only the label. Row dragging is on only in manual order, both in the item
        // flags and in the view.
        QCOMPARE(!f.delegate()->zoneRect(index, TaskRowDelegate::Zone::handle).isEmpty(), handle);
        QCOMPARE(!f.delegate()->zoneRect(index, TaskRowDelegate::Zone::label).isEmpty(), label);
        QCOMPARE(bool(f.model()->flags(index) & Qt::ItemIsDragEnabled), order == TaskListOrder::manual);
        QCOMPARE(f.list()->dragEnabled(), order == TaskListOrder::manual);
    }

    void byStatus_headingsCountAndCannotBeSelected()
    {
        ListFixture f;
        // Marking task 4 in progress moves it out of Ready, so every status except one shows a
        // count of 1 or more in its heading.
        f.store.updateTask(4, QStringLiteral("Edit Task"), [](TaskItem &task) { task.inProgress = true; });
        f.ui.setListOrder(TaskListOrder::status);
        QStringList headings;
        for (const TaskListRow &row : f.model()->rows()) {
            if (row.heading)
                headings.append(text(row.status) + u' ' + QString::number(row.count));
        }
        QCOMPARE(headings, (QStringList{QStringLiteral("Ready 1"), QStringLiteral("In Progress 1"),
                                        QStringLiteral("Blocked 3"), QStringLiteral("Done 2")}));
        // Row 0 is the Ready heading, and headings carry no selectable flag.
        QCOMPARE(f.model()->flags(f.model()->index(0)) & Qt::ItemIsSelectable, Qt::ItemFlags());

        // Clicking a heading selects nothing; the keyboard steps over headings.
        f.clickRow(3);
        QTest::mouseClick(f.list()->viewport(), Qt::LeftButton, {}, f.list()->visualRect(f.model()->index(0)).center());
        QCOMPARE(f.ui.selection(), std::optional<TaskID>(3));
        // Rows run: Ready heading, 3, In Progress heading, 4. Down from 3 skips the heading and
        // lands on 4, Up goes back to 3, and a second Up stays on 3 because only a heading lies
        // above it.
        QTest::keyClick(f.list(), Qt::Key_Down);
        QCOMPARE(f.ui.selection(), std::optional<TaskID>(4));
        QTest::keyClick(f.list(), Qt::Key_Up);
        QCOMPARE(f.ui.selection(), std::optional<TaskID>(3));
        QTest::keyClick(f.list(), Qt::Key_Up);
        QCOMPARE(f.ui.selection(), std::optional<TaskID>(3));

        // Without progress tracking there is no In Progress section.
        f.ui.setProgressEnabled(false);
        headings.clear();
        for (const TaskListRow &row : f.model()->rows()) {
            if (row.heading)
                headings.append(text(row.status) + u' ' + QString::number(row.count));
        }
        QCOMPARE(headings,
                 (QStringList{QStringLiteral("Ready 2"), QStringLiteral("Blocked 3"), QStringLiteral("Done 2")}));
    }

    void relationLines_followUnfinishedTasks()
    {
        ListFixture f;
        // 5 waits for 3; 3 is required by 5; a done task shows no "Waiting for" line.
        f.store.modify(QStringLiteral("Add Dependency"), [](Graph &graph) { graph.connect(1, 7); });
        auto row = [&](TaskID id) { return f.model()->row(f.model()->rowOf(id)); };
        QCOMPARE(row(5).waitingFor, QStringLiteral("Waiting for: Remove Old Cabinets"));
        QCOMPARE(row(7).waitingFor, QStringLiteral("Waiting for: Install Cabinets, Connect Appliances"));
        QCOMPARE(row(2).requiredBy, QStringLiteral("Required by: Remove Old Cabinets, Rewire the Kitchen"));
        QCOMPARE(row(1).requiredBy, QStringLiteral("Required by: Clean the Kitchen"));
        QCOMPARE(row(7).requiredBy, QString());
        // With 5 done, its own Waiting line goes, task 3 loses its only unfinished dependent, and
        // task 7 now waits for one task instead of two.
        f.store.toggle(5);
        QCOMPARE(row(5).waitingFor, QString());
        QCOMPARE(row(3).requiredBy, QString());
        QCOMPARE(row(7).waitingFor, QStringLiteral("Waiting for: Connect Appliances"));
    }

    void rowUpdates_layOutOnceAndOnlyWhenAHeightChanges()
    {
        ListFixture f;
        auto *view = qobject_cast<TaskListView *>(f.list());
        QVERIFY(view);
        // Processing events lets the list's deferred layout run; the forced repaint makes any
        // layout that painting triggers happen now, before the count is read.
        const auto frame = [&] {
            QApplication::processEvents();
            f.list()->viewport()->repaint();
        };
        frame();
        const auto heightOf = [&](TaskID id) { return f.list()->visualRect(f.indexOf(id)).height(); };
        std::optional<TaskID> ready;
        for (const TaskListRow &row : f.model()->rows()) {
            // Task 5 is excluded because it is toggled further down, and the in-progress step
            // needs a task that is still Ready afterwards.
            if (!row.heading && row.status == TaskStatus::ready && row.task.id != 5) {
                ready = row.task.id;
                break;
            }
        }
        QVERIFY(ready);

        // Ready to In Progress: the row's mark changes, no row's lines do. No layout at all.
        quint64 before = view->layouts();
        // Going from Ready to In Progress changes only the row's status mark, not its height, so
        // the layout count must not move.
        f.store.setInProgress(*ready, true);
        frame();
        QCOMPARE(f.model()->row(f.model()->rowOf(*ready)).status, TaskStatus::inProgress);
        QCOMPARE(view->layouts(), before);

        // Completing 5 drops relation lines from several rows, and with them their height: one
        // layout for all of them, and each row where it belongs.
        before = view->layouts();
        const int height = heightOf(5);
        f.store.toggle(5);
        frame();
        QVERIFY(f.model()->row(f.model()->rowOf(5)).task.done);
        // Several rows lose lines at once, yet the view lays out only once; the loop below then
        // checks that no gap or overlap is left.
        QCOMPARE(view->layouts(), before + 1);
        QVERIFY(heightOf(5) < height);
        for (int row = 0; row + 1 < f.model()->rowCount(); ++row)
            QCOMPARE(f.list()->visualRect(f.model()->index(row)).bottom() + 1,
                     f.list()->visualRect(f.model()->index(row + 1)).top());

        // Notes on three tasks in one edit make their rows taller: one layout for all of them.
        before = view->layouts();
        const int plain = heightOf(2);
        // One modify call means one store change, so three rows growing together must cost one
        // layout, not three.
        f.store.modify(QStringLiteral("Edit Task"), [](Graph &graph) {
            for (const TaskID id : {2, 5, 7})
                graph.tasks[graph.indexOf(id)].note = QStringLiteral("Measure twice.\nCut once.\nCheck the level.");
        });
        frame();
        QCOMPARE(view->layouts(), before + 1);
        QVERIFY2(heightOf(2) > plain, "the row kept its height without the note");
    }

    // Rows wrap their texts at the List's width: a narrower List lays them out again, once the
    // width has stopped changing.
    void narrowerList_laysTheRowsOutAgain()
    {
        ListFixture f;
        f.store.updateTask(2, QStringLiteral("Edit Task"), [](TaskItem &task) {
            task.title = QStringLiteral("Order the tiles, the grout and the spacers for the splashback");
        });
        QApplication::processEvents();
        f.list()->viewport()->repaint();
        QCOMPARE(f.firstMisplacedRow(), -1);
        const int wide = f.list()->visualRect(f.indexOf(2)).height();
        // Halving the width makes the long title wrap onto more lines. QTRY waits for the layout,
        // which runs only once the width has settled.
        f.window.resize(f.window.width() / 2, f.window.height());
        QTRY_COMPARE(f.firstMisplacedRow(), -1);
        QVERIFY2(f.list()->visualRect(f.indexOf(2)).height() > wide, "the title did not wrap at the narrower width");
    }

    // A list too long for the window shows the scroll bar, which narrows the rows: each row is
    // laid out at the width it is shown at.
    void longList_laysTheRowsOutBesideTheScrollBar()
    {
        // A wide bar makes the difference plain: the first title fits the row without a bar, not
        // beside this one.
        struct WideBar : QProxyStyle {
            WideBar() : QProxyStyle(QStringLiteral("Fusion")) {}
            int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
            {
                // A 300 px scroll bar takes almost half of the 640 px row width, so any row still
                // measured at the full width would be visibly misplaced.
                return metric == PM_ScrollBarExtent ? 300 : QProxyStyle::pixelMetric(metric, option, widget);
            }
        };
        // QApplication takes ownership of the style, and the scope guard restores Fusion even when
        // a QVERIFY returns early.
        QApplication::setStyle(new WideBar);
        const auto fusion = qScopeGuard([] { QApplication::setStyle(QStringLiteral("Fusion")); });
        ListFixture f;
        Graph graph;
        graph.add(QStringLiteral(
            "Order the tiles, the grout, the spacers and the silicone for the splashback behind the sink"));
        for (int i = 0; i < 60; ++i)
            graph.add(QStringLiteral("Step %1").arg(i + 1));
        QVERIFY(f.store.createProject(QStringLiteral("Long"), graph));
        f.build();
        QApplication::processEvents();
        f.list()->viewport()->repaint();
        QVERIFY(f.list()->verticalScrollBar()->isVisible());
        QCOMPARE(f.firstMisplacedRow(), -1);
        // The long first title wraps beside the wide bar, so its row is taller than a one-word
        // step row.
        QVERIFY(f.list()->visualRect(f.model()->index(0)).height() >
                f.list()->visualRect(f.model()->index(1)).height());
    }

    // A layout after an edit paints again only the rows from the first one that moved, yet the
    // window shows exactly what painting every row would.
    void edit_paintsWhatItChanged_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<bool>("scrolledDown");
        QTest::addColumn<bool>("fewRowsPainted");
        // The List scrolls to the new task: every row moves.
        QTest::newRow("task added, top of the list") << QStringLiteral("add") << false << false;
        // Only an addition at the end of a list scrolled to its bottom leaves the rows above in
        // place, so it is the only row expected to repaint less than half the viewport. Deleting
        // near the end while scrolled down pulls rows up, so the rows above move.
        QTest::newRow("task added, scrolled to the end") << QStringLiteral("add") << true << true;
        QTest::newRow("row grows") << QStringLiteral("grow") << false << false;
        QTest::newRow("rows lose relation lines") << QStringLiteral("toggle") << false << false;
        QTest::newRow("task deleted") << QStringLiteral("delete") << false << false;
        QTest::newRow("task deleted, scrolled to the end") << QStringLiteral("delete") << true << false;
        QTest::newRow("task dragged") << QStringLiteral("drag") << false << false;
        QTest::newRow("task added, then undone") << QStringLiteral("undo add") << true << false;
        QTest::newRow("other order") << QStringLiteral("order") << false << false;
        QTest::newRow("filter") << QStringLiteral("filter") << false << false;
        QTest::newRow("narrower window") << QStringLiteral("narrower") << false << false;
    }

    void edit_paintsWhatItChanged()
    {
        QFETCH(QString, edit);
        QFETCH(bool, scrolledDown);
        QFETCH(bool, fewRowsPainted);
        ListFixture f;
        // Twenty tasks more than the window shows, each waiting for the one before.
        Graph graph;
        // Thirty chained tasks give the list more rows than the window shows and a "Waiting for"
        // line on every task but the first.
        for (int i = 0; i < 30; ++i)
            graph.add(QStringLiteral("Step %1").arg(i + 1));
        for (int i = 1; i < 30; ++i)
            graph.links.append(Dependency{graph.tasks[i - 1].id, graph.tasks[i].id});
        QVERIFY(f.store.createProject(QStringLiteral("Long"), graph));
        f.build();
        QApplication::processEvents();
        QWidget *port = f.list()->viewport();
        if (scrolledDown)
            f.list()->verticalScrollBar()->setValue(f.list()->verticalScrollBar()->maximum());
        // A selected row in view: the row above it leaves out its separator until the edit
        // moves or drops the selection.
        f.ui.setSelection(scrolledDown ? 27 : 4);
        QApplication::processEvents();
        // What the window holds now, as the screen would show it.
        const auto shown = [&] {
            // Three passes of events let the deferred layout and the repaint it asks for both run
            // before the screen is grabbed.
            for (int i = 0; i < 3; ++i)
                QApplication::processEvents();
            const QRect area(port->mapTo(&f.window, QPoint()), port->size());
            // This grabs what the screen actually shows, not what a fresh render would give, so
            // stale pixels from skipped repaints show up in the comparison.
            return f.window.screen()->grabWindow(f.window.winId()).toImage().copy(area);
        };
        // This first grab flushes pending paints, so the spy counts only painting caused by the
        // edit.
        shown();
        qint64 painted = 0;
        struct PaintSpy : QObject {
            qint64 &area;
            explicit PaintSpy(qint64 &into) : area(into) {}
            // Adds up the area of every rectangle in each paint event of the viewport. The filter
            // never consumes an event, so painting goes on as usual.
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::Paint) {
                    for (const QRect &rect : static_cast<QPaintEvent *>(event)->region())
                        area += qint64(rect.width()) * rect.height();
                }
                return false;
            }
        } spy(painted);
        port->installEventFilter(&spy);
        // Quick add selects the new task and scrolls to it, which moves every row when the list is
        // at the top.
        if (edit == QStringLiteral("add")) {
            f.field()->setFocus();
            QTest::keyClicks(f.field(), QStringLiteral("One more step"));
            QTest::keyClick(f.field(), Qt::Key_Return);
        } else if (edit == QStringLiteral("grow")) {
            // A two-line note makes task 3's row taller and pushes the rows below it down.
            f.store.updateTask(3, QStringLiteral("Edit Task"),
                               [](TaskItem &task) { task.note = QStringLiteral("Measure twice.\nCut once."); });
        } else if (edit == QStringLiteral("toggle")) {
            // Completing task 2 drops the "Waiting for" line from task 3's row, and with it some
            // height.
            f.store.toggle(2);
        } else if (edit == QStringLiteral("drag")) {
            // Drops the first row on the lower half of the third, the same move that
            // dragInManualOrder_movesTaskInFile checks on disk.
            const QRect third = f.list()->visualRect(f.model()->index(2));
            f.dropRows({0}, QPoint(third.center().x(), third.bottom() - 2));
        } else if (edit == QStringLiteral("undo add")) {
            // The grab between the add and the undo lets the add paint first, so the test checks
            // painting after the undo alone.
            f.field()->setFocus();
            QTest::keyClicks(f.field(), QStringLiteral("One more step"));
            QTest::keyClick(f.field(), Qt::Key_Return);
            shown();
            f.stack.undo();
        } else if (edit == QStringLiteral("order")) {
            f.ui.setListOrder(TaskListOrder::status);
        } else if (edit == QStringLiteral("filter")) {
            f.ui.setFilter(TaskStatus::blocked);
        } else if (edit == QStringLiteral("narrower")) {
            // This branch records the layout count before the resize, so QTRY can wait for the
            // relayout that follows once the width settles.
            const auto *view = qobject_cast<TaskListView *>(f.list());
            const quint64 layouts = view->layouts();
            f.window.resize(f.window.width() * 2 / 3, f.window.height());
            // The List lays out again once the width has settled.
            QTRY_VERIFY(view->layouts() > layouts);
        } else {
            // Both ids are in view for their scroll position: 28 near the end, 3 near the top.
            f.store.deleteTask(scrolledDown ? 28 : 3);
        }
        const QImage afterEdit = shown();
        port->removeEventFilter(&spy);
        QVERIFY(painted > 0);
        // The painted area is compared with half the viewport's area, measured in pixels.
        if (fewRowsPainted)
            QVERIFY2(painted < qint64(port->width()) * port->height() / 2, "the whole list was painted again");
        // A full repaint is the reference: whatever was skipped, the screen after the edit must
        // match it pixel for pixel.
        port->repaint();
        QCOMPARE(afterEdit, shown());
    }

    // Row heights are kept between layouts; a larger font measures every row again.
    void fontChange_measuresTheRowsAgain()
    {
        ListFixture f;
        QApplication::processEvents();
        f.list()->viewport()->repaint();
        const int before = f.list()->visualRect(f.indexOf(2)).height();
        QFont larger = f.list()->font();
        // Doubling the font size must invalidate every cached row height, not just the heights of
        // rows painted later.
        larger.setPointSizeF(larger.pointSizeF() * 2);
        f.list()->setFont(larger);
        // Asked before anything is painted with the new font.
        QVERIFY(f.list()->visualRect(f.indexOf(2)).height() > before);
    }

    void toggle_reportsEveryRowWhoseTextChanged_data()
    {
        QTest::addColumn<TaskListOrder>("order");
        QTest::newRow("manual") << TaskListOrder::manual;
        QTest::newRow("dependencies") << TaskListOrder::dependencies;
    }

    void toggle_reportsEveryRowWhoseTextChanged()
    {
        QFETCH(TaskListOrder, order);
        ListFixture f;
        f.ui.setListOrder(order);
        Graph graph;
        graph.add(QStringLiteral("First"));
        graph.add(QStringLiteral("Second"));
        graph.add(QStringLiteral("Third"));
        graph.connect(1, 3);
        QVERIFY(f.store.createProject(QStringLiteral("Three"), graph));
        f.build();
        const QList<TaskListRow> before = f.model()->rows();
        QCOMPARE(f.model()->order(), order);
        QCOMPARE(before[f.model()->rowOf(3)].waitingFor, QStringLiteral("Waiting for: First"));
        // Recording every dataChanged range lets each changed row be checked against the ranges
        // the model reported.
        QSignalSpy changed(f.model(), &QAbstractItemModel::dataChanged);
        QSignalSpy reset(f.model(), &QAbstractItemModel::modelReset);

        f.store.toggle(1);
        const QList<TaskListRow> after = f.model()->rows();
        QCOMPARE(after[f.model()->rowOf(3)].waitingFor, QString());
        QCOMPARE(reset.count(), 0);
        // Each row that differs before and after the toggle must lie inside some reported range,
        // since views repaint only what dataChanged names. The range runs from the signal's
        // top-left index (argument 0) to its bottom-right index (argument 1).
        for (int row = 0; row < after.size(); ++row) {
            if (after[row] == before[row])
                continue;
            const bool covered = std::any_of(changed.cbegin(), changed.cend(), [row](const QList<QVariant> &signal) {
                return signal[0].toModelIndex().row() <= row && row <= signal[1].toModelIndex().row();
            });
            QVERIFY2(covered, qPrintable(QStringLiteral("row %1 changed unreported").arg(row)));
        }
    }

    void relationLines_missingPrerequisite_addsNoTitle()
    {
        Graph graph;
        graph.add(QStringLiteral("Lone"));
        graph.add(QStringLiteral("Other"));
        // Link 99 to 1 names a prerequisite that is not in the graph. It still blocks task 1, but
        // it adds no title to the line, so only "Other" appears.
        graph.links.append({99, 1});
        graph.links.append({2, 1});
        const TaskPresentation presentation(graph, std::nullopt, true);
        const QList<TaskListRow> rows = makeTaskListRows(presentation, graph.tasks, TaskListOrder::manual);
        QCOMPARE(rows[0].status, TaskStatus::blocked);
        QCOMPARE(rows[0].waitingFor, QStringLiteral("Waiting for: Other"));
        // With only the missing prerequisite left, task 1 stays blocked and its Waiting line is
        // empty rather than "Waiting for: ".
        graph.links.removeLast();
        const QList<TaskListRow> alone =
            makeTaskListRows(TaskPresentation(graph, std::nullopt, true), graph.tasks, TaskListOrder::manual);
        QCOMPARE(alone[0].status, TaskStatus::blocked);
        QCOMPARE(alone[0].waitingFor, QString());
    }

    // A long list's rows are built on several threads at once: each one as it would be alone.
    void longList_rowsMatchThoseBuiltOneByOne()
    {
        Graph graph;
        for (int i = 1; i <= 6000; ++i) {
            TaskItem task;
            task.id = i;
            task.title = QStringLiteral("Step %1").arg(i);
            graph.tasks.append(task);
        }
        // Each task waits for the one before and for one far back; every seventh is done.
        for (int i = 1; i < 6000; ++i) {
            graph.links.append({graph.tasks[i - 1].id, graph.tasks[i].id});
            if (i >= 1000)
                graph.links.append({graph.tasks[i - 1000].id, graph.tasks[i].id});
            graph.tasks[i].done = i % 7 == 0;
        }
        const TaskPresentation presentation(graph, std::nullopt, true);
        for (const TaskListOrder order : {TaskListOrder::manual, TaskListOrder::status}) {
            TaskListRowCache together;
            const QList<TaskListRow> rows = together.rows(presentation, graph.tasks, order);
            // A fresh cache builds each row on its own, without reusing work from the bulk build.
            TaskListRowCache single;
            qsizetype tasks = 0;
            for (const TaskListRow &row : rows) {
                if (row.heading)
                    continue;
                ++tasks;
                QCOMPARE(row, single.row(presentation, row.task));
            }
            // Every task appears exactly once apart from the headings, so the bulk build neither
            // loses nor duplicates a task.
            QCOMPARE(tasks, graph.tasks.size());
        }
    }

    void filterHidingAll_showsPlaceholderAndShowAllTasksListsThemAgain()
    {
        ListFixture f;
        // No sample task is in progress, so this filter hides every row and the placeholder takes
        // the list's place.
        f.ui.setFilter(TaskStatus::inProgress);
        QVERIFY(f.views->placeholder()->isVisible());
        QVERIFY(!f.list()->isVisible());
        QCOMPARE(f.views->placeholder()->title(), QStringLiteral("No Matching Tasks"));
        auto *button = f.views->placeholder()->findChild<QPushButton *>(QStringLiteral("showAllTasksButton"));
        QVERIFY(button && button->isVisible());
        QCOMPARE(button->text(), QStringLiteral("Show All Tasks"));
        f.screenshot(QStringLiteral("list-empty-filter"));
        QTest::mouseClick(button, Qt::LeftButton);
        // The placeholder's button clears the filter in the window state, and all seven rows come
        // back.
        QVERIFY(!f.ui.filter());
        QVERIFY(f.list()->isVisible());
        QCOMPARE(f.model()->rowCount(), 7);
    }

    void projectWithoutTasks_showsPlaceholderWithoutButton()
    {
        ListFixture f;
        // An empty project shows a different placeholder title, and the Show All Tasks button
        // stays hidden.
        QVERIFY(f.store.createProject(QStringLiteral("Empty"), Graph{}));
        f.build();
        QVERIFY(f.views->placeholder()->isVisible());
        QCOMPARE(f.views->placeholder()->title(), QStringLiteral("No Tasks in This Project"));
        auto *button = f.views->placeholder()->findChild<QPushButton *>(QStringLiteral("showAllTasksButton"));
        QVERIFY(button && !button->isVisible());
    }

    void selection_followsWindowStateAndInspectorRules()
    {
        ListFixture f;
        f.ui.setSelection(6);
        QVERIFY(f.list()->selectionModel()->isSelected(f.indexOf(6)));
        // The inspector open, a filter hiding the selected task: the list shows no selection
        // and the task stays selected.
        f.ui.setInspector(true);
        f.ui.setFilter(TaskStatus::ready);
        QVERIFY(!f.list()->selectionModel()->hasSelection());
        QCOMPARE(f.ui.selection(), std::optional<TaskID>(6));
        f.ui.setFilter(std::nullopt);
        QVERIFY(f.list()->selectionModel()->isSelected(f.indexOf(6)));

        // Deselecting a listed task clears the selection, inspector or not.
        f.clickRow(6, Qt::ControlModifier);
        QVERIFY(!f.ui.selection());
        f.ui.setInspector(false);
        f.clickRow(5);
        QCOMPARE(f.ui.selection(), std::optional<TaskID>(5));
        f.clickRow(5, Qt::ControlModifier);
        QVERIFY(!f.ui.selection());
    }

    void dragInManualOrder_movesTaskInFile()
    {
        ListFixture f;
        // Row 0 dropped on the lower half of row 2 lands after it.
        const QRect third = f.list()->visualRect(f.model()->index(2));
        f.dropRows({0}, QPoint(third.center().x(), third.bottom() - 2));
        QCOMPARE(f.orderOnDisk(), (QList<TaskID>{2, 3, 1, 4, 5, 6, 7}));
        QCOMPARE(f.stack.undoText(), QStringLiteral("Move Task"));
        QCOMPARE(f.ui.selection(), std::optional<TaskID>(1));
        QCOMPARE(ids(f.views->tasks()), (QList<TaskID>{2, 3, 1, 4, 5, 6, 7}));

        // Dropped on empty space below the rows: to the end.
        f.dropRows({0}, QPoint(20, f.list()->viewport()->height() - 3));
        QCOMPARE(f.orderOnDisk(), (QList<TaskID>{3, 1, 4, 5, 6, 7, 2}));

        // Onto its own place: no change, no undo step.
        const int steps = f.stack.count();
        const QRect first = f.list()->visualRect(f.model()->index(0));
        // The upper part of row 0 is its own place, so the drop changes nothing and must not
        // record an undo step.
        f.dropRows({0}, QPoint(first.center().x(), first.top() + 2));
        QCOMPARE(f.stack.count(), steps);
    }

    void modelDrop_insertsWhereTheModelSays_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("parentRow"); // -1: the list itself
        QTest::addColumn<QList<TaskID>>("order");
        // Dropping task 1 at row 3 with no parent puts it before the old row 3, which is task 4.
        // Dropping onto row 3 as the parent with row -1 gives the same order. With neither row nor
        // parent, the task goes to the end.
        QTest::newRow("between rows") << 3 << -1 << QList<TaskID>{2, 3, 1, 4, 5, 6, 7};
        QTest::newRow("onto a row: before it") << -1 << 3 << QList<TaskID>{2, 3, 1, 4, 5, 6, 7};
        QTest::newRow("onto the list: at the end") << -1 << -1 << QList<TaskID>{2, 3, 4, 5, 6, 7, 1};
    }

    void modelDrop_insertsWhereTheModelSays()
    {
        QFETCH(int, row);
        QFETCH(int, parentRow);
        QFETCH(QList<TaskID>, order);
        ListFixture f;
        std::unique_ptr<QMimeData> payload(f.model()->mimeData({f.model()->index(0)}));
        QVERIFY(payload);
        const QModelIndex parent = parentRow >= 0 ? f.model()->index(parentRow) : QModelIndex();
        QVERIFY(f.model()->dropMimeData(payload.get(), Qt::MoveAction, row, -1, parent));
        QCOMPARE(f.orderOnDisk(), order);
    }

    void drag_inOtherOrders_isRefused()
    {
        ListFixture f;
        f.ui.setListOrder(TaskListOrder::dependencies);
        const QByteArray before = readBytes(f.store.fileURL().toLocalFile());
        std::unique_ptr<QMimeData> payload(f.model()->mimeData({f.model()->index(0)}));
        // Outside manual order the model refuses the drop when asked, and a real drop sequence
        // leaves the file's bytes untouched.
        QVERIFY(!f.model()->canDropMimeData(payload.get(), Qt::MoveAction, 2, 0, {}));
        const QRect third = f.list()->visualRect(f.model()->index(2));
        f.dropRows({0}, QPoint(third.center().x(), third.bottom() - 2));
        QCOMPARE(readBytes(f.store.fileURL().toLocalFile()), before);
    }

    void listBuiltForAnotherProject_ignoresDrops()
    {
        ListFixture f;
        const QUrl sampleFile = f.store.fileURL();
        const QByteArray sampleBytes = readBytes(sampleFile.toLocalFile());
        Graph graph;
        graph.add(QStringLiteral("First"));
        graph.add(QStringLiteral("Second"));
        graph.add(QStringLiteral("Third"));
        // createProject switches the store to the new project, but the list built earlier is still
        // bound to the sample project.
        QVERIFY(f.store.createProject(QStringLiteral("Other"), graph));
        QVERIFY(f.store.currentOrEmpty().id != f.views->projectID());
        const QByteArray otherBytes = readBytes(f.store.fileURL().toLocalFile());

        const QRect last = f.list()->visualRect(f.model()->index(2));
        f.dropRows({0}, QPoint(last.center().x(), last.bottom() - 2));
        // A drop on the stale list writes to neither file. Its dropRows call also reports the
        // refusal by returning false.
        QCOMPARE(readBytes(f.store.fileURL().toLocalFile()), otherBytes);
        QCOMPARE(readBytes(sampleFile.toLocalFile()), sampleBytes);
        QVERIFY(!f.views->dropRows({0}, 3));

        // A list built for it takes the drop.
        f.build();
        // After a rebuild the list belongs to the new project: row 0 moved to place 3 goes to the
        // end of the three tasks.
        QVERIFY(f.views->dropRows({0}, 3));
        QCOMPARE(f.orderOnDisk(), (QList<TaskID>{2, 3, 1}));
    }

    void drop_fromAnotherList_isRefused()
    {
        ListFixture f;
        TaskListModel other;
        // The second model holds identical rows, yet its drag payload must be refused, so the
        // model accepts only drags that started in itself.
        other.setRows(TaskListOrder::manual, f.model()->rows());
        std::unique_ptr<QMimeData> payload(other.mimeData({other.index(0)}));
        QVERIFY(!f.model()->canDropMimeData(payload.get(), Qt::MoveAction, 3, 0, {}));
        QVERIFY(!f.model()->dropMimeData(payload.get(), Qt::MoveAction, 3, 0, {}));
        QCOMPARE(f.stack.count(), 0);
    }

    void accessibility_namesRowsAndOffersActions()
    {
        ListFixture f;
        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(f.list());
        QVERIFY(list);
        QCOMPARE(list->childCount(), 7);
        // Each row is an accessible child in list order, named by its task's title, and it offers
        // Edit and Delete Task as actions.
        QAccessibleInterface *row = list->child(f.model()->rowOf(3));
        QVERIFY(row);
        QCOMPARE(row->text(QAccessible::Name), QStringLiteral("Remove Old Cabinets"));
        QCOMPARE(list->indexOfChild(row), f.model()->rowOf(3));
        QAccessibleActionInterface *actions = row->actionInterface();
        QVERIFY(actions);
        QCOMPARE(actions->actionNames(), (QStringList{QStringLiteral("Edit"), QStringLiteral("Delete Task")}));

        QCOMPARE(row->childCount(), 1);
        QAccessibleInterface *checkbox = row->child(0);
        QCOMPARE(checkbox->role(), QAccessible::CheckBox);
        QCOMPARE(checkbox->text(QAccessible::Name), QStringLiteral("Completed — Remove Old Cabinets"));
        QVERIFY(!checkbox->state().checked);
        // The checkbox child's toggle action writes to disk just as a click does, and its checked
        // state follows.
        checkbox->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(projectOnDisk(f.store).graph.task(3)->done);
        QVERIFY(checkbox->state().checked);

        // Delete only records a pending deletion. It is cleared before Edit so that the two
        // actions are checked separately.
        actions->doAction(QStringLiteral("Delete Task"));
        QVERIFY(f.ui.taskDeletion());
        QCOMPARE(f.ui.taskDeletion()->task.id, 3);
        f.ui.setTaskDeletion(std::nullopt);
        actions->doAction(QStringLiteral("Edit"));
        QCOMPARE(f.ui.titleFocusRequest(), std::optional<TaskID>(3));

        // In status order, row 0 is the Ready heading, exposed with the Heading role and its count
        // in the name.
        f.ui.setListOrder(TaskListOrder::status);
        QAccessibleInterface *heading = list->child(0);
        QCOMPARE(heading->role(), QAccessible::Heading);
        QCOMPARE(heading->text(QAccessible::Name), QStringLiteral("Ready, 2"));
    }

    void toolTips_namePartsOfTheRow()
    {
        ListFixture f;
        const QModelIndex index = f.indexOf(5);
        QCOMPARE(f.delegate()->toolTip(index, TaskRowDelegate::Zone::title), QStringLiteral("Install Cabinets"));
        QCOMPARE(f.delegate()->toolTip(index, TaskRowDelegate::Zone::waitingFor),
                 QStringLiteral("Waiting for: Remove Old Cabinets"));
        // Only the handle's tip is checked by its start, since its text goes on to name a further
        // way to reorder.
        QVERIFY(f.delegate()->toolTip(index, TaskRowDelegate::Zone::handle).startsWith(u"Drag to reorder or use "));
        // Hit-testing at the centre of the label zone must give that zone back.
        QCOMPARE(f.delegate()->zoneAt(index, f.zoneCenter(5, TaskRowDelegate::Zone::label)),
                 TaskRowDelegate::Zone::label);
    }

    void longTexts_areCutToTheirLineLimits()
    {
        ListFixture f;
        const QString words =
            QStringLiteral("Sand, prime and paint every wall, door frame and window sill twice ").repeated(6);
        f.store.updateTask(7, QStringLiteral("Edit Task"), [&](TaskItem &task) {
            task.title = words;
            task.note = words;
        });
        // Task 6's title fits on one line, so its title zone is one line high and serves as the
        // unit: the long title is cut at three such lines.
        const int line = f.delegate()->zoneRect(f.indexOf(6), TaskRowDelegate::Zone::title).height();
        QCOMPARE(f.delegate()->zoneRect(f.indexOf(7), TaskRowDelegate::Zone::title).height(), 3 * line);
        const QFontMetrics note(f.list()->font());
        // The note is cut before three lines, while the tooltip still gives the whole title.
        QVERIFY(f.delegate()->zoneRect(f.indexOf(7), TaskRowDelegate::Zone::note).height() < 3 * note.height());
        QCOMPARE(f.delegate()->toolTip(f.indexOf(7), TaskRowDelegate::Zone::title), words);
    }

    void shownText_measuresOnlyWhatTheLinesCanShow_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("cut");
        const QString words = QStringLiteral("Sand and paint the walls ");
        QTest::newRow("short text") << words << false;
        // Each huge case forces a cut. Ten million units of words, line breaks or combining marks
        // must not be measured in full.
        QTest::newRow("10 MB of words") << words.repeated(10 * 1024 * 1024 / words.size()) << true;
        QTest::newRow("10 MB of line breaks") << QString(10 * 1024 * 1024, u'\n') << true;
        QTest::newRow("10 MB of combining marks") << u'a' + QString(10 * 1024 * 1024, QChar(0x0301)) << true;
        // A surrogate pair on the cut stays whole.
        QTest::newRow("emoji") << u'a' + QStringLiteral("\U0001F680").repeated(1024 * 1024) << true;
    }

    void shownText_measuresOnlyWhatTheLinesCanShow()
    {
        QFETCH(QString, text);
        QFETCH(bool, cut);
        constexpr int lines = 2;
        constexpr qreal width = 400;
        // Two lines of 400 px set the limit. For example, the kept text must be longer than 2 *
        // 400 = 800 units and no longer than 1600, plus the ellipsis.
        const QString shown = TaskSummaryPainter::shownText(text, lines, width);
        if (!cut) {
            QCOMPARE(shown, text);
            return;
        }
        // Far more than two lines of 400 pixels hold, and nowhere near the whole text.
        QVERIFY(shown.size() > lines * width);
        QVERIFY(shown.size() <= 2 * lines * width);
        // The cut text ends with the ellipsis character, and everything before it is an unchanged
        // prefix of the input.
        QVERIFY(shown.endsWith(QChar(0x2026)));
        const QString kept = shown.chopped(1);
        QVERIFY(text.startsWith(kept));
        // A kept prefix ending in a high surrogate would split a pair, which the emoji case puts
        // right on the cut.
        QVERIFY(!kept.back().isHighSurrogate());
    }

    void hugeNote_rowShowsTwoLines()
    {
        ListFixture f;
        const QString note = QStringLiteral("Measure twice and cut once. ").repeated(10 * 1024 * 1024 / 28);
        f.store.updateTask(4, QStringLiteral("Edit Task"), [&](TaskItem &task) { task.note = note; });
        // The model keeps the whole note; only what the row shows is cut.
        QCOMPARE(f.model()->row(f.model()->rowOf(4)).task.note, std::optional<QString>(note));
        const QFontMetrics metrics(f.list()->font());
        const int noteHeight = f.delegate()->zoneRect(f.indexOf(4), TaskRowDelegate::Zone::note).height();
        // The note zone is more than one line high and less than three, so the row shows two lines
        // of the note.
        QVERIFY(noteHeight > metrics.height());
        QVERIFY(noteHeight < 3 * metrics.height());
        f.screenshot(QStringLiteral("list-huge-note"));
    }

    void screenshots()
    {
        CORVANE_SCREENSHOTS_ONLY();
        ListFixture f;
        // A long title, a long note and an in-progress task give the shots wrapped lines, a note
        // line and every status mark.
        f.store.updateTask(7, QStringLiteral("Edit Task"), [](TaskItem &task) {
            task.title = QStringLiteral("Clean the kitchen: wipe the new cabinets inside and out, mop the floor, clear "
                                        "the dust from the vents and the light fittings, and take the old cabinet "
                                        "doors and the packaging of the new appliances to the recycling centre");
        });
        f.store.updateTask(4, QStringLiteral("Edit Task"), [](TaskItem &task) {
            task.note = QStringLiteral("Call the electrician about the new outlets by the window, the island and "
                                       "the range hood before the walls are closed.");
        });
        f.store.updateTask(6, QStringLiteral("Edit Task"), [](TaskItem &task) { task.inProgress = true; });
        f.ui.setSelection(3);
        f.list()->setFocus();
        f.screenshot(QStringLiteral("list-manual-light"));
        {
            PaletteScope dark(darkPalette());
            f.screenshot(QStringLiteral("list-manual-dark"));
        }
        f.ui.setListOrder(TaskListOrder::status);
        f.screenshot(QStringLiteral("list-by-status"));
        f.ui.setListOrder(TaskListOrder::dependencies);
        f.screenshot(QStringLiteral("list-by-dependencies"));
        f.ui.setListOrder(TaskListOrder::manual);
        f.ui.setLinkedHighlight(5);
        f.screenshot(QStringLiteral("list-linked-highlight"));
    }

    void largeProject_fillsOnceShown()
    {
        ListFixture f;
        Graph graph;
        for (int i = 1; i <= 2500; ++i) {
            TaskItem task;
            task.id = i;
            task.title = QStringLiteral("Step %1").arg(i);
            task.color = QStringLiteral("#6366f1");
            graph.tasks.append(task);
        }
        QVERIFY(f.store.createProject(QStringLiteral("Big"), graph));
        delete f.views;
        // The views are built but not yet added or shown. The QCOMPARE that follows shows that
        // rows for a large project are not built up front.
        f.views = new TaskViews(f.store, f.ui, f.environment, &f.window);
        // The window paints before the rows are built.
        QCOMPARE(f.model()->rowCount(), 0);
        f.layout->addWidget(f.views);
        f.views->show();
        // Rows arrive only after the list is shown; QTRY waits for all 2500.
        QTRY_COMPARE(f.model()->rowCount(), 2500);
        QCOMPARE(f.model()->row(0).task.title, QStringLiteral("Step 1"));
    }

    // The scroll bar repaints when its handle moves, not whenever a row's height moves the range
    // by a few pixels.
    void scrollBar_repaintsOnlyWhenItsHandleMoves()
    {
        ListFixture f;
        Graph graph;
        for (int i = 1; i <= 300; ++i)
            graph.tasks.append({TaskID(i),
                                QStringLiteral("Task %1").arg(i),
                                28.0 + (i % 4) * 236,
                                28.0 + (i / 4) * 158,
                                false,
                                QStringLiteral("#6366f1"),
                                {},
                                {}});
        // The one link makes task 2 wait for task 1, so toggling task 1 shrinks one row and the
        // scroll range by a few pixels.
        graph.links.append({1, 2});
        QVERIFY(f.store.createProject(QStringLiteral("Long"), graph));
        f.build();
        QApplication::processEvents();
        f.window.repaint();
        QScrollBar *bar = f.list()->verticalScrollBar();
        QVERIFY(bar->isVisible());
        struct PaintCounter : QObject {
            int paints = 0;
            bool eventFilter(QObject *, QEvent *event) override
            {
                paints += event->type() == QEvent::Paint;
                return false;
            }
        } counter;
        bar->installEventFilter(&counter);

        // The layout runs on a timer and the repaint it asks for after it.
        const auto settle = [] {
            for (int pass = 0; pass < 3; ++pass)
                QApplication::processEvents();
        };
        // Task 2 no longer waits for task 1: its row loses a line.
        const int range = bar->maximum();
        f.store.toggle(1);
        settle();
        QVERIFY(bar->maximum() < range);
        // The range shrank, yet the handle did not visibly move, so the bar must not repaint.
        QCOMPARE(counter.paints, 0);

        // A page step moves the handle, which must repaint.
        bar->setValue(bar->value() + bar->pageStep());
        settle();
        QVERIFY(counter.paints > 0);

        // A much shorter list: the handle grows, and the bar shows it once the events have run.
        counter.paints = 0;
        const QRect before = bar->rect();
        // Cutting the list to 60 tasks more than halves the range. The handle grows even though
        // the bar's own rectangle stays the same size.
        f.store.modify(QStringLiteral("Delete Tasks"), [](Graph &edited) {
            edited.links.clear();
            edited.tasks.resize(60);
        });
        settle();
        QVERIFY(bar->maximum() < range / 2);
        QCOMPARE(bar->rect(), before);
        QVERIFY(counter.paints > 0);
    }

    void largeProject_buildsAndScrollsToSelection()
    {
        ListFixture f;
        Graph graph;
        constexpr int count = 10000;
        graph.tasks.reserve(count);
        for (int i = 1; i <= count; ++i) {
            TaskItem task;
            task.id = i;
            task.title = QStringLiteral("Task number %1 of the plan").arg(i);
            task.x = 28 + (i % 400) * 236;
            task.y = 28 + (i / 400) * 158;
            task.done = i % 4 == 0;
            task.color = QStringLiteral("#6366f1");
            if (i % 5 == 0)
                task.note = QStringLiteral("A note about task %1.").arg(i);
            graph.tasks.append(task);
            if (i > 1)
                graph.links.append({i - 1, i});
        }
        QVERIFY(f.store.createProject(QStringLiteral("Big"), graph));
        // The selection is set before the list is built, so the first build must scroll to task
        // 9500 near the end.
        f.ui.setSelection(9500);
        f.build();
        QApplication::processEvents();
        QCOMPARE(f.model()->rowCount(), count);
        const QRect viewport = f.list()->viewport()->rect();
        QVERIFY(viewport.intersects(f.list()->visualRect(f.indexOf(9500))));

        f.ui.setListOrder(TaskListOrder::status);
        // Status order adds three headings to the 10000 rows, and dependency order has none.
        QCOMPARE(f.model()->rowCount(), count + 3);
        f.ui.setListOrder(TaskListOrder::dependencies);
        QCOMPARE(f.model()->rowCount(), count);
        f.list()->scrollToBottom();
        // Grabbing the whole window forces a paint at the bottom of the long list; a null pixmap
        // would mean the grab failed.
        QVERIFY(!f.window.grab().isNull());
        QVERIFY(viewport.intersects(f.list()->visualRect(f.model()->index(count - 1))));
    }
};

QTEST_MAIN(TaskListTest)
#include "tst_tasklist.moc"
