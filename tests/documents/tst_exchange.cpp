/*
 * Tests moving projects between Corvane and two outside formats: Taskwarrior task JSON and JSON
 * canvas files. Input goes through `detectExchangeFormat` and
 * `importExchangeData`/`importExchangeFile`, which return ExchangeImport: plans, notes about what
 * was dropped or changed, or one error string. Output goes through `exportProject`. Fixtures come
 * from the EXCHANGE_DATA folder, and a fixed export time makes byte-for-byte output comparable.
 * Round trips go through the importer and compare with `shapeOf` or whole graphs. One test feeds
 * exports to a real `task` binary when one is installed.
 */
#include "documents/CanvasFormat.h"
#include "documents/Exchange.h"
#include "documents/ProjectDocument.h"
#include "documents/TaskwarriorFormat.h"
#include "support/RunConditions.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace corvane;

namespace {

// Every import error begins with this line; the file name and the reason come after it.
const QString importFailed = QStringLiteral("Couldn’t import the project.\n");
// A fixed clock value, so exports can be compared byte for byte with stored files.
const QDateTime exportTime(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::UTC);

// Returns an empty array when the fixture can't be opened. A missing file then shows up as a
// failed comparison, not as a crash.
QByteArray fixture(const QString &name)
{
    QFile file(QStringLiteral(EXCHANGE_DATA "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

TaskItem task(TaskID id, const QString &title, bool done = false, std::optional<QString> note = std::nullopt,
              std::optional<bool> inProgress = std::nullopt)
{
    // Fields in aggregate order: id, title, x and y (both 28), done, default colour, note,
    // in-progress flag.
    return TaskItem{id, title, 28, 28, done, QString::fromUtf16(defaultTaskColor), note, inProgress};
}

// A project with everything a round trip must keep: ids out of order, Done, In Progress (also a
// stored false), notes (one empty, one spanning lines), colours, positions with fractions.
Project richProject()
{
    Project project;
    project.id = QUuid(QStringLiteral("5c0a8e5e-1d0b-4c55-9e3a-0c0ffee00001"));
    project.name = QStringLiteral("Kitchen “Remodel”");
    project.vertical = true;
    // Done, with a two-line note holding curly quotes, and a y value just under the map edge that
    // must keep its fraction.
    TaskItem estimate =
        task(40, QStringLiteral("Estimate costs"), true, QStringLiteral("Three quotes\nPick the “middle” one"));
    estimate.color = QStringLiteral("#10B981");
    estimate.x = 12.25;
    estimate.y = 99999.5;
    // A negative id, a title with leading spaces, an empty note that is present rather than
    // absent, and In Progress set.
    TaskItem buy = task(-2, QStringLiteral("  Buy materials"), false, QString(), true);
    buy.x = 0;
    buy.y = 186;
    // A title that looks like a Markdown done mark, on a task that is not done. The canvas format
    // writes real Done marks that way, so this title must not be taken for one.
    TaskItem remove = task(7, QStringLiteral("- [x] Remove old cabinets"), false, std::nullopt, false);
    remove.color = QStringLiteral("#ec4899");
    remove.x = 100000;
    TaskItem install = task(3, QStringLiteral("Install cabinets"), true, QStringLiteral("\nStarts with a blank line"));
    TaskItem clean = task(0, QStringLiteral("Clean 🧹 the kitchen"));
    clean.x = 736.125;
    clean.y = 107;
    project.graph.tasks = {estimate, buy, remove, install, clean};
    // Five acyclic links, including ones to the negative id and to id 0.
    project.graph.links = {{40, -2}, {-2, 3}, {7, 3}, {3, 0}, {40, 0}};
    return project;
}

// What the Taskwarrior round trip keeps, independent of ids and positions.
struct Shape {
    // Each task is one "title|state|progress|note" line, in graph order. Links are "from → to"
    // lines by title, sorted.
    QStringList tasks;
    QStringList links;
    bool operator==(const Shape &) const = default;
};

Shape shapeOf(const Graph &graph)
{
    Shape shape;
    for (const TaskItem &t : graph.tasks) {
        // "started" needs a true in-progress flag on a task that is not done. An absent flag, a
        // stored false, or In Progress on a done task all read as "idle". An empty note reads the
        // same as no note.
        shape.tasks.append(t.title + u'|' + (t.done ? u"done" : u"open") + u'|' +
                           (t.inProgress.value_or(false) && !t.done ? u"started" : u"idle") + u'|' +
                           (t.note && !t.note->isEmpty() ? *t.note : QString()));
    }
    for (const Dependency &link : graph.links)
        shape.links.append(graph.task(link.from)->title + QStringLiteral(" → ") + graph.task(link.to)->title);
    // Only links are sorted, so link order doesn't matter but task order does.
    shape.links.sort();
    return shape;
}

// Returns the first task with the exact title, or nullptr when none has it.
const TaskItem *byTitle(const Graph &graph, const QString &title)
{
    for (const TaskItem &t : graph.tasks) {
        if (t.title == title)
            return &t;
    }
    return nullptr;
}

QStringList linkTitles(const Graph &graph)
{
    return shapeOf(graph).links;
}

} // namespace

namespace QTest {
// Makes a failed QCOMPARE of two Shapes print the tasks, a "--" line, then the links. QTest frees
// the string itself, so it must come from `qstrdup`.
template <> char *toString(const Shape &shape)
{
    return qstrdup(qPrintable(shape.tasks.join(u'\n') + QStringLiteral("\n--\n") + shape.links.join(u'\n')));
}
} // namespace QTest

class TestExchange : public QObject {
    Q_OBJECT

private slots:
    void detect_data();
    void detect();

    void taskwarrior_realExport_importsPerProjectWithNotes();
    void taskwarrior_dependsAsCommaTextOrLines_data();
    void taskwarrior_dependsAsCommaTextOrLines();
    void taskwarrior_export_matchesStoredFile();
    void taskwarrior_roundTrip_keepsTasksLinksAndMarks();
    void taskwarrior_uuids_stayTheSameAcrossExports();
    void taskwarrior_taskImport_acceptsOurExport();
    void taskwarrior_manySideBySide_fallBackToRows();

    void canvas_handMadeFile_importsWithReport();
    void canvas_roundTrip_isLossless_data();
    void canvas_roundTrip_isLossless();
    void canvas_export_drawsArrowsAlongTheLayout();
    void canvas_colors_data();
    void canvas_colors();
    void canvas_hugeCoordinates_areScaledOntoTheMap();
    void canvas_duplicateCorvaneIds_getFreshOnes();

    void corvane_graphJson_importsUnchanged();
    void malformed_namesFileAndProblem_data();
    void malformed_namesFileAndProblem();
    void importFile_readsFromDisk();
};

void TestExchange::detect_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<int>("format");
    const int corvane = int(ExchangeFormat::corvane);
    const int taskwarrior = int(ExchangeFormat::taskwarrior);
    const int canvas = int(ExchangeFormat::canvas);
    // Data whose shape is not one of the other formats is handed to the Corvane reader, so its own
    // error is what the user sees. That includes an empty array, an array of numbers and plain
    // text.
    QTest::newRow("graph") << QByteArray(R"({"links": [], "tasks": []})") << QStringLiteral("a.json") << corvane;
    QTest::newRow("empty array stays Corvane's refusal") << QByteArray("[]") << QStringLiteral("a.json") << corvane;
    QTest::newRow("array of numbers") << QByteArray("[1, 2]") << QStringLiteral("a.json") << corvane;
    QTest::newRow("not JSON") << QByteArray("Buy milk") << QStringLiteral("a.json") << corvane;
    // An array of task objects, a single task object, one object per line, and a byte-order mark
    // in front all count as task JSON.
    QTest::newRow("task array") << fixture(QStringLiteral("taskwarrior-input.json")) << QStringLiteral("a.json")
                                << taskwarrior;
    QTest::newRow("one task") << QByteArray(R"({"description": "A", "status": "pending"})") << QStringLiteral("a.json")
                              << taskwarrior;
    QTest::newRow("task per line") << QByteArray("{\"uuid\": \"a\"}\n{\"uuid\": \"b\"}\n") << QStringLiteral("a.json")
                                   << taskwarrior;
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF[{\"uuid\": \"a\"}]") << QStringLiteral("a.json")
                                     << taskwarrior;
    QTest::newRow("canvas") << fixture(QStringLiteral("handmade.canvas")) << QStringLiteral("a.json") << canvas;
    // An object with only an `edges` key is already a canvas. An empty object is a canvas only
    // when the file name ends in ".canvas", whatever its case.
    QTest::newRow("canvas with edges only") << QByteArray(R"({"edges": []})") << QStringLiteral("a.json") << canvas;
    QTest::newRow("empty object named .canvas") << QByteArray("{}") << QStringLiteral("a.Canvas") << canvas;
    QTest::newRow("empty object") << QByteArray("{}") << QStringLiteral("a.json") << corvane;
}

void TestExchange::detect()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, fileName);
    QFETCH(int, format);
    // Compared as ints, so a mismatch prints numbers.
    QCOMPARE(int(detectExchangeFormat(data, fileName)), format);
}

void TestExchange::taskwarrior_realExport_importsPerProjectWithNotes()
{
    const ExchangeImport imported =
        importExchangeData(fixture(QStringLiteral("taskwarrior-input.json")), QStringLiteral("Tasks.json"));
    QCOMPARE(imported.error, QString());
    QCOMPARE(imported.format, ExchangeFormat::taskwarrior);
    // Tasks are grouped by project in order of first appearance, plus one last plan for tasks that
    // have no project.
    QCOMPARE(imported.plans.size(), 3);

    const ImportedPlan &garden = imported.plans[0];
    QCOMPARE(garden.name, QStringLiteral("Garden"));
    QCOMPARE(garden.vertical, false);
    QCOMPARE(shapeOf(garden.graph),
             (Shape{{QStringLiteral("Buy seeds|done|idle|Get the organic ones\nAsk about “heirloom” tomatoes"),
                     QStringLiteral("Plant seeds|open|idle|"), QStringLiteral("Water|open|idle|"),
                     QStringLiteral("Mow lawn|open|idle|"), QStringLiteral("Fix fence|open|idle|"),
                     QStringLiteral("Loop A|open|idle|"), QStringLiteral("Loop B|open|idle|")},
                    {QStringLiteral("Buy seeds → Plant seeds"), QStringLiteral("Buy seeds → Water"),
                     QStringLiteral("Loop B → Loop A"), QStringLiteral("Plant seeds → Water"),
                     QStringLiteral("Water → Fix fence")}}));
    // Laid out in layers left to right: three roots, two tasks one step in.
    QCOMPARE(MapPoint(byTitle(garden.graph, QStringLiteral("Buy seeds"))->x,
                      byTitle(garden.graph, QStringLiteral("Buy seeds"))->y),
             MapPoint(28, 28));
    QCOMPARE(byTitle(garden.graph, QStringLiteral("Plant seeds"))->x, 264.0);
    QCOMPARE(byTitle(garden.graph, QStringLiteral("Plant seeds"))->y, 107.0);
    QCOMPARE(garden.graph.tasks.first().color, QStringLiteral("#6366f1"));

    const ImportedPlan &home = imported.plans[1];
    QCOMPARE(home.name, QStringLiteral("Home"));
    QCOMPARE(shapeOf(home.graph),
             (Shape{{QStringLiteral("File taxes|open|started|"), QStringLiteral("Weekly review|open|idle|"),
                     QStringLiteral("Call plumber|open|idle|")},
                    {QStringLiteral("File taxes → Call plumber")}}));
    // A started task carries a stored true, not an absent value.
    QCOMPARE(home.graph.tasks.first().inProgress, std::optional<bool>(true));

    // Tasks of no project are named after the file.
    QCOMPARE(imported.plans[2].name, QStringLiteral("Tasks"));
    QCOMPARE(shapeOf(imported.plans[2].graph), (Shape{{QStringLiteral("Sweep porch|open|idle|")}, {}}));

    // The whole list is compared, so a note that is added, reworded or moved fails the test. Each
    // kind of dropped dependency gets its own sentence naming the tasks.
    QCOMPARE(imported.notes,
             (QStringList{
                 QStringLiteral("1 deleted task was left out."),
                 QStringLiteral("1 recurring task template was left out; the tasks it created were imported."),
                 QStringLiteral("Corvane has no place for tags, priorities and dates: those of 5 tasks were left out."),
                 QStringLiteral("“Sweep porch” has the status “done”, which Taskwarrior doesn’t know. It was imported "
                                "as not done."),
                 QStringLiteral("“Mow lawn” depends on a task that isn’t in the file "
                                "(00000000-0000-4000-8000-000000000001). That dependency was left out."),
                 QStringLiteral("“Fix fence” depends on itself. That dependency was left out."),
                 QStringLiteral("“Fix fence” lists “Water” as a dependency more than once. The repeat was left out."),
                 QStringLiteral("“Loop B” depending on “Loop A” would close a cycle. That dependency was left out."),
                 QStringLiteral("“Call plumber” depends on “Plant seeds” from the project “Garden”. Dependencies "
                                "between projects were left out."),
             }));
}

void TestExchange::taskwarrior_dependsAsCommaTextOrLines_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QStringList>("links");
    QTest::addColumn<QString>("name");
    // B lists A in upper case, padded with spaces and followed by a comma. A is still found, so
    // the UUID match ignores case and spaces and skips the empty last entry.
    const QByteArray a = R"({"uuid": "aaaaaaaa-0000-4000-8000-000000000001", "description": "A", "status": "pending"})";
    const QByteArray b = R"({"uuid": "aaaaaaaa-0000-4000-8000-000000000002", "description": "B", "status": "pending", )"
                         R"("depends": " AAAAAAAA-0000-4000-8000-000000000001 ,"})";
    const QByteArray bArray = R"({"uuid": "aaaaaaaa-0000-4000-8000-000000000002", "description": "B", )"
                              R"("status": "pending", "depends": ["aaaaaaaa-0000-4000-8000-000000000001"]})";
    QTest::newRow("array, comma text") << "[" + a + "," + b + "]" << QStringList{QStringLiteral("A → B")}
                                       << QStringLiteral("In");
    // Blank lines between objects are skipped, and a CR before the newline is allowed.
    QTest::newRow("one per line") << a + "\n\n" + bArray + "\n"
                                  << QStringList{QStringLiteral("A → B")} << QStringLiteral("In");
    QTest::newRow("lines with CRLF") << a + "\r\n" + bArray + "\r\n"
                                     << QStringList{QStringLiteral("A → B")} << QStringLiteral("In");
    QTest::newRow("single object") << a << QStringList() << QStringLiteral("In");
    // When every task is deleted, the import still gives at least one plan named after the file,
    // with no links.
    QTest::newRow("all deleted") << QByteArray(R"([{"description": "X", "status": "deleted"}])") << QStringList()
                                 << QStringLiteral("In");
}

void TestExchange::taskwarrior_dependsAsCommaTextOrLines()
{
    QFETCH(QByteArray, data);
    QFETCH(QStringList, links);
    QFETCH(QString, name);
    const ExchangeImport imported = importExchangeData(data, QStringLiteral("In.json"));
    QCOMPARE(imported.error, QString());
    QCOMPARE(imported.format, ExchangeFormat::taskwarrior);
    QVERIFY(!imported.plans.isEmpty());
    // Links are gathered across all plans, so a row can't pass by putting its link in an
    // unexpected plan.
    QStringList all;
    for (const ImportedPlan &plan : imported.plans)
        all += linkTitles(plan.graph);
    QCOMPARE(all, links);
    QCOMPARE(imported.plans.last().name, name);
}

void TestExchange::taskwarrior_export_matchesStoredFile()
{
    Project project = richProject();
    // The name is given without curly quotes, so it matches the stored expected file.
    project.name = QStringLiteral("Kitchen Remodel");
    const QByteArray written = exportProject(project, ExchangeFormat::taskwarrior, exportTime);
    const QByteArray expected = fixture(QStringLiteral("taskwarrior-expected.json"));
    // On a mismatch, the actual output is written to the working folder for diffing before the
    // comparison fails.
    if (written != expected) {
        QFile out(QDir::current().filePath(QStringLiteral("taskwarrior-actual.json")));
        if (out.open(QIODevice::WriteOnly))
            out.write(written);
    }
    QCOMPARE(written, expected);
}

void TestExchange::taskwarrior_roundTrip_keepsTasksLinksAndMarks()
{
    const Project project = richProject();
    const QByteArray written = exportProject(project, ExchangeFormat::taskwarrior, exportTime);
    const ExchangeImport imported = importExchangeData(written, QStringLiteral("Out.json"));
    QCOMPARE(imported.error, QString());
    // A file of Corvane's own export must import with no notes: nothing is dropped or changed.
    QCOMPARE(imported.notes, QStringList());
    QCOMPARE(imported.plans.size(), 1);
    QCOMPARE(imported.plans[0].name, project.name);
    // The round trip keeps the project name with its curly quotes, the titles, Done, In Progress,
    // non-empty notes and links. Ids and positions are not checked.
    QCOMPARE(shapeOf(imported.plans[0].graph), shapeOf(project.graph));
}

void TestExchange::taskwarrior_uuids_stayTheSameAcrossExports()
{
    const Project project = richProject();
    // Task UUIDs are name-based SHA-1 UUIDs made from the project id and task id. The same pair
    // always gives the same UUID; another task or another project gives a different one.
    const QUuid uuid = TaskwarriorFormat::taskUuid(project.id, 40);
    QCOMPARE(uuid.version(), QUuid::Sha1);
    QCOMPARE(TaskwarriorFormat::taskUuid(project.id, 40), uuid);
    QVERIFY(TaskwarriorFormat::taskUuid(project.id, 41) != uuid);
    QVERIFY(TaskwarriorFormat::taskUuid(QUuid::createUuid(), 40) != uuid);
    const QByteArray later = exportProject(project, ExchangeFormat::taskwarrior, exportTime.addDays(3));
    // An export at a later time still writes the same UUID, so re-importing elsewhere updates
    // tasks instead of copying them.
    QVERIFY(later.contains(uuid.toString(QUuid::WithoutBraces).toUtf8()));
}

void TestExchange::taskwarrior_taskImport_acceptsOurExport()
{
    const QString task = QStandardPaths::findExecutable(QStringLiteral("task"));
    // Without the executable there is nothing to check against, so the test skips itself.
    if (task.isEmpty())
        CORVANE_SKIP_WITHOUT("Taskwarrior is not installed");
    QTemporaryDir home;
    QVERIFY(home.isValid());
    // Its own home, rc file and data folder: the user's real ~/.task stays untouched.
    QFile rc(home.filePath(QStringLiteral("taskrc")));
    QVERIFY(rc.open(QIODevice::WriteOnly));
    // Turns off confirmation prompts, hooks, chatter and recurrence, so the runs neither wait for
    // input nor add tasks of their own.
    rc.write("data.location=" + QFile::encodeName(home.filePath(QStringLiteral("data"))) +
             "\nconfirmation=off\nhooks=off\nverbose=nothing\nrecurrence=off\n");
    rc.close();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("TASKRC"), rc.fileName());
    environment.insert(QStringLiteral("TASKDATA"), home.filePath(QStringLiteral("data")));
    // Runs `task` with the private environment and closed stdin, and waits up to 30 seconds. On
    // failure it logs stderr. It returns stdout only on exit code 0, otherwise a default
    // QByteArray, which callers test with `isNull`.
    const auto run = [&](const QStringList &arguments) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(home.path());
        process.start(task, arguments);
        process.closeWriteChannel();
        if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            qWarning().noquote() << "task" << arguments << process.readAllStandardError();
        return process.exitCode() == 0 ? process.readAllStandardOutput() : QByteArray();
    };

    const Project project = richProject();
    const QString file = home.filePath(QStringLiteral("export.json"));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(exportProject(project, ExchangeFormat::taskwarrior, exportTime));
    out.close();
    QVERIFY(!run({QStringLiteral("import"), file}).isNull());
    const QByteArray first = run({QStringLiteral("export")});
    QVERIFY(!first.isEmpty());
    // Importing again updates the same tasks instead of adding copies.
    QVERIFY(!run({QStringLiteral("import"), file}).isNull());
    const QByteArray second = run({QStringLiteral("export")});

    // Both exports must read back as the same single project. This proves the second import
    // updated tasks rather than adding duplicates.
    for (const QByteArray &exported : {first, second}) {
        const ExchangeImport back = importExchangeData(exported, QStringLiteral("Back.json"));
        QCOMPARE(back.error, QString());
        QCOMPARE(back.plans.size(), 1);
        QCOMPARE(back.plans[0].name, project.name);
        // Taskwarrior lists the tasks in an order of its own.
        Shape shape = shapeOf(back.plans[0].graph);
        Shape expected = shapeOf(project.graph);
        // Task lines are sorted on both sides to cancel `task`'s own order; `shapeOf` already
        // sorts links.
        shape.tasks.sort();
        expected.tasks.sort();
        QCOMPARE(shape, expected);
    }
}

void TestExchange::taskwarrior_manySideBySide_fallBackToRows()
{
    // More independent tasks than one layer holds in either direction.
    QByteArray data = "[";
    // 700 tasks with no dependencies all belong to one layer, more than that layer holds, so
    // placement falls back to rows.
    const int count = 700;
    for (int i = 0; i < count; ++i)
        data +=
            (i ? "," : "") + QByteArray(R"({"description": "T)") + QByteArray::number(i) + R"(", "status": "pending"})";
    data += "]";
    const ExchangeImport imported = importExchangeData(data, QStringLiteral("Wide.json"));
    QCOMPARE(imported.error, QString());
    QCOMPARE(imported.plans.size(), 1);
    QCOMPARE(imported.plans[0].graph.tasks.size(), count);
    // `validatedDepths` is run on the placed graph; its result is not used.
    imported.plans[0].graph.validatedDepths();
    QCOMPARE(imported.notes,
             QStringList{QStringLiteral(
                 "“Wide” has too many tasks side by side to arrange in layers; they were placed in rows.")});
}

void TestExchange::canvas_handMadeFile_importsWithReport()
{
    const ExchangeImport imported =
        importExchangeData(fixture(QStringLiteral("handmade.canvas")), QStringLiteral("Kitchen.canvas"));
    QCOMPARE(imported.error, QString());
    QCOMPARE(imported.format, ExchangeFormat::canvas);
    QCOMPARE(imported.plans.size(), 1);
    const ImportedPlan &plan = imported.plans[0];
    QCOMPARE(plan.name, QStringLiteral("Kitchen"));
    QCOMPARE(plan.vertical, false);
    // Copies a task and overrides its position and colour, so each expected card fits on one line.
    const auto at = [](TaskItem t, double x, double y, const QString &color) {
        t.x = x;
        t.y = y;
        t.color = color;
        return t;
    };
    // Cards get ids 1 to 5 in node order and keep the canvas positions, since these already fit
    // the map. A six-digit hex colour keeps its letter case as written.
    const QList<TaskItem> expected{
        at(task(1, QStringLiteral("Measure the room"), true, QStringLiteral("Walls and windows.\nWrite it down.")), 0,
           0, QStringLiteral("#ef4444")),
        at(task(2, QStringLiteral("Order cabinets")), 320, 0, QStringLiteral("#10b981")),
        at(task(3, QStringLiteral("Install cabinets"), false, QStringLiteral("Needs two people")), 640, 0,
           QStringLiteral("#ff0000")),
        at(task(4, QStringLiteral("Paint walls")), 640, 360, QStringLiteral("#1A2b3C")),
        at(task(5, QStringLiteral("Celebrate")), 0, 360, QStringLiteral("#6366f1")),
    };
    QCOMPARE(plan.graph.tasks, expected);
    // Only three of the fixture's edges remain. The dropped ones are listed in the notes below.
    QCOMPARE(plan.graph.links, (QList<Dependency>{{1, 2}, {2, 3}, {3, 4}}));
    // The first note counts everything Corvane has no place for in a single sentence. The later
    // notes each report one repair, or one left-out arrow, by card title.
    QCOMPARE(imported.notes,
             (QStringList{
                 QStringLiteral("Corvane has no place for these and left them out: 1 file node, 1 link node, 1 group, "
                                "1 empty text node, 2 edges to those nodes, 1 edge without arrows, 2 edge labels, "
                                "1 card size."),
                 QStringLiteral("1 edge refers to a node that isn’t in the file. It was left out."),
                 QStringLiteral("1 card has a color Corvane can’t read. It got the default color."),
                 QStringLiteral("The cards lay outside Corvane’s map. They were moved to fit on it."),
                 QStringLiteral("The arrow from “Celebrate” to itself was left out."),
                 QStringLiteral("The arrow from “Measure the room” to “Order cabinets” repeats another one and was "
                                "left out."),
                 QStringLiteral("The arrow from “Paint walls” to “Measure the room” would close a cycle and was left "
                                "out."),
             }));
}

void TestExchange::canvas_roundTrip_isLossless_data()
{
    QTest::addColumn<Project>("project");
    QTest::newRow("rich, vertical") << richProject();
    Project horizontal = richProject();
    horizontal.vertical = false;
    // The horizontal row also checks a title with a line break and an empty note that is present,
    // both of which the canvas text must keep apart.
    horizontal.graph.tasks[2].title = QStringLiteral("Two\nlines");
    horizontal.graph.tasks[3].note = QString();
    QTest::newRow("horizontal, title over two lines") << horizontal;
    Project empty;
    empty.id = QUuid::createUuid();
    empty.name = QStringLiteral("Empty");
    // A project with no tasks must survive the round trip too.
    QTest::newRow("empty") << empty;
    Project sample;
    sample.id = QUuid::createUuid();
    sample.name = QStringLiteral("Sample");
    sample.graph = Graph::demo();
    QTest::newRow("sample") << sample;
}

void TestExchange::canvas_roundTrip_isLossless()
{
    QFETCH(Project, project);
    // The file name passed to the importer below ends in ".canvas", so the importer reads the
    // exported text as a canvas.
    const QByteArray written = exportProject(project, ExchangeFormat::canvas, exportTime);
    const ExchangeImport imported = importExchangeData(written, QStringLiteral("Anything.canvas"));
    QCOMPARE(imported.error, QString());
    QCOMPARE(imported.notes, QStringList());
    QCOMPARE(imported.plans.size(), 1);
    QCOMPARE(imported.plans[0].name, project.name);
    QCOMPARE(imported.plans[0].vertical, project.vertical);
    // Whole graphs are compared: ids (negative ones too), fractional positions, colours, notes,
    // in-progress flags and link order must all survive.
    QCOMPARE(imported.plans[0].graph, project.graph);
    // Byte for byte the same for the same project.
    QCOMPARE(exportProject(project, ExchangeFormat::canvas, exportTime.addYears(1)), written);
}

void TestExchange::canvas_export_drawsArrowsAlongTheLayout()
{
    Project project = richProject();
    // A single link from task 40 to task -2. Its id joins both task ids with dashes, so the
    // negative id shows up as "--2".
    project.graph.links = {{40, -2}};
    const QByteArray vertical = exportProject(project, ExchangeFormat::canvas, exportTime);
    // In a vertical layout, arrows leave the bottom of the prerequisite and enter the top of the
    // dependent.
    QVERIFY(vertical.contains(R"("fromNode": "task-40",
      "fromSide": "bottom",
      "id": "link-40--2",
      "toEnd": "arrow",
      "toNode": "task--2",
      "toSide": "top")"));
    // Rounded positions and the card size; the text carries the Done mark and the note.
    QVERIFY(vertical.contains(R"("height": 112,
      "id": "task-40",
      "text": "- [x] Estimate costs\n\nThree quotes\nPick the “middle” one",
      "type": "text",
      "width": 196,
      "x": 12,
      "y": 100000)"));
    project.vertical = false;
    // In a horizontal layout, arrows go from the right side to the left side.
    const QByteArray horizontal = exportProject(project, ExchangeFormat::canvas, exportTime);
    QVERIFY(horizontal.contains(R"("fromSide": "right")"));
    QVERIFY(horizontal.contains(R"("toSide": "left")"));
}

void TestExchange::canvas_colors_data()
{
    QTest::addColumn<QByteArray>("color");
    QTest::addColumn<QString>("expected");
    // Canvas preset numbers 1 to 6 map to fixed colours, whether given as text or as a JSON
    // number. Anything outside that range gets the default.
    QTest::newRow("preset 1") << QByteArray(R"("1")") << QStringLiteral("#ef4444");
    QTest::newRow("preset 6") << QByteArray(R"("6")") << QStringLiteral("#8b5cf6");
    QTest::newRow("preset as number") << QByteArray("2") << QStringLiteral("#f97316");
    QTest::newRow("preset out of range") << QByteArray(R"("7")") << QStringLiteral("#6366f1");
    QTest::newRow("number out of range") << QByteArray("0") << QStringLiteral("#6366f1");
    // A three-digit hex colour is widened by doubling each digit, keeping its case: "#f0A" becomes
    // "#ff00AA".
    QTest::newRow("short hex") << QByteArray(R"("#f0A")") << QStringLiteral("#ff00AA");
    QTest::newRow("long hex") << QByteArray(R"("#12abEF")") << QStringLiteral("#12abEF");
    // Any other colour value falls back to the default without an error: invalid hex, eight
    // digits, colour names, objects.
    QTest::newRow("bad hex") << QByteArray(R"("#12abEG")") << QStringLiteral("#6366f1");
    QTest::newRow("eight digits") << QByteArray(R"("#12abef00")") << QStringLiteral("#6366f1");
    QTest::newRow("name") << QByteArray(R"("red")") << QStringLiteral("#6366f1");
    QTest::newRow("object") << QByteArray(R"({"r": 1})") << QStringLiteral("#6366f1");
}

void TestExchange::canvas_colors()
{
    QFETCH(QByteArray, color);
    QFETCH(QString, expected);
    // One text card in a minimal canvas, with the raw JSON of the row's colour pasted in as its
    // value.
    const QByteArray data = R"({"nodes": [{"id": "a", "type": "text", "text": "A", "x": 0, "y": 0, "width": 196, )"
                            R"("height": 112, "color": )" +
                            color + "}]}";
    const ExchangeImport imported = importExchangeData(data, QStringLiteral("C.canvas"));
    QCOMPARE(imported.error, QString());
    QCOMPARE(imported.plans[0].graph.tasks[0].color, expected);
}

void TestExchange::canvas_hugeCoordinates_areScaledOntoTheMap()
{
    // The x values span 4,000,000 units and the map is 100,000 wide, so the scale is 0.025. Card a
    // goes to x = 0 and card b to x = 100,000. The same scale applies to y: b at -500 becomes 0,
    // and a sits 500 × 0.025 = 12.5 below it.
    const QByteArray data = R"({"nodes": [
        {"id": "a", "type": "text", "text": "A", "x": -1000000, "y": 0, "width": 196, "height": 112},
        {"id": "b", "type": "text", "text": "B", "x": 3000000, "y": -500, "width": 196, "height": 112}]})";
    const ExchangeImport imported = importExchangeData(data, QStringLiteral("Big.canvas"));
    QCOMPARE(imported.error, QString());
    const Graph &graph = imported.plans[0].graph;
    QCOMPARE(graph.tasks[0].x, 0.0);
    QCOMPARE(graph.tasks[1].x, 100000.0);
    QCOMPARE(graph.tasks[0].y, 12.5);
    QCOMPARE(graph.tasks[1].y, 0.0);
    graph.validatedDepths();

    // The largest doubles JSON can hold, at both ends.
    const QByteArray extreme = R"({"nodes": [
        {"id": "a", "type": "text", "text": "A", "x": -1.7e308, "y": 1.7e308},
        {"id": "b", "type": "text", "text": "B", "x": 1.7e308, "y": -1.7e308}]})";
    // The span between these coordinates is larger than the largest double, yet the import
    // succeeds and places the two cards at opposite corners of the map.
    const ExchangeImport far = importExchangeData(extreme, QStringLiteral("Far.canvas"));
    QCOMPARE(far.error, QString());
    const Graph &farGraph = far.plans[0].graph;
    QCOMPARE(MapPoint(farGraph.tasks[0].x, farGraph.tasks[0].y), MapPoint(0, 100000));
    QCOMPARE(MapPoint(farGraph.tasks[1].x, farGraph.tasks[1].y), MapPoint(100000, 0));
}

void TestExchange::canvas_duplicateCorvaneIds_getFreshOnes()
{
    // A card copied in a canvas app carries the same Corvane record.
    const QByteArray data = R"({"nodes": [
        {"id": "a", "type": "text", "text": "A", "x": 0, "y": 0, "width": 196, "height": 112, "corvane": {"id": 2}},
        {"id": "b", "type": "text", "text": "B", "x": 0, "y": 0, "width": 196, "height": 112, "corvane": {"id": 2}},
        {"id": "c", "type": "text", "text": "C", "x": 0, "y": 0, "width": 196, "height": 112}],
      "edges": [{"id": "e", "fromNode": "b", "toNode": "a"}]})";
    const ExchangeImport imported = importExchangeData(data, QStringLiteral("Copy.canvas"));
    QCOMPARE(imported.error, QString());
    const Graph &graph = imported.plans[0].graph;
    // The first card keeps the recorded id 2. The copy gets the lowest unused id, 1, and the card
    // without a record gets 3.
    QCOMPARE(graph.tasks[0].id, 2);
    QCOMPARE(graph.tasks[1].id, 1);
    QCOMPARE(graph.tasks[2].id, 3);
    // The edge follows the renumbered copy: b → a becomes 1 → 2.
    QCOMPARE(graph.links, (QList<Dependency>{{1, 2}}));
}

void TestExchange::corvane_graphJson_importsUnchanged()
{
    const Graph graph = richProject().graph;
    // The plan is named after the file with only its last extension removed, so "Plan.v2.json"
    // gives "Plan.v2"; vertical is false.
    const ExchangeImport imported = importExchangeData(encodeGraphJson(graph), QStringLiteral("Plan.v2.json"));
    QCOMPARE(imported.error, QString());
    QCOMPARE(imported.format, ExchangeFormat::corvane);
    QCOMPARE(imported.plans, (QList<ImportedPlan>{{QStringLiteral("Plan.v2"), graph, false}}));
    // A Corvane export is exactly `encodeGraphJson` of the graph, so the project's name, id and
    // vertical flag are not written.
    QCOMPARE(exportProject(richProject(), ExchangeFormat::corvane, exportTime), encodeGraphJson(graph));
}

void TestExchange::malformed_namesFileAndProblem_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("error");
    // Builds the expected message: the shared first line, then the quoted file name, a dash and
    // the reason.
    const auto named = [](const QString &file, const QString &reason) -> QString {
        return importFailed + u'“' + file + QStringLiteral("” — ") + reason;
    };
    const QString tasks = QStringLiteral("t.json");
    // Tasks are counted from 1 in file order. The message names the field, the task and the
    // required type.
    QTest::newRow("description not text")
        << QByteArray(R"([{"uuid": "a", "description": 5, "status": "pending"}])") << tasks
        << named(tasks, QStringLiteral("The value of “description” in task 1 must be a string."));
    QTest::newRow("depends a number")
        << QByteArray(R"([{"uuid": "a", "description": "A", "status": "pending", "depends": 5}])") << tasks
        << named(tasks, QStringLiteral("The value of “depends” in task 1 must be a list of UUIDs or UUIDs separated "
                                       "by commas."));
    QTest::newRow("depends list of numbers")
        << QByteArray(R"([{"uuid": "a", "description": "A"}, {"uuid": "b", "description": "B", "depends": [1]}])")
        << tasks
        << named(tasks, QStringLiteral("The value of “depends” in task 2 must be a list of UUIDs or UUIDs separated "
                                       "by commas."));
    QTest::newRow("annotations not a list")
        << QByteArray(R"([{"uuid": "a", "description": "A", "annotations": "x"}])") << tasks
        << named(tasks, QStringLiteral("The value of “annotations” in task 1 must be a list."));
    QTest::newRow("annotation not an object")
        << QByteArray(R"([{"uuid": "a", "description": "A", "annotations": ["x"]}])") << tasks
        << named(tasks, QStringLiteral("The value of “annotations” in task 1 must be a list of annotation objects."));
    QTest::newRow("element not an object") << QByteArray(R"([{"uuid": "a", "description": "A"}, 5])") << tasks
                                           << named(tasks, QStringLiteral("Task 2 must be an object."));
    QTest::newRow("broken line")
        << QByteArray("{\"uuid\": \"a\", \"description\": \"A\"}\n\n{\"uuid\": \"b\", \n") << tasks
        << named(tasks, QStringLiteral("Line 3: The file isn’t valid JSON. It may be damaged or may not be a JSON "
                                       "file."));
    QTest::newRow("status not text") << QByteArray(R"({"uuid": "a", "description": "A", "status": true})") << tasks
                                     << named(tasks,
                                              QStringLiteral("The value of “status” in task 1 must be a string."));

    const QString canvas = QStringLiteral("c.canvas");
    // A file of whitespace alone counts as empty.
    QTest::newRow("empty canvas file") << QByteArray(" \n") << canvas
                                       << named(canvas, QStringLiteral("The file is empty."));
    QTest::newRow("canvas array") << QByteArray("[]") << canvas
                                  << named(canvas, QStringLiteral("A canvas must be a JSON object."));
    QTest::newRow("canvas not JSON") << QByteArray("{nodes") << canvas
                                     << named(canvas, QStringLiteral("The file isn’t valid JSON. It may be damaged or "
                                                                     "may not be a JSON file."));
    QTest::newRow("nodes not a list") << QByteArray(R"({"nodes": 5})") << canvas
                                      << named(canvas, QStringLiteral("The value of “nodes” must be a list."));
    QTest::newRow("node without id") << QByteArray(R"({"nodes": [{"type": "text", "text": "A"}]})") << canvas
                                     << named(canvas, QStringLiteral("Node 1 has no “id”."));
    QTest::newRow("node without type") << QByteArray(R"({"nodes": [{"id": "a", "text": "A"}]})") << canvas
                                       << named(canvas, QStringLiteral("Node 1 has no “type”."));
    QTest::newRow("node x text") << QByteArray(R"({"nodes": [{"id": "a", "type": "text", "text": "A", "x": "1"}]})")
                                 << canvas
                                 << named(canvas, QStringLiteral("The value of “x” in node 1 must be a number."));
    QTest::newRow("node not an object") << QByteArray(R"({"nodes": ["a"]})") << canvas
                                        << named(canvas, QStringLiteral("Node 1 must be an object."));
    QTest::newRow("edge without toNode") << QByteArray(R"({"nodes": [], "edges": [{"id": "e", "fromNode": "a"}]})")
                                         << canvas << named(canvas, QStringLiteral("Edge 1 has no “toNode”."));
    // A Corvane record id must be a whole number that fits in 64 bits; 1.5 is refused.
    QTest::newRow("record id a fraction")
        << QByteArray(R"({"nodes": [{"id": "a", "type": "text", "text": "A", "corvane": {"id": 1.5}}]})") << canvas
        << named(canvas, QStringLiteral("The value of “id” in the Corvane record of node 1 must be a whole number "
                                        "that fits in 64 bits."));
    // Corvane's own graph JSON keeps its reader's words.
    QTest::newRow("graph without links") << QByteArray(R"({"tasks": []})") << QStringLiteral("g.json")
                                         << importFailed + QStringLiteral("The key “links” is missing.");
}

// A failed import must return only the error: no plans, and no notes from partial work.
void TestExchange::malformed_namesFileAndProblem()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, fileName);
    QFETCH(QString, error);
    const ExchangeImport imported = importExchangeData(data, fileName);
    QCOMPARE(imported.error, error);
    QVERIFY(imported.plans.isEmpty());
    QVERIFY(imported.notes.isEmpty());
}

void TestExchange::importFile_readsFromDisk()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Kitchen.canvas"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(fixture(QStringLiteral("handmade.canvas")));
    file.close();
    const ExchangeImport imported = importExchangeFile(QUrl::fromLocalFile(path));
    QCOMPARE(imported.error, QString());
    // The plan name comes from the file on disk, "Kitchen.canvas", without its extension.
    QCOMPARE(imported.plans.value(0).name, QStringLiteral("Kitchen"));
    QCOMPARE(imported.plans.value(0).graph.tasks.size(), 5);

    const ExchangeImport missing = importExchangeFile(QUrl::fromLocalFile(folder.filePath(QStringLiteral("No.json"))));
    // A missing file reports the system's own text for ENOENT after the shared first line.
    QCOMPARE(missing.error, importFailed + qt_error_string(ENOENT));
    // Choosing a folder is refused with a format message, not a read error.
    const ExchangeImport folderChosen = importExchangeFile(QUrl::fromLocalFile(folder.path()));
    QCOMPARE(folderChosen.error,
             importFailed + QStringLiteral("The file couldn’t be opened because it isn’t in the correct format."));
}

// Runs the tests under QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestExchange)
#include "tst_exchange.moc"
