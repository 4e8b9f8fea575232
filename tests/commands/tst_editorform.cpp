/*
 * Tests how the editor sheet's form behaves for its three editor kinds: new task, rename project
 * and new project. Each test builds a fresh WorkspaceFixture, puts an Editor into the window
 * state, and wraps that editor, the store and the window state in an EditorForm. It then sets the
 * name or note fields and calls save() or cancel(). A successful save closes the sheet by clearing
 * the window state's editor. A failed save leaves the editor open, keeps the typed input and
 * leaves the message in the store's error. Several tests force a failure first by rewriting the
 * project file or moving the folder aside, then check what a second try does.
 */
#include "support/WorkspaceFixture.h"

using namespace corvane;
using namespace corvane::testing;

class EditorFormTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // One row per editor kind, giving the heading, name-field label and confirm-button title the
    // form is expected to show; the kind travels as an int so it fits a QTest data column.
    void texts_perKind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("confirm");
        QTest::newRow("new task") << int(Editor::Kind::newTask) << QStringLiteral("New Task") << QStringLiteral("Title")
                                  << QStringLiteral("Save");
        QTest::newRow("rename") << int(Editor::Kind::rename) << QStringLiteral("Rename Project")
                                << QStringLiteral("Project name") << QStringLiteral("Rename");
        QTest::newRow("new project") << int(Editor::Kind::newProject) << QStringLiteral("New Project")
                                     << QStringLiteral("Project name") << QStringLiteral("Create");
    }

    void texts_perKind()
    {
        QFETCH(int, kind);
        QFETCH(QString, heading);
        QFETCH(QString, label);
        QFETCH(QString, confirm);
        WorkspaceFixture f;
        Editor editor;
        // The kind is set on a default-built Editor, so the texts depend on the kind alone and not
        // on any project or link data.
        editor.kind = Editor::Kind(kind);
        const EditorForm form(editor, f.store, f.ui);
        QCOMPARE(form.heading(), heading);
        QCOMPARE(form.nameLabel(), label);
        QCOMPARE(form.confirmTitle(), confirm);
        // The editor's identity() is expected to equal the form's heading, so both are checked
        // against the same column.
        QCOMPARE(editor.identity(), heading);
        // Only the new-task kind shows a notes field; the other two rows expect false.
        QCOMPARE(form.showsNotes(), editor.kind == Editor::Kind::newTask);
    }

    // A name made only of spaces and a newline counts as blank, so canSave() is false and save()
    // refuses it. The sheet stays open, and the fixture's single project shows that no project was
    // created.
    void blankName_cannotBeSaved()
    {
        WorkspaceFixture f;
        f.ui.setEditor(Editor::newProject());
        EditorForm form(*f.ui.editor(), f.store, f.ui);
        form.name = QStringLiteral("  \n ");
        QVERIFY(!form.canSave());
        QVERIFY(!form.save());
        QVERIFY(f.ui.editor());
        QCOMPARE(f.store.library().projects.size(), 1);
    }

    void newProject_trimsTheName()
    {
        WorkspaceFixture f;
        f.ui.setEditor(Editor::newProject());
        EditorForm form(*f.ui.editor(), f.store, f.ui);
        // The surrounding spaces are expected to be trimmed off before the project is created, and
        // success closes the sheet.
        form.name = QStringLiteral("  Kitchen Plan  ");
        QVERIFY(form.save());
        QCOMPARE(f.project().name, QStringLiteral("Kitchen Plan"));
        QVERIFY(!f.ui.editor());
    }

    // A rename form starts filled with the project's current name. It shows a note that the file
    // name on disk stays the same, and after the rename the store's file URL still ends in the old
    // file name.
    void rename_startsWithTheNameAndKeepsTheFileName()
    {
        WorkspaceFixture f;
        const Project sample = f.project();
        f.ui.setEditor(Editor::rename(sample));
        EditorForm form(*f.ui.editor(), f.store, f.ui);
        QCOMPARE(form.name, QStringLiteral("Kitchen Renovation"));
#ifdef Q_OS_MACOS
        QCOMPARE(form.fileNote(), std::optional<QString>(QStringLiteral(
                                      "The file name in Finder will stay “Kitchen Renovation.corvane”.")));
#else
        QCOMPARE(form.fileNote(), std::optional<QString>(
                                      QStringLiteral("The file name on disk will stay “Kitchen Renovation.corvane”.")));
#endif
        form.name = QStringLiteral("New");
        QVERIFY(form.save());
        QCOMPARE(f.project().name, QStringLiteral("New"));
        QCOMPARE(fileName(f.store.fileURL()), QStringLiteral("Kitchen Renovation.corvane"));
    }

    // A done filter is active on purpose: saving the new task is expected to clear that filter and
    // select the task. The title is trimmed (" Paint " becomes "Paint"), but the note is stored
    // exactly as typed, including its surrounding whitespace and newline.
    void newTask_passesTheNotesAsTypedAndSelects()
    {
        WorkspaceFixture f;
        f.ui.setFilter(TaskStatus::done);
        f.ui.setEditor(Editor::newTask());
        EditorForm form(*f.ui.editor(), f.store, f.ui);
        form.name = QStringLiteral(" Paint ");
        form.note = QStringLiteral("  two coats \n");
        QVERIFY(form.save());
        const TaskItem &task = f.project().graph.tasks.last();
        QCOMPARE(task.title, QStringLiteral("Paint"));
        QCOMPARE(task.note, std::optional<QString>(QStringLiteral("  two coats \n")));
        QCOMPARE(f.ui.selection(), std::optional<TaskID>(task.id));
        QVERIFY(!f.ui.filter());
    }

    void failure_keepsTheSheetAndTheInput_cancelClearsTheError()
    {
        WorkspaceFixture f;
        // Another program rewrites the file: renaming fails with the "has changed" message.
        const Project sample = f.project();
        // A copy with one changed title is written straight to the file, so the bytes on disk no
        // longer match what the store loaded.
        Project theirs = sample;
        theirs.graph.tasks[0].title = QStringLiteral("Theirs");
        writeBytes(f.store.fileURL().toLocalFile(), ProjectFiles::encode(theirs));
        f.ui.setEditor(Editor::rename(sample));
        EditorForm form(*f.ui.editor(), f.store, f.ui);
        form.name = QStringLiteral("Renamed");
        // The failed save keeps the sheet and the typed name so the user can retry or cancel;
        // cancel() then clears the store's error and closes the sheet.
        QVERIFY(!form.save());
        QVERIFY(f.ui.editor());
        QCOMPARE(form.name, QStringLiteral("Renamed"));
        QCOMPARE(f.store.error().value_or(QString()),
                 QStringLiteral("“Kitchen Renovation.corvane” has changed. Reload the project and try again."));
        form.cancel();
        QVERIFY(!f.store.error());
        QVERIFY(!f.ui.editor());
    }

    // One row per editor kind; each one fails once and then succeeds.
    void saveAfterAFailedSave_clearsTheOldMessage_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("new task") << int(Editor::Kind::newTask);
        QTest::newRow("rename") << int(Editor::Kind::rename);
        QTest::newRow("new project") << int(Editor::Kind::newProject);
    }

    // The sheet closes on success; a message left from the failed try would pop up as an alert.
    void saveAfterAFailedSave_clearsTheOldMessage()
    {
        QFETCH(int, kind);
        WorkspaceFixture f;
        const Project sample = f.project();
        const QString path = f.store.fileURL().toLocalFile();
        // The original file bytes are kept so the file can be put back before the second try.
        const QByteArray bytes = readBytes(path);
        const QString folder = f.store.folder().toLocalFile();
        // The folder is moved to a sibling path with " (aside)" appended; moving it back restores
        // the exact original location.
        const QString aside = folder + QStringLiteral(" (aside)");
        switch (Editor::Kind(kind)) {
        case Editor::Kind::newTask:
            // Both optional arguments are passed as nullopt, giving a new task with no preset and
            // no link.
            f.ui.setEditor(Editor::newTask(std::nullopt, std::nullopt));
            break;
        case Editor::Kind::rename:
            f.ui.setEditor(Editor::rename(sample));
            break;
        case Editor::Kind::newProject:
            f.ui.setEditor(Editor::newProject());
            break;
        }
        // The first try fails: the project file was rewritten, or the folder moved away.
        Project theirs = sample;
        theirs.graph.tasks[0].title = QStringLiteral("Theirs");
        // For a new project the folder is moved away, because creating a project writes into the
        // folder. For the other kinds the project file itself is rewritten.
        if (Editor::Kind(kind) == Editor::Kind::newProject)
            QVERIFY(QDir().rename(folder, aside));
        else
            writeBytes(path, ProjectFiles::encode(theirs));
        EditorForm form(*f.ui.editor(), f.store, f.ui);
        form.name = QStringLiteral("Second Try");
        QVERIFY(!form.save());
        QVERIFY(f.store.error());

        // Undoing the disturbance in the same way lets the second save succeed. That save must
        // also clear the error left by the first try, otherwise the error would still be set once
        // the sheet has closed.
        if (Editor::Kind(kind) == Editor::Kind::newProject)
            QVERIFY(QDir().rename(aside, folder));
        else
            writeBytes(path, bytes);
        QVERIFY(form.save());
        QCOMPARE(f.store.error(), std::optional<QString>());
        QVERIFY(!f.ui.editor());
    }

    void linkedTask_withoutRoom_showsTheMessageInTheSheet()
    {
        WorkspaceFixture f;
        // Two tasks whose positions are chosen so the store reports there is no room to place a
        // new linked task next to task 1.
        Graph crowded;
        crowded.tasks.append({1, QStringLiteral("Edge"), 0, 0, false, QStringLiteral("#6366f1"), {}, {}});
        crowded.tasks.append({2, QStringLiteral("Far"), 100000, 0, false, QStringLiteral("#6366f1"), {}, {}});
        // Creating the project makes it the one the fixture shows, so the link below refers to its
        // id and file.
        QVERIFY(f.store.createProject(QStringLiteral("Crowded"), crowded));
        // The new task is to be linked to task 1 as a prerequisite; the refusal must come back as
        // the store's error while the sheet stays open.
        const NewTaskLink link{f.project().id, f.store.fileURL(), 1, TaskRelation::prerequisite};
        f.ui.setEditor(Editor::newTask(std::nullopt, link));
        EditorForm form(*f.ui.editor(), f.store, f.ui);
        form.name = QStringLiteral("Before");
        QVERIFY(!form.save());
        QCOMPARE(f.store.error().value_or(QString()),
                 QStringLiteral("There isn’t enough room for a linked task. Arrange the map and try again."));
        QVERIFY(f.ui.editor());
    }
};

QTEST_GUILESS_MAIN(EditorFormTest)
#include "tst_editorform.moc"
