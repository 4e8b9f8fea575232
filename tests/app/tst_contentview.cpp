/*
 * Drives the main window from end to end over a sandboxed workspace. Each slot builds a fresh
 * Window fixture, or builds a ContentView by hand with plugin factories. It then acts through
 * command actions, toolbar and sidebar widgets, key clicks or WindowState setters, and checks the
 * window state, the store, the project file on disk and the visible widgets. Sheets, alerts,
 * dialogs and menus appear only after the event loop runs, so many checks wait with QTRY_ macros,
 * qWaitFor or waitForBox. Style and palette are application-wide, so slots that change them set
 * Fusion or the standard palette back at their end.
 */
#include "app/board/BoardView.h"
#include "app/common/EmptyState.h"
#include "app/list/TaskListBar.h"
#include "app/list/TaskViews.h"
#include "app/map/TaskMap.h"
#include "app/window/CommandActions.h"
#include "app/window/ContentView.h"
#include "app/window/DetailArea.h"
#include "app/window/EditorSheet.h"
#include "app/window/InspectorColumn.h"
#include "app/window/MainToolbar.h"
#include "app/window/Sidebar.h"
#include "app/window/WindowReactions.h"
#include "commands/WindowPresentation.h"
#include "support/GuiSupport.h"
#include "support/MainWindowFixture.h"
#include "support/WorkspaceFixture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyleFactory>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

using namespace corvane;
using namespace corvane::testing;

namespace {

// A main window over a sandboxed workspace, shown.
struct Window : MainWindowFixture {
    // The prepare callback is handed to MainWindowFixture. The tests use it to put files or
    // settings into the sandbox, and the default empty function leaves the sandbox as the fixture
    // makes it.
    explicit Window(const std::function<void(Sandbox &)> &prepare = {}) : MainWindowFixture(prepare) {}
    // The page the detail stack shows now; tests compare it with the task views or cast it to
    // EmptyState to read its title.
    QWidget *currentPage() const { return view->detail()->currentWidget(); }
    // Selects a task as a click in the list would: the list takes the focus from the quick-add field.
    void selectTask(TaskID id)
    {
        // Focus moves first, so that the task commands triggered afterwards are exercised with the
        // list focused rather than the text field.
        view->taskViews()->listView()->setFocus();
        ui->setSelection(id);
        // Lets queued reactions to the new selection run, so that command enablement checked right
        // after this call already reflects it.
        QApplication::processEvents();
    }
};

// A palette panel as the palette's folder builds one: a child widget of the main window.
class FakePalettePanel : public QWidget, public CommandPaletteController {
public:
    // A Qt::Tool window parented to the main window is still its QObject child, so deleting the
    // window deletes the panel; the palette test relies on this through a QPointer.
    explicit FakePalettePanel(QWidget *window) : QWidget(window, Qt::Tool | Qt::FramelessWindowHint) {}
    bool isVisible() const override { return QWidget::isVisible(); }
    // True from show() until close(), because close() drops the stored callback.
    bool hasPendingRun() const override { return static_cast<bool>(m_run); }
    // The owner and the item list are ignored; only the run callback is kept and the panel is
    // shown.
    void show(QObject *, const QList<PaletteItem> &, std::function<void(LumoCommand)> run) override
    {
        m_run = std::move(run);
        QWidget::show();
    }
    // Clears the pending run before hiding, so hasPendingRun is false once the panel is closed.
    void close(bool) override
    {
        m_run = nullptr;
        hide();
        ++closes;
    }
    int closes = 0;

private:
    // Holds the callback from show(); an empty function means no run is pending.
    std::function<void(LumoCommand)> m_run;
};

// A desktop whose convention is the confirming button first, with stock icons on the buttons.
class OtherButtonConventions : public QProxyStyle {
public:
    // Wraps Fusion, so every hint other than the two overridden below answers as Fusion does.
    OtherButtonConventions() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        // WinLayout orders the affirmative button before Cancel, the reverse of what the dialog
        // test expects from the app.
        if (hint == SH_DialogButtonLayout)
            return QDialogButtonBox::WinLayout;
        // Asks for standard icons on dialog buttons; the test checks that the app's dialogs still
        // show none.
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// One value per data row of the dialog-button test; error is the only kind whose dialog has a
// single button.
enum class DialogKind { newTask, rename, newProject, taskDeletion, dependencyRemoval, projectTrash, error };

// Polls for up to 2000 ms for a visible QMessageBox with this object name anywhere under the view.
// The assignment inside the lambda keeps the last match for return. On timeout it returns null, so
// callers QVERIFY the result before using it.
QMessageBox *waitForBox(ContentView *view, const QString &objectName)
{
    QMessageBox *box = nullptr;
    if (!QTest::qWaitFor([&] { return (box = view->findChild<QMessageBox *>(objectName)) && box->isVisible(); }, 2000))
        return nullptr;
    return box;
}

} // namespace

// Registers DialogKind with the meta-type system, which QTest::addColumn and QFETCH need for a
// custom type.
Q_DECLARE_METATYPE(DialogKind)

class ContentViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Sets Fusion once before every slot, so geometry and screenshots do not depend on the
    // platform style.
    void initTestCase() { QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion"))); }

    // The fixture's default sandbox starts with the sample project; the title, size, row count and
    // sidebar entry are the values a first launch is expected to show.
    void firstLaunch_showsTheSampleProjectInTheList()
    {
        Window w;
        QCOMPARE(w.view->windowTitle(), QStringLiteral("Kitchen Renovation"));
        QCOMPARE(w.view->size(), QSize(1300, 720));
        QVERIFY(w.view->taskViews());
        QCOMPARE(w.currentPage(), w.view->taskViews());
        QAbstractItemView *list = w.view->taskViews()->listView();
        QCOMPARE(list->model()->rowCount(), 7);
        // Builds a presentation over the current graph only to read the status it derives for
        // tasks 3 and 4.
        const TaskPresentation shown(w.store->library().current()->graph, std::nullopt, true);
        QCOMPARE(shown.status(*w.store->library().current()->graph.task(3)), TaskStatus::ready);
        QCOMPARE(shown.status(*w.store->library().current()->graph.task(4)), TaskStatus::ready);
        QCOMPARE(w.view->sidebar()->list()->model()->rowCount(), 1);
        QCOMPARE(w.view->sidebar()->list()->model()->index(0, 0).data().toString(),
                 QStringLiteral("Kitchen Renovation"));
        w.shoot(QStringLiteral("main-first-launch"));
        // The dark shot needs an application-wide palette, which is set back to the style's
        // standard one so later slots are not affected.
        QApplication::setPalette(darkPalette());
        w.shoot(QStringLiteral("main-first-launch-dark"));
        QApplication::setPalette(QApplication::style()->standardPalette());
    }

    // Only saves one image per list order, with task 4 selected; no assertions are made on the
    // content.
    void listOrders_areScreenshot()
    {
        CORVANE_SCREENSHOTS_ONLY();
        Window w;
        w.ui->setSelection(4);
        for (TaskListOrder order : allTaskListOrders) {
            w.ui->setListOrder(order);
            // The file name comes from the order's text, lowercased with spaces turned to dashes:
            // an order titled "Start Date" would give main-list-start-date.
            w.shoot(QStringLiteral("main-list-") + text(order).toLower().replace(u' ', u'-'));
        }
    }

    void emptyFolder_showsNoProjects()
    {
        // An existing but empty documents folder, so the store finds no projects and the detail
        // area shows an EmptyState.
        Window w([](Sandbox &s) { QDir().mkpath(s.documentsFolder()); });
        auto *page = qobject_cast<EmptyState *>(w.currentPage());
        QVERIFY(page);
        QCOMPARE(page->title(), QStringLiteral("No Projects in This Folder"));
        QCOMPARE(w.view->windowTitle(), QStringLiteral("Corvane"));
        w.shoot(QStringLiteral("main-empty-folder"));

        // "New Project…" opens the sheet; creating the project shows it.
        QPushButton *create = page->findChild<QPushButton *>();
        QTest::mouseClick(create, Qt::LeftButton);
        QTRY_VERIFY(w.view->editorSheet() && w.view->editorSheet()->isVisible());
        // The typed name has surrounding spaces; the later checks expect the project and its file
        // name to use the trimmed "Garden".
        QTest::keyClicks(w.view->editorSheet()->nameField(), QStringLiteral("  Garden  "));
        QTest::keyClick(w.view->editorSheet()->nameField(), Qt::Key_Return);
        // The sheet is gone once Return confirms it, which happens after the event loop runs,
        // hence QTRY.
        QTRY_VERIFY(!w.view->editorSheet());
        QCOMPARE(w.store->library().current()->name, QStringLiteral("Garden"));
        QVERIFY(QFile::exists(w.sandbox.documentsFolder() + QStringLiteral("/Garden.corvane")));
    }

    void failedFolder_showsUnavailable()
    {
        // A custom location whose stored bookmark bytes can't be resolved, so the store's initial
        // load fails.
        Window w([](Sandbox &s) {
            s.settings->setValue(FolderPreferences::locationKey, QStringLiteral("custom"));
            s.settings->setValue(FolderPreferences::customBookmarkKey, QByteArray("gone"));
        });
        QVERIFY(w.store->loadFailed());
        // The load failure is reported once, in the alert.
        QMessageBox *alert = waitForBox(w.view.get(), QStringLiteral("errorAlert"));
        QVERIFY(alert);
        QCOMPARE(alert->text(),
                 QStringLiteral("The project folder is unavailable. Choose a folder in Settings → Files."));
        QCOMPARE(alert->windowTitle(), QStringLiteral("Corvane"));
        w.shoot(QStringLiteral("main-error-alert"));
        // Pressing OK is what clears the store's error; the unavailable page is checked only after
        // that.
        alert->findChild<QPushButton *>(QStringLiteral("okButton"))->click();
        QTRY_VERIFY(!w.store->error());
        auto *page = qobject_cast<EmptyState *>(w.currentPage());
        QVERIFY(page);
        QCOMPARE(page->title(), QStringLiteral("Project Folder Unavailable"));
        w.shoot(QStringLiteral("main-folder-unavailable"));
    }

    // Opens the new-task sheet through the command, then checks the confirm button, error routing
    // and cancel.
    void editorSheet_isScreenshotAndTheAlertWaitsForIt()
    {
        Window w;
        w.view->commandAction(LumoCommand::newTask)->trigger();
        QTRY_VERIFY(w.view->editorSheet() && w.view->editorSheet()->isVisible());
        EditorSheet *sheet = w.view->editorSheet();
        // Confirm stays disabled while the name field is empty and turns on after the first typed
        // characters.
        QVERIFY(!sheet->confirmButton()->isEnabled());
        QTest::keyClicks(sheet->nameField(), QStringLiteral("Order tiles"));
        QVERIFY(sheet->confirmButton()->isEnabled());
        w.shoot(QStringLiteral("main-editor-sheet"));

        // A failure while the sheet is up shows in the sheet, not in an alert.
        w.store->setError(QStringLiteral("Something went wrong."));
        // Gives the view a turn of the event loop to react to the error before the routing is
        // checked.
        QApplication::processEvents();
        QVERIFY(!w.view->alert());
        QVERIFY(sheet->errorLabel()->isVisible());
        QCOMPARE(sheet->errorLabel()->text(), QStringLiteral("Something went wrong."));
        w.shoot(QStringLiteral("main-editor-sheet-error"));

        // Cancel clears the message, so no alert follows.
        sheet->reject();
        QTRY_VERIFY(!w.view->editorSheet());
        QVERIFY(!w.store->error());
        QVERIFY(!w.view->alert());
    }

    // Opening another project while the new-task sheet is up is refused at once: the error is set
    // synchronously, and it shows in the sheet instead of in an alert.
    void openingWhileTheSheetIsUp_waitsAndReports()
    {
        Window w;
        w.view->commandAction(LumoCommand::newTask)->trigger();
        QTRY_VERIFY(w.view->editorSheet());
        const Project other = makeProject(QStringLiteral("Other"));
        // Writes a second project into a folder outside the documents folder and gets its URL to
        // open.
        const QUrl url = writeProject(w.sandbox.path(QStringLiteral("Elsewhere")), other);
        w.view->openProject(url);
        QCOMPARE(w.store->error().value_or(QString()),
                 QStringLiteral("Finish the current action before opening another project."));
        QVERIFY(!w.view->alert());
        w.view->editorSheet()->reject();
        // Cancel clears the error too; the project was not opened.
        QTRY_VERIFY(!w.view->editorSheet());
        // After cancel the window still shows the sample project, proving the refused open had no
        // effect.
        QCOMPARE(w.store->library().current()->name, QStringLiteral("Kitchen Renovation"));
    }

    // Each row names a dialog and the text its confirming button must show.
    void dialogButtons_cancelThenConfirmAtTheTrailingEdge_withoutStockIcons_data()
    {
        QTest::addColumn<DialogKind>("kind");
        QTest::addColumn<QString>("confirm");
        QTest::newRow("new task") << DialogKind::newTask << QStringLiteral("Save");
        QTest::newRow("rename") << DialogKind::rename << QStringLiteral("Rename");
        QTest::newRow("new project") << DialogKind::newProject << QStringLiteral("Create");
        QTest::newRow("task deletion") << DialogKind::taskDeletion << QStringLiteral("Delete Task");
        QTest::newRow("dependency removal") << DialogKind::dependencyRemoval << QStringLiteral("Remove");
        QTest::newRow("project trash") << DialogKind::projectTrash << QStringLiteral("Move to Trash");
        QTest::newRow("error alert") << DialogKind::error << QStringLiteral("OK");
    }

    // Whatever the desktop's convention: Cancel, then the confirming button at the trailing
    // edge, and no stock icons on any dialog button.
    void dialogButtons_cancelThenConfirmAtTheTrailingEdge_withoutStockIcons()
    {
        QFETCH(DialogKind, kind);
        QFETCH(QString, confirm);
        // QApplication takes ownership of the style object, so the new proxy needs no separate
        // deletion.
        QApplication::setStyle(new OtherButtonConventions);
        // The window is built after the style change, so every dialog it creates uses the hostile
        // conventions.
        Window w;
        const Project project = *w.store->library().current();
        // Each case opens exactly one dialog through its usual route: the editor state, the
        // window's action requests, the deletion target or a store error.
        switch (kind) {
        case DialogKind::newTask:
            w.ui->setEditor(Editor::newTask());
            break;
        case DialogKind::rename:
            w.ui->setEditor(Editor::rename(project));
            break;
        case DialogKind::newProject:
            w.ui->setEditor(Editor::newProject());
            break;
        case DialogKind::taskDeletion:
            w.view->actions().requestTaskDeletion(2);
            break;
        case DialogKind::dependencyRemoval:
            // Uses the sample graph's first link as the dependency to remove.
            w.view->actions().requestDependencyRemoval(project.graph.links.first());
            break;
        case DialogKind::projectTrash:
            w.ui->setDeletionTarget(project);
            break;
        case DialogKind::error:
            w.store->setError(QStringLiteral("Something went wrong."));
            break;
        }
        QDialog *dialog = nullptr;
        // Takes the first QDialog found under the view and waits until it is shown.
        QTRY_VERIFY((dialog = w.view->findChild<QDialog *>()) && dialog->isVisible());
        // One more event-loop turn so the button box has laid out its buttons before their
        // positions are read.
        QApplication::processEvents();
        QList<QPushButton *> buttons;
        // Only visible buttons count; a button box may keep hidden buttons that the user never
        // sees.
        for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
            if (button->isVisible())
                buttons.append(button);
        }
        // Sorts by global x, so the list follows the on-screen left-to-right order rather than
        // child order.
        std::sort(buttons.begin(), buttons.end(), [](QPushButton *a, QPushButton *b) {
            return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x();
        });
        QStringList texts;
        for (QPushButton *button : std::as_const(buttons)) {
            // Text is compared through CommandActions::plainText, as the menu checks do, and each
            // button must have a null icon.
            texts.append(CommandActions::plainText(button->text()));
            QVERIFY2(button->icon().isNull(), qPrintable(button->text()));
        }
        const QStringList expected =
            kind == DialogKind::error ? QStringList{confirm} : QStringList{QStringLiteral("Cancel"), confirm};
        QCOMPARE(texts, expected);
        // The gap between the dialog's right edge and the last button's right edge. For example, a
        // dialog 400 wide with the last button at x 300 and 80 wide leaves 20, which passes the
        // check below 40.
        const int trailingGap =
            dialog->width() - (buttons.last()->mapTo(dialog, QPoint()).x() + buttons.last()->width());
        QVERIFY2(trailingGap < 40, qPrintable(QString::number(trailingGap)));
        // The screenshot name comes from the data tag, for example "task deletion" becomes
        // dialog-buttons-task-deletion.
        w.shoot(QStringLiteral("dialog-buttons-") + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
        dialog->reject();
        // Sets Fusion back so the next row and later slots run under the usual style.
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    }

    // The menu acts on the clicked project while the window keeps showing the current one.
    void rightClickOnAnotherProject_actsOnItWithoutSwitching()
    {
        Window w;
        const QUuid kitchen = *w.store->library().selected;
        // createProject leaves the new project selected, which is how its id is read on the next
        // line.
        QVERIFY(w.store->createProject(QStringLiteral("Garden"), {}));
        const QUuid garden = *w.store->library().selected;
        // The kitchen project is made current again, so the right click targets a project that is
        // not current.
        w.store->selectProject(kitchen);
        QTreeView *projects = w.view->sidebar()->list();
        QModelIndex row;
        // Finds the Garden row by its display text; sidebar row order is not assumed.
        for (int i = 0; i < projects->model()->rowCount(); ++i) {
            if (projects->model()->index(i, 0).data().toString() == QStringLiteral("Garden"))
                row = projects->model()->index(i, 0);
        }
        QVERIFY(row.isValid());
        // A right click as the window system delivers it: the press, then the menu request.
        const QPoint point = projects->visualRect(row).center();
        // QTest's click sends only press and release, so the context-menu request is sent by hand
        // afterwards, in the order the window system uses.
        QTest::mouseClick(projects->viewport(), Qt::RightButton, {}, point);
        QContextMenuEvent request(QContextMenuEvent::Mouse, point, projects->viewport()->mapToGlobal(point));
        QApplication::sendEvent(projects->viewport(), &request);
        QMenu *menu = nullptr;
        QTRY_VERIFY((menu = w.view->findChild<QMenu *>(QStringLiteral("sidebarMenu"))) && menu->isVisible());
        // Neither the press nor the menu changed the selected project or the list's current row.
        QCOMPARE(w.store->library().selected, kitchen);
        QCOMPARE(projects->currentIndex().data().toString(), QStringLiteral("Kitchen Renovation"));
        QVERIFY(menu->grab().save(screenshotPath(QStringLiteral("sidebar-project-menu"))));
        QAction *rename = nullptr;
        // Finds the rename item by its plain text, with access-letter markers removed.
        for (QAction *action : menu->actions()) {
            if (CommandActions::plainText(action->text()) == QStringLiteral("Rename Project…"))
                rename = action;
        }
        QVERIFY(rename);
        // The menu is closed before the action is triggered, so the action runs as it would after
        // a real menu choice.
        menu->close();
        rename->trigger();
        QVERIFY(w.ui->editor());
        // The rename editor targets the clicked project, while the window keeps the kitchen
        // project selected.
        QCOMPARE(w.ui->editor()->project.id, garden);
        QCOMPARE(w.store->library().selected, kitchen);
        // Clears the editor so the fixture is destroyed without an open sheet.
        w.ui->setEditor(std::nullopt);
    }

    // Tab walks the window in reading order and reaches every toolbar button; the focus shows.
    void tab_walksTheWindowInReadingOrder()
    {
        Window w;
        MainToolbar *toolbar = w.view->toolbar();
        TaskViews *views = w.view->taskViews();
        // Returns the widget the toolbar made for the action with that object name; a missing
        // action gives null, which the loop at 370 catches.
        auto toolButton = [&](const char *name) {
            return toolbar->widgetForAction(toolbar->findChild<QAction *>(QString::fromLatin1(name)));
        };
        // The expected focus chain: sidebar, toolbar from left to right, then the quick-add bar
        // and the list.
        const QList<QWidget *> expected{
            static_cast<QWidget *>(w.view->sidebar()->list()),
            w.view->sidebar()->newProjectButton(),
            w.view->sidebar()->settingsButton(),
            toolButton("toolNewTask"),
            toolbar->modeButton(Mode::list),
            toolbar->modeButton(Mode::map),
            toolbar->modeButton(Mode::board),
            toolbar->findChild<QToolButton *>(QStringLiteral("filterMenuButton")),
            toolButton("toolPalette"),
            toolButton("toolInspector"),
            views->bar()->field(),
            views->bar()->orderPicker(),
            views->listView(),
        };
        for (QWidget *widget : expected)
            QVERIFY(widget);
        // Kept so that the end of the walk can show that tabbing into the list does not change the
        // selection.
        const std::optional<TaskID> selection = w.ui->selection();
        // Starts the chain at the sidebar list with a tab focus reason, as if it had been reached
        // by Tab.
        w.view->sidebar()->list()->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), expected.first());
        // Records each stop as objectName/accessibleName, so that a failure message shows the
        // whole path taken.
        QStringList visited{expected.first()->objectName()};
        for (qsizetype i = 1; i < expected.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget *now = QApplication::focusWidget();
            visited.append(now ? now->objectName() + u'/' + now->accessibleName() : QStringLiteral("none"));
            QVERIFY2(now == expected[i], qPrintable(visited.join(QStringLiteral(" → "))));
            // Focus screenshots are taken at a few stops along the walk, without extra assertions.
            if (now == toolbar->modeButton(Mode::map))
                w.shoot(QStringLiteral("focus-on-a-segment"));
            if (now == toolbar->modeButton(Mode::list))
                w.shoot(QStringLiteral("focus-on-the-chosen-segment"));
            if (now == w.view->sidebar()->newProjectButton())
                w.shoot(QStringLiteral("focus-on-new-project"));
        }
        // The list shows which row has the focus before any arrow key.
        QAbstractItemView *list = views->listView();
        // The list shows a current row once it has focus, yet the selection is the same as before
        // the walk.
        QVERIFY(list->currentIndex().isValid());
        QCOMPARE(w.ui->selection(), selection);
        w.shoot(QStringLiteral("focus-on-the-task-list"));
    }

    void confirmedTaskDeletion_removesTheTaskFromTheFile()
    {
        Window w;
        // Task 2 is selected through the list, so the delete command is enabled and acts on it.
        w.selectTask(2);
        QVERIFY(w.view->commandAction(LumoCommand::deleteTask)->isEnabled());
        w.view->commandAction(LumoCommand::deleteTask)->trigger();
        QMessageBox *box = waitForBox(w.view.get(), QStringLiteral("confirmation"));
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("Delete “Buy Materials”?"));
        QCOMPARE(box->informativeText(),
                 QStringLiteral("This will also remove 3 dependencies. Other tasks will be kept."));
        w.shoot(QStringLiteral("main-confirm-delete"));
        // The destructive button is found by object name and clicked, as a user would click it.
        box->findChild<QPushButton *>(QStringLiteral("confirmDestructive"))->click();
        QTRY_VERIFY(!w.ui->taskDeletion());
        // Reads the saved file back and decodes it, so the check covers what was written, not just
        // memory.
        const Project onDisk = ProjectFiles::decode(readBytes(w.store->fileURL().toLocalFile()));
        QVERIFY(!onDisk.graph.task(2));
        // After the deletion the file holds 4 links, the count left once the dependencies named in
        // the message are gone.
        QCOMPARE(onDisk.graph.links.size(), 4);
        // The deletion is one undo step named "Delete Task", and the Edit menu's undo item shows
        // that name.
        QCOMPARE(w.view->undoStack()->undoText(), QStringLiteral("Delete Task"));
        QCOMPARE(CommandActions::plainText(w.view->findChild<QAction *>(QStringLiteral("undo"))->text()),
                 QStringLiteral("Undo Delete Task"));
    }

    void cancelledDeletion_keepsTheTask()
    {
        Window w;
        w.selectTask(2);
        w.view->commandAction(LumoCommand::deleteTask)->trigger();
        QMessageBox *box = waitForBox(w.view.get(), QStringLiteral("confirmation"));
        QVERIFY(box);
        // Escape cancels the confirmation; the deletion request clears and task 2 stays in the
        // store.
        QTest::keyClick(box, Qt::Key_Escape);
        QTRY_VERIFY(!w.ui->taskDeletion());
        QVERIFY(w.store->library().current()->graph.task(2));
    }

    void externalRewrite_thenEdit_showsHasChanged()
    {
        Window w;
        const QString path = w.store->fileURL().toLocalFile();
        // Copies the current project, changes the first task's title and writes it over the file
        // behind the store's back.
        Project theirs = *w.store->library().current();
        theirs.graph.tasks[0].title = QStringLiteral("Changed in another program");
        const QByteArray theirBytes = ProjectFiles::encode(theirs);
        writeBytes(path, theirBytes);

        w.selectTask(3);
        // The edit attempts a save, which finds the file changed and reports it in an alert
        // instead of overwriting.
        w.view->commandAction(LumoCommand::toggleCompletion)->trigger();
        QMessageBox *alert = waitForBox(w.view.get(), QStringLiteral("errorAlert"));
        QVERIFY(alert);
        QCOMPARE(alert->text(),
                 QStringLiteral("“Kitchen Renovation.corvane” has changed. Reload the project and try again."));
        // The other program's bytes are still on disk, unchanged by the refused save.
        QCOMPARE(readBytes(path), theirBytes);
        alert->findChild<QPushButton *>(QStringLiteral("okButton"))->click();
        QTRY_VERIFY(!w.store->error());

        // Refresh Folder picks up their version; then edits work again.
        w.view->commandAction(LumoCommand::refreshFolder)->trigger();
        QCOMPARE(w.store->library().current()->graph.tasks[0].title, QStringLiteral("Changed in another program"));
        w.view->commandAction(LumoCommand::toggleCompletion)->trigger();
        QVERIFY(ProjectFiles::decode(readBytes(path)).graph.task(3)->done);
    }

    void menus_followTheCatalogue()
    {
        Window w;
        QStringList menus;
        // Top-level menus keep their & access letters, which is why the expected titles include
        // them.
        for (QAction *menu : w.view->menuBar()->actions())
            menus.append(menu->text());
        QCOMPARE(menus, (QStringList{QStringLiteral("&File"), QStringLiteral("&Edit"), QStringLiteral("&View"),
                                     QStringLiteral("&Task"), QStringLiteral("&Help")}));
        QCOMPARE(w.view->commandAction(LumoCommand::newTask)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));
        QVERIFY(w.view->commandAction(LumoCommand::list)->isChecked());
        QVERIFY(w.view->commandAction(LumoCommand::allTasks)->isChecked());
        // The items carry access letters; what they show is the catalogue's title.
        QCOMPARE(CommandActions::plainText(w.view->commandAction(LumoCommand::inspector)->text()),
                 QStringLiteral("Show Inspector"));
        // Triggering the inspector command both shows the column and flips the item's text from
        // Show to Hide.
        w.view->commandAction(LumoCommand::inspector)->trigger();
        QCOMPARE(CommandActions::plainText(w.view->commandAction(LumoCommand::inspector)->text()),
                 QStringLiteral("Hide Inspector"));
        QVERIFY(w.view->inspectorColumn()->isVisible());

        // Choosing the checked List item again keeps it checked.
        w.view->commandAction(LumoCommand::list)->trigger();
        QVERIFY(w.view->commandAction(LumoCommand::list)->isChecked());

        // With progress turned off, the In Progress filter item is hidden from the menu.
        w.ui->setProgressEnabled(false);
        QVERIFY(!w.view->commandAction(LumoCommand::inProgress)->isVisible());
    }

    void switchingProjects_clearsFilterSelectionAndDraft()
    {
        Window w;
        // The new second project becomes selected; the first project is then made current again
        // for the setup below.
        QVERIFY(w.store->createProject(QStringLiteral("Second"), Graph::demo()));
        const QUuid second = *w.store->library().selected;
        w.store->selectProject(w.store->library().projects[0].id);
        w.ui->setFilter(TaskStatus::ready);
        w.ui->setSelection(3);
        w.ui->setQuickDraft(QStringLiteral("half typed"));
        // Refreshing the same project from the same file keeps the filter and selection.
        w.view->commandAction(LumoCommand::refreshFolder)->trigger(); // same project, same file
        QCOMPARE(w.ui->filter(), std::optional(TaskStatus::ready));
        QCOMPARE(w.ui->selection(), std::optional<TaskID>(3));
        // Only a real switch to another project clears the filter, the selection and the quick-add
        // draft.
        w.store->selectProject(second);
        QVERIFY(!w.ui->filter());
        QVERIFY(!w.ui->selection());
        QVERIFY(w.ui->quickDraft().isEmpty());
    }

    void mapAndBoard_withEverythingFiltered_showNoMatchingTasks()
    {
        Window w;
        // In Board mode with a filter that the test expects to match nothing, the detail area
        // shows the empty state.
        w.ui->setMode(Mode::board);
        w.ui->setFilter(TaskStatus::inProgress);
        auto *page = qobject_cast<EmptyState *>(w.currentPage());
        QVERIFY(page);
        QCOMPARE(page->title(), QStringLiteral("No Matching Tasks"));
        auto *button = page->findChild<QPushButton *>(QStringLiteral("noTasksButton"));
        QCOMPARE(button->text(), QStringLiteral("Show All Tasks"));
        // The empty state's button removes the filter altogether instead of choosing another one.
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(!w.ui->filter());
    }

    void linkedHighlight_clearsAfterTheWait_butNotWhileASheetIsOpen()
    {
        Window w;
        WindowReactions *reactions = w.view->reactions();
        // The timer starts with the class's default interval before the test shortens it.
        QCOMPARE(reactions->highlightWaitInterval(), WindowReactions::highlightWait);
        // The real wait is 1.25 s; the test shortens it rather than sleeping through it.
        reactions->setHighlightWait(20);
        w.ui->setLinkedHighlight(3);
        QVERIFY(reactions->isHighlightWaitRunning());
        // Allows up to 3000 ms for the 20 ms wait to fire and clear the highlight.
        QTRY_VERIFY_WITH_TIMEOUT(!w.ui->linkedHighlight(), 3000);

        // An open sheet holds the wait off: no wait runs at all.
        w.ui->setEditor(Editor::newTask());
        w.ui->setLinkedHighlight(4);
        QVERIFY(!reactions->isHighlightWaitRunning());
        QTRY_VERIFY(w.view->editorSheet());
        QVERIFY(!reactions->isHighlightWaitRunning());
        QCOMPARE(w.ui->linkedHighlight(), std::optional<TaskID>(4));
        // Rejecting the sheet starts a new wait at once, for the highlight that was kept while the
        // sheet was up.
        w.view->editorSheet()->reject();
        // Closing the sheet starts a fresh wait.
        QVERIFY(reactions->isHighlightWaitRunning());
        QTRY_VERIFY_WITH_TIMEOUT(!w.ui->linkedHighlight(), 3000);

        // A new highlight restarts the wait, and a mode switch clears it at once.
        w.ui->setLinkedHighlight(5);
        // The mode switch clears the highlight and stops the running wait within the same call,
        // with no event-loop turn.
        w.ui->setMode(Mode::board);
        QVERIFY(!w.ui->linkedHighlight());
        QVERIFY(!reactions->isHighlightWaitRunning());
    }

    void importPanel_createsAProjectNamedAfterTheFile()
    {
        Window w;
        const QString path = w.sandbox.path(QStringLiteral("Plan.json"));
        // Writes the demo graph as JSON to a file named Plan.json; the imported project is
        // expected to be named after the file's base name.
        writeBytes(path, encodeGraphJson(Graph::demo()));
        w.view->commandAction(LumoCommand::importJSON)->trigger();
        QFileDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = w.view->fileDialog()) && dialog->isVisible());
        dialog->selectUrl(QUrl::fromLocalFile(path));
        // QFileDialog declares accept() protected, so it is called through the meta-object as a
        // slot.
        QMetaObject::invokeMethod(dialog, "accept");
        QTRY_COMPARE(w.store->library().current()->name, QStringLiteral("Plan"));
        // Once the import finishes, the window's opening flag is clear again.
        QVERIFY(!w.ui->opening());
    }

    // A nested update (the filter hides the selected task, so the selection is dropped while
    // the filter change is being handled) leaves the task commands disabled.
    void filterHidingTheSelection_disablesTheTaskCommands()
    {
        Window w;
        // Selects task 1, which is done, so the ready filter chosen below hides it.
        w.selectTask(1); // Done
        for (LumoCommand command : {LumoCommand::editTask, LumoCommand::toggleCompletion, LumoCommand::deleteTask})
            QVERIFY(w.view->commandAction(command)->isEnabled());
        auto *filterButton = w.view->toolbar()->findChild<QToolButton *>(QStringLiteral("filterMenuButton"));
        QVERIFY(filterButton);
        QAction *ready = filterButton->menu()->findChild<QAction *>(QStringLiteral("filterReady"));
        QVERIFY(ready && ready->isEnabled());
        // Triggering the ready filter drops the hidden selection in the middle of the filter
        // update; the task commands must still end up disabled.
        ready->trigger();
        QCOMPARE(w.ui->filter(), std::optional(TaskStatus::ready));
        QVERIFY(!w.ui->selection());
        for (LumoCommand command : {LumoCommand::editTask, LumoCommand::toggleCompletion, LumoCommand::deleteTask})
            QVERIFY2(!w.view->commandAction(command)->isEnabled(), qPrintable(rawValue(command)));
        // The filter menu item and the window's Ready command both show the new filter as checked.
        QVERIFY(ready->isChecked());
        QVERIFY(w.view->commandAction(LumoCommand::ready)->isChecked());
    }

    // The filter button's icon shows whether a filter is on; an edit of the project leaves it (and
    // the button's paint) alone.
    void filterIcon_followsTheFilterOnly()
    {
        Window w;
        auto *button = w.view->toolbar()->findChild<QToolButton *>(QStringLiteral("filterMenuButton"));
        QVERIFY(button);
        // The icon's cache key identifies its image; an equal key means the icon was not replaced.
        const qint64 plain = button->icon().cacheKey();
        // Toggling the first task edits the project; the icon key must stay the same with no
        // filter and with one.
        w.store->toggle(w.project().graph.tasks.first().id);
        QApplication::processEvents();
        QCOMPARE(button->icon().cacheKey(), plain);
        w.ui->setFilter(TaskStatus::ready);
        QVERIFY(button->icon().cacheKey() != plain);
        const qint64 filtered = button->icon().cacheKey();
        w.store->toggle(w.project().graph.tasks.first().id);
        QApplication::processEvents();
        QCOMPARE(button->icon().cacheKey(), filtered);
    }

    void activeSegment_staysCheckedWhenClickedAgain()
    {
        Window w;
        QToolButton *list = w.view->toolbar()->modeButton(Mode::list);
        QToolButton *map = w.view->toolbar()->modeButton(Mode::map);
        QVERIFY(list->isChecked());
        // Clicking the already-active List segment keeps it checked and the mode unchanged.
        QTest::mouseClick(list, Qt::LeftButton);
        QCOMPARE(w.ui->mode(), Mode::list);
        QVERIFY(list->isChecked());
        QVERIFY(w.view->commandAction(LumoCommand::list)->isChecked());
        // Choosing Map moves the check over, and a second click on Map keeps it.
        QTest::mouseClick(map, Qt::LeftButton);
        QCOMPARE(w.ui->mode(), Mode::map);
        QVERIFY(map->isChecked());
        QVERIFY(!list->isChecked());
        QTest::mouseClick(map, Qt::LeftButton);
        QVERIFY(map->isChecked());
        w.shoot(QStringLiteral("main-map-placeholder"));
    }

    void toolbarNewTask_followsTheCommand()
    {
        Window w;
        QAction *tool = w.view->toolbar()->findChild<QAction *>(QStringLiteral("toolNewTask"));
        QVERIFY(tool && tool->isEnabled());
        // An open project editor disables the New Task command and, with it, the toolbar's New
        // Task action.
        w.ui->setEditor(Editor::newProject());
        QVERIFY(!w.view->commandAction(LumoCommand::newTask)->isEnabled());
        QVERIFY(!tool->isEnabled());
        QTRY_VERIFY(w.view->editorSheet());
        w.view->editorSheet()->reject();
        // The tool is enabled again only once the sheet has gone, which needs the event loop,
        // hence QTRY.
        QTRY_VERIFY(tool->isEnabled());
    }

    void mapLayoutDirection_arrangesThroughTheExecutor()
    {
        Window w;
        w.ui->setMode(Mode::map);
        auto *layout = w.view->toolbar()->findChild<QToolButton *>(QStringLiteral("mapLayoutButton"));
        QVERIFY(layout && layout->isEnabled());
        QAction *vertical = layout->menu()->findChild<QAction *>(QStringLiteral("directionVertical"));
        QAction *horizontal = layout->menu()->findChild<QAction *>(QStringLiteral("directionHorizontal"));
        QVERIFY(horizontal->isChecked());
        // Choosing vertical arranges through an undoable step: the saved file turns vertical and
        // undo is named "Arrange Tasks".
        vertical->trigger();
        QVERIFY(ProjectFiles::decode(readBytes(w.store->fileURL().toLocalFile())).vertical);
        QCOMPARE(w.view->undoStack()->undoText(), QStringLiteral("Arrange Tasks"));
        QVERIFY(vertical->isChecked());
        QVERIFY(!horizontal->isChecked());
        // While a sheet is up the executor refuses, and the mark keeps showing the project.
        w.ui->setEditor(Editor::newTask());
        QVERIFY(!horizontal->isEnabled());
        horizontal->trigger();
        QVERIFY(w.store->library().current()->vertical);
        QVERIFY(vertical->isChecked());
    }

    // The direction new linked tasks take can be set before the first task; only arranging needs tasks.
    void mapLayoutDirection_canBeChosenBeforeTheFirstTask()
    {
        Window w;
        // An empty graph, so arranging has nothing to work on while the direction can still be
        // set.
        QVERIFY(w.store->createProject(QStringLiteral("Empty"), {}));
        w.ui->setMode(Mode::map);
        auto *layout = w.view->toolbar()->findChild<QToolButton *>(QStringLiteral("mapLayoutButton"));
        QVERIFY(layout && layout->isEnabled());
        QMenu *menu = layout->menu();
        QAction *arrange = menu->findChild<QAction *>(QStringLiteral("arrangeTasks"));
        QAction *vertical = menu->findChild<QAction *>(QStringLiteral("directionVertical"));
        QAction *horizontal = menu->findChild<QAction *>(QStringLiteral("directionHorizontal"));
        // Arrange is disabled for lack of tasks, while both directions stay enabled and horizontal
        // starts checked.
        QVERIFY(!arrange->isEnabled());
        QVERIFY(horizontal->isEnabled());
        QVERIFY(vertical->isEnabled());
        QVERIFY(horizontal->isChecked());
        // Pops the menu under the button only to capture it, then hides it before the actions are
        // triggered.
        menu->popup(layout->mapToGlobal(QPoint(0, layout->height())));
        QTRY_VERIFY(menu->isVisible());
        QVERIFY(menu->grab().save(screenshotPath(QStringLiteral("map-layout-menu-without-tasks"))));
        menu->hide();

        // Choosing a direction on the empty project still saves vertical and records an "Arrange
        // Tasks" undo step.
        vertical->trigger();
        QVERIFY(ProjectFiles::decode(readBytes(w.store->fileURL().toLocalFile())).vertical);
        QCOMPARE(w.view->undoStack()->undoText(), QStringLiteral("Arrange Tasks"));
        QVERIFY(vertical->isChecked());
        // A task added now follows that direction; the menu commands stay as they were.
        QVERIFY(!w.view->commandAction(LumoCommand::vertical)->isEnabled());
        w.ui->setEditor(Editor::newTask());
        QVERIFY(!horizontal->isEnabled());
        horizontal->trigger();
        QVERIFY(w.store->library().current()->vertical);
    }

    void undoAfterQuickAdd_removesTheTaskFromTheFile()
    {
        Window w;
        QLineEdit *field = w.view->taskViews()->bar()->field();
        // The quick-add field is expected to have focus on its own when the window opens.
        QTRY_VERIFY(field->hasFocus());
        QTest::keyClicks(field, QStringLiteral("Paint walls"));
        QTest::keyClick(field, Qt::Key_Return);
        // Decodes the saved file on each call, so every check reads what is on disk at that
        // moment.
        const auto onDisk = [&] { return ProjectFiles::decode(readBytes(w.store->fileURL().toLocalFile())); };
        QCOMPARE(onDisk().graph.tasks.last().title, QStringLiteral("Paint walls"));
        QVERIFY(field->hasFocus());
        QAction *undo = w.view->findChild<QAction *>(QStringLiteral("undo"));
        QCOMPARE(CommandActions::plainText(undo->text()), QStringLiteral("Undo Add Task"));
        QVERIFY(undo->isEnabled());

        // Ctrl+Z typed in the field undoes the Add Task step, leaving the file with 7 tasks, and
        // the field keeps focus.
        QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(onDisk().graph.tasks.size(), 7);
        QVERIFY(field->hasFocus());
        // And back.
        QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(onDisk().graph.tasks.last().title, QStringLiteral("Paint walls"));
    }

    void undoWhileTyping_undoesOnlyTheTyping()
    {
        Window w;
        QVERIFY(w.store->createProject(QStringLiteral("Second"), Graph::demo()));
        // Creating the project left exactly one step on the undo stack.
        QCOMPARE(w.view->undoStack()->count(), 1);
        QLineEdit *field = w.view->taskViews()->bar()->field();
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("Half"));
        // While the field holds typing, the undo item shows plain "Undo" with no step name.
        QCOMPARE(CommandActions::plainText(w.view->findChild<QAction *>(QStringLiteral("undo"))->text()),
                 QStringLiteral("Undo"));
        QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
        // Ctrl+Z undoes part of the typing; the stack's count and index are unchanged and both
        // projects remain.
        QVERIFY(field->text().size() < 4);
        QCOMPARE(w.view->undoStack()->count(), 1);
        QCOMPARE(w.view->undoStack()->index(), 1);
        QCOMPARE(w.store->library().projects.size(), 2);
    }

    void selectionAndTyping_doNotRebuildThePresentation()
    {
        Window w;
        WindowPresentation &presentation = w.view->presentation();
        // The generation counter rises each time the presentation is rebuilt, so an equal value
        // means no rebuild happened.
        const quint64 built = presentation.generation();
        // Selection changes and draft typing must leave both the generation and the command
        // refresh count unchanged.
        w.selectTask(3);
        w.selectTask(4);
        QCOMPARE(presentation.generation(), built);

        QLineEdit *field = w.view->taskViews()->bar()->field();
        field->setFocus();
        const quint64 refreshes = w.view->commands().refreshCount();
        QTest::keyClicks(field, QStringLiteral("Tile"));
        QCOMPARE(w.ui->quickDraft(), QStringLiteral("Tile"));
        QCOMPARE(presentation.generation(), built);
        QCOMPARE(w.view->commands().refreshCount(), refreshes);

        // A toggle rebuilds it once.
        w.view->taskViews()->listView()->setFocus();
        w.ui->setSelection(3);
        w.view->commandAction(LumoCommand::toggleCompletion)->trigger();
        QVERIFY(w.store->library().current()->graph.task(3)->done);
        // Exactly one rebuild for the edit: the generation is the starting value plus 1.
        QCOMPARE(presentation.generation(), built + 1);
    }

    void palettePanel_isOwnedByTheWindowAndClosedWithIt()
    {
        // Builds the window by hand instead of through the fixture so that a palette factory can
        // be plugged in.
        Sandbox sandbox;
        Workspace store(sandbox.preferences());
        WindowState ui(sandbox.settings.get());
        AppEnvironment environment;
        // A QPointer becomes null when the panel is deleted, which is how the test sees it
        // destroyed with the window.
        QPointer<FakePalettePanel> panel;
        WindowPlugins plugins;
        // The factory gets the window as parent, so the panel is the window's child.
        plugins.palette = [&panel](QWidget *window, WindowState &) {
            panel = new FakePalettePanel(window);
            return panel.data();
        };
        auto view = std::make_unique<ContentView>(store, ui, environment, plugins);
        view->show();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        view->commandAction(LumoCommand::palette)->trigger();
        QVERIFY(panel && panel->isVisible());
        // The window state refers to the same panel, through the controller interface.
        QCOMPARE(ui.palette(), static_cast<CommandPaletteController *>(panel.data()));
        // Destroying the view deletes its child panel, and ui, which outlives the view here, must
        // no longer return it.
        view.reset();
        // Gone with the window, once, and forgotten by the window state that outlives it.
        QVERIFY(!panel);
        QVERIFY(!ui.palette());
    }

    void openPanel_opensAChosenFile()
    {
        Window w;
        const Project other = makeProject(QStringLiteral("Other"));
        const QUrl url = writeProject(w.sandbox.path(QStringLiteral("Elsewhere")), other);
        w.view->commandAction(LumoCommand::openProject)->trigger();
        QFileDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = w.view->fileDialog()) && dialog->isVisible());
        // Selects a project file outside the documents folder and accepts through the meta-object,
        // as in the import test.
        dialog->selectUrl(url);
        QMetaObject::invokeMethod(dialog, "accept");
        QTRY_COMPARE(w.store->library().selected, std::optional<QUuid>(other.id));
        QVERIFY(!w.ui->opening());
        // Opening a file from elsewhere switches the store to a custom library location.
        QCOMPARE(w.store->location(), LibraryLocation::custom);
    }

    void pluggedViews_takeTheirPlacesAndStartAfreshPerProject()
    {
        Sandbox sandbox;
        Workspace store(sandbox.preferences());
        WindowState ui(sandbox.settings.get());
        AppEnvironment environment;
        // Counts how many times the map factory runs, to show that the page is built once per
        // project and reused across mode switches.
        int mapsBuilt = 0;
        WindowPlugins plugins;
        plugins.mapPage = [&mapsBuilt](Workspace &, WindowState &, ActionEnvironment &, WindowPresentation &,
                                       QWidget *parent) {
            ++mapsBuilt;
            auto *page = new QLabel(QStringLiteral("Map"), parent);
            page->setObjectName(QStringLiteral("pluggedMap"));
            return page;
        };
        // The inspector factory returns a plain label; the test only checks that it lands in the
        // inspector column.
        plugins.inspector = [](Workspace &, WindowState &, ActionEnvironment &, WindowPresentation &, QWidget *parent) {
            return new QLabel(QStringLiteral("Inspector"), parent);
        };
        ContentView view(store, ui, environment, plugins);
        view.show();
        QVERIFY(QTest::qWaitForWindowActive(&view));

        ui.setMode(Mode::map);
        QCOMPARE(view.detail()->currentWidget()->objectName(), QStringLiteral("pluggedMap"));
        ui.setMode(Mode::list);
        ui.setMode(Mode::map);
        // Switching to List and back to Map reuses the page, so the factory has run only once.
        QCOMPARE(mapsBuilt, 1);
        // Another project: a fresh page.
        QVERIFY(store.createProject(QStringLiteral("Second"), Graph::demo()));
        QCOMPARE(ui.mode(), Mode::map);
        QTRY_COMPARE(mapsBuilt, 2);
        QCOMPARE(view.detail()->currentWidget()->objectName(), QStringLiteral("pluggedMap"));
        // The Board keeps its placeholder.
        ui.setMode(Mode::board);
        // Board has no plugin here and shows the page named boardPlace.
        QCOMPARE(view.detail()->currentWidget()->objectName(), QStringLiteral("boardPlace"));

        auto *inspector = qobject_cast<QLabel *>(view.inspectorColumn()->inspector());
        QVERIFY(inspector);
        // The column starts hidden; the inspector command shows both it and the plugged label.
        QVERIFY(!view.inspectorColumn()->isVisible());
        view.commandAction(LumoCommand::inspector)->trigger();
        QVERIFY(view.inspectorColumn()->isVisible());
        QVERIFY(inspector->isVisible());
    }

    void taskContextMenu_usesTheWindowsTaskCommands()
    {
        Window w;
        QAbstractItemView *list = w.view->taskViews()->listView();
        QStringList shown;
        // Queued before the request, so that it runs once the event loop turns with the menu up.
        // It records each entry's text, or "-" for a separator, triggers the delete item and
        // closes the menu; with no active popup it does nothing.
        QTimer::singleShot(0, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (QAction *entry : menu->actions())
                shown.append(entry->isSeparator() ? QStringLiteral("-") : entry->text());
            if (QAction *remove = menu->findChild<QAction *>(QStringLiteral("deleteTaskAction")))
                remove->trigger();
            menu->close();
        });
        auto *model = w.view->taskViews()->listModel();
        // rowOf maps task 5 to its row, so the click lands on that task whatever the list order
        // is.
        const QPoint at = list->visualRect(model->index(model->rowOf(5))).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &event);
        QCOMPARE(shown, (QStringList{QStringLiteral("Edit…"), QStringLiteral("Focus on Task"), QStringLiteral("-"),
                                     QStringLiteral("Delete Task…")}));
        // The right click made task 5 the selection, and the delete item asked to confirm deleting
        // it.
        QCOMPARE(w.ui->selection(), std::optional<TaskID>(5));
        QMessageBox *box = waitForBox(w.view.get(), QStringLiteral("confirmation"));
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("Delete “Install Cabinets”?"));
        QTest::keyClick(box, Qt::Key_Escape);
        QTRY_VERIFY(!w.ui->taskDeletion());
    }

    void taskContextMenu_boardAndMapUseTheWindowsTaskCommands_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::newRow("board") << Mode::board;
        QTest::newRow("map") << Mode::map;
    }

    void taskContextMenu_boardAndMapUseTheWindowsTaskCommands()
    {
        QFETCH(Mode, mode);
        Window w;
        w.ui->setMode(mode);
        QApplication::processEvents();
        QWidget *page = w.view->detailArea()->page(mode);
        // taskMenu returns a menu the caller owns, held in a unique_ptr; the board's overload
        // takes an extra null argument.
        std::unique_ptr<QMenu> menu(mode == Mode::board ? qobject_cast<BoardView *>(page)->taskMenu(5, nullptr)
                                                        : qobject_cast<TaskMap *>(page)->taskMenu(5));
        // The clicked task becomes the selection the window's commands act on.
        QCOMPARE(w.ui->selection(), std::optional<TaskID>(5));
        auto *edit = menu->findChild<QAction *>(QStringLiteral("editTaskAction"));
        auto *remove = menu->findChild<QAction *>(QStringLiteral("deleteTaskAction"));
        QVERIFY(edit && remove);
        // Looks up the window's command set from the page, to compare the menu items with the
        // window's own actions.
        CommandActions *commands = CommandActions::of(page);
        QVERIFY(commands);
        // The menu items carry the same shortcuts as the window's commands, and delete has the
        // same enabled state.
        QCOMPARE(edit->shortcut(), commands->action(LumoCommand::editTask)->shortcut());
        QCOMPARE(remove->shortcut(), commands->action(LumoCommand::deleteTask)->shortcut());
        QCOMPARE(remove->isEnabled(), commands->action(LumoCommand::deleteTask)->isEnabled());
        remove->trigger();
        QMessageBox *box = waitForBox(w.view.get(), QStringLiteral("confirmation"));
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("Delete “Install Cabinets”?"));
        QTest::keyClick(box, Qt::Key_Escape);
        QTRY_VERIFY(!w.ui->taskDeletion());
    }

    void sidebar_showsCountsAndIssues()
    {
        Window w([](Sandbox &s) {
            // Sets up two valid projects with different task counts and a file whose contents are
            // not a valid project, so the sidebar has an issue to report.
            writeProject(s.documentsFolder(), makeProject(QStringLiteral("Five"), 5));
            writeProject(s.documentsFolder(), makeProject(QStringLiteral("Zero"), 0));
            writeBytes(s.documentsFolder() + QStringLiteral("/Broken.corvane"), "{");
        });
        QPushButton *issues = w.view->sidebar()->issuesButton();
        QVERIFY(issues->isVisible());
        w.shoot(QStringLiteral("main-sidebar-issues"));
        // The issues button opens the error alert, which names the broken file.
        QTest::mouseClick(issues, Qt::LeftButton);
        QMessageBox *alert = waitForBox(w.view.get(), QStringLiteral("errorAlert"));
        QVERIFY(alert);
        QCOMPARE(alert->text(),
                 QStringLiteral("“Broken.corvane” — The file does not contain a valid Corvane project."));
        alert->findChild<QPushButton *>(QStringLiteral("okButton"))->click();
    }
};

// Creates the application object and runs every private slot of ContentViewTest, with the data
// functions feeding their rows.
QTEST_MAIN(ContentViewTest)
#include "tst_contentview.moc"
