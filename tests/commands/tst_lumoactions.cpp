/*
 * Tests LumoActions, which decides which menu and palette commands are enabled and runs them
 * against the Workspace store, the WindowState and an environment double. The enabled table is
 * checked by applying a Setup function to a fresh fixture and comparing the enabled command names,
 * in catalogue order, with the expected sets. Other tests run commands and check the effect on
 * window state, the store and the undo stack. They also cover the two-step confirmations for task
 * deletion and dependency removal, which the actions must refuse once the project has changed. The
 * rest covers board drags, manual list reordering, quick add, importing, opening and exporting.
 * Most tests use the fixture's demo project with tasks 1 to 7.
 */
#include "documents/GraphFile.h"
#include "support/WorkspaceFixture.h"

#include <QSignalSpy>

using namespace corvane;
using namespace corvane::testing;

namespace {

using Setup = std::function<void(WorkspaceFixture &)>;

// Walks allLumoCommands in catalogue order and keeps the raw names of enabled commands, so the
// result is already in catalogue order.
QStringList enabledCommands(WorkspaceFixture &f)
{
    QStringList names;
    const LumoActions actions = f.actions();
    for (LumoCommand command : allLumoCommands) {
        if (actions.isEnabled(command))
            names.append(rawValue(command));
    }
    return names;
}

// Commands the table expects to stay enabled with no folder or project, as long as nothing is
// pending or open.
const QStringList always{QStringLiteral("openProject"), QStringLiteral("refreshFolder"), QStringLiteral("settings"),
                         QStringLiteral("palette")};
// Added once the documents folder has loaded, even when there is no project.
const QStringList folderLoaded{QStringLiteral("newProject"), QStringLiteral("importJSON"),
                               QStringLiteral("sampleProject")};
// Added while a project is open, whether or not a task is selected.
const QStringList withProject{
    QStringLiteral("newTask"),    QStringLiteral("renameProject"), QStringLiteral("showInFinder"),
    QStringLiteral("exportJSON"), QStringLiteral("trashProject"),  QStringLiteral("list"),
    QStringLiteral("map"),        QStringLiteral("board"),         QStringLiteral("inspector"),
    QStringLiteral("allTasks"),   QStringLiteral("ready"),         QStringLiteral("blocked"),
    QStringLiteral("inProgress"), QStringLiteral("done"),          QStringLiteral("impactOrder")};
// Added only while a task that exists is selected and no text field holds the focus.
const QStringList taskCommands{QStringLiteral("editTask"), QStringLiteral("toggleCompletion"),
                               QStringLiteral("deleteTask"), QStringLiteral("focusTask")};
// Added only in map mode with at least one task.
const QStringList mapLayout{QStringLiteral("arrange"), QStringLiteral("horizontal"), QStringLiteral("vertical"),
                            QStringLiteral("longestChain")};

// Sorts a list of names into catalogue order by walking allLumoCommands and keeping those in the
// list. For example, {"palette", "openProject"} becomes {"openProject", "palette"}. Names that are
// not commands are dropped.
QStringList inCatalogueOrder(const QStringList &names)
{
    QStringList ordered;
    for (LumoCommand command : allLumoCommands) {
        if (names.contains(rawValue(command)))
            ordered.append(rawValue(command));
    }
    return ordered;
}

// Takes the list by value and removes every occurrence of each name, so the caller's list is left
// untouched.
QStringList without(QStringList names, const QStringList &removed)
{
    for (const QString &name : removed)
        names.removeAll(name);
    return names;
}

} // namespace

// Registers Setup with the metatype system, which QTest::addColumn needs before it can hold it as
// a data column.
Q_DECLARE_METATYPE(Setup)

class LumoActionsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void isEnabled_followsTheTable_data()
    {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<QStringList>("enabled");
        // Every row expects this base set unless a row says otherwise; the expected lists are
        // built by adding to it or by using without().
        const QStringList base = always + folderLoaded + withProject;
        QTest::newRow("project, no selection") << Setup([](WorkspaceFixture &) {}) << base;
        // Moving up is offered only when there is a row above, and moving down only when there is
        // a row below. Task 3 has both, task 1 is first and task 7 is last.
        QTest::newRow("middle row selected")
            << Setup([](WorkspaceFixture &f) { f.ui.setSelection(3); })
            << base + taskCommands + QStringList{QStringLiteral("moveUp"), QStringLiteral("moveDown")};
        QTest::newRow("first row selected") << Setup([](WorkspaceFixture &f) { f.ui.setSelection(1); })
                                            << base + taskCommands + QStringList{QStringLiteral("moveDown")};
        QTest::newRow("last row selected") << Setup([](WorkspaceFixture &f) { f.ui.setSelection(7); })
                                           << base + taskCommands + QStringList{QStringLiteral("moveUp")};
        // With the list sorted by status, manual moves make no sense, so only the plain task
        // commands are added.
        QTest::newRow("by status order") << Setup([](WorkspaceFixture &f) {
            f.ui.setSelection(3);
            f.ui.setListOrder(TaskListOrder::status);
        }) << base + taskCommands;
        // While the quick-add field or an inspector field has focus, the task commands stay off
        // even though a task is selected.
        QTest::newRow("quick add focused") << Setup([](WorkspaceFixture &f) {
            f.ui.setSelection(3);
            f.ui.setQuickAddFocused(true);
        }) << base;
        QTest::newRow("inspector field focused") << Setup([](WorkspaceFixture &f) {
            f.ui.setSelection(3);
            f.ui.setInspectorFocused(true);
        }) << base;
        // A selection that points at a missing task counts as no selection.
        QTest::newRow("stale selection") << Setup([](WorkspaceFixture &f) { f.ui.setSelection(99); }) << base;
        QTest::newRow("map mode") << Setup([](WorkspaceFixture &f) {
            f.ui.setSelection(3);
            f.ui.setMode(Mode::map);
        }) << base + taskCommands + mapLayout;
        // A new project with no tasks becomes the current one, and on the map it gets no layout
        // commands.
        QTest::newRow("empty project on the map") << Setup([](WorkspaceFixture &f) {
            QVERIFY(f.store.createProject(QStringLiteral("Empty"), {}));
            f.ui.setMode(Mode::map);
        }) << base;
        // Turning progress off removes only the in-progress filter command.
        QTest::newRow("progress off") << Setup([](WorkspaceFixture &f) { f.ui.setProgressEnabled(false); })
                                      << without(base, {QStringLiteral("inProgress")});
        QTest::newRow("no project") << Setup([](WorkspaceFixture &f) {
            f.store.deleteProject(f.project().id);
            QVERIFY(!f.store.hasProject());
        }) << always + folderLoaded;
        // A pending error, an open sheet, an open or export panel, or a pending confirmation
        // disables every command, including the always-on ones.
        QTest::newRow("pending error") << Setup([](WorkspaceFixture &f) { f.store.setError(QStringLiteral("x")); })
                                       << QStringList();
        QTest::newRow("editor sheet") << Setup([](WorkspaceFixture &f) { f.ui.setEditor(Editor::newProject()); })
                                      << QStringList();
        QTest::newRow("open panel") << Setup([](WorkspaceFixture &f) { f.ui.setOpening(true); }) << QStringList();
        QTest::newRow("export panel") << Setup([](WorkspaceFixture &f) { f.ui.setExporting(true); }) << QStringList();
        QTest::newRow("trash confirmation")
            << Setup([](WorkspaceFixture &f) { f.ui.setDeletionTarget(f.project()); }) << QStringList();
        QTest::newRow("task deletion pending") << Setup([](WorkspaceFixture &f) {
            f.ui.setTaskDeletion(TaskDeletion{f.project(), f.store.fileURL(), f.project().graph.tasks[0]});
        }) << QStringList();
    }

    void isEnabled_followsTheTable()
    {
        QFETCH(Setup, setup);
        QFETCH(QStringList, enabled);
        WorkspaceFixture f;
        setup(f);
        QCOMPARE(enabledCommands(f), inCatalogueOrder(enabled));
    }

    // A load that fails disables everything except the always-on commands. The load error is
    // cleared first, because a pending error alone would disable all commands and hide what the
    // failed load does.
    void failedLoad_leavesOnlyTheAlwaysCommands()
    {
        Sandbox sandbox;
        // The location preference is set to "custom" without further setup, and the test expects
        // the folder to fail to load from that state.
        sandbox.settings->setValue(FolderPreferences::locationKey, QStringLiteral("custom"));
        Workspace store(sandbox.preferences());
        QVERIFY(store.loadFailed());
        store.setError(std::nullopt);
        WindowState ui(sandbox.settings.get());
        FakeEnvironment environment;
        const LumoActions actions(store, ui, environment);
        QStringList names;
        for (LumoCommand command : allLumoCommands) {
            if (actions.isEnabled(command))
                names.append(rawValue(command));
        }
        QCOMPARE(names, inCatalogueOrder(always));
    }

    void run_actsOnTheWindowState()
    {
        WorkspaceFixture f;
        LumoActions actions = f.actions();
        // Runs a chain of commands on one LumoActions and checks the effect of each. Running the
        // current filter again keeps it, and allTasks clears it.
        actions.run(LumoCommand::board);
        QCOMPARE(f.ui.mode(), Mode::board);
        actions.run(LumoCommand::blocked);
        QCOMPARE(f.ui.filter(), std::optional(TaskStatus::blocked));
        actions.run(LumoCommand::blocked); // choosing the same filter keeps it
        QCOMPARE(f.ui.filter(), std::optional(TaskStatus::blocked));
        actions.run(LumoCommand::allTasks);
        QVERIFY(!f.ui.filter());
        actions.run(LumoCommand::inspector);
        QVERIFY(f.ui.inspector());
        actions.run(LumoCommand::exportJSON);
        // The export panel has to be closed before the next command, because an open panel
        // disables all commands.
        QVERIFY(f.ui.exporting());
        f.ui.setExporting(false);
        actions.run(LumoCommand::importJSON);
        QVERIFY(f.ui.opening());
        // importJSON opens the file panel set to JSON, and it also has to be closed before the
        // commands that follow.
        QCOMPARE(f.ui.fileChoice(), WindowState::FileChoice::json);
        f.ui.setOpening(false);
        actions.run(LumoCommand::settings);
        QCOMPARE(f.environment.settingsOpened, 1);
        actions.run(LumoCommand::showInFinder);
        // The environment double records each reveal request; the file revealed is the current
        // project's file.
        QCOMPARE(f.environment.revealed, QList<QUrl>{f.store.fileURL()});
        actions.run(LumoCommand::newTask);
        QCOMPARE(f.ui.editor(), std::optional(Editor::newTask()));
    }

    void run_editTaskAndToggle()
    {
        WorkspaceFixture f;
        f.ui.setSelection(3);
        LumoActions actions = f.actions();
        // Editing a selected task opens the inspector and asks for focus in its title field for
        // that task. Toggling then marks the task done as one undoable step.
        actions.run(LumoCommand::editTask);
        QVERIFY(f.ui.inspector());
        QCOMPARE(f.ui.titleFocusRequest(), std::optional<TaskID>(3));
        actions.run(LumoCommand::toggleCompletion);
        QVERIFY(f.project().graph.task(3)->done);
        QCOMPARE(f.stack.undoText(), QStringLiteral("Change Task Status"));
    }

    // A project passed with the command wins over the current project. After "Other" is created
    // and becomes current, the rename editor still targets the sample project.
    void run_renameFromAContextMenu_targetsThatProject()
    {
        WorkspaceFixture f;
        const Project sample = f.project();
        QVERIFY(f.store.createProject(QStringLiteral("Other"), {}));
        f.actions().run(LumoCommand::renameProject, sample);
        QCOMPARE(f.ui.editor(), std::optional(Editor::rename(sample)));
    }

    void run_arrangeUsesTheStoredDirection()
    {
        WorkspaceFixture f;
        f.ui.setMode(Mode::map);
        LumoActions actions = f.actions();
        // The vertical and horizontal commands store the direction on the project, and arrange
        // reuses the stored direction.
        actions.run(LumoCommand::vertical);
        QVERIFY(f.project().vertical);
        actions.run(LumoCommand::horizontal);
        QVERIFY(!f.project().vertical);
        const Project leftToRight = f.project();
        actions.run(LumoCommand::arrange);
        QVERIFY(!f.project().vertical);
        // Arranging a project that is already laid out this way leaves it equal to its snapshot,
        // so nothing is recorded.
        QCOMPARE(f.project(), leftToRight); // already arranged that way: nothing recorded
    }

    void run_refreshFailure_becomesTheError()
    {
        WorkspaceFixture f;
        // The documents folder is replaced by a symbolic link, which a refresh must refuse with an
        // error rather than follow.
        QVERIFY(QDir(f.sandbox.documentsFolder()).removeRecursively());
        QVERIFY(QFile::link(f.sandbox.path(), f.sandbox.documentsFolder()));
        f.actions().run(LumoCommand::refreshFolder);
        QCOMPARE(f.store.error().value_or(QString()),
                 QStringLiteral("Choose a folder instead of a file or symbolic link."));
    }

    // A palette needs a window to show over. While it is running, commands are refused, because a
    // shortcut typed into the palette would otherwise run from behind it.
    void run_isRefusedWhileThePaletteRuns()
    {
        WorkspaceFixture f;
        QObject window;
        f.environment.window = &window;
        LumoActions actions = f.actions();
        actions.run(LumoCommand::palette);
        QCOMPARE(f.environment.palettesMade, 1);
        FakePalette *palette = f.environment.lastPalette;
        QVERIFY(palette->isRunning());
        QCOMPARE(palette->shownOver, &window);
        QCOMPARE(palette->items, actions.items());

        actions.run(LumoCommand::newTask); // a shortcut typed into the palette
        QVERIFY(!f.ui.editor());

        // The panel clears its handler, then runs the chosen command.
        auto handler = std::move(palette->run);
        palette->run = nullptr;
        handler(LumoCommand::newTask);
        QCOMPARE(f.ui.editor(), std::optional(Editor::newTask()));
        f.ui.setEditor(std::nullopt);

        // The controller is kept.
        actions.run(LumoCommand::palette);
        QCOMPARE(f.environment.palettesMade, 1);
    }

    // With no window the palette is not shown, and with a sheet over the window it is not shown
    // either.
    void palette_needsAKeyWindowWithoutASheet()
    {
        WorkspaceFixture f;
        f.actions().run(LumoCommand::palette);
        QVERIFY(!f.ui.palette());
        QObject window;
        f.environment.window = &window;
        f.environment.sheet = true;
        f.actions().run(LumoCommand::palette);
        QVERIFY(!f.ui.palette());
    }

    void items_leaveOutThePaletteAndHiddenInProgress()
    {
        WorkspaceFixture f;
        QList<PaletteItem> items = f.actions().items();
        // The expected counts are 31 items with default state and 30 once progress is off.
        // Keywords are the group name, a space, and the command's own words, so a command with no
        // words ends in a lone space.
        QCOMPARE(items.size(), 31);
        QCOMPARE(items.first().keywords, QStringLiteral("Tasks add create"));
        QCOMPARE(items[3].keywords, QStringLiteral("Tasks ")); // deleteTask has no keywords
        // With the inspector shown, its item reads "Hide Inspector"; turning progress off drops
        // the in-progress item.
        f.ui.setInspector(true);
        f.ui.setProgressEnabled(false);
        items = f.actions().items();
        QCOMPARE(items.size(), 30);
        const auto inspector = std::find_if(items.cbegin(), items.cend(),
                                            [](const PaletteItem &i) { return i.command == LumoCommand::inspector; });
        QCOMPARE(inspector->title, QStringLiteral("Hide Inspector"));
    }

    // MARK: Confirmations

    void taskDeletion_messageCountsTouchingLinks_data()
    {
        // The message counts the links that touch the task. Task 8 is the "Loose" task added by
        // the test and has none, task 1 has one, and task 2 has three, which gives the plural
        // form.
        QTest::addColumn<TaskID>("task");
        QTest::addColumn<QString>("message");
        QTest::newRow("none") << TaskID(8) << QStringLiteral("Other tasks will be kept.");
        QTest::newRow("one") << TaskID(1)
                             << QStringLiteral("This will also remove 1 dependency. Other tasks will be kept.");
        QTest::newRow("three") << TaskID(2)
                               << QStringLiteral("This will also remove 3 dependencies. Other tasks will be kept.");
    }

    void taskDeletion_messageCountsTouchingLinks()
    {
        QFETCH(TaskID, task);
        QFETCH(QString, message);
        WorkspaceFixture f;
        // Adds task 8, a task with no links, for the "none" row.
        f.store.createTask(QStringLiteral("Loose"), QString(), std::nullopt, std::nullopt);
        f.actions().requestTaskDeletion(task);
        QVERIFY(f.ui.taskDeletion());
        QCOMPARE(f.ui.taskDeletion()->message(), message);
        QCOMPARE(f.ui.taskDeletion()->title(), QStringLiteral("Delete “%1”?").arg(f.project().graph.task(task)->title));
    }

    // Deleting task 2 removes it and its three links in one step, so four links remain, and a
    // single undo restores the demo graph exactly.
    void confirmTaskDeletion_deletesAsOneStep()
    {
        WorkspaceFixture f;
        LumoActions actions = f.actions();
        actions.requestTaskDeletion(2);
        const TaskDeletion deletion = *f.ui.taskDeletion();
        actions.confirmTaskDeletion(deletion);
        QVERIFY(!f.ui.taskDeletion());
        QVERIFY(!f.project().graph.task(2));
        QCOMPARE(f.project().graph.links.size(), 4);
        QCOMPARE(f.stack.undoText(), QStringLiteral("Delete Task"));
        f.stack.undo();
        QCOMPARE(f.project().graph, Graph::demo());
    }

    // Each row changes the project after the confirmations were captured: by renaming it, undoing,
    // editing a task, re-arranging, switching to another project, or moving its file away and
    // refreshing.
    void staleConfirmations_areRefused_data()
    {
        QTest::addColumn<Setup>("change");
        QTest::newRow("renamed") << Setup(
            [](WorkspaceFixture &f) { f.store.renameProject(f.project().id, QStringLiteral("Bathroom")); });
        QTest::newRow("undone") << Setup([](WorkspaceFixture &f) { f.stack.undo(); });
        QTest::newRow("task edited") << Setup([](WorkspaceFixture &f) { f.store.toggle(4); });
        QTest::newRow("re-arranged") << Setup([](WorkspaceFixture &f) { f.store.arrange(true); });
        QTest::newRow("another project") << Setup(
            [](WorkspaceFixture &f) { f.store.createProject(QStringLiteral("Other"), Graph::demo()); });
        QTest::newRow("file gone") << Setup([](WorkspaceFixture &f) {
            const QString old = f.store.fileURL().toLocalFile();
            QVERIFY(QFile::rename(old, old + QStringLiteral(".moved")));
            f.store.refresh();
        });
    }

    void staleConfirmations_areRefused()
    {
        QFETCH(Setup, change);
        WorkspaceFixture f;
        // Gives the "undone" row a step to undo.
        f.store.toggle(3); // something to undo
        LumoActions actions = f.actions();
        actions.requestTaskDeletion(5);
        QVERIFY(f.ui.taskDeletion());
        const TaskDeletion deletion = *f.ui.taskDeletion();
        // Only one confirmation can be pending at once, so the deletion is cleared before the
        // dependency removal is requested.
        f.ui.setTaskDeletion(std::nullopt); // one confirmation at a time
        actions.requestDependencyRemoval({3, 5});
        QVERIFY(f.ui.dependencyRemoval());
        const DependencyRemoval removal = *f.ui.dependencyRemoval();
        QCOMPARE(removal.message,
                 QStringLiteral(
                     "“Install Cabinets” will no longer depend on “Remove Old Cabinets”. Both tasks will be kept."));
        f.ui.setDependencyRemoval(std::nullopt);
        // The change runs after both confirmations are captured. Confirming either one afterwards
        // must be refused with its own message, without adding to the undo stack and without
        // deleting task 5.
        change(f);
        const int steps = f.stack.count();

        actions.confirmTaskDeletion(deletion);
        QCOMPARE(f.store.error().value_or(QString()),
                 QStringLiteral("The project changed. Review the task before deleting it."));
        f.store.setError(std::nullopt);
        actions.confirmDependencyRemoval(removal);
        QCOMPARE(f.store.error().value_or(QString()),
                 QStringLiteral("The project changed. Review the dependency before removing it."));
        QCOMPARE(f.stack.count(), steps);
        for (const Project &project : f.store.library().projects) {
            if (project.id == deletion.project.id)
                QVERIFY(project.graph.task(5));
        }
    }

    // A removal request is ignored when task 9 does not exist or when there is no dependency from
    // 3 to 4. Only the existing dependency from 1 to 2 opens a confirmation, and confirming it
    // removes that link as one undoable step.
    void dependencyRemoval_needsBothTasks()
    {
        WorkspaceFixture f;
        LumoActions actions = f.actions();
        actions.requestDependencyRemoval({9, 3});
        QVERIFY(!f.ui.dependencyRemoval());
        actions.requestDependencyRemoval({3, 4});
        QVERIFY(!f.ui.dependencyRemoval());
        actions.requestDependencyRemoval({1, 2});
        QVERIFY(f.ui.dependencyRemoval());
        actions.confirmDependencyRemoval(*f.ui.dependencyRemoval());
        QVERIFY(!f.project().graph.links.contains(Dependency{1, 2}));
        QCOMPARE(f.stack.undoText(), QStringLiteral("Remove Dependency"));
    }

    // Deletion requests are ignored while a sheet is open and while the palette is running.
    void requests_areIgnoredWhileBusy()
    {
        WorkspaceFixture f;
        f.ui.setEditor(Editor::newProject());
        f.actions().requestTaskDeletion(3);
        QVERIFY(!f.ui.taskDeletion());
        f.ui.setEditor(std::nullopt);
        QObject window;
        f.environment.window = &window;
        f.actions().run(LumoCommand::palette);
        f.actions().requestTaskDeletion(3);
        QVERIFY(!f.ui.taskDeletion());
    }

    // MARK: Board

    void moveOnBoard_rules()
    {
        WorkspaceFixture f;
        LumoActions actions = f.actions();
        // The drag carries the project id, the file URL, a copy of task 5 and a fresh token. Task
        // 5 is expected to be blocked.
        const BoardDrag drag{f.project().id, f.store.fileURL(), *f.project().graph.task(5), QUuid::createUuid()};
        // Drops count only in board mode.
        QVERIFY(!actions.moveOnBoard(drag, TaskStatus::done)); // not on the board
        f.ui.setMode(Mode::board);
        f.ui.setFilter(TaskStatus::blocked);
        BoardDrag otherFile = drag;
        otherFile.fileURL = QUrl::fromLocalFile(QStringLiteral("/elsewhere.corvane"));
        // A drag from another file is refused.
        QVERIFY(!actions.moveOnBoard(otherFile, TaskStatus::done));
        // A blocked task cannot be moved to ready, but it can be moved to in progress. That move
        // clears the blocked filter so the task stays visible, and it selects the task.
        QVERIFY(!actions.moveOnBoard(drag, TaskStatus::ready)); // still blocked
        QVERIFY(actions.moveOnBoard(drag, TaskStatus::inProgress));
        QVERIFY(!f.ui.filter());
        QCOMPARE(f.ui.selection(), std::optional<TaskID>(5));
        QCOMPARE(f.stack.undoText(), QStringLiteral("Move Task to In Progress"));
        // With progress turned off, the test expects a drag of task 6 to done to be refused as
        // well.
        f.ui.setProgressEnabled(false);
        QVERIFY(!actions.moveOnBoard({drag.projectID, drag.fileURL, *f.project().graph.task(6), drag.token},
                                     TaskStatus::done));
    }

    // MARK: List planning

    void moveDown_onRowZeroOfThree()
    {
        WorkspaceFixture f;
        // A new project numbers its tasks from 1, so A, B and C get ids 1, 2 and 3.
        QVERIFY(f.store.createProject(QStringLiteral("Three"), {}));
        for (const char *title : {"A", "B", "C"})
            f.store.createTask(QString::fromLatin1(title), QString(), std::nullopt, std::nullopt);
        f.ui.setSelection(1);
        // Moving task 1 down swaps it with task 2 to give {2, 1, 3}, and the selection follows
        // task 1. Moving it up again restores {1, 2, 3}.
        f.actions().run(LumoCommand::moveDown);
        QCOMPARE(f.taskOrder(), (QList<TaskID>{2, 1, 3}));
        QCOMPARE(f.ui.selection(), std::optional<TaskID>(1));
        QCOMPARE(f.stack.undoText(), QStringLiteral("Move Task"));
        f.actions().run(LumoCommand::moveUp);
        QCOMPARE(f.taskOrder(), (QList<TaskID>{1, 2, 3}));
    }

    void moveListRows_withAFilter_permutesOnlyVisibleSlots()
    {
        WorkspaceFixture f;
        // Done tasks of the sample: 1 and 2; make 4 done too so a hidden task sits between.
        f.store.toggle(4);
        // With the done filter the visible rows are tasks 1, 2 and 4, which sit in slots 0, 1 and
        // 3 of the full order. Moving row offset 2 (task 4) to destination 0 gives the visible
        // order 4, 1, 2, written back into those same slots. The result is {4, 1, 3, 2, 5, 6, 7},
        // and task 3 stays where it was.
        f.ui.setFilter(TaskStatus::done);
        LumoActions actions = f.actions();
        const QList<TaskItem> rows = actions.manualRows();
        QCOMPARE(rows.size(), 3);
        QVERIFY(actions.moveListRows(rows, {2}, 0)); // task 4 to the top of the visible rows
        QCOMPARE(f.taskOrder(), (QList<TaskID>{4, 1, 3, 2, 5, 6, 7}));
        QCOMPARE(f.ui.selection(), std::optional<TaskID>(4));
    }

    // The demo project has 7 rows, so offset 7 and destination 8 are out of range. Moving row 2 to
    // 2 or 3 would leave the order unchanged and is refused too.
    void moveListRows_refusals_data()
    {
        QTest::addColumn<QList<qsizetype>>("offsets");
        QTest::addColumn<qsizetype>("destination");
        QTest::newRow("no offsets") << QList<qsizetype>{} << qsizetype(0);
        QTest::newRow("offset out of range") << QList<qsizetype>{7} << qsizetype(0);
        QTest::newRow("destination out of range") << QList<qsizetype>{0} << qsizetype(8);
        QTest::newRow("onto itself") << QList<qsizetype>{2} << qsizetype(2);
        QTest::newRow("just after itself") << QList<qsizetype>{2} << qsizetype(3);
    }

    void moveListRows_refusals()
    {
        QFETCH(QList<qsizetype>, offsets);
        QFETCH(qsizetype, destination);
        WorkspaceFixture f;
        LumoActions actions = f.actions();
        QVERIFY(!actions.moveListRows(actions.manualRows(), offsets, destination));
        // Each refusal must leave the undo stack empty.
        QCOMPARE(f.stack.count(), 0);
    }

    void moveListRows_refusesStaleRowsAndOtherOrders()
    {
        WorkspaceFixture f;
        LumoActions actions = f.actions();
        QList<TaskItem> rows = actions.manualRows();
        // Rows that no longer match the project's order are refused, as are moves while the list
        // uses dependencies order or while the window is in board mode.
        rows.swapItemsAt(0, 1);
        QVERIFY(!actions.moveListRows(rows, {0}, 2));
        f.ui.setListOrder(TaskListOrder::dependencies);
        QVERIFY(!actions.moveListRows(actions.manualRows(), {0}, 2));
        f.ui.setListOrder(TaskListOrder::manual);
        f.ui.setMode(Mode::board);
        QVERIFY(!actions.moveListRows(actions.manualRows(), {0}, 2));
        QCOMPARE(f.stack.count(), 0);
    }

    void quickAdd_clearsOnlyFiltersThatWouldHideTheTask_data()
    {
        // Pairs the filter before a quick add with the filter expected after it. Only the ready
        // filter is kept; blocked, in progress and done are cleared.
        QTest::addColumn<std::optional<TaskStatus>>("filter");
        QTest::addColumn<std::optional<TaskStatus>>("after");
        QTest::newRow("none") << std::optional<TaskStatus>() << std::optional<TaskStatus>();
        QTest::newRow("ready") << std::optional(TaskStatus::ready) << std::optional(TaskStatus::ready);
        QTest::newRow("blocked") << std::optional(TaskStatus::blocked) << std::optional<TaskStatus>();
        QTest::newRow("in progress") << std::optional(TaskStatus::inProgress) << std::optional<TaskStatus>();
        QTest::newRow("done") << std::optional(TaskStatus::done) << std::optional<TaskStatus>();
    }

    void quickAdd_clearsOnlyFiltersThatWouldHideTheTask()
    {
        QFETCH(std::optional<TaskStatus>, filter);
        QFETCH(std::optional<TaskStatus>, after);
        WorkspaceFixture f;
        f.ui.setFilter(filter);
        // The text is trimmed into the title, the new task is selected, and the step is recorded
        // as "Add Task".
        QVERIFY(f.actions().quickAdd(QStringLiteral("  Paint walls \n")));
        QCOMPARE(f.ui.filter(), after);
        const TaskItem &added = f.project().graph.tasks.last();
        QCOMPARE(added.title, QStringLiteral("Paint walls"));
        QCOMPARE(f.ui.selection(), std::optional<TaskID>(added.id));
        QCOMPARE(f.stack.undoText(), QStringLiteral("Add Task"));
    }

    void importFile_namesTheProjectAfterTheFileOrReports()
    {
        WorkspaceFixture f;
        const QString path = f.sandbox.path(QStringLiteral("Plan.json"));
        // A graph JSON file becomes a new project named after the file without its extension, so
        // "Plan.json" gives "Plan". An empty JSON array is refused with the import-failed prefix.
        writeBytes(path, encodeGraphJson(Graph::demo()));
        f.actions().importFile(QUrl::fromLocalFile(path));
        QCOMPARE(f.store.library().current()->name, QStringLiteral("Plan"));
        QCOMPARE(f.stack.undoText(), QStringLiteral("Create Project"));
        writeBytes(path, "[]");
        f.actions().importFile(QUrl::fromLocalFile(path));
        QVERIFY(f.store.error().value_or(QString()).startsWith(QStringLiteral("Couldn’t import the project.\n")));
    }

    // Every failure reason is shown after the same "Couldn't import" line. The rows cover invalid
    // JSON, a task linked to itself, a repeated task id, and a file name that is blank once its
    // extension is removed.
    void importFile_failure_alwaysSaysTheImportFailed_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        QTest::newRow("not JSON") << QStringLiteral("Notes.json") << QByteArray("Buy milk\n")
                                  << QStringLiteral("The file isn’t valid JSON. It may be damaged or may not be a "
                                                    "JSON file.");
        QTest::newRow("self link")
            << QStringLiteral("Loop.json")
            << QByteArray("{\"links\":[{\"from\":1,\"to\":1}],\"tasks\":[{\"color\":\"#10b981\",\"done\":false,"
                          "\"id\":1,\"title\":\"A\",\"x\":0,\"y\":0}]}")
            << QStringLiteral("A task can’t depend on itself.");
        QTest::newRow("duplicate id")
            << QStringLiteral("Twice.json")
            << QByteArray("{\"links\":[],\"tasks\":[{\"color\":\"#10b981\",\"done\":false,\"id\":1,\"title\":"
                          "\"A\",\"x\":0,\"y\":0},{\"color\":\"#10b981\",\"done\":false,\"id\":1,\"title\":"
                          "\"B\",\"x\":0,\"y\":0}]}")
            << QStringLiteral("More than one task has the ID 1.");
        QTest::newRow("no name") << QStringLiteral("   .json") << encodeGraphJson(Graph::demo())
                                 << QStringLiteral("Enter a project name.");
    }
    void importFile_failure_alwaysSaysTheImportFailed()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        WorkspaceFixture f;
        const qsizetype before = f.store.library().projects.size();
        const QString path = f.sandbox.path(fileName);
        writeBytes(path, bytes);
        f.actions().importFile(QUrl::fromLocalFile(path));
        QCOMPARE(f.store.error(), std::optional<QString>(QStringLiteral("Couldn’t import the project.\n") + reason));
        QCOMPARE(f.store.library().projects.size(), before);
    }

    // The codes pick the busy state: 0 is an open editor sheet, 1 a pending trash confirmation, 2
    // an open file panel and 3 an open export panel.
    void openProject_whileBusy_isRefusedAndClosesNoPalette_data()
    {
        QTest::addColumn<int>("busy");
        QTest::newRow("sheet") << 0;
        QTest::newRow("confirmation") << 1;
        QTest::newRow("open panel") << 2;
        QTest::newRow("export panel") << 3;
    }

    void openProject_whileBusy_isRefusedAndClosesNoPalette()
    {
        QFETCH(int, busy);
        WorkspaceFixture f;
        const Project other = makeProject(QStringLiteral("Other"));
        const QUrl url = writeProject(f.sandbox.path(QStringLiteral("Elsewhere")), other);
        switch (busy) {
        case 0:
            f.ui.setEditor(Editor::newTask());
            break;
        case 1:
            f.ui.setDeletionTarget(f.project());
            break;
        case 2:
            f.ui.chooseFile(WindowState::FileChoice::project);
            break;
        default:
            f.ui.setExporting(true);
            break;
        }
        // While busy, opening is refused with a message and the current project is still the one
        // shown.
        f.actions().openProject(url);
        QCOMPARE(f.store.error().value_or(QString()),
                 QStringLiteral("Finish the current action before opening another project."));
        QCOMPARE(f.project().name, QStringLiteral("Kitchen Renovation"));
    }

    void openProject_closesThePaletteAndOpensTheFile()
    {
        WorkspaceFixture f;
        QObject window;
        f.environment.window = &window;
        f.actions().run(LumoCommand::palette);
        FakePalette *palette = f.environment.lastPalette;
        QVERIFY(palette && palette->visible);
        const Project other = makeProject(QStringLiteral("Other"));
        const QUrl url = writeProject(f.sandbox.path(QStringLiteral("Elsewhere")), other);
        // Opening closes the running palette without handing the focus back to it. The opened
        // project then becomes the library's selection.
        f.actions().openProject(url);
        QVERIFY(!palette->visible);
        QVERIFY(!palette->closedReturningFocus);
        QCOMPARE(f.store.library().selected, std::optional<QUuid>(other.id));
        QVERIFY(!f.store.error());
    }

    void exportGraph_writesTheGraphOrReports()
    {
        WorkspaceFixture f;
        // Without a format, the export name is the project name with .json.
        QCOMPARE(f.actions().exportFileName(), QStringLiteral("Kitchen Renovation.json"));
        const QString path = f.sandbox.path(QStringLiteral("Export.json"));
        f.actions().exportGraph(f.project().graph, QUrl::fromLocalFile(path));
        // Reading the written file back must give an equal graph.
        QCOMPARE(GraphFile::read(readBytes(path)).graph, f.project().graph);
        // A missing parent folder makes the write fail, and the failure is reported as an error.
        f.actions().exportGraph(f.project().graph,
                                QUrl::fromLocalFile(f.sandbox.path(QStringLiteral("Missing/Export.json"))));
        QVERIFY(f.store.error());
    }

    void quickAdd_refusals()
    {
        WorkspaceFixture f;
        LumoActions actions = f.actions();
        // Quick add refuses blank text, map mode and a pending error, and the demo project keeps
        // its 7 tasks.
        QVERIFY(!actions.quickAdd(QStringLiteral("   ")));
        f.ui.setMode(Mode::map);
        QVERIFY(!actions.quickAdd(QStringLiteral("Task")));
        f.ui.setMode(Mode::list);
        f.store.setError(QStringLiteral("pending"));
        QVERIFY(!actions.quickAdd(QStringLiteral("Task")));
        QCOMPARE(f.project().graph.tasks.size(), 7);
    }
};

QTEST_GUILESS_MAIN(LumoActionsTest)
#include "tst_lumoactions.moc"
