/*
 * Tests WindowState, the per-window UI state. It covers the defaults it takes from empty settings
 * and how strictly it reads launch preferences. It also checks which setters write back to
 * QSettings and how `changed` signals are merged by real change and by Batch scopes. The rest
 * covers the palette reference, values derived from other fields, and the rules in `didCreateTask`
 * and `reconcileSelection`. Most tests build a Sandbox and hand its settings pointer to a
 * WindowState; tests that need a project use a WorkspaceFixture instead.
 */
#include "support/WorkspaceFixture.h"

#include <QSignalSpy>

using namespace corvane;
using namespace corvane::testing;

class WindowStateTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void freshInstallation_defaults()
    {
        Sandbox sandbox;
        // The sandbox settings hold no keys yet, so every value below must be the built-in
        // default.
        const WindowState ui(sandbox.settings.get());
        QCOMPARE(ui.mode(), Mode::list);
        QVERIFY(!ui.inspector());
        QVERIFY(ui.progressEnabled());
        QVERIFY(!ui.filter());
        QCOMPARE(ui.listOrder(), TaskListOrder::manual);
        QCOMPARE(ui.settingsPane(), SettingsPane::general);
        QCOMPARE(ui.fileChoice(), WindowState::FileChoice::project);
        QVERIFY(!ui.palette());
    }

    // Each row stores one raw value under one key and lists the mode, inspector and progress
    // values a new launch must see. The readers are strict. View names must match case exactly:
    // "board" falls back to the List. The inspector accepts `true` or the text "true", but not
    // "YES". Progress turns off only for `false` or the text "false"; "no" and 0 leave it on.
    void launchPreferences_areReadExactly_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<bool>("inspector");
        QTest::addColumn<bool>("progress");
        const QString view = WindowState::startViewKey;
        const QString inspector = WindowState::showInspectorAtLaunchKey;
        const QString progress = WindowState::boardProgressKey;
        QTest::newRow("Board") << view << QVariant(QStringLiteral("Board")) << Mode::board << false << true;
        QTest::newRow("Map") << view << QVariant(QStringLiteral("Map")) << Mode::map << false << true;
        QTest::newRow("board (wrong case)") << view << QVariant(QStringLiteral("board")) << Mode::list << false << true;
        QTest::newRow("inspector true") << inspector << QVariant(true) << Mode::list << true << true;
        QTest::newRow("inspector text true")
            << inspector << QVariant(QStringLiteral("true")) << Mode::list << true << true;
        QTest::newRow("inspector YES") << inspector << QVariant(QStringLiteral("YES")) << Mode::list << false << true;
        QTest::newRow("progress false") << progress << QVariant(false) << Mode::list << false << false;
        QTest::newRow("progress text false")
            << progress << QVariant(QStringLiteral("false")) << Mode::list << false << false;
        QTest::newRow("progress as string")
            << progress << QVariant(QStringLiteral("no")) << Mode::list << false << true;
        QTest::newRow("progress as number") << progress << QVariant(0) << Mode::list << false << true;
    }

    void launchPreferences_areReadExactly()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        QFETCH(Mode, mode);
        QFETCH(bool, inspector);
        QFETCH(bool, progress);
        Sandbox sandbox;
        sandbox.settings->setValue(key, stored);
        // Writes the value to the INI file, so the second QSettings below reads it from disk.
        sandbox.settings->sync();
        // A fresh store reads the INI file the way the next launch would.
        QSettings reread(sandbox.settings->fileName(), QSettings::IniFormat);
        // Only this second instance, which read from disk, is given to the WindowState.
        const WindowState ui(&reread);
        QCOMPARE(ui.mode(), mode);
        QCOMPARE(ui.inspector(), inspector);
        QCOMPARE(ui.progressEnabled(), progress);
    }

    // Start view and inspector are read at launch only, so changing them in a window must not
    // write their keys.
    void modeAndInspector_areNeverWrittenBack()
    {
        Sandbox sandbox;
        WindowState ui(sandbox.settings.get());
        ui.setMode(Mode::board);
        ui.setInspector(true);
        QVERIFY(!sandbox.settings->contains(WindowState::startViewKey));
        QVERIFY(!sandbox.settings->contains(WindowState::showInspectorAtLaunchKey));
    }

    // Turning progress tracking off stores the switch and closes an open palette without handing
    // focus back. It keeps a Blocked filter but drops an In Progress one.
    void progressSwitch_storesDropsTheFilterAndClosesThePalette()
    {
        Sandbox sandbox;
        WindowState ui(sandbox.settings.get());
        auto palette = std::make_unique<FakePalette>();
        FakePalette *fake = palette.get();
        // The one-argument form stores a plain palette pointer; FakePalette is not a QObject here.
        ui.setPalette(fake);

        ui.setFilter(TaskStatus::blocked);
        ui.setProgressEnabled(false);
        // The Blocked filter survives tracking being turned off.
        QCOMPARE(ui.filter(), std::optional(TaskStatus::blocked));
        QCOMPARE(sandbox.settings->value(WindowState::boardProgressKey).toBool(), false);
        QCOMPARE(fake->closes, 1);
        QVERIFY(!fake->closedReturningFocus);

        ui.setProgressEnabled(true);
        ui.setFilter(TaskStatus::inProgress);
        ui.setProgressEnabled(false);
        // With tracking off, the In Progress filter has nothing to match, so it is cleared.
        QVERIFY(!ui.filter());

        // Every assignment stores, even of the same value.
        sandbox.settings->remove(WindowState::boardProgressKey);
        ui.setProgressEnabled(false);
        QVERIFY(sandbox.settings->contains(WindowState::boardProgressKey));
    }

    // The second `setSelection(3)` and `setMode(Mode::list)` (already the default) change nothing.
    // Only the first call may signal, naming selection alone.
    void setters_notifyOnlyRealChanges()
    {
        Sandbox sandbox;
        WindowState ui(sandbox.settings.get());
        QSignalSpy spy(&ui, &WindowState::changed);
        ui.setSelection(3);
        ui.setSelection(3);
        ui.setMode(Mode::list);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<WindowState::Fields>(), WindowState::Fields(WindowState::Field::selection));
    }

    void changesMadeTogether_reachListenersAsOneSignal()
    {
        using F = WindowState::Field;
        Sandbox sandbox;
        WindowState ui(sandbox.settings.get());
        // Set before the spy is attached, so that `didCreateTask` below has a filter to clear and
        // reports it.
        ui.setFilter(TaskStatus::done);
        QSignalSpy spy(&ui, &WindowState::changed);
        // True only when exactly one signal arrived and it carried exactly these fields. It clears
        // the spy so each step is checked alone.
        auto only = [&spy](WindowState::Fields fields) {
            const bool one = spy.count() == 1 && spy.at(0).at(0).value<WindowState::Fields>() == fields;
            spy.clear();
            return one;
        };

        // `edit` changes three fields but sends one signal.
        ui.edit(3);
        QVERIFY(only(F::selection | F::inspector | F::titleFocusRequest));
        // In the List, creating a task without a link clears the filter and selects the new task,
        // in one signal.
        ui.didCreateTask(9, std::nullopt);
        QVERIFY(only(F::filter | F::selection));
        ui.setQuickDraft(QStringLiteral("half typed"));
        ui.setLinkedHighlight(4);
        // Drops the draft and highlight signals, so only the signal from `resetForDocument` is
        // checked.
        spy.clear();
        ui.resetForDocument();
        QVERIFY(only(F::quickDraft | F::linkedHighlight | F::selection));
        // Choosing a file also starts opening it, and both go out together.
        ui.chooseFile(WindowState::FileChoice::json);
        QVERIFY(only(F::fileChoice | F::opening));

        // Nested batches send once, when the outermost ends; a batch that changed nothing sends nothing.
        {
            const WindowState::Batch outer(ui);
            {
                const WindowState::Batch inner(ui);
                ui.setMode(Mode::map);
            }
            // The inner batch has ended but the outer one is still open, so nothing has been sent
            // yet.
            QCOMPARE(spy.count(), 0);
            ui.setListOrder(TaskListOrder::status);
        }
        // Changes from the inner and outer scopes arrive merged in the outer batch's one signal.
        QVERIFY(only(F::mode | F::listOrder));
        {
            const WindowState::Batch unchanged(ui);
            // Map is already the mode, so this batch records no change.
            ui.setMode(Mode::map);
        }
        QCOMPARE(spy.count(), 0);

        // A listener that changes the state again is heard at once, not swallowed.
        QObject listener;
        // This listener answers a filter change by changing the selection inside the signal.
        connect(&ui, &WindowState::changed, &listener, [&ui](WindowState::Fields fields) {
            if (fields & F::filter)
                ui.setSelection(std::nullopt);
        });
        ui.setSelection(2);
        spy.clear();
        ui.setFilter(TaskStatus::ready);
        // The filter signal plus the selection change the listener made while handling it.
        QCOMPARE(spy.count(), 2);
        QVERIFY(!ui.selection());
    }

    // A palette registered together with a QObject is tracked, so `palette()` returns null once
    // that object is destroyed.
    void palette_isAReferenceThatForgetsADestroyedPanel()
    {
        struct Panel : QObject, FakePalette {};
        Sandbox sandbox;
        WindowState ui(sandbox.settings.get());
        auto panel = std::make_unique<Panel>();
        // The second argument is the QObject whose destruction WindowState watches.
        ui.setPalette(panel.get(), panel.get());
        QCOMPARE(ui.palette(), static_cast<CommandPaletteController *>(panel.get()));
        // Destroying the panel must be enough for the stored reference to read as null.
        panel.reset();
        QVERIFY(!ui.palette());
        // Turning tracking off closes only a palette that still exists.
        ui.setProgressEnabled(false);
    }

    void derivedValues()
    {
        WorkspaceFixture f;
        QVERIFY(!f.ui.confirmingDeletion());
        // A project as deletion target sets both `deletingProject` and `confirmingDeletion`.
        f.ui.setDeletionTarget(f.project());
        QVERIFY(f.ui.deletingProject());
        QVERIFY(f.ui.confirmingDeletion());
        f.ui.setDeletionTarget(std::nullopt);
        // A pending dependency removal also counts as confirming a deletion, even with no target
        // set.
        f.ui.setDependencyRemoval(DependencyRemoval::make(f.project(), f.store.fileURL(), {1, 2}));
        QVERIFY(f.ui.confirmingDeletion());

        f.ui.setQuickAddFocused(true);
        QVERIFY(f.ui.editingText());
        f.ui.setMode(Mode::map); // the quick-add field only counts in the List
        QVERIFY(!f.ui.editingText());
        f.ui.setInspectorFocused(true);
        // Focus in the inspector counts as editing text in any mode, Map included.
        QVERIFY(f.ui.editingText());
    }

    void chooseFileAndEdit()
    {
        Sandbox sandbox;
        WindowState ui(sandbox.settings.get());
        ui.chooseFile(WindowState::FileChoice::json);
        QCOMPARE(ui.fileChoice(), WindowState::FileChoice::json);
        QVERIFY(ui.opening());
        ui.edit(4);
        QCOMPARE(ui.selection(), std::optional<TaskID>(4));
        QVERIFY(ui.inspector());
        QCOMPARE(ui.titleFocusRequest(), std::optional<TaskID>(4));
    }

    // Each row gives the mode and whether the new task links to task 3, then the expected filter,
    // selection and highlight. The filter starts as Ready and the highlight as task 5. Without a
    // link, the List and Board drop the filter, select task 9 and clear the highlight; the Map
    // keeps the filter. With a link, the filter stays and task 3 is selected. The new task 9 is
    // highlighted in the List, while the Board clears the highlight.
    void didCreateTask_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<bool>("linked");
        QTest::addColumn<std::optional<TaskStatus>>("filterAfter");
        QTest::addColumn<std::optional<TaskID>>("selection");
        QTest::addColumn<std::optional<TaskID>>("highlight");
        QTest::newRow("list") << Mode::list << false << std::optional<TaskStatus>() << std::optional<TaskID>(9)
                              << std::optional<TaskID>();
        QTest::newRow("board") << Mode::board << false << std::optional<TaskStatus>() << std::optional<TaskID>(9)
                               << std::optional<TaskID>();
        QTest::newRow("map keeps the filter") << Mode::map << false << std::optional(TaskStatus::ready)
                                              << std::optional<TaskID>(9) << std::optional<TaskID>();
        QTest::newRow("linked in the list") << Mode::list << true << std::optional(TaskStatus::ready)
                                            << std::optional<TaskID>(3) << std::optional<TaskID>(9);
        QTest::newRow("linked on the board") << Mode::board << true << std::optional(TaskStatus::ready)
                                             << std::optional<TaskID>(3) << std::optional<TaskID>();
    }

    void didCreateTask()
    {
        QFETCH(Mode, mode);
        QFETCH(bool, linked);
        QFETCH(std::optional<TaskStatus>, filterAfter);
        QFETCH(std::optional<TaskID>, selection);
        QFETCH(std::optional<TaskID>, highlight);
        Sandbox sandbox;
        WindowState ui(sandbox.settings.get());
        ui.setMode(mode);
        ui.setFilter(TaskStatus::ready);
        ui.setLinkedHighlight(5);
        // Links the new task to existing task 3 as a prerequisite; the other fields are given
        // arbitrary values.
        const std::optional<NewTaskLink> link =
            linked ? std::optional(NewTaskLink{QUuid::createUuid(), QUrl(), 3, TaskRelation::prerequisite})
                   : std::nullopt;
        ui.didCreateTask(9, link);
        QCOMPARE(ui.filter(), filterAfter);
        QCOMPARE(ui.selection(), selection);
        QCOMPARE(ui.linkedHighlight(), highlight);
    }

    // `visible` is the demo graph's List under a Done filter with progress on. The list stays the
    // same for every call below.
    void reconcileSelection_keepsHiddenTasksWhileInspecting()
    {
        Sandbox sandbox;
        WindowState ui(sandbox.settings.get());
        const Graph graph = Graph::demo();
        const QList<TaskItem> visible = TaskPresentation(graph, TaskStatus::done, true).tasks(Mode::list);
        ui.setSelection(3);
        ui.setLinkedHighlight(4);
        ui.setInspector(true);
        // While the inspector is open, the selected task is kept even if the filter hides it.
        ui.reconcileSelection(graph, visible);
        QCOMPARE(ui.selection(), std::optional<TaskID>(3));
        ui.setInspector(false);
        ui.reconcileSelection(graph, visible);
        // With the inspector closed, a selection missing from the visible list is dropped, but the
        // highlight of task 4 stays.
        QVERIFY(!ui.selection());
        QCOMPARE(ui.linkedHighlight(), std::optional<TaskID>(4));
        Graph smaller = graph;
        smaller.remove(4);
        // The highlight is dropped only once its task no longer exists in the graph.
        ui.reconcileSelection(smaller, visible);
        QVERIFY(!ui.linkedHighlight());
    }
};

// Runs the tests under QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(WindowStateTest)
#include "tst_windowstate.moc"
