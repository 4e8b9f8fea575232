/*
 * Runs the app's workspace on two devices whose folders are kept in step by a pair of Syncthing
 * engines, and checks that edits made on either side reach both sides. initTestCase starts the
 * engine pair inside a sandbox and waits until it reports in sync. It then builds a Device for
 * each folder and a real window on device A, while device B is driven only through its store. Each
 * test makes its own project with sharedProject and edits one or both stores, often with the
 * engines paused so the two copies drift apart. It then calls verifyConverged and checks the
 * merged result on both sides. The pair, the devices and the window live for the whole case, so no
 * test resets state; each one works on a new project instead.
 */
#include "../support/SyncthingPair.h"
#include "app/window/ContentView.h"
#include "app/window/MergePresenter.h"
#include "app/window/MergeSheet.h"
#include "commands/WindowPresentation.h"
#include "commands/WindowState.h"
#include "support/GuiSupport.h"
#include "support/Sandbox.h"
#include "workspace/SyncedFolder.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

using namespace corvane;
using namespace corvane::testing;
using namespace Qt::StringLiterals;

namespace {

// Long enough for the engines to meet, copy and settle, and for both apps to merge.
constexpr int settleTimeout = 40000;

// One device: its own settings, pointed at its synced folder.
struct Device {
    // Each device gets its own ini file in its own scratch folder, so the two workspaces never
    // read each other's preferences.
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<Workspace> store;

    // The folder location is written into the settings before the Workspace is built, so the store
    // reads the synced folder through FolderPreferences when it is constructed. settings is
    // declared before store, so it is destroyed after it.
    Device(const QString &scratch, const QString &folder)
    {
        settings = std::make_unique<QSettings>(scratch + u"/settings.ini"_s, QSettings::IniFormat);
        settings->setValue(FolderPreferences::locationKey, u"custom"_s);
        settings->setValue(FolderPreferences::customPathKey, folder);
        store = std::make_unique<Workspace>(FolderPreferences(settings.get()));
        store->setWatchDelay(250);
    }

    // Looks the project up by id on every call and returns null while this device does not list it
    // yet. This lets QTRY loops poll for a project's arrival.
    const Project *project(const QUuid &id) const
    {
        const qsizetype index = store->library().indexOf(id);
        return index < 0 ? nullptr : &store->library().projects[index];
    }
    // Gives an empty string when either the project or the task is missing, so a comparison fails
    // instead of dereferencing null.
    QString title(const QUuid &id, TaskID task) const
    {
        const Project *found = project(id);
        const TaskItem *item = found ? found->graph.task(task) : nullptr;
        return item ? item->title : QString();
    }
};

// Lists the files in a synced folder, hidden ones included, whose names
// SyncNames::conflictOriginal accepts. An empty list means the engines left no conflict copy
// there.
QStringList conflictCopies(const QString &folder)
{
    QStringList copies;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
        if (SyncNames::conflictOriginal(name))
            copies.append(name);
    }
    return copies;
}

// Every shared project starts from this chain: Draft before Review before Publish. The tests
// address these tasks as 1, 2 and 3, the ids that connect uses here.
Graph threeTasks()
{
    Graph graph;
    graph.add(u"Draft"_s);
    graph.add(u"Review"_s);
    graph.add(u"Publish"_s);
    graph.connect(1, 2);
    graph.connect(2, 3);
    return graph;
}

} // namespace

class SyncthingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void editOnOneSide_showsInTheOtherWindow();
    void differentTasksWhilePaused_bothEditsOnBothSides();
    void sameTitleOnBothSides_asksInTheSheet();
    void addedOnBothSides_bothKept();
    void deletedHereEditedThere_keptWithTheEdit();

private:
    // A new project made on device A, once device B lists it too.
    QUuid sharedProject(const QString &name);
    // Both folders hold the same bytes for the project, no conflict copy is left or listed, and
    // neither app waits on a merge.
    void verifyConverged(const QUuid &id);
    void selectOn(Device &device, const QUuid &id) { device.store->selectProject(id); }

    std::unique_ptr<Sandbox> m_sandbox;
    std::unique_ptr<SyncthingPair> m_pair;
    std::unique_ptr<Device> m_a;
    std::unique_ptr<Device> m_b;
    std::unique_ptr<WindowState> m_ui;
    // Handed to the window by reference, so it must outlive m_window.
    AppEnvironment m_environment;
    std::unique_ptr<ContentView> m_window;
};

void SyncthingTest::initTestCase()
{
    // With no engine executable the whole case is skipped, unless the require-tools environment
    // variable is 1, in which case the case fails instead.
    if (SyncthingPair::executable().isEmpty()) {
        if (qEnvironmentVariableIntValue("CORVANE_REQUIRE_TOOLS") == 1)
            QFAIL("syncthing is not installed, and CORVANE_REQUIRE_TOOLS=1 forbids skipping: run scripts/bootstrap");
        QSKIP("syncthing is not installed (Debian package syncthing; scripts/bootstrap installs it): the sync "
              "engine test is skipped");
    }
    // Qt's test mode points QStandardPaths at test locations, so the run does not touch the user's
    // real folders.
    QStandardPaths::setTestModeEnabled(true);
    m_sandbox = std::make_unique<Sandbox>();
    m_pair = std::make_unique<SyncthingPair>(m_sandbox->path(u"sync"_s));
    // The pair reports start-up problems as text; an empty string means both engines came up.
    QVERIFY2(m_pair->failure().isEmpty(), qPrintable(m_pair->failure()));
    // Both engines must agree before either Device loads its folder.
    QVERIFY(m_pair->waitInSync());

    QDir().mkpath(m_sandbox->path(u"deviceA"_s));
    QDir().mkpath(m_sandbox->path(u"deviceB"_s));
    m_a = std::make_unique<Device>(m_sandbox->path(u"deviceA"_s), m_pair->a().folder);
    m_b = std::make_unique<Device>(m_sandbox->path(u"deviceB"_s), m_pair->b().folder);
    QVERIFY(!m_a->store->loadFailed());
    QVERIFY(!m_b->store->loadFailed());

    // Device A is the real window.
    m_ui = std::make_unique<WindowState>(m_a->settings.get());
    // Only device A has a window; the tests read what it shows through presentation() and its
    // merge presenter.
    m_window = std::make_unique<ContentView>(*m_a->store, *m_ui, m_environment, WindowPlugins::standard());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

// Teardown runs in reverse order of creation: the window goes before the state and store it refers
// to, and the engines go before the sandbox that holds their folders.
void SyncthingTest::cleanupTestCase()
{
    m_window.reset();
    m_ui.reset();
    m_a.reset();
    m_b.reset();
    m_pair.reset();
    m_sandbox.reset();
}

QUuid SyncthingTest::sharedProject(const QString &name)
{
    // QVERIFY and the QTRY macros return on failure, which only compiles in a void function. Each
    // check is therefore wrapped in a lambda that is called at once. createProject also selects
    // the new project on A, which is where the id on the next line comes from.
    [&] { QVERIFY(m_a->store->createProject(name, threeTasks())); }();
    const QUuid id = *m_a->store->library().selected;
    [&] {
        // First B must list the project, then both engines must report in sync, so that both files
        // hold the same bytes before any test edits them.
        QTRY_VERIFY_WITH_TIMEOUT(m_b->project(id), settleTimeout);
        QVERIFY(m_pair->waitInSync());
    }();
    selectOn(*m_b, id);
    return id;
}

void SyncthingTest::verifyConverged(const QUuid &id)
{
    // This check is polled until it holds. Each poll waits at most 2000 ms for the engines, so one
    // slow round cannot use up the whole settleTimeout. A poll passes only when both devices have
    // a file for the project, neither folder holds a conflict copy, both files match byte for
    // byte, both parsed projects compare equal and neither store has a merge waiting.
    auto converged = [&] {
        if (!m_pair->waitInSync(2000))
            return false;
        const QString fileA = m_a->store->fileURL(id).toLocalFile();
        const QString fileB = m_b->store->fileURL(id).toLocalFile();
        return !fileA.isEmpty() && !fileB.isEmpty() && conflictCopies(m_pair->a().folder).isEmpty() &&
               conflictCopies(m_pair->b().folder).isEmpty() && readBytes(fileA) == readBytes(fileB) &&
               m_a->project(id) && m_b->project(id) && *m_a->project(id) == *m_b->project(id) &&
               m_a->store->pendingMerges().isEmpty() && m_b->store->pendingMerges().isEmpty();
    };
    QTRY_VERIFY_WITH_TIMEOUT(converged(), settleTimeout);
    // Once converged, neither store may report issues, and no project file may itself carry a
    // conflict-copy name. A conflict copy loaded as a project would fail this check even though
    // the folders look clean.
    for (const Device *device : {m_a.get(), m_b.get()}) {
        QCOMPARE(device->store->issues(), QStringList());
        for (const Project &project : device->store->library().projects)
            QVERIFY(!SyncNames::conflictOriginal(fileName(device->store->fileURL(project.id))));
    }
    QCOMPARE(m_a->store->library().projects.size(), m_b->store->library().projects.size());
}

void SyncthingTest::editOnOneSide_showsInTheOtherWindow()
{
    const QUuid id = sharedProject(u"Live"_s);
    selectOn(*m_a, id);
    QCOMPARE(m_window->presentation().project().id, id);

    // B edits through its store only; A's window, which has the project selected, has to pick up
    // the change from the synced file.
    m_b->store->updateTask(2, u"Edit Task"_s, [](TaskItem &task) { task.title = u"Review on the desktop"_s; });
    QCOMPARE(m_b->store->error(), std::nullopt);
    // No Refresh Folder: the window follows by itself.
    QTRY_COMPARE_WITH_TIMEOUT(m_window->presentation().project().graph.task(2)->title, u"Review on the desktop"_s,
                              settleTimeout);
    // And edits go on from there without "has changed".
    m_a->store->toggle(1);
    QCOMPARE(m_a->store->error(), std::nullopt);
    // A's own edit must then reach B, which shows that A carries on from the synced version rather
    // than from its older copy.
    QTRY_VERIFY_WITH_TIMEOUT(m_b->project(id)->graph.task(1)->done, settleTimeout);
    verifyConverged(id);
}

void SyncthingTest::differentTasksWhilePaused_bothEditsOnBothSides()
{
    const QUuid id = sharedProject(u"Apart"_s);
    selectOn(*m_a, id);
    // Pausing and then waiting 500 ms lets the pause take hold before either side writes, so the
    // two edits truly diverge.
    m_pair->pause();
    QTest::qWait(500);
    m_a->store->updateTask(1, u"Edit Task"_s, [](TaskItem &task) { task.title = u"Draft on the laptop"_s; });
    // B renames task 3 and also marks task 1 done, the task A renamed. Two different fields of one
    // task changed on two sides must both survive without a question to the user.
    m_b->store->updateTask(3, u"Edit Task"_s, [](TaskItem &task) { task.title = u"Publish from the desktop"_s; });
    m_b->store->toggle(1);
    // The 1500 ms gives both stores time to write their files before the engines resume and find
    // the two versions.
    QTest::qWait(1500);
    m_pair->resume();

    verifyConverged(id);
    for (const Device *device : {m_a.get(), m_b.get()}) {
        QCOMPARE(device->title(id, 1), u"Draft on the laptop"_s);
        QCOMPARE(device->title(id, 3), u"Publish from the desktop"_s);
        QVERIFY(device->project(id)->graph.task(1)->done);
    }
    // A's window shows the merged project, including B's title for task 3.
    QCOMPARE(m_window->presentation().project().graph.task(3)->title, u"Publish from the desktop"_s);
}

void SyncthingTest::sameTitleOnBothSides_asksInTheSheet()
{
    const QUuid id = sharedProject(u"Disputed"_s);
    selectOn(*m_a, id);
    m_pair->pause();
    QTest::qWait(500);
    // Both sides give task 2 a different title, which cannot be merged without asking. B's note on
    // task 1 touches nothing A changed, so it must be merged without appearing in the sheet.
    m_a->store->updateTask(2, u"Edit Task"_s, [](TaskItem &task) { task.title = u"Review with the laptop"_s; });
    m_b->store->updateTask(2, u"Edit Task"_s, [](TaskItem &task) { task.title = u"Review with the desktop"_s; });
    m_b->store->updateTask(1, u"Edit Task"_s, [](TaskItem &task) { task.note = u"Notes from the desktop"_s; });
    QTest::qWait(1500);
    m_pair->resume();

    // The window asks; nothing is written until then.
    QTRY_VERIFY_WITH_TIMEOUT(m_window->mergePresenter()->sheet(), settleTimeout);
    MergeSheet *sheet = m_window->mergePresenter()->sheet();
    QCOMPARE(sheet->windowTitle(), u"Changes Made on Two Devices"_s);
    // Exactly one disputed task is listed, which shows that the note on task 1 was merged
    // silently.
    QCOMPARE(sheet->findChildren<QFrame *>(u"mergeTask"_s).size(), 1);
    // While the sheet waits for an answer, the engine's conflict copy is still in A's folder; it
    // goes only once the merge is written.
    QVERIFY(!conflictCopies(m_pair->a().folder).isEmpty());
    const auto values = sheet->findChildren<QLabel *>(u"thisDeviceValue"_s);
    QCOMPARE(values.size(), 1);
    QCOMPARE(values[0]->text(), u"Review with the laptop"_s);
    QCOMPARE(sheet->findChildren<QLabel *>(u"otherDeviceValue"_s)[0]->text(), u"Review with the desktop"_s);

    QRadioButton *other = sheet->findChild<QRadioButton *>(u"keepOtherDevice"_s);
    // The click lands 8 px from the left edge, on the radio button's indicator.
    QTest::mouseClick(other, Qt::LeftButton, {}, QPoint(8, other->height() / 2));
    QVERIFY(other->isChecked());
    QTest::mouseClick(sheet->mergeButton(), Qt::LeftButton);
    QTRY_VERIFY(!m_window->mergePresenter()->sheet());

    verifyConverged(id);
    for (const Device *device : {m_a.get(), m_b.get()}) {
        QCOMPARE(device->title(id, 2), u"Review with the desktop"_s);
        QCOMPARE(device->project(id)->graph.task(1)->note, std::optional(u"Notes from the desktop"_s));
    }
    // The merge is a single undo step on A's window, under its own name.
    QCOMPARE(m_window->undoStack()->undoText(), u"Merge Changes from Another Device"_s);
}

void SyncthingTest::addedOnBothSides_bothKept()
{
    const QUuid id = sharedProject(u"Grown"_s);
    selectOn(*m_a, id);
    m_pair->pause();
    QTest::qWait(500);
    // Each side adds a task while the engines are paused, and each gives it id 4, so the ids
    // collide when the copies meet.
    QCOMPARE(m_a->store->createTask(u"Added on the laptop"_s, QString(), std::nullopt, std::nullopt),
             std::optional<TaskID>(4));
    QCOMPARE(m_b->store->createTask(u"Added on the desktop"_s, QString(), std::nullopt, std::nullopt),
             std::optional<TaskID>(4));
    QTest::qWait(1500);
    m_pair->resume();

    verifyConverged(id);
    for (const Device *device : {m_a.get(), m_b.get()}) {
        QStringList titles;
        for (const TaskItem &task : device->project(id)->graph.tasks)
            titles.append(task.title);
        // Three original tasks plus both additions: neither new task may overwrite the other.
        QCOMPARE(titles.size(), 5);
        QVERIFY(titles.contains(u"Added on the laptop"_s));
        QVERIFY(titles.contains(u"Added on the desktop"_s));
    }
}

void SyncthingTest::deletedHereEditedThere_keptWithTheEdit()
{
    const QUuid id = sharedProject(u"Pruned"_s);
    selectOn(*m_a, id);
    m_pair->pause();
    QTest::qWait(500);
    // A deletes task 3 while B edits it. The expected result keeps the task with B's edit, and A's
    // unrelated edit to task 1 must survive as well.
    m_a->store->deleteTask(3);
    m_a->store->updateTask(1, u"Edit Task"_s, [](TaskItem &task) { task.title = u"Draft, shorter"_s; });
    m_b->store->updateTask(3, u"Edit Task"_s, [](TaskItem &task) { task.title = u"Publish, still wanted"_s; });
    QTest::qWait(1500);
    m_pair->resume();

    verifyConverged(id);
    for (const Device *device : {m_a.get(), m_b.get()}) {
        QCOMPARE(device->title(id, 3), u"Publish, still wanted"_s);
        QCOMPARE(device->title(id, 1), u"Draft, shorter"_s);
    }
}

QTEST_MAIN(SyncthingTest)
#include "tst_syncthing.moc"
