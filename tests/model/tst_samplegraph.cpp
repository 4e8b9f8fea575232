#include "ModelTestSupport.h"
#include "model/Graph.h"
#include "model/Presentation.h"

#include <QTest>

using namespace corvane;

class SampleGraphTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void demo_holdsSevenTasks_data();
    void demo_holdsSevenTasks();
    void demo_linksInCreationOrder();
};

void SampleGraphTest::demo_holdsSevenTasks_data()
{
    QTest::addColumn<TaskItem>("task");
    QTest::addColumn<TaskStatus>("status");

    const auto task = [](TaskID id, const char *title, double x, double y, bool done, const char *color) {
        TaskItem item = makeTask(id, QString::fromUtf8(title), x, y, done);
        item.color = QString::fromUtf8(color);
        return item;
    };
    QTest::newRow("1") << task(1, "Estimate Costs", 28, 28, true, "#10b981") << TaskStatus::done;
    QTest::newRow("2") << task(2, "Buy Materials", 28, 186, true, "#10b981") << TaskStatus::done;
    QTest::newRow("3") << task(3, "Remove Old Cabinets", 264, 28, false, "#f59e0b") << TaskStatus::ready;
    QTest::newRow("4") << task(4, "Rewire the Kitchen", 264, 186, false, "#f59e0b") << TaskStatus::ready;
    QTest::newRow("5") << task(5, "Install Cabinets", 500, 28, false, "#ec4899") << TaskStatus::blocked;
    QTest::newRow("6") << task(6, "Connect Appliances", 500, 186, false, "#ec4899") << TaskStatus::blocked;
    QTest::newRow("7") << task(7, "Clean the Kitchen", 736, 107, false, "#06b6d4") << TaskStatus::blocked;
}

void SampleGraphTest::demo_holdsSevenTasks()
{
    QFETCH(TaskItem, task);
    QFETCH(TaskStatus, status);

    const Graph demo = Graph::demo();
    QCOMPARE(demo.tasks.size(), 7);
    const qsizetype index = demo.indexOf(task.id);
    QCOMPARE(index, qsizetype(task.id - 1));
    QCOMPARE(demo.tasks[index], task); // no note, no progress mark
    QCOMPARE(TaskPresentation(demo, std::nullopt, true).status(task), status);
    QCOMPARE(TaskPresentation(demo, std::nullopt, false).status(task), status);
}

void SampleGraphTest::demo_linksInCreationOrder()
{
    const Graph demo = Graph::demo();
    QCOMPARE(demo.links, (QList<Dependency>{{1, 2}, {2, 3}, {2, 4}, {3, 5}, {4, 6}, {5, 7}, {6, 7}}));
    demo.validatedDepths();
}

QTEST_GUILESS_MAIN(SampleGraphTest)
#include "tst_samplegraph.moc"
