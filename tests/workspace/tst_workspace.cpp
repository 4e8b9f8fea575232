/*
 * Checks Workspace start-up and editing against a sandboxed settings store and documents folder.
 * It covers how a first launch writes a sample project, how saved selections and custom folders
 * are restored or fail, and how files are opened, created, renamed and deleted. It also checks the
 * undo action names and errors each edit leaves. Every test builds its own Sandbox and Workspace
 * from sandbox.preferences(), and tests about history attach a QUndoStack through setUndo before
 * the first edit. Results are read back from workspace.library() and by decoding the file on disk
 * with ProjectFiles, so memory and disk are checked together. InspectorDraft::apply is also tested
 * alone on plain TaskItem values.
 */
#include "support/Sandbox.h"

#include <QSignalSpy>

#include <filesystem>

using namespace corvane;
using namespace corvane::testing;

namespace {

// Rows for selectionAfterAProjectOperation_opensAtTheNextLaunch: creating a project, deleting the
// selected one, or undoing a create.
enum class ProjectOperation { create, remove, undo };

} // namespace

class WorkspaceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void firstLaunch_writesAndSelectsTheSampleProject()
    {
        Sandbox sandbox;
        Workspace workspace(sandbox.preferences());
        // With no documents folder yet, start-up writes the sample project, selects it and stores
        // that choice.
        QVERIFY(!workspace.loadFailed());
        QVERIFY(!workspace.error());
        QCOMPARE(workspace.library().projects.size(), 1);
        const Project *current = workspace.library().current();
        QVERIFY(current);
        QCOMPARE(current->name, QStringLiteral("Kitchen Renovation"));
        QCOMPARE(current->graph, Graph::demo());
        QCOMPARE(workspace.folder(), QUrl::fromLocalFile(sandbox.documentsFolder()));
        QCOMPARE(workspace.fileURL().toLocalFile(),
                 sandbox.documentsFolder() + QStringLiteral("/Kitchen Renovation.corvane"));
        QCOMPARE(ProjectFiles::decode(readBytes(workspace.fileURL().toLocalFile())), *current);
        // The stored selection is the UUID in upper case without braces, the same form later tests
        // write by hand.
        QCOMPARE(sandbox.settings->value(FolderPreferences::selectedProjectKey).toString(),
                 current->id.toString(QUuid::WithoutBraces).toUpper());
        QCOMPARE(sandbox.settings->value(FolderPreferences::locationKey).toString(), QStringLiteral("local"));
    }

    // An edit sets the selection again; the settings file is only written when it changes.
    void edit_leavesTheSettingsFileAlone()
    {
        Sandbox sandbox;
        Workspace workspace(sandbox.preferences());
        // Flushes the settings written at start-up first, so the timestamp taken next is the one
        // an unwanted rewrite would change.
        sandbox.settings->sync();
        const std::filesystem::path path = QFile::encodeName(sandbox.settings->fileName()).toStdString();
        const auto written = std::filesystem::last_write_time(path);
        const TaskID id = workspace.library().current()->graph.tasks.first().id;
        workspace.toggle(id);
        QVERIFY(!workspace.error());
        // Runs pending events before the second sync, so any settings work an edit had deferred
        // would have happened by the time the timestamps are compared.
        QCoreApplication::processEvents();
        sandbox.settings->sync();
        QVERIFY(std::filesystem::last_write_time(path) == written);
    }

    void existingEmptyFolder_getsNoSampleProject()
    {
        Sandbox sandbox;
        // Creating the folder beforehand is what separates this from a first launch. An existing
        // folder, even an empty one, gets no sample, no selection and no stored selection key.
        QVERIFY(QDir().mkpath(sandbox.documentsFolder()));
        Workspace workspace(sandbox.preferences());
        QVERIFY(!workspace.loadFailed());
        QVERIFY(workspace.library().projects.isEmpty());
        QVERIFY(!workspace.library().selected);
        QVERIFY(!workspace.hasProject());
        QVERIFY(workspace.fileURL().isEmpty());
        QVERIFY(!sandbox.settings->contains(FolderPreferences::selectedProjectKey));
    }

    void missingCustomFolder_failsTheLoad()
    {
        Sandbox sandbox;
        sandbox.settings->setValue(FolderPreferences::locationKey, QStringLiteral("custom"));
        sandbox.settings->setValue(FolderPreferences::customPathKey, sandbox.path(QStringLiteral("gone")));
        Workspace workspace(sandbox.preferences());
        QVERIFY(workspace.loadFailed());
        QVERIFY(workspace.error());
        // A missing custom folder fails the load and is not created on the way.
        QVERIFY(!QFileInfo::exists(sandbox.path(QStringLiteral("gone"))));
        QVERIFY(workspace.library().projects.isEmpty());
    }

    void unresolvableBookmark_reportsTheFolderUnavailable()
    {
        Sandbox sandbox;
        sandbox.settings->setValue(FolderPreferences::locationKey, QStringLiteral("custom"));
        sandbox.settings->setValue(FolderPreferences::customBookmarkKey, QByteArray("not a bookmark"));
        // The custom path names an existing folder, yet the bad bookmark still fails the load.
        sandbox.settings->setValue(FolderPreferences::customPathKey, sandbox.path());
        Workspace workspace(sandbox.preferences());
        QVERIFY(workspace.loadFailed());
        QCOMPARE(workspace.error().value_or(QString()),
                 QStringLiteral("The project folder is unavailable. Choose a folder in Settings → Files."));

        // Edits do nothing while the start-up load has failed.
        QVERIFY(!workspace.createProject(QStringLiteral("New"), {}));
        QVERIFY(workspace.library().projects.isEmpty());
    }

    void savedSelectionGone_selectsTheFirstProjectAndWritesItBack()
    {
        Sandbox sandbox;
        const Project b = makeProject(QStringLiteral("B"));
        const Project a = makeProject(QStringLiteral("A"));
        // B is written before A, yet A is listed first. The random saved id matches no project, so
        // the selection falls back to that first project and is stored back.
        writeProject(sandbox.documentsFolder(), b);
        writeProject(sandbox.documentsFolder(), a);
        sandbox.settings->setValue(FolderPreferences::selectedProjectKey,
                                   QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
        Workspace workspace(sandbox.preferences());
        QCOMPARE(workspace.library().projects.size(), 2);
        QCOMPARE(workspace.library().projects[0].name, QStringLiteral("A"));
        QCOMPARE(workspace.library().selected, a.id);
        QCOMPARE(sandbox.settings->value(FolderPreferences::selectedProjectKey).toString(),
                 a.id.toString(QUuid::WithoutBraces).toUpper());
    }

    void savedSelection_isRestored()
    {
        Sandbox sandbox;
        const Project a = makeProject(QStringLiteral("A"));
        const Project b = makeProject(QStringLiteral("B"));
        writeProject(sandbox.documentsFolder(), a);
        writeProject(sandbox.documentsFolder(), b);
        // The selection is stored before the Workspace exists, so it is read during start-up.
        sandbox.preferences().setSelection(b.id);
        Workspace workspace(sandbox.preferences());
        QCOMPARE(workspace.library().selected, b.id);
    }

    void unreadableFiles_becomeIssues()
    {
        Sandbox sandbox;
        writeProject(sandbox.documentsFolder(), makeProject(QStringLiteral("Good")));
        // A file that does not decode is skipped. It shows up as an issue made of the quoted file
        // name, a dash and the decoder's message, while the good project still loads.
        writeBytes(sandbox.documentsFolder() + QStringLiteral("/Broken.corvane"), "{");
        Workspace workspace(sandbox.preferences());
        QCOMPARE(workspace.library().projects.size(), 1);
        QCOMPARE(workspace.issues(),
                 QStringList{QStringLiteral("“Broken.corvane” — The file does not contain a valid Corvane project.")});
    }

    void openingAFileOfTheCurrentFolder_selectsItAndKeepsTheLocation()
    {
        Sandbox sandbox;
        Workspace workspace(sandbox.preferences());
        const Project other = makeProject(QStringLiteral("Other"));
        const QUrl url = writeProject(sandbox.documentsFolder(), other);
        // A file inside the current folder is selected in place; the location stays local and the
        // list holds the sample plus the new file.
        workspace.open(url);
        QCOMPARE(workspace.location(), LibraryLocation::local);
        QCOMPARE(workspace.library().selected, other.id);
        QCOMPARE(workspace.library().projects.size(), 2);
    }

    void openingAFileOfAnotherFolder_switchesToThatFolderAsCustom()
    {
        Sandbox sandbox;
        Workspace workspace(sandbox.preferences());
        const QString elsewhere = sandbox.path(QStringLiteral("Elsewhere"));
        const Project other = makeProject(QStringLiteral("Other"));
        const QUrl url = writeProject(elsewhere, other);
        // A file elsewhere switches the workspace to its folder as a custom location. The list
        // then holds only that folder's project, and the folder's path is stored under
        // customPathKey.
        workspace.open(url);
        QCOMPARE(workspace.location(), LibraryLocation::custom);
        QCOMPARE(workspace.folder(), QUrl::fromLocalFile(elsewhere));
        QCOMPARE(workspace.library().projects.size(), 1);
        QCOMPARE(workspace.library().selected, other.id);
        QCOMPARE(sandbox.settings->value(FolderPreferences::customPathKey).toString(), elsewhere);

        // The remembered folder is the one a new workspace starts with.
        Workspace again(sandbox.preferences());
        QCOMPARE(again.folder(), QUrl::fromLocalFile(elsewhere));
        QCOMPARE(again.library().selected, other.id);
    }

    void openingAValidFileWhoseIdIsTaken_failsAndChangesNothing()
    {
        Sandbox sandbox;
        const QString folder = sandbox.path(QStringLiteral("Shared"));
        const Project project = makeProject(QStringLiteral("A"));
        // Shared holds A and a copy saved as B.corvane with the same project id, so the folder has
        // two files claiming one id.
        writeProject(folder, project);
        Project copy = project;
        copy.name = QStringLiteral("B");
        const QString copyPath = folder + QStringLiteral("/B.corvane");
        writeBytes(copyPath, ProjectFiles::encode(copy));

        Workspace workspace(sandbox.preferences());
        const Library before = workspace.library();
        try {
            // Opening the copy throws UserError with a message naming the file. The library and
            // folder are left as they were, so the failed open never switches folders.
            workspace.open(QUrl::fromLocalFile(copyPath));
            QFAIL("opening should fail");
        } catch (const UserError &failure) {
            QCOMPARE(failure.message(), QStringLiteral("Couldn’t open “B.corvane”. Check the file or its project ID."));
        }
        QCOMPARE(workspace.library(), before);
        QCOMPARE(workspace.folder(), QUrl::fromLocalFile(sandbox.documentsFolder()));
    }

    void openingAnInvalidFile_failsWithTheDocumentsMessage()
    {
        Sandbox sandbox;
        Workspace workspace(sandbox.preferences());
        const QString path = sandbox.path(QStringLiteral("Other/Bad.corvane"));
        QDir().mkpath(sandbox.path(QStringLiteral("Other")));
        // A file that is not a project fails with the decoder's message alone, without the file
        // name the folder scan adds to its issues.
        writeBytes(path, "[]");
        const Library before = workspace.library();
        try {
            workspace.open(QUrl::fromLocalFile(path));
            QFAIL("opening should fail");
        } catch (const UserError &failure) {
            QCOMPARE(failure.message(), QStringLiteral("The file does not contain a valid Corvane project."));
        }
        QCOMPARE(workspace.library(), before);
        QCOMPARE(workspace.location(), LibraryLocation::local);
    }

    void selectProject_ignoresUnknownIds()
    {
        Sandbox sandbox;
        Workspace workspace(sandbox.preferences());
        const auto selected = workspace.library().selected;
        // A random id is ignored, and so is the id of workspace.empty(); in both cases the
        // selection does not change.
        workspace.selectProject(QUuid::createUuid());
        QCOMPARE(workspace.library().selected, selected);
        workspace.selectProject(workspace.empty().id);
        QCOMPARE(workspace.library().selected, selected);
    }

    void sampleProjectTwice_givesTwoFilesWithSuffix()
    {
        Sandbox sandbox;
        Workspace workspace(sandbox.preferences());
        // A second project with the sample's name and graph gets its own id, goes to the end of
        // the list and is selected. Its file takes the " 2" suffix because the first name is
        // taken.
        QVERIFY(workspace.createProject(QStringLiteral("Kitchen Renovation"), Graph::demo()));
        QCOMPARE(workspace.library().projects.size(), 2);
        QCOMPARE(workspace.library().projects[1].name, QStringLiteral("Kitchen Renovation"));
        QVERIFY(workspace.library().projects[0].id != workspace.library().projects[1].id);
        QCOMPARE(workspace.library().selected, workspace.library().projects[1].id);
        QCOMPARE(fileName(workspace.fileURL()), QStringLiteral("Kitchen Renovation 2.corvane"));
    }

    // A name that begins or ends with an invisible or unusual character is created, found again
    // by the next scan under the file it was given, opened and saved.
    void projectWithOddEdgesInItsName_survivesRefreshOpenAndEdit_data()
    {
        QTest::addColumn<QString>("name");
        // For the lone surrogate row the stored name differs from the typed one: the file holds
        // U+FFFD in place of the unpaired code unit.
        QTest::addColumn<QString>("storedName"); // what the file can hold
        QTest::newRow("byte order mark first") << QStringLiteral("\uFEFFPlan") << QStringLiteral("\uFEFFPlan");
        QTest::newRow("byte order mark last") << QStringLiteral("Plan\uFEFF") << QStringLiteral("Plan\uFEFF");
        QTest::newRow("only a byte order mark") << QStringLiteral("\uFEFF") << QStringLiteral("\uFEFF");
        QTest::newRow("zero width space first") << QStringLiteral("\u200BPlan") << QStringLiteral("\u200BPlan");
        QTest::newRow("zero width space last") << QStringLiteral("Plan\u200B") << QStringLiteral("Plan\u200B");
        QTest::newRow("no-break spaces around")
            << QStringLiteral("\u00A0Plan\u00A0") << QStringLiteral("\u00A0Plan\u00A0");
        QTest::newRow("combining mark first") << QStringLiteral("\u0301Plan") << QStringLiteral("\u0301Plan");
        QTest::newRow("combining mark last") << QStringLiteral("Plane\u0301") << QStringLiteral("Plane\u0301");
        QTest::newRow("decomposed letter only") << QStringLiteral("e\u0301") << QStringLiteral("e\u0301");
        // What a file name that is not UTF-8 becomes when an import names a project after it.
        QTest::newRow("surrogate bytes from a file name")
            << QFile::decodeName("\xED\xA0\x80Plan") << QFile::decodeName("\xED\xA0\x80Plan");
        // A single QChar(0xD800) with no partner, unlike the row above, which comes out of
        // QFile::decodeName.
        QTest::newRow("lone surrogate") << QString(QChar(0xD800)) + QStringLiteral("Plan")
                                        << QStringLiteral("\uFFFDPlan");
    }

    void projectWithOddEdgesInItsName_survivesRefreshOpenAndEdit()
    {
        QFETCH(QString, name);
        QFETCH(QString, storedName);
        Sandbox sandbox;
        Workspace workspace(sandbox.preferences());
        QVERIFY(workspace.createProject(name, Graph::demo()));
        const QUuid id = *workspace.library().selected;
        const QUrl url = workspace.fileURL();
        // The file name is ProjectFiles::filename applied to the typed name, plus the .corvane
        // extension.
        QCOMPARE(fileName(url), ProjectFiles::filename(name) + QStringLiteral(".corvane"));

        workspace.refresh();
        // Joining the issues makes a failure print their text instead of just a count.
        QCOMPARE(workspace.issues().join(u'\n'), QString());
        QCOMPARE(workspace.library().projects.size(), 2);
        // The rescan must map the id to the same file it was created under, and read back the name
        // the file can hold.
        QCOMPARE(workspace.fileURL(id), url);
        QCOMPARE(workspace.library().current()->name, storedName);

        // The selection moves away first, so opening the URL has to select the project again.
        workspace.selectProject(workspace.library().projects[0].id);
        workspace.open(url);
        QCOMPARE(workspace.library().selected, id);
        QVERIFY(workspace.renameProject(id, QStringLiteral("Renamed")));
        QCOMPARE(workspace.error(), std::optional<QString>());
        workspace.refresh();
        QCOMPARE(workspace.issues(), QStringList());
        QCOMPARE(workspace.library().current()->name, QStringLiteral("Renamed"));
        // Renaming rewrites the name inside the file but keeps the file where it was.
        QCOMPARE(workspace.fileURL(), url);
    }

    void createProject_withAnInvalidGraph_reportsTheGraphError()
    {
        Sandbox sandbox;
        Workspace workspace(sandbox.preferences());
        Graph graph;
        // A title made only of a space is refused, and the whole project is not created.
        graph.tasks.append({1, QStringLiteral(" "), 28, 28, false, QStringLiteral("#6366f1"), {}, {}});
        QVERIFY(!workspace.createProject(QStringLiteral("Bad"), graph));
        QCOMPARE(workspace.error().value_or(QString()), QStringLiteral("Enter a task title."));
        QCOMPARE(workspace.library().projects.size(), 1);
    }

    void deleteProject_selectsAsWritten_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("deleted");
        // The other columns are indices into the projects written below, P0 to P2. In the first
        // row three projects exist, the second is selected and deleted, and the first becomes
        // selected.
        QTest::addColumn<int>("expected"); // -1: nothing selected
        QTest::newRow("selected second of three") << 3 << 1 << 1 << 0;
        // Deleting the selected first project selects the one after it, index 1; in the third row
        // deleting an unselected project keeps the selection on index 2.
        QTest::newRow("selected first of three") << 3 << 0 << 0 << 1;
        QTest::newRow("unselected project") << 3 << 2 << 0 << 2;
        QTest::newRow("only project") << 1 << 0 << 0 << -1;
    }

    void deleteProject_selectsAsWritten()
    {
        QFETCH(int, count);
        QFETCH(int, selected);
        QFETCH(int, deleted);
        QFETCH(int, expected);
        Sandbox sandbox;
        QList<Project> projects;
        for (int i = 0; i < count; ++i) {
            projects.append(makeProject(QStringLiteral("P%1").arg(i)));
            writeProject(sandbox.documentsFolder(), projects.last());
        }
        sandbox.preferences().setSelection(projects[selected].id);
        Workspace workspace(sandbox.preferences());
        // The path is taken before the delete, to check afterwards that the file is gone.
        const QString path = workspace.fileURL(projects[deleted].id).toLocalFile();
        workspace.deleteProject(projects[deleted].id);
        QVERIFY(!workspace.error());
        QVERIFY(!QFile::exists(path));
        QCOMPARE(workspace.library().projects.size(), count - 1);
        if (expected < 0)
            QVERIFY(!workspace.library().selected);
        else
            QCOMPARE(workspace.library().selected, projects[expected].id);
    }

    void selectionAfterAProjectOperation_opensAtTheNextLaunch_data()
    {
        QTest::addColumn<ProjectOperation>("operation");
        QTest::addColumn<QString>("selected");
        QTest::newRow("create") << ProjectOperation::create << QStringLiteral("Fresh");
        QTest::newRow("delete the selected project") << ProjectOperation::remove << QStringLiteral("Other");
        QTest::newRow("undo a create") << ProjectOperation::undo << QStringLiteral("Kitchen Renovation");
    }

    void selectionAfterAProjectOperation_opensAtTheNextLaunch()
    {
        QFETCH(ProjectOperation, operation);
        QFETCH(QString, selected);
        Sandbox sandbox;
        Workspace workspace(sandbox.preferences());
        QUndoStack stack;
        workspace.setUndo(&stack);
        const QUuid sample = *workspace.library().selected;
        // Setup: the sample, Other and Decoy are created, then the sample is selected again, so
        // Other follows the sample in the list.
        QVERIFY(workspace.createProject(QStringLiteral("Other"), {}));
        QVERIFY(workspace.createProject(QStringLiteral("Decoy"), {}));
        const QUuid decoy = *workspace.library().selected;
        workspace.selectProject(sample);
        // Only the undo row creates Fresh beforehand, so its undo has a create to reverse.
        if (operation == ProjectOperation::undo)
            QVERIFY(workspace.createProject(QStringLiteral("Fresh"), {}));
        // A stored selection the operation does not choose, so a missing write-back shows.
        sandbox.preferences().setSelection(decoy);

        switch (operation) {
        case ProjectOperation::create:
            QVERIFY(workspace.createProject(QStringLiteral("Fresh"), {}));
            break;
        case ProjectOperation::remove:
            workspace.deleteProject(sample);
            break;
        case ProjectOperation::undo:
            stack.undo();
            break;
        }
        QVERIFY(!workspace.error());
        QVERIFY(workspace.library().current());
        QCOMPARE(workspace.library().current()->name, selected);

        // A fresh Workspace on the same preferences must open the project the operation left
        // selected, which proves the choice was written back over decoy.
        const Workspace nextLaunch(sandbox.preferences());
        QCOMPARE(nextLaunch.library().selected, workspace.library().selected);
    }

    void trashThatFails_keepsTheProjectListedAndEditable()
    {
        Sandbox sandbox;
        Workspace workspace(sandbox.preferences());
        QUndoStack stack;
        workspace.setUndo(&stack);
        const Project sample = *workspace.library().current();
        const QString path = workspace.fileURL().toLocalFile();
        // A file where the Trash folder belongs: nothing can be moved there.
        writeBytes(sandbox.path(QStringLiteral(".local/share/Trash")), "not a folder");

        // The Trash move fails, so the project stays listed, selected and on disk under its path,
        // and no step is recorded.
        workspace.deleteProject(sample.id);
        QVERIFY(workspace.error());
        QCOMPARE(workspace.library().projects, QList<Project>{sample});
        QCOMPARE(workspace.library().selected, sample.id);
        QCOMPARE(workspace.fileURL(sample.id).toLocalFile(), path);
        QCOMPARE(ProjectFiles::decode(readBytes(path)), sample);
        QCOMPARE(stack.count(), 0);

        // The error is cleared, then an edit still saves to the same file and records its step
        // normally.
        workspace.setError(std::nullopt);
        workspace.toggle(3);
        QVERIFY2(!workspace.error(), qPrintable(workspace.error().value_or(QString())));
        QVERIFY(ProjectFiles::decode(readBytes(path)).graph.task(3)->done);
        QCOMPARE(stack.undoText(), QStringLiteral("Change Task Status"));
    }

    void renameProject_rules()
    {
        Sandbox sandbox;
        Workspace workspace(sandbox.preferences());
        QUndoStack stack;
        workspace.setUndo(&stack);
        const QUuid id = *workspace.library().selected;
        const QString path = workspace.fileURL().toLocalFile();
        const QByteArray original = readBytes(path);

        // The name differs only by surrounding whitespace, so the call succeeds but records no
        // step and leaves the file's bytes alone.
        QVERIFY(workspace.renameProject(id, QStringLiteral("  Kitchen Renovation \n")));
        QCOMPARE(stack.count(), 0);
        QCOMPARE(readBytes(path), original);

        // Whitespace alone is refused with an error, and the name stays as it was.
        QVERIFY(!workspace.renameProject(id, QStringLiteral("   ")));
        QCOMPARE(workspace.error().value_or(QString()), QStringLiteral("Enter a project name."));
        QCOMPARE(workspace.library().current()->name, QStringLiteral("Kitchen Renovation"));
        workspace.setError(std::nullopt);

        // Surrounding spaces are trimmed before storing, so the stored name is "Bathroom".
        QVERIFY(workspace.renameProject(id, QStringLiteral(" Bathroom ")));
        QCOMPARE(workspace.library().current()->name, QStringLiteral("Bathroom"));
        QCOMPARE(stack.undoText(), QStringLiteral("Rename Project"));
        QCOMPARE(workspace.fileURL().toLocalFile(), path); // the file keeps its name
        QCOMPARE(ProjectFiles::decode(readBytes(path)).name, QStringLiteral("Bathroom"));

        // An unknown project id returns false.
        QVERIFY(!workspace.renameProject(QUuid::createUuid(), QStringLiteral("X")));
    }

    void edits_recordTheirActionNames()
    {
        Sandbox sandbox;
        Workspace workspace(sandbox.preferences());
        QUndoStack stack;
        workspace.setUndo(&stack);
        const QUuid project = *workspace.library().selected;

        workspace.toggle(3);
        QCOMPARE(stack.undoText(), QStringLiteral("Change Task Status"));
        // setInProgress shares the toggle's action name.
        workspace.setInProgress(4, true);
        QCOMPARE(stack.undoText(), QStringLiteral("Change Task Status"));
        workspace.connect(3, 4);
        QCOMPARE(stack.undoText(), QStringLiteral("Add Dependency"));
        workspace.disconnect({3, 4});
        QCOMPARE(stack.undoText(), QStringLiteral("Remove Dependency"));
        const TaskItem task = *workspace.library().current()->graph.task(5);
        // moveTask to done records a name that includes the target status.
        QVERIFY(workspace.moveTask(task, project, TaskStatus::done));
        QCOMPARE(stack.undoText(), QStringLiteral("Move Task to Done"));
        // arrange(true) sets the project's vertical flag as well as recording a step.
        workspace.arrange(true);
        QCOMPARE(stack.undoText(), QStringLiteral("Arrange Tasks"));
        QVERIFY(workspace.library().current()->vertical);
        workspace.updateTask(6, QStringLiteral("Move Task"), [](TaskItem &t) { t.x = 1000; });
        QCOMPARE(stack.undoText(), QStringLiteral("Move Task"));
        workspace.deleteTask(7);
        QCOMPARE(stack.undoText(), QStringLiteral("Delete Task"));
        // Eight calls above, eight steps.
        QCOMPARE(stack.count(), 8);
        QVERIFY(!workspace.error());

        // The file follows every step.
        QCOMPARE(ProjectFiles::decode(readBytes(workspace.fileURL().toLocalFile())), *workspace.library().current());
    }

    void anEditThatChangesNothing_recordsNothing()
    {
        Sandbox sandbox;
        Workspace workspace(sandbox.preferences());
        QUndoStack stack;
        workspace.setUndo(&stack);
        const QString path = workspace.fileURL().toLocalFile();
        const QFileInfo before(path);
        const QDateTime modified = before.lastModified();
        // Neither call may record a step or touch the file's modification time. The first is
        // expected to leave task 3 as it is, and the second names id 99, which the sample's seven
        // tasks do not include.
        workspace.updateTask(3, QStringLiteral("Move Task"), [](TaskItem &t) { t.x = 264; });
        workspace.updateTask(99, QStringLiteral("Move Task"), [](TaskItem &t) { t.x = 1; });
        QCOMPARE(stack.count(), 0);
        QCOMPARE(QFileInfo(path).lastModified(), modified);
    }

    void aFailingGraphEdit_showsItsMessageAndKeepsTheGraph()
    {
        Sandbox sandbox;
        Workspace workspace(sandbox.preferences());
        QUndoStack stack;
        workspace.setUndo(&stack);
        const Project before = *workspace.library().current();
        // Linking 7 to 1 would close a cycle in the sample graph. The edit is refused with that
        // message, and neither the project nor the stack changes.
        workspace.connect(7, 1);
        QCOMPARE(workspace.error().value_or(QString()),
                 QStringLiteral("These dependencies form a cycle. Remove one of the dependencies."));
        QCOMPARE(*workspace.library().current(), before);
        QCOMPARE(stack.count(), 0);
    }

    void arrangeThatDoesNotFit_showsTheMessage()
    {
        Sandbox sandbox;
        Graph wide;
        // 425 tasks, all with the same fields except consecutive ids starting at 1.
        for (int i = 0; i < 425; ++i)
            wide.tasks.append({i + 1, QStringLiteral("T"), 28, 28, false, QStringLiteral("#6366f1"), {}, {}});
        Workspace workspace(sandbox.preferences());
        QVERIFY(workspace.createProject(QStringLiteral("Wide"), wide));
        // The vertical layout does not fit these tasks, so the flag stays false; the horizontal
        // layout of the same graph succeeds.
        workspace.arrange(true);
        QCOMPARE(workspace.error().value_or(QString()),
                 QStringLiteral("There isn’t enough space on the map for this layout. Try the other direction."));
        QVERIFY(!workspace.library().current()->vertical);
        workspace.setError(std::nullopt);
        workspace.arrange(false);
        QVERIFY(!workspace.error());
    }

    void moveTask_refusesAnotherProjectAndNoChange()
    {
        Sandbox sandbox;
        Workspace workspace(sandbox.preferences());
        const TaskItem task = *workspace.library().current()->graph.task(3);
        // A project id that is not in the library is refused, as is moving task 3 to the status
        // the test expects it to hold already.
        QVERIFY(!workspace.moveTask(task, QUuid::createUuid(), TaskStatus::done));
        QVERIFY(!workspace.moveTask(task, *workspace.library().selected, TaskStatus::ready));
    }

    void createTask_linkedAndPlain()
    {
        Sandbox sandbox;
        Workspace workspace(sandbox.preferences());
        QUndoStack stack;
        workspace.setUndo(&stack);
        const Project &project = *workspace.library().current();
        // The link makes the new task a dependent of task 3.
        const NewTaskLink link{project.id, workspace.fileURL(), 3, TaskRelation::dependent};
        const std::optional<TaskID> id =
            workspace.createTask(QStringLiteral("  Paint  "), QStringLiteral("Two coats"), std::nullopt, link);
        // The new id is 8, one past the sample's highest id 7. The task is inserted right after
        // task 3, its title trimmed, its note kept, and the link 3 → 8 added.
        QCOMPARE(id, std::optional<TaskID>(8));
        const Graph &graph = workspace.library().current()->graph;
        QCOMPARE(graph.indexOf(8), graph.indexOf(3) + 1);
        QCOMPARE(graph.task(8)->title, QStringLiteral("Paint"));
        QCOMPARE(graph.task(8)->note, std::optional<QString>(QStringLiteral("Two coats")));
        QVERIFY(graph.links.contains(Dependency{3, 8}));
        QCOMPARE(stack.undoText(), QStringLiteral("Add Task"));

        const std::optional<TaskID> plain =
            workspace.createTask(QStringLiteral("Plain"), QString(), MapPoint{1000, 1000}, std::nullopt);
        QCOMPARE(plain, std::optional<TaskID>(9));
        QVERIFY(!workspace.library().current()->graph.task(9)->note);
    }

    void createTask_withAStaleLink_reportsIt()
    {
        Sandbox sandbox;
        Workspace workspace(sandbox.preferences());
        const Project &project = *workspace.library().current();
        const QString message =
            QStringLiteral("The original task is no longer available. Choose a task and try again.");
        // Three ways a link goes stale: an unknown project id, an empty file URL, and a task id
        // absent from the graph. Each one gives the same message.
        for (const NewTaskLink &link :
             {NewTaskLink{QUuid::createUuid(), workspace.fileURL(), 3, TaskRelation::dependent},
              NewTaskLink{project.id, QUrl(), 3, TaskRelation::dependent},
              NewTaskLink{project.id, workspace.fileURL(), 99, TaskRelation::prerequisite}}) {
            workspace.setError(std::nullopt);
            QVERIFY(!workspace.createTask(QStringLiteral("X"), QString(), std::nullopt, link));
            QCOMPARE(workspace.error().value_or(QString()), message);
        }
        // None of the three attempts added a task, so the sample still has seven.
        QCOMPARE(workspace.library().current()->graph.tasks.size(), 7);
    }

    void saveInspector_appliesToItsOwnProject()
    {
        Sandbox sandbox;
        Workspace workspace(sandbox.preferences());
        QUndoStack stack;
        workspace.setUndo(&stack);
        const Project sample = *workspace.library().current();
        const QUrl sampleURL = workspace.fileURL();
        QVERIFY(workspace.createProject(QStringLiteral("Other"), {}));
        const QUuid other = *workspace.library().selected;

        InspectorDraft draft{sample.id,
                             sampleURL,
                             3,
                             InspectorDraft::Field::title,
                             QStringLiteral("Remove Old Cabinets"),
                             QStringLiteral(" Remove Cabinets ")};
        workspace.saveInspector(draft);
        QCOMPARE(stack.undoText(), QStringLiteral("Edit Task"));
        // The draft names its own project and file, so it edits the sample while Other stays
        // selected. The typed title is trimmed before it is stored.
        QCOMPARE(workspace.library().selected, other); // the selection stays
        QCOMPARE(workspace.library().projects[0].graph.task(3)->title, QStringLiteral("Remove Cabinets"));

        // A stale file URL or task drops the draft silently.
        const int steps = stack.count();
        // A file URL that does not match the project, or a task id that is missing, drops the
        // draft: no step and no error.
        draft.fileURL = QUrl::fromLocalFile(QStringLiteral("/elsewhere.corvane"));
        workspace.saveInspector(draft);
        draft = {sample.id, sampleURL, 99, InspectorDraft::Field::note, QString(), QStringLiteral("x")};
        workspace.saveInspector(draft);
        QCOMPARE(stack.count(), steps);
        QVERIFY(!workspace.error());
    }

    // What a draft does to the task it was typed for, given what that task holds by now.
    void inspectorDraft_apply_data()
    {
        using namespace Qt::StringLiterals;
        using Value = std::optional<QString>;
        QTest::addColumn<bool>("isNote");
        QTest::addColumn<QString>("original");
        QTest::addColumn<QString>("text");
        QTest::addColumn<Value>("stored"); // the field's value when the draft is applied
        QTest::addColumn<bool>("changes");
        QTest::addColumn<Value>("after");
        const Value none;
        // A draft applies only while the field still holds the draft's original text. An empty
        // original matches an absent note, so "note typed" applies while "note added elsewhere"
        // does not.
        QTest::newRow("note typed") << true << QString() << u"Call"_s << none << true << Value(u"Call"_s);
        // Notes are stored exactly as typed, spaces included, and an empty text removes the note.
        QTest::newRow("note keeps spaces") << true << u"a"_s << u" a "_s << Value(u"a"_s) << true << Value(u" a "_s);
        QTest::newRow("note cleared") << true << u"Old"_s << QString() << Value(u"Old"_s) << true << none;
        QTest::newRow("note changed elsewhere")
            << true << u"Old"_s << u"Mine"_s << Value(u"Theirs"_s) << false << Value(u"Theirs"_s);
        QTest::newRow("note removed elsewhere") << true << u"Old"_s << u"Mine"_s << none << false << none;
        QTest::newRow("note added elsewhere")
            << true << QString() << u"Mine"_s << Value(u"Theirs"_s) << false << Value(u"Theirs"_s);
        QTest::newRow("note as it was") << true << u"Old"_s << u"Old"_s << Value(u"Old"_s) << false << Value(u"Old"_s);
        // Titles are trimmed. A title that trims to its current value, or to nothing, is not
        // applied.
        QTest::newRow("title typed") << false << u"Plan"_s << u"  Paint  "_s << Value(u"Plan"_s) << true
                                     << Value(u"Paint"_s);
        QTest::newRow("title changed elsewhere")
            << false << u"Plan"_s << u"Mine"_s << Value(u"Theirs"_s) << false << Value(u"Theirs"_s);
        QTest::newRow("title only spaced")
            << false << u"Plan"_s << u"  Plan\n"_s << Value(u"Plan"_s) << false << Value(u"Plan"_s);
        QTest::newRow("title erased") << false << u"Plan"_s << u" \t"_s << Value(u"Plan"_s) << false
                                      << Value(u"Plan"_s);
    }

    void inspectorDraft_apply()
    {
        QFETCH(bool, isNote);
        QFETCH(QString, original);
        QFETCH(QString, text);
        QFETCH(std::optional<QString>, stored);
        QFETCH(bool, changes);
        QFETCH(std::optional<QString>, after);
        // The stored value goes into whichever field the row tests, so the draft meets the state
        // the field holds when it is applied.
        TaskItem task{7, QStringLiteral("Title"), 28, 28, false, QStringLiteral("#6366f1"), {}, {}};
        if (isNote)
            task.note = stored;
        else
            task.title = *stored;
        const InspectorDraft draft{QUuid::createUuid(),
                                   QUrl::fromLocalFile(QStringLiteral("/p/Plan.corvane")),
                                   7,
                                   isNote ? InspectorDraft::Field::note : InspectorDraft::Field::title,
                                   original,
                                   text};

        // Another task holding the same texts is never touched.
        TaskItem other = task;
        // Same texts but id 8 against the draft's 7: apply matches on the task id before anything
        // else.
        other.id = 8;
        const TaskItem untouched = other;
        QVERIFY(!draft.apply(other));
        QCOMPARE(other, untouched);

        TaskItem expected = task;
        if (isNote)
            expected.note = after;
        else
            expected.title = *after;
        QCOMPARE(draft.apply(task), changes);
        QCOMPARE(task, expected);
    }

    // A title changed only by spaces around it stores nothing and records no step.
    void saveInspector_ofATitleOnlySpaced_recordsNothing()
    {
        Sandbox sandbox;
        Workspace workspace(sandbox.preferences());
        QUndoStack stack;
        workspace.setUndo(&stack);
        const Project sample = *workspace.library().current();
        const QByteArray bytes = readBytes(workspace.fileURL().toLocalFile());
        // The typed title trims to the current one, so nothing is recorded, memory and file keep
        // their bytes, and no error is set.
        workspace.saveInspector({sample.id, workspace.fileURL(), 3, InspectorDraft::Field::title,
                                 QStringLiteral("Remove Old Cabinets"), QStringLiteral(" Remove Old Cabinets  ")});
        QCOMPARE(stack.count(), 0);
        QCOMPARE(*workspace.library().current(), sample);
        QCOMPARE(readBytes(workspace.fileURL().toLocalFile()), bytes);
        QVERIFY(!workspace.error());
    }

    void inspectorEditThenToggle_areTwoStepsUndoneInReverse()
    {
        Sandbox sandbox;
        Workspace workspace(sandbox.preferences());
        QUndoStack stack;
        workspace.setUndo(&stack);
        const Project sample = *workspace.library().current();
        workspace.saveInspector({sample.id, workspace.fileURL(), 3, InspectorDraft::Field::title,
                                 QStringLiteral("Remove Old Cabinets"), QStringLiteral("Renamed")});
        workspace.toggle(3);
        QCOMPARE(stack.count(), 2);
        QCOMPARE(stack.undoText(), QStringLiteral("Change Task Status"));
        // Undo runs in reverse order: first the toggle goes, keeping the new title, and then the
        // title edit goes, restoring the sample.
        stack.undo();
        QCOMPARE(stack.undoText(), QStringLiteral("Edit Task"));
        QVERIFY(!workspace.library().current()->graph.task(3)->done);
        QCOMPARE(workspace.library().current()->graph.task(3)->title, QStringLiteral("Renamed"));
        stack.undo();
        QCOMPARE(*workspace.library().current(), sample);
    }

    void withoutAnUndoStack_editsStillSave()
    {
        Sandbox sandbox;
        Workspace workspace(sandbox.preferences());
        // With no stack attached, edits still save to the file.
        workspace.toggle(3);
        QVERIFY(workspace.library().current()->graph.task(3)->done);
        QVERIFY(ProjectFiles::decode(readBytes(workspace.fileURL().toLocalFile())).graph.task(3)->done);
    }

    void signals_nameTheChangedFields()
    {
        Sandbox sandbox;
        Workspace workspace(sandbox.preferences());
        QSignalSpy spy(&workspace, &Workspace::changed);
        workspace.setError(QStringLiteral("x"));
        // Setting the same error again emits nothing, so only one signal arrives and it names the
        // error field alone.
        workspace.setError(QStringLiteral("x"));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.takeFirst().at(0).value<Workspace::Fields>(), Workspace::Fields(Workspace::Field::error));
        // An edit emits one signal whose fields include the library.
        workspace.toggle(3);
        QCOMPARE(spy.count(), 1);
        QVERIFY(spy.takeFirst().at(0).value<Workspace::Fields>().testFlag(Workspace::Field::library));
        // A refresh that finds the same projects in the same files emits one signal naming only
        // the error field, because it clears the "x" error.
        workspace.refresh(); // same projects in the same files: nothing but the cleared error
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.takeFirst().at(0).value<Workspace::Fields>(), Workspace::Fields(Workspace::Field::error));
    }
};

// The same GUI-less test entry point and moc include as in the undo history tests.
QTEST_GUILESS_MAIN(WorkspaceTest)
#include "tst_workspace.moc"
