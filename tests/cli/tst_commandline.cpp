/*
 * Tests the corvane command line mostly by running the built program as a child process inside a
 * temporary tree, then comparing its stdout, stderr, exit status and the project files it leaves
 * behind. Before each test function and each data row, init rebuilds that tree: a settings file
 * pointing at Projects, three projects there, one more in Other, and three JSON files to import.
 * run launches the program with no display and with home, config and runtime paths redirected into
 * the tree. invocations replays a table of step lists; every step but the last must succeed, and
 * only the last one's output and effect on disk are checked. The remaining tests cover folder
 * choice, read-only folders, an outside write caught by an in-process CommandLine, and which first
 * arguments pick the command line over the window.
 */
#include "../support/TemporaryMounts.h"
#include "cli/CommandLine.h"
#include "documents/ProjectFiles.h"
#include "support/RunConditions.h"
#include "workspace/Workspace.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace corvane;

namespace {

// Fixed ids let rows name a project by its id, and let init store Office Move as the window's
// selected project. Only the project in Other gets a random id.
const QUuid kitchenID(QStringLiteral("{11111111-1111-4111-8111-111111111111}"));
const QUuid gardenID(QStringLiteral("{22222222-2222-4222-8222-222222222222}"));
const QUuid officeID(QStringLiteral("{33333333-3333-4333-8333-333333333333}"));

// The demo graph as the fixture writes it, for the file checks: each task's id with ✓ when done
// and ▶ when started, then the links.
const QString kitchenAsWritten = QStringLiteral("1✓ 2✓ 3 4 5 6 7 | 1>2 2>3 2>4 3>5 4>6 5>7 6>7");

// Renders a graph in the compact form used by the kitchen column and kitchenAsWritten. Each task's
// id gets ✓ when done and ▶ when inProgress holds true, so a missing value reads as not started.
// Tasks follow their stored order, which lets rows check where a new task was placed. Links come
// after " | " as from>to. Example: task 1 done, task 2 open, link 1 to 2 gives "1✓ 2 | 1>2". With
// no links, trimmed turns the trailing "| " into "|".
QString describe(const Graph &graph)
{
    QStringList tasks;
    for (const TaskItem &task : graph.tasks)
        tasks.append(QString::number(task.id) + (task.done ? QStringLiteral("✓") : QString()) +
                     (task.inProgress.value_or(false) ? QStringLiteral("▶") : QString()));
    QStringList links;
    for (const Dependency &link : graph.links)
        links.append(QStringLiteral("%1>%2").arg(link.from).arg(link.to));
    const QString text = tasks.join(u' ') + QStringLiteral(" | ") + links.join(u' ');
    return text.trimmed();
}

// Yields an empty array when the file can't be opened, so a missing file and an empty one read the
// same in every snapshot comparison.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The QVERIFY and QCOMPARE here return only from this helper; the failure is recorded and the
// caller carries on. The byte count is checked so that a short write also fails.
void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Snapshots a folder as file name to bytes, without subfolders but with hidden files. Comparing
// two snapshots catches any file that was added, removed or rewritten, including dot-files. This
// is how the table's "unchanged" is checked.
QMap<QString, QByteArray> folderContents(const QString &folder)
{
    QMap<QString, QByteArray> contents;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        contents.insert(name, contentOf(folder + u'/' + name));
    return contents;
}

// Outcome of one child process. When run gives up on a timeout or a crash it returns this default:
// status -1 and both texts empty, which fails every expected status of 0, 1 or 2.
struct Run {
    int status = -1;
    QString out;
    QString err;
};

using Steps = QList<QStringList>;

} // namespace

// Qt Test calls init before every test function and before every row of a data-driven one, so no
// row sees another row's changes to the files.
class TestCommandLine : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void invocations_data();
    void invocations();
    void defaultFolder_isTheOneChosenInSettings_andStaysChosen();
    void projectPath_setsTheFolder();
    void readOnlyFolder_failsWithSystemMessage_andChangesNothing();
    void fileChangedOutside_failsWithWindowMessage_andKeepsOutsideContent();
    void firstArgument_choosesCommandLineOrWindow_data();
    void firstArgument_choosesCommandLineOrWindow();

private:
    // Starts the program with the given arguments and waits for it to end; see the definition for
    // the environment it gets.
    Run run(const QStringList &arguments) const;
    QString kitchenFile() const { return m_folder + QStringLiteral("/Kitchen Renovation.corvane"); }
    // Decodes the Kitchen Renovation file as it is now on disk and describes its graph, for
    // comparison with the kitchen column.
    QString kitchenNow() const { return describe(ProjectFiles::decode(contentOf(kitchenFile())).graph); }

    // Replaced in each init; the previous QTemporaryDir deletes its tree when it is destroyed.
    std::unique_ptr<QTemporaryDir> m_root;
    // The Projects folder. The settings file names it as the custom folder, so runs without
    // --folder use it.
    QString m_folder;
};

void TestCommandLine::init()
{
    // A fresh root for each row; every path below lives inside it.
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    const QDir root(m_root->path());
    // These paths match the HOME and XDG variables that run sets. Projects is the default folder,
    // and Other is reached only through --folder or a path.
    for (const char *folder : {"home/.config/Corvane", "home/.local/share", "run", "Projects", "Other"})
        QVERIFY(root.mkpath(QString::fromLatin1(folder)));
    // Owner-only access on the runtime folder, the mode expected of XDG_RUNTIME_DIR, so the child
    // can use it as given.
    QVERIFY(QFile::setPermissions(root.filePath(QStringLiteral("run")),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    m_folder = root.filePath(QStringLiteral("Projects"));

    // The folder chosen in Settings, as the window saves it.
    QSettings settings(root.filePath(QStringLiteral("home/.config/Corvane/Corvane.conf")), QSettings::IniFormat);
    settings.setValue(FolderPreferences::locationKey, QStringLiteral("custom"));
    settings.setValue(FolderPreferences::customPathKey, m_folder);
    // Stored as upper-case hex without braces.
    // defaultFolder_isTheOneChosenInSettings_andStaysChosen later checks that no run rewrites this
    // file.
    settings.setValue(FolderPreferences::selectedProjectKey, officeID.toString(QUuid::WithoutBraces).toUpper());
    // Written to disk now, because the child process reads the file on its own and never sees this
    // object.
    settings.sync();

    const QUrl folder = QUrl::fromLocalFile(m_folder);
    // The demo graph has seven tasks, two of them done; its written form is kitchenAsWritten.
    ProjectFiles::create({kitchenID, QStringLiteral("Kitchen Renovation"), Graph::demo(), false}, folder);
    Graph garden;
    garden.add(QStringLiteral("Plant herbs"));
    // "Kitchen Garden" shares its first word with "Kitchen Renovation". That makes "kit"
    // ambiguous, while "kitchen r" and "kitchen g" each match one project.
    ProjectFiles::create({gardenID, QStringLiteral("Kitchen Garden"), garden, false}, folder);
    Graph office;
    office.add(QStringLiteral("Pack"));
    office.add(QStringLiteral("Move desks"));
    // A note with a line break, so show can check the indented second line and the JSON rows can
    // check the escaped \n.
    office.tasks[0].note = QStringLiteral("Label every box\nand the lids");
    // Makes Pack (1) a prerequisite of Move desks (2), so Move desks starts out Blocked and
    // linking 2 before 1 would close a cycle.
    office.connect(1, 2);
    ProjectFiles::create({officeID, QStringLiteral("Office Move"), office, false}, folder);
    Graph other;
    other.add(QStringLiteral("Elsewhere"));
    // A random id, which is why the "projects --json" row matches the id with a pattern.
    ProjectFiles::create({QUuid::createUuid(), QStringLiteral("Other Plan"), other, false},
                         QUrl::fromLocalFile(root.filePath(QStringLiteral("Other"))));
    // A valid graph to import: task 1 done, task 2 depending on it, so the imported project lists
    // Draw as Done and Build as Ready.
    write(root.filePath(QStringLiteral("graph.json")),
          R"({"links": [{"from": 1, "to": 2}], "tasks": [)"
          R"({"color": "#6366f1", "done": true, "id": 1, "title": "Draw", "x": 28, "y": 28},)"
          R"({"color": "#6366f1", "done": false, "id": 2, "title": "Build", "x": 264, "y": 28}]})");
    // Tasks 1 and 2 depend on each other, so importing this file must fail with the cycle message.
    write(root.filePath(QStringLiteral("cycle.json")),
          R"({"links": [{"from": 1, "to": 2}, {"from": 2, "to": 1}], "tasks": [)"
          R"({"color": "#6366f1", "done": false, "id": 1, "title": "A", "x": 28, "y": 28},)"
          R"({"color": "#6366f1", "done": false, "id": 2, "title": "B", "x": 264, "y": 28}]})");
    // Well-formed JSON that is an array rather than a graph.
    write(root.filePath(QStringLiteral("broken.json")), "[1, 2]");
}

Run TestCommandLine::run(const QStringList &arguments) const
{
    QProcess process;
    // Starts from the caller's environment and overrides only what the test relies on.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // No display of any kind: the verbs must not need one.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    // Home and XDG paths point into the temporary tree, so the child reads the settings written by
    // init and writes nothing to the real home.
    const QString home = m_root->filePath(QStringLiteral("home"));
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_root->filePath(QStringLiteral("run")));
    process.setProcessEnvironment(environment);
    // Relative arguments such as "graph.json", "Other" or "copy.json" resolve against the root,
    // not the Projects folder.
    process.setWorkingDirectory(m_root->path());
    QStringList expanded;
    // Each argument is a copy, so "{root}" can be replaced with the absolute temporary path
    // without touching the caller's list.
    for (QString argument : arguments)
        expanded.append(argument.replace(QStringLiteral("{root}"), m_root->path()));
    // The program under test is named by the CORVANE_PROGRAM macro, which must expand to a string
    // literal because QStringLiteral needs one.
    process.start(QStringLiteral(CORVANE_PROGRAM), expanded);
    // Gives up after 60 seconds, or on a crash, and returns the default Run so the caller's
    // comparisons fail.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    // Both streams are read once the process has ended and decoded as UTF-8, since messages use
    // curly quotes and ✓.
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// MARK: - The table

void TestCommandLine::invocations_data()
{
    QTest::addColumn<Steps>("steps"); // all but the last must succeed
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("output"); // exact, or a pattern when it starts with ^
    QTest::addColumn<QString>("errors");
    QTest::addColumn<QString>("kitchen"); // the Kitchen file afterwards; empty: the folder is unchanged

    // An empty kitchen value means the last step must leave the whole Projects folder
    // byte-identical.
    const QString unchanged;
    // The default listing of the demo graph: id, status and title. The status column is as wide as
    // the longest status shown plus two: "Blocked" (7) pads "Done" with five spaces, while the
    // ready-only rows use "Ready" plus two.
    const QString kitchenRows = QStringLiteral("1  Done     Estimate Costs\n"
                                               "2  Done     Buy Materials\n"
                                               "3  Ready    Remove Old Cabinets\n"
                                               "4  Ready    Rewire the Kitchen\n"
                                               "5  Blocked  Install Cabinets\n"
                                               "6  Blocked  Connect Appliances\n"
                                               "7  Blocked  Clean the Kitchen\n");
    // Projects are listed indented by two, with names padded to the longest name, "Kitchen
    // Renovation" (18), plus two. So "Kitchen Garden" (14) is followed by six spaces.
    const QString candidates = QStringLiteral("  Kitchen Garden      Kitchen Garden.corvane\n"
                                              "  Kitchen Renovation  Kitchen Renovation.corvane\n");
    // Builds the three-line stderr of a usage error: verb and message, then the synopsis, then a
    // pointer to the verb's help. Rows that expect exit status 2 use it.
    auto usage = [](const QString &verb, const QString &message, const QString &synopsis) {
        return QStringLiteral("corvane %1: %2\nUsage: %3\nTry “corvane help %1” for more.\n")
            .arg(verb, message, synopsis);
    };

    // Reading.
    QTest::newRow("projects") << Steps{{QStringLiteral("projects")}} << 0
                              << QStringLiteral("Kitchen Garden      0 of 1 done  Kitchen Garden.corvane\n"
                                                "Kitchen Renovation  2 of 7 done  Kitchen Renovation.corvane\n"
                                                "Office Move         0 of 2 done  Office Move.corvane\n")
                              << QString() << unchanged;
    // Names only, one per line, in the same order as the full listing.
    QTest::newRow("projects --names") << Steps{{QStringLiteral("projects"), QStringLiteral("--names")}} << 0
                                      << QStringLiteral("Kitchen Garden\nKitchen Renovation\nOffice Move\n")
                                      << QString() << unchanged;
    // --folder comes before the verb and is relative to the root. The id is random, so it is
    // matched as 36 characters of upper-case hex and dashes.
    QTest::newRow("projects --json, another folder")
        << Steps{{QStringLiteral("--folder"), QStringLiteral("Other"), QStringLiteral("projects"),
                  QStringLiteral("--json")}}
        << 0
        << QStringLiteral("^\\[\n  \\{\n    \"done\": 0,\n    \"file\": \"Other Plan.corvane\",\n    \"id\": "
                          "\"[0-9A-F-]{36}\",\n    \"name\": \"Other Plan\",\n    \"ready\": 1,\n    \"tasks\": 1\n"
                          "  \\}\n\\]\n$")
        << QString() << unchanged;
    // A case-insensitive beginning that fits exactly one project is enough to choose it.
    QTest::newRow("tasks by unique beginning")
        << Steps{{QStringLiteral("tasks"), QStringLiteral("kitchen r")}} << 0 << kitchenRows << QString() << unchanged;
    QTest::newRow("tasks by file name") << Steps{{QStringLiteral("tasks"),
                                                  QStringLiteral("Kitchen Renovation.corvane")}}
                                        << 0 << kitchenRows << QString() << unchanged;
    // QUuid::toString gives lower-case hex here, while the settings file stores upper case; both
    // forms are accepted.
    QTest::newRow("tasks by id") << Steps{{QStringLiteral("tasks"), kitchenID.toString(QUuid::WithoutBraces)}} << 0
                                 << kitchenRows << QString() << unchanged;
    QTest::newRow("tasks by name in another case")
        << Steps{{QStringLiteral("tasks"), QStringLiteral("KITCHEN GARDEN")}} << 0
        << QStringLiteral("1  Ready  Plant herbs\n") << QString() << unchanged;
    // "kit" fits both Kitchen projects. The run exits 1 with nothing on stdout and lists only the
    // two candidates on stderr.
    QTest::newRow("ambiguous beginning lists the candidates")
        << Steps{{QStringLiteral("tasks"), QStringLiteral("kit")}} << 1 << QString()
        << QStringLiteral("“kit” could mean more than one project:\n") + candidates << unchanged;
    // With no match at all, every project in the folder is listed, Office Move included.
    QTest::newRow("unknown project lists them all")
        << Steps{{QStringLiteral("done"), QStringLiteral("Garage"), QStringLiteral("1")}} << 1 << QString()
        << QStringLiteral("No project is called “Garage”. The projects are:\n") + candidates +
               QStringLiteral("  Office Move         Office Move.corvane\n")
        << unchanged;
    QTest::newRow("tasks --status ready")
        << Steps{{QStringLiteral("tasks"), QStringLiteral("kitchen r"), QStringLiteral("--status"),
                  QStringLiteral("ready")}}
        << 0 << QStringLiteral("3  Ready  Remove Old Cabinets\n4  Ready  Rewire the Kitchen\n") << QString()
        << unchanged;
    // Task 6 is Blocked because task 4 isn't done, yet start must still succeed on it. The status
    // order is Ready, In Progress, Blocked, Done, and the status column widens to fit "In
    // Progress".
    QTest::newRow("tasks --order status")
        << Steps{{QStringLiteral("start"), QStringLiteral("kitchen r"), QStringLiteral("6")},
                 {QStringLiteral("tasks"), QStringLiteral("kitchen r"), QStringLiteral("--order"),
                  QStringLiteral("status")}}
        << 0
        << QStringLiteral("3  Ready        Remove Old Cabinets\n"
                          "4  Ready        Rewire the Kitchen\n"
                          "6  In Progress  Connect Appliances\n"
                          "5  Blocked      Install Cabinets\n"
                          "7  Blocked      Clean the Kitchen\n"
                          "1  Done         Estimate Costs\n"
                          "2  Done         Buy Materials\n")
        << QString() << QStringLiteral("1✓ 2✓ 3 4 5 6▶ 7 | 1>2 2>3 2>4 3>5 4>6 5>7 6>7");
    // The new task gets id 8. Linking 8 before 1 puts Sweep ahead of the already done task 1 in
    // dependency order, and 8>1 is added after the existing links.
    QTest::newRow("tasks --order dependencies")
        << Steps{{QStringLiteral("add"), QStringLiteral("kitchen r"), QStringLiteral("Sweep")},
                 {QStringLiteral("link"), QStringLiteral("kitchen r"), QStringLiteral("8"), QStringLiteral("1")},
                 {QStringLiteral("tasks"), QStringLiteral("kitchen r"), QStringLiteral("--order"),
                  QStringLiteral("dependencies")}}
        << 0
        << QStringLiteral("8  Ready    Sweep\n"
                          "1  Done     Estimate Costs\n"
                          "2  Done     Buy Materials\n"
                          "3  Ready    Remove Old Cabinets\n"
                          "4  Ready    Rewire the Kitchen\n"
                          "5  Blocked  Install Cabinets\n"
                          "6  Blocked  Connect Appliances\n"
                          "7  Blocked  Clean the Kitchen\n")
        << QString() << QStringLiteral("1✓ 2✓ 3 4 5 6 7 8 | 1>2 2>3 2>4 3>5 4>6 5>7 6>7 8>1");
    // Office already has 1>2, so 2>1 would close a loop. The step exits 1 and no file changes.
    QTest::newRow("link back from a dependent")
        << Steps{{QStringLiteral("link"), QStringLiteral("office"), QStringLiteral("2"), QStringLiteral("1")}} << 1
        << QString() << QStringLiteral("These dependencies form a cycle. Remove one of the dependencies.\n")
        << unchanged;
    // Each task lists its prerequisites and dependents by id. An absent note appears as null, and
    // keys come out in alphabetical order.
    QTest::newRow("tasks --json")
        << Steps{{QStringLiteral("tasks"), QStringLiteral("office"), QStringLiteral("--json")}} << 0
        << QStringLiteral("[\n  {\n    \"dependents\": [\n      2\n    ],\n    \"done\": false,\n    \"id\": 1,\n"
                          "    \"inProgress\": false,\n    \"note\": \"Label every box\\nand the lids\",\n"
                          "    \"prerequisites\": [],\n    \"status\": \"ready\",\n    \"title\": \"Pack\"\n  },\n"
                          "  {\n    \"dependents\": [],\n    \"done\": false,\n    \"id\": 2,\n"
                          "    \"inProgress\": false,\n    \"note\": null,\n    \"prerequisites\": [\n      1\n    ],\n"
                          "    \"status\": \"blocked\",\n    \"title\": \"Move desks\"\n  }\n]\n")
        << QString() << unchanged;
    // Tasks 3 and 4 are both Ready, and each holds up two tasks (5 and 7, or 6 and 7); without
    // --all only task 3 is printed.
    QTest::newRow("next") << Steps{{QStringLiteral("next"), QStringLiteral("kitchen r")}} << 0
                          << QStringLiteral("3  Ready  Remove Old Cabinets  holds up 2 tasks\n") << QString()
                          << unchanged;
    // After task 3 is started and task 4 is done, task 6 becomes Ready and holds up only task 7,
    // hence "1 task". Task 3 is left out as In Progress, and task 5 is still Blocked behind it.
    QTest::newRow("next --all leaves out the task In Progress")
        << Steps{{QStringLiteral("start"), QStringLiteral("kitchen r"), QStringLiteral("3")},
                 {QStringLiteral("done"), QStringLiteral("kitchen r"), QStringLiteral("4")},
                 {QStringLiteral("next"), QStringLiteral("kitchen r"), QStringLiteral("--all")}}
        << 0 << QStringLiteral("6  Ready  Connect Appliances  holds up 1 task\n") << QString()
        << QStringLiteral("1✓ 2✓ 3▶ 4✓ 5 6 7 | 1>2 2>3 2>4 3>5 4>6 5>7 6>7");
    // On top of the tasks --json fields for Pack come chain 2, freesNow 1 and holdsUp 1, from its
    // single dependent Move desks.
    QTest::newRow("next --json adds the ranking's numbers")
        << Steps{{QStringLiteral("next"), QStringLiteral("office"), QStringLiteral("--json")}} << 0
        << QStringLiteral("[\n  {\n    \"chain\": 2,\n    \"dependents\": [\n      2\n    ],\n    \"done\": false,\n"
                          "    \"freesNow\": 1,\n    \"holdsUp\": 1,\n    \"id\": 1,\n    \"inProgress\": false,\n"
                          "    \"note\": \"Label every box\\nand the lids\",\n    \"prerequisites\": [],\n"
                          "    \"status\": \"ready\",\n    \"title\": \"Pack\"\n  }\n]\n")
        << QString() << unchanged;
    // An empty result isn't a failure: stdout stays empty, the message goes to stderr and the
    // status is 0. The garden file changes, so the row only checks that Kitchen kept its written
    // form.
    QTest::newRow("next when every task is done")
        << Steps{{QStringLiteral("done"), QStringLiteral("kitchen g"), QStringLiteral("1")},
                 {QStringLiteral("next"), QStringLiteral("kitchen g")}}
        << 0 << QString() << QStringLiteral("Every task is done.\n") << kitchenAsWritten;
    // Ready tasks come first, then Blocked, then Done. Tasks 3 and 4 each hold up two others.
    QTest::newRow("tasks --order impact") << Steps{{QStringLiteral("tasks"), QStringLiteral("kitchen r"),
                                                    QStringLiteral("--order"), QStringLiteral("impact")}}
                                          << 0
                                          << QStringLiteral("3  Ready    Remove Old Cabinets\n"
                                                            "4  Ready    Rewire the Kitchen\n"
                                                            "5  Blocked  Install Cabinets\n"
                                                            "6  Blocked  Connect Appliances\n"
                                                            "7  Blocked  Clean the Kitchen\n"
                                                            "1  Done     Estimate Costs\n"
                                                            "2  Done     Buy Materials\n")
                                          << QString() << unchanged;
    // Labels are padded to "Dependents" (10) plus two. The note's second line starts under the
    // value column, and there is no prerequisites line because Pack has none.
    QTest::newRow("show") << Steps{{QStringLiteral("show"), QStringLiteral("office"), QStringLiteral("1")}} << 0
                          << QStringLiteral("Task        1\n"
                                            "Title       Pack\n"
                                            "Status      Ready\n"
                                            "Dependents  2  Move desks (Blocked)\n"
                                            "Note        Label every box\n"
                                            "            and the lids\n")
                          << QString() << unchanged;
    // An unknown id is an error about the project (exit 1), not a usage error (exit 2).
    QTest::newRow("show an unknown task")
        << Steps{{QStringLiteral("show"), QStringLiteral("office"), QStringLiteral("9")}} << 1 << QString()
        << QStringLiteral("“Office Move” has no task with the ID 9.\n") << unchanged;

    // Changing.
    QTest::newRow("add prints the new id")
        << Steps{{QStringLiteral("add"), QStringLiteral("kitchen r"), QStringLiteral("  Order tiles "),
                  QStringLiteral("--after"), QStringLiteral("3"), QStringLiteral("--before"), QStringLiteral("7")}}
        << 0 << QStringLiteral("8\n") << QString()
        << QStringLiteral("1✓ 2✓ 3 8 4 5 6 7 | 1>2 2>3 2>4 3>5 4>6 5>7 6>7 3>8 8>7");
    // The new office task gets id 3. The labels here are padded to "Status" (6) plus two, since no
    // Dependents line appears.
    QTest::newRow("add, then show it")
        << Steps{{QStringLiteral("add"), QStringLiteral("office"), QStringLiteral("Book van"), QStringLiteral("--note"),
                  QStringLiteral("Tuesday")},
                 {QStringLiteral("show"), QStringLiteral("office"), QStringLiteral("3")}}
        << 0 << QStringLiteral("Task    3\nTitle   Book van\nStatus  Ready\nNote    Tuesday\n") << QString()
        << kitchenAsWritten;
    // Task 5 already depends on 3, so 3>5>Loop>3 would be a loop. Neither the task nor its links
    // are kept, and the folder stays as it was.
    QTest::newRow("add that would close a cycle")
        << Steps{{QStringLiteral("add"), QStringLiteral("kitchen r"), QStringLiteral("Loop"), QStringLiteral("--after"),
                  QStringLiteral("5"), QStringLiteral("--before"), QStringLiteral("3")}}
        << 1 << QString() << QStringLiteral("These dependencies form a cycle. Remove one of the dependencies.\n")
        << unchanged;
    // A title of spaces only counts as empty once trimmed.
    QTest::newRow("add with an empty title")
        << Steps{{QStringLiteral("add"), QStringLiteral("kitchen r"), QStringLiteral("  ")}} << 1 << QString()
        << QStringLiteral("Enter a task title.\n") << unchanged;
    QTest::newRow("link") << Steps{{QStringLiteral("link"), QStringLiteral("kitchen r"), QStringLiteral("1"),
                                    QStringLiteral("7")}}
                          << 0 << QString() << QString()
                          << QStringLiteral("1✓ 2✓ 3 4 5 6 7 | 1>2 2>3 2>4 3>5 4>6 5>7 6>7 1>7");
    // Task 7 already depends on 1 through 2, 3 and 5, so 7>1 is refused.
    QTest::newRow("link that would close a cycle")
        << Steps{{QStringLiteral("link"), QStringLiteral("kitchen r"), QStringLiteral("7"), QStringLiteral("1")}} << 1
        << QString() << QStringLiteral("These dependencies form a cycle. Remove one of the dependencies.\n")
        << unchanged;
    // 1>2 is already in the demo graph.
    QTest::newRow("link twice") << Steps{{QStringLiteral("link"), QStringLiteral("kitchen r"), QStringLiteral("1"),
                                          QStringLiteral("2")}}
                                << 1 << QString() << QStringLiteral("This dependency already exists.\n") << unchanged;
    // Only the 2>4 link goes; task 4 keeps its place with no prerequisites left.
    QTest::newRow("unlink") << Steps{{QStringLiteral("unlink"), QStringLiteral("kitchen r"), QStringLiteral("2"),
                                      QStringLiteral("4")}}
                            << 0 << QString() << QString()
                            << QStringLiteral("1✓ 2✓ 3 4 5 6 7 | 1>2 2>3 3>5 4>6 5>7 6>7");
    // The message names the dependent first, then the prerequisite it was meant to follow.
    QTest::newRow("unlink a missing link")
        << Steps{{QStringLiteral("unlink"), QStringLiteral("kitchen r"), QStringLiteral("1"), QStringLiteral("7")}} << 1
        << QString() << QStringLiteral("Task 7 doesn’t depend on task 1.\n") << unchanged;
    // done takes several ids. With 3 and 4 done, tasks 5 and 6 have every prerequisite met and
    // turn Ready.
    QTest::newRow("done several, then the next ones are Ready")
        << Steps{{QStringLiteral("done"), QStringLiteral("kitchen r"), QStringLiteral("3"), QStringLiteral("4")},
                 {QStringLiteral("tasks"), QStringLiteral("kitchen r"), QStringLiteral("--status"),
                  QStringLiteral("ready")}}
        << 0 << QStringLiteral("5  Ready  Install Cabinets\n6  Ready  Connect Appliances\n") << QString()
        << QStringLiteral("1✓ 2✓ 3✓ 4✓ 5 6 7 | 1>2 2>3 2>4 3>5 4>6 5>7 6>7");
    // One unknown id rejects the whole call, so task 3 isn't marked done either.
    QTest::newRow("done with an unknown id changes none")
        << Steps{{QStringLiteral("done"), QStringLiteral("kitchen r"), QStringLiteral("3"), QStringLiteral("99")}} << 1
        << QString() << QStringLiteral("“Kitchen Renovation” has no task with the ID 99.\n") << unchanged;
    // start also takes several ids and works on the Blocked task 5. Marking 3 done clears its ▶,
    // while 5 stays In Progress.
    QTest::newRow("done ends In Progress")
        << Steps{{QStringLiteral("start"), QStringLiteral("kitchen r"), QStringLiteral("3"), QStringLiteral("5")},
                 {QStringLiteral("done"), QStringLiteral("kitchen r"), QStringLiteral("3")}}
        << 0 << QString() << QString() << QStringLiteral("1✓ 2✓ 3✓ 4 5▶ 6 7 | 1>2 2>3 2>4 3>5 4>6 5>7 6>7");
    // Starting a done task clears its ✓ and sets ▶.
    QTest::newRow("start reopens a done task")
        << Steps{{QStringLiteral("start"), QStringLiteral("kitchen r"), QStringLiteral("2")}} << 0 << QString()
        << QString() << QStringLiteral("1✓ 2▶ 3 4 5 6 7 | 1>2 2>3 2>4 3>5 4>6 5>7 6>7");
    // describe shows false and a missing inProgress alike, so this checks only that the file's
    // described graph is back to its written form.
    QTest::newRow("stop") << Steps{{QStringLiteral("start"), QStringLiteral("kitchen r"), QStringLiteral("3")},
                                   {QStringLiteral("stop"), QStringLiteral("kitchen r"), QStringLiteral("3")}}
                          << 0 << QString() << QString() << kitchenAsWritten;
    // Task 3 was never done, yet reopening it alongside task 1 still succeeds.
    QTest::newRow("reopen") << Steps{{QStringLiteral("reopen"), QStringLiteral("kitchen r"), QStringLiteral("1"),
                                      QStringLiteral("3")}}
                            << 0 << QString() << QString()
                            << QStringLiteral("1 2✓ 3 4 5 6 7 | 1>2 2>3 2>4 3>5 4>6 5>7 6>7");
    // The title is trimmed, and an empty --note clears the note to null. show --json prints one
    // object rather than an array.
    QTest::newRow("edit")
        << Steps{{QStringLiteral("edit"), QStringLiteral("office"), QStringLiteral("1"), QStringLiteral("--title"),
                  QStringLiteral(" Pack up "), QStringLiteral("--note"), QString()},
                 {QStringLiteral("show"), QStringLiteral("office"), QStringLiteral("1"), QStringLiteral("--json")}}
        << 0
        << QStringLiteral(
               "{\n  \"dependents\": [\n    2\n  ],\n  \"done\": false,\n  \"id\": 1,\n  \"inProgress\": false,\n"
               "  \"note\": null,\n  \"prerequisites\": [],\n  \"status\": \"ready\",\n"
               "  \"title\": \"Pack up\"\n}\n")
        << QString() << kitchenAsWritten;
    QTest::newRow("edit to an empty title")
        << Steps{{QStringLiteral("edit"), QStringLiteral("office"), QStringLiteral("1"), QStringLiteral("--title"),
                  QStringLiteral(" ")}}
        << 1 << QString() << QStringLiteral("Enter a task title.\n") << unchanged;
    // Removing tasks 2 and 6 drops every link that touches them (1>2, 2>3, 2>4, 4>6, 6>7). The
    // remaining tasks keep their ids.
    QTest::newRow("rm takes the links along")
        << Steps{{QStringLiteral("rm"), QStringLiteral("kitchen r"), QStringLiteral("2"), QStringLiteral("6")}} << 0
        << QString() << QString() << QStringLiteral("1✓ 3 4 5 7 | 3>5 5>7");
    // The name is trimmed, and the new project then appears first in the sorted names.
    QTest::newRow("new prints the id") << Steps{{QStringLiteral("new"), QStringLiteral("  Garage  ")},
                                                {QStringLiteral("projects"), QStringLiteral("--names")}}
                                       << 0
                                       << QStringLiteral("Garage\nKitchen Garden\nKitchen Renovation\nOffice Move\n")
                                       << QString() << kitchenAsWritten;
    QTest::newRow("new without a name") << Steps{{QStringLiteral("new"), QStringLiteral(" ")}} << 1 << QString()
                                        << QStringLiteral("Enter a project name.\n") << unchanged;
    // The relative path resolves against the root, and --name sets the name the next step matches
    // in lower case.
    QTest::newRow("import, then its tasks")
        << Steps{{QStringLiteral("import"), QStringLiteral("graph.json"), QStringLiteral("--name"),
                  QStringLiteral("Shed")},
                 {QStringLiteral("tasks"), QStringLiteral("shed")}}
        << 0 << QStringLiteral("1  Done   Draw\n2  Ready  Build\n") << QString() << kitchenAsWritten;
    // With no --name and an absolute path, stdout carries only the new project's id in upper-case
    // hex.
    QTest::newRow("import prints the id")
        << Steps{{QStringLiteral("import"), QStringLiteral("{root}/graph.json")}} << 0
        << QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\n$") << QString()
        << kitchenAsWritten;
    // The import error is a fixed first line followed by the cycle message.
    QTest::newRow("import a cycle")
        << Steps{{QStringLiteral("import"), QStringLiteral("cycle.json")}} << 1 << QString()
        << QStringLiteral("Couldn’t import the project.\nThese dependencies form a cycle. Remove one of the "
                          "dependencies.\n")
        << unchanged;
    // Only the fixed first line is pinned; .+ accepts whatever explanation follows it.
    QTest::newRow("import no graph") << Steps{{QStringLiteral("import"), QStringLiteral("broken.json")}} << 1
                                     << QString() << QStringLiteral("^Couldn’t import the project.\n.+") << unchanged;
    // The export format matches the files written in init: color, done, id, title and position for
    // each task, plus the links.
    QTest::newRow("export") << Steps{{QStringLiteral("export"), QStringLiteral("kitchen garden")}} << 0
                            << QStringLiteral(
                                   "{\n  \"links\": [],\n  \"tasks\": [\n    {\n      \"color\": \"#6366f1\",\n"
                                   "      \"done\": false,\n      \"id\": 1,\n      \"title\": \"Plant herbs\",\n"
                                   "      \"x\": 28,\n      \"y\": 28\n    }\n  ]\n}\n")
                            << QString() << unchanged;
    // -o writes copy.json into the root, the working directory. The import takes no --name, and
    // the last step finds the project by the beginning "copy".
    QTest::newRow("export -o, then import it")
        << Steps{{QStringLiteral("export"), QStringLiteral("kitchen r"), QStringLiteral("-o"),
                  QStringLiteral("copy.json")},
                 {QStringLiteral("import"), QStringLiteral("copy.json")},
                 {QStringLiteral("tasks"), QStringLiteral("copy"), QStringLiteral("--status"), QStringLiteral("done")}}
        << 0 << QStringLiteral("1  Done  Estimate Costs\n2  Done  Buy Materials\n") << QString() << kitchenAsWritten;

    // The round trip keeps the dependency, so Move desks is still Blocked after import.
    QTest::newRow("export to Taskwarrior, then import it")
        << Steps{{QStringLiteral("export"), QStringLiteral("office"), QStringLiteral("--format"),
                  QStringLiteral("taskwarrior"), QStringLiteral("-o"), QStringLiteral("office.json")},
                 {QStringLiteral("import"), QStringLiteral("office.json"), QStringLiteral("--name"),
                  QStringLiteral("Office Copy")},
                 {QStringLiteral("tasks"), QStringLiteral("office copy")}}
        << 0 << QStringLiteral("1  Ready    Pack\n2  Blocked  Move desks\n") << QString() << kitchenAsWritten;
    // The round trip keeps done states and links, so only tasks 3 and 4 come back Ready.
    QTest::newRow("export to JSON Canvas, then import it")
        << Steps{{QStringLiteral("export"), QStringLiteral("kitchen r"), QStringLiteral("--format"),
                  QStringLiteral("canvas"), QStringLiteral("-o"), QStringLiteral("plan.canvas")},
                 {QStringLiteral("import"), QStringLiteral("plan.canvas"), QStringLiteral("--name"),
                  QStringLiteral("Canvas Copy")},
                 {QStringLiteral("tasks"), QStringLiteral("canvas"), QStringLiteral("--status"),
                  QStringLiteral("ready")}}
        << 0 << QStringLiteral("3  Ready  Remove Old Cabinets\n4  Ready  Rewire the Kitchen\n") << QString()
        << kitchenAsWritten;
    // A missing file gives the fixed first line plus exactly one more line.
    QTest::newRow("import a missing file")
        << Steps{{QStringLiteral("import"), QStringLiteral("gone.json")}} << 1 << QString()
        << QStringLiteral("^Couldn’t import the project.\n.+\n$") << unchanged;

    // Usage.
    QTest::newRow("help of a verb") << Steps{{QStringLiteral("help"), QStringLiteral("link")}} << 0
                                    << QStringLiteral("^Usage: corvane link PROJECT PREREQUISITE DEPENDENT\n")
                                    << QString() << unchanged;
    // Only the start is matched, so any version number of the form digits.digits passes.
    QTest::newRow("--version") << Steps{{QStringLiteral("--version")}} << 0 << QStringLiteral("^corvane \\d+\\.\\d+")
                               << QString() << unchanged;
    // The unknown verb is reported with exit 2 even though the folder x doesn't exist, so the verb
    // is checked first.
    QTest::newRow("unknown verb") << Steps{{QStringLiteral("--folder"), QStringLiteral("x"), QStringLiteral("frob")}}
                                  << 2 << QString()
                                  << QStringLiteral("corvane: “frob” isn’t a verb of corvane.\nTry “corvane --help” "
                                                    "for more.\n")
                                  << unchanged;
    QTest::newRow("unknown option")
        << Steps{{QStringLiteral("tasks"), QStringLiteral("office"), QStringLiteral("--colour")}} << 2 << QString()
        << usage(QStringLiteral("tasks"), QStringLiteral("Unknown option 'colour'."),
                 QStringLiteral("corvane tasks PROJECT [--status STATUS] [--order ORDER] [--json]"))
        << unchanged;
    QTest::newRow("wrong status")
        << Steps{{QStringLiteral("tasks"), QStringLiteral("office"), QStringLiteral("--status"),
                  QStringLiteral("open")}}
        << 2 << QString()
        << usage(QStringLiteral("tasks"),
                 QStringLiteral("“open” isn’t a value of --status; use ready, blocked, in-progress, done."),
                 QStringLiteral("corvane tasks PROJECT [--status STATUS] [--order ORDER] [--json]"))
        << unchanged;
    QTest::newRow("not an id") << Steps{{QStringLiteral("done"), QStringLiteral("office"), QStringLiteral("first")}}
                               << 2 << QString()
                               << usage(QStringLiteral("done"), QStringLiteral("“first” isn’t a task ID."),
                                        QStringLiteral("corvane done PROJECT ID..."))
                               << unchanged;
    QTest::newRow("missing arguments") << Steps{{QStringLiteral("link"), QStringLiteral("office"), QStringLiteral("1")}}
                                       << 2 << QString()
                                       << usage(QStringLiteral("link"), QStringLiteral("Missing arguments."),
                                                QStringLiteral("corvane link PROJECT PREREQUISITE DEPENDENT"))
                                       << unchanged;
    // invocations replaces %1 with the temporary root, because the message shows the absolute path
    // built from {root}.
    QTest::newRow("missing folder") << Steps{{QStringLiteral("--folder"), QStringLiteral("{root}/Gone"),
                                              QStringLiteral("projects")}}
                                    << 1 << QString() << QStringLiteral("There is no folder at “%1/Gone”.\n")
                                    << unchanged;
}

void TestCommandLine::invocations()
{
    QFETCH(Steps, steps);
    QFETCH(int, status);
    QFETCH(QString, output);
    QFETCH(QString, errors);
    QFETCH(QString, kitchen);

    // Runs every step but the last. Each must exit 0, and a failure shows the step's arguments
    // with its stderr.
    for (qsizetype i = 0; i + 1 < steps.size(); ++i) {
        const Run step = run(steps[i]);
        QVERIFY2(step.status == 0, qPrintable(steps[i].join(u' ') + QStringLiteral(": ") + step.err));
    }
    // The snapshot is taken after the setup steps, so "unchanged" means the last step alone wrote
    // nothing.
    const QMap<QString, QByteArray> before = folderContents(m_folder);
    const Run last = run(steps.last());
    // Substituted before the ^ check, so patterns and exact texts both get the real root path.
    errors.replace(QStringLiteral("%1"), m_root->path());
    // A leading ^ marks a pattern. Matching isn't anchored at the end unless the pattern ends in
    // $, so "^Usage: …" checks only the start.
    if (errors.startsWith(u'^'))
        QVERIFY2(QRegularExpression(errors).match(last.err).hasMatch(), qPrintable(last.err));
    else
        QCOMPARE(last.err, errors);
    if (output.startsWith(u'^'))
        QVERIFY2(QRegularExpression(output).match(last.out).hasMatch(), qPrintable(last.out));
    else
        QCOMPARE(last.out, output);
    QCOMPARE(last.status, status);
    // When kitchen is given, only Kitchen's described graph is compared, and other files in the
    // folder may have changed.
    if (kitchen.isEmpty())
        QCOMPARE(folderContents(m_folder), before);
    else
        QCOMPARE(kitchenNow(), kitchen);
}

// MARK: - Folders

void TestCommandLine::defaultFolder_isTheOneChosenInSettings_andStaysChosen()
{
    // The settings bytes are saved to show that neither a --folder run nor a plain one rewrites
    // them.
    const QString settingsFile = m_root->filePath(QStringLiteral("home/.config/Corvane/Corvane.conf"));
    const QByteArray settings = contentOf(settingsFile);
    // "other" matches Other Plan only because --folder Other applies to this one run.
    const Run changed = run({QStringLiteral("--folder"), QStringLiteral("Other"), QStringLiteral("add"),
                             QStringLiteral("other"), QStringLiteral("Here")});
    QCOMPARE(changed.err, QString());
    QCOMPARE(changed.status, 0);
    // A later run with no --folder works in Projects again, so --folder was not saved as the
    // default.
    QCOMPARE(run({QStringLiteral("done"), QStringLiteral("kitchen r"), QStringLiteral("3")}).status, 0);
    QCOMPARE(kitchenNow(), QStringLiteral("1✓ 2✓ 3✓ 4 5 6 7 | 1>2 2>3 2>4 3>5 4>6 5>7 6>7"));
    // Neither the folder nor the window's selected project moved.
    QCOMPARE(contentOf(settingsFile), settings);
}

void TestCommandLine::projectPath_setsTheFolder()
{
    // A project path relative to the working directory reaches a project outside the chosen folder
    // without --folder.
    const Run listed = run({QStringLiteral("tasks"), QStringLiteral("Other/Other Plan.corvane")});
    QCOMPARE(listed.err, QString());
    QCOMPARE(listed.out, QStringLiteral("1  Ready  Elsewhere\n"));
    // A path to a file that doesn't exist is a project error, exit 1.
    QCOMPARE(run({QStringLiteral("tasks"), QStringLiteral("Other/None.corvane")}).status, 1);
}

void TestCommandLine::readOnlyFolder_failsWithSystemMessage_andChangesNothing()
{
    // Taken before the folder turns read-only, so the final check covers both failing runs.
    const QMap<QString, QByteArray> before = folderContents(m_folder);
    const testing::ReadOnlyFolder readOnly(m_folder);
    // Some systems can't make the folder read-only; there the test is skipped rather than failed.
    if (!readOnly.isReadOnly())
        CORVANE_SKIP_WITHOUT(
            "Can’t make a folder read-only here: no mount, immutable attribute or effective permissions");
    // Stderr must be exactly the system's text for the error readOnly expects, plus a newline.
    const QString systemMessage = qt_error_string(readOnly.expectedError) + u'\n';
    // Changing an existing file and creating a new one must both fail the same way.
    for (const QStringList &arguments :
         {QStringList{QStringLiteral("done"), QStringLiteral("kitchen r"), QStringLiteral("3")},
          QStringList{QStringLiteral("new"), QStringLiteral("Garage")}}) {
        const Run failedRun = run(arguments);
        QCOMPARE(failedRun.err, systemMessage);
        QCOMPARE(failedRun.status, 1);
    }
    // Reading still works in a read-only folder.
    QCOMPARE(run({QStringLiteral("tasks"), QStringLiteral("office")}).status, 0);
    QCOMPARE(folderContents(m_folder), before);
}

// Another program saves the file after the command line read it and before it writes: the
// write is refused with the window's message and the other program's content stays.
void TestCommandLine::fileChangedOutside_failsWithWindowMessage_andKeepsOutsideContent()
{
    // A separate settings file, so this in-process Workspace uses Projects without touching
    // Corvane.conf.
    QSettings settings(m_root->filePath(QStringLiteral("scratch.ini")), QSettings::IniFormat);
    settings.setValue(FolderPreferences::locationKey, QStringLiteral("custom"));
    settings.setValue(FolderPreferences::customPathKey, m_folder);
    // The Workspace reads the project files here, before the file is changed below.
    Workspace workspace{FolderPreferences(&settings)};
    QVERIFY(!workspace.loadFailed());

    // Renames the third task and writes the file behind the loaded Workspace's back.
    Project outside = ProjectFiles::decode(contentOf(kitchenFile()));
    outside.graph.tasks[2].title = QStringLiteral("Changed elsewhere");
    const QByteArray outsideBytes = ProjectFiles::encode(outside);
    write(kitchenFile(), outsideBytes);

    cli::CommandLine commandLine;
    // parse holds an Invocation only when the arguments are valid; any other alternative fails the
    // check below.
    const auto parsed = commandLine.parse({QStringLiteral("done"), QStringLiteral("kitchen r"), QStringLiteral("3")});
    QVERIFY(std::holds_alternative<cli::Invocation>(parsed));
    // execute uses the Workspace loaded before the outside write, so it must notice the change and
    // return cli::failed.
    QCOMPARE(commandLine.execute(std::get<cli::Invocation>(parsed), workspace), int(cli::failed));
    QCOMPARE(QString::fromUtf8(commandLine.err()),
             QStringLiteral("“Kitchen Renovation.corvane” has changed. Reload the project and try again.\n"));
    // The refused write leaves the other program's bytes in place.
    QCOMPARE(contentOf(kitchenFile()), outsideBytes);
}

// MARK: - Dispatch

void TestCommandLine::firstArgument_choosesCommandLineOrWindow_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("commandLine");

    // With no arguments the window opens.
    QTest::newRow("no arguments") << QStringList() << false;
    QTest::newRow("a verb") << QStringList{QStringLiteral("next"), QStringLiteral("x")} << true;
    QTest::newRow("help") << QStringList{QStringLiteral("help")} << true;
    QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << true;
    // --folder first picks the command line even without a verb after it.
    QTest::newRow("--folder first") << QStringList{QStringLiteral("--folder"), QStringLiteral("x")} << true;
    // A project file path opens the window rather than counting as a verb.
    QTest::newRow("a project file") << QStringList{QStringLiteral("Projects/Office Move.corvane")} << false;
    // The test function writes done.corvane before the check; the name begins like the verb
    // "done", yet it still opens the window.
    QTest::newRow("a file named like a verb") << QStringList{QStringLiteral("done.corvane")} << false;
    // A .corvane path that doesn't exist still goes to the window, not the command line.
    QTest::newRow("a missing file") << QStringList{QStringLiteral("gone.corvane")} << false;
}

void TestCommandLine::firstArgument_choosesCommandLineOrWindow()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, commandLine);
    // Creates the file the "a file named like a verb" row refers to, inside the root.
    write(m_root->filePath(QStringLiteral("done.corvane")), "{}");
    // Relative paths resolve against the root. This changes the working directory of the whole
    // test process, not just this row.
    QDir::setCurrent(m_root->path());
    QCOMPARE(cli::wantsCommandLine(arguments), commandLine);
}

// Runs with a QCoreApplication and no GUI, matching the display-less runs of the child process.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
