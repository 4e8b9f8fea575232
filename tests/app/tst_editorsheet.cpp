/*
 * Checks the main window's editor sheet. A second editor of the same kind replaces the first
 * without rebuilding the sheet or losing the typed text, and confirming saves through the new
 * editor. A save that fails runs exactly once per Return or click and leaves the sheet open. The
 * Window helper builds a sandboxed workspace, window state and ContentView, shows the view and
 * waits for it to be active. openSheet sets an editor on the window state and waits for the sheet
 * to appear. onDisk reads back the saved project file, so results are checked in what was written
 * rather than only in memory.
 */
#include "app/AppServices.h"
#include "app/window/ContentView.h"
#include "app/window/EditorSheet.h"
#include "documents/ProjectFiles.h"
#include "support/WorkspaceFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleFactory>
#include <QTest>

using namespace corvane;
using namespace corvane::testing;

namespace {

// A main window over a sandboxed workspace on the sample project, shown.
struct Window {
    Sandbox sandbox;
    // Members are built in declaration order, so the workspace and window state can use the
    // sandbox declared before them.
    Workspace store{sandbox.preferences()};
    WindowState ui{sandbox.settings.get()};
    AppEnvironment environment;
    std::unique_ptr<ContentView> view;

    Window()
    {
        view = std::make_unique<ContentView>(store, ui, environment);
        view->show();
        view->activateWindow();
        // A failed wait returns only from this constructor. The test still runs, and its own
        // checks then fail.
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
    }
    ~Window() { view.reset(); }

    EditorSheet *openSheet(const Editor &editor)
    {
        ui.setEditor(editor);
        // Returns nullptr if the sheet isn't visible within 2000 ms, so callers must QVERIFY the
        // result.
        if (!QTest::qWaitFor([this] { return view->editorSheet() && view->editorSheet()->isVisible(); }, 2000))
            return nullptr;
        return view->editorSheet();
    }
    NewTaskLink linkTo(TaskID id, TaskRelation relation) const
    {
        // Builds a link from the current project, identified by its id and file URL, to task id
        // with the given relation.
        return NewTaskLink{store.library().current()->id, store.fileURL(), id, relation};
    }
    Project onDisk() const { return ProjectFiles::decode(readBytes(store.fileURL().toLocalFile())); }
};

} // namespace

class EditorSheetTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion"))); }

    void sameKindReplacement_keepsTheSheet_andSavesTheNewEditor_data()
    {
        QTest::addColumn<bool>("linked");
        QTest::newRow("another map point") << false;
        QTest::newRow("a link instead of a point") << true;
    }
    void sameKindReplacement_keepsTheSheet_andSavesTheNewEditor()
    {
        QFETCH(bool, linked);
        Window w;
        EditorSheet *sheet = w.openSheet(Editor::newTask(MapPoint{1200, 900}));
        QVERIFY(sheet);
        QTest::keyClicks(sheet->nameField(), QStringLiteral("Hang Shelves"));

        // The replacement is either a new task at another map point or a new task linked to task 3
        // as its dependent, with no point.
        const Editor replacement = linked ? Editor::newTask(std::nullopt, w.linkTo(3, TaskRelation::dependent))
                                          : Editor::newTask(MapPoint{1500, 1100});
        w.ui.setEditor(replacement);
        // Lets the view react to the editor change before the sheet is inspected.
        QApplication::processEvents();
        // The same pointer proves the sheet was kept rather than rebuilt, which is why the typed
        // name survives.
        QCOMPARE(w.view->editorSheet(), sheet);
        QVERIFY(sheet->isVisible());
        QVERIFY(sheet->editor() == replacement);
        QCOMPARE(sheet->nameField()->text(), QStringLiteral("Hang Shelves"));

        QTest::keyClick(sheet->nameField(), Qt::Key_Return);
        QTRY_VERIFY(!w.view->editorSheet());
        const Project saved = w.onDisk();
        const TaskItem *created = nullptr;
        // If several tasks share the title, the last one in the graph is taken.
        for (const TaskItem &task : saved.graph.tasks) {
            if (task.title == QStringLiteral("Hang Shelves"))
                created = &task;
        }
        QVERIFY(created);
        if (linked) {
            // A dependent link is stored as Dependency{3, new}. The new task is placed somewhere
            // other than the first point, and selection moves to task 3.
            QVERIFY(saved.graph.links.contains(Dependency{3, created->id}));
            QVERIFY(created->x != 1200 || created->y != 900);
            QCOMPARE(w.ui.selection(), std::optional<TaskID>(3));
        } else {
            QCOMPARE(created->x, 1500.0);
            QCOMPARE(created->y, 1100.0);
        }
    }

    void renameReplacedByAnotherRename_renamesTheNewProject()
    {
        Window w;
        QVERIFY(w.store.createProject(QStringLiteral("Garden"), Graph{}));
        const Project garden = *w.store.library().current();
        // createProject made Garden current, so the first project in the library is the sample
        // one.
        const Project kitchen = w.store.library().projects.first();
        QVERIFY(kitchen.id != garden.id);
        EditorSheet *sheet = w.openSheet(Editor::rename(kitchen));
        QVERIFY(sheet);
        w.ui.setEditor(Editor::rename(garden));
        QApplication::processEvents();
        QCOMPARE(w.view->editorSheet(), sheet);
        // Selecting everything first makes the typed text replace the prefilled name rather than
        // extend it.
        sheet->nameField()->selectAll();
        QTest::keyClicks(sheet->nameField(), QStringLiteral("Allotment"));
        QTest::keyClick(sheet->nameField(), Qt::Key_Return);
        QTRY_VERIFY(!w.view->editorSheet());
        const QList<Project> &projects = w.store.library().projects;
        QCOMPARE(projects[w.store.library().indexOf(garden.id)].name, QStringLiteral("Allotment"));
        // The first project keeps its name, so the rename went to the replacement editor's project
        // only.
        QCOMPARE(projects[w.store.library().indexOf(kitchen.id)].name, kitchen.name);
    }

    void failedSave_runsOncePerReturn()
    {
        Window w;
        // A link to a task that is gone: every save fails with a message.
        EditorSheet *sheet = w.openSheet(Editor::newTask(std::nullopt, w.linkTo(999, TaskRelation::dependent)));
        QVERIFY(sheet);
        // Each failed save sets the message; taking it at once lets the next attempt set it again.
        int failures = 0;
        // With the sheet as context, the connection is dropped when the sheet is destroyed.
        QObject::connect(&w.store, &Workspace::changed, sheet, [&](Workspace::Fields fields) {
            if (fields & Workspace::Field::error && w.store.error()) {
                ++failures;
                w.store.setError(std::nullopt);
            }
        });
        QTest::keyClicks(sheet->nameField(), QStringLiteral("Hang Shelves"));
        QTest::keyClick(sheet->nameField(), Qt::Key_Return);
        // The count is read straight after the key press, so the failed save must run
        // synchronously.
        QCOMPARE(failures, 1);
        QVERIFY(sheet->isVisible());
        QTest::keyClick(sheet->nameField(), Qt::Key_Return);
        QCOMPARE(failures, 2);
        // The confirm button saves too, once per click.
        QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);
        QCOMPARE(failures, 3);
        // Three failures leave the very same sheet open.
        QCOMPARE(w.view->editorSheet(), sheet);
    }
};

QTEST_MAIN(EditorSheetTest)
#include "tst_editorsheet.moc"
