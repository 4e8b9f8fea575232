/*
 * Drives the real main window through keys, mouse clicks and direct store calls, and checks that
 * the Board, List, inspector, palette and undo stack agree with what the store wrote to disk. Each
 * test builds a fresh MainWindow fixture. Its helpers find cards by task ID through the Board's
 * column models, click their titles or List rows, and assert that each click made that task the
 * selection. Inspector edits are checked first as drafts that add no undo step, then as one
 * committed step, with fileBytes or onDisk compared before and after. Order matters: the card
 * helpers need the Board shown first (Ctrl+3), and openPalette waits until the panel is active and
 * its search field has focus.
 */
#include "app/board/BoardCardDelegate.h"
#include "app/board/BoardCardList.h"
#include "app/board/BoardColumn.h"
#include "app/board/BoardView.h"
#include "app/common/EmptyState.h"
#include "app/inspector/InspectorNotes.h"
#include "app/inspector/TaskInspector.h"
#include "app/list/TaskListModel.h"
#include "app/list/TaskViews.h"
#include "app/palette/PalettePanel.h"
#include "app/window/ContentView.h"
#include "app/window/DetailArea.h"
#include "app/window/EditorSheet.h"
#include "app/window/FocusUndo.h"
#include "app/window/InspectorColumn.h"
#include "app/window/MainToolbar.h"
#include "app/window/Sidebar.h"
#include "documents/ProjectFiles.h"
#include "support/GuiSupport.h"
#include "support/MainWindowFixture.h"
#include "support/WorkspaceFixture.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QSignalSpy>
#include <QSplitter>
#include <QStyleFactory>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

using namespace corvane;
using namespace corvane::testing;

namespace {

// The sample project "Kitchen Renovation": Estimate Costs (1) and Buy Materials (2) done;
// Remove Old Cabinets (3) and Rewire the Kitchen (4) Ready; Install Cabinets (5), Connect
// Appliances (6) and Clean the Kitchen (7) Blocked.
constexpr TaskID removeCabinets = 3;
// Only the two Ready tasks have names here; the tests refer to the others by the numbers listed
// above.
constexpr TaskID rewire = 4;

// A second project with tasks of its own, so a rebuilt view can't pass for a stale one.
Graph gardenGraph()
{
    Graph graph;
    // Task 2 depends on task 1 through the one link, so the tests expect 1 in Ready and 2 in
    // Blocked on the Board.
    graph.tasks = {TaskItem{1, QStringLiteral("Dig the Beds"), 100, 100, false, QStringLiteral("#34C759"), {}, {}},
                   TaskItem{2, QStringLiteral("Plant Tomatoes"), 400, 100, false, QStringLiteral("#FF9500"), {}, {}}};
    graph.links = {Dependency{1, 2}};
    return graph;
}

// The real main window with the views this build ships, over a sandboxed workspace on the
// sample project, shown and active.
struct MainWindow : MainWindowFixture {
    // Tests read count, index and undoText from this stack to tell how many steps a gesture
    // committed and what undo or redo did to them.
    QUndoStack &stack() const { return *view->undoStack(); }
    // Raw bytes of the current project's file, so undo can be shown to restore the file byte for
    // byte and not just an equal graph.
    QByteArray fileBytes() const { return readBytes(store->fileURL().toLocalFile()); }

    // The page is looked up again on each call, so a Board rebuilt after a project switch is
    // found. qobject_cast yields null if the page is missing or of another type.
    BoardView *board() const { return qobject_cast<BoardView *>(view->detailArea()->page(Mode::board)); }
    TaskInspector *inspector() const { return qobject_cast<TaskInspector *>(view->inspectorColumn()->inspector()); }
    QListView *list() const { return qobject_cast<QListView *>(view->taskViews()->listView()); }

    // IDs come in the column model's order, so comparisons with lists such as {5, 6, 7} check
    // order too. column(status) is not null-checked, so this must not be asked for In Progress
    // while that column is gone.
    QList<TaskID> cardsIn(TaskStatus status) const
    {
        QList<TaskID> ids;
        for (const BoardCard &card : board()->column(status)->cardModel()->cards())
            ids.append(card.task.id);
        return ids;
    }
    // Scans the current columns and reports the one whose model has a row for the task, since
    // rowOf is negative when it is absent. An empty result means no column holds the task.
    std::optional<TaskStatus> columnOf(TaskID id) const
    {
        for (BoardColumn *column : board()->columns()) {
            if (column->cardModel()->rowOf(id) >= 0)
                return column->status();
        }
        return std::nullopt;
    }
    QString cardTitle(TaskID id) const
    {
        // columnOf is dereferenced without a check, so the task must be on the Board. The title
        // comes from the card model and not the store, which lets tests tell a held draft from a
        // committed edit.
        BoardCardModel *model = board()->column(*columnOf(id))->cardModel();
        return model->card(model->rowOf(id)).task.title;
    }
    BoardCardList *cardListOf(TaskID id) const { return board()->column(*columnOf(id))->cardList(); }
    QPoint cardPoint(TaskID id) const
    {
        BoardCardList *cards = cardListOf(id);
        // The centre of the card's title area in the card list's viewport coordinates, as
        // summaryGeometry gives it. Clicks and the context-menu event are sent to that viewport
        // with this point.
        return cards->summaryGeometry(id).title.center().toPoint();
    }
    void clickCard(TaskID id)
    {
        BoardCardList *cards = cardListOf(id);
        QTest::mouseClick(cards->viewport(), Qt::LeftButton, {}, cardPoint(id));
        // A failing QCOMPARE only returns from this helper. QTest still records the failure, but
        // the calling test goes on running.
        QCOMPARE(ui->selection(), std::optional(id));
    }
    void clickRow(TaskID id)
    {
        QAbstractItemView *rows = view->taskViews()->listView();
        // Walks the List model for the row whose TaskIDRole holds this ID. scrollTo comes first so
        // that visualRect lies inside the viewport. If no row matches, nothing is clicked and the
        // selection check below fails.
        for (int row = 0; row < rows->model()->rowCount(); ++row) {
            const QModelIndex index = rows->model()->index(row, 0);
            if (index.data(TaskListModel::TaskIDRole).value<TaskID>() != id)
                continue;
            rows->scrollTo(index);
            QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualRect(index).center());
            break;
        }
        QCOMPARE(ui->selection(), std::optional(id));
    }
    void clickInto(QWidget *widget)
    {
        // A scroll area such as the notes editor takes clicks on its viewport, not its frame,
        // while other widgets are clicked directly. The point (8, 8) lies just inside the top-left
        // corner.
        QWidget *target = qobject_cast<QAbstractScrollArea *>(widget)
                              ? qobject_cast<QAbstractScrollArea *>(widget)->viewport()
                              : widget;
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(8, 8));
        // Focus can arrive only after more events are processed, so the check polls.
        QTRY_VERIFY(widget->hasFocus());
    }
    // Every card on the Board is the current project's task as stored, in its status column.
    bool boardShowsTheProject() const
    {
        // Statuses are worked out from the stored graph with the window's current progress
        // setting. A card counts only if it equals the stored task and sits in the column that the
        // stored graph implies.
        const TaskPresentation shown(project().graph, std::nullopt, ui->progressEnabled());
        qsizetype cards = 0;
        for (BoardColumn *column : board()->columns()) {
            for (const BoardCard &card : column->cardModel()->cards()) {
                const TaskItem *task = project().graph.task(card.task.id);
                if (!task || *task != card.task || shown.status(*task) != column->status())
                    return false;
                ++cards;
            }
        }
        // The loop rejects stale, changed or misplaced cards. This count catches a stored task
        // that appears in no column; for example, the sample's 7 tasks need exactly 7 cards.
        return cards == project().graph.tasks.size();
    }
    QToolButton *toolButton(const QString &actionName) const
    {
        // Finds the toolbar action by object name. The result is null when there is no such action
        // or its widget is not a tool button.
        auto *action = view->toolbar()->findChild<QAction *>(actionName);
        return action ? qobject_cast<QToolButton *>(view->toolbar()->widgetForAction(action)) : nullptr;
    }

    PalettePanel *palette() const
    {
        // Only a palette reached as a PalettePanelController gives a panel; any other kind, or
        // none, gives null.
        auto *controller = dynamic_cast<PalettePanelController *>(ui->palette());
        return controller ? controller->panel() : nullptr;
    }
    // Ctrl+Shift+P where the user is; waits for the panel to take the keys.
    PalettePanel *openPalette()
    {
        // Returns null at whichever stage fails: the panel is not shown, does not become the
        // active window within 5 seconds, or its search field lacks focus. Callers QVERIFY the
        // result.
        press(Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
        PalettePanel *panel = palette();
        if (!panel || !panel->isVisible())
            return nullptr;
        if (!QTest::qWaitFor([panel] { return QApplication::activeWindow() == panel; }, 5000))
            return nullptr;
        return panel->searchField()->hasFocus() ? panel : nullptr;
    }

    // The window with the palette drawn where it stands, corners cut as the window system shows them.
    void shoot(const QString &name)
    {
        QApplication::processEvents();
        // grab draws only the view, and the palette is a window of its own (it becomes the active
        // window), so a visible panel is painted over the shot by hand.
        QPixmap shot = view->grab();
        if (PalettePanel *panel = palette(); panel && panel->isVisible()) {
            QPainter painter(&shot);
            // The panel's offset from the view's top-left: a panel at (500, 140) over a view at
            // (100, 40) is drawn at (400, 100).
            const QPoint at = panel->geometry().topLeft() - view->geometry().topLeft();
            QPainterPath corners;
            corners.addRoundedRect(QRectF(QRect(at, panel->size())), PalettePanel::cornerRadius,
                                   PalettePanel::cornerRadius);
            painter.setRenderHint(QPainter::Antialiasing);
            // Clipping to the rounded rectangle leaves the view's own pixels in the corners
            // outside the radius.
            painter.setClipPath(corners);
            painter.drawPixmap(at, panel->grab());
        }
        // The test fails if the image can't be written; each name gets a mainwindow- prefix.
        QVERIFY(shot.save(screenshotPath(QStringLiteral("mainwindow-") + name)));
    }
};

} // namespace

// Each private slot is one test and builds its own MainWindow fixture. Slots ending in _data give
// their tests rows.
class MainWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Set once for the whole run, so sizes, minimum widths and screenshots come out of Fusion
    // whatever the platform's default style is.
    void initTestCase() { QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion"))); }

    void board_renameInTheInspector_isOneEditTaskStep_andTheCardFollows()
    {
        MainWindow w;
        // Ctrl+3 switches to the Board. Four columns are expected while progress tracking is on.
        w.press(Qt::Key_3, Qt::ControlModifier);
        QCOMPARE(w.ui->mode(), Mode::board);
        QVERIFY(w.board());
        QCOMPARE(w.view->detail()->currentWidget(), w.board());
        QCOMPARE(w.board()->columns().size(), 4);
        // These lists match the sample project's states: 5 to 7 Blocked, 3 and 4 Ready, none In
        // Progress, 1 and 2 done.
        QCOMPARE(w.cardsIn(TaskStatus::blocked), (QList<TaskID>{5, 6, 7}));
        QCOMPARE(w.cardsIn(TaskStatus::ready), (QList<TaskID>{removeCabinets, rewire}));
        QCOMPARE(w.cardsIn(TaskStatus::inProgress), QList<TaskID>());
        QCOMPARE(w.cardsIn(TaskStatus::done), (QList<TaskID>{1, 2}));

        w.clickCard(rewire);
        // Clicking the toolbar's inspector button sets the inspector in the window state at once,
        // while the column shows after events run, hence QVERIFY and then QTRY_VERIFY.
        QToolButton *inspectorButton = w.toolButton(QStringLiteral("toolInspector"));
        QVERIFY(inspectorButton);
        QTest::mouseClick(inspectorButton, Qt::LeftButton);
        QVERIFY(w.ui->inspector());
        QTRY_VERIFY(w.view->inspectorColumn()->isVisible());
        QVERIFY(w.inspector());
        QCOMPARE(w.inspector()->inspectedTask(), std::optional(rewire));
        QCOMPARE(w.inspector()->titleField()->text(), QStringLiteral("Rewire the Kitchen"));
        // The column keeps its bounds in the window, and the Board its four columns beside it.
        QVERIFY(w.view->inspectorColumn()->width() >= 240);
        QVERIFY(w.view->inspectorColumn()->width() <= 410);
        for (BoardColumn *column : w.board()->columns())
            QVERIFY2(column->width() >= column->minimumSizeHint().width(), qPrintable(text(column->status())));

        // The depth before typing, so the test can show that typing adds no step and Return adds
        // exactly one.
        const int steps = w.stack().count();
        w.clickInto(w.inspector()->titleField());
        // selectAll makes the typed text replace the whole title.
        w.inspector()->titleField()->selectAll();
        QTest::keyClicks(w.inspector()->titleField(), QStringLiteral("Rewire the Whole Kitchen"));
        // Typing is held as a draft: the card keeps the stored title.
        QCOMPARE(w.cardTitle(rewire), QStringLiteral("Rewire the Kitchen"));
        QCOMPARE(w.stack().count(), steps);
        // Return commits the draft: one Edit Task step, written to disk and shown on the card.
        w.press(Qt::Key_Return);
        QCOMPARE(w.stack().count(), steps + 1);
        QCOMPARE(w.stack().undoText(), QStringLiteral("Edit Task"));
        QCOMPARE(w.onDisk().graph.task(rewire)->title, QStringLiteral("Rewire the Whole Kitchen"));
        QCOMPARE(w.cardTitle(rewire), QStringLiteral("Rewire the Whole Kitchen"));
        QCOMPARE(w.view->commandAction(LumoCommand::inspector)->isEnabled(), true);

        // Ctrl+Alt+I hides the column and shows it again with the same task.
        w.press(Qt::Key_I, Qt::ControlModifier | Qt::AltModifier);
        QVERIFY(!w.ui->inspector());
        QVERIFY(!w.view->inspectorColumn()->isVisible());
        w.press(Qt::Key_I, Qt::ControlModifier | Qt::AltModifier);
        QVERIFY(w.view->inspectorColumn()->isVisible());
        QCOMPARE(w.inspector()->titleField()->text(), QStringLiteral("Rewire the Whole Kitchen"));
    }

    void board_returnOnACard_opensTheInspectorWithItsTitleFocused()
    {
        MainWindow w;
        // A List row is clicked first, so the switch to the Board is seen to move focus and not
        // just keep it.
        w.clickRow(removeCabinets);
        w.press(Qt::Key_3, Qt::ControlModifier);
        // The keys follow the view: the Board takes the focus the List had.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.board()));
        w.clickCard(rewire);
        QVERIFY(!w.ui->inspector());
        // Return on the selected card, with the inspector off, turns the inspector on and sends
        // focus to its title field.
        w.press(Qt::Key_Return);
        QVERIFY(w.ui->inspector());
        QVERIFY(w.view->inspectorColumn()->isVisible());
        QTRY_VERIFY(w.inspector()->titleField()->hasFocus());
        // Once the title field has focus, no title focus request is left pending in the window
        // state.
        QCOMPARE(w.ui->titleFocusRequest(), std::nullopt);
        QCOMPARE(w.inspector()->titleField()->text(), QStringLiteral("Rewire the Kitchen"));
        w.inspector()->titleField()->selectAll();
        QTest::keyClicks(w.inspector()->titleField(), QStringLiteral("Rewire"));
        w.press(Qt::Key_Return);
        QCOMPARE(w.stack().undoText(), QStringLiteral("Edit Task"));
        QCOMPARE(w.cardTitle(rewire), QStringLiteral("Rewire"));
        w.clickCard(rewire);
        // Ctrl+1 switches back to the List, and the focus moves from the Board to the List view.
        w.press(Qt::Key_1, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.list()));
    }

    void list_notesUndo_goesToTypingFirst_thenToTheWholeChange()
    {
        MainWindow w;
        QCOMPARE(w.ui->mode(), Mode::list);
        w.clickRow(removeCabinets);
        w.press(Qt::Key_I, Qt::ControlModifier | Qt::AltModifier);
        QTRY_VERIFY(w.view->inspectorColumn()->isVisible());
        QCOMPARE(w.inspector()->inspectedTask(), std::optional(removeCabinets));
        const QByteArray before = w.fileBytes();
        const int steps = w.stack().count();

        InspectorNotes *notes = w.inspector()->notesEditor();
        w.clickInto(notes);
        QTest::keyClicks(notes, QStringLiteral("Measure twice"));
        QVERIFY(w.ui->inspectorFocused());
        // While the notes editor is being typed in, Ctrl+Z undoes the typing inside it: the text
        // goes, the stack gains no step and the file is unchanged.
        w.press(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(notes->text(), QString());
        QCOMPARE(w.stack().count(), steps);
        QCOMPARE(w.fileBytes(), before);

        QTest::keyClicks(notes, QStringLiteral("Order the tiles"));
        QTest::keyClick(notes, Qt::Key_Return);
        QTest::keyClicks(notes, QStringLiteral("Friday"));
        // Several lines of typing still write nothing; the note is committed only when focus
        // leaves the editor.
        QCOMPARE(w.fileBytes(), before);
        // Clicking the list ends the typing: one step for the whole note.
        w.clickRow(removeCabinets);
        QVERIFY(w.list()->hasFocus());
        QVERIFY(!w.ui->inspectorFocused());
        QCOMPARE(w.stack().count(), steps + 1);
        QCOMPARE(w.stack().undoText(), QStringLiteral("Edit Task"));
        // The Return typed into the notes is kept as a newline in the stored note.
        QCOMPARE(w.onDisk().graph.task(removeCabinets)->note, std::optional(QStringLiteral("Order the tiles\nFriday")));
        // The & mnemonic marker is taken out of the action text before comparing.
        QCOMPARE(w.view->focusUndo()->undoAction()->text().remove(u'&'), QStringLiteral("Undo Edit Task"));

        // With focus in the List, Ctrl+Z undoes the stack step. The index drops back to steps,
        // count keeps the undone command for redo, and both the file and the editor return to
        // their earlier state.
        w.press(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(w.fileBytes(), before);
        QCOMPARE(w.stack().count(), steps + 1);
        QCOMPARE(w.stack().index(), steps);
        QCOMPARE(notes->text(), QString());
    }

    void palette_overTheWindow_runsCommands_andKeepsTheWindowsShortcuts()
    {
        MainWindow w;
        w.clickRow(rewire);
        QWidget *focused = QApplication::focusWidget();
        QCOMPARE(focused, static_cast<QWidget *>(w.list()));

        PalettePanel *panel = w.openPalette();
        QVERIFY(panel);
        // The panel is a child widget of the main window, yet openPalette has already waited for
        // it to become the active window.
        QCOMPARE(panel->parentWidget(), w.view.get());
        // Centred over the window, near its top.
        QVERIFY(w.view->frameGeometry().contains(panel->geometry()));
        // Typing "board" filters the rows. The selected row must be the board command, which
        // Return then runs.
        QTest::keyClicks(panel->searchField(), QStringLiteral("board"));
        QVERIFY(panel->selectedRow() >= 0);
        QCOMPARE(panel->rows()[panel->selectedRow()].paletteItem().command, LumoCommand::board);
        QTest::keyClick(panel->searchField(), Qt::Key_Return);
        // Running a command hides the panel, switches the view, and hands activation back to the
        // main window.
        QTRY_VERIFY(!panel->isVisible());
        QCOMPARE(w.ui->mode(), Mode::board);
        QCOMPARE(w.view->detail()->currentWidget(), w.board());
        QTRY_COMPARE(QApplication::activeWindow(), w.view.get());

        // Escape closes it and the window gets its keys back where they were.
        w.clickCard(removeCabinets);
        focused = QApplication::focusWidget();
        QVERIFY(focused);
        // Opening again gives the same panel object.
        QCOMPARE(w.openPalette(), panel);
        QTest::keyClick(panel->searchField(), Qt::Key_Escape);
        QVERIFY(!panel->isVisible());
        QTRY_COMPARE(QApplication::activeWindow(), w.view.get());
        QTRY_COMPARE(QApplication::focusWidget(), focused);
        QCOMPARE(w.ui->mode(), Mode::board);

        // While it is open the window's shortcuts stay behind it: Ctrl+N opens no sheet.
        QCOMPARE(w.openPalette(), panel);
        // The spy lets the test wait up to 200 ms for any state change Ctrl+N might cause. Either
        // none arrives, or no editor was opened by it.
        QSignalSpy state(w.ui.get(), &WindowState::changed);
        QTest::keyClick(panel->searchField(), Qt::Key_N, Qt::ControlModifier);
        QVERIFY(!state.wait(200) || !w.ui->editor());
        QVERIFY(!w.ui->editor());
        // The sheet may not have been created yet, so either its absence or its being hidden
        // counts.
        QVERIFY(!w.view->editorSheet() || !w.view->editorSheet()->isVisible());
        QVERIFY(panel->isVisible());
        QTest::keyClick(panel->searchField(), Qt::Key_Escape);
        QVERIFY(!panel->isVisible());
        // With it closed, Ctrl+N reaches the window again.
        QTRY_COMPARE(QApplication::activeWindow(), w.view.get());
        // With the palette closed, Ctrl+N sets the editor in the window state at once; the sheet
        // appears only after events run.
        w.press(Qt::Key_N, Qt::ControlModifier);
        QVERIFY(w.ui->editor());
        QTRY_VERIFY(w.view->editorSheet() && w.view->editorSheet()->isVisible());
    }

    void board_contextMenuMove_isOneStep_andUndoPutsTheCardBack()
    {
        MainWindow w;
        w.press(Qt::Key_3, Qt::ControlModifier);
        w.press(Qt::Key_I, Qt::ControlModifier | Qt::AltModifier);
        w.clickCard(removeCabinets);
        const QByteArray before = w.fileBytes();

        bool chosen = false;
        // sendEvent below must not return until the menu has closed, so the click on the menu is
        // queued first. The zero-delay timer then fires inside the menu's own event loop.
        QTimer::singleShot(0, w.view.get(), [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            // The action is found by object name and its text is checked as well. If the menu has
            // no such action, chosen stays false and QVERIFY(chosen) fails.
            if (QAction *move = menu->findChild<QAction *>(QStringLiteral("moveToInProgress"))) {
                QCOMPARE(move->text(), QStringLiteral("Move to In Progress"));
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(move).center());
                chosen = true;
            }
            // Closes the menu if the click did not, so its event loop ends and sendEvent returns.
            if (menu->isVisible())
                menu->close();
        });
        BoardCardList *cards = w.cardListOf(removeCabinets);
        const QPoint at = w.cardPoint(removeCabinets);
        // A mouse context-menu event at the card's title, with the global position mapped from the
        // viewport.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, cards->viewport()->mapToGlobal(at));
        QApplication::sendEvent(cards->viewport(), &event);
        QVERIFY(chosen);

        QCOMPARE(w.stack().undoText(), QStringLiteral("Move Task to In Progress"));
        // The move is stored as the task's inProgress flag set to true.
        QCOMPARE(w.onDisk().graph.task(removeCabinets)->inProgress, std::optional(true));
        QCOMPARE(w.columnOf(removeCabinets), std::optional(TaskStatus::inProgress));
        QCOMPARE(w.ui->selection(), std::optional(removeCabinets));
        // The inspector follows the move.
        QVERIFY(w.inspector()->inProgressBox()->isChecked());

        // The offscreen platform leaves no window active once a popup closes; a desktop keeps the
        // window active throughout.
        w.view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.view.get()));
        // Focus must be back on the Board or inside it before Ctrl+Z, so the key goes to the
        // window's undo and puts the card back in Ready.
        QVERIFY(w.board()->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == w.board());
        w.press(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(w.columnOf(removeCabinets), std::optional(TaskStatus::ready));
        QCOMPARE(w.fileBytes(), before);
        QVERIFY(!w.inspector()->inProgressBox()->isChecked());
    }

    // One row switches projects by clicking the sidebar, which moves focus out of the title field.
    // The other calls selectProject directly, so focus stays in the title field.
    void switchingProjects_savesTheTitleDraftToTheEarlierProject_andRebuildsTheViews_data()
    {
        QTest::addColumn<bool>("throughSidebar");
        QTest::newRow("sidebar click") << true;
        QTest::newRow("selection without a focus change") << false;
    }

    void switchingProjects_savesTheTitleDraftToTheEarlierProject_andRebuildsTheViews()
    {
        QFETCH(bool, throughSidebar);
        MainWindow w;
        const QUuid kitchen = w.project().id;
        // createProject makes the new project current, so the kitchen is selected again before the
        // draft is typed.
        QVERIFY(w.store->createProject(QStringLiteral("Garden"), gardenGraph()));
        const QUuid garden = w.project().id;
        w.store->selectProject(kitchen);
        QCOMPARE(w.project().id, kitchen);

        w.press(Qt::Key_3, Qt::ControlModifier);
        w.clickCard(rewire);
        w.press(Qt::Key_I, Qt::ControlModifier | Qt::AltModifier);
        QTRY_VERIFY(w.view->inspectorColumn()->isVisible());
        // QPointer turns null once the kitchen's Board is deleted; the test later waits for that
        // to prove the views were rebuilt.
        QPointer<BoardView> kitchenBoard = w.board();
        w.clickInto(w.inspector()->titleField());
        w.inspector()->titleField()->selectAll();
        QTest::keyClicks(w.inspector()->titleField(), QStringLiteral("Rewire Everything"));
        QVERIFY(w.inspector()->draft());

        if (throughSidebar) {
            QTreeView *projects = w.view->sidebar()->list();
            QModelIndex row;
            // Finds the sidebar row whose display text is Garden. If several match, the last one
            // is used.
            for (int i = 0; i < projects->model()->rowCount(); ++i) {
                const QModelIndex index = projects->model()->index(i, 0);
                if (index.data().toString() == QStringLiteral("Garden"))
                    row = index;
            }
            QVERIFY(row.isValid());
            QTest::mouseClick(projects->viewport(), Qt::LeftButton, {}, projects->visualRect(row).center());
        } else {
            w.store->selectProject(garden);
        }
        QCOMPARE(w.project().id, garden);

        // The draft went to the task it was typed for, in the project it belongs to.
        QCOMPARE(projectOnDisk(*w.store, kitchen).graph.task(rewire)->title, QStringLiteral("Rewire Everything"));
        QCOMPARE(w.store->library().projects[w.store->library().indexOf(kitchen)].graph.task(rewire)->title,
                 QStringLiteral("Rewire Everything"));
        QCOMPARE(w.stack().undoText(), QStringLiteral("Edit Task"));
        // Saving the kitchen's draft leaves the garden's stored graph equal to the graph it was
        // created with.
        QCOMPARE(projectOnDisk(*w.store, garden).graph, gardenGraph());
        QVERIFY(!w.inspector()->draft());

        // The window shows the new project afresh: no selection, its own cards and rows.
        QCOMPARE(w.view->windowTitle(), QStringLiteral("Garden"));
        QCOMPARE(w.ui->selection(), std::nullopt);
        QCOMPARE(w.inspector()->inspectedTask(), std::nullopt);
        QVERIFY(w.inspector()->placeholder()->isVisible());
        QVERIFY(w.inspector()->titleField()->text() != QStringLiteral("Rewire Everything"));
        // Polls, because the old Board can disappear only after more events are processed.
        QTRY_VERIFY(!kitchenBoard);
        QVERIFY(w.board());
        QCOMPARE(w.view->detail()->currentWidget(), w.board());
        // Garden: task 1 is Ready and task 2 is Blocked behind it.
        QCOMPARE(w.cardsIn(TaskStatus::ready), QList<TaskID>{1});
        QCOMPARE(w.cardsIn(TaskStatus::blocked), QList<TaskID>{2});
        QCOMPARE(w.cardTitle(2), QStringLiteral("Plant Tomatoes"));
        QVERIFY(w.boardShowsTheProject());

        // Undo reaches the earlier project's edit from here; whichever project the window then
        // shows, it shows it as stored.
        w.press(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(projectOnDisk(*w.store, kitchen).graph.task(rewire)->title, QStringLiteral("Rewire the Kitchen"));
        QVERIFY(w.boardShowsTheProject());
        // Ctrl+Shift+Z redoes the same kitchen step, putting the saved title back on disk.
        w.press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(projectOnDisk(*w.store, kitchen).graph.task(rewire)->title, QStringLiteral("Rewire Everything"));
        QVERIFY(w.boardShowsTheProject());
        w.store->selectProject(garden);
        QVERIFY(w.boardShowsTheProject());
        w.press(Qt::Key_1, Qt::ControlModifier);
        // The List shows the garden's two tasks.
        QCOMPARE(w.list()->model()->rowCount(), 2);

        // Back in the kitchen, the board and the inspector show the saved title.
        w.store->selectProject(kitchen);
        w.press(Qt::Key_3, Qt::ControlModifier);
        QCOMPARE(w.cardTitle(rewire), QStringLiteral("Rewire Everything"));
        w.clickCard(rewire);
        QCOMPARE(w.inspector()->titleField()->text(), QStringLiteral("Rewire Everything"));
    }

    void closingTheWindow_withATitleDraft_savesIt_data()
    {
        // Closes once with focus in the title field, and once with the palette open over the
        // window and a search typed into it.
        QTest::addColumn<bool>("paletteOpen");
        QTest::newRow("typing") << false;
        QTest::newRow("palette open") << true;
    }

    void closingTheWindow_withATitleDraft_savesIt()
    {
        QFETCH(bool, paletteOpen);
        MainWindow w;
        w.press(Qt::Key_3, Qt::ControlModifier);
        w.clickCard(rewire);
        w.press(Qt::Key_I, Qt::ControlModifier | Qt::AltModifier);
        w.clickInto(w.inspector()->titleField());
        w.inspector()->titleField()->selectAll();
        QTest::keyClicks(w.inspector()->titleField(), QStringLiteral("Rewire at Last"));
        QPointer<PalettePanel> panel;
        if (paletteOpen) {
            panel = w.openPalette();
            QVERIFY(panel);
            QTest::keyClicks(panel->searchField(), QStringLiteral("arr"));
        }
        const QUuid id = w.project().id;
        // Closing and then destroying the view must save the held title.
        w.view->close();
        w.view.reset();
        // The QPointer shows the panel was destroyed with the view, and the window state holds no
        // palette afterwards.
        QVERIFY(!panel);
        QVERIFY(!w.ui->palette());
        QCOMPARE(projectOnDisk(*w.store, id).graph.task(rewire)->title, QStringLiteral("Rewire at Last"));
    }

    void progressTrackingOff_onTheBoard_showsThreeColumns_andClosesThePalette()
    {
        MainWindow w;
        w.press(Qt::Key_3, Qt::ControlModifier);
        // setInspector turns the column on directly in the window state, without a key press.
        w.ui->setInspector(true);
        w.clickCard(rewire);
        // Marking the task in progress through the store moves its card to the In Progress column.
        w.store->setInProgress(rewire, true);
        QCOMPARE(w.columnOf(rewire), std::optional(TaskStatus::inProgress));
        PalettePanel *panel = w.openPalette();
        QVERIFY(panel);

        // The notes keep their height in the inspector when the In Progress box goes.
        QWidget *notesBox = w.inspector()->notesEditor()->parentWidget();
        const int notesBoxHeight = notesBox->height();
        // The switch is flipped in the settings window, which keeps the focus: the palette
        // closes without taking it back.
        w.ui->setProgressEnabled(false);
        QVERIFY(!panel->isVisible());
        // The palette is closed without a run left pending.
        QVERIFY(!panel->hasPendingRun());
        QCOMPARE(w.board()->columns().size(), 3);
        QVERIFY(!w.board()->column(TaskStatus::inProgress));
        // The task that was in progress is Ready again, here and in the inspector.
        QCOMPARE(w.columnOf(rewire), std::optional(TaskStatus::ready));
        QVERIFY(!w.inspector()->inProgressBox()->isVisible());
        QApplication::processEvents();
        QCOMPARE(notesBox->height(), notesBoxHeight);
        // The box is exactly 10 taller than the editor, e.g. 130 for a 120 editor, and its height
        // is the same before and after the box goes.
        QCOMPARE(notesBox->height(), w.inspector()->notesEditor()->height() + 10);
        for (BoardColumn *column : w.board()->columns())
            QTRY_VERIFY2(column->width() >= column->minimumSizeHint().width(),
                         qPrintable(QString::number(column->width())));
        w.shoot(QStringLiteral("board-without-progress"));

        // Turning tracking back on restores four columns, and the stored flag puts the task in In
        // Progress again.
        w.ui->setProgressEnabled(true);
        QCOMPARE(w.board()->columns().size(), 4);
        QCOMPARE(w.columnOf(rewire), std::optional(TaskStatus::inProgress));
    }

    void columns_keepTheirBounds_asTheWindowResizes_data()
    {
        // Three window widths; at each one, the sidebar, detail area and inspector must stay
        // within fixed bounds.
        QTest::addColumn<int>("width");
        QTest::newRow("narrow") << 900;
        QTest::newRow("default") << 1300;
        QTest::newRow("wide") << 1800;
    }

    void columns_keepTheirBounds_asTheWindowResizes()
    {
        QFETCH(int, width);
        MainWindow w;
        w.press(Qt::Key_3, Qt::ControlModifier);
        w.clickCard(rewire);
        w.press(Qt::Key_I, Qt::ControlModifier | Qt::AltModifier);
        // Layouts apply the new size only once events are processed, so the widths are read after
        // that.
        w.view->resize(width, 720);
        QApplication::processEvents();
        const int sidebar = w.view->sidebar()->width();
        const int detail = w.view->detailArea()->width();
        const int inspector = w.view->inspectorColumn()->width();
        const QString widths = QStringLiteral("%1 %2 %3").arg(sidebar).arg(detail).arg(inspector);
        QVERIFY2(sidebar >= 165 && sidebar <= 320, qPrintable(widths));
        QVERIFY2(detail >= 480, qPrintable(widths));
        QVERIFY2(inspector >= 240 && inspector <= 410, qPrintable(widths));
        // The Board scrolls to the columns it can't fit; none is narrower than its minimum.
        for (BoardColumn *column : w.board()->columns())
            QVERIFY(column->width() >= column->minimumSizeHint().width());
    }

    void screenshots_boardListAndPalette()
    {
        MainWindow w;
        w.press(Qt::Key_3, Qt::ControlModifier);
        w.clickCard(rewire);
        w.press(Qt::Key_I, Qt::ControlModifier | Qt::AltModifier);
        QTRY_VERIFY(w.view->inspectorColumn()->isVisible());
        const int column = w.view->inspectorColumn()->width();
        QVERIFY2(column >= 240 && column <= 410, qPrintable(QString::number(column)));
        w.shoot(QStringLiteral("board-inspector"));
        {
            // The dark palette stays in force for this block only; the shots after it are taken
            // without it.
            PaletteScope dark(darkPalette());
            // The view picker's idle segments follow the palette, as the rest of the toolbar does.
            QToolButton *map = w.view->toolbar()->modeButton(Mode::map);
            const QImage segment = map->grab().toImage();
            // Samples a pixel a quarter of the way across and three rows down the Map button. A
            // lightness under 128 means the segment is drawn dark.
            QVERIFY(segment.pixelColor(segment.width() / 4, 3).lightness() < 128);
            w.shoot(QStringLiteral("board-inspector-dark"));
        }
        QVERIFY(w.openPalette());
        // Typing "in" leaves a filtered list in the palette for the screenshot.
        QTest::keyClicks(w.palette()->searchField(), QStringLiteral("in"));
        w.shoot(QStringLiteral("palette-over-board"));
        QTest::keyClick(w.palette()->searchField(), Qt::Key_Escape);
        // Escape closes the palette; the test waits until the main window is active again before
        // switching views.
        QTRY_COMPARE(QApplication::activeWindow(), w.view.get());

        w.press(Qt::Key_1, Qt::ControlModifier);
        w.clickRow(removeCabinets);
        w.shoot(QStringLiteral("list-inspector"));
        {
            PaletteScope dark(darkPalette());
            w.shoot(QStringLiteral("list-inspector-dark"));
        }
    }
};

// Creates the application object and runs every private slot in order, feeding each test the rows
// of its _data function.
QTEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
