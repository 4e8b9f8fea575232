/*
 * Tests the import and export actions that move projects between this app's files and outside
 * formats: Taskwarrior JSON, canvas files and the app's own JSON. An import goes through the
 * fixture's actions. A file holding several projects is first turned into an ImportReview in the
 * choose step, which the test answers with importChosen. A file that imports cleanly creates its
 * project at once, and a broken file only sets the store's error. The export tests write each
 * format and read the result back with importExchangeFile to check that the task and link counts
 * come through.
 */
#include "documents/Exchange.h"
#include "support/WorkspaceFixture.h"

#include <QTest>

using namespace corvane;
using namespace corvane::testing;

namespace {

// Two Taskwarrior projects, one link in each and one across them, and a deleted task.
const QByteArray twoProjects = R"([
{"uuid": "aaaaaaaa-0000-4000-8000-000000000001", "description": "Buy seeds", "status": "completed", "project": "Garden"},
{"uuid": "aaaaaaaa-0000-4000-8000-000000000002", "description": "Plant", "status": "pending", "project": "Garden",
 "depends": ["aaaaaaaa-0000-4000-8000-000000000001"]},
{"uuid": "aaaaaaaa-0000-4000-8000-000000000003", "description": "File taxes", "status": "pending", "project": "Home",
 "start": "20240502T100000Z"},
{"uuid": "aaaaaaaa-0000-4000-8000-000000000004", "description": "Old", "status": "deleted", "project": "Home"}
])";

// Project names in sorted order, so that comparisons do not depend on the order the library keeps
// its projects in.
QStringList projectNames(const Workspace &store)
{
    QStringList names;
    for (const Project &project : store.library().projects)
        names.append(project.name);
    names.sort();
    return names;
}

} // namespace

class TestExchangeActions : public QObject {
    Q_OBJECT

private slots:
    // The chosen values are indices into the review's plans: {0, 1} imports both projects, {1}
    // only the second, and an empty list imports nothing.
    void severalProjects_askWhichToImport_data()
    {
        QTest::addColumn<QList<qsizetype>>("chosen");
        QTest::addColumn<QStringList>("created");
        QTest::newRow("both") << QList<qsizetype>{0, 1}
                              << QStringList{QStringLiteral("Garden"), QStringLiteral("Home")};
        QTest::newRow("only the second") << QList<qsizetype>{1} << QStringList{QStringLiteral("Home")};
        QTest::newRow("none") << QList<qsizetype>{} << QStringList{};
    }
    void severalProjects_askWhichToImport()
    {
        QFETCH(QList<qsizetype>, chosen);
        QFETCH(QStringList, created);
        WorkspaceFixture f;
        const QStringList before = projectNames(f.store);
        const QString path = f.sandbox.path(QStringLiteral("tasks.json"));
        writeBytes(path, twoProjects);
        // Importing a file with two projects does not create anything yet. It only opens a review
        // in the choose step, and while that review is up no command is allowed to run.
        f.actions().importFile(QUrl::fromLocalFile(path));

        // Nothing is created before the user answers, and no command runs meanwhile.
        QCOMPARE(projectNames(f.store), before);
        const std::optional<ImportReview> review = f.ui.importReview();
        QVERIFY(review);
        QCOMPARE(review->step, ImportReview::Step::choose);
        QCOMPARE(review->fileName, QStringLiteral("tasks.json"));
        QCOMPARE(review->plans.size(), 2);
        QVERIFY(!f.actions().canPerformActions());
        QVERIFY(!f.actions().isEnabled(LumoCommand::newTask));

        // Each chosen plan becomes its own undoable "Create Project" step, so the stack count
        // equals the number of projects created, and the library gains exactly those names.
        f.actions().importChosen(*review, chosen);
        QStringList expected = before + created;
        expected.sort();
        QCOMPARE(projectNames(f.store), expected);
        QCOMPARE(f.store.error(), std::nullopt);
        // When nothing was chosen the review simply closes; otherwise it moves on to a report step
        // listing what was left out.
        if (created.isEmpty()) {
            QCOMPARE(f.ui.importReview(), std::nullopt);
            return;
        }
        // Then what was left out, to read.
        QVERIFY(f.ui.importReview());
        QCOMPARE(f.ui.importReview()->step, ImportReview::Step::report);
        // The deleted Taskwarrior task is the one left out, and it is counted in the first note.
        QCOMPARE(f.ui.importReview()->notes.first(), QStringLiteral("1 deleted task was left out."));
        QCOMPARE(f.stack.undoText(), QStringLiteral("Create Project"));
        QCOMPARE(f.stack.count(), created.size());
        if (created.contains(QStringLiteral("Home"))) {
            const Project &home = f.project();
            QCOMPARE(home.name, QStringLiteral("Home"));
            // The "File taxes" entry carries a "start" field and is expected to come in with
            // inProgress set to true.
            QCOMPARE(home.graph.tasks.first().inProgress, std::optional<bool>(true));
        }
    }

    // A canvas export of a single project is imported again. With nothing left out, the import
    // creates the project straight away with no review or report. It keeps the name, direction and
    // graph, but gets a new id.
    void cleanImport_createsAtOnceWithoutReport()
    {
        WorkspaceFixture f;
        const Project source{QUuid::createUuid(), QStringLiteral("Kitchen"), Graph::demo(), true};
        const QString path = f.sandbox.path(QStringLiteral("kitchen.canvas"));
        writeBytes(path, exportProject(source, ExchangeFormat::canvas, QDateTime::currentDateTimeUtc()));
        f.actions().importFile(QUrl::fromLocalFile(path));
        QCOMPARE(f.store.error(), std::nullopt);
        QCOMPARE(f.ui.importReview(), std::nullopt);
        // The canvas remembers the project's name and direction.
        QCOMPARE(f.project().name, QStringLiteral("Kitchen"));
        QCOMPARE(f.project().vertical, true);
        QCOMPARE(f.project().graph, source.graph);
        QVERIFY(f.project().id != source.id);
    }

    void malformedFile_reportsAndCreatesNothing()
    {
        WorkspaceFixture f;
        const qsizetype before = f.store.library().projects.size();
        const QString path = f.sandbox.path(QStringLiteral("broken.canvas"));
        // A canvas node without an "id" makes the import fail. The error joins the general failure
        // line with the file name and the node's position, counted from 1, and the library keeps
        // its project count.
        writeBytes(path, R"({"nodes": [{"type": "text"}]})");
        f.actions().importFile(QUrl::fromLocalFile(path));
        QCOMPARE(f.store.error(),
                 std::optional<QString>(QStringLiteral("Couldn’t import the project.\n“broken.canvas” — Node 1 has no "
                                                       "“id”.")));
        QCOMPARE(f.store.library().projects.size(), before);
        QCOMPARE(f.ui.importReview(), std::nullopt);
    }

    void exportProject_writesEachFormat_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("fileName");
        // The app's own format and Taskwarrior share the .json extension, while canvas uses
        // .canvas; in each case the base name is the project's name.
        QTest::newRow("corvane") << int(ExchangeFormat::corvane) << QStringLiteral("Kitchen Renovation.json");
        QTest::newRow("taskwarrior") << int(ExchangeFormat::taskwarrior) << QStringLiteral("Kitchen Renovation.json");
        QTest::newRow("canvas") << int(ExchangeFormat::canvas) << QStringLiteral("Kitchen Renovation.canvas");
    }
    void exportProject_writesEachFormat()
    {
        QFETCH(int, format);
        QFETCH(QString, fileName);
        WorkspaceFixture f;
        const ExchangeFormat chosen = ExchangeFormat(format);
        QCOMPARE(f.actions().exportFileName(chosen), fileName);
        const QString path = f.sandbox.path(fileName);
        f.actions().exportProject(f.project(), chosen, QUrl::fromLocalFile(path));
        QCOMPARE(f.store.error(), std::nullopt);
        // Reading the export back must detect the same format and yield one plan with as many
        // tasks and links as the project.
        const ExchangeImport back = importExchangeFile(QUrl::fromLocalFile(path));
        QCOMPARE(back.error, QString());
        QCOMPARE(back.format, chosen);
        QCOMPARE(back.plans.size(), 1);
        QCOMPARE(back.plans.first().graph.tasks.size(), f.project().graph.tasks.size());
        QCOMPARE(back.plans.first().graph.links.size(), f.project().graph.links.size());

        // A folder that cannot be written to is reported, not a silent success.
        f.actions().exportProject(f.project(), chosen, QUrl::fromLocalFile(f.sandbox.path(QStringLiteral("no/x"))));
        QVERIFY(f.store.error());
    }
};

QTEST_GUILESS_MAIN(TestExchangeActions)
#include "tst_exchangeactions.moc"
