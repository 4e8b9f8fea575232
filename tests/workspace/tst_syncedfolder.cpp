#include "WorkspaceFixture.h"
#include "workspace/SyncedFolder.h"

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
    QSaveFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    QVERIFY(file.commit());
}

Project edited(Project project, const std::function<void(Graph &)> &edit)
{
    edit(project.graph);
    return project;
}

QStringList trashedNames()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(data + u"/Trash/files"_s).entryList(QDir::Files);
}

// Within the two seconds a change must take to show.
constexpr int reloadTimeout = 2000;

} // namespace

class SyncedFolderTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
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
    void conflictCopy_later_leavesBothFiles();
    void conflictCopy_baseSurvivesARestart();
    void conflictCopy_ofAnUnknownProject_isListed();

private:
    std::unique_ptr<Sandbox> m_sandbox;
    std::unique_ptr<Workspace> m_workspace;
    std::unique_ptr<QUndoStack> m_undo;
    QString m_folder;
    Project m_plan;
    Project m_other;
    QString m_planPath;

    Workspace &start()
    {
        m_workspace = std::make_unique<Workspace>(m_sandbox->preferences());
        m_workspace->setWatchDelay(100);
        m_workspace->setUndo(m_undo.get());
        return *m_workspace;
    }
    const Project &held(const QUuid &id) const
    {
        return m_workspace->library().projects[m_workspace->library().indexOf(id)];
    }
    QString copyPath(const QString &suffix = u".sync-conflict-20261217-142530-ABCDEFG"_s) const
    {
        return m_folder + u"/Plan"_s + suffix + u".corvane"_s;
    }
};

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

void SyncedFolderTest::cleanup()
{
    m_workspace.reset();
    m_undo.reset();
    m_sandbox.reset();
}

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
    QTest::newRow("upper-case extension")
        << u"Plan.sync-conflict-20261217-142530-ABCDEFG.CORVANE"_s << u"Plan.CORVANE"_s;
    QTest::newRow("a plain project") << u"Plan.corvane"_s << QString();
    QTest::newRow("a project named like one") << u"Plan (conflicted copy).corvane"_s << QString();
    QTest::newRow("device id too short") << u"Plan.sync-conflict-20261217-142530-ABC.corvane"_s << QString();
    QTest::newRow("another extension") << u"Plan.sync-conflict-20261217-142530-ABCDEFG.json"_s << QString();
}

void SyncedFolderTest::conflictOriginal()
{
    QFETCH(QString, name);
    QFETCH(QString, original);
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
    Workspace &workspace = start();
    const Project theirs = edited(m_plan, [](Graph &g) { g.tasks[0].title = u"From the laptop"_s; });
    replaceOutside(m_planPath, ProjectFiles::encode(theirs));
    QTRY_VERIFY_WITH_TIMEOUT(held(m_plan.id) == theirs, reloadTimeout);

    // An edit after the reload works on the new version.
    workspace.selectProject(m_plan.id);
    workspace.toggle(2);
    QCOMPARE(workspace.error(), std::nullopt);
    QVERIFY(ProjectFiles::decode(readBytes(m_planPath)).graph.tasks[1].done);
    QCOMPARE(ProjectFiles::decode(readBytes(m_planPath)).graph.tasks[0].title, u"From the laptop"_s);
}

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

    QCOMPARE(m_undo->count(), 1);
    QCOMPARE(m_undo->index(), 1);
    QCOMPARE(m_undo->undoText(), u"Change Task Status"_s);
    QVERIFY(!m_undo->canRedo());
    m_undo->undo();
    QCOMPARE(workspace.error(), std::nullopt);
    QVERIFY(!held(m_other.id).graph.tasks[0].done);
    QCOMPARE(held(m_plan.id), theirs);
}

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
    QTRY_VERIFY_WITH_TIMEOUT(workspace.library().indexOf(added.id) >= 0, reloadTimeout);
    QCOMPARE(workspace.library().projects.size(), 3);
    QCOMPARE(workspace.library().projects[0].name, u"Added"_s); // in file-name order

    QVERIFY(QFile::remove(m_planPath));
    QTRY_VERIFY_WITH_TIMEOUT(workspace.library().indexOf(m_plan.id) < 0, reloadTimeout);
    QCOMPARE(workspace.fileURL(m_plan.id), QUrl());
    QVERIFY(workspace.issues().isEmpty());
}

void SyncedFolderTest::temporaryFiles_neverListedOrReported()
{
    Workspace &workspace = start();
    const QByteArray bytes = ProjectFiles::encode(makeProject(u"Half"_s, 1));
    writeBytes(m_folder + u"/.syncthing.Plan.corvane.tmp"_s, bytes.left(10));
    writeBytes(m_folder + u"/.~lock.Plan.corvane#"_s, "lock");
    writeBytes(m_folder + u"/Plan.corvane.~tmp"_s, bytes.left(5));
    // The sync engine's own half-written file under a project's extension.
    writeBytes(m_folder + u"/.syncthing.Half.corvane"_s, bytes.left(5));
    const Project added = makeProject(u"Added"_s, 1);
    writeProject(m_folder, added);
    QTRY_VERIFY_WITH_TIMEOUT(workspace.library().indexOf(added.id) >= 0, reloadTimeout);
    QCOMPARE(workspace.library().projects.size(), 3);
    QCOMPARE(workspace.issues(), QStringList());

    workspace.refresh();
    QCOMPARE(workspace.library().projects.size(), 3);
    QCOMPARE(workspace.issues(), QStringList());
}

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
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(copyPath()), reloadTimeout);

    const Project merged = held(m_plan.id);
    QCOMPARE(merged.graph.tasks[0].title, u"Here"_s);
    QCOMPARE(merged.graph.tasks[2].title, u"There"_s);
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

    QVERIFY(workspace.completeMerge(m_plan.id, {{1, MergeSide::theirs}}));
    const Project merged = held(m_plan.id);
    QCOMPARE(merged.graph.tasks[0].title, u"There"_s);
    QCOMPARE(merged.graph.tasks[1].note, std::optional(u"A note from there"_s));
    QCOMPARE(ProjectFiles::decode(readBytes(m_planPath)), merged);
    QVERIFY(!QFile::exists(copyPath()));
    QVERIFY(workspace.pendingMerges().isEmpty());
    QCOMPARE(m_undo->undoText(), u"Merge Changes from Another Device"_s);
}

void SyncedFolderTest::conflictCopy_later_leavesBothFiles()
{
    Workspace &workspace = start();
    workspace.selectProject(m_plan.id);
    workspace.updateTask(1, u"Edit Task"_s, [](TaskItem &t) { t.title = u"Here"_s; });
    const QByteArray copyBytes = ProjectFiles::encode(edited(m_plan, [](Graph &g) { g.tasks[0].title = u"There"_s; }));
    writeBytes(copyPath(u" (conflicted copy 2026-12-17 142530)"_s), copyBytes);
    QTRY_VERIFY_WITH_TIMEOUT(workspace.pendingMerge(m_plan.id), reloadTimeout);
    const QByteArray fileBytes = readBytes(m_planPath);

    QSignalSpy changes(&workspace, &Workspace::changed);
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
    QVERIFY(workspace.completeMerge(m_plan.id, {}));
    QCOMPARE(held(m_plan.id).graph.tasks[0].title, u"Here"_s);
    QVERIFY(held(m_plan.id).graph.tasks[2].done);
    QVERIFY(!QFile::exists(copyPath(u" (conflicted copy 2026-12-17 142530)"_s)));
}

void SyncedFolderTest::conflictCopy_baseSurvivesARestart()
{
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
    QTRY_VERIFY_WITH_TIMEOUT(workspace.library().indexOf(stray.id) >= 0, reloadTimeout);
    QVERIFY(workspace.pendingMerges().isEmpty());
    QCOMPARE(workspace.issues(), QStringList());
}

QTEST_MAIN(SyncedFolderTest)
#include "tst_syncedfolder.moc"
