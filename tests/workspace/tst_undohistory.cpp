/*
 * Exercises the workspace's undo history against real files in a sandboxed documents folder. Each
 * test builds a Workspace from the sandbox preferences and attaches a QUndoStack with setUndo
 * before the first edit. It then drives edits, undo, redo and refresh while comparing the
 * in-memory library with the bytes on disk. A seeded random walk of sixty edits checks two things:
 * undoing everything restores the starting documents, and redoing everything restores the final
 * folder byte for byte. Other cases cover toggles, creating and deleting projects through the
 * Trash, files changed or removed by another program, and which project a redo selects.
 */
#include "support/Sandbox.h"

#include <QRandomGenerator>

using namespace corvane;
using namespace corvane::testing;

namespace {

// What another program did to the folder between an edit and a refresh.
enum class OutsideChange { none, rewritten, added };

} // namespace

// Each private slot is one test; a slot ending in _data supplies the rows for the slot of the same
// name without that suffix, and QTest runs that slot once per row.
class UndoHistoryTest : public QObject {
    Q_OBJECT

private:
    // Drops the file names and sorts the contents, so two folders compare equal when they hold the
    // same documents under any names; duplicates stay, so two identical files still count twice.
    static QList<QByteArray> sortedValues(const QMap<QString, QByteArray> &contents)
    {
        QList<QByteArray> values = contents.values();
        std::sort(values.begin(), values.end());
        return values;
    }

    // One random edit of the current project or of the project list.
    static void randomEdit(Workspace &workspace, QRandomGenerator &random, int &serial)
    {
        const Project *current = workspace.library().current();
        // bounded(10) gives 0 to 9. Kind 0 makes a new project, and so does any kind while no
        // project is current, since every other edit needs one.
        const int kind = int(random.bounded(10));
        if (!current || kind == 0) {
            workspace.createProject(QStringLiteral("Project %1").arg(++serial), {});
            return;
        }
        const QList<TaskItem> &tasks = current->graph.tasks;
        // Returns the id at a uniform random index in [0, size); the switch below only reaches it
        // when the list has tasks.
        auto anyTask = [&]() { return tasks[qsizetype(random.bounded(quint32(tasks.size())))].id; };
        // With an empty task list every kind is turned into case 1, so the first task gets created
        // before anything calls anyTask.
        switch (tasks.isEmpty() ? 1 : kind) {
        case 1:
            workspace.createTask(QStringLiteral("Task %1").arg(++serial), QString(), std::nullopt, std::nullopt);
            break;
        case 2: {
            const TaskID from = anyTask();
            const TaskID to = anyTask();
            workspace.connect(from, to); // may fail (self, duplicate, cycle): then nothing is recorded
            // Clears the error a refused connect leaves, so the checks after the loop only see
            // errors from the other kinds of edit.
            workspace.setError(std::nullopt);
            break;
        }
        case 3:
            // Only a non-empty link list gives an index to pick from.
            if (!current->graph.links.isEmpty())
                workspace.disconnect(
                    current->graph.links[qsizetype(random.bounded(quint32(current->graph.links.size())))]);
            break;
        case 4:
            workspace.toggle(anyTask());
            break;
        case 5:
            workspace.updateTask(anyTask(), QStringLiteral("Move Task"), [&](TaskItem &task) {
                task.x = double(random.bounded(5000));
                task.y = double(random.bounded(5000));
            });
            break;
        case 6:
            workspace.renameProject(current->id, QStringLiteral("Renamed %1").arg(++serial));
            break;
        case 7:
            workspace.arrange(random.bounded(2) == 1);
            break;
        case 8:
            workspace.deleteTask(anyTask());
            break;
        case 9:
            // Deleting the last project is avoided; with a single project this kind sets a random
            // task in progress instead.
            if (workspace.library().projects.size() > 1)
                workspace.deleteProject(current->id);
            else
                workspace.setInProgress(anyTask(), true);
            break;
        default:
            break;
        }
        // Now and then look at another project.
        if (random.bounded(4) == 0 && !workspace.library().projects.isEmpty()) {
            const auto &projects = workspace.library().projects;
            workspace.selectProject(projects[qsizetype(random.bounded(quint32(projects.size())))].id);
        }
    }

private Q_SLOTS:
    void randomEdits_undoAndRedo_restoreEveryFileByteForByte_data()
    {
        QTest::addColumn<quint32>("seed");
        // A seeded QRandomGenerator yields the same sequence on every run, so each row replays the
        // same sixty edits.
        for (quint32 seed : {1u, 7u, 42u, 2026u})
            QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
    }

    void randomEdits_undoAndRedo_restoreEveryFileByteForByte()
    {
        QFETCH(quint32, seed);
        Sandbox sandbox;
        Workspace workspace(sandbox.preferences());
        QUndoStack stack;
        workspace.setUndo(&stack);
        const QString folder = sandbox.documentsFolder();
        // Snapshot of every file before any edit, compared after everything is undone.
        const QMap<QString, QByteArray> initial = folderContents(folder);
        const Library initialLibrary = workspace.library();

        QRandomGenerator random(seed);
        int serial = 0;
        for (int i = 0; i < 60; ++i)
            randomEdit(workspace, random, serial);
        QVERIFY2(!workspace.error(), qPrintable(workspace.error().value_or(QString())));
        // More than 20 of the 60 edits must have recorded a step, so the round trip covers a real
        // history; a refused connect records nothing.
        QVERIFY(stack.count() > 20);
        const QMap<QString, QByteArray> final = folderContents(folder);
        QStringList finalNames;
        for (const Project &p : workspace.library().projects)
            finalNames.append(p.name);

        // Undoes to the bottom of the stack; each undo must succeed, or the error check after the
        // loop fails.
        while (stack.canUndo())
            stack.undo();
        QVERIFY2(!workspace.error(), qPrintable(workspace.error().value_or(QString())));
        // A restored project gets a new file named after its name at deletion time, so compare
        // the documents, not the names.
        QCOMPARE(sortedValues(folderContents(folder)), sortedValues(initial));
        // The whole project list must match, ids, order and contents included, not just the files.
        QCOMPARE(workspace.library().projects, initialLibrary.projects);

        while (stack.canRedo())
            stack.redo();
        QVERIFY2(!workspace.error(), qPrintable(workspace.error().value_or(QString())));
        // After the redo loop the full map, file names included, must equal the one taken right
        // after the edits.
        QCOMPARE(folderContents(folder), final);
        QStringList redoneNames;
        for (const Project &p : workspace.library().projects)
            redoneNames.append(p.name);
        QCOMPARE(redoneNames, finalNames);
    }

    void toggleTwice_undoOnce_redo()
    {
        Sandbox sandbox;
        Workspace workspace(sandbox.preferences());
        QUndoStack stack;
        workspace.setUndo(&stack);
        const QString path = workspace.fileURL().toLocalFile();
        // Two toggles of task 3 are two steps. Undoing the second leaves the task done with the
        // bytes of the first write, and redo clears it again with the bytes of the second.
        workspace.toggle(3);
        const QByteArray afterFirst = readBytes(path);
        workspace.toggle(3);
        const QByteArray afterSecond = readBytes(path);
        stack.undo();
        QVERIFY(workspace.library().current()->graph.task(3)->done);
        QCOMPARE(readBytes(path), afterFirst);
        stack.redo();
        QVERIFY(!workspace.library().current()->graph.task(3)->done);
        QCOMPARE(readBytes(path), afterSecond);
    }

    void undoDeleteProject_writesItBackAndReselects()
    {
        Sandbox sandbox;
        Workspace workspace(sandbox.preferences());
        QUndoStack stack;
        workspace.setUndo(&stack);
        // A copy taken before deletion, to compare the restored project against.
        const Project sample = *workspace.library().current();
        const QString path = workspace.fileURL().toLocalFile();
        QVERIFY(workspace.createProject(QStringLiteral("Second"), {}));
        // Deleting the selected project, so the test can check that undo selects it again.
        workspace.selectProject(sample.id);
        workspace.deleteProject(sample.id);
        QVERIFY(!QFile::exists(path));
        // The deleted file is in the Trash.
        QVERIFY(QFile::exists(sandbox.path(QStringLiteral(".local/share/Trash/files/Kitchen Renovation.corvane"))));

        // Take the name meanwhile, so the restored file gets a suffix.
        writeBytes(path, ProjectFiles::encode(makeProject(QStringLiteral("Squatter"))));
        // Undo puts the sample back at the end of the list and selects it. It writes to "Kitchen
        // Renovation 2.corvane" because the squatter holds the old name.
        stack.undo();
        QVERIFY(!workspace.error());
        QCOMPARE(workspace.library().projects.last(), sample);
        QCOMPARE(workspace.library().selected, sample.id);
        QCOMPARE(fileName(workspace.fileURL()), QStringLiteral("Kitchen Renovation 2.corvane"));
        QCOMPARE(ProjectFiles::decode(readBytes(workspace.fileURL().toLocalFile())), sample);
    }

    void undoCreateProject_trashesTheFile()
    {
        Sandbox sandbox;
        Workspace workspace(sandbox.preferences());
        QUndoStack stack;
        workspace.setUndo(&stack);
        QVERIFY(workspace.createProject(QStringLiteral("Fresh"), {}));
        const QString path = workspace.fileURL().toLocalFile();
        QVERIFY(QFile::exists(path));
        // The create recorded one step under this action name, and undoing it moves the file into
        // the sandbox Trash.
        QCOMPARE(stack.undoText(), QStringLiteral("Create Project"));
        stack.undo();
        QVERIFY(!QFile::exists(path));
        QCOMPARE(workspace.library().projects.size(), 1);
        QVERIFY(QFile::exists(sandbox.path(QStringLiteral(".local/share/Trash/files/Fresh.corvane"))));
    }

    void externalRewrite_failsTheEdit_untilRefresh()
    {
        Sandbox sandbox;
        Workspace workspace(sandbox.preferences());
        QUndoStack stack;
        workspace.setUndo(&stack);
        workspace.toggle(3);
        QCOMPARE(stack.count(), 1);
        const Project before = *workspace.library().current();
        const QString path = workspace.fileURL().toLocalFile();

        Project theirs = before;
        // Another program's version of the same project, differing only in the first task's title.
        theirs.graph.tasks[0].title = QStringLiteral("Changed elsewhere");
        const QByteArray theirBytes = ProjectFiles::encode(theirs);
        writeBytes(path, theirBytes);

        // The edit is refused with a message naming the file. Memory keeps the pre-edit project,
        // the file keeps the other program's bytes, and no step is added.
        workspace.toggle(4);
        QCOMPARE(workspace.error().value_or(QString()),
                 QStringLiteral("“Kitchen Renovation.corvane” has changed. Reload the project and try again."));
        QCOMPARE(*workspace.library().current(), before);
        QCOMPARE(readBytes(path), theirBytes);
        QCOMPARE(stack.count(), 1);

        // An undo meets the same check; the step is used up.
        workspace.setError(std::nullopt);
        // The undo fails the same way, yet the step is consumed: nothing lands on the redo side.
        stack.undo();
        QVERIFY(workspace.error());
        QCOMPARE(readBytes(path), theirBytes);
        QVERIFY(!stack.canRedo());

        // Refresh drops the whole history, clears the error and loads the rewritten project; edits
        // then write to the file again.
        workspace.refresh();
        QCOMPARE(stack.count(), 0);
        QVERIFY(!workspace.error());
        QCOMPARE(*workspace.library().current(), theirs);
        workspace.toggle(4);
        QVERIFY(!workspace.error());
        QVERIFY(ProjectFiles::decode(readBytes(path)).graph.task(4)->done);
    }

    void refresh_keepsTheHistoryOnlyWhileNothingChangedOutside_data()
    {
        QTest::addColumn<OutsideChange>("outside");
        QTest::newRow("nothing changed") << OutsideChange::none;
        QTest::newRow("project rewritten") << OutsideChange::rewritten;
        QTest::newRow("project added") << OutsideChange::added;
    }

    void refresh_keepsTheHistoryOnlyWhileNothingChangedOutside()
    {
        QFETCH(OutsideChange, outside);
        Sandbox sandbox;
        Workspace workspace(sandbox.preferences());
        QUndoStack stack;
        workspace.setUndo(&stack);
        workspace.toggle(3);
        QCOMPARE(stack.count(), 1);
        Project theirs = *workspace.library().current();
        // Rewriting the current file and adding a new file are the two outside changes; the none
        // row leaves the folder as the workspace wrote it.
        switch (outside) {
        case OutsideChange::none:
            break;
        case OutsideChange::rewritten:
            theirs.graph.tasks[0].title = QStringLiteral("Changed elsewhere");
            writeBytes(workspace.fileURL().toLocalFile(), ProjectFiles::encode(theirs));
            break;
        case OutsideChange::added:
            writeProject(sandbox.documentsFolder(), makeProject(QStringLiteral("Added elsewhere")));
            break;
        }

        workspace.refresh();
        QVERIFY(!workspace.error());
        QCOMPARE(*workspace.library().current(), theirs);
        // Any outside change empties the stack on refresh.
        if (outside != OutsideChange::none) {
            QCOMPARE(stack.count(), 0);
            return;
        }
        // With nothing changed outside, the step survives the refresh and its undo still works.
        QCOMPARE(stack.count(), 1);
        stack.undo();
        QVERIFY(!workspace.library().current()->graph.task(3)->done);
    }

    void redo_selectsWhatWasSelectedWhenItWasUndone()
    {
        Sandbox sandbox;
        Workspace workspace(sandbox.preferences());
        QUndoStack stack;
        workspace.setUndo(&stack);
        // Selection trace: sample, then Other (selected on creation), back to sample, then Second
        // (selected), then Other again before the undo.
        const QUuid sample = *workspace.library().selected;
        QVERIFY(workspace.createProject(QStringLiteral("Other"), {}));
        const QUuid other = *workspace.library().selected;
        workspace.selectProject(sample);
        QVERIFY(workspace.createProject(QStringLiteral("Second"), {}));
        const Project second = *workspace.library().current();

        workspace.selectProject(other);
        // Undoing the create of Second restores the selection from before it, sample, and discards
        // what was selected at undo time.
        stack.undo(); // back to the selection from before "Second" was created
        QCOMPARE(workspace.library().selected, sample);
        // Redo re-adds Second at the end but selects Other, the selection the undo replaced, not
        // Second itself.
        stack.redo(); // and forward to the one the undo replaced
        QVERIFY(!workspace.error());
        QCOMPARE(workspace.library().projects.last(), second);
        QCOMPARE(workspace.library().selected, other);
    }

    void undoOfAMissingFile_usesTheStepUp()
    {
        Sandbox sandbox;
        Workspace workspace(sandbox.preferences());
        QUndoStack stack;
        workspace.setUndo(&stack);
        workspace.toggle(3);
        // The file is gone before the undo, so the undo fails, leaves task 3 done, and drops the
        // step instead of keeping it for a retry.
        QFile::remove(workspace.fileURL().toLocalFile());
        stack.undo();
        QVERIFY(workspace.error());
        QVERIFY(workspace.library().current()->graph.task(3)->done);
        QCOMPARE(stack.count(), 0);
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication; the .moc include is needed because a
// Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(UndoHistoryTest)
#include "tst_undohistory.moc"
