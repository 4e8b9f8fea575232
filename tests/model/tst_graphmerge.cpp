/*
 * Tests three-way merging of task graphs. Each data row holds an optional common base, our and
 * their versions, and the expected merged graph. It also lists the per-task conflicts and the
 * links expected to be dropped. Three tests share these rows: an exact comparison of the merge, a
 * check that swapping sides yields the same content when nothing conflicts, and a check that the
 * merge and its all-theirs resolution both pass depth validation. A last test checks that
 * resolveMerge takes the chosen side per task and falls back to ours.
 */
#include "ModelTestSupport.h"
#include "model/GraphMerge.h"

#include <QTest>

using namespace corvane;
using namespace Qt::StringLiterals;

// These declarations let QTest::addColumn and QFETCH carry these types as test data.
Q_DECLARE_METATYPE(std::optional<corvane::Graph>)
Q_DECLARE_METATYPE(QList<corvane::TaskConflict>)
Q_DECLARE_METATYPE(QList<corvane::Dependency>)

namespace corvane {
inline char *toString(const Dependency &link)
{
    return QTest::toString(QStringLiteral("%1→%2").arg(link.from).arg(link.to));
}
// Prints the field flags as an integer and each task version through another toString overload.
// QScopedArrayPointer releases those inner buffers with delete[] once they are copied into
// QStrings.
inline char *toString(const TaskConflict &conflict)
{
    return QTest::toString(QStringLiteral("task %1, fields %2: ours {%3}, theirs {%4}")
                               .arg(conflict.id)
                               .arg(int(conflict.fields))
                               .arg(QString::fromUtf8(QScopedArrayPointer<char>(toString(conflict.ours)).data()),
                                    QString::fromUtf8(QScopedArrayPointer<char>(toString(conflict.theirs)).data())));
}
} // namespace corvane

namespace {

// 1 → 2 → 3, with 4 standing apart.
Graph start()
{
    return makeGraph({numbered(1), numbered(2), numbered(3), numbered(4)}, {{1, 2}, {2, 3}});
}

// The default argument is evaluated on each call, so every edit starts from an untouched copy of
// start().
template <typename Edit> Graph edited(Edit edit, Graph graph = start())
{
    edit(graph);
    return graph;
}

// Builds the expected task versions stored in conflict entries.
TaskItem retitled(TaskItem task, const QString &title)
{
    task.title = title;
    return task;
}

} // namespace

class GraphMergeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void merge_data();
    void merge();
    // Reuses merge_data so that all three data-driven tests run over the same rows.
    void merge_isSymmetricWhereNothingConflicts_data() { merge_data(); }
    void merge_isSymmetricWhereNothingConflicts();
    void resolve_takesTheChosenSidePerTask();
    void merge_resultIsAValidGraph_data() { merge_data(); }
    void merge_resultIsAValidGraph();
};

void GraphMergeTest::merge_data()
{
    QTest::addColumn<std::optional<Graph>>("base");
    QTest::addColumn<Graph>("ours");
    QTest::addColumn<Graph>("theirs");
    QTest::addColumn<Graph>("expected");
    QTest::addColumn<QList<TaskConflict>>("conflicts");
    QTest::addColumn<QList<Dependency>>("dropped");

    const Graph base = start();
    // Finds the task by id rather than by position. The returned edit therefore still works when a
    // row has reordered the tasks.
    const auto title = [](TaskID id, const QString &text) {
        return [id, text](Graph &g) { g.tasks[g.indexOf(id)].title = text; };
    };

    QTest::newRow("nothing changed") << std::optional(base) << base << base << base << QList<TaskConflict>{}
                                     << QList<Dependency>{};

    // tasks[0] is task 1, so the expected graph combines both edits with no conflict.
    QTest::newRow("edits of different tasks") << std::optional(base) << edited(title(1, u"Ours"_s))
                                              << edited([](Graph &g) { g.toggle(3); }) << edited([](Graph &g) {
                                                     g.tasks[0].title = u"Ours"_s;
                                                     g.toggle(3);
                                                 })
                                              << QList<TaskConflict>{} << QList<Dependency>{};

    // An identical change on both sides is not a conflict.
    QTest::newRow("same field changed alike")
        << std::optional(base) << edited(title(2, u"Both"_s)) << edited(title(2, u"Both"_s))
        << edited(title(2, u"Both"_s)) << QList<TaskConflict>{} << QList<Dependency>{};

    // When the values differ, the merged graph keeps ours. The conflict records the field together
    // with the whole task as each side has it.
    QTest::newRow("same field changed differently")
        << std::optional(base) << edited(title(2, u"Ours"_s)) << edited(title(2, u"Theirs"_s))
        << edited(title(2, u"Ours"_s))
        << QList<TaskConflict>{{2, TaskField::title, retitled(numbered(2), u"Ours"_s),
                                retitled(numbered(2), u"Theirs"_s)}}
        << QList<Dependency>{};

    // Merging is per field: title comes from ours, while note, x and color come from theirs, with
    // no conflict.
    QTest::newRow("different fields of one task")
        << std::optional(base) << edited(title(2, u"Ours"_s)) << edited([](Graph &g) {
               g.tasks[1].note = u"Their note"_s;
               g.tasks[1].x = 900;
               g.tasks[1].color = u"#ff0000"_s;
           })
        << edited([](Graph &g) {
               g.tasks[1].title = u"Ours"_s;
               g.tasks[1].note = u"Their note"_s;
               g.tasks[1].x = 900;
               g.tasks[1].color = u"#ff0000"_s;
           })
        << QList<TaskConflict>{} << QList<Dependency>{};

    {
        TaskItem mine = numbered(1);
        mine.inProgress = true;
        TaskItem other = numbered(1);
        other.done = true;
        other.x = 500;
        TaskItem mineMoved = mine;
        mineMoved.x = 700;
        // Ours sets inProgress, theirs sets done, and the expected graph keeps both flags without
        // a conflict. Both sides moved x (700 vs 500), so position conflicts, ours is kept, and
        // each side's full task is recorded.
        QTest::newRow("status and position both sides")
            << std::optional(base) << edited([&](Graph &g) { g.tasks[0] = mineMoved; })
            << edited([&](Graph &g) { g.tasks[0] = other; }) << edited([&](Graph &g) {
                   g.tasks[0] = mineMoved;
                   g.tasks[0].done = true;
               })
            << QList<TaskConflict>{{1, TaskField::position, mineMoved, other}} << QList<Dependency>{};
    }

    // Both sides add a different task with id 5. Theirs is renumbered to 6, and its link 5→4
    // follows as 6→4.
    QTest::newRow("add on both sides with the same id") << std::optional(base) << edited([](Graph &g) {
        g.tasks.append(makeTask(5, u"Ours"_s, 28, 400));
        g.links.append({4, 5});
    }) << edited([](Graph &g) {
        g.tasks.append(makeTask(5, u"Theirs"_s, 300, 400));
        g.links.append({5, 4});
    }) << edited([](Graph &g) {
        g.tasks.append(makeTask(5, u"Ours"_s, 28, 400));
        g.tasks.append(makeTask(6, u"Theirs"_s, 300, 400));
        g.links.append({4, 5});
        g.links.append({6, 4});
    }) << QList<TaskConflict>{} << QList<Dependency>{};

    // An identical task added on both sides appears once and is not renumbered.
    QTest::newRow("the same task added on both sides")
        << std::optional(base) << edited([](Graph &g) { g.tasks.append(numbered(5)); })
        << edited([](Graph &g) { g.tasks.append(numbered(5)); })
        << edited([](Graph &g) { g.tasks.append(numbered(5)); }) << QList<TaskConflict>{} << QList<Dependency>{};

    // Their tasks 5 and 6 land after task 1, their neighbour in theirs, and 8 goes first. Our
    // appended task 7 stays at the end: 8,1,5,6,2,3,4,7.
    QTest::newRow("added there goes after its neighbour")
        << std::optional(base) << edited([](Graph &g) { g.tasks.append(numbered(7)); }) << edited([](Graph &g) {
               g.tasks.insert(1, numbered(5));
               g.tasks.insert(2, numbered(6));
               g.tasks.prepend(numbered(8));
           })
        << makeGraph(
               {numbered(8), numbered(1), numbered(5), numbered(6), numbered(2), numbered(3), numbered(4), numbered(7)},
               {{1, 2}, {2, 3}})
        << QList<TaskConflict>{} << QList<Dependency>{};

    // A deletion on one side wins over an unchanged task, and the links to that task go with it.
    QTest::newRow("deleted there, unchanged here")
        << std::optional(base) << base << edited([](Graph &g) { g.remove(2); }) << edited([](Graph &g) { g.remove(2); })
        << QList<TaskConflict>{} << QList<Dependency>{};

    // An edit on the other side wins over a deletion, so task 4 survives with their title.
    QTest::newRow("deleted here, edited there")
        << std::optional(base) << edited([](Graph &g) { g.remove(4); }) << edited(title(4, u"Theirs"_s))
        << edited(title(4, u"Theirs"_s)) << QList<TaskConflict>{} << QList<Dependency>{};

    // Task 3 survives with our title, but their removal of link 2→3 is still applied.
    QTest::newRow("edited here, deleted there") << std::optional(base) << edited(title(3, u"Ours"_s))
                                                << edited([](Graph &g) { g.remove(3); }) << edited([](Graph &g) {
                                                       g.tasks[2].title = u"Ours"_s;
                                                       g.links.removeAll(Dependency{2, 3});
                                                   })
                                                << QList<TaskConflict>{} << QList<Dependency>{};

    // Their new link to task 4 keeps the task alive despite our deletion.
    QTest::newRow("deleted here, linked there")
        << std::optional(base) << edited([](Graph &g) { g.remove(4); }) << edited([](Graph &g) { g.connect(3, 4); })
        << edited([](Graph &g) { g.connect(3, 4); }) << QList<TaskConflict>{} << QList<Dependency>{};

    QTest::newRow("deleted on both sides")
        << std::optional(base) << edited([](Graph &g) { g.remove(4); }) << edited([](Graph &g) { g.remove(4); })
        << edited([](Graph &g) { g.remove(4); }) << QList<TaskConflict>{} << QList<Dependency>{};

    // Expected link order: base links minus removals, then our additions, then theirs.
    QTest::newRow("links added and removed") << std::optional(base) << edited([](Graph &g) {
        g.disconnect({1, 2});
        g.connect(1, 4);
    }) << edited([](Graph &g) { g.connect(4, 3); })
                                             << makeGraph(base.tasks, {{2, 3}, {1, 4}, {4, 3}}) << QList<TaskConflict>{}
                                             << QList<Dependency>{};

    // Each new link is acyclic alone, but together they close 1→2→3→4→1. Their link 4→1 is left
    // out and reported as dropped, while ours is kept.
    QTest::newRow("links added on both sides forming a cycle")
        << std::optional(base) << edited([](Graph &g) { g.connect(3, 4); }) << edited([](Graph &g) { g.connect(4, 1); })
        << edited([](Graph &g) { g.connect(3, 4); }) << QList<TaskConflict>{} << QList<Dependency>{{4, 1}};

    // Without a base, nothing counts as deleted: our removed task 4 and their removed link 1→2
    // both remain. Their extra task 7 precedes our 6, and the differing title of task 2 becomes a
    // conflict with ours kept.
    QTest::newRow("no base keeps everything from both")
        << std::optional<Graph>() << edited([](Graph &g) {
               g.remove(4);
               g.tasks.append(makeTask(6, u"Only ours"_s, 28, 400));
           })
        << edited([](Graph &g) {
               g.disconnect({1, 2});
               g.tasks.append(makeTask(7, u"Only theirs"_s, 300, 400));
               g.tasks[1].title = u"Theirs"_s;
           })
        << makeGraph({numbered(1), numbered(2), numbered(3), numbered(4), makeTask(7, u"Only theirs"_s, 300, 400),
                      makeTask(6, u"Only ours"_s, 28, 400)},
                     {{1, 2}, {2, 3}})
        << QList<TaskConflict>{{2, TaskField::title, numbered(2), retitled(numbered(2), u"Theirs"_s)}}
        << QList<Dependency>{};

    // Without a base, the cycle is broken the same way, by dropping their link.
    QTest::newRow("no base, a cycle across the sides")
        << std::optional<Graph>() << edited([](Graph &g) { g.connect(3, 4); })
        << edited([](Graph &g) { g.connect(4, 1); }) << edited([](Graph &g) { g.connect(3, 4); })
        << QList<TaskConflict>{} << QList<Dependency>{{4, 1}};
}

void GraphMergeTest::merge()
{
    QFETCH(std::optional<Graph>, base);
    QFETCH(Graph, ours);
    QFETCH(Graph, theirs);
    QFETCH(Graph, expected);
    QFETCH(QList<TaskConflict>, conflicts);
    QFETCH(QList<Dependency>, dropped);

    const GraphMerge merged = mergeGraphs(base, ours, theirs);
    QCOMPARE(merged.graph.tasks, expected.tasks);
    QCOMPARE(merged.graph.links, expected.links);
    QCOMPARE(merged.conflicts, conflicts);
    QCOMPARE(merged.droppedLinks, dropped);
}

void GraphMergeTest::merge_isSymmetricWhereNothingConflicts()
{
    QFETCH(std::optional<Graph>, base);
    QFETCH(Graph, ours);
    QFETCH(Graph, theirs);
    QFETCH(QList<TaskConflict>, conflicts);
    QFETCH(QList<Dependency>, dropped);
    if (!conflicts.isEmpty() || !dropped.isEmpty())
        return; // which side keeps its value depends on the order here

    // Same tasks with the same content; only the order and new ids may differ.
    const GraphMerge forward = mergeGraphs(base, ours, theirs);
    const GraphMerge backward = mergeGraphs(base, theirs, ours);
    QCOMPARE(backward.graph.tasks.size(), forward.graph.tasks.size());
    QCOMPARE(backward.graph.links.size(), forward.graph.links.size());
    // With renumbered ids, an added task can carry different ids in each direction, so only the
    // counts are compared.
    if (!forward.renumbered.isEmpty())
        return;
    for (const TaskItem &task : forward.graph.tasks) {
        // The lookup is by id because the task order may differ between directions.
        const TaskItem *other = backward.graph.task(task.id);
        QVERIFY2(other, qPrintable(QString::number(task.id)));
        QCOMPARE(*other, task);
    }
    for (const Dependency &link : forward.graph.links)
        QVERIFY(backward.graph.links.contains(link));
}

void GraphMergeTest::merge_resultIsAValidGraph()
{
    QFETCH(std::optional<Graph>, base);
    QFETCH(Graph, ours);
    QFETCH(Graph, theirs);

    const GraphMerge merged = mergeGraphs(base, ours, theirs);
    // Comparing with an empty QString requires validatedDepths to report nothing for the merged
    // graph.
    QCOMPARE(thrownMessage([&] { merged.graph.validatedDepths(); }), QString());
    // Choosing theirs for every conflict checks the other extreme of resolution, since the merge
    // itself already keeps ours.
    QHash<TaskID, MergeSide> theirsEverywhere;
    for (const TaskConflict &conflict : merged.conflicts)
        theirsEverywhere.insert(conflict.id, MergeSide::theirs);
    QCOMPARE(thrownMessage([&] { resolveMerge(merged, theirsEverywhere).validatedDepths(); }), QString());
}

void GraphMergeTest::resolve_takesTheChosenSidePerTask()
{
    const Graph base = start();
    const Graph ours = edited([](Graph &g) {
        g.tasks[0].title = u"Ours 1"_s;
        g.tasks[1].title = u"Ours 2"_s;
        g.tasks[1].note = u"Our note"_s;
        g.tasks[2].color = u"#00ff00"_s;
    });
    const Graph theirs = edited([](Graph &g) {
        g.tasks[0].title = u"Theirs 1"_s;
        g.tasks[1].title = u"Theirs 2"_s;
        g.tasks[1].note = u"Their note"_s;
        g.tasks[1].done = true; // theirs alone: settled either way
        g.tasks[2].color = u"#0000ff"_s;
    });
    const GraphMerge merged = mergeGraphs(base, ours, theirs);
    // One conflict per task: task 1 (title), task 2 and task 3 (color). Task 2's title and note
    // are combined into a single entry with both field flags; its done flag changed only in
    // theirs, so it adds no conflict.
    QCOMPARE(merged.conflicts.size(), 3);
    QCOMPARE(merged.conflicts[1].fields, TaskFields(TaskField::title) | TaskField::note);

    // Task 3 has no entry in the map, so it keeps our value.
    const Graph resolved = resolveMerge(merged, {{1, MergeSide::theirs}, {2, MergeSide::theirs}});
    QCOMPARE(resolved.tasks[0].title, u"Theirs 1"_s);
    QCOMPARE(resolved.tasks[1].title, u"Theirs 2"_s);
    QCOMPARE(resolved.tasks[1].note, std::optional(u"Their note"_s));
    QVERIFY(resolved.tasks[1].done);
    QCOMPARE(resolved.tasks[2].color, u"#00ff00"_s); // no choice: ours
    // Neither side touched the links, so they come through unchanged.
    QCOMPARE(resolved.links, base.links);

    // An empty choice map keeps ours for every conflict. Task 2's done flag still comes from
    // theirs because it was never in conflict.
    const Graph mine = resolveMerge(merged, {});
    QCOMPARE(mine.tasks[0].title, u"Ours 1"_s);
    QCOMPARE(mine.tasks[1].title, u"Ours 2"_s);
    QVERIFY(mine.tasks[1].done);
}

// QTEST_APPLESS_MAIN runs the tests without creating an application object.
QTEST_APPLESS_MAIN(GraphMergeTest)
#include "tst_graphmerge.moc"
