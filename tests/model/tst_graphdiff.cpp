/*
 * Tests the graph diff by comparing a fixed three-task chain with edited copies of it. Each data
 * row pairs an edited graph with the diff it should produce. The check compares the result field
 * by field, then diffs in the opposite direction and expects added and removed entries to swap. A
 * second test expects an empty diff for identical graphs, including two default ones.
 */
#include "ModelTestSupport.h"
#include "model/GraphDiff.h"

#include <QTest>

using namespace corvane;

Q_DECLARE_METATYPE(corvane::GraphDiff)

namespace corvane {
// QCOMPARE on lists of Dependency prints failing entries through this overload. It sits in the
// corvane namespace so argument-dependent lookup finds it. The buffer comes from QTest::toString
// and is released by the test framework.
inline char *toString(const Dependency &link)
{
    return QTest::toString(QStringLiteral("%1→%2").arg(link.from).arg(link.to));
}
} // namespace corvane

namespace {

Graph threeInAChain()
{
    return makeGraph({numbered(1), numbered(2), numbered(3)}, {{1, 2}, {2, 3}});
}

// Starts from a default diff, so a row names only the fields it expects to be set. Every other
// list stays empty and the order flag stays false.
template <typename Fill> GraphDiff expected(Fill fill)
{
    GraphDiff result;
    fill(result);
    return result;
}

// Each call edits a fresh chain, so rows never see each other's edits.
template <typename Edit> Graph edited(Edit edit)
{
    Graph graph = threeInAChain();
    edit(graph);
    return graph;
}

} // namespace

class GraphDiffTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void diff_reportsWhatChanged_data();
    void diff_reportsWhatChanged();
    void diff_sharedListsAreUnchanged();
};

void GraphDiffTest::diff_reportsWhatChanged_data()
{
    QTest::addColumn<Graph>("after");
    QTest::addColumn<GraphDiff>("expected");

    QTest::newRow("no change") << threeInAChain() << GraphDiff{};
    QTest::newRow("add") << edited([](Graph &g) { g.tasks.append(numbered(4)); })
                         << expected([](GraphDiff &d) { d.addedTasks = {4}; });
    // Removing task 2 from 1→2→3 also removes both links that touch it, so the diff must report
    // all of them.
    QTest::newRow("remove with its links") << edited([](Graph &g) { g.remove(2); }) << expected([](GraphDiff &d) {
        d.removedTasks = {2};
        d.removedLinks = {{1, 2}, {2, 3}};
    });
    QTest::newRow("edit title") << edited([](Graph &g) { g.tasks[1].title = QStringLiteral("Renamed"); })
                                << expected([](GraphDiff &d) { d.changedTasks = {2}; });
    // A changed x coordinate counts as a changed task, just as a changed title does.
    QTest::newRow("move") << edited([](Graph &g) { g.tasks[2].x += 40; })
                          << expected([](GraphDiff &d) { d.changedTasks = {3}; });
    QTest::newRow("toggle") << edited([](Graph &g) { g.toggle(1); })
                            << expected([](GraphDiff &d) { d.changedTasks = {1}; });
    QTest::newRow("link") << edited([](Graph &g) { g.connect(1, 3); }) << expected([](GraphDiff &d) {
        d.addedLinks = {{1, 3}};
    });
    QTest::newRow("unlink") << edited([](Graph &g) {
        g.disconnect({1, 2});
    }) << expected([](GraphDiff &d) {
        d.removedLinks = {{1, 2}};
    });
    // Moving the first task to the end keeps the same ids. So nothing is added or removed, and
    // only the order flag is set.
    QTest::newRow("reorder") << edited([](Graph &g) { g.tasks.move(0, 2); })
                             << expected([](GraphDiff &d) { d.taskOrderChanged = true; });
    // Swapping two link entries gives an empty diff, so link order is not part of the comparison.
    QTest::newRow("links listed in another order") << edited([](Graph &g) { g.links.move(0, 1); }) << GraphDiff{};
    // Tasks 2 and 3 keep their relative order here, so removing task 1 and appending task 7 must
    // not set the order flag.
    QTest::newRow("add while removing keeps order") << edited([](Graph &g) {
        g.tasks.removeAt(0);
        g.tasks.append(numbered(7));
        g.links.removeAt(0);
    }) << expected([](GraphDiff &d) {
        d.addedTasks = {7};
        d.removedTasks = {1};
        d.removedLinks = {{1, 2}};
    });
    // Id 900 checks that ids need not be contiguous.
    QTest::newRow("sparse ids") << makeGraph({numbered(1), numbered(2), numbered(3), numbered(900)}, {{1, 2}, {2, 3}})
                                << expected([](GraphDiff &d) { d.addedTasks = {900}; });
}

void GraphDiffTest::diff_reportsWhatChanged()
{
    QFETCH(Graph, after);
    QFETCH(GraphDiff, expected);
    const GraphDiff result = diff(threeInAChain(), after);
    QCOMPARE(result.addedTasks, expected.addedTasks);
    QCOMPARE(result.removedTasks, expected.removedTasks);
    QCOMPARE(result.changedTasks, expected.changedTasks);
    QCOMPARE(result.addedLinks, expected.addedLinks);
    QCOMPARE(result.removedLinks, expected.removedLinks);
    QCOMPARE(result.taskOrderChanged, expected.taskOrderChanged);
    // isEmpty must agree with equality to a default diff.
    QCOMPARE(result.isEmpty(), expected == GraphDiff{});
    // The way back is the mirror image.
    const GraphDiff back = diff(after, threeInAChain());
    // Only the four add/remove lists are mirrored; changedTasks and the order flag are not checked
    // in reverse.
    QCOMPARE(back.addedTasks, expected.removedTasks);
    QCOMPARE(back.removedTasks, expected.addedTasks);
    QCOMPARE(back.addedLinks, expected.removedLinks);
    QCOMPARE(back.removedLinks, expected.addedLinks);
}

void GraphDiffTest::diff_sharedListsAreUnchanged()
{
    const Graph graph = threeInAChain();
    const Graph copy = graph;
    QVERIFY(diff(graph, copy).isEmpty());
    // Two default graphs have no tasks and no links, and must still give an empty diff.
    QVERIFY(diff(Graph{}, Graph{}).isEmpty());
}

QTEST_GUILESS_MAIN(GraphDiffTest)
#include "tst_graphdiff.moc"
