/*
 * Checks that one ProjectDocumentEncoder, used again and again, writes the same bytes as a fresh
 * encodeProjectDocument call after each kind of edit, and refuses the same inputs with the same
 * message. Helpers build a twelve-task project and make Edit closures that change a Project in
 * place. The data-driven test applies a row's edits in order to one project, encoding after each.
 * Other tests check that later changes to the caller's task list are seen, and that serial()
 * counts encodes and clears but not refused encodes.
 */
#include "documents/ProjectDocument.h"

#include <QTest>

#include <algorithm>
#include <functional>

using namespace corvane;
using namespace Qt::StringLiterals;

namespace {

using Edit = std::function<void(Project &)>;

// Values come from the id, so every task differs; e.g. id 7 gives x = 28 + 2*236 = 500, y = 40.5 +
// 1*158 = 198.5, colour #6366f1, no note and no progress flag, while id 12 gets #ABCDEF and "Note
// of 12".
TaskItem makeTask(TaskID id, const QString &title)
{
    TaskItem task;
    task.id = id;
    task.title = title;
    task.x = double(28 + (id % 5) * 236);
    task.y = 40.5 + double(id / 5) * 158;
    task.color = id % 3 == 0 ? QStringLiteral("#ABCDEF") : QStringLiteral("#6366f1");
    if (id % 4 == 0)
        task.note = QStringLiteral("Note of %1").arg(id);
    if (id % 5 == 0)
        task.inProgress = true;
    return task;
}

// Twelve tasks in a few chains, some with notes and progress.
Project baseProject(const char *id = "5B1E3C2A-0D4F-4E6B-9A7C-1F2E3D4C5B6A", const QString &name = u"Garden"_s)
{
    Project project{QUuid::fromString(QLatin1String(id)), name, {}, false};
    for (TaskID task = 1; task <= 12; ++task) {
        project.graph.tasks.append(makeTask(task, QStringLiteral("Task %1").arg(task)));
        // Ids 1, 5 and 9 start a chain and get no incoming link, giving chains 1-4, 5-8 and 9-12
        // with nine links in this order.
        if (task % 4 != 1)
            project.graph.links.append({task - 1, task});
    }
    // Tenth link, joining the first chain to the third; index 9 of links.
    project.graph.links.append({1, 9});
    return project;
}

Project otherProject()
{
    Project project = baseProject("0F1E2D3C-4B5A-4968-8776-A5B4C3D2E1F0", u"Kitchen"_s);
    // Index 3 is task 4 here, so this project differs from the garden by its id, name and one
    // title.
    project.graph.tasks[3].title = u"Tiles"_s;
    return project;
}

TaskItem &taskOf(Project &project, TaskID id)
{
    return project.graph.tasks[project.graph.indexOf(id)];
}

Edit setTitle(TaskID id, const QString &title)
{
    // Each builder captures its arguments by value, so the closure can run after the builder has
    // returned.
    return [=](Project &p) { taskOf(p, id).title = title; };
}

Edit toggle(TaskID id)
{
    return [=](Project &p) { p.graph.toggle(id); };
}

Edit setNote(TaskID id, std::optional<QString> note)
{
    return [=](Project &p) { taskOf(p, id).note = note; };
}

Edit setProgress(TaskID id, std::optional<bool> inProgress)
{
    return [=](Project &p) { taskOf(p, id).inProgress = inProgress; };
}

Edit removeTask(TaskID id)
{
    return [=](Project &p) { p.graph.remove(id); };
}

Edit moveTask(qsizetype from, qsizetype to)
{
    return [=](Project &p) { p.graph.tasks.move(from, to); };
}

Edit connectTasks(TaskID from, TaskID to)
{
    return [=](Project &p) { p.graph.connect(from, to); };
}

Edit switchTo(Project (*make)())
{
    // Replaces the whole project, id included, not only its graph.
    return [=](Project &p) { p = make(); };
}

Project garden()
{
    return baseProject();
}

// The garden as one long chain: more links than the encoder looks ahead for.
Project longChain()
{
    Project project = baseProject();
    // Drops the twelve base tasks so ids 1..300 start from an empty graph.
    project.graph = Graph();
    // 300 tasks give 299 links; task 300 sits at y = 40.5 + 60*158 = 9520.5.
    for (TaskID task = 1; task <= 300; ++task) {
        project.graph.tasks.append(makeTask(task, QStringLiteral("Step %1").arg(task)));
        if (task > 1)
            project.graph.links.append({task - 1, task});
    }
    return project;
}

Edit removeLinks(qsizetype from, qsizetype count)
{
    return [=](Project &p) { p.graph.links.remove(from, count); };
}

// Puts back the links of the chain in their places, as an undo does.
Edit restoreChainLinks()
{
    // Builds a fresh long chain only to copy its links back in their original order.
    return [](Project &p) { p.graph.links = longChain().graph.links; };
}

} // namespace

// Every step of a row edits the project the step before left and encodes it through one encoder;
// each output must be what a fresh encode writes, and a step that fresh encoding refuses must be
// refused with the same message.
class ProjectEncoderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void encode_afterEachEdit_writesWhatAFreshEncodeWrites_data()
    {
        QTest::addColumn<QList<Edit>>("edits");
        QTest::newRow("title changed and back")
            << QList<Edit>{setTitle(3, u"Buy seeds"_s), setTitle(3, u"Task 3"_s), setTitle(12, u"Last"_s)};
        QTest::newRow("done toggled") << QList<Edit>{toggle(1), toggle(7), toggle(12), toggle(7)};
        QTest::newRow("note set, changed, cleared")
            << QList<Edit>{setNote(2, u"Water daily"_s), setNote(2, u"Water\ttwice"_s), setNote(2, std::nullopt),
                           setNote(4, std::nullopt), setNote(4, QString())};
        QTest::newRow("in progress") << QList<Edit>{setProgress(3, true), setProgress(3, false),
                                                    setProgress(5, std::nullopt)};
        QTest::newRow("deleted in the middle, first, last")
            << QList<Edit>{removeTask(6), toggle(8), removeTask(1), removeTask(12), setTitle(11, u"Now last"_s)};
        QTest::newRow("appended") << QList<Edit>{[](Project &p) { p.graph.add(u"New"_s); },
                                                 [](Project &p) {
                                                     p.graph.add(u"Newer"_s, MapPoint{10, 20.25});
                                                 },
                                                 toggle(13)};
        QTest::newRow("moved and reversed") << QList<Edit>{moveTask(2, 9), moveTask(11, 0), toggle(4), [](Project &p) {
                                                               std::reverse(p.graph.tasks.begin(), p.graph.tasks.end());
                                                           }};
        QTest::newRow("name and direction") << QList<Edit>{[](Project &p) { p.name = u"Garden “North”"_s; },
                                                           [](Project &p) { p.vertical = true; }, toggle(2)};
        QTest::newRow("links added and removed")
            << QList<Edit>{connectTasks(2, 12),
                           [](Project &p) {
                               p.graph.disconnect({1, 9});
                           },
                           toggle(9), [](Project &p) { p.graph.links.clear(); }, connectTasks(1, 2)};
        QTest::newRow("links removed and put back")
            << QList<Edit>{removeLinks(4, 1), [](Project &p) { p.graph.links = baseProject().graph.links; },
                           removeTask(6), connectTasks(3, 7), removeTask(3)};
        QTest::newRow("many links removed and put back")
            << QList<Edit>{switchTo(longChain),
                           removeLinks(100, 1),
                           restoreChainLinks(),
                           removeLinks(20, 150),
                           restoreChainLinks(),
                           removeLinks(0, 299),
                           restoreChainLinks(),
                           [](Project &p) {
                               // Removing at i shifts the rest left before i grows by 2, so
                               // original links 0, 3, 6, … go and two of every three stay.
                               for (qsizetype i = 0; i < p.graph.links.size(); i += 2)
                                   p.graph.links.remove(i);
                           },
                           restoreChainLinks()};
        QTest::newRow("another project in between") << QList<Edit>{
            toggle(3), switchTo(otherProject), toggle(3), switchTo(garden), toggle(5), switchTo(otherProject)};
        QTest::newRow("titles that need escapes") << QList<Edit>{
            setTitle(1, u"Grüße “quoted” 🌱🇩🇪"_s), setTitle(2, QStringLiteral("Tab\tnew\nline \"q\" back\\slash \x01")),
            setTitle(3, QString(QChar(0xD800)) + u"lone"_s), toggle(4), setTitle(1, u"Plain"_s)};
        QTest::newRow("coordinates") << QList<Edit>{
            [](Project &p) { p.graph.tasks[0].x = 0; }, [](Project &p) { p.graph.tasks[0].x = -0.0; },
            [](Project &p) { p.graph.tasks[1].y = 1e-7; }, [](Project &p) { p.graph.tasks[1].y = 2.5; }};
        QTest::newRow("all tasks gone, then one")
            << QList<Edit>{[](Project &p) { p.graph = Graph(); }, [](Project &p) { p.graph.add(u"Again"_s); }};
        QTest::newRow("refused in the middle, then saved")
            << QList<Edit>{toggle(2),
                           [](Project &p) {
                               // Closes the loop 1→9→10→11→12→1; like the blank name and the
                               // duplicate id 1 on tasks[4] below, it is undone by the next edit.
                               p.graph.links.append({12, 1});
                           },
                           [](Project &p) { p.graph.links.removeLast(); },
                           toggle(3),
                           [](Project &p) { p.name = u"  "_s; },
                           [](Project &p) { p.name = u"Garden"_s; },
                           [](Project &p) { p.graph.tasks[4].id = 1; },
                           [](Project &p) { p.graph.tasks[4].id = 5; }};
    }

    void encode_afterEachEdit_writesWhatAFreshEncodeWrites()
    {
        QFETCH(QList<Edit>, edits);
        ProjectDocumentEncoder encoder;
        Project project = baseProject();
        // The first encode has no earlier output to reuse.
        QCOMPARE(encoder.encode(project), encodeProjectDocument(project));
        for (qsizetype step = 0; step < edits.size(); ++step) {
            edits[step](project);
            // Taken after the edit but before encoding, so it is the output of the previous step.
            const QByteArray before = encoder.latest();
            QString expectedError;
            QByteArray expected;
            try {
                // A refused fresh encode leaves expected empty, so the encoder must throw too or
                // the comparison below fails.
                expected = encodeProjectDocument(project);
            } catch (const UserError &error) {
                expectedError = error.message();
            }
            QString error;
            try {
                // QCOMPARE returns from the test on a mismatch; only UserError from encode is
                // caught here.
                QCOMPARE(encoder.encode(project), expected);
            } catch (const UserError &failure) {
                error = failure.message();
            }
            // Also holds when both succeed, since both messages stay empty; the failing step's
            // number is printed.
            QVERIFY2(error == expectedError, qPrintable(QStringLiteral("step %1: %2").arg(step).arg(error)));
            // What a save checks the file against: the output before this one, still whole.
            if (expectedError.isEmpty())
                QCOMPARE(encoder.previous(), before);
            else
                QCOMPARE(encoder.latest(), before);
        }
    }

    void encode_keepsTheCallersTaskList()
    {
        // The encoder shares the list; an edit of the caller's copy must not reach its record.
        ProjectDocumentEncoder encoder;
        Project project = baseProject();
        encoder.encode(project);
        project.graph.tasks[2].title = u"Changed in place"_s;
        // A stale record would hide this title change from the second encode.
        QCOMPARE(encoder.encode(project), encodeProjectDocument(project));
    }

    void serial_countsEncodesAndClears()
    {
        ProjectDocumentEncoder encoder;
        // Only differences are checked, so the starting serial can be any value.
        const quint64 start = encoder.serial();
        encoder.encode(baseProject());
        QCOMPARE(encoder.serial(), start + 1);
        Project refused = baseProject();
        refused.name.clear();
        // A cleared name is refused; the serial after it shows the refusal did not count.
        QVERIFY_THROWS_EXCEPTION(FileError, encoder.encode(refused));
        QCOMPARE(encoder.serial(), start + 1);
        encoder.clear();
        // clear() counts as a change of serial and empties both latest() and previous().
        QCOMPARE(encoder.serial(), start + 2);
        QVERIFY(encoder.latest().isEmpty());
        QVERIFY(encoder.previous().isEmpty());
        // After clear(), encoding must match a fresh encode again.
        QCOMPARE(encoder.encode(baseProject()), encodeProjectDocument(baseProject()));
    }
};

// Runs the slots under QCoreApplication without a GUI; the moc include is needed because the
// Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(ProjectEncoderTest)
#include "tst_projectencoder.moc"
