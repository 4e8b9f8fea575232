/*
 * Tests the ProjectFiles layer, which lists, creates, rewrites, trashes and moves project
 * documents in a folder, checking both what each call returns and what is left on disk. Each test
 * builds its files under a private temporary root through newFolder and put, calls one
 * ProjectFiles operation, and compares the thrown UserError text, obtained through messageOf, with
 * an exact expected message. Edits are checked against a project and a FileFingerprint recorded
 * earlier, so tests chain create and update and pass the fingerprint each save writes into the
 * next call. Concurrency, crash and sync behaviour is driven through a separate agent program
 * started with QProcess and coordinated through the lines it prints and a go file. Tests that need
 * tmpfs, strace, trash-list or a read-only folder skip when these are unavailable, and some are
 * gated by CORVANE_STRESS_ONLY.
 */
#include "../support/TemporaryMounts.h"
#include "AgentProjects.h"
#include "documents/ProjectFiles.h"
#include "platform/FileSystem.h"
#include "support/RunConditions.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace corvane;

namespace {

// Exact user-facing texts expected from UserError::message(). Tests compare them by string
// equality, so they must match the code under test character for character, typographic quotes and
// apostrophes included.
const QString folderRefused = QStringLiteral("Choose a folder instead of a file or symbolic link.");
const QString fileRefused = QStringLiteral("Choose a regular .corvane file. Symbolic links aren’t supported.");
const QString nameTaken = QStringLiteral("A file with this name already exists.");
const QString projectChanged = QStringLiteral("The project has changed since it was opened.");

// Expected message for a missing folder. Tests pass only the last path component, so the code
// under test names the folder by its name and not by its full path.
QString folderMissing(const QString &name)
{
    return QStringLiteral("The folder “%1” can’t be found. It may have been moved, renamed or deleted.").arg(name);
}

// Same shape as folderMissing but for a missing file, again named by its file name alone, e.g.
// fileMissing("Plan.corvane").
QString fileMissing(const QString &name)
{
    return QStringLiteral("“%1” can’t be found. It may have been moved, renamed or deleted.").arg(name);
}

// Message for an edit refused because the file no longer matches what was loaded. Update and trash
// rows expect this text, while move reports projectChanged instead.
QString fileChanged(const QString &name)
{
    return QStringLiteral("“%1” has changed. Reload the project and try again.").arg(name);
}

// Builds a valid project with a fresh random ID and a chain of taskCount tasks. Positions lay
// tasks on a grid 100 columns wide: id 1 lands at x = 28 + 1·236 = 264, y = 28, and id 100 at x =
// 28, y = 28 + 1·158 = 186.
Project makeProject(const QString &name, qsizetype taskCount = 3)
{
    Project project{QUuid::createUuid(), name, {}, false};
    for (TaskID id = 1; id <= taskCount; ++id) {
        TaskItem task;
        task.id = id;
        task.title = QStringLiteral("Task %1").arg(id);
        task.x = double(28 + (id % 100) * 236);
        task.y = double(28 + (id / 100) * 158);
        task.color = QStringLiteral("#6366f1");
        project.graph.tasks.append(task);
        // Each link runs from the previous task to this one, so taskCount tasks give taskCount − 1
        // links and no cycle until a test appends a back link such as {3, 1}.
        if (id > 1)
            project.graph.links.append({id - 1, id});
    }
    return project;
}

// Takes the project by value and changes only the first task's title, giving a version that
// differs in one field. Tests use titles of equal length (Mine, Them) where the encoded sizes must
// match.
Project retitled(Project project, const QString &title)
{
    project.graph.tasks[0].title = title;
    return project;
}

// On failure this returns a marker string with the error text instead of failing, so comparisons
// that involve missing files or folders still yield a definite value to compare before and after.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<unreadable: " + file.errorString().toUtf8() + '>';
    return file.readAll();
}

// Replaces the file's whole content, creating the file if needed; a short write fails the check.
void writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(file.errorString()));
    QCOMPARE(file.write(data), data.size());
}

// Uses POSIX symlink, so a relative target is resolved against the link's own folder:
// makeLink("Plan.corvane", folder + "/Link.corvane") points at the sibling file.
void makeLink(const QString &target, const QString &link)
{
    QVERIFY2(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0,
             qPrintable(link));
}

// QFile::symLinkTarget gives the absolute path the link points to, which operations_refuseLinks
// compares with the real file's path.
QString linkTarget(const QString &link)
{
    return QFile::symLinkTarget(link);
}

// Hidden and system entries are included, so leftover temporary files and dangling links show up.
// Sorting makes the list comparable with a literal.
QStringList entriesOf(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

// The message an operation throws, or an empty string when it succeeds.
template <typename Operation> QString messageOf(Operation &&operation)
{
    // Only UserError is caught; any other exception passes through and fails the test.
    try {
        operation();
        return {};
    } catch (const UserError &error) {
        return error.message();
    }
}

// Path of the helper program compiled in as FILE_AGENT; initTestCase checks that it exists.
QString agentPath()
{
    return QString::fromUtf8(FILE_AGENT);
}

// Runs the agent to its end and returns its exit code; `output` gets what it printed.
int runAgent(const QStringList &arguments, QString *output = nullptr)
{
    QProcess agent;
    agent.start(agentPath(), arguments);
    // Two minutes at most. A timeout returns -1 without reading any output, and the exit-status
    // check below also maps a crash to -1.
    if (!agent.waitForFinished(120000))
        return -1;
    if (output)
        *output = QString::fromUtf8(agent.readAllStandardOutput()).trimmed();
    return agent.exitStatus() == QProcess::NormalExit ? agent.exitCode() : -1;
}

// Waits up to 60 seconds per read until a whole line is available, then consumes exactly one line
// and compares it trimmed. Any other first line gives false; the function never skips ahead to a
// later line.
bool waitForLine(QProcess &process, const QByteArray &line)
{
    while (!process.canReadLine()) {
        if (!process.waitForReadyRead(60000))
            return false;
    }
    return process.readLine().trimmed() == line;
}

// Selects which of the three checked edits editMessage performs; registered as a metatype below so
// it can be a data column.
enum class Operation { update, trash, move };

// One of the edits that check the file against `expected` first: an update to `next`, a trash,
// or a move to `destination`. The message it fails with, or an empty string.
QString editMessage(Operation operation, const QUrl &url, const Project &expected, const Project &next,
                    const FileFingerprint &fingerprint, const QUrl &destination, FileFingerprint *written = nullptr)
{
    // next is used only by update and destination only by move. written is forwarded only to
    // update, so after a trash or move the caller's fingerprint stays as it was.
    return messageOf([&] {
        switch (operation) {
        case Operation::update:
            ProjectFiles::update(next, url, expected, fingerprint, written);
            break;
        case Operation::trash:
            ProjectFiles::trash(url, expected, fingerprint);
            break;
        case Operation::move:
            ProjectFiles::move(url, expected, destination, fingerprint);
            break;
        }
    });
}

} // namespace

// Both types are used as QTest data columns and read with QFETCH, which requires them to be
// registered with the meta-type system.
Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(corvane::Project)

class TestProjectFiles : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs these slots in declaration order, and a slot X_data supplies the rows for the
    // slot X.
    void initTestCase();

    void isProjectFileName_data();
    void isProjectFileName();
    void fileNameLess_comparesScalarValuesOfCanonicalForm_data();
    void fileNameLess_comparesScalarValuesOfCanonicalForm();
    void filename_data();
    void filename();

    void requireFolder_data();
    void requireFolder();
    void requireFile_data();
    void requireFile();

    void scan_listsProjectsInFileNameOrder();
    void scan_reportsEachFileThatFailsAndGoesOn();
    void scan_ofManyFiles_readsThemLikeOneByOne();
    void scan_removesTemporaryFilesLeftByAnInterruptedSave();
    void scan_fileNameThatIsNotUtf8_isReportedForWhatItIs();
    void scan_ofNoRealFolder_fails_data();
    void scan_ofNoRealFolder_fails();

    void create_namesFileAfterProjectWithFirstFreeNumber();
    void create_projectAlreadyInFolder_isRefusedWritingNothing();
    void create_invalidProject_writesNothing_data();
    void create_invalidProject_writesNothing();

    void update_comparesWhatTheFileHolds_data();
    void update_comparesWhatTheFileHolds();
    void update_invalidProject_leavesFileUntouched();
    void update_afterSameSizeWriteInTheSameTimestampTick_isRefused();
    void edit_afterOurOwnSaves_comparesWithWhatWeWrote_data();
    void edit_afterOurOwnSaves_comparesWithWhatWeWrote();
    void holdsKnownVersion_tellsOurOwnSaveFromAnOutsideOne();
    void operations_refuseLinks_data();
    void operations_refuseLinks();
    void edit_afterAnotherProcessRewroteFile_isRefusedKeepingItsContent_data();
    void edit_afterAnotherProcessRewroteFile_isRefusedKeepingItsContent();
    void edit_afterFolderOrFileVanished_namesWhatIsMissing_data();
    void edit_afterFolderOrFileVanished_namesWhatIsMissing();
    void update_byTwoProcessesAtOnce_oneWinsTheOtherIsRefused();
    void update_whileAnotherProgramSavesInALoop_losesNoneOfItsSaves();
    void update_whileAnotherProcessHoldsTheFolder_failsAfterWaitChangingNothing();
    void writes_onReadOnlyFolder_keepOldFileAndReportSystemMessage();
    void update_onFullDisk_keepsOldFileAndReportsSystemMessage();
    void save_killedAtRandomMoments_leavesWholeOldOrNewDocument();
    void save_syncsTheNewBytesBeforeTheyGetTheFileName();

    void trash_movesFileToTrashRememberingItsPlace();
    void trash_isListedByTrashList();

    void move_movesFileKeepingItsName();
    void move_ontoTakenName_touchesNeitherFile_data();
    void move_ontoTakenName_touchesNeitherFile();
    void move_acrossFilesystems_keepsFileWhole();

private:
    // A new empty folder with this name, unique to the calling test.
    QString newFolder(const QString &name = QStringLiteral("Projects"))
    {
        // Each call gets its own numbered parent, e.g. root/1/Projects then root/2/Destination, so
        // tests share nothing and the folder keeps the exact name the expected messages mention.
        // The parent also holds files such as go and trace that must stay out of
        // entriesOf(folder).
        const QString path = m_root.filePath(QString::number(++m_folders) + u'/' + name);
        QDir().mkpath(path);
        return path;
    }

    // Writes a project document straight to disk and returns its URL.
    QUrl put(const QString &folder, const QString &fileName, const Project &project)
    {
        // Writes encode(project) directly, bypassing create's choice of name and its checks, so
        // tests can place files under any name, including names create would never pick.
        const QString path = folder + u'/' + fileName;
        writeFile(path, ProjectFiles::encode(project));
        return QUrl::fromLocalFile(path);
    }

    // Removed with all its contents when the test object is destroyed. It also serves as HOME, so
    // the Trash lives inside it.
    QTemporaryDir m_root;
    // Only ever increases, which keeps the numbered parents distinct for the whole run.
    int m_folders = 0;
};

void TestProjectFiles::initTestCase()
{
    // Every later path hangs off m_root, so an invalid temporary folder ends the run here.
    QVERIFY(m_root.isValid());
    // The Trash goes into the test's own folder, on the same filesystem as the projects.
    const QString home = m_root.filePath(QStringLiteral("home"));
    QDir().mkpath(home);
    // QStandardPaths and the Trash code resolve their folders from these variables;
    // trash_movesFileToTrashRememberingItsPlace checks that the Trash ends up under m_root.
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home + QStringLiteral("/.local/share")));
    // Many tests spawn the agent. Checking for it here gives one clear failure instead of many
    // timeouts.
    QVERIFY(QFile::exists(agentPath()));
}

void TestProjectFiles::isProjectFileName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("isProject");
    // The rows show the rules: the suffix matches in any case and a leading dot is allowed, but
    // the name needs something before .corvane and nothing after it.
    QTest::newRow("lower case") << QStringLiteral("Plan.corvane") << true;
    QTest::newRow("any case") << QStringLiteral("Plan.CorVane") << true;
    QTest::newRow("hidden with extension") << QStringLiteral(".Plan.corvane") << true;
    QTest::newRow("only an extension") << QStringLiteral(".corvane") << false;
    QTest::newRow("other extension") << QStringLiteral("Plan.json") << false;
    QTest::newRow("extension before another") << QStringLiteral("Plan.corvane.json") << false;
    QTest::newRow("longer extension") << QStringLiteral("Plan.corvanes") << false;
    QTest::newRow("no extension") << QStringLiteral("corvane") << false;
}

void TestProjectFiles::isProjectFileName()
{
    QFETCH(QString, name);
    QFETCH(bool, isProject);
    QCOMPARE(ProjectFiles::isProjectFileName(name), isProject);
}

void TestProjectFiles::fileNameLess_comparesScalarValuesOfCanonicalForm_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    // 'A' (U+0041) comes before 'a' (U+0061): there is no case folding.
    QTest::newRow("upper case first") << QStringLiteral("A.corvane") << QStringLiteral("a.corvane");
    // 'B' (U+0042) still comes before 'a' (U+0061), so every upper-case letter sorts before every
    // lower-case one.
    QTest::newRow("case before letter") << QStringLiteral("B.corvane") << QStringLiteral("a.corvane");
    // Decomposed é sorts as the composed U+00E9, after f.
    QTest::newRow("canonical form") << QStringLiteral("f.corvane") << QStringLiteral("e\u0301.corvane");
    // By UTF-16 units U+1F600 (a surrogate pair) would come before U+FF5E.
    QTest::newRow("scalar values, not UTF-16 units")
        << QStringLiteral("\uFF5E.corvane") << QString::fromUtf8("\xF0\x9F\x98\x80.corvane");
}

void TestProjectFiles::fileNameLess_comparesScalarValuesOfCanonicalForm()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    // Checking both directions shows that fileNameLess is a strict order for each pair.
    QVERIFY(ProjectFiles::fileNameLess(first, second));
    QVERIFY(!ProjectFiles::fileNameLess(second, first));
    // Precomposed U+00E9 and e followed by U+0301 are equal after normalisation, so neither is
    // less than the other.
    QVERIFY(!ProjectFiles::fileNameLess(QStringLiteral("\u00E9"), QStringLiteral("e\u0301")));
}

void TestProjectFiles::filename_data()
{
    QTest::addColumn<QString>("projectName");
    QTest::addColumn<QString>("base");
    const QString a = QStringLiteral("a");
    QTest::newRow("plain") << QStringLiteral("Garden Plan") << QStringLiteral("Garden Plan");
    QTest::newRow("separators") << QStringLiteral("a/b:c\\d") << QStringLiteral("a-b-c-d");
    // Tab, U+0085 and NUL are control characters and each becomes a hyphen. The trailing hyphen
    // survives because trimming drops only spaces and full stops.
    QTest::newRow("control characters") << QStringLiteral("x\ty\u0085z\u0000") << QStringLiteral("x-y-z-");
    QTest::newRow("newlines are replaced before trimming") << QStringLiteral("\nName\n") << QStringLiteral("-Name-");
    // Trimming removes any mix of ordinary, no-break and em spaces and full stops from both ends,
    // leaving Name.
    QTest::newRow("spaces and full stops trimmed") << QStringLiteral(" .\u00A0Name.\u2003. ") << QStringLiteral("Name");
    QTest::newRow("inner full stops kept") << QStringLiteral("v1.2 plan") << QStringLiteral("v1.2 plan");
    // When nothing is left after trimming, the base falls back to Project.
    QTest::newRow("three full stops") << QStringLiteral("...") << QStringLiteral("Project");
    QTest::newRow("only spaces") << QStringLiteral("   ") << QStringLiteral("Project");
    QTest::newRow("empty") << QString() << QStringLiteral("Project");
    // A lone high surrogate becomes U+FFFD rather than being dropped.
    QTest::newRow("unpaired surrogate") << (QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b"))
                                        << QStringLiteral("a\uFFFDb");
    // The limit is counted in UTF-8 bytes, 220 of them. ASCII letters take one byte each, so 300
    // letters are cut to 220.
    QTest::newRow("220 bytes kept") << a.repeated(220) << a.repeated(220);
    QTest::newRow("cut at 220 bytes") << a.repeated(300) << a.repeated(220);
    // 219 letters plus the two-byte é make 221 bytes, one too many, so the é is dropped whole
    // rather than split.
    QTest::newRow("two-byte letter over the limit") << a.repeated(219) + QStringLiteral("\u00E9") << a.repeated(219);
    // 218 + 2 + 2 = 222 bytes; dropping the last é leaves exactly 220.
    QTest::newRow("two-byte letter at the limit")
        << a.repeated(218) + QStringLiteral("\u00E9\u00E9") << a.repeated(218) + QStringLiteral("\u00E9");
    // e followed by the two-byte U+0301 is one character: 218 + 1 + 2 = 221 bytes, so both are
    // dropped together.
    QTest::newRow("combining mark stays with its letter")
        << a.repeated(218) + QStringLiteral("e\u0301") << a.repeated(218);
    // The emoji and its skin tone are two 4-byte sequences forming one character: 214 + 8 = 222
    // bytes, so both are dropped.
    QTest::newRow("emoji with skin tone stays whole")
        << a.repeated(214) + QString::fromUtf8("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD") << a.repeated(214);
    // family is three 4-byte sequences joined by two 3-byte ones, 18 bytes in one character. 202 +
    // 18 = 220 fits; 203 + 18 = 221 drops the whole character.
    const QString family =
        QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
    QTest::newRow("joined emoji that fits") << a.repeated(202) + family << a.repeated(202) + family;
    QTest::newRow("joined emoji that does not fit") << a.repeated(203) + family << a.repeated(203);
    // rocket is 4 bytes; france is two 4-byte sequences forming one flag, 8 bytes in all.
    const QString rocket = QString::fromUtf8("\xF0\x9F\x9A\x80");
    const QString france = QString::fromUtf8("\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7");
    // 212 + 4 + 8 = 224 exceeds the limit, so the flag is dropped whole and the rocket stays, for
    // 216 bytes.
    QTest::newRow("flag after an emoji is never halved")
        << a.repeated(212) + rocket + france << a.repeated(212) + rocket;
    // 208 + 4 + 8 = 220 fits exactly.
    QTest::newRow("flag after an emoji that fits")
        << a.repeated(208) + rocket + france << a.repeated(208) + rocket + france;
    // 204 + 4 + 8 + 8 = 224, so the second flag is dropped as a whole, leaving 216 bytes.
    QTest::newRow("second of two flags is never halved")
        << a.repeated(204) + rocket + france + france << a.repeated(204) + rocket + france;
    // One e with 110 two-byte marks is a single 221-byte character. The only prefix of whole
    // characters that fits is the empty one, so the fallback name is used.
    QTest::newRow("one character longer than the limit")
        << QStringLiteral("e") + QStringLiteral("\u0301").repeated(110) << QStringLiteral("Project");
}

void TestProjectFiles::filename()
{
    QFETCH(QString, projectName);
    QFETCH(QString, base);
    QCOMPARE(ProjectFiles::filename(projectName), base);
    // Checked for every row in bytes, independently of the expected text.
    QVERIFY(ProjectFiles::filename(projectName).toUtf8().size() <= 220);
}

void TestProjectFiles::requireFolder_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("message");
    // A trailing slash on a real folder is accepted, but on a link it does not make the link count
    // as a folder. A web address is refused as not a folder.
    QTest::newRow("folder") << QStringLiteral("folder") << QString();
    QTest::newRow("folder with trailing slash") << QStringLiteral("folder/") << QString();
    QTest::newRow("file") << QStringLiteral("file") << folderRefused;
    QTest::newRow("link to folder") << QStringLiteral("link") << folderRefused;
    QTest::newRow("link to folder with trailing slash") << QStringLiteral("link/") << folderRefused;
    QTest::newRow("missing") << QStringLiteral("missing") << folderMissing(QStringLiteral("missing"));
    QTest::newRow("web address") << QStringLiteral("https://example.com/folder") << folderRefused;
}

void TestProjectFiles::requireFolder()
{
    QFETCH(QString, item);
    QFETCH(QString, message);
    const QString root = newFolder();
    QDir().mkpath(root + QStringLiteral("/folder"));
    writeFile(root + QStringLiteral("/file"), "x");
    makeLink(root + QStringLiteral("/folder"), root + QStringLiteral("/link"));
    // Only the web-address row keeps its URL as given; every other item becomes a local file URL
    // under this test's root.
    const QUrl url = item.startsWith(QStringLiteral("https:")) ? QUrl(item) : QUrl::fromLocalFile(root + u'/' + item);
    QCOMPARE(messageOf([&] { ProjectFiles::requireFolder(url); }), message);
}

void TestProjectFiles::requireFile_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("message");
    // The file itself must be a regular file with the extension. A problem with any folder on the
    // way is reported with folderRefused instead of fileRefused.
    QTest::newRow("project file") << QStringLiteral("folder/Plan.corvane") << QString();
    QTest::newRow("upper-case extension") << QStringLiteral("folder/Upper.CORVANE") << QString();
    QTest::newRow("other extension") << QStringLiteral("folder/Plan.json") << fileRefused;
    QTest::newRow("folder with the extension") << QStringLiteral("folder/Folder.corvane") << fileRefused;
    QTest::newRow("link to project file") << QStringLiteral("folder/Link.corvane") << fileRefused;
    QTest::newRow("file in linked folder") << QStringLiteral("link/Plan.corvane") << folderRefused;
    // Plan.json is a regular file, so using it as a folder fails at the folder step.
    QTest::newRow("file in a file") << QStringLiteral("folder/Plan.json/Plan.corvane") << folderRefused;
    QTest::newRow("missing") << QStringLiteral("folder/Missing.corvane")
                             << fileMissing(QStringLiteral("Missing.corvane"));
    // When the folder is missing, the message names the folder and not the file.
    QTest::newRow("missing folder") << QStringLiteral("nowhere/Plan.corvane")
                                    << folderMissing(QStringLiteral("nowhere"));
}

void TestProjectFiles::requireFile()
{
    QFETCH(QString, item);
    QFETCH(QString, message);
    const QString root = newFolder();
    const QString folder = root + QStringLiteral("/folder");
    // A directory named like a project, used by the "folder with the extension" row.
    QDir().mkpath(folder + QStringLiteral("/Folder.corvane"));
    put(folder, QStringLiteral("Plan.corvane"), makeProject(QStringLiteral("Plan")));
    put(folder, QStringLiteral("Upper.CORVANE"), makeProject(QStringLiteral("Upper")));
    writeFile(folder + QStringLiteral("/Plan.json"), "{}");
    // Relative target: Link.corvane points at its sibling Plan.corvane.
    makeLink(QStringLiteral("Plan.corvane"), folder + QStringLiteral("/Link.corvane"));
    makeLink(folder, root + QStringLiteral("/link"));
    QCOMPARE(messageOf([&] { ProjectFiles::requireFile(QUrl::fromLocalFile(root + u'/' + item)); }), message);
}

void TestProjectFiles::scan_listsProjectsInFileNameOrder()
{
    const QString folder = newFolder();
    // Written in an order unlike the expected one.
    const QStringList written{QStringLiteral("b.corvane"),        QString::fromUtf8("\xF0\x9F\x98\x80.corvane"),
                              QStringLiteral("e\u0301x.corvane"), QStringLiteral("a.CORVANE"),
                              QStringLiteral("\uFF5E.corvane"),   QStringLiteral("f.corvane"),
                              QStringLiteral("A.corvane")};
    // Keyed by file name so each scanned entry can be matched with the project written under that
    // name.
    QHash<QString, Project> projects;
    for (const QString &name : written) {
        projects.insert(name, makeProject(name));
        put(folder, name, projects[name]);
    }
    // Files without the project extension are skipped silently: they add neither an entry nor an
    // issue.
    writeFile(folder + QStringLiteral("/notes.txt"), "not a project");
    writeFile(folder + QStringLiteral("/broken.json"), "{");

    const ProjectScan scan = ProjectFiles::scan(QUrl::fromLocalFile(folder));
    QStringList order;
    for (const ProjectFileEntry &entry : scan.projects) {
        const QString name = entry.url.fileName();
        order.append(name);
        QCOMPARE(entry.url, QUrl::fromLocalFile(folder + u'/' + name));
        QCOMPARE(entry.project, projects.value(name));
        // sameBytes against a fingerprint of the file's current bytes shows that the scan records
        // exactly what it read.
        QVERIFY(entry.fingerprint.sameBytes(FileFingerprint::of(contentOf(folder + u'/' + name))));
    }
    // A sorts before a (U+0041 < U+0061), and plain letters sort before éx (the decomposed name
    // compares as U+00E9). Then comes U+FF5E, then U+1F600 by scalar value.
    const QStringList expected{QStringLiteral("A.corvane"),
                               QStringLiteral("a.CORVANE"),
                               QStringLiteral("b.corvane"),
                               QStringLiteral("f.corvane"),
                               QStringLiteral("e\u0301x.corvane"),
                               QStringLiteral("\uFF5E.corvane"),
                               QString::fromUtf8("\xF0\x9F\x98\x80.corvane")};
    QCOMPARE(order, expected);
    QCOMPARE(scan.issues, QStringList());
}

void TestProjectFiles::scan_reportsEachFileThatFailsAndGoesOn()
{
    const QString folder = newFolder();
    const Project first = makeProject(QStringLiteral("First"));
    const Project hidden = makeProject(QStringLiteral("Hidden"));
    put(folder, QStringLiteral("a.corvane"), first);
    // Its leading full stop sorts before letters, which is why the hidden project comes first in
    // the result.
    put(folder, QStringLiteral(".hidden.corvane"), hidden);
    writeFile(folder + QStringLiteral("/b.corvane"), "not JSON");
    // A link named like a project is reported, not followed, even though its target is valid.
    makeLink(QStringLiteral("a.corvane"), folder + QStringLiteral("/c.corvane"));
    // A folder named like a project gets the same fileRefused message as the link.
    QDir().mkpath(folder + QStringLiteral("/d.corvane"));
    // Reuses a's ID. a.corvane comes first in name order, so e.corvane is the one reported.
    Project sameId = makeProject(QStringLiteral("Same ID"));
    sameId.id = first.id;
    put(folder, QStringLiteral("e.corvane"), sameId);
    // Rewrites the format marker in otherwise valid encoded bytes, giving the different-format
    // issue rather than the invalid-project one.
    QByteArray otherFormat = ProjectFiles::encode(makeProject(QStringLiteral("Other")));
    otherFormat.replace("\"corvane\"", "\"lumo\"");
    writeFile(folder + QStringLiteral("/f.corvane"), otherFormat);
    // The three-task chain plus the back link 3→1 forms a cycle. The document is assembled by hand
    // around encodeGraphJson so that the cyclic graph reaches the file.
    Graph cycle = makeProject(QString()).graph;
    cycle.links.append({3, 1});
    writeFile(folder + QStringLiteral("/g.corvane"),
              "{\"format\": \"corvane\", \"version\": 1, \"project\": {\"id\": \"" +
                  QUuid::createUuid().toByteArray(QUuid::WithoutBraces) +
                  "\", \"name\": \"Cycle\", \"vertical\": false, \"graph\": " + encodeGraphJson(cycle) + "}}");
    {
        // Sparse: it claims 6 GiB, which must be refused before anything is reserved or read.
        QFile huge(folder + QStringLiteral("/h.corvane"));
        QVERIFY(huge.open(QIODevice::WriteOnly));
        QVERIFY(huge.resize(qint64(6) << 30));
    }
    const Project marked = makeProject(QStringLiteral("Marked"));
    // Valid encoded bytes behind a three-byte prefix; the scan still loads this project, as the
    // third entry shows.
    writeFile(folder + QStringLiteral("/i.corvane"), "\xEF\xBB\xBF" + ProjectFiles::encode(marked));

    const ProjectScan scan = ProjectFiles::scan(QUrl::fromLocalFile(folder));
    // Ten files: three load, and each of the other seven yields one issue, so the scan goes on
    // after every failure.
    QCOMPARE(scan.projects.size(), 3);
    QCOMPARE(scan.projects[0].project, hidden);
    QCOMPARE(scan.projects[1].project, first);
    QCOMPARE(scan.projects[2].project, marked);
    // Issues follow file name order, and each message is prefixed with the quoted file name and a
    // dash. The size in the h.corvane message is formatted with the current locale, so the
    // expected text is built the same way.
    const QStringList issues{
        QStringLiteral("“b.corvane” — The file does not contain a valid Corvane project."),
        QStringLiteral("“c.corvane” — ") + fileRefused,
        QStringLiteral("“d.corvane” — ") + fileRefused,
        QStringLiteral("“e.corvane” — This project has the same ID as “a.corvane”."),
        QStringLiteral("“f.corvane” — This file uses a different document format."),
        QStringLiteral("“g.corvane” — These dependencies form a cycle. Remove one of the dependencies."),
        QStringLiteral("“h.corvane” — This file is too large to be a Corvane project (%1).")
            .arg(QLocale().formattedDataSize(qint64(6) << 30, 1, QLocale::DataSizeTraditionalFormat)),
    };
    QCOMPARE(scan.issues, issues);
}

void TestProjectFiles::scan_fileNameThatIsNotUtf8_isReportedForWhatItIs()
{
    const QString folder = newFolder();
    const Project project = makeProject(QStringLiteral("Café"));
    // "café" in Latin-1, as an old archive or another system may have named it.
    const QByteArray rawName = QFile::encodeName(folder) + "/caf\xE9.corvane";
    // Created from raw bytes through open(2), because a path passed as a QString could not carry
    // the lone 0xE9 byte.
    const int fd = ::open(rawName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    QVERIFY(fd >= 0);
    const QByteArray bytes = ProjectFiles::encode(project);
    QCOMPARE(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
    ::close(fd);

    const ProjectScan scan = ProjectFiles::scan(QUrl::fromLocalFile(folder));
    // The bad byte shows as U+FFFD in the reported name, and the file is not loaded.
    QCOMPARE(scan.projects.size(), 0);
    QCOMPARE(scan.issues, QStringList(QStringLiteral("“caf\uFFFD.corvane” — The file’s name isn’t valid UTF-8 text. "
                                                     "Rename the file to open it.")));
}

void TestProjectFiles::scan_removesTemporaryFilesLeftByAnInterruptedSave()
{
    const QString folder = newFolder();
    put(folder, QStringLiteral("Plan.corvane"), makeProject(QStringLiteral("Plan")));
    // Writes a small file. When old is set, its modification time is moved an hour back and its
    // access time is left as is (UTIME_OMIT).
    const auto make = [&](const QString &name, bool old) {
        const QString path = folder + u'/' + name;
        writeFile(path, "a whole copy of a project");
        if (old) {
            const struct timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
            QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0);
        }
    };
    // Only this entry is expected to be removed. Each kept entry differs from it in one respect:
    // locked (0ld1n0t0ours), recent (fresh0000000), a different suffix shape (notes,
    // UPPERCASE000), or being a folder.
    make(QStringLiteral(".corvane-k1lled0a5ave"), true);
    make(QStringLiteral(".corvane-0ld1n0t0ours"), true);
    make(QStringLiteral(".corvane-fresh0000000"), false);
    make(QStringLiteral(".corvane-notes"), true);
    make(QStringLiteral(".corvane-UPPERCASE000"), true);
    QDir().mkpath(folder + QStringLiteral("/.corvane-f0lder000000"));
    // A save in progress in another instance holds a lock on its temporary file.
    const int inUse =
        ::open(QFile::encodeName(folder + QStringLiteral("/.corvane-0ld1n0t0ours")).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(inUse >= 0);
    // A shared flock is enough for the scan to leave the file alone. It is released only after the
    // scan, by closing the descriptor.
    QVERIFY(::flock(inUse, LOCK_SH) == 0);

    const ProjectScan scan = ProjectFiles::scan(QUrl::fromLocalFile(folder));
    ::close(inUse);
    // Temporary files count neither as projects nor as issues.
    QCOMPARE(scan.projects.size(), 1);
    QCOMPARE(scan.issues, QStringList());
    QCOMPARE(entriesOf(folder),
             QStringList({QStringLiteral(".corvane-0ld1n0t0ours"), QStringLiteral(".corvane-UPPERCASE000"),
                          QStringLiteral(".corvane-f0lder000000"), QStringLiteral(".corvane-fresh0000000"),
                          QStringLiteral(".corvane-notes"), QStringLiteral("Plan.corvane")}));
}

void TestProjectFiles::scan_ofManyFiles_readsThemLikeOneByOne()
{
    // Enough files for the scan to read them side by side; the result must not show it.
    const QString folder = newFolder();
    QList<Project> expectedProjects;
    QStringList expectedIssues;
    QHash<QUuid, QString> firstOfID;
    // Every seventh file from index 3 is garbage (3, 10, 17, …). Of the rest, indexes 5, 16, 27, …
    // reuse an ID already written, unless the garbage rule took them first (38 is garbage).
    for (int i = 0; i < 200; ++i) {
        // Zero-padded to three digits so name order equals index order, e.g. p007 before p010.
        const QString name = QStringLiteral("p%1.corvane").arg(i, 3, 10, QLatin1Char('0'));
        if (i % 7 == 3) {
            writeFile(folder + u'/' + name, "not JSON");
            expectedIssues.append(u'“' + name +
                                  QStringLiteral("” — The file does not contain a valid Corvane project."));
            continue;
        }
        // 1 + i % 5 varies the task count from 1 to 5, so the documents differ in size.
        Project project = makeProject(name, 1 + i % 5);
        if (i % 11 == 5)
            project.id = firstOfID.constBegin().key(); // some earlier file's ID
        put(folder, name, project);
        // Mirrors the scan's rule: the first file in name order keeps an ID, and later files with
        // the same ID become issues.
        if (const auto first = firstOfID.constFind(project.id); first != firstOfID.cend()) {
            expectedIssues.append(u'“' + name +
                                  QStringLiteral("” — This project has the same ID as “%1”.").arg(*first));
            continue;
        }
        firstOfID.insert(project.id, name);
        expectedProjects.append(project);
    }

    const ProjectScan scan = ProjectFiles::scan(QUrl::fromLocalFile(folder));
    QCOMPARE(scan.projects.size(), expectedProjects.size());
    for (qsizetype i = 0; i < scan.projects.size(); ++i) {
        const ProjectFileEntry &entry = scan.projects[i];
        QCOMPARE(entry.project, expectedProjects[i]);
        // makeProject used the file name as the project name, which lets the URL be rebuilt from
        // the project.
        QCOMPARE(entry.url, QUrl::fromLocalFile(folder + u'/' + entry.project.name));
        QVERIFY(entry.fingerprint.sameBytes(FileFingerprint::of(contentOf(folder + u'/' + entry.project.name))));
    }
    QCOMPARE(scan.issues, expectedIssues);
}

void TestProjectFiles::scan_ofNoRealFolder_fails_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("message");
    // A link to a folder and a project file are both refused with folderRefused; only a missing
    // path gets its own message.
    QTest::newRow("link to folder") << QStringLiteral("link") << folderRefused;
    QTest::newRow("project file") << QStringLiteral("folder/Plan.corvane") << folderRefused;
    QTest::newRow("missing") << QStringLiteral("missing") << folderMissing(QStringLiteral("missing"));
}

void TestProjectFiles::scan_ofNoRealFolder_fails()
{
    QFETCH(QString, item);
    QFETCH(QString, message);
    const QString root = newFolder();
    QDir().mkpath(root + QStringLiteral("/folder"));
    put(root + QStringLiteral("/folder"), QStringLiteral("Plan.corvane"), makeProject(QStringLiteral("Plan")));
    makeLink(root + QStringLiteral("/folder"), root + QStringLiteral("/link"));
    QCOMPARE(messageOf([&] { ProjectFiles::scan(QUrl::fromLocalFile(root + u'/' + item)); }), message);
}

void TestProjectFiles::create_namesFileAfterProjectWithFirstFreeNumber()
{
    const QString folder = newFolder();
    const QUrl folderUrl = QUrl::fromLocalFile(folder);
    const Project first = makeProject(QStringLiteral("Plan"));
    FileFingerprint written;
    // written receives the fingerprint of the bytes create wrote, ready for later edits.
    const QUrl url = ProjectFiles::create(first, folderUrl, &written);
    QCOMPARE(url, QUrl::fromLocalFile(folder + QStringLiteral("/Plan.corvane")));
    QCOMPARE(contentOf(url.toLocalFile()), ProjectFiles::encode(first));
    QVERIFY(written.sameBytes(FileFingerprint::of(ProjectFiles::encode(first))));

    // Plan.corvane is taken, so the first free number, 2, is appended after a space.
    QCOMPARE(ProjectFiles::create(makeProject(QStringLiteral("Plan")), folderUrl),
             QUrl::fromLocalFile(folder + QStringLiteral("/Plan 2.corvane")));

    // Names taken by anything, a dangling link included, are passed over; nothing follows the link.
    QDir().mkpath(folder + QStringLiteral("/Plan 3.corvane"));
    makeLink(folder + QStringLiteral("/elsewhere"), folder + QStringLiteral("/Plan 4.corvane"));
    // " Plan. " trims to Plan. Plan 3 is a folder and Plan 4 a dangling link, so 5 is the first
    // free number.
    QCOMPARE(ProjectFiles::create(makeProject(QStringLiteral(" Plan. ")), folderUrl),
             QUrl::fromLocalFile(folder + QStringLiteral("/Plan 5.corvane")));
    // Nothing was created at the link's target.
    QVERIFY(!QFile::exists(folder + QStringLiteral("/elsewhere")));

    // Separators become hyphens, as in filename_data.
    QCOMPARE(ProjectFiles::create(makeProject(QStringLiteral("a/b:c")), folderUrl),
             QUrl::fromLocalFile(folder + QStringLiteral("/a-b-c.corvane")));

    const ProjectScan scan = ProjectFiles::scan(folderUrl);
    // Plan, Plan 2, Plan 5 and a-b-c load.
    QCOMPARE(scan.projects.size(), 4);
    QCOMPARE(scan.issues.size(), 2); // the folder and the link named like projects
}

void TestProjectFiles::create_projectAlreadyInFolder_isRefusedWritingNothing()
{
    const QString folder = newFolder();
    const Project project = makeProject(QStringLiteral("Plan"));
    put(folder, QStringLiteral("Plan.corvane"), project);
    // Same ID under another name: the check is by project ID, not by file name.
    Project renamed = project;
    renamed.name = QStringLiteral("Other Name");
    QCOMPARE(messageOf([&] { ProjectFiles::create(renamed, QUrl::fromLocalFile(folder)); }),
             QStringLiteral("This project is already in the folder. Choose Refresh Folder to see it."));
    // No second file and no temporary file were left.
    QCOMPARE(entriesOf(folder), QStringList(QStringLiteral("Plan.corvane")));
}

void TestProjectFiles::create_invalidProject_writesNothing_data()
{
    QTest::addColumn<Project>("project");
    QTest::addColumn<QString>("message");
    // Validation happens before anything is written, so the folder stays empty for each row.
    QTest::newRow("blank name") << makeProject(QStringLiteral("   ")) << QStringLiteral("Enter a project name.");
    Project cycle = makeProject(QStringLiteral("Cycle"));
    cycle.graph.links.append({3, 1});
    QTest::newRow("cycle") << cycle
                           << QStringLiteral("These dependencies form a cycle. Remove one of the dependencies.");
}

void TestProjectFiles::create_invalidProject_writesNothing()
{
    QFETCH(Project, project);
    QFETCH(QString, message);
    const QString folder = newFolder();
    QCOMPARE(messageOf([&] { ProjectFiles::create(project, QUrl::fromLocalFile(folder)); }), message);
    QCOMPARE(entriesOf(folder), QStringList());
}

void TestProjectFiles::update_comparesWhatTheFileHolds_data()
{
    QTest::addColumn<QString>("onDisk");
    QTest::addColumn<bool>("bytesKnown");
    QTest::addColumn<QString>("message");
    const QString changed = fileChanged(QStringLiteral("Plan.corvane"));
    // bytesKnown false passes an empty FileFingerprint, so the check has to compare content. The
    // "reformatted" row shows that decoded projects are compared, not bytes.
    QTest::newRow("unchanged, bytes known") << QStringLiteral("same") << true << QString();
    QTest::newRow("unchanged, bytes unknown") << QStringLiteral("same") << false << QString();
    QTest::newRow("same project in other bytes") << QStringLiteral("reformatted") << true << QString();
    QTest::newRow("other title, bytes known") << QStringLiteral("retitled") << true << changed;
    QTest::newRow("other title, bytes unknown") << QStringLiteral("retitled") << false << changed;
    // Differing only in the vertical flag counts as a change.
    QTest::newRow("other direction") << QStringLiteral("vertical") << true << changed;
    // Content that no longer decodes is reported as invalid rather than as changed.
    QTest::newRow("no longer a project") << QStringLiteral("garbage") << true
                                         << QStringLiteral("The file does not contain a valid Corvane project.");
}

void TestProjectFiles::update_comparesWhatTheFileHolds()
{
    QFETCH(QString, onDisk);
    QFETCH(bool, bytesKnown);
    QFETCH(QString, message);
    const QString folder = newFolder();
    const Project expected = makeProject(QStringLiteral("Plan"));
    const QUrl url = ProjectFiles::create(expected, QUrl::fromLocalFile(folder));
    const QByteArray bytes = contentOf(url.toLocalFile());
    // other differs from expected only in being vertical.
    Project other = expected;
    other.vertical = true;
    if (onDisk == u"reformatted")
        writeFile(url.toLocalFile(), bytes + "\n\n");
    else if (onDisk == u"retitled")
        writeFile(url.toLocalFile(), ProjectFiles::encode(retitled(expected, QStringLiteral("Theirs"))));
    else if (onDisk == u"vertical")
        writeFile(url.toLocalFile(), ProjectFiles::encode(other));
    else if (onDisk == u"garbage")
        writeFile(url.toLocalFile(), "garbage");
    // Snapshot taken after any outside write, so a refused update can be shown to leave the file
    // as it was.
    const QByteArray before = contentOf(url.toLocalFile());

    const Project mine = retitled(expected, QStringLiteral("Mine"));
    FileFingerprint written;
    QCOMPARE(messageOf([&] {
                 ProjectFiles::update(mine, url, expected, bytesKnown ? FileFingerprint::of(bytes) : FileFingerprint(),
                                      &written);
             }),
             message);
    // On success the file holds exactly encode(mine), and written records those bytes.
    if (message.isEmpty()) {
        QCOMPARE(contentOf(url.toLocalFile()), ProjectFiles::encode(mine));
        QVERIFY(written.sameBytes(FileFingerprint::of(ProjectFiles::encode(mine))));
    } else {
        QCOMPARE(contentOf(url.toLocalFile()), before);
    }
    // Either way, no temporary file is left beside the project.
    QCOMPARE(entriesOf(folder), QStringList(QStringLiteral("Plan.corvane")));
}

void TestProjectFiles::update_invalidProject_leavesFileUntouched()
{
    const QString folder = newFolder();
    const Project expected = makeProject(QStringLiteral("Plan"));
    const QUrl url = ProjectFiles::create(expected, QUrl::fromLocalFile(folder));
    const QByteArray bytes = contentOf(url.toLocalFile());
    Project broken = expected;
    // Giving task 2 the ID 1 creates a duplicate, which validation refuses before the file is
    // touched.
    broken.graph.tasks[1].id = 1;
    QCOMPARE(messageOf([&] { ProjectFiles::update(broken, url, expected, FileFingerprint::of(bytes)); }),
             QStringLiteral("More than one task has the ID 1."));
    QCOMPARE(contentOf(url.toLocalFile()), bytes);
}

void TestProjectFiles::update_afterSameSizeWriteInTheSameTimestampTick_isRefused()
{
    // Our own save, then another program rewrites the file in place at the same size within the
    // same timestamp tick: size and times all stay as recorded after our save. This kernel gives
    // such a write new times, so the record is made to match what a coarser clock would show.
    const QString folder = newFolder();
    const Project first = makeProject(QStringLiteral("Plan"));
    FileFingerprint known;
    const QUrl url = ProjectFiles::create(first, QUrl::fromLocalFile(folder), &known);
    const Project mine = retitled(first, QStringLiteral("Mine"));
    // The check uses the record from create; known is then replaced with the record of this save.
    ProjectFiles::update(mine, url, first, known, &known);
    // Confirms the record carries file metadata, which the outside write below is made to match.
    QVERIFY(known.file.kind == FileKind::regular);

    const QByteArray theirs = ProjectFiles::encode(retitled(first, QStringLiteral("Them")));
    // Them and Mine have the same length, so the outside version encodes to the same size as ours.
    QCOMPARE(theirs.size(), known.size);
    QFile file(url.toLocalFile());
    // Opened read-write without Truncate, so the file is rewritten in place and keeps its inode.
    QVERIFY(file.open(QIODevice::ReadWrite));
    QCOMPARE(file.write(theirs), theirs.size());
    file.close();
    // Copies the new metadata into the record as if the clock had not moved, so only the bytes now
    // differ from what known claims.
    known.file = FileSystem::statNoFollow(url.toLocalFile());
    // Even a record made well after that tick must not pass an outside save as ours.
    for (const qint64 recordedAt : {known.recordedAt, known.file.lastChange() + qint64(1000000000)}) {
        FileFingerprint record = known;
        record.recordedAt = recordedAt;
        // The file now holds the Them title while mine is expected, so the check must find the
        // difference despite the matching metadata.
        QCOMPARE(messageOf([&] { ProjectFiles::update(retitled(first, QStringLiteral("Again")), url, mine, record); }),
                 QStringLiteral("“Plan.corvane” has changed. Reload the project and try again."));
        QCOMPARE(contentOf(url.toLocalFile()), theirs);
    }
    // Within the tick of the record the identity can't tell, and the content is compared.
    QVERIFY(!ProjectFiles::holdsKnownVersion(url, known));
}

void TestProjectFiles::edit_afterOurOwnSaves_comparesWithWhatWeWrote_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<bool>("refusedSaveBetween");
    QTest::addColumn<bool>("outsideWrite");
    QTest::addColumn<QString>("message");
    const QString changed = fileChanged(QStringLiteral("Saved.corvane"));
    // Plain rows expect success. Outside-write rows expect refusal: move with projectChanged, the
    // others with the file-changed message.
    QTest::newRow("update") << Operation::update << false << false << QString();
    QTest::newRow("trash") << Operation::trash << false << false << QString();
    QTest::newRow("move") << Operation::move << false << false << QString();
    // A refused update in between must not disturb the record of the last real save.
    QTest::newRow("trash after a refused save") << Operation::trash << true << false << QString();
    QTest::newRow("update after an outside write") << Operation::update << false << true << changed;
    QTest::newRow("trash after an outside write") << Operation::trash << false << true << changed;
    QTest::newRow("move after an outside write") << Operation::move << false << true << projectChanged;
    QTest::newRow("trash after a refused save and an outside write") << Operation::trash << true << true << changed;
}

void TestProjectFiles::edit_afterOurOwnSaves_comparesWithWhatWeWrote()
{
    // Two saves in a row, each checked against the bytes the one before wrote; then an outside
    // write of the same size must still be caught whichever way the bytes are compared.
    QFETCH(Operation, operation);
    QFETCH(bool, refusedSaveBetween);
    QFETCH(bool, outsideWrite);
    QFETCH(QString, message);
    const QString folder = newFolder();
    const QString destination = newFolder(QStringLiteral("Destination"));
    const Project first = makeProject(QStringLiteral("Saved"), 40);
    FileFingerprint known;
    const QUrl url = ProjectFiles::create(first, QUrl::fromLocalFile(folder), &known);
    Project second = first;
    second.graph.toggle(7);
    // Each update passes the previous project as expected and the fingerprint from the save
    // before, then receives the new fingerprint in known.
    ProjectFiles::update(second, url, first, known, &known);
    const Project mine = retitled(second, QStringLiteral("Mine"));
    ProjectFiles::update(mine, url, second, known, &known);
    // The file decodes to mine and holds exactly encode(mine), so known describes the current
    // bytes.
    QCOMPARE(ProjectFiles::decode(contentOf(url.toLocalFile())), mine);
    QCOMPARE(contentOf(url.toLocalFile()), ProjectFiles::encode(mine));
    QVERIFY(known.sameBytes(FileFingerprint::of(ProjectFiles::encode(mine))));

    // expected is first while the file holds mine, so the check refuses this update before
    // anything is written.
    if (refusedSaveBetween) {
        // Encoded, then refused at the check: what it encoded was never written.
        QCOMPARE(messageOf([&] { ProjectFiles::update(retitled(mine, QStringLiteral("Lost")), url, first); }),
                 fileChanged(QStringLiteral("Saved.corvane")));
    }
    if (outsideWrite) {
        // Them and Mine encode to the same size, so only the content can reveal this outside
        // write.
        const QByteArray theirs = ProjectFiles::encode(retitled(second, QStringLiteral("Them")));
        QCOMPARE(theirs.size(), known.size);
        QFile file(url.toLocalFile());
        // Rewritten in place without truncation; the QFile closes at the end of this block.
        QVERIFY(file.open(QIODevice::ReadWrite));
        QCOMPARE(file.write(theirs), theirs.size());
    }
    const QByteArray before = contentOf(url.toLocalFile());

    const Project third = retitled(mine, QStringLiteral("Third"));
    // &known matters only for update; trash and move do not write to it.
    QCOMPARE(editMessage(operation, url, mine, third, known, QUrl::fromLocalFile(destination), &known), message);
    if (!message.isEmpty()) {
        QCOMPARE(contentOf(url.toLocalFile()), before);
        // A refused edit puts nothing in the destination.
        QCOMPARE(entriesOf(destination), QStringList());
    } else if (operation == Operation::update) {
        QCOMPARE(ProjectFiles::decode(contentOf(url.toLocalFile())), third);
    } else {
        // A successful trash or move leaves the source folder empty.
        QCOMPARE(entriesOf(folder), QStringList());
    }
}

void TestProjectFiles::holdsKnownVersion_tellsOurOwnSaveFromAnOutsideOne()
{
    const QString folder = newFolder();
    const Project first = makeProject(QStringLiteral("Plan"));
    FileFingerprint known;
    const QUrl url = ProjectFiles::create(first, QUrl::fromLocalFile(folder), &known);
    // Right after create, the record matches the file.
    QVERIFY(ProjectFiles::holdsKnownVersion(url, known));
    const Project mine = retitled(first, QStringLiteral("Mine"));
    ProjectFiles::update(mine, url, first, known, &known);
    QVERIFY(ProjectFiles::holdsKnownVersion(url, known));
    // A scan records what it read.
    const ProjectScan scan = ProjectFiles::scan(QUrl::fromLocalFile(folder));
    QCOMPARE(scan.projects.size(), 1);
    // A fingerprint from a scan is accepted the same way as one returned by a save.
    QVERIFY(ProjectFiles::holdsKnownVersion(url, scan.projects[0].fingerprint));

    // Touched: new times, the same bytes.
    QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(url.toLocalFile()).constData(), nullptr, 0) == 0);
    // utimensat with null times set both access and modification times to now. The bytes stayed
    // the same, so this still counts as the known version.
    QVERIFY(ProjectFiles::holdsKnownVersion(url, known));
    // New bytes written from outside make the record stale.
    writeFile(url.toLocalFile(), ProjectFiles::encode(retitled(first, QStringLiteral("Them"))));
    QVERIFY(!ProjectFiles::holdsKnownVersion(url, known));
    // A path with no file is never the known version.
    QVERIFY(!ProjectFiles::holdsKnownVersion(QUrl::fromLocalFile(folder + QStringLiteral("/Gone.corvane")), known));
}

void TestProjectFiles::operations_refuseLinks_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QString>("message");
    const QString realFile = QStringLiteral("real/Plan.corvane");
    // Each operation gets two rows: one acting on a link to the file, and one reaching the file
    // through a linked folder.
    for (auto [name, operation] : {std::pair{"update", Operation::update}, std::pair{"trash", Operation::trash},
                                   std::pair{"move", Operation::move}}) {
        QTest::addRow("%s of link to file", name)
            << operation << QStringLiteral("real/Link.corvane") << QStringLiteral("other") << fileRefused;
        QTest::addRow("%s in linked folder", name)
            << operation << QStringLiteral("alias/Plan.corvane") << QStringLiteral("other") << folderRefused;
    }
    // move also checks its destination: a link to a folder, or a path that is a file, is refused.
    QTest::newRow("move into linked folder")
        << Operation::move << realFile << QStringLiteral("other-alias") << folderRefused;
    QTest::newRow("move into a file") << Operation::move << realFile << realFile << folderRefused;
}

void TestProjectFiles::operations_refuseLinks()
{
    QFETCH(Operation, operation);
    QFETCH(QString, file);
    QFETCH(QString, destination);
    QFETCH(QString, message);
    const QString root = newFolder();
    const QString real = root + QStringLiteral("/real");
    QDir().mkpath(real);
    QDir().mkpath(root + QStringLiteral("/other"));
    const Project project = makeProject(QStringLiteral("Plan"));
    const QUrl realUrl = put(real, QStringLiteral("Plan.corvane"), project);
    const QByteArray bytes = contentOf(realUrl.toLocalFile());
    // Link.corvane points at its sibling; alias and other-alias link to the real folders by
    // absolute path.
    makeLink(QStringLiteral("Plan.corvane"), real + QStringLiteral("/Link.corvane"));
    makeLink(real, root + QStringLiteral("/alias"));
    makeLink(root + QStringLiteral("/other"), root + QStringLiteral("/other-alias"));

    const QUrl url = QUrl::fromLocalFile(root + u'/' + file);
    const QUrl destinationUrl = QUrl::fromLocalFile(root + u'/' + destination);
    QCOMPARE(editMessage(operation, url, project, retitled(project, QStringLiteral("Changed")),
                         FileFingerprint::of(bytes), destinationUrl),
             message);
    // Whatever was refused, the file, the link and both folders must be exactly as before, with no
    // temporary files and no copy in other.
    QCOMPARE(contentOf(realUrl.toLocalFile()), bytes);
    QCOMPARE(linkTarget(real + QStringLiteral("/Link.corvane")), realUrl.toLocalFile());
    QCOMPARE(entriesOf(real), QStringList({QStringLiteral("Link.corvane"), QStringLiteral("Plan.corvane")}));
    QCOMPARE(entriesOf(root + QStringLiteral("/other")), QStringList());
}

void TestProjectFiles::edit_afterAnotherProcessRewroteFile_isRefusedKeepingItsContent_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QString>("message");
    QTest::newRow("update") << Operation::update << fileChanged(QStringLiteral("Plan.corvane"));
    QTest::newRow("trash") << Operation::trash << fileChanged(QStringLiteral("Plan.corvane"));
    QTest::newRow("move") << Operation::move << projectChanged;
}

void TestProjectFiles::edit_afterAnotherProcessRewroteFile_isRefusedKeepingItsContent()
{
    QFETCH(Operation, operation);
    QFETCH(QString, message);
    const QString folder = newFolder();
    const QString destination = newFolder(QStringLiteral("Destination"));
    const Project loaded = makeProject(QStringLiteral("Plan"));
    const QUrl url = ProjectFiles::create(loaded, QUrl::fromLocalFile(folder));
    const QByteArray bytes = contentOf(url.toLocalFile());

    // The agent, a separate process, replaces the first task's title; exit code 0 means the
    // rewrite finished.
    QCOMPARE(runAgent({QStringLiteral("rewrite"), url.toLocalFile(), QStringLiteral("Their title")}), 0);
    const QByteArray theirs = contentOf(url.toLocalFile());
    // Confirms the outside version differs from the loaded one only in that title.
    QCOMPARE(ProjectFiles::decode(theirs), retitled(loaded, QStringLiteral("Their title")));

    // The fingerprint is of the bytes from before the rewrite, as a client that loaded earlier
    // would hold.
    QCOMPARE(editMessage(operation, url, loaded, retitled(loaded, QStringLiteral("My title")),
                         FileFingerprint::of(bytes), QUrl::fromLocalFile(destination)),
             message);
    QCOMPARE(contentOf(url.toLocalFile()), theirs);
    QCOMPARE(entriesOf(destination), QStringList());
}

void TestProjectFiles::edit_afterFolderOrFileVanished_namesWhatIsMissing_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<bool>("wholeFolder");
    QTest::addColumn<QString>("message");
    // Messages name just the last component: the folder Projects or the file Plan.corvane.
    const QString folder = folderMissing(QStringLiteral("Projects"));
    const QString file = fileMissing(QStringLiteral("Plan.corvane"));
    QTest::newRow("update, folder gone") << Operation::update << true << folder;
    QTest::newRow("trash, folder gone") << Operation::trash << true << folder;
    QTest::newRow("move, folder gone") << Operation::move << true << folder;
    QTest::newRow("update, file gone") << Operation::update << false << file;
    QTest::newRow("trash, file gone") << Operation::trash << false << file;
    QTest::newRow("move, file gone") << Operation::move << false << file;
}

void TestProjectFiles::edit_afterFolderOrFileVanished_namesWhatIsMissing()
{
    QFETCH(Operation, operation);
    QFETCH(bool, wholeFolder);
    QFETCH(QString, message);
    const QString folder = newFolder();
    const QString destination = newFolder(QStringLiteral("Destination"));
    const Project loaded = makeProject(QStringLiteral("Plan"));
    const QUrl url = ProjectFiles::create(loaded, QUrl::fromLocalFile(folder));
    const FileFingerprint fingerprint = FileFingerprint::of(contentOf(url.toLocalFile()));
    // Removing the whole folder checks that the folder, not the file inside it, is reported as
    // missing.
    if (wholeFolder)
        QVERIFY(QDir(folder).removeRecursively());
    else
        QVERIFY(QFile::remove(url.toLocalFile()));

    QCOMPARE(editMessage(operation, url, loaded, retitled(loaded, QStringLiteral("My title")), fingerprint,
                         QUrl::fromLocalFile(destination)),
             message);
    // Even a move whose source is gone leaves nothing in the destination.
    QCOMPARE(entriesOf(destination), QStringList());
}

void TestProjectFiles::update_byTwoProcessesAtOnce_oneWinsTheOtherIsRefused()
{
    CORVANE_STRESS_ONLY();
    // Large files keep each writer busy between its check and its rename, where an unlocked
    // writer would let the other one in.
    for (int round = 0; round < 10; ++round) {
        const QString folder = newFolder();
        Project original = testing::projectVersion(u'A');
        original.name = QStringLiteral("Plan");
        const QUrl url = ProjectFiles::create(original, QUrl::fromLocalFile(folder));
        // The go file sits in the numbered parent, outside the projects folder, so it never
        // appears in entriesOf(folder).
        const QString go = folder + QStringLiteral("/../go");

        QProcess agents[2];
        const QString titles[2] = {QStringLiteral("First agent"), QStringLiteral("Second agent")};
        for (int i = 0; i < 2; ++i) {
            // Each agent must print waiting before the next one starts, so both are ready before
            // go exists.
            agents[i].start(agentPath(), {QStringLiteral("update"), url.toLocalFile(), titles[i], go});
            QVERIFY(waitForLine(agents[i], "waiting"));
        }
        // Creating go releases both agents together.
        writeFile(go, {});
        QString outcomes[2];
        for (int i = 0; i < 2; ++i) {
            QVERIFY(agents[i].waitForFinished(120000));
            outcomes[i] = QString::fromUtf8(agents[i].readAllStandardOutput()).trimmed();
        }
        // Whichever agent reports ok is the winner. The other must report the file-changed
        // message, never ok as well.
        const int winner = outcomes[0] == u"ok" ? 0 : 1;
        QCOMPARE(outcomes[winner], QStringLiteral("ok"));
        QCOMPARE(outcomes[1 - winner], fileChanged(QStringLiteral("Plan.corvane")));
        // The file holds the winner's title, so the loser wrote nothing.
        QCOMPARE(ProjectFiles::decode(contentOf(url.toLocalFile())), retitled(original, titles[winner]));
        // Neither agent left a temporary file.
        QCOMPARE(entriesOf(folder), QStringList(QStringLiteral("Plan.corvane")));
    }
}

void TestProjectFiles::update_whileAnotherProgramSavesInALoop_losesNoneOfItsSaves()
{
    CORVANE_STRESS_ONLY();
    // A project large enough that writing it takes a while: an unguarded window between the check
    // and the replace would let many of the other program's saves in.
    const QString folder = newFolder();
    const QUrl url = ProjectFiles::create(makeProject(QStringLiteral("Plan"), 2000), QUrl::fromLocalFile(folder));
    const QString path = url.toLocalFile();

    QProcess other;
    // The agent saves repeatedly and prints ready once it has started; its final report must end
    // in "lost 0".
    other.start(agentPath(), {QStringLiteral("outside-saves"), path, QStringLiteral("60")});
    QVERIFY(waitForLine(other, "ready"));
    int saved = 0;
    int refused = 0;
    while (other.state() != QProcess::NotRunning) {
        // Each round reads the file as it is now and edits against exactly those bytes, like a
        // client that has just reloaded.
        const std::optional<QByteArray> bytes = FileSystem::readRegularFile(path);
        QVERIFY(bytes);
        const Project current = ProjectFiles::decode(*bytes);
        const QString title = current.graph.tasks[0].title;
        // Until the agent has saved, the title is not one of its own. The loop then waits up to a
        // millisecond for the agent and reads again.
        if (!title.startsWith(u"outside ")) {
            other.waitForFinished(1);
            continue;
        }
        // "outside " is 8 characters, so mid(8) keeps the agent's suffix: "outside 17" becomes
        // "ours 17".
        const Project ours = retitled(current, QStringLiteral("ours ") + title.mid(8));
        const QString message =
            messageOf([&] { ProjectFiles::update(ours, url, current, FileFingerprint::of(*bytes)); });
        // Only success and the file-changed refusal are allowed; any other message fails the test.
        if (message.isEmpty())
            ++saved;
        else if (message == fileChanged(QStringLiteral("Plan.corvane")))
            ++refused;
        else
            QFAIL(qPrintable(message));
    }
    QCOMPARE(other.exitCode(), 0);
    const QString report = QString::fromUtf8(other.readAllStandardOutput()).trimmed();
    QVERIFY2(report.endsWith(u"lost 0"), qPrintable(report));
    // Under load every one of ours may meet a newer save; what counts is that none was lost.
    QVERIFY2(saved + refused > 0, "no save of ours was tried");
    qInfo("%d of our saves went through, %d were refused as the file had changed", saved, refused);
    QCOMPARE(entriesOf(folder), QStringList(QStringLiteral("Plan.corvane")));
}

void TestProjectFiles::update_whileAnotherProcessHoldsTheFolder_failsAfterWaitChangingNothing()
{
    CORVANE_STRESS_ONLY();
    const QString folder = newFolder();
    const Project loaded = makeProject(QStringLiteral("Plan"));
    const QUrl url = ProjectFiles::create(loaded, QUrl::fromLocalFile(folder));
    const QByteArray bytes = contentOf(url.toLocalFile());
    const Project changed = retitled(loaded, QStringLiteral("Changed"));

    QProcess holder;
    // The agent locks the folder and prints locked. Closing its input later lets it finish, after
    // which the same update succeeds.
    holder.start(agentPath(), {QStringLiteral("hold"), folder});
    QVERIFY(waitForLine(holder, "locked"));
    // While the folder is held, update gives up with this message and leaves the file untouched.
    QCOMPARE(messageOf([&] { ProjectFiles::update(changed, url, loaded, FileFingerprint::of(bytes)); }),
             QStringLiteral("The folder “Projects” is in use by another program. Try again in a moment."));
    QCOMPARE(contentOf(url.toLocalFile()), bytes);

    holder.closeWriteChannel();
    QVERIFY(holder.waitForFinished(60000));
    QCOMPARE(holder.exitCode(), 0);
    // The identical call now goes through, showing that the refusal came only from the held
    // folder.
    ProjectFiles::update(changed, url, loaded, FileFingerprint::of(bytes));
    QCOMPARE(ProjectFiles::decode(contentOf(url.toLocalFile())), changed);
}

void TestProjectFiles::writes_onReadOnlyFolder_keepOldFileAndReportSystemMessage()
{
    const QString folder = newFolder();
    const QString destination = newFolder(QStringLiteral("Destination"));
    const Project loaded = makeProject(QStringLiteral("Plan"));
    const QUrl url = ProjectFiles::create(loaded, QUrl::fromLocalFile(folder));
    const QByteArray bytes = contentOf(url.toLocalFile());

    // expectedError holds the error the system is expected to give for writes here, once the
    // folder is read-only.
    const testing::ReadOnlyFolder readOnly(folder);
    if (!readOnly.isReadOnly())
        CORVANE_SKIP_WITHOUT(
            "Can’t make a folder read-only here: no mount, immutable attribute or effective permissions");
    // The user sees the system's own text for that error, for update, create and move alike.
    const QString systemMessage = qt_error_string(readOnly.expectedError);
    QCOMPARE(messageOf([&] {
                 ProjectFiles::update(retitled(loaded, QStringLiteral("New")), url, loaded, FileFingerprint::of(bytes));
             }),
             systemMessage);
    QCOMPARE(messageOf([&] { ProjectFiles::create(makeProject(QStringLiteral("New")), QUrl::fromLocalFile(folder)); }),
             systemMessage);
    QCOMPARE(messageOf([&] {
                 ProjectFiles::move(url, loaded, QUrl::fromLocalFile(destination), FileFingerprint::of(bytes));
             }),
             systemMessage);
    // The Trash words its own failure; what matters is that there is one.
    QVERIFY(!messageOf([&] { ProjectFiles::trash(url, loaded, FileFingerprint::of(bytes)); }).isEmpty());

    // None of the four failures changed the file or left anything in either folder.
    QCOMPARE(contentOf(url.toLocalFile()), bytes);
    QCOMPARE(entriesOf(folder), QStringList(QStringLiteral("Plan.corvane")));
    QCOMPARE(entriesOf(destination), QStringList());
}

void TestProjectFiles::update_onFullDisk_keepsOldFileAndReportsSystemMessage()
{
    const QString folder = newFolder();
    // A 512 KiB tmpfs mounted over the folder, so it can be filled quickly.
    const testing::TemporaryTmpfs disk(folder, 512 * 1024);
    if (!disk.isMounted())
        CORVANE_SKIP_WITHOUT(qPrintable(QStringLiteral("Can’t mount a small tmpfs here: ") + disk.error()));
    const Project loaded = makeProject(QStringLiteral("Plan"), 10);
    const QUrl url = ProjectFiles::create(loaded, QUrl::fromLocalFile(folder));
    const QByteArray bytes = contentOf(url.toLocalFile());
    {
        // Fill the disk up.
        QFile filler(folder + QStringLiteral("/filler"));
        // Unbuffered makes each write reach the file system, so the loop stops at the first short
        // or failed write once the disk is full.
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {
        }
    }

    // A document with 2000 tasks does not fit in what is left, while the old file still exists.
    const Project larger = makeProject(QStringLiteral("Plan"), 2000);
    QCOMPARE(messageOf([&] { ProjectFiles::update(larger, url, loaded, FileFingerprint::of(bytes)); }),
             qt_error_string(ENOSPC));
    QCOMPARE(contentOf(url.toLocalFile()), bytes);
    // create fails with the same system message.
    QCOMPARE(messageOf([&] { ProjectFiles::create(larger, QUrl::fromLocalFile(folder)); }), qt_error_string(ENOSPC));
    // Neither failure left a temporary file behind.
    QCOMPARE(entriesOf(folder), QStringList({QStringLiteral("Plan.corvane"), QStringLiteral("filler")}));
}

void TestProjectFiles::save_killedAtRandomMoments_leavesWholeOldOrNewDocument()
{
    CORVANE_STRESS_ONLY();
    const QString folder = newFolder();
    const Project versionA = testing::projectVersion(u'A');
    const Project versionB = testing::projectVersion(u'B');
    const QUrl url = ProjectFiles::create(versionA, QUrl::fromLocalFile(folder));
    // A fixed seed makes the sleep lengths the same on every run.
    QRandomGenerator random(20240611);
    int saves = 0;
    // On a loaded machine an agent may be killed before its first save: go on (within a bound)
    // until some saves completed, so the check below proves the saves were interrupted for real.
    for (int kill = 0; kill < 30 || (saves == 0 && kill < 300); ++kill) {
        QProcess agent;
        agent.start(agentPath(), {QStringLiteral("save-loop"), url.toLocalFile()});
        QVERIFY(waitForLine(agent, "ready"));
        // However slow a save is on a busy machine, the first round sees one through.
        if (kill == 0) {
            QVERIFY(waitForLine(agent, "saved"));
            ++saves;
        }
        // The kill lands at a random point within 0.4 s, possibly in the middle of a write.
        QThread::usleep(random.bounded(400000));
        agent.kill();
        QVERIFY(agent.waitForFinished(60000));
        // Counts the saved lines the agent printed before it died.
        saves += int(agent.readAllStandardOutput().count("saved"));

        // After every kill the folder must hold exactly one project, equal to A or B, and produce
        // no issues.
        const ProjectScan scan = ProjectFiles::scan(QUrl::fromLocalFile(folder));
        QCOMPARE(scan.issues, QStringList());
        QCOMPARE(scan.projects.size(), 1);
        const Project &onDisk = scan.projects[0].project;
        QVERIFY2(onDisk == versionA || onDisk == versionB, qPrintable(onDisk.name));
    }
    QVERIFY2(saves > 0, "the agent never got to save");
    qInfo("%d saves completed between kills", saves);
}

void TestProjectFiles::save_syncsTheNewBytesBeforeTheyGetTheFileName()
{
    // After a power cut a file must hold the old content or the new, never an empty file: the new
    // bytes are synced before anything gives them a name. One real save, traced.
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        CORVANE_SKIP_WITHOUT("strace is not installed");
    const QString folder = newFolder();
    const QUrl url = ProjectFiles::create(makeProject(QStringLiteral("Plan")), QUrl::fromLocalFile(folder));
    const QString go = folder + QStringLiteral("/../go");
    writeFile(go, {});
    const QString log = folder + QStringLiteral("/../trace");
    QProcess traced;
    // -f also traces child processes, and -o writes the trace to a file in the numbered parent.
    // Only the open, write, sync, link and rename calls are recorded.
    traced.start(
        strace,
        {QStringLiteral("-f"), QStringLiteral("-o"), log, QStringLiteral("-e"),
         QStringLiteral("trace=openat,write,pwrite64,writev,fsync,fdatasync,link,linkat,rename,renameat,renameat2"),
         agentPath(), QStringLiteral("update"), url.toLocalFile(), QStringLiteral("Synced"), go});
    QVERIFY(traced.waitForFinished(120000));
    // A nonzero exit with no log means strace could not trace here, not that the save failed.
    if (traced.exitCode() != 0 && !QFile::exists(log))
        CORVANE_SKIP_WITHOUT("strace cannot trace here");
    // The agent prints waiting then ok; go already exists, so it goes straight on.
    QCOMPARE(QString::fromUtf8(traced.readAllStandardOutput()).trimmed(), QStringLiteral("waiting\nok"));

    // The file that receives the new bytes is the last one opened as a temporary file (unnamed,
    // or a hidden ".corvane-" name); its data must be synced after its last write.
    const auto fdIn = [](const QString &call) { return call.section(u'(', 1).section(u',', 0, 0).section(u')', 0, 0); };
    QString contentFd;
    QHash<QString, qsizetype> lastWrite;
    QHash<QString, qsizetype> lastSync;
    bool named = false;
    // One call per line. With -f each line starts with a process ID, which is removed by cutting
    // at the first space.
    const QList<QByteArray> lines = contentOf(log).split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString call = QString::fromUtf8(lines[i].mid(lines[i].indexOf(' ') + 1).trimmed());
        // An anonymous O_TMPFILE open or a newly created hidden .corvane- file counts as the
        // temporary file, and the last such open wins.
        if (call.startsWith(u"openat(") &&
            (call.contains(QStringLiteral("O_TMPFILE")) ||
             (call.contains(QStringLiteral("/.corvane-")) && call.contains(QStringLiteral("O_CREAT"))))) {
            // Its descriptor is the return value after "= ".
            contentFd = call.section(QStringLiteral("= "), -1).trimmed();
            continue;
        }
        if (call.startsWith(u"write(") || call.startsWith(u"pwrite64(") || call.startsWith(u"writev(")) {
            lastWrite[fdIn(call)] = i;
            continue;
        }
        if (call.startsWith(u"fsync(") || call.startsWith(u"fdatasync(")) {
            lastSync[fdIn(call)] = i;
            continue;
        }
        // Only link or rename calls that mention a project or temporary name can be the step that
        // names the new content.
        if (!call.contains(QStringLiteral("Plan.corvane")) && !call.contains(QStringLiteral(".corvane-")))
            continue;
        if (!call.startsWith(u"link") && !call.startsWith(u"rename"))
            continue;
        // The first call that gives the new content a name: a link of the unnamed file, or the
        // rename of a named temporary one.
        QVERIFY2(!contentFd.isEmpty(), qPrintable(call + QStringLiteral(" of no temporary file")));
        // A link through /proc/self/fd/N names an unnamed file. "/proc/self/fd/" is 14 characters,
        // so the number starts at fdAt + 14 and runs to the closing quote.
        const qsizetype fdAt = call.indexOf(QStringLiteral("/proc/self/fd/"));
        if (fdAt >= 0)
            QCOMPARE(call.mid(fdAt + 14).section(u'"', 0, 0), contentFd);
        QVERIFY2(lastWrite.contains(contentFd), qPrintable(call + QStringLiteral(" of a file never written")));
        // lastSync defaults to -1, so a descriptor never synced fails. Otherwise its last sync
        // line must come after its last write line.
        QVERIFY2(lastSync.value(contentFd, -1) > lastWrite.value(contentFd),
                 qPrintable(call + QStringLiteral(" without a sync after the last write of the new bytes")));
        named = true;
        break;
    }
    // On failure the whole trace is printed.
    QVERIFY2(named, qPrintable(QString::fromUtf8(contentOf(log))));
    // The traced save really went through.
    QCOMPARE(ProjectFiles::decode(contentOf(url.toLocalFile())).graph.tasks[0].title, QStringLiteral("Synced"));
}

void TestProjectFiles::trash_movesFileToTrashRememberingItsPlace()
{
    const QString folder = newFolder();
    const Project project = makeProject(QStringLiteral("Plan"));
    const QUrl url = ProjectFiles::create(project, QUrl::fromLocalFile(folder));
    const QByteArray bytes = contentOf(url.toLocalFile());

    ProjectFiles::trash(url, project, FileFingerprint::of(bytes));
    QCOMPARE(entriesOf(folder), QStringList());
    // With XDG_DATA_HOME set in initTestCase, this is home/.local/share/Trash inside m_root.
    const QString trash =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash");
    QVERIFY(trash.startsWith(m_root.path()));
    QCOMPARE(contentOf(trash + QStringLiteral("/files/Plan.corvane")), bytes);
    const QByteArray info = contentOf(trash + QStringLiteral("/info/Plan.corvane.trashinfo"));
    // The trash info records the original path percent-encoded with / kept, on a line of its own.
    const QByteArray pathLine = "\nPath=" + QUrl::toPercentEncoding(url.toLocalFile(), "/") + '\n';
    QVERIFY2(info.contains(pathLine), info.constData());
}

void TestProjectFiles::trash_isListedByTrashList()
{
    const QString trashList = QStandardPaths::findExecutable(QStringLiteral("trash-list"));
    if (trashList.isEmpty())
        CORVANE_SKIP_WITHOUT("trash-list (trash-cli) is not installed");
    const QString folder = newFolder(QStringLiteral("Listed Projects"));
    const Project project = makeProject(QStringLiteral("Listed"));
    const QUrl url = ProjectFiles::create(project, QUrl::fromLocalFile(folder));
    const QByteArray bytes = contentOf(url.toLocalFile());
    ProjectFiles::trash(url, project, FileFingerprint::of(bytes));

    QProcess list;
    list.start(trashList, {});
    QVERIFY(list.waitForFinished(60000));
    const QString listed = QString::fromUtf8(list.readAllStandardOutput());
    // trash-list prints each item's original path after a space, at the end of its line.
    QVERIFY2(listed.contains(u' ' + url.toLocalFile() + u'\n'), qPrintable(listed));
}

void TestProjectFiles::move_movesFileKeepingItsName()
{
    const QString folder = newFolder();
    const QString destination = newFolder(QStringLiteral("Destination"));
    const Project project = makeProject(QStringLiteral("Plan"));
    const QUrl url = ProjectFiles::create(project, QUrl::fromLocalFile(folder));
    const QByteArray bytes = contentOf(url.toLocalFile());

    // The file keeps its name in the destination, and the returned URL points there.
    QCOMPARE(ProjectFiles::move(url, project, QUrl::fromLocalFile(destination), FileFingerprint::of(bytes)),
             QUrl::fromLocalFile(destination + QStringLiteral("/Plan.corvane")));
    QCOMPARE(entriesOf(folder), QStringList());
    QCOMPARE(contentOf(destination + QStringLiteral("/Plan.corvane")), bytes);

    // Without known bytes the content is compared.
    const QUrl moved = QUrl::fromLocalFile(destination + QStringLiteral("/Plan.corvane"));
    // No fingerprint is given and the folder URL has a trailing slash, which move still accepts.
    QCOMPARE(ProjectFiles::move(moved, project, QUrl::fromLocalFile(folder + u'/')),
             QUrl::fromLocalFile(folder + QStringLiteral("/Plan.corvane")));
    QCOMPARE(contentOf(folder + QStringLiteral("/Plan.corvane")), bytes);
}

void TestProjectFiles::move_ontoTakenName_touchesNeitherFile_data()
{
    QTest::addColumn<QString>("taken");
    QTest::newRow("file of the same name") << QStringLiteral("file");
    QTest::newRow("dangling link of the same name") << QStringLiteral("link");
    QTest::newRow("folder of the same name") << QStringLiteral("folder");
    // Moving into the folder the file is already in meets the file itself as the taken name.
    QTest::newRow("same folder") << QStringLiteral("self");
}

void TestProjectFiles::move_ontoTakenName_touchesNeitherFile()
{
    QFETCH(QString, taken);
    const QString folder = newFolder();
    const QString destination = taken == u"self" ? folder : newFolder(QStringLiteral("Destination"));
    const Project project = makeProject(QStringLiteral("Plan"));
    const QUrl url = ProjectFiles::create(project, QUrl::fromLocalFile(folder));
    const QByteArray bytes = contentOf(url.toLocalFile());
    const QString target = destination + QStringLiteral("/Plan.corvane");
    const Project other = makeProject(QStringLiteral("Plan"));
    // For the link row the name is held by a dangling link; if the move followed it, nowhere would
    // appear, which the last check rules out.
    if (taken == u"file")
        put(destination, QStringLiteral("Plan.corvane"), other);
    else if (taken == u"link")
        makeLink(destination + QStringLiteral("/nowhere"), target);
    else if (taken == u"folder")
        QDir().mkpath(target);
    const QStringList destinationBefore = entriesOf(destination);
    // Compared before and after even where contentOf cannot read the target, because its marker
    // text stays the same too.
    const QByteArray targetBefore = contentOf(target);

    QCOMPARE(messageOf([&] {
                 ProjectFiles::move(url, project, QUrl::fromLocalFile(destination), FileFingerprint::of(bytes));
             }),
             nameTaken);
    QCOMPARE(contentOf(url.toLocalFile()), bytes);
    QCOMPARE(entriesOf(destination), destinationBefore);
    QCOMPARE(contentOf(target), targetBefore);
    QVERIFY(!QFile::exists(destination + QStringLiteral("/nowhere")));
}

void TestProjectFiles::move_acrossFilesystems_keepsFileWhole()
{
    const QString folder = newFolder();
    const QString destination = newFolder(QStringLiteral("Destination"));
    // A 4 MiB tmpfs over the destination puts it on another file system, where a plain rename
    // cannot move the file.
    const testing::TemporaryTmpfs otherDisk(destination, 4 * 1024 * 1024);
    if (!otherDisk.isMounted())
        CORVANE_SKIP_WITHOUT(qPrintable(QStringLiteral("Can’t mount a tmpfs here: ") + otherDisk.error()));
    const Project project = makeProject(QStringLiteral("Plan"), 500);
    const QUrl url = ProjectFiles::create(project, QUrl::fromLocalFile(folder));
    const QByteArray bytes = contentOf(url.toLocalFile());

    QCOMPARE(ProjectFiles::move(url, project, QUrl::fromLocalFile(destination), FileFingerprint::of(bytes)),
             QUrl::fromLocalFile(destination + QStringLiteral("/Plan.corvane")));
    QCOMPARE(entriesOf(folder), QStringList());
    // The copy at the destination matches the original byte for byte, and the source is gone.
    QCOMPARE(contentOf(destination + QStringLiteral("/Plan.corvane")), bytes);
}

// Runs the tests without a GUI application object; the moc include supplies the meta-object code
// for the Q_OBJECT class in this file.
QTEST_GUILESS_MAIN(TestProjectFiles)
#include "tst_projectfiles.moc"
