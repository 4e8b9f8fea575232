/*
 * Checks that ProjectPatch::between yields a patch that replays a project forward into its edited
 * version and back again, holds no more tasks than each edit needs, and refuses to replay onto any
 * project other than the one it was taken from. Each data row is an edit lambda applied to a copy
 * of a sample project. The test then compares the patch's task counts against the row's bound and
 * compares both replays with the two versions.
 */
#include "workspace/ProjectPatch.h"

#include <QTest>

#include <functional>

using namespace corvane;
using namespace Qt::StringLiterals;

// Lets QTest data columns, which go through QVariant, hold the edit lambdas as std::function
// values.
Q_DECLARE_METATYPE(std::function<void(Project &)>)

namespace {

// Builds count tasks with ids 1..count chained by count-1 links, each link from task i to task
// i+1, under a fresh id. For example, sample(100) gives 100 tasks and 99 links.
Project sample(int count)
{
    Project project;
    project.id = QUuid::createUuid();
    project.name = QStringLiteral("Plan");
    for (int i = 1; i <= count; ++i)
        project.graph.tasks.append({TaskID(i), QStringLiteral("Task %1").arg(i), double(i), 0, false, {}, {}, {}});
    for (int i = 1; i < count; ++i)
        project.graph.links.append({TaskID(i), TaskID(i + 1)});
    return project;
}

} // namespace

class ProjectPatchTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void replay_turnsEachVersionIntoTheOther_data()
    {
        using Edit = std::function<void(Project &)>;
        QTest::addColumn<Edit>("edit");
        // The bound is checked against the tasks on the patch's before side plus those on its
        // after side. For example, one changed task appears once on each side, giving 2.
        QTest::addColumn<qsizetype>("keptTasks"); // how many tasks the patch holds at most

        QTest::newRow("nothing") << Edit([](Project &) {}) << qsizetype(0);
        QTest::newRow("first task") << Edit([](Project &p) { p.graph.tasks[0].done = true; }) << qsizetype(2);
        QTest::newRow("last task") << Edit([](Project &p) { p.graph.tasks.last().title = u"Last"_s; }) << qsizetype(2);
        QTest::newRow("middle note") << Edit([](Project &p) { p.graph.tasks[50].note = u"Why"_s; }) << qsizetype(2);
        QTest::newRow("two far apart") << Edit([](Project &p) {
            p.graph.tasks[1].x = -1;
            p.graph.tasks[98].x = -1;
        }) << qsizetype(200);
        QTest::newRow("appended") << Edit([](Project &p) {
            p.graph.tasks.append({1000, u"New"_s, 0, 0, false, {}, {}, {}});
        }) << qsizetype(1);
        // Index 40 is task 41, and links 39 and 40 are 40→41 and 41→42. Removing index 40 before
        // 39 keeps the second index from shifting.
        QTest::newRow("removed in the middle") << Edit([](Project &p) {
            p.graph.tasks.removeAt(40);
            p.graph.links.removeAt(40);
            p.graph.links.removeAt(39);
        }) << qsizetype(1);
        // Moving index 10 to 20 shifts the 11 tasks in that span. A bound of 22 lets the patch
        // hold that span on each side.
        QTest::newRow("moved down") << Edit([](Project &p) { p.graph.tasks.move(10, 20); }) << qsizetype(22);
        QTest::newRow("every task") << Edit([](Project &p) {
            for (TaskItem &task : p.graph.tasks)
                task.y += 10;
        }) << qsizetype(200);
        // Puts a second task with an existing id into the list, so the patch must tell equal tasks
        // apart by position.
        QTest::newRow("same task repeated")
            << Edit([](Project &p) { p.graph.tasks.insert(5, p.graph.tasks[5]); }) << qsizetype(1);
        // Every task ends up on the before side and none on the after side, hence 100.
        QTest::newRow("all removed") << Edit([](Project &p) {
            p.graph.tasks.clear();
            p.graph.links.clear();
        }) << qsizetype(100);
        // Only project-level fields change, so the patch must carry them without holding any task.
        QTest::newRow("name and direction") << Edit([](Project &p) {
            p.name = u"Other"_s;
            p.vertical = true;
        }) << qsizetype(0);
    }

    void replay_turnsEachVersionIntoTheOther()
    {
        QFETCH(std::function<void(Project &)>, edit);
        QFETCH(qsizetype, keptTasks);
        const Project before = sample(100);
        Project after = before;
        edit(after);

        const ProjectPatch patch = ProjectPatch::between(before, after);
        QCOMPARE_LE(patch.tasks.before.size() + patch.tasks.after.size(), keptTasks);
        // The patch is empty exactly when the two versions compare equal, as in the "nothing" row.
        QCOMPARE(patch.isEmpty(), before == after);
        // The boolean picks the direction: true applies before→after, false after→before. A
        // refused replay returns an empty optional.
        const std::optional<Project> forward = patch.replay(before, true);
        QVERIFY(forward);
        QCOMPARE(*forward, after);
        const std::optional<Project> back = patch.replay(after, false);
        QVERIFY(back);
        QCOMPARE(*back, before);
    }

    // Only the version a patch was taken from may be patched: anything else is refused, not
    // patched into a project nobody had.
    void replay_refusesAnotherVersion_data()
    {
        using Edit = std::function<void(Project &)>;
        QTest::addColumn<Edit>("other");
        QTest::newRow("the changed task differs") << Edit([](Project &p) { p.graph.tasks[3].title = u"X"_s; });
        QTest::newRow("one task more") << Edit([](Project &p) {
            p.graph.tasks.append({500, u"More"_s, 0, 0, false, {}, {}, {}});
        });
        QTest::newRow("a link less") << Edit([](Project &p) { p.graph.links.removeLast(); });
        QTest::newRow("renamed") << Edit([](Project &p) { p.name = u"Renamed"_s; });
        QTest::newRow("another project") << Edit([](Project &p) { p.id = QUuid::createUuid(); });
    }

    // The patch is taken from a 10-task sample with one task marked done. It must be refused in
    // both directions once the project differs anywhere, even where the difference lies outside
    // the changed task: a link, the name or the id.
    void replay_refusesAnotherVersion()
    {
        QFETCH(std::function<void(Project &)>, other);
        const Project before = sample(10);
        Project after = before;
        // Index 3 holds task 4. The "the changed task differs" row alters this same task.
        after.graph.tasks[3].done = true;
        const ProjectPatch patch = ProjectPatch::between(before, after);

        Project elsewhere = before;
        other(elsewhere);
        // Forward replay needs the patch's before version, and backward replay below needs its
        // after version, each altered by the row.
        QVERIFY(!patch.replay(elsewhere, true));
        Project elsewhereAfter = after;
        other(elsewhereAfter);
        QVERIFY(!patch.replay(elsewhereAfter, false));
    }
};

QTEST_GUILESS_MAIN(ProjectPatchTest)
#include "tst_projectpatch.moc"
