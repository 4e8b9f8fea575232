/*
 * Drives the task inspector with simulated mouse and keyboard input in a real, active window. It
 * checks what reaches the project file, the undo stack and the shared window state. Each test
 * builds a fresh InspectorFixture, which places the inspector under a spare line edit, wires the
 * window's Undo and Redo actions, and then selects a task of the sample project through the window
 * state. Typed titles and notes stay in the inspector until something ends editing, such as focus
 * moving, Return, a new selection, a hide, another inspector action or deletion. The tests check
 * when that text becomes one "Edit Task" step and when it is dropped. Other tests cover the
 * add-dependency menus, remove buttons, row refresh and deferred title focus requests.
 */
#include "app/common/EmptyState.h"
#include "app/inspector/InspectorNotes.h"
#include "app/inspector/TaskInspector.h"
#include "app/window/EditorSheet.h"
#include "app/window/FocusUndo.h"
#include "commands/WindowPresentation.h"
#include "documents/ProjectFiles.h"
#include "support/GuiSupport.h"
#include "support/WorkspaceFixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

using namespace corvane;
using namespace corvane::testing;

namespace {

// The sample project "Kitchen Renovation": 1 Estimate Costs (done) → 2 Buy Materials (done) →
// 3 Remove Old Cabinets and 4 Rewire the Kitchen; 3 → 5 Install Cabinets, 4 → 6 Connect
// Appliances; 5 and 6 → 7 Clean the Kitchen.
constexpr TaskID removeCabinets = 3;
// Going by the project map above, task 3 has prerequisite 2 and dependent 5, and task 4 has
// prerequisite 2 and dependent 6; the row and menu checks below rely on these links.
constexpr TaskID rewire = 4;

// The inspector in a window of its own, beside a field that takes the focus away from it.
struct InspectorFixture : WorkspaceFixture {
    // Members are built in declaration order, and the inspector's constructor takes this
    // presentation and the window, so both must be declared above it.
    WindowPresentation presentation{store, ui};
    QWidget window;
    // Owned by the window; clicking it pulls focus out of the inspector, which is how most tests
    // end editing.
    QLineEdit *elsewhere = new QLineEdit(&window);
    // Owned by the window through its parent; one test deletes it early and clears the pointer,
    // which also takes it out of the window's children.
    TaskInspector *inspector = new TaskInspector(store, ui, environment, presentation, &window);

    InspectorFixture()
    {
        // The window's Undo and Redo, as the main window has them.
        auto *focusUndo = new FocusUndo(stack, &window);
        // Actions added to a widget have their shortcuts live while that window is active, so
        // Ctrl+Z pressed in any field of this window can reach them.
        window.addAction(focusUndo->undoAction());
        window.addAction(focusUndo->redoAction());
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        elsewhere->setObjectName(QStringLiteral("elsewhere"));
        layout->addWidget(elsewhere);
        layout->addWidget(inspector, 1);
        window.resize(300, 660);
        // Marks the inspector as shown in the window state; the focus-request tests turn this off
        // to see how a request waits.
        ui.setInspector(true);
        window.show();
        // Focus changes and key clicks need an active window; without the wait, the first click
        // could land before activation and leave no focus.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }

    QLineEdit *title() const { return inspector->titleField(); }
    InspectorNotes *notes() const { return inspector->notesEditor(); }
    // Reads the project held in memory, while onDisk decodes the file again, so tests can tell a
    // change that was written from one that was only applied; both expect the id to exist.
    const TaskItem &stored(TaskID id) const { return *project().graph.task(id); }
    TaskItem onDisk(TaskID id) const { return *projectOnDisk(store).graph.task(id); }

    void select(TaskID id) { ui.setSelection(id); }
    // Clicks the box itself, not the empty width of the row it spans.
    static void check(QCheckBox *box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2)); }
    // The click gives the field focus and selectAll makes the typing replace the old title; with
    // empty text nothing is typed and the selection stays, so the caller must erase it.
    void replaceTitle(const QString &text)
    {
        QTest::mouseClick(title(), Qt::LeftButton);
        QVERIFY(title()->hasFocus());
        title()->selectAll();
        QTest::keyClicks(title(), text);
    }
    void clickInto(QWidget *widget)
    {
        // Clicks on the notes editor land on its viewport, so the click goes there while focus is
        // still checked on the editor itself.
        QWidget *target = widget == notes() ? notes()->viewport() : widget;
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(8, 8));
        QVERIFY(widget->hasFocus());
    }
    // Opens a section's menu as a click would; `inside` runs while it is up and must close it.
    void withMenu(bool incoming, const std::function<void(QMenu *)> &inside)
    {
        // Passing true gets the prerequisites section's button and false the dependents'.
        QToolButton *button = inspector->addButton(incoming);
        QMenu *menu = button->menu();
        bool ran = false;
        // Queued before the click so that it runs from the event loop once the menu is showing;
        // QTRY_VERIFY keeps processing events until the menu is visible.
        QTimer::singleShot(0, menu, [&] {
            QTRY_VERIFY(menu->isVisible());
            inside(menu);
            ran = true;
            // If `inside` chose a disabled entry, the menu stays open, and closing it here lets
            // the click and the waits below finish.
            if (menu->isVisible())
                menu->close();
        });
        QTest::mouseClick(button, Qt::LeftButton);
        // Proves the lambda ran at all; a failed check inside it only returns from the lambda, not
        // from the test.
        QTRY_VERIFY(ran);
        QTRY_VERIFY(!menu->isVisible());
    }
    // Compares whole texts, so a loop entry must be looked up with its " (would create a loop)"
    // suffix; gives the first match or nullptr.
    static QAction *entry(QMenu *menu, const QString &text)
    {
        for (QAction *action : menu->actions()) {
            if (action->text() == text)
                return action;
        }
        return nullptr;
    }
    static void choose(QMenu *menu, QAction *action)
    {
        // Clicks the centre of the entry, as a user would; a disabled entry does not trigger,
        // which the loop rows rely on.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    }
    QAbstractButton *removeButton(const QString &partner) const
    {
        // Rows are matched by accessible name, and only a visible button counts; the removal test
        // waits until none is found.
        const QString name = QStringLiteral("Remove dependency with “%1”").arg(partner);
        for (QAbstractButton *button : inspector->findChildren<QAbstractButton *>()) {
            if (button->accessibleName() == name && button->isVisible())
                return button;
        }
        return nullptr;
    }
    QStringList rowTitles(bool incoming) const
    {
        QStringList titles;
        // Reads the inspector's row data, not its widgets; `incoming` true gives the
        // prerequisites, as the checks on task 4 show.
        for (const TaskInspector::Row &row : inspector->rows(incoming))
            titles.append(row.title);
        return titles;
    }
    void screenshot(const QString &name)
    {
        // Lets pending layout and paint events run, so the saved image shows the current state.
        QApplication::processEvents();
        saveScreenshot(window, name);
    }
};

} // namespace

class InspectorTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A fixed style keeps widget geometry and screenshots the same on each platform, which the
    // fixed click points above rely on.
    void initTestCase() { QApplication::setStyle(QStringLiteral("Fusion")); }

    void noSelection_showsThePlaceholder()
    {
        InspectorFixture f;
        QVERIFY(f.inspector->placeholder()->isVisible());
        QCOMPARE(f.inspector->placeholder()->title(), QStringLiteral("Select a Task"));
        QVERIFY(!f.title()->isVisible());
        f.screenshot(QStringLiteral("inspector-placeholder"));

        f.select(rewire);
        QVERIFY(!f.inspector->placeholder()->isVisible());
        QCOMPARE(f.title()->text(), QStringLiteral("Rewire the Kitchen"));
        QCOMPARE(f.title()->accessibleName(), QStringLiteral("Task title"));
        QCOMPARE(f.notes()->accessibleName(), QStringLiteral("Task notes"));
        QCOMPARE(f.notes()->placeholderText(), QStringLiteral("Add notes…"));
        // Task 4's only prerequisite is task 2 and its only dependent is task 6.
        QCOMPARE(f.rowTitles(true), QStringList{QStringLiteral("Buy Materials")});
        QCOMPARE(f.rowTitles(false), QStringList{QStringLiteral("Connect Appliances")});
        // A selection that names no task shows the placeholder again.
        f.select(99);
        QVERIFY(f.inspector->placeholder()->isVisible());
    }

    void title_typedThenClickIntoNotes_isOneEditTaskStep()
    {
        InspectorFixture f;
        f.select(removeCabinets);
        // A byte copy of the file, compared later to prove nothing was written.
        const QByteArray before = readBytes(f.store.fileURL().toLocalFile());
        QSignalSpy workspaceChanges(&f.store, &Workspace::changed);
        QSignalSpy presentationChanges(&f.presentation, &WindowPresentation::changed);

        // The surrounding spaces stay in the draft but are trimmed when it is committed, as the
        // checks after the click into the notes show.
        f.replaceTitle(QStringLiteral("  Take Out Cabinets  "));
        QVERIFY(f.ui.inspectorFocused());
        // Typing only replaces the draft: nothing is written, nothing is rebuilt.
        QVERIFY(f.inspector->draft());
        QCOMPARE(f.inspector->draft()->text, QStringLiteral("  Take Out Cabinets  "));
        QCOMPARE(f.inspector->draft()->original, QStringLiteral("Remove Old Cabinets"));
        QCOMPARE(readBytes(f.store.fileURL().toLocalFile()), before);
        QCOMPARE(f.stored(removeCabinets).title, QStringLiteral("Remove Old Cabinets"));
        QCOMPARE(workspaceChanges.count(), 0);
        QCOMPARE(presentationChanges.count(), 0);

        // Moving focus within the inspector commits the draft but leaves the inspector focused.
        f.clickInto(f.notes());
        QVERIFY(!f.inspector->draft());
        QCOMPARE(f.onDisk(removeCabinets).title, QStringLiteral("Take Out Cabinets"));
        QCOMPARE(f.title()->text(), QStringLiteral("Take Out Cabinets"));
        QCOMPARE(f.stack.count(), 1);
        QCOMPARE(f.stack.undoText(), QStringLiteral("Edit Task"));
        QVERIFY(f.ui.inspectorFocused());

        // Undo reverts both the file and the field, since the inspector follows the project.
        f.stack.undo();
        QCOMPARE(f.onDisk(removeCabinets).title, QStringLiteral("Remove Old Cabinets"));
        QCOMPARE(f.title()->text(), QStringLiteral("Remove Old Cabinets"));
    }

    // Three inputs that must not write anything: an erased title, one of spaces only, and the
    // unchanged title.
    void title_blankOnReturn_isDropped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("erased") << QString();
        QTest::newRow("spaces only") << QStringLiteral("   ");
        QTest::newRow("same title") << QStringLiteral("Remove Old Cabinets");
    }
    void title_blankOnReturn_isDropped()
    {
        QFETCH(QString, typed);
        InspectorFixture f;
        f.select(removeCabinets);
        const QByteArray before = readBytes(f.store.fileURL().toLocalFile());
        f.replaceTitle(typed);
        // Nothing was typed for the empty row, so the old title is still selected, and Backspace
        // erases it.
        if (typed.isEmpty())
            QTest::keyClick(f.title(), Qt::Key_Backspace);
        QTest::keyClick(f.title(), Qt::Key_Return);
        QCOMPARE(readBytes(f.store.fileURL().toLocalFile()), before);
        QCOMPARE(f.stack.count(), 0);
        QVERIFY(!f.store.error());
        // The dropped draft puts the stored title back into the field.
        QCOMPARE(f.title()->text(), QStringLiteral("Remove Old Cabinets"));
        // Return ends editing.
        QVERIFY(!f.title()->hasFocus());
        QVERIFY(!f.ui.inspectorFocused());
    }

    void notes_keepTheirSpaces_andClearingStoresNoNote()
    {
        InspectorFixture f;
        f.select(removeCabinets);
        f.clickInto(f.notes());
        QTest::keyClicks(f.notes(), QStringLiteral("  Check the hinges  "));
        f.clickInto(f.elsewhere);
        // Unlike the title, notes are stored with their leading and trailing spaces.
        QCOMPARE(f.onDisk(removeCabinets).note, std::optional<QString>(QStringLiteral("  Check the hinges  ")));

        f.clickInto(f.notes());
        f.notes()->selectAll();
        QTest::keyClick(f.notes(), Qt::Key_Delete);
        f.clickInto(f.elsewhere);
        // Clearing the notes stores no note at all, not an empty string; each of the two edits is
        // its own step.
        QVERIFY(!f.onDisk(removeCabinets).note);
        QCOMPARE(f.stack.count(), 2);
    }

    void selectionChange_savesUnsavedTextToTheEarlierTask_data()
    {
        QTest::addColumn<bool>("notes");
        QTest::newRow("title") << false;
        QTest::newRow("notes") << true;
    }
    // Run once with a pending title and once with pending notes; both must reach the task that was
    // selected when typing happened.
    void selectionChange_savesUnsavedTextToTheEarlierTask()
    {
        QFETCH(bool, notes);
        InspectorFixture f;
        f.select(removeCabinets);
        if (notes) {
            f.clickInto(f.notes());
            QTest::keyClicks(f.notes(), QStringLiteral("Keep the handles"));
        } else {
            f.replaceTitle(QStringLiteral("Take Out Cabinets"));
        }
        f.select(rewire);

        const TaskItem earlier = f.onDisk(removeCabinets);
        if (notes)
            QCOMPARE(earlier.note, std::optional<QString>(QStringLiteral("Keep the handles")));
        else
            QCOMPARE(earlier.title, QStringLiteral("Take Out Cabinets"));
        // The newly selected task is left untouched: its item on disk equals the one in memory and
        // it has no note.
        QCOMPARE(f.onDisk(rewire), f.stored(rewire));
        QVERIFY(!f.stored(rewire).note);
        QCOMPARE(f.title()->text(), QStringLiteral("Rewire the Kitchen"));
        QCOMPARE(f.notes()->text(), QString());
        QCOMPARE(f.stack.count(), 1);
        // Selecting another task also ends the inspector's focus.
        QVERIFY(!f.ui.inspectorFocused());
    }

    void notesUndo_whileTyping_undoesTypingOnly_thenProjectUndoTakesTheWholeChange()
    {
        InspectorFixture f;
        f.select(removeCabinets);
        // A project step to undo, which typing must not reach.
        f.check(f.inspector->completedBox());
        QCOMPARE(f.stack.undoText(), QStringLiteral("Change Task Status"));
        const QByteArray before = readBytes(f.store.fileURL().toLocalFile());
        // Found by object name, which the fixture's FocusUndo action carries.
        QAction *undo = f.window.findChild<QAction *>(QStringLiteral("undo"));

        f.clickInto(f.notes());
        // With nothing typed yet, the notes' Undo has nothing to do and names no project step.
        QVERIFY(!undo->isEnabled());
        // Ctrl+Z with an empty typing history leaves the project stack where it was.
        QTest::keyClick(f.notes(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(f.stack.index(), 1);
        QTest::keyClicks(f.notes(), QStringLiteral("Measure twice"));
        QVERIFY(undo->isEnabled());
        // The plain label names no project step, because the action now undoes typing.
        QCOMPARE(undo->text(), QStringLiteral("&Undo"));
        // The first Undo takes the typing; the next ones do nothing at all: no empty typing
        // step, and never the project's status change.
        QTest::keyClick(f.notes(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(f.notes()->text(), QString());
        QVERIFY(!f.notes()->document()->isUndoAvailable());
        // Two rounds of Ctrl+Z plus the window action make four more undo attempts, and none may
        // reach the status change.
        for (int i = 0; i < 2; ++i) {
            QTest::keyClick(f.notes(), Qt::Key_Z, Qt::ControlModifier);
            undo->trigger();
        }
        QCOMPARE(f.notes()->text(), QString());
        QCOMPARE(f.stack.index(), 1);
        QVERIFY(f.stored(removeCabinets).done);
        QCOMPARE(readBytes(f.store.fileURL().toLocalFile()), before);
        // Redo brings the typing back, and only the typing.
        QTest::keyClick(f.notes(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(f.notes()->text(), QStringLiteral("Measure twice"));
        // Empties the notes again so that the next typing starts from no text.
        QTest::keyClick(f.notes(), Qt::Key_Z, Qt::ControlModifier);

        QTest::keyClicks(f.notes(), QStringLiteral("Call the plumber"));
        // In the notes Return inserts a line break instead of ending editing, so the stored note
        // has two lines.
        QTest::keyClick(f.notes(), Qt::Key_Return);
        QTest::keyClicks(f.notes(), QStringLiteral("Friday"));
        f.clickInto(f.elsewhere);
        // The typing history ended with the focus; the project holds one step for all of it.
        QVERIFY(!f.notes()->document()->isUndoAvailable());
        QVERIFY(!f.ui.inspectorFocused());
        // The status change plus one Edit Task step covering all the notes typing.
        QCOMPARE(f.stack.count(), 2);
        QCOMPARE(f.stack.undoText(), QStringLiteral("Edit Task"));
        QCOMPARE(f.onDisk(removeCabinets).note, std::optional<QString>(QStringLiteral("Call the plumber\nFriday")));

        // Back in the notes with nothing typed, Undo still stays out of the project.
        f.clickInto(f.notes());
        // A fresh focus starts an empty typing history, so this Ctrl+Z does nothing and the
        // project keeps its last step.
        QTest::keyClick(f.notes(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(f.stack.undoText(), QStringLiteral("Edit Task"));
        QCOMPARE(f.notes()->text(), QStringLiteral("Call the plumber\nFriday"));
        // Outside the notes, Undo takes the whole notes change as one step.
        f.clickInto(f.elsewhere);
        // In a plain line edit Ctrl+Z reaches the project stack, which removes the whole note and
        // refreshes the notes field.
        QTest::keyClick(f.elsewhere, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(!f.onDisk(removeCabinets).note);
        QCOMPARE(f.notes()->text(), QString());
        QCOMPARE(f.stack.undoText(), QStringLiteral("Change Task Status"));
    }

    // A single-line field with no typing of its own still passes Undo to the project.
    void titleWithoutTyping_passesUndoToTheProject()
    {
        InspectorFixture f;
        f.select(removeCabinets);
        f.check(f.inspector->completedBox());
        f.clickInto(f.title());
        // The title has no typing history here, so Ctrl+Z undoes the status change and clears the
        // done mark.
        QTest::keyClick(f.title(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(f.stack.index(), 0);
        QVERIFY(!f.stored(removeCabinets).done);
    }

    void titleChangedOnDiskWhileTyping_isNotOverwritten()
    {
        InspectorFixture f;
        f.select(removeCabinets);
        f.replaceTitle(QStringLiteral("Mine"));

        // Another program renames the task in the file.
        Project theirs = projectOnDisk(f.store);
        // Tasks are stored by position, so indexOf turns the id into an index before renaming.
        theirs.graph.tasks[theirs.graph.indexOf(removeCabinets)].title = QStringLiteral("Theirs");
        const QByteArray theirBytes = ProjectFiles::encode(theirs);
        writeBytes(f.store.fileURL().toLocalFile(), theirBytes);

        // Return tries to commit "Mine" against a file that no longer matches the store.
        QTest::keyClick(f.title(), Qt::Key_Return);
        QCOMPARE(readBytes(f.store.fileURL().toLocalFile()), theirBytes);
        QVERIFY(f.store.error());
        // The commit is refused with an error: the file keeps the other program's bytes, no step
        // is added and the field shows the title held in memory.
        QVERIFY(f.store.error()->contains(QStringLiteral("has changed")));
        QCOMPARE(f.stack.count(), 0);
        QCOMPARE(f.title()->text(), QStringLiteral("Remove Old Cabinets"));
    }

    void titleChangedElsewhereWhilePending_keepsTheOtherChange()
    {
        InspectorFixture f;
        f.select(removeCabinets);
        f.replaceTitle(QStringLiteral("Take Out Cabinets"));
        // Commits the first rename as one step, which the undo below takes back.
        QTest::keyClick(f.title(), Qt::Key_Return);
        QCOMPARE(f.stack.count(), 1);

        f.replaceTitle(QStringLiteral("Take Out Everything"));
        // Undo from the menu while the edit is pending: the field keeps what is being typed.
        f.stack.undo();
        // Undo changes the stored title while the second draft is pending.
        QCOMPARE(f.stored(removeCabinets).title, QStringLiteral("Remove Old Cabinets"));
        QCOMPARE(f.title()->text(), QStringLiteral("Take Out Everything"));
        // The draft was based on "Take Out Cabinets", a title the undo replaced, so Return keeps
        // the undone title on disk and in the field rather than writing the draft.
        QTest::keyClick(f.title(), Qt::Key_Return);
        QCOMPARE(f.onDisk(removeCabinets).title, QStringLiteral("Remove Old Cabinets"));
        QCOMPARE(f.title()->text(), QStringLiteral("Remove Old Cabinets"));

        // A keystroke after the change starts a new draft based on the new title.
        f.replaceTitle(QStringLiteral("Unscrew Cabinets"));
        QCOMPARE(f.inspector->draft()->original, QStringLiteral("Remove Old Cabinets"));
        QTest::keyClick(f.title(), Qt::Key_Return);
        QCOMPARE(f.onDisk(removeCabinets).title, QStringLiteral("Unscrew Cabinets"));
    }

    void marks_commitTheDraftFirst_andFollowProgressTracking()
    {
        InspectorFixture f;
        f.select(removeCabinets);
        QVERIFY(f.inspector->inProgressBox()->isVisible());
        f.replaceTitle(QStringLiteral("Take Out Cabinets"));
        // Ticking a mark commits the pending title first, so the stack shows Edit Task before
        // Change Task Status.
        f.check(f.inspector->inProgressBox());
        QCOMPARE(f.stack.count(), 2);
        QCOMPARE(f.stack.text(0), QStringLiteral("Edit Task"));
        QCOMPARE(f.stack.text(1), QStringLiteral("Change Task Status"));
        QCOMPARE(f.onDisk(removeCabinets).inProgress, std::optional<bool>(true));

        // Completing drops the progress mark; In Progress on a done task clears its done mark.
        f.check(f.inspector->completedBox());
        QVERIFY(f.onDisk(removeCabinets).done);
        QVERIFY(f.inspector->completedBox()->isChecked());
        QVERIFY(!f.inspector->inProgressBox()->isChecked());
        f.check(f.inspector->inProgressBox());
        QVERIFY(!f.onDisk(removeCabinets).done);
        QCOMPARE(f.onDisk(removeCabinets).inProgress, std::optional<bool>(true));
        QVERIFY(!f.inspector->completedBox()->isChecked());

        // With progress tracking off the In Progress box is hidden.
        f.ui.setProgressEnabled(false);
        QVERIFY(!f.inspector->inProgressBox()->isVisible());
    }

    // All rows work on task 3. Task 5 depends on 3, so making 5 a prerequisite closes a loop,
    // while 4 is unrelated and yields the link {4, 3}. Task 1 leads to 3, so making it a dependent
    // loops, while 7 already follows 3 through 5 without a loop and yields {3, 7}. Loop rows leave
    // the link empty because it is never read.
    void menuCandidates_loopsAreDisabled_othersConnect_data()
    {
        QTest::addColumn<bool>("incoming");
        QTest::addColumn<QString>("candidate");
        QTest::addColumn<bool>("loop");
        QTest::addColumn<Dependency>("link");
        QTest::newRow("prerequisite closing a loop")
            << true << QStringLiteral("Install Cabinets") << true << Dependency{};
        QTest::newRow("prerequisite") << true << QStringLiteral("Rewire the Kitchen") << false << Dependency{4, 3};
        QTest::newRow("dependent closing a loop") << false << QStringLiteral("Estimate Costs") << true << Dependency{};
        QTest::newRow("dependent") << false << QStringLiteral("Clean the Kitchen") << false << Dependency{3, 7};
    }
    void menuCandidates_loopsAreDisabled_othersConnect()
    {
        QFETCH(bool, incoming);
        QFETCH(QString, candidate);
        QFETCH(bool, loop);
        QFETCH(Dependency, link);
        InspectorFixture f;
        f.select(removeCabinets);
        const QByteArray before = readBytes(f.store.fileURL().toLocalFile());

        f.withMenu(incoming, [&](QMenu *menu) {
            const QString text = loop ? candidate + QStringLiteral(" (would create a loop)") : candidate;
            QAction *action = InspectorFixture::entry(menu, text);
            QVERIFY(action);
            // Loop entries are disabled, so choosing one changes nothing and withMenu closes the
            // menu.
            QCOMPARE(action->isEnabled(), !loop);
            InspectorFixture::choose(menu, action);
        });
        if (loop) {
            QCOMPARE(readBytes(f.store.fileURL().toLocalFile()), before);
            QCOMPARE(f.stack.count(), 0);
            return;
        }
        QVERIFY(projectOnDisk(f.store).graph.links.contains(link));
        QCOMPARE(f.stack.undoText(), QStringLiteral("Add Dependency"));
        // The new partner shows up in the matching section's rows.
        QVERIFY(f.rowTitles(incoming).contains(candidate));
    }

    void menus_listNewTaskThenTheCandidatesInTaskOrder()
    {
        InspectorFixture f;
        f.select(removeCabinets);
        QStringList prerequisites;
        f.withMenu(true, [&](QMenu *menu) {
            for (QAction *action : menu->actions())
                prerequisites.append(action->isSeparator() ? QStringLiteral("—") : action->text());
            saveScreenshot(*menu, QStringLiteral("inspector-menu"));
        });
        // Task 3 itself and its existing prerequisite, Buy Materials, are left out. Clean the
        // Kitchen would loop as a prerequisite because it already follows task 3 through task 5.
        QCOMPARE(prerequisites, (QStringList{QStringLiteral("New Task…"), QStringLiteral("—"),
                                             QStringLiteral("Estimate Costs"), QStringLiteral("Rewire the Kitchen"),
                                             QStringLiteral("Install Cabinets (would create a loop)"),
                                             QStringLiteral("Connect Appliances"),
                                             QStringLiteral("Clean the Kitchen (would create a loop)")}));
    }

    void newTaskThroughMenu_keepsTheTaskSelected_andHighlightsTheNewOne()
    {
        InspectorFixture f;
        f.select(removeCabinets);
        // Leaves a draft pending so the test can see that New Task… commits it.
        f.replaceTitle(QStringLiteral("Take Out Cabinets"));
        f.withMenu(true, [&](QMenu *menu) {
            InspectorFixture::choose(menu, InspectorFixture::entry(menu, QStringLiteral("New Task…")));
        });
        // "New Task…" ends editing first.
        QCOMPARE(f.onDisk(removeCabinets).title, QStringLiteral("Take Out Cabinets"));
        QVERIFY(f.ui.editor());
        // The editor request names the project, its file, the task and the new task's relation to
        // it, and carries no point.
        const NewTaskLink expected{f.project().id, f.store.fileURL(), removeCabinets, TaskRelation::prerequisite};
        QCOMPARE(f.ui.editor()->link, std::optional<NewTaskLink>(expected));
        QVERIFY(!f.ui.editor()->point);

        // The window shows the sheet for the editor.
        EditorSheet sheet(*f.ui.editor(), f.store, f.ui, &f.window);
        sheet.open();
        QTest::keyClicks(sheet.nameField(), QStringLiteral("Measure the Wall"));
        QTest::keyClick(sheet.nameField(), Qt::Key_Return);
        QVERIFY(!f.ui.editor());

        const Project saved = projectOnDisk(f.store);
        // The new prerequisite is placed just before task 3 in task order.
        const TaskItem &created = saved.graph.tasks[saved.graph.indexOf(removeCabinets) - 1];
        QCOMPARE(created.title, QStringLiteral("Measure the Wall"));
        QVERIFY(saved.graph.links.contains(Dependency{created.id, removeCabinets}));
        QCOMPARE(f.ui.selection(), std::optional<TaskID>(removeCabinets));
        // Task 3 stays selected while the new task is highlighted as linked.
        QCOMPARE(f.ui.linkedHighlight(), std::optional<TaskID>(created.id));
        QVERIFY(f.rowTitles(true).contains(QStringLiteral("Measure the Wall")));
    }

    void newTaskAndConnect_doNothingWhileAnErrorIsPending()
    {
        InspectorFixture f;
        f.select(removeCabinets);
        // A pending store error blocks both the editor request and the connect entry.
        f.store.setError(QStringLiteral("Something went wrong."));
        f.withMenu(true, [&](QMenu *menu) {
            InspectorFixture::choose(menu, InspectorFixture::entry(menu, QStringLiteral("New Task…")));
        });
        QVERIFY(!f.ui.editor());
        f.withMenu(false, [&](QMenu *menu) {
            InspectorFixture::choose(menu, InspectorFixture::entry(menu, QStringLiteral("Clean the Kitchen")));
        });
        QCOMPARE(f.stack.count(), 0);
    }

    void removeButton_requestsTheConfirmedRemoval()
    {
        InspectorFixture f;
        f.select(removeCabinets);
        QAbstractButton *remove = f.removeButton(QStringLiteral("Buy Materials"));
        QVERIFY(remove);
        // The tooltip's ellipsis matches that the click only asks for removal; the dialog does the
        // rest.
        QCOMPARE(remove->toolTip(), QStringLiteral("Remove Dependency…"));
        f.replaceTitle(QStringLiteral("Take Out Cabinets"));
        QTest::mouseClick(remove, Qt::LeftButton);
        QCOMPARE(f.onDisk(removeCabinets).title, QStringLiteral("Take Out Cabinets"));
        QVERIFY(f.ui.dependencyRemoval());
        // The click commits the draft first, then records the request for the link from task 2 to
        // task 3 in the window state.
        QCOMPARE(f.ui.dependencyRemoval()->link, (Dependency{2, removeCabinets}));

        // The dialog confirms; the row goes away with the link.
        f.actions().confirmDependencyRemoval(*f.ui.dependencyRemoval());
        QCOMPARE(f.stack.undoText(), QStringLiteral("Remove Dependency"));
        QVERIFY(f.rowTitles(true).isEmpty());
        // The button goes away after the rows are rebuilt, so the check waits for it.
        QTRY_VERIFY(!f.removeButton(QStringLiteral("Buy Materials")));
    }

    void relatedChanges_redrawTheRows_unrelatedOnesLeaveThemAlone()
    {
        InspectorFixture f;
        f.select(rewire);
        // One row widget per relation of task 4: Buy Materials and Connect Appliances.
        const QList<QWidget *> rows = f.inspector->findChildren<QWidget *>(QStringLiteral("inspectorRelation"));
        QCOMPARE(rows.size(), 2);
        f.store.updateTask(5, QStringLiteral("Edit Task"), [](TaskItem &task) { task.title = QStringLiteral("Hang"); });
        // Task 5 is no relation of task 4, so the same row widgets remain, compared by pointer.
        QCOMPARE(f.inspector->findChildren<QWidget *>(QStringLiteral("inspectorRelation")), rows);

        f.store.updateTask(6, QStringLiteral("Edit Task"), [](TaskItem &task) { task.done = true; });
        // A change to a related task shows in its row: task 6 is now done.
        QVERIFY(f.inspector->rows(false).first().done);
        f.store.connect(rewire, 5);
        QCOMPARE(f.rowTitles(false), (QStringList{QStringLiteral("Connect Appliances"), QStringLiteral("Hang")}));
        // Deleting task 2 removes task 4's only prerequisite row.
        f.store.deleteTask(2);
        QVERIFY(f.rowTitles(true).isEmpty());
    }

    void titleFocusRequest_focusesOneTurnLater_whenStillRelevant()
    {
        InspectorFixture f;
        f.ui.setInspector(false);
        // With the inspector marked hidden, the edit leaves a title focus request instead of
        // focusing at once.
        f.ui.edit(removeCabinets);
        QCOMPARE(f.ui.titleFocusRequest(), std::optional<TaskID>(removeCabinets));
        QVERIFY(!f.title()->hasFocus());
        // The focus arrives on a later turn of the event loop; serving it clears the request and
        // selects the whole title.
        QTRY_VERIFY(f.title()->hasFocus());
        QVERIFY(!f.ui.titleFocusRequest());
        QVERIFY(f.ui.inspectorFocused());
        QCOMPARE(f.title()->selectedText(), QStringLiteral("Remove Old Cabinets"));

        // A newer request for another task cancels the wait and stays in place.
        f.clickInto(f.elsewhere);
        f.ui.edit(rewire);
        // The request names task 3 while task 4 is selected, so it is not served and stays in
        // place.
        f.ui.setTitleFocusRequest(removeCabinets);
        QSignalSpy requests(&f.ui, &WindowState::changed);
        // No change of the window state within 100 ms shows the request is left alone.
        QVERIFY(!requests.wait(100));
        QVERIFY(!f.title()->hasFocus());
        QCOMPARE(f.ui.titleFocusRequest(), std::optional<TaskID>(removeCabinets));
    }

    void hiddenInspector_catchesUpWhenShown_andServesTheFocusRequest()
    {
        InspectorFixture f;
        f.select(removeCabinets);
        // While hidden, the inspector gets a new selection, a focus request and a task change.
        f.inspector->hide();
        f.ui.setInspector(false);
        f.ui.edit(rewire);
        f.store.updateTask(rewire, QStringLiteral("Edit Task"), [](TaskItem &task) { task.done = true; });
        QCOMPARE(f.ui.titleFocusRequest(), std::optional<TaskID>(rewire));

        // The window shows the column for the request.
        f.inspector->show();
        // Showing it brings the title, the done mark and the rows up to date before the focus
        // request is served.
        QCOMPARE(f.title()->text(), QStringLiteral("Rewire the Kitchen"));
        QVERIFY(f.inspector->completedBox()->isChecked());
        QCOMPARE(f.rowTitles(false), QStringList{QStringLiteral("Connect Appliances")});
        QTRY_VERIFY(f.title()->hasFocus());
        QVERIFY(!f.ui.titleFocusRequest());
    }

    void leavingTheWindow_commitsTheNotes_andComingBackFocusesThemAgain()
    {
        InspectorFixture f;
        f.select(removeCabinets);
        f.clickInto(f.notes());
        QTest::keyClicks(f.notes(), QStringLiteral("Order hinges"));
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        // Activating another window commits the notes and ends their typing history.
        QCOMPARE(f.onDisk(removeCabinets).note, std::optional<QString>(QStringLiteral("Order hinges")));
        QVERIFY(!f.notes()->document()->isUndoAvailable());
        QVERIFY(!f.ui.inspectorFocused());

        f.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        // Coming back to the window puts the focus back in the notes and marks the inspector
        // focused again.
        QVERIFY(f.notes()->hasFocus());
        QVERIFY(f.ui.inspectorFocused());
    }

    // A long title shows its start, not its end, when the inspector gets the task.
    void longTitle_showsItsStart()
    {
        InspectorFixture f;
        const QString longTitle =
            QStringLiteral("Rewire the kitchen with the electrician and two extra helpers on the day");
        f.store.updateTask(rewire, QStringLiteral("Edit Task"), [&](TaskItem &task) { task.title = longTitle; });
        // Selecting another task first makes the inspector load task 4 fresh with the long title.
        f.select(removeCabinets);
        f.select(rewire);
        QCOMPARE(f.title()->text(), longTitle);
        // Cursor position 0 keeps the start of the text in view.
        QCOMPARE(f.title()->cursorPosition(), 0);
        f.screenshot(QStringLiteral("inspector-long-title"));
    }

    // Ending editing hangs on the hide being the app's own, not the window system's.
    void ownHide_finishesEditing()
    {
        InspectorFixture f;
        f.select(removeCabinets);
        f.replaceTitle(QStringLiteral("Take Out Cabinets"));
        QVERIFY(f.inspector->draft());
        // sendEvent delivers a non-spontaneous event, the kind a hide by the application itself
        // produces.
        QHideEvent hide;
        QApplication::sendEvent(f.inspector, &hide);
        QVERIFY(!f.inspector->draft());
        QCOMPARE(f.onDisk(removeCabinets).title, QStringLiteral("Take Out Cabinets"));
    }

    void hidingTheInspector_commitsTheDraft()
    {
        InspectorFixture f;
        f.select(removeCabinets);
        f.replaceTitle(QStringLiteral("Take Out Cabinets"));
        // Hiding the inspector commits the draft and ends its focus.
        f.inspector->hide();
        QCOMPARE(f.onDisk(removeCabinets).title, QStringLiteral("Take Out Cabinets"));
        QVERIFY(!f.ui.inspectorFocused());

        f.inspector->show();
        f.clickInto(f.notes());
        QTest::keyClicks(f.notes(), QStringLiteral("Bring a ladder"));
        // Deleting the inspector commits the typed notes too; the pointer is cleared so nothing
        // uses the deleted widget.
        delete f.inspector;
        f.inspector = nullptr;
        QCOMPARE(f.onDisk(removeCabinets).note, std::optional<QString>(QStringLiteral("Bring a ladder")));
        QVERIFY(!f.ui.inspectorFocused());
    }

    void screenshots_withRelations()
    {
        CORVANE_SCREENSHOTS_ONLY();
        InspectorFixture f;
        f.select(rewire);
        f.store.updateTask(rewire, QStringLiteral("Edit Task"), [](TaskItem &task) {
            task.note = QStringLiteral("Check the breaker panel first. The oven needs its own circuit.");
        });
        // Adds task 5 as a second dependent so the screenshot shows more than one row, one of them
        // with a long title.
        f.store.connect(rewire, 5);
        f.store.updateTask(6, QStringLiteral("Edit Task"), [](TaskItem &task) {
            task.title = QStringLiteral("Connect the dishwasher, the oven & the fridge and test every outlet");
        });
        f.clickInto(f.title());
        f.screenshot(QStringLiteral("inspector-light"));
        {
            // The inner block bounds the scope object's lifetime to the dark screenshot.
            PaletteScope dark(darkPalette());
            f.screenshot(QStringLiteral("inspector-dark"));
        }
    }
};

// The test class is declared in this file, so its moc output is included here.
QTEST_MAIN(InspectorTest)
#include "tst_inspector.moc"
