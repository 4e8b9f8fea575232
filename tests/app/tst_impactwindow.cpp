/*
 * Checks the impact and focus features of the main window over the sample project. Rows can be
 * ordered and captioned by impact, focus on a task narrows the list and dims the map, focus ends
 * in several ways, and the longest chain is highlighted on the map and follows edits. Expected
 * results come from the model functions (rankByImpact, impactRows, longestChain) or from the local
 * neighbourhood walk, and are compared with what the view shows. The Window helper builds a
 * sandboxed workspace, window state and ContentView at a fixed size. Its helpers read back the
 * current graph, the listed task ids and the map. The screenshots test runs only when
 * CORVANE_SCREENSHOT_RUN is set.
 */
#include "app/AppServices.h"
#include "app/list/TaskListBar.h"
#include "app/list/TaskListModel.h"
#include "app/list/TaskViews.h"
#include "app/map/MapArrowItem.h"
#include "app/map/MapCardItem.h"
#include "app/map/TaskMap.h"
#include "app/window/CommandActions.h"
#include "app/window/ContentView.h"
#include "app/window/DetailArea.h"
#include "app/window/FocusBar.h"
#include "documents/ProjectFiles.h"
#include "model/Ranking.h"
#include "support/GuiSupport.h"
#include "support/WorkspaceFixture.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace corvane;
using namespace corvane::testing;

namespace {

// The real main window over a sandboxed workspace holding the sample project.
struct Window {
    Sandbox sandbox;
    std::unique_ptr<Workspace> store = std::make_unique<Workspace>(sandbox.preferences());
    std::unique_ptr<WindowState> ui = std::make_unique<WindowState>(sandbox.settings.get());
    AppEnvironment environment;
    std::unique_ptr<ContentView> view;

    Window()
    {
        // Set before the view is built, and it stays set for the rest of the process.
        qputenv("CORVANE_REDUCE_MOTION", "1");
        view = std::make_unique<ContentView>(*store, *ui, environment);
        // Every test and screenshot uses the same 1180×760 window.
        view->resize(1180, 760);
        view->show();
        view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
    }
    // The view was built over *store and *ui, so it is destroyed first, then the window state,
    // then the workspace.
    ~Window()
    {
        view.reset();
        ui.reset();
        store.reset();
    }

    const Graph &graph() const { return store->currentOrEmpty().graph; }
    TaskViews *list() const { return view->detailArea()->taskViews(); }
    // qobject_cast gives null when the map page isn't a TaskMap, which the tests check before use.
    TaskMap *map() const { return qobject_cast<TaskMap *>(view->detailArea()->page(Mode::map)); }
    QList<TaskID> listedIDs() const
    {
        QList<TaskID> ids;
        // Heading rows are skipped, so the result is the listed tasks in display order.
        for (const TaskListRow &row : list()->listModel()->rows()) {
            if (!row.heading)
                ids.append(row.task.id);
        }
        return ids;
    }
    // Runs the command through the action set directly rather than by triggering a QAction.
    void run(LumoCommand command) { view->actions().run(command); }
    void shoot(const QString &name, bool dark)
    {
        QApplication::processEvents();
        // Processes pending events so the grab shows the latest state. A failed save fails the
        // test.
        QVERIFY(view->grab().save(screenshotPath(name + (dark ? QStringLiteral("-dark") : QStringLiteral("-light")))));
    }
};

QList<TaskID> idsOf(const QList<TaskItem> &tasks)
{
    QList<TaskID> ids;
    for (const TaskItem &task : tasks)
        ids.append(task.id);
    return ids;
}

// The task, its transitive prerequisites and its transitive dependents.
QSet<TaskID> neighbourhood(const Graph &graph, TaskID id)
{
    // Two depth-first walks from id, each with its own seen set: forward along from→to for
    // dependents, then backward along to→from for prerequisites. This is not the undirected
    // component. With links 1→2 and 1→5, neighbourhood(2) is {2, 1}, because 5 is reachable only
    // by going forward from a prerequisite. With 1→2, 2→3 and 4→2, neighbourhood(3) is {3, 2, 1,
    // 4}.
    QSet<TaskID> result{id};
    for (bool forward : {true, false}) {
        QList<TaskID> pending{id};
        QSet<TaskID> seen{id};
        while (!pending.isEmpty()) {
            // Taking from the end makes pending a stack, so the walk goes depth first.
            const TaskID current = pending.takeLast();
            for (const Dependency &link : graph.links) {
                const TaskID next =
                    forward ? (link.from == current ? link.to : 0) : (link.to == current ? link.from : 0);
                if (next && !seen.contains(next)) {
                    seen.insert(next);
                    pending.append(next);
                    result.insert(next);
                }
            }
        }
    }
    return result;
}

// A task of the sample project with both prerequisites and dependents, and some task outside its reach.
std::pair<TaskID, TaskID> middleTaskAndStranger(const Graph &graph)
{
    // Returns the first task with at least one incoming and one outgoing link whose neighbourhood
    // leaves some task out, paired with the first task left out. Returns {0, 0} if no task
    // qualifies.
    for (const TaskItem &task : graph.tasks) {
        bool hasPrerequisite = false;
        bool hasDependent = false;
        for (const Dependency &link : graph.links) {
            hasPrerequisite |= link.to == task.id;
            hasDependent |= link.from == task.id;
        }
        if (!hasPrerequisite || !hasDependent)
            continue;
        const QSet<TaskID> reach = neighbourhood(graph, task.id);
        for (const TaskItem &other : graph.tasks) {
            if (!reach.contains(other.id))
                return {task.id, other.id};
        }
    }
    return {0, 0};
}

} // namespace

class ImpactWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void listByImpact_fromThePalette_ordersAndCaptionsTheRows()
    {
        Window w;
        w.ui->setMode(Mode::board);
        // Starts in board mode to show that the command also switches to the list.
        QAction *action = w.view->commands().action(LumoCommand::impactOrder);
        QVERIFY(action && action->isEnabled());
        action->trigger();
        QCOMPARE(w.ui->mode(), Mode::list);
        QCOMPARE(w.ui->listOrder(), TaskListOrder::impact);
        QVERIFY(action->isChecked());
        QCOMPARE(w.list()->bar()->orderPicker()->currentText(), QStringLiteral("By Impact"));

        const ImpactRanking ranking = rankByImpact(w.graph());
        // The expected order is computed from the same graph with the model's own ranking.
        const TaskPresentation presentation(w.graph(), std::nullopt, true);
        QCOMPARE(w.listedIDs(), idsOf(impactRows(presentation, ranking)));
        QVERIFY(!ranking.ranked.isEmpty());
        for (const TaskListRow &row : w.list()->listModel()->rows()) {
            // Done tasks carry no impact caption.
            if (row.task.done) {
                QVERIFY(row.impact.isEmpty());
                continue;
            }
            const TaskImpact impact = ranking.measures.value(row.task.id);
            // Singular only for exactly 1. For example, holdsUp 3 with chain 2 gives "Holds up 3
            // tasks · longest chain 2".
            const QString expected = (impact.holdsUp == 1 ? QStringLiteral("Holds up 1 task")
                                                          : QStringLiteral("Holds up %1 tasks").arg(impact.holdsUp)) +
                                     QStringLiteral(" · longest chain %1").arg(impact.chain);
            QCOMPARE(row.impact, expected);
            const QModelIndex index = w.list()->listModel()->index(w.list()->listModel()->rowOf(row.task.id));
            // The caption is also exposed to assistive tools as the row's accessible description.
            QCOMPARE(index.data(Qt::AccessibleDescriptionRole).toString(), expected);
        }

        // Completing the top task re-ranks at once.
        const TaskID top = ranking.ranked.first().id;
        // The list is compared straight after the toggle, so re-ranking must happen synchronously.
        w.store->toggle(top);
        QCOMPARE(w.listedIDs(),
                 idsOf(impactRows(TaskPresentation(w.graph(), std::nullopt, true), rankByImpact(w.graph()))));
        QVERIFY(w.listedIDs().first() != top);
    }

    void impactCaption_singularAndPlural_data()
    {
        QTest::addColumn<int>("holdsUp");
        QTest::addColumn<int>("chain");
        QTest::addColumn<QString>("caption");
        // Zero takes the plural, as the caption rule above shows.
        QTest::newRow("none") << 0 << 1 << QStringLiteral("Holds up 0 tasks · longest chain 1");
        QTest::newRow("one") << 1 << 2 << QStringLiteral("Holds up 1 task · longest chain 2");
        QTest::newRow("seven") << 7 << 4 << QStringLiteral("Holds up 7 tasks · longest chain 4");
    }

    void impactCaption_singularAndPlural()
    {
        QFETCH(int, holdsUp);
        QFETCH(int, chain);
        QFETCH(QString, caption);
        // The caption is built from the third field (holdsUp) and the second (chain). The other
        // fields are fixed here.
        QCOMPARE(impactCaption(TaskImpact{1, chain, holdsUp, 0}), caption);
    }

    void focusOnTask_keysBarAndEscape_narrowTheList()
    {
        Window w;
        const auto [middle, stranger] = middleTaskAndStranger(w.graph());
        QVERIFY(middle);
        // From the list, not while typing in the quick-add field.
        w.list()->listView()->setFocus();
        w.ui->setSelection(middle);
        QVERIFY(!w.ui->editingText());
        QTest::keyClick(w.view.get(), Qt::Key_F, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(w.ui->focus(), std::optional(middle));

        const QSet<TaskID> reach = neighbourhood(w.graph(), middle);
        const QList<TaskID> listed = w.listedIDs();
        // The list holds exactly the task, its transitive prerequisites and its transitive
        // dependents.
        QCOMPARE(QSet<TaskID>(listed.cbegin(), listed.cend()), reach);
        QVERIFY(!listed.contains(stranger));

        FocusBar *bar = w.view->focusBar();
        QVERIFY(bar->isVisible());
        const QString title = w.graph().task(middle)->title;
        QCOMPARE(bar->label()->accessibleName(), QStringLiteral("Focused on “%1”").arg(title));
        QCOMPARE(bar->showAllButton()->accessibleName(), QStringLiteral("Show All"));
        QVERIFY(!bar->accessibleName().isEmpty());

        // A filter still applies inside the focus.
        w.ui->setFilter(TaskStatus::blocked);
        const QList<TaskID> blocked = w.listedIDs();
        for (TaskID id : blocked)
            QVERIFY(reach.contains(id));
        // The blocked filter keeps only tasks inside the focus, and strictly fewer than all of
        // them.
        QVERIFY(blocked.size() < reach.size());
        w.ui->setFilter(std::nullopt);

        // Escape ends the focus and brings back every task.
        QTest::keyClick(w.view.get(), Qt::Key_Escape);
        QCOMPARE(w.ui->focus(), std::nullopt);
        QVERIFY(!bar->isVisible());
        QCOMPARE(w.listedIDs().size(), w.graph().tasks.size());

        // Again from the Task menu's command, left with the Show All button.
        w.ui->setSelection(middle);
        w.view->commands().action(LumoCommand::focusTask)->trigger();
        QVERIFY(bar->isVisible());
        QTest::mouseClick(bar->showAllButton(), Qt::LeftButton);
        QCOMPARE(w.ui->focus(), std::nullopt);
    }

    void focus_endsWithItsTaskAndWithAnotherProject()
    {
        Window w;
        const auto [middle, stranger] = middleTaskAndStranger(w.graph());
        Q_UNUSED(stranger);
        w.list()->listView()->setFocus();
        w.ui->setSelection(middle);
        w.run(LumoCommand::focusTask);
        QCOMPARE(w.ui->focus(), std::optional(middle));
        // Deleting the focused task must end the focus.
        w.store->deleteTask(middle);
        QCOMPARE(w.ui->focus(), std::nullopt);
        QVERIFY(!w.view->focusBar()->isVisible());
        QCOMPARE(w.listedIDs().size(), w.graph().tasks.size());

        const TaskID other = w.graph().tasks.first().id;
        w.ui->setSelection(other);
        w.run(LumoCommand::focusTask);
        QCOMPARE(w.ui->focus(), std::optional(other));
        // Creating a project switches to it, which must also end the focus.
        QVERIFY(w.store->createProject(QStringLiteral("Another"), Graph::demo()));
        QCOMPARE(w.ui->focus(), std::nullopt);
        QVERIFY(!w.view->focusBar()->isVisible());
    }

    void focusOnMap_dimsTheRestWithoutMovingIt()
    {
        Window w;
        const auto [middle, stranger] = middleTaskAndStranger(w.graph());
        w.run(LumoCommand::map);
        QVERIFY(w.map());
        // The position is recorded before focusing, to show that dimming leaves cards where they
        // are.
        const QPointF before = w.map()->card(stranger)->pos();
        w.ui->setSelection(middle);
        w.run(LumoCommand::focusTask);
        QApplication::processEvents();
        QCOMPARE(w.map()->card(middle)->opacity(), 1.0);
        QVERIFY(w.map()->card(stranger)->opacity() < 0.5);
        QCOMPARE(w.map()->card(stranger)->pos(), before);
        // No card is removed by focus: the map still holds one card per task.
        QCOMPARE(w.map()->cardCount(), w.graph().tasks.size());
        QVERIFY(w.view->focusBar()->isVisible());
    }

    void showLongestChain_highlightsTheChainAndFollowsEdits()
    {
        Window w;
        QAction *action = w.view->commands().action(LumoCommand::longestChain);
        // Only enabled in map mode, so it starts disabled here.
        QVERIFY(!action->isEnabled()); // Map only
        w.run(LumoCommand::map);
        QVERIFY(w.map());
        QVERIFY(action->isEnabled() && action->isCheckable() && !action->isChecked());
        action->trigger();
        QVERIFY(w.ui->longestChain());
        QVERIFY(action->isChecked());

        // The map's chain must equal the model's longestChain for the same graph, and it must have
        // more than one task.
        QList<TaskID> chain = longestChain(w.graph());
        QVERIFY(chain.size() > 1);
        QCOMPARE(w.map()->shownChain(), chain);
        QLabel *label = w.map()->chainLabel();
        QVERIFY(label->isVisible());
        QCOMPARE(label->text(), QStringLiteral("Longest chain: %1 tasks").arg(chain.size()));
        QCOMPARE(label->accessibleName(), label->text());
        for (const TaskItem &task : w.graph().tasks) {
            MapCardItem *card = w.map()->card(task.id);
            // Chain cards are outlined at full opacity. Every other card is dimmed to 0.35 or
            // less.
            QCOMPARE(card->chainOutline(), chain.contains(task.id));
            if (chain.contains(task.id))
                QCOMPARE(card->opacity(), 1.0);
            else
                QVERIFY(card->opacity() <= 0.35);
        }

        // Finishing the chain's first task shortens the chain shown.
        w.store->toggle(chain.first());
        // After the first task is finished, the chain is recomputed. Its old first card stays
        // outlined only if the new chain still contains it.
        const QList<TaskID> after = longestChain(w.graph());
        QCOMPARE(w.map()->shownChain(), after);
        QVERIFY(!w.map()->card(chain.first())->chainOutline() || after.contains(chain.first()));
        // The label uses the singular for a one-task chain.
        QCOMPARE(label->text(), after.size() == 1 ? QStringLiteral("Longest chain: 1 task")
                                                  : QStringLiteral("Longest chain: %1 tasks").arg(after.size()));

        // Off again: every card at its usual strength.
        action->trigger();
        QVERIFY(!w.ui->longestChain());
        QVERIFY(!label->isVisible());
        QVERIFY(w.map()->shownChain().isEmpty());
        for (const TaskItem &task : w.graph().tasks) {
            QVERIFY(!w.map()->card(task.id)->chainOutline());
            QCOMPARE(w.map()->card(task.id)->opacity(), 1.0);
        }
    }

    void screenshots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void screenshots()
    {
        if (qEnvironmentVariableIsEmpty("CORVANE_SCREENSHOT_RUN"))
            QSKIP("Writes screenshots only: run by the tests labelled “screenshots”");
        QFETCH(bool, dark);
        // The palette is saved before the window is built, and restored only after the inner scope
        // has destroyed the window.
        const QPalette saved = QApplication::palette();
        if (dark)
            QApplication::setPalette(darkPalette());
        {
            Window w;
            w.list()->listView()->setFocus();
            w.run(LumoCommand::impactOrder);
            w.shoot(QStringLiteral("impact-list"), dark);
            const auto [middle, stranger] = middleTaskAndStranger(w.graph());
            Q_UNUSED(stranger);
            w.ui->setSelection(middle);
            w.run(LumoCommand::focusTask);
            w.shoot(QStringLiteral("impact-focus-list"), dark);
            w.run(LumoCommand::map);
            w.shoot(QStringLiteral("impact-focus-map"), dark);
            // Ends the focus and clears the selection, so the longest-chain screenshot shows the
            // whole map.
            w.view->focusBar()->showAllButton()->click();
            w.ui->setSelection(std::nullopt);
            w.run(LumoCommand::longestChain);
            w.shoot(QStringLiteral("impact-longest-chain"), dark);
        }
        QApplication::setPalette(saved);
    }
};

QTEST_MAIN(ImpactWindowTest)
#include "tst_impactwindow.moc"
