/*
 * Exercises a Workspace that watches a project folder kept in step by a sync engine. It covers
 * reloading outside changes, ignoring its own saves and temporary files, telling conflict copies
 * apart by name, and merging copies either at once or after the user's choices, with undo and
 * redo. It also covers the BaseVersions cache of earlier versions that merges are taken against
 * across runs, and a simulated two-device sync. Each test gets a fresh sandbox from init holding
 * projects Plan (4 tasks) and Other (2 tasks). start() builds a Workspace on it with a shared undo
 * stack, and cleanup tears them down in reverse order.
 */
#include "support/Sandbox.h"
#include "workspace/SyncedFolder.h"

#include <QDataStream>
#include <QSaveFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QUndoStack>

using namespace corvane;
using namespace corvane::testing;
using namespace Qt::StringLiterals;

namespace {

// Replaces a file the way sync engines do: a temporary file renamed over it.
void replaceOutside(const QString &path, const QByteArray &bytes)
{
    // QSaveFile writes a temporary file and renames it over the path on commit, so a watcher sees
    // the file replaced, not written in place. A failing QVERIFY here returns only from this
    // helper; the failure stays recorded for the test.
    QSaveFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    QVERIFY(file.commit());
}

// Takes the project by value, so the caller's version stays as it was and both can be compared
// later.
Project edited(Project project, const std::function<void(Graph &)> &edit)
{
    edit(project.graph);
    return project;
}

// With test mode on (initTestCase), GenericDataLocation points at a test-only folder, so this
// counts only what the tests' merges moved to the Trash.
QStringList trashedNames()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(data + u"/Trash/files"_s).entryList(QDir::Files);
}

// One device of a simulated pair: its own settings and folder, its app not watching (the test
// says when it looks), and the sync engine's last agreed state of the folder.
struct Device {
    QString name;
    QString folder;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<Workspace> store;

    // Each device gets its own folder and INI settings set to a custom location pointing at that
    // folder, so two Workspaces in one process see separate folders.
    Device(const QString &deviceName, const QString &scratch) : name(deviceName), folder(scratch + u"/folder"_s)
    {
        QDir().mkpath(folder);
        settings = std::make_unique<QSettings>(scratch + u"/settings.ini"_s, QSettings::IniFormat);
        settings->setValue(FolderPreferences::locationKey, u"custom"_s);
        settings->setValue(FolderPreferences::customPathKey, folder);
    }
    // Resetting first destroys the previous Workspace before the new one reads the folder, which
    // is how the tests model a restart. A watch delay of 0 makes a device react at once when it
    // looks.
    void start()
    {
        store.reset();
        store = std::make_unique<Workspace>(FolderPreferences(settings.get()));
        store->setWatchDelay(0);
    }
    // Indexes with indexOf's result directly, so callers use it only for a project the device
    // holds.
    const Project &project(const QUuid &id) const { return store->library().projects[store->library().indexOf(id)]; }
    QMap<QString, QByteArray> files() const { return folderContents(folder); }
};

// What a sync engine does between two folders: a change on one side is copied to the other; a
// file changed on both sides differently stays the winner's on both, and the loser's version is
// kept beside it as a conflict copy named after the device that made it. Returns whether anything
// moved.
// `between` runs after each file the engine moved or set aside, `lastFirst` reverses the order.
bool syncFolders(Device &a, Device &b, QMap<QString, QByteArray> &agreed, const QString &winner, int &round,
                 bool lastFirst, const std::function<void()> &between)
{
    // Both folders are read once before anything moves. Files that the apps write during `between`
    // callbacks are therefore handled in the next pass.
    const QMap<QString, QByteArray> filesA = a.files();
    const QMap<QString, QByteArray> filesB = b.files();
    // The agreed state's names join the union, so a file gone from both folders is also dropped
    // from the agreement.
    QSet<QString> names;
    for (const QMap<QString, QByteArray> *files :
         {&filesA, &filesB, const_cast<const QMap<QString, QByteArray> *>(&agreed)}) {
        for (auto it = files->cbegin(); it != files->cend(); ++it)
            names.insert(it.key());
    }
    // An empty optional stands for a deletion on that device.
    auto put = [](Device &device, const QString &name, const std::optional<QByteArray> &bytes) {
        const QString path = device.folder + u'/' + name;
        if (bytes)
            replaceOutside(path, *bytes);
        else
            QFile::remove(path);
    };
    // Sorting makes the pass order fixed. Plan.corvane sorts before Plan.sync-conflict-…, so
    // lastFirst handles a conflict copy before the project file.
    QStringList ordered(names.cbegin(), names.cend());
    std::sort(ordered.begin(), ordered.end());
    if (lastFirst)
        std::reverse(ordered.begin(), ordered.end());
    bool moved = false;
    for (const QString &name : std::as_const(ordered)) {
        const auto onA = filesA.contains(name) ? std::optional(filesA.value(name)) : std::nullopt;
        const auto onB = filesB.contains(name) ? std::optional(filesB.value(name)) : std::nullopt;
        const auto before = agreed.contains(name) ? std::optional(agreed.value(name)) : std::nullopt;
        // Equal on both sides (or absent on both), nothing moves and the agreement just follows.
        if (onA == onB) {
            if (onA)
                agreed.insert(name, *onA);
            else
                agreed.remove(name);
            continue;
        }
        moved = true;
        std::optional<QByteArray> result;
        // Only the side that differs from the last agreed bytes changed, so its version wins. For
        // example, A still holding the agreed bytes and B holding new ones copies B's file to A.
        if (onA == before) {
            result = onB;
        } else if (onB == before) {
            result = onA;
        } else if (!onA || !onB) {
            result = onA ? onA : onB; // a change wins over a deletion
        } else {
            // Changed on both sides: the loser's version goes aside on the loser's device.
            Device &loser = winner == a.name ? b : a;
            result = winner == a.name ? onA : onB;
            // The round counter, zero-padded to two digits, ends the time field, and the loser's
            // name repeated seven times forms a seven-character device id. For example, round 3
            // with loser B ends in 03-BBBBBBB.corvane, a name SyncNames::conflictOriginal accepts.
            const QString copy = QFileInfo(name).completeBaseName() +
                                 u".sync-conflict-20261217-1425%1-%2.corvane"_s.arg(++round, 2, 10, QChar(u'0'))
                                     .arg(loser.name.repeated(7));
            // On failure the test is marked failed and the pass stops; the caller checks
            // QTest::currentTestFailed.
            if (!QFile::rename(loser.folder + u'/' + name, loser.folder + u'/' + copy)) {
                QTest::qFail("the conflict copy could not be made", __FILE__, __LINE__);
                return false;
            }
            // Lets the apps see the copy before the winner's file arrives, as a sync engine may
            // show them.
            between();
        }
        // Only the sides whose content differs from the result are touched, so an unchanged file
        // is never rewritten.
        if (onA != result)
            put(a, name, result);
        if (onB != result)
            put(b, name, result);
        if (result)
            agreed.insert(name, *result);
        else
            agreed.remove(name);
        // Runs once for every name that moved, after both sides and the agreement are updated.
        between();
    }
    return moved;
}

// When the apps of a simulated pair look at their folders while the engine works.
enum { afterTheEngine, afterEachFile, afterEachFileLastFirst };

// Within the two seconds a change must take to show.
constexpr int reloadTimeout = 2000;

} // namespace

class SyncedFolderTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Redirects standard locations such as the Trash and the cache to test folders for the whole
    // run.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init();
    void cleanup();

    void conflictOriginal_data();
    void conflictOriginal();
    void temporaryNames_data();
    void temporaryNames();

    void outsideChange_reloadsWithinTwoSeconds();
    void outsideChange_usesUpOnlyThatProjectsSteps();
    void ownSave_triggersNoReload();
    void newAndRemovedFiles_appearAndGo();
    void temporaryFiles_neverListedOrReported();
    void conflictCopy_withoutConflict_mergesAsOneStep();
    void conflictCopy_thisDevicesVersionSetAside();
    void conflictCopy_withConflict_waitsForTheUser();
    void conflictCopy_otherDevicesSideKept_undoBringsOursBack();
    void conflictCopy_later_leavesBothFiles();
    void conflictCopy_baseSurvivesARestart();
    void conflictCopy_ofAnUnknownProject_isListed();
    void conflictCopy_laterThenRestart_mergesAgainstTheSharedBase();
    void conflictCopy_ownSavesBeforeARestart_neverTakenForTheBase();
    void baseVersions_keptVersion_notWrittenAgain();
    void baseVersions_largeProject_readBackInALaterRun();
    void baseVersions_cacheNotWritable_keepsVersionsInMemory();
    void baseVersions_whatWeWrote_notABase();
    void baseVersions_brokenOrEarlierCache_data();
    void baseVersions_brokenOrEarlierCache();
    void twoDevices_noEditLost_data();
    void twoDevices_noEditLost();

private:
    std::unique_ptr<Sandbox> m_sandbox;
    std::unique_ptr<Workspace> m_workspace;
    // Owned here and lent to each Workspace by start(), so its steps outlive a restarted
    // Workspace.
    std::unique_ptr<QUndoStack> m_undo;
    QString m_folder;
    Project m_plan;
    Project m_other;
    QString m_planPath;

    // Reassigning builds the new Workspace before the old one is destroyed. Tests that restart
    // therefore reset m_workspace first. The 100 ms watch delay is why the waits below run longer
    // than that.
    Workspace &start()
    {
        m_workspace = std::make_unique<Workspace>(m_sandbox->preferences());
        m_workspace->setWatchDelay(100);
        m_workspace->setUndo(m_undo.get());
        return *m_workspace;
    }
    // Selects Plan first because updateTask acts on the selected project. A failing QCOMPARE
    // returns only from this helper.
    void workspaceEdit(TaskID task, const QString &title)
    {
        m_workspace->selectProject(m_plan.id);
        m_workspace->updateTask(task, u"Edit Task"_s, [&](TaskItem &t) { t.title = title; });
        QCOMPARE(m_workspace->error(), std::nullopt);
    }
    // Reads the Workspace's current copy of a project; the id must be one the library holds.
    const Project &held(const QUuid &id) const
    {
        return m_workspace->library().projects[m_workspace->library().indexOf(id)];
    }
    // The default suffix makes a conflict copy of Plan in one sync engine's naming; other suffixes
    // give other engines' forms.
    QString copyPath(const QString &suffix = u".sync-conflict-20261217-142530-ABCDEFG"_s) const
    {
        return m_folder + u"/Plan"_s + suffix + u".corvane"_s;
    }
};

// Every test starts from a new sandbox with Plan and Other already on disk; m_planPath is the
// local path of Plan's file.
void SyncedFolderTest::init()
{
    m_sandbox = std::make_unique<Sandbox>();
    m_folder = m_sandbox->documentsFolder();
    m_plan = makeProject(u"Plan"_s, 4);
    m_other = makeProject(u"Other"_s, 2);
    m_planPath = writeProject(m_folder, m_plan).toLocalFile();
    writeProject(m_folder, m_other);
    m_undo = std::make_unique<QUndoStack>();
}

// The Workspace goes first since it holds the undo stack it was lent; the sandbox goes last so its
// folders outlive both.
void SyncedFolderTest::cleanup()
{
    m_workspace.reset();
    m_undo.reset();
    m_sandbox.reset();
}

// Each row pairs a file name with the project file it is a conflict copy of, or an empty string
// when it is none.
void SyncedFolderTest::conflictOriginal_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("original");

    QTest::newRow("Syncthing") << u"Plan.sync-conflict-20261217-142530-ABCDEFG.corvane"_s << u"Plan.corvane"_s;
    QTest::newRow("Syncthing, dots in the name")
        << u"v1.2 plan.sync-conflict-20261217-142530-7QXZ2KD.corvane"_s << u"v1.2 plan.corvane"_s;
    QTest::newRow("Nextcloud") << u"Plan (conflicted copy 2026-12-17 142530).corvane"_s << u"Plan.corvane"_s;
    QTest::newRow("Dropbox") << u"Plan (Jane’s conflicted copy 2026-12-17).corvane"_s << u"Plan.corvane"_s;
    QTest::newRow("Dropbox, second of the day")
        << u"Plan (Jane's MacBook's conflicted copy 2026-12-17 (1)).corvane"_s << u"Plan.corvane"_s;
    // The extension's case is kept in the original's name.
    QTest::newRow("upper-case extension")
        << u"Plan.sync-conflict-20261217-142530-ABCDEFG.CORVANE"_s << u"Plan.CORVANE"_s;
    QTest::newRow("a plain project") << u"Plan.corvane"_s << QString();
    QTest::newRow("a project named like one") << u"Plan (conflicted copy).corvane"_s << QString();
    // A device id shorter than seven characters does not count as a conflict copy.
    QTest::newRow("device id too short") << u"Plan.sync-conflict-20261217-142530-ABC.corvane"_s << QString();
    QTest::newRow("another extension") << u"Plan.sync-conflict-20261217-142530-ABCDEFG.json"_s << QString();
}

void SyncedFolderTest::conflictOriginal()
{
    QFETCH(QString, name);
    QFETCH(QString, original);
    // value_or turns "not a conflict copy" into the empty string the rows use.
    QCOMPARE(SyncNames::conflictOriginal(name).value_or(QString()), original);
}

void SyncedFolderTest::temporaryNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("temporary");

    QTest::newRow("Syncthing") << u".syncthing.Plan.corvane.tmp"_s << true;
    QTest::newRow("tilde tmp") << u"Plan.corvane.~tmp"_s << true;
    QTest::newRow("office lock") << u".~lock.Plan.corvane#"_s << true;
    QTest::newRow("Nextcloud part") << u"Plan.corvane.part"_s << true;
    QTest::newRow("ours") << u".corvane-a1b2c3d4e5f6"_s << true;
    QTest::newRow("a project") << u"Plan.corvane"_s << false;
    // A leading dot alone does not make a name temporary.
    QTest::newRow("a hidden project") << u".Plan.corvane"_s << false;
}

void SyncedFolderTest::temporaryNames()
{
    QFETCH(QString, name);
    QFETCH(bool, temporary);
    QCOMPARE(SyncNames::isTemporary(name), temporary);
}

void SyncedFolderTest::outsideChange_reloadsWithinTwoSeconds()
{
    // Plan's tasks 1..4 lie at indexes 0..3, so toggle(2) below flips tasks[1].
    Workspace &workspace = start();
    const Project theirs = edited(m_plan, [](Graph &g) { g.tasks[0].title = u"From the laptop"_s; });
    replaceOutside(m_planPath, ProjectFiles::encode(theirs));
    QTRY_VERIFY_WITH_TIMEOUT(held(m_plan.id) == theirs, reloadTimeout);

    // An edit after the reload works on the new version.
    workspace.selectProject(m_plan.id);
    // The saved file keeps the reloaded title, so the edit started from the version read from
    // outside.
    workspace.toggle(2);
    QCOMPARE(workspace.error(), std::nullopt);
    QVERIFY(ProjectFiles::decode(readBytes(m_planPath)).graph.tasks[1].done);
    QCOMPARE(ProjectFiles::decode(readBytes(m_planPath)).graph.tasks[0].title, u"From the laptop"_s);
}

// Other's step and two Plan steps are on the stack, the last Plan step undone and waiting for
// redo, giving a count of 3.
void SyncedFolderTest::outsideChange_usesUpOnlyThatProjectsSteps()
{
    Workspace &workspace = start();
    workspace.selectProject(m_other.id);
    workspace.toggle(1);
    workspace.selectProject(m_plan.id);
    workspace.toggle(1);
    workspace.toggle(2);
    workspace.undo()->undo(); // one step of Plan waits for redo
    QCOMPARE(m_undo->count(), 3);

    const Project theirs = edited(held(m_plan.id), [](Graph &g) { g.tasks[3].title = u"Outside"_s; });
    replaceOutside(m_planPath, ProjectFiles::encode(theirs));
    QTRY_VERIFY_WITH_TIMEOUT(held(m_plan.id) == theirs, reloadTimeout);

    // The reload dropped both of Plan's steps, the redo one too, and kept Other's. Undoing it then
    // changes only Other.
    QCOMPARE(m_undo->count(), 1);
    QCOMPARE(m_undo->index(), 1);
    QCOMPARE(m_undo->undoText(), u"Change Task Status"_s);
    QVERIFY(!m_undo->canRedo());
    m_undo->undo();
    QCOMPARE(workspace.error(), std::nullopt);
    QVERIFY(!held(m_other.id).graph.tasks[0].done);
    QCOMPARE(held(m_plan.id), theirs);
}

// Two toggles save twice and emit two changes. Waiting well past the watch delay shows the
// Workspace's own writes cause no reload and keep both undo steps.
void SyncedFolderTest::ownSave_triggersNoReload()
{
    Workspace &workspace = start();
    workspace.selectProject(m_plan.id);
    QSignalSpy changes(&workspace, &Workspace::changed);
    workspace.toggle(1);
    workspace.toggle(2);
    QCOMPARE(changes.size(), 2);
    QTest::qWait(600);
    QCOMPARE(changes.size(), 2);
    QCOMPARE(m_undo->count(), 2);
}

void SyncedFolderTest::newAndRemovedFiles_appearAndGo()
{
    Workspace &workspace = start();
    const Project added = makeProject(u"Added"_s, 1);
    writeProject(m_folder, added);
    // Waiting for the new project shows the watcher has scanned the folder.
    QTRY_VERIFY_WITH_TIMEOUT(workspace.library().indexOf(added.id) >= 0, reloadTimeout);
    QCOMPARE(workspace.library().projects.size(), 3);
    // Added sorts before Other and Plan by file name.
    QCOMPARE(workspace.library().projects[0].name, u"Added"_s); // in file-name order

    QVERIFY(QFile::remove(m_planPath));
    QTRY_VERIFY_WITH_TIMEOUT(workspace.library().indexOf(m_plan.id) < 0, reloadTimeout);
    QCOMPARE(workspace.fileURL(m_plan.id), QUrl());
    // A removed file simply leaves the library and raises no issue.
    QVERIFY(workspace.issues().isEmpty());
}

void SyncedFolderTest::temporaryFiles_neverListedOrReported()
{
    Workspace &workspace = start();
    const QByteArray bytes = ProjectFiles::encode(makeProject(u"Half"_s, 1));
    // Partly written bytes stand in for files a sync engine is still writing; none of them decodes
    // as a project.
    writeBytes(m_folder + u"/.syncthing.Plan.corvane.tmp"_s, bytes.left(10));
    writeBytes(m_folder + u"/.~lock.Plan.corvane#"_s, "lock");
    writeBytes(m_folder + u"/Plan.corvane.~tmp"_s, bytes.left(5));
    // The sync engine's own half-written file under a project's extension.
    writeBytes(m_folder + u"/.syncthing.Half.corvane"_s, bytes.left(5));
    const Project added = makeProject(u"Added"_s, 1);
    writeProject(m_folder, added);
    // Once Added appears, the folder has been scanned with all temporary files present. Three
    // projects means Plan, Other and Added only.
    QTRY_VERIFY_WITH_TIMEOUT(workspace.library().indexOf(added.id) >= 0, reloadTimeout);
    QCOMPARE(workspace.library().projects.size(), 3);
    QCOMPARE(workspace.issues(), QStringList());

    // A full rescan must reach the same result as the watcher.
    workspace.refresh();
    QCOMPARE(workspace.library().projects.size(), 3);
    QCOMPARE(workspace.issues(), QStringList());
}

// This device changed task 1 and the copy changed task 3 and added a task, so no task changed on
// both sides and the merge needs no answer.
void SyncedFolderTest::conflictCopy_withoutConflict_mergesAsOneStep()
{
    Workspace &workspace = start();
    workspace.selectProject(m_plan.id);
    workspace.updateTask(1, u"Edit Task"_s, [](TaskItem &t) { t.title = u"Here"_s; });
    const Project here = held(m_plan.id);

    // The other device changed another task and its version came back as a conflict copy.
    const Project there = edited(m_plan, [](Graph &g) {
        g.tasks[2].title = u"There"_s;
        g.add(u"Added there"_s);
    });
    writeBytes(copyPath(), ProjectFiles::encode(there));
    // The copy disappearing marks the merge done; one Trash entry shows where it went.
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(copyPath()), reloadTimeout);

    const Project merged = held(m_plan.id);
    QCOMPARE(merged.graph.tasks[0].title, u"Here"_s);
    QCOMPARE(merged.graph.tasks[2].title, u"There"_s);
    // Four original tasks plus the one added on the other device.
    QCOMPARE(merged.graph.tasks.size(), 5);
    QCOMPARE(ProjectFiles::decode(readBytes(m_planPath)), merged);
    QCOMPARE(workspace.library().projects.size(), 2);
    QCOMPARE(workspace.issues(), QStringList());
    QVERIFY(workspace.pendingMerges().isEmpty());
    QCOMPARE(m_undo->undoText(), u"Merge Changes from Another Device"_s);
    QCOMPARE(trashedNames().size(), 1);

    // Undo brings the copy back and leaves it waiting; it is not merged again by itself.
    m_undo->undo();
    QCOMPARE(held(m_plan.id), here);
    QVERIFY(QFile::exists(copyPath()));
    QCOMPARE(ProjectFiles::decode(readBytes(copyPath())), there);
    QTest::qWait(500);
    QCOMPARE(held(m_plan.id), here);
    QVERIFY(QFile::exists(copyPath()));
    QCOMPARE(workspace.library().projects.size(), 2);
    QCOMPARE(workspace.issues(), QStringList());
    QVERIFY(workspace.pendingMerge(m_plan.id));
    QVERIFY(workspace.pendingMerge(m_plan.id)->deferred);

    // Redo merges again.
    m_undo->redo();
    QCOMPARE(held(m_plan.id), merged);
    QVERIFY(!QFile::exists(copyPath()));
    QVERIFY(workspace.pendingMerges().isEmpty());
}

// Renaming our file to the copy's name and writing the other device's version in its place leaves
// the copy holding this device's edit.
void SyncedFolderTest::conflictCopy_thisDevicesVersionSetAside()
{
    // Both sides edited; the sync engine kept the other device's file and renamed ours.
    Workspace &workspace = start();
    workspace.selectProject(m_plan.id);
    workspace.updateTask(1, u"Edit Task"_s, [](TaskItem &t) { t.title = u"Here"_s; });
    const Project here = held(m_plan.id);
    const Project there = edited(m_plan, [](Graph &g) { g.tasks[3].title = u"There"_s; });

    QVERIFY(QFile::rename(m_planPath, copyPath()));
    writeBytes(m_planPath, ProjectFiles::encode(there));
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(copyPath()), reloadTimeout);

    const Project merged = held(m_plan.id);
    QCOMPARE(merged.graph.tasks[0].title, u"Here"_s);
    QCOMPARE(merged.graph.tasks[3].title, u"There"_s);
    QCOMPARE(ProjectFiles::decode(readBytes(m_planPath)), merged);
    QCOMPARE(workspace.issues(), QStringList());
}

// Both devices changed task 1's title, which makes the one conflict. The note on task 2 changed
// only there and is not a conflict.
void SyncedFolderTest::conflictCopy_withConflict_waitsForTheUser()
{
    Workspace &workspace = start();
    workspace.selectProject(m_plan.id);
    workspace.updateTask(1, u"Edit Task"_s, [](TaskItem &t) { t.title = u"Here"_s; });
    const Project there = edited(m_plan, [](Graph &g) {
        g.tasks[0].title = u"There"_s;
        g.tasks[1].note = u"A note from there"_s;
    });
    writeBytes(copyPath(), ProjectFiles::encode(there));
    QTRY_VERIFY_WITH_TIMEOUT(workspace.pendingMerge(m_plan.id), reloadTimeout);

    const PendingMerge &pending = *workspace.pendingMerge(m_plan.id);
    QVERIFY(!pending.deferred);
    // The copy came in from outside, so it is not this device's version.
    QVERIFY(!pending.copyIsThisDevice);
    QCOMPARE(pending.merge.conflicts.size(), 1);
    QCOMPARE(pending.merge.conflicts[0].id, 1);
    QCOMPARE(pending.merge.conflicts[0].ours.title, u"Here"_s);
    QCOMPARE(pending.merge.conflicts[0].theirs.title, u"There"_s);
    // Nothing is written until the user decides; the copy is not listed.
    QCOMPARE(held(m_plan.id).graph.tasks[0].title, u"Here"_s);
    QVERIFY(QFile::exists(copyPath()));
    QCOMPARE(workspace.library().projects.size(), 2);
    QCOMPARE(workspace.issues(), QStringList());

    // Choosing theirs for task 1 takes the copy's title; the note from there comes with the merge
    // as well.
    QVERIFY(workspace.completeMerge(m_plan.id, {{1, MergeSide::theirs}}));
    const Project merged = held(m_plan.id);
    QCOMPARE(merged.graph.tasks[0].title, u"There"_s);
    QCOMPARE(merged.graph.tasks[1].note, std::optional(u"A note from there"_s));
    QCOMPARE(ProjectFiles::decode(readBytes(m_planPath)), merged);
    QVERIFY(!QFile::exists(copyPath()));
    QVERIFY(workspace.pendingMerges().isEmpty());
    QCOMPARE(m_undo->undoText(), u"Merge Changes from Another Device"_s);
}

void SyncedFolderTest::conflictCopy_otherDevicesSideKept_undoBringsOursBack()
{
    // Both edited task 1; the engine kept the other device's file and set ours aside. Keeping the
    // other device's title leaves the file as it is, but our version goes only to the Trash.
    Workspace &workspace = start();
    workspace.selectProject(m_plan.id);
    workspace.updateTask(1, u"Edit Task"_s, [](TaskItem &t) { t.title = u"Here"_s; });
    // Holds this device's saved version, which undo must later bring back into the copy.
    const QByteArray ours = readBytes(m_planPath);
    const QByteArray theirs = ProjectFiles::encode(edited(m_plan, [](Graph &g) {
        g.tasks[0].title = u"There"_s;
        g.tasks[1].note = u"A note from there"_s;
    }));
    QVERIFY(QFile::rename(m_planPath, copyPath()));
    writeBytes(m_planPath, theirs);
    QTRY_VERIFY_WITH_TIMEOUT(workspace.pendingMerge(m_plan.id), reloadTimeout);
    QVERIFY(workspace.pendingMerge(m_plan.id)->copyIsThisDevice);
    QCOMPARE(workspace.pendingMerge(m_plan.id)->merge.conflicts.size(), 1);

    // Here the project file holds the other device's version, and choosing ours keeps it. The file
    // stays byte for byte as written, and only the copy goes away.
    QVERIFY(workspace.completeMerge(m_plan.id, {{1, MergeSide::ours}}));
    QCOMPARE(readBytes(m_planPath), theirs);
    QVERIFY(!QFile::exists(copyPath()));
    QVERIFY(workspace.pendingMerges().isEmpty());
    QCOMPARE(m_undo->undoText(), u"Merge Changes from Another Device"_s);

    m_undo->undo();
    // The copy returns with exactly this device's bytes, and the merge waits again as deferred.
    QCOMPARE(readBytes(copyPath()), ours);
    QCOMPARE(readBytes(m_planPath), theirs);
    QVERIFY(workspace.pendingMerge(m_plan.id));
    QVERIFY(workspace.pendingMerge(m_plan.id)->deferred);

    m_undo->redo();
    QVERIFY(!QFile::exists(copyPath()));
    QCOMPARE(readBytes(m_planPath), theirs);
    QVERIFY(workspace.pendingMerges().isEmpty());
    QCOMPARE(workspace.issues(), QStringList());
}

void SyncedFolderTest::conflictCopy_later_leavesBothFiles()
{
    Workspace &workspace = start();
    workspace.selectProject(m_plan.id);
    workspace.updateTask(1, u"Edit Task"_s, [](TaskItem &t) { t.title = u"Here"_s; });
    const QByteArray copyBytes = ProjectFiles::encode(edited(m_plan, [](Graph &g) { g.tasks[0].title = u"There"_s; }));
    // A conflict copy in a second engine's naming, recognised just the same.
    writeBytes(copyPath(u" (conflicted copy 2026-12-17 142530)"_s), copyBytes);
    QTRY_VERIFY_WITH_TIMEOUT(workspace.pendingMerge(m_plan.id), reloadTimeout);
    const QByteArray fileBytes = readBytes(m_planPath);

    QSignalSpy changes(&workspace, &Workspace::changed);
    // Deferring emits one change and writes nothing. A refresh keeps the merge pending and
    // deferred, and both files stay as they were.
    workspace.deferMerge(m_plan.id);
    QCOMPARE(changes.size(), 1);
    QVERIFY(workspace.pendingMerge(m_plan.id)->deferred);
    workspace.refresh();
    QVERIFY(workspace.pendingMerge(m_plan.id));
    QVERIFY(workspace.pendingMerge(m_plan.id)->deferred);
    QCOMPARE(readBytes(m_planPath), fileBytes);
    QCOMPARE(readBytes(copyPath(u" (conflicted copy 2026-12-17 142530)"_s)), copyBytes);

    // Edits of the project go on meanwhile; the merge follows them.
    workspace.toggle(3);
    // With no choices given, task 1 keeps this device's title. The toggle of task 3 made meanwhile
    // survives the merge.
    QVERIFY(workspace.completeMerge(m_plan.id, {}));
    QCOMPARE(held(m_plan.id).graph.tasks[0].title, u"Here"_s);
    QVERIFY(held(m_plan.id).graph.tasks[2].done);
    QVERIFY(!QFile::exists(copyPath(u" (conflicted copy 2026-12-17 142530)"_s)));
}

void SyncedFolderTest::conflictCopy_baseSurvivesARestart()
{
    // This first run records Plan's starting version as a base before the app closes.
    start(); // reads the version both devices start from
    m_workspace.reset();

    // This device edits task 1 (app closed meanwhile), the other one task 2.
    const Project here = edited(m_plan, [](Graph &g) { g.tasks[0].title = u"Here"_s; });
    const Project there = edited(m_plan, [](Graph &g) { g.tasks[1].title = u"There"_s; });
    replaceOutside(m_planPath, ProjectFiles::encode(here));
    writeBytes(copyPath(), ProjectFiles::encode(there));

    // Without the remembered base both titles would be conflicts.
    Workspace &workspace = start();
    QVERIFY(workspace.pendingMerges().isEmpty());
    QCOMPARE(held(m_plan.id).graph.tasks[0].title, u"Here"_s);
    QCOMPARE(held(m_plan.id).graph.tasks[1].title, u"There"_s);
    QVERIFY(!QFile::exists(copyPath()));
}

void SyncedFolderTest::conflictCopy_ofAnUnknownProject_isListed()
{
    Workspace &workspace = start();
    const Project stray = makeProject(u"Stray"_s, 1);
    writeBytes(m_folder + u"/Stray.sync-conflict-20261217-142530-ABCDEFG.corvane"_s, ProjectFiles::encode(stray));
    // With no Stray project to merge into, the copy is listed as a project in its own right.
    QTRY_VERIFY_WITH_TIMEOUT(workspace.library().indexOf(stray.id) >= 0, reloadTimeout);
    QVERIFY(workspace.pendingMerges().isEmpty());
    QCOMPARE(workspace.issues(), QStringList());
}

// This device changes tasks 1 and 2, the other tasks 2 and 3, so only task 2 conflicts.
void SyncedFolderTest::conflictCopy_laterThenRestart_mergesAgainstTheSharedBase()
{
    Workspace &workspace = start();
    workspace.selectProject(m_plan.id);
    workspace.updateTask(1, u"Edit Task"_s, [](TaskItem &t) { t.title = u"Here"_s; });
    workspace.updateTask(2, u"Edit Task"_s, [](TaskItem &t) { t.title = u"Here too"_s; });
    const Project here = held(m_plan.id);

    // The engine kept the other device's file and set ours aside; the user answers "Later".
    const Project there = edited(m_plan, [](Graph &g) {
        g.tasks[1].title = u"There"_s;
        g.tasks[2].title = u"There"_s;
    });
    QVERIFY(QFile::rename(m_planPath, copyPath()));
    replaceOutside(m_planPath, ProjectFiles::encode(there));
    QTRY_VERIFY_WITH_TIMEOUT(workspace.pendingMerge(m_plan.id), reloadTimeout);
    workspace.deferMerge(m_plan.id);

    // The other device goes on; the file it sends lies beside the copy, so it is one side of the
    // conflict and never what the copy is merged against, even after a restart.
    const Project thereLater = edited(there, [](Graph &g) { g.tasks[3].title = u"There later"_s; });
    replaceOutside(m_planPath, ProjectFiles::encode(thereLater));
    QTRY_VERIFY_WITH_TIMEOUT(held(m_plan.id) == thereLater, reloadTimeout);
    m_workspace.reset();
    Workspace &restarted = start();
    QVERIFY(restarted.pendingMerge(m_plan.id));
    // Choosing theirs for task 2 takes "Here too" from the copy, which holds this device's version
    // here. Task 4 comes from the later file the other device sent.
    QVERIFY(restarted.completeMerge(m_plan.id, {{2, MergeSide::theirs}}));

    const Project merged = held(m_plan.id);
    QCOMPARE(merged.graph.tasks[0].title, u"Here"_s);
    QCOMPARE(merged.graph.tasks[1].title, u"Here too"_s);
    QCOMPARE(merged.graph.tasks[2].title, u"There"_s);
    QCOMPARE(merged.graph.tasks[3].title, u"There later"_s);
    QCOMPARE(ProjectFiles::decode(readBytes(m_planPath)), merged);
    QVERIFY(!QFile::exists(copyPath()));
}

void SyncedFolderTest::conflictCopy_ownSavesBeforeARestart_neverTakenForTheBase()
{
    // Both devices start from the same version; this one edits task 1, restarts (a command
    // line run is one each time) and edits task 2.
    start();
    // Each run saves Plan, so the second run's first read already holds task 1's new title.
    workspaceEdit(1, u"Here"_s);
    m_workspace.reset();
    start();
    workspaceEdit(2, u"Here too"_s);

    // The other device's file wins; ours comes back as a conflict copy.
    const Project there = edited(m_plan, [](Graph &g) { g.tasks[3].title = u"There"_s; });
    QVERIFY(QFile::rename(m_planPath, copyPath()));
    replaceOutside(m_planPath, ProjectFiles::encode(there));
    // With the original as ancestor no task changed on both sides, so the copy merges by itself
    // and disappears.
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(copyPath()), reloadTimeout);

    // Taking the restarted app's first read for the ancestor would hand task 1 back to the
    // other side's old title.
    const Project merged = held(m_plan.id);
    QCOMPARE(merged.graph.tasks[0].title, u"Here"_s);
    QCOMPARE(merged.graph.tasks[1].title, u"Here too"_s);
    QCOMPARE(merged.graph.tasks[3].title, u"There"_s);
}

// One record leaves exactly one file in the cache folder for the project.
void SyncedFolderTest::baseVersions_keptVersion_notWrittenAgain()
{
    const QString cache = m_sandbox->path(u"bases"_s);
    const QByteArray bytes = ProjectFiles::encode(m_plan);
    BaseVersions(cache).record(m_plan.id, bytes, FileFingerprint::of(bytes));
    const QStringList files = QDir(cache).entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    const FileStatus before = FileSystem::statNoFollow(cache + u'/' + files.first());

    // A later run reads the same version: the cache stays as it is.
    BaseVersions later(cache);
    later.record(m_plan.id, bytes, FileFingerprint::of(bytes));
    // The file's status is unchanged, so recording the same bytes in a new run did not rewrite it.
    QVERIFY(FileSystem::statNoFollow(cache + u'/' + files.first()).isSameVersion(before));
    QCOMPARE(later.versions(m_plan.id), QList<Project>{m_plan});

    // A newer one goes first; the older stays as a base.
    const Project newer = edited(m_plan, [](Graph &g) { g.tasks[0].title = u"Newer"_s; });
    const QByteArray newerBytes = ProjectFiles::encode(newer);
    later.record(m_plan.id, newerBytes, FileFingerprint::of(newerBytes));
    // Versions read back newest first, and a fresh instance sees both from disk.
    QCOMPARE(BaseVersions(cache).versions(m_plan.id), (QList<Project>{newer, m_plan}));
}

// BaseVersions::kept versions are recorded, each padded by 20 MiB of spaces. prepend builds the
// expected newest-first list.
void SyncedFolderTest::baseVersions_largeProject_readBackInALaterRun()
{
    // Four versions of a project of 20 MB (the space after a document is still the document):
    // more than a cache of one small project, all of it a later run's bases.
    const QString cache = m_sandbox->path(u"bases"_s);
    const QByteArray padding(20 * 1024 * 1024, ' ');
    QList<Project> versions;
    {
        BaseVersions first(cache);
        for (int i = 0; i < int(BaseVersions::kept); ++i) {
            const Project version =
                edited(m_plan, [i](Graph &g) { g.tasks[0].title = QStringLiteral("Version %1").arg(i); });
            const QByteArray bytes = ProjectFiles::encode(version) + padding;
            first.record(m_plan.id, bytes, FileFingerprint::of(bytes));
            versions.prepend(version);
        }
    }
    // A new instance reads every recorded version from disk.
    QCOMPARE(BaseVersions(cache).versions(m_plan.id), versions);
}

void SyncedFolderTest::baseVersions_cacheNotWritable_keepsVersionsInMemory()
{
    // A file where the cache's folder should be: the versions have nowhere to go but memory.
    const QString cache = m_sandbox->path(u"bases"_s);
    // Creating a file at the cache path keeps BaseVersions from making a folder there.
    QFile blocker(cache);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    BaseVersions versions(cache);
    const QByteArray bytes = ProjectFiles::encode(m_plan);
    versions.record(m_plan.id, bytes, FileFingerprint::of(bytes));
    // The version still reads back from the same instance.
    QCOMPARE(versions.versions(m_plan.id), QList<Project>{m_plan});
}

// wrote marks bytes this device saved. A later run reading those bytes does not take them for a
// base; here record gets an empty fingerprint.
void SyncedFolderTest::baseVersions_whatWeWrote_notABase()
{
    const QString cache = m_sandbox->path(u"bases"_s);
    const QByteArray bytes = ProjectFiles::encode(m_plan);
    const Project ours = edited(m_plan, [](Graph &g) { g.tasks[0].title = u"Ours"_s; });
    const QByteArray oursBytes = ProjectFiles::encode(ours);
    {
        BaseVersions first(cache);
        first.record(m_plan.id, bytes, FileFingerprint::of(bytes));
        first.wrote(m_plan.id, FileFingerprint::of(oursBytes));
    }
    BaseVersions next(cache);
    next.record(m_plan.id, oursBytes, {});
    QCOMPARE(next.versions(m_plan.id), QList<Project>{m_plan});
    // The same bytes read again are another device's once we wrote something else since.
    next.wrote(m_plan.id, FileFingerprint::of(bytes));
    next.record(m_plan.id, oursBytes, FileFingerprint::of(oursBytes));
    QCOMPARE(BaseVersions(cache).versions(m_plan.id), (QList<Project>{ours, m_plan}));
}

void SyncedFolderTest::baseVersions_brokenOrEarlierCache_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<bool>("kept");

    // The kept column says whether the cache's version should survive being read.
    QTest::newRow("earlier layout") << u"earlier"_s << true;
    QTest::newRow("earlier layout cut short") << u"earlier cut"_s << false;
    QTest::newRow("this layout") << u"current"_s << true;
    QTest::newRow("this layout cut short") << u"current cut"_s << false;
    QTest::newRow("version altered behind its digest") << u"altered"_s << false;
    QTest::newRow("empty") << u"empty"_s << false;
    QTest::newRow("garbage with the mark") << u"garbage"_s << false;
}

void SyncedFolderTest::baseVersions_brokenOrEarlierCache()
{
    QFETCH(QString, content);
    QFETCH(bool, kept);

    // earlier is a QDataStream list of encoded versions. probe records through this build to learn
    // its file layout and file name.
    const QByteArray plan = ProjectFiles::encode(m_plan);
    QByteArray earlier;
    {
        QDataStream stream(&earlier, QIODevice::WriteOnly);
        stream << QList<QByteArray>{plan};
    }
    // What this build writes, and the name it gives the project's file for the folder.
    const QString probe = m_sandbox->path(u"probe"_s);
    {
        BaseVersions bases(probe);
        bases.setProjectFolder(m_folder);
        bases.record(m_plan.id, plan, FileFingerprint::of(plan));
    }
    const QStringList probed = QDir(probe).entryList(QDir::Files);
    QCOMPARE(probed.size(), 1);
    const QByteArray current = readBytes(probe + u'/' + probed.first());
    QByteArray altered = current;
    // The byte becomes 'a' unless it already is one, in which case it becomes 'b', so the content
    // always changes.
    altered[altered.size() - 3] = altered[altered.size() - 3] == 'a' ? 'b' : 'a';
    const QHash<QString, QByteArray> contents{
        {u"earlier"_s, earlier},
        {u"earlier cut"_s, earlier.left(earlier.size() / 2)},
        {u"current"_s, current},
        {u"current cut"_s, current.left(current.size() - 10)},
        {u"altered"_s, altered},
        {u"empty"_s, QByteArray()},
        {u"garbage"_s, QByteArrayLiteral("CVB2 not a cache at all")},
    };

    const QString cache = m_sandbox->path(u"bases"_s);
    QDir().mkpath(cache);
    const QString name = QFileInfo(probed.first()).completeBaseName();
    // The probed file and its .written companion both get the row's bytes.
    writeBytes(cache + u'/' + probed.first(), contents.value(content));
    writeBytes(cache + u'/' + name + u".written"_s, contents.value(content));

    BaseVersions bases(cache);
    bases.setProjectFolder(m_folder);
    // A cache that cannot be read gives no versions, not an error.
    QCOMPARE(bases.versions(m_plan.id), kept ? QList<Project>{m_plan} : QList<Project>{});

    // A new version is kept either way, and reads back.
    const Project newer = edited(m_plan, [](Graph &g) { g.tasks[0].title = u"Newer"_s; });
    const QByteArray bytes = ProjectFiles::encode(newer);
    // Recording still works over the broken file, and a new instance reads it back.
    bases.record(m_plan.id, bytes, FileFingerprint::of(bytes));
    BaseVersions later(cache);
    later.setProjectFolder(m_folder);
    QCOMPARE(later.versions(m_plan.id), kept ? (QList<Project>{newer, m_plan}) : QList<Project>{newer});
}

// 2×2×2×3 combinations give 24 rows: whether each device keeps its bases, whose file wins a
// conflict, and when the apps look.
void SyncedFolderTest::twoDevices_noEditLost_data()
{
    QTest::addColumn<bool>("baseOnA");
    QTest::addColumn<bool>("baseOnB");
    QTest::addColumn<QString>("winner");
    QTest::addColumn<int>("looks");

    for (const bool baseOnA : {true, false}) {
        for (const bool baseOnB : {true, false}) {
            for (const QString &winner : {u"A"_s, u"B"_s}) {
                for (const int looks : {afterTheEngine, afterEachFile, afterEachFileLastFirst}) {
                    static const char *const when[] = {"after the engine", "after each file",
                                                       "after each file, last first"};
                    QTest::addRow("base %s/%s, %s's file wins, apps look %s", baseOnA ? "on A" : "lost on A",
                                  baseOnB ? "on B" : "lost on B", qPrintable(winner), when[looks])
                        << baseOnA << baseOnB << winner << looks;
                }
            }
        }
    }
}

void SyncedFolderTest::twoDevices_noEditLost()
{
    QFETCH(bool, baseOnA);
    QFETCH(bool, baseOnB);
    QFETCH(QString, winner);
    QFETCH(int, looks);

    // Both devices start from the same version of Plan and see it.
    Device a(u"A"_s, m_sandbox->path(u"deviceA"_s));
    Device b(u"B"_s, m_sandbox->path(u"deviceB"_s));
    const QUuid id = m_plan.id;
    QVERIFY(QFile::copy(m_planPath, a.folder + u"/Plan.corvane"_s));
    QVERIFY(QFile::copy(m_planPath, b.folder + u"/Plan.corvane"_s));
    // The agreement starts as the shared initial folder, identical on both devices.
    QMap<QString, QByteArray> agreed = a.files();
    a.start();
    b.start();
    a.store->selectProject(id);
    b.store->selectProject(id);

    // Apart, each edits its own tasks.
    a.store->updateTask(1, u"Edit Task"_s, [](TaskItem &t) { t.title = u"Draft on the laptop"_s; });
    b.store->updateTask(3, u"Edit Task"_s, [](TaskItem &t) { t.title = u"Publish from the desktop"_s; });
    b.store->toggle(2);
    QCOMPARE(a.store->error(), std::nullopt);
    QCOMPARE(b.store->error(), std::nullopt);

    // A device whose cache was cleared restarts knowing only what it wrote itself.
    if (!baseOnA || !baseOnB)
        QVERIFY(QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + u"/merge-bases"_s)
                    .removeRecursively());
    for (Device *device : {&a, &b}) {
        if (device == &a ? baseOnA : baseOnB)
            continue;
        device->start();
        device->store->selectProject(id);
    }

    // The engine and both apps take turns until nothing moves; a merge that asks is answered
    // by keeping, per task, the side that changed it.
    auto answer = [&](Device &device) {
        const PendingMerge *pending = device.store->pendingMerge(id);
        if (!pending)
            return false;
        QHash<TaskID, MergeSide> choices;
        for (const TaskConflict &conflict : pending->merge.conflicts) {
            const TaskItem *original = m_plan.graph.task(conflict.id);
            const bool oursIsOriginal =
                original && conflict.ours.title == original->title && conflict.ours.done == original->done;
            choices.insert(conflict.id, oursIsOriginal ? MergeSide::theirs : MergeSide::ours);
        }
        return device.store->completeMerge(id, choices);
    };
    auto look = [](Device &device) { device.store->reloadChanges(); };
    int round = 0;
    bool settled = false;
    // At most 12 turns. A turn settles when the engine moved nothing and neither device had a
    // merge to answer.
    for (int turn = 0; turn < 12 && !settled; ++turn) {
        look(a);
        look(b);
        const bool moved = syncFolders(a, b, agreed, winner, round, looks == afterEachFileLastFirst, [&] {
            if (looks != afterTheEngine) {
                look(a);
                look(b);
            }
        });
        // syncFolders reports a failed rename through qFail, so the test stops here.
        if (QTest::currentTestFailed())
            return;
        settled = !moved && !answer(a) && !answer(b);
    }
    QVERIFY2(settled, "the devices never settled");

    // On both devices every edit survives, only Plan.corvane remains with no conflict copies, the
    // file matches what the app holds, and no task was added or lost.
    for (const Device *device : {&a, &b}) {
        const QString where = u"on "_s + device->name;
        QVERIFY2(device->store->pendingMerges().isEmpty(), qPrintable(where));
        QCOMPARE(device->files().keys(), QStringList{u"Plan.corvane"_s});
        const Project &project = device->project(id);
        QVERIFY2(ProjectFiles::decode(device->files().value(u"Plan.corvane"_s)) == project, qPrintable(where));
        QCOMPARE(project.graph.task(1)->title, u"Draft on the laptop"_s);
        QCOMPARE(project.graph.task(3)->title, u"Publish from the desktop"_s);
        QVERIFY2(project.graph.task(2)->done, qPrintable(where));
        QCOMPARE(project.graph.tasks.size(), m_plan.graph.tasks.size());
        QCOMPARE(device->store->issues(), QStringList());
    }
}

QTEST_MAIN(SyncedFolderTest)
#include "tst_syncedfolder.moc"
