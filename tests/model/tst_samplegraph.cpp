#include "ModelTestSupport.h"
#include "model/Graph.h"
#include "model/Presentation.h"

#include <QSet>
#include <QTest>

#include <cmath>

using namespace corvane;

// What the sample project must be for a first launch, not a copy of its rows: a valid graph that
// shows every status but In Progress, reads left to right, leads to one goal, and whose cards sit
// apart on the Map.
class SampleGraphTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void demo_isValidWithUniqueIdsAndTitles();
    void demo_showsEveryStatusButInProgress_data();
    void demo_showsEveryStatusButInProgress();
    void demo_linksReadLeftToRightToOneGoal();
    void demo_cardsDoNotOverlapOnTheMap();
};

void SampleGraphTest::demo_isValidWithUniqueIdsAndTitles()
{
    const Graph demo = Graph::demo();
    demo.validatedDepths(); // throws on a broken rule
    QCOMPARE(demo.tasks.size(), 7);
    QSet<TaskID> ids;
    QSet<QString> titles;
    for (const TaskItem &task : demo.tasks) {
        ids.insert(task.id);
        titles.insert(task.title);
        QVERIFY(!task.title.trimmed().isEmpty());
        QVERIFY2(!task.note && !task.inProgress, qPrintable(task.title));
    }
    QCOMPARE(ids.size(), demo.tasks.size());
    QCOMPARE(titles.size(), demo.tasks.size());
}

void SampleGraphTest::demo_showsEveryStatusButInProgress_data()
{
    QTest::addColumn<bool>("progress");
    QTest::newRow("progress tracked") << true;
    QTest::newRow("progress not tracked") << false;
}

void SampleGraphTest::demo_showsEveryStatusButInProgress()
{
    QFETCH(bool, progress);
    const Graph demo = Graph::demo();
    const TaskPresentation presentation(demo, std::nullopt, progress);
    QHash<TaskStatus, int> counts;
    QHash<TaskStatus, QSet<QString>> colors;
    for (const TaskItem &task : demo.tasks) {
        const TaskStatus status = presentation.status(task);
        ++counts[status];
        colors[status].insert(task.color);
    }
    QCOMPARE(counts.value(TaskStatus::done), 2);
    QCOMPARE(counts.value(TaskStatus::ready), 2);
    QCOMPARE(counts.value(TaskStatus::blocked), 3);
    QCOMPARE(counts.value(TaskStatus::inProgress), 0);
    // The finished tasks share one colour, and no unfinished task wears it.
    QCOMPARE(colors.value(TaskStatus::done).size(), 1);
    QVERIFY(!colors.value(TaskStatus::ready).contains(*colors.value(TaskStatus::done).cbegin()));
    QVERIFY(!colors.value(TaskStatus::blocked).contains(*colors.value(TaskStatus::done).cbegin()));
}

void SampleGraphTest::demo_linksReadLeftToRightToOneGoal()
{
    const Graph demo = Graph::demo();
    QVERIFY(!demo.links.isEmpty());
    QSet<TaskID> prerequisites;
    QSet<TaskID> linked;
    for (const Dependency &link : demo.links) {
        const TaskItem *from = demo.task(link.from);
        const TaskItem *to = demo.task(link.to);
        QVERIFY(from && to);
        QVERIFY2(from->x <= to->x, qPrintable(from->title + u" → " + to->title));
        prerequisites.insert(link.from);
        linked.insert(link.from);
        linked.insert(link.to);
    }
    // Every task takes part, and exactly one is what all the others lead to.
    QCOMPARE(linked.size(), demo.tasks.size());
    int goals = 0;
    for (const TaskItem &task : demo.tasks)
        goals += prerequisites.contains(task.id) ? 0 : 1;
    QCOMPARE(goals, 1);
}

void SampleGraphTest::demo_cardsDoNotOverlapOnTheMap()
{
    const Graph demo = Graph::demo();
    for (qsizetype i = 0; i < demo.tasks.size(); ++i) {
        const TaskItem &a = demo.tasks[i];
        QVERIFY(a.x >= MapGrid::minCoordinate && a.y >= MapGrid::minCoordinate);
        for (qsizetype j = i + 1; j < demo.tasks.size(); ++j) {
            const TaskItem &b = demo.tasks[j];
            const bool apart = std::abs(a.x - b.x) >= MapGrid::clearanceX || std::abs(a.y - b.y) >= MapGrid::clearanceY;
            QVERIFY2(apart, qPrintable(a.title + u" and " + b.title));
        }
    }
}

QTEST_GUILESS_MAIN(SampleGraphTest)
#include "tst_samplegraph.moc"
