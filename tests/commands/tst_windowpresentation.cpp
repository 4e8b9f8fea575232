/*
 * Tests that WindowPresentation answers each store or window-state change with at most one
 * `changed` signal, whose PresentationChange says what changed. Each test builds a
 * WorkspaceFixture, makes the presentation over its store and ui, and attaches a QSignalSpy before
 * acting. It then makes one change and checks three things: how many signals arrived, which reason
 * the last one carries, and the rebuilt `current()` snapshot. `generation()` tells rebuilds apart
 * from notices that need none. It must stay put for unrelated UI edits and for a rename.
 */
#include "commands/WindowPresentation.h"
#include "support/WorkspaceFixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace corvane;
using namespace corvane::testing;

// Lets QVariant hold a PresentationChange, so the spy can record the signal's argument and
// `value<>()` can read it back.
Q_DECLARE_METATYPE(corvane::PresentationChange)

namespace {

// Reads the first argument of the most recent emission. The spy must not be empty, so every caller
// checks `spy.size()` first.
PresentationChange lastChange(const QSignalSpy &spy)
{
    return spy.last().at(0).value<PresentationChange>();
}

} // namespace

class WindowPresentationTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before any test, so every spy made later can store the PresentationChange
    // argument.
    void initTestCase() { qRegisterMetaType<PresentationChange>(); }

    void edit_rebuildsOnceWithTheTasksThatChanged()
    {
        WorkspaceFixture f;
        WindowPresentation presentation(f.store, f.ui);
        QSignalSpy spy(&presentation, &WindowPresentation::changed);
        // Taken before the edit, so the check after it can require exactly one rebuild.
        const quint64 before = presentation.generation();
        const TaskID first = f.project().graph.tasks.first().id;

        // A single store edit. The expected answer is a partial update that names this task, not a
        // full one.
        f.store.toggle(first);

        QCOMPARE(spy.size(), 1);
        QCOMPARE(presentation.generation(), before + 1);
        const PresentationChange change = lastChange(spy);
        // Only the graph part is filled in, so the window can redraw the named tasks instead of
        // everything.
        QVERIFY(!change.needsFullUpdate());
        QVERIFY(change.graph.has_value());
        QCOMPARE(change.graph->changedTasks, QList<TaskID>{first});
        // The snapshot was rebuilt from the edited project, not left as it was before the toggle.
        QCOMPARE(presentation.current().graph(), f.project().graph);
        // The toggled task's dependents follow it.
        QSet<TaskID> expected{first};
        // Builds the expected set by hand: the toggled task plus the target of every link that
        // starts at it, that is, its direct dependents.
        for (const Dependency &link : f.project().graph.links) {
            if (link.from == first)
                expected.insert(link.to);
        }
        QCOMPARE(change.affectedTasks(f.project().graph), expected);

        // Undo reports the mirror change, again once.
        f.stack.undo();
        // Undo is a second store change and must also arrive as exactly one signal naming the same
        // task.
        QCOMPARE(spy.size(), 2);
        QCOMPARE(lastChange(spy).graph->changedTasks, QList<TaskID>{first});
    }

    // Both ends of a link that comes or goes are redrawn: the dependent's status follows the link.
    void linkAddedOrRemoved_affectsBothEnds_data()
    {
        // One row adds the link after the presentation exists; the other removes a link made
        // before it.
        QTest::addColumn<bool>("adding");
        QTest::newRow("added") << true;
        QTest::newRow("removed") << false;
    }

    void linkAddedOrRemoved_affectsBothEnds()
    {
        QFETCH(bool, adding);
        WorkspaceFixture f;
        // A fresh project with an empty graph, so the two tasks added next are the only ones and
        // can be read by index.
        QVERIFY(f.store.createProject(QStringLiteral("Pair"), {}));
        QVERIFY(f.store.modify(QStringLiteral("Add Task"), [](Graph &graph) {
            graph.add(QStringLiteral("First"));
            graph.add(QStringLiteral("Second"));
        }));
        const TaskID first = f.project().graph.tasks[0].id;
        const TaskID second = f.project().graph.tasks[1].id;
        // In the "removed" row the link exists before the presentation and spy are made, so the
        // only signal seen comes from `disconnect`.
        if (!adding)
            f.store.connect(first, second);
        WindowPresentation presentation(f.store, f.ui);
        QSignalSpy spy(&presentation, &WindowPresentation::changed);

        if (adding)
            f.store.connect(first, second);
        else
            f.store.disconnect({first, second});

        QCOMPARE(spy.size(), 1);
        const PresentationChange change = lastChange(spy);
        QCOMPARE(change.affectedTasks(f.project().graph), (QSet<TaskID>{first, second}));
        // The dependent's status comes from the rebuilt snapshot: blocked behind the not-done
        // first task while linked, ready once the link is gone.
        QCOMPARE(presentation.current().status(*f.project().graph.task(second)),
                 adding ? TaskStatus::blocked : TaskStatus::ready);
    }

    // None of these edits changes what the presentation shows, so there must be no rebuild and no
    // signal at all.
    void unrelatedChanges_doNotRebuild()
    {
        WorkspaceFixture f;
        WindowPresentation presentation(f.store, f.ui);
        QSignalSpy spy(&presentation, &WindowPresentation::changed);
        const quint64 before = presentation.generation();

        f.ui.setSelection(f.project().graph.tasks.first().id);
        f.ui.setQuickDraft(QStringLiteral("Typing"));
        f.ui.setMode(Mode::map);
        f.ui.setListOrder(TaskListOrder::status);
        f.store.setError(QStringLiteral("Something"));

        // Five changes and the generation has not moved: not one of them rebuilt.
        QCOMPARE(presentation.generation(), before);
        QCOMPARE(spy.size(), 0);
    }

    // Filter and progress tracking each trigger one rebuild, and each marks its own reason flag.
    void filterAndTracking_rebuildWithTheirReason()
    {
        WorkspaceFixture f;
        WindowPresentation presentation(f.store, f.ui);
        QSignalSpy spy(&presentation, &WindowPresentation::changed);

        f.ui.setFilter(TaskStatus::done);
        QCOMPARE(spy.size(), 1);
        QVERIFY(lastChange(spy).filterChanged);
        QCOMPARE(presentation.current().filter(), std::optional(TaskStatus::done));

        f.ui.setProgressEnabled(false);
        QCOMPARE(spy.size(), 2);
        QVERIFY(lastChange(spy).progressChanged);
        // Switching progress tracking off is a change that needs a full update.
        QVERIFY(lastChange(spy).needsFullUpdate());
        QVERIFY(!presentation.current().progressEnabled());
    }

    void projectSwitch_isADocumentChange()
    {
        WorkspaceFixture f;
        // `createProject` leaves the new project selected, which is why `library().selected` reads
        // its id below.
        QVERIFY(f.store.createProject(QStringLiteral("Second"), Graph{}));
        WindowPresentation presentation(f.store, f.ui);
        QSignalSpy spy(&presentation, &WindowPresentation::changed);
        const QUuid second = *f.store.library().selected;
        const QUuid first = f.store.library().projects.first().id;
        QVERIFY(first != second);

        // The presentation was made after the second project was selected, so switching back to
        // the first is its only signal.
        f.store.selectProject(first);

        QCOMPARE(spy.size(), 1);
        QVERIFY(lastChange(spy).documentChanged);
        QCOMPARE(presentation.projectID(), std::optional(first));
        // `f.project()` now returns the newly selected project, and the snapshot must show that
        // project's graph.
        QCOMPARE(presentation.current().graph(), f.project().graph);
    }

    // A rename is announced through `nameChanged`, but the task snapshot is not rebuilt.
    void rename_reportsTheNameWithoutRebuilding()
    {
        WorkspaceFixture f;
        WindowPresentation presentation(f.store, f.ui);
        QSignalSpy spy(&presentation, &WindowPresentation::changed);
        const quint64 before = presentation.generation();

        QVERIFY(f.store.renameProject(f.project().id, QStringLiteral("Renamed")));

        QCOMPARE(spy.size(), 1);
        QVERIFY(lastChange(spy).nameChanged);
        QCOMPARE(presentation.generation(), before);
    }
};

// Runs the tests under QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(WindowPresentationTest)
#include "tst_windowpresentation.moc"
