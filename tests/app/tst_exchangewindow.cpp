/*
 * Checks import and export through the main window's file panels in the Fusion style. The import
 * test feeds a Taskwarrior JSON file with three projects, answers the project choice dialog by
 * keyboard, and checks the imported projects, their files and the report, taking screenshots in
 * the light and dark palettes. The export test picks JSON Canvas in the save panel and reads the
 * written file back to compare it with the shown project. Window derives from InPalette first, so
 * the palette scope exists before MainWindowFixture builds the window. Bases are destroyed in
 * reverse order, so the palette is restored only after the window is gone.
 */
#include "app/AppServices.h"
#include "app/window/CommandActions.h"
#include "app/window/ContentView.h"
#include "app/window/ImportChoiceDialog.h"
#include "documents/Exchange.h"
#include "support/GuiSupport.h"
#include "support/MainWindowFixture.h"
#include "support/WorkspaceFixture.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QStyleFactory>

using namespace corvane;
using namespace corvane::testing;

namespace {

// Three Taskwarrior projects with something for the report: a deleted task, a link to a task
// that is not in the file and one across projects.
const QByteArray threeProjects = R"([
{"uuid": "aaaaaaaa-0000-4000-8000-000000000001", "description": "Buy seeds", "status": "completed", "project": "Garden"},
{"uuid": "aaaaaaaa-0000-4000-8000-000000000002", "description": "Plant seeds", "status": "pending", "project": "Garden",
 "depends": ["aaaaaaaa-0000-4000-8000-000000000001"]},
{"uuid": "aaaaaaaa-0000-4000-8000-000000000003", "description": "File taxes", "status": "pending", "project": "Home",
 "start": "20240502T100000Z", "depends": ["aaaaaaaa-0000-4000-8000-000000000002"]},
{"uuid": "aaaaaaaa-0000-4000-8000-000000000004", "description": "Old", "status": "deleted", "project": "Home"},
{"uuid": "aaaaaaaa-0000-4000-8000-000000000005", "description": "Quarterly report", "status": "pending",
 "project": "Office", "depends": ["bbbbbbbb-0000-4000-8000-000000000009"]},
{"uuid": "aaaaaaaa-0000-4000-8000-000000000006", "description": "Book the room", "status": "pending",
 "project": "Office", "annotations": [{"entry": "20240501T000000Z", "description": "Second floor"}]}
])";

// The palette a window is made in: set before the window, restored after it is gone.
struct InPalette {
    // Stays empty for the light palette, so nothing is changed or restored then.
    std::optional<PaletteScope> scope;
    explicit InPalette(bool dark)
    {
        if (dark)
            scope.emplace(darkPalette());
    }
};

// A main window over a sandboxed workspace, shown, in the light or the dark palette.
struct Window : InPalette, MainWindowFixture {
    // Bases are initialised in the order they are declared, not in the order of this initialiser
    // list.
    explicit Window(bool dark) : InPalette(dark) {}
    QFileDialog *openPanel(LumoCommand command)
    {
        // Triggering the command opens the panel. Returns nullptr if it isn't visible within 2000
        // ms.
        view->commandAction(command)->trigger();
        QFileDialog *dialog = nullptr;
        if (!QTest::qWaitFor([&] { return (dialog = view->fileDialog()) && dialog->isVisible(); }, 2000))
            return nullptr;
        return dialog;
    }
    QStringList projectNames() const
    {
        QStringList names;
        for (const Project &project : store->library().projects)
            names.append(project.name);
        // Sorted, so comparisons don't depend on the library's order.
        names.sort();
        return names;
    }
};

// Finds a visible top-level widget of type T with the given object name. Returns nullptr after
// 2000 ms, so the result of qWaitFor itself is not needed.
template <typename T> T *waitForVisible(const QString &objectName)
{
    T *found = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                auto *candidate = qobject_cast<T *>(top);
                if (candidate && candidate->objectName() == objectName && candidate->isVisible()) {
                    found = candidate;
                    return true;
                }
            }
            return false;
        },
        2000);
    return found;
}

} // namespace

class ExchangeWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion"))); }

    void taskwarriorFile_asksWhichProjects_thenReports_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void taskwarriorFile_asksWhichProjects_thenReports()
    {
        QFETCH(bool, dark);
        const QString look = dark ? QStringLiteral("dark") : QStringLiteral("light");
        Window w(dark);
        const QStringList before = w.projectNames();
        const QString path = w.sandbox.path(QStringLiteral("tasks.json"));
        writeBytes(path, threeProjects);

        QFileDialog *panel = w.openPanel(LumoCommand::importJSON);
        QVERIFY(panel);
        QCOMPARE(panel->nameFilters().first(), QStringLiteral("JSON and Canvas files (*.json *.canvas)"));
        panel->selectUrl(QUrl::fromLocalFile(path));
        // Calls the dialog's accept slot by name, as if the chosen file had been opened.
        QMetaObject::invokeMethod(panel, "accept");

        auto *choice = waitForVisible<ImportChoiceDialog>(QStringLiteral("importChoice"));
        QVERIFY(choice);
        QCOMPARE(choice->windowTitle(), QStringLiteral("Import Taskwarrior Projects"));
        QListWidget *list = choice->projectList();
        // Garden, Home and Office. Deleted tasks are not counted: Home lists 1 task because "Old"
        // is deleted, while Garden's completed task still counts, giving 2.
        QCOMPARE(list->count(), 3);
        QCOMPARE(list->item(0)->text(), QStringLiteral("Garden — 2 tasks"));
        QCOMPARE(list->item(1)->text(), QStringLiteral("Home — 1 task"));
        QCOMPARE(list->accessibleName(), QStringLiteral("Projects to import"));
        // While the question is up, no command runs.
        QVERIFY(!w.view->commandAction(LumoCommand::newProject)->isEnabled());
        w.shoot(QStringLiteral("import-choice-") + look);

        // Space on a row unticks it; with nothing ticked there is nothing to import.
        list->setFocus();
        // All three rows start ticked. After this loop none are, so Import must be disabled.
        for (int row = 0; row < 3; ++row) {
            list->setCurrentRow(row);
            QTest::keyClick(list, Qt::Key_Space);
            QCOMPARE(list->item(row)->checkState(), Qt::Unchecked);
        }
        QVERIFY(!choice->importButton()->isEnabled());
        // Ticks Garden and Office again and leaves Home out.
        for (int row : {0, 2}) {
            list->setCurrentRow(row);
            QTest::keyClick(list, Qt::Key_Space);
        }
        QVERIFY(choice->importButton()->isEnabled());
        QTest::mouseClick(choice->importButton(), Qt::LeftButton);

        QStringList expected = before + QStringList{QStringLiteral("Garden"), QStringLiteral("Office")};
        expected.sort();
        QTRY_COMPARE(w.projectNames(), expected);
        // Each is a project file of its own in the folder.
        for (const QString &name : {QStringLiteral("Garden"), QStringLiteral("Office")}) {
            const Project *project = nullptr;
            for (const Project &p : w.store->library().projects) {
                if (p.name == name)
                    project = &p;
            }
            QVERIFY(project);
            // Each imported project has a file at the workspace's URL for its id.
            QVERIFY(QFile::exists(w.store->fileURL(project->id).toLocalFile()));
        }

        auto *report = waitForVisible<QMessageBox>(QStringLiteral("importReport"));
        QVERIFY(report);
        QCOMPARE(report->text(), QStringLiteral("2 projects were imported."));
        // The report counts the deleted task and names the task whose dependency points to a uuid
        // not in the file.
        QVERIFY(report->informativeText().contains(QStringLiteral("• 1 deleted task was left out.")));
        QVERIFY(report->informativeText().contains(QStringLiteral("“Quarterly report” depends on a task that isn’t in "
                                                                  "the file")));
        w.shoot(QStringLiteral("import-report-") + look);
        QTest::keyClick(report, Qt::Key_Return);
        // Return dismisses the report, which ends the import review and enables commands again.
        QTRY_VERIFY(!w.ui->importReview());
        QVERIFY(w.view->commandAction(LumoCommand::newProject)->isEnabled());
    }

    void exportPanel_offersThreeFormats_andWritesTheChosenOne()
    {
        Window w(false);
        const Project shown = *w.store->library().current();
        QFileDialog *panel = w.openPanel(LumoCommand::exportJSON);
        QVERIFY(panel);
        QCOMPARE(panel->nameFilters(),
                 (QStringList{QStringLiteral("Corvane JSON (*.json)"), QStringLiteral("Taskwarrior JSON (*.json)"),
                              QStringLiteral("JSON Canvas (*.canvas)")}));
        // The exported file lands in the sandbox, where it is read back below.
        panel->setDirectory(w.sandbox.path());
        panel->selectFile(QStringLiteral("Kitchen Renovation.json"));
        // These object names belong to Qt's widget-based file dialog. If another dialog is used,
        // they are not found and the QVERIFY fails.
        auto *types = panel->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
        auto *name = panel->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(types && name);
        // Choosing JSON Canvas from the list puts its extension on the name.
        types->setFocus();
        // Two Down presses move from the first filter, Corvane JSON, past Taskwarrior JSON to JSON
        // Canvas.
        QTest::keyClick(types, Qt::Key_Down);
        QTest::keyClick(types, Qt::Key_Down);
        QCOMPARE(panel->selectedNameFilter(), QStringLiteral("JSON Canvas (*.canvas)"));
        QCOMPARE(name->text(), QStringLiteral("Kitchen Renovation.canvas"));
        w.shoot(QStringLiteral("export-panel-light"));
        QMetaObject::invokeMethod(panel, "accept");
        // Waits until the window state no longer reports an export in progress, so the file is
        // complete before it is read.
        QTRY_VERIFY(!w.ui->exporting());

        const QString path = w.sandbox.path(QStringLiteral("Kitchen Renovation.canvas"));
        const ExchangeImport back = importExchangeFile(QUrl::fromLocalFile(path));
        QCOMPARE(back.error, QString());
        QCOMPARE(back.format, ExchangeFormat::canvas);
        // value(0) yields a default plan if nothing was read, so an empty result fails the
        // comparison instead of crashing.
        QCOMPARE(back.plans.value(0).graph, shown.graph);
        QCOMPARE(back.plans.value(0).name, shown.name);
    }
};

QTEST_MAIN(ExchangeWindowTest)
#include "tst_exchangewindow.moc"
