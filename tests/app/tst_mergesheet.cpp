#include "../workspace/WorkspaceFixture.h"
#include "GuiTestSupport.h"
#include "app/inspector/TaskInspector.h"
#include "app/window/ContentView.h"
#include "app/window/InspectorColumn.h"
#include "app/window/MergePresenter.h"
#include "app/window/MergeSheet.h"
#include "app/window/Sidebar.h"
#include "commands/WindowPresentation.h"
#include "commands/WindowState.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTreeView>

using namespace corvane;
using namespace corvane::testing;
using namespace Qt::StringLiterals;

namespace {

constexpr int reloadTimeout = 2000;

void replaceOutside(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    QVERIFY(file.commit());
}

class PaletteScope {
public:
    explicit PaletteScope(const QPalette &palette) : m_saved(QApplication::palette())
    {
        QApplication::setPalette(palette);
        QApplication::processEvents();
    }
    ~PaletteScope()
    {
        QApplication::setPalette(m_saved);
        QApplication::processEvents();
    }

private:
    QPalette m_saved;
};

} // namespace

class MergeSheetTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init();
    void cleanup();

    void outsideChange_keepsTheInspectorDraft();
    void conflictCopy_sheetLaterMarksTheProject();

private:
    std::unique_ptr<Sandbox> m_sandbox;
    std::unique_ptr<Workspace> m_store;
    std::unique_ptr<WindowState> m_ui;
    AppEnvironment m_environment;
    std::unique_ptr<ContentView> m_window;
    Project m_plan;
    QString m_planPath;

    const Project &held() const { return m_store->library().projects[m_store->library().indexOf(m_plan.id)]; }
    QString copyPath() const
    {
        return m_sandbox->documentsFolder() + u"/Plan (conflicted copy 2026-12-17 142530).corvane"_s;
    }
    void screenshot(QWidget *widget, const QString &name) { widget->grab().save(screenshotPath(name)); }
};

void MergeSheetTest::init()
{
    m_sandbox = std::make_unique<Sandbox>();
    m_plan = makeProject(u"Plan"_s, 3);
    m_plan.graph.tasks[0].title = u"Order the tiles"_s;
    m_plan.graph.tasks[1].title = u"Lay the floor"_s;
    m_plan.graph.tasks[1].note = u"Start by the door."_s;
    m_plan.graph.tasks[2].title = u"Grout"_s;
    m_planPath = writeProject(m_sandbox->documentsFolder(), m_plan).toLocalFile();
    writeProject(m_sandbox->documentsFolder(), makeProject(u"Garden"_s, 2));
    m_store = std::make_unique<Workspace>(m_sandbox->preferences());
    m_store->setWatchDelay(100);
    m_store->selectProject(m_plan.id);
    m_ui = std::make_unique<WindowState>(m_sandbox->settings.get());
    m_window = std::make_unique<ContentView>(*m_store, *m_ui, m_environment, WindowPlugins::standard());
    m_window->resize(1300, 720);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void MergeSheetTest::cleanup()
{
    m_window.reset();
    m_ui.reset();
    m_store.reset();
    m_sandbox.reset();
}

void MergeSheetTest::outsideChange_keepsTheInspectorDraft()
{
    m_ui->setInspector(true);
    m_ui->setSelection(2);
    auto *inspector = qobject_cast<TaskInspector *>(m_window->inspectorColumn()->inspector());
    QVERIFY(inspector);
    QTRY_VERIFY(inspector->isVisible());
    QLineEdit *title = inspector->titleField();
    title->setFocus();
    QTRY_VERIFY(title->hasFocus());
    title->selectAll();
    QTest::keyClicks(title, u"Lay the oak floor"_s);

    // Meanwhile the other device changes another task.
    Project outside = m_plan;
    outside.graph.tasks[2].title = u"Grout and seal"_s;
    replaceOutside(m_planPath, ProjectFiles::encode(outside));
    QTRY_COMPARE_WITH_TIMEOUT(held().graph.tasks[2].title, u"Grout and seal"_s, reloadTimeout);
    QCOMPARE(m_window->presentation().project().graph.tasks[2].title, u"Grout and seal"_s);

    // The typing is still there and lands on the reloaded project.
    QCOMPARE(title->text(), u"Lay the oak floor"_s);
    QTest::keyClick(title, Qt::Key_Return);
    QTRY_COMPARE(held().graph.tasks[1].title, u"Lay the oak floor"_s);
    const Project onDisk = ProjectFiles::decode(readBytes(m_planPath));
    QCOMPARE(onDisk.graph.tasks[1].title, u"Lay the oak floor"_s);
    QCOMPARE(onDisk.graph.tasks[2].title, u"Grout and seal"_s);
    QCOMPARE(m_store->error(), std::nullopt);
}

void MergeSheetTest::conflictCopy_sheetLaterMarksTheProject()
{
    m_store->updateTask(2, u"Edit Task"_s, [](TaskItem &task) {
        task.title = u"Lay the floor in oak"_s;
        task.note = u"Start by the window."_s;
    });
    m_store->toggle(1);
    Project there = m_plan;
    there.graph.tasks[1].title = u"Lay the floor in slate"_s;
    there.graph.tasks[1].note = u"Start by the door, leave a gap at the wall."_s;
    there.graph.tasks[2].title = u"Grout twice"_s;
    writeBytes(copyPath(), ProjectFiles::encode(there));
    const QByteArray copyBytes = readBytes(copyPath());

    QTRY_VERIFY_WITH_TIMEOUT(m_window->mergePresenter()->sheet(), reloadTimeout);
    MergeSheet *sheet = m_window->mergePresenter()->sheet();
    QTRY_VERIFY(sheet->isVisible());
    QCOMPARE(sheet->windowTitle(), u"Changes Made on Two Devices"_s);
    QCOMPARE(sheet->windowModality(), Qt::WindowModal);
    const auto keepMine = sheet->findChildren<QRadioButton *>(u"keepThisDevice"_s);
    QCOMPARE(keepMine.size(), 1);
    QCOMPARE(keepMine[0]->text(), u"Keep This Device’s"_s);
    QVERIFY(keepMine[0]->isChecked());
    QCOMPARE(sheet->findChild<QRadioButton *>(u"keepOtherDevice"_s)->text(), u"Keep the Other Device’s"_s);
    QCOMPARE(sheet->findChildren<QLabel *>(u"thisDeviceValue"_s).size(), 2); // title and notes
    // Later sits before Merge, which ends the row; neither carries an icon.
    QVERIFY(sheet->laterButton()->geometry().right() < sheet->mergeButton()->geometry().left());
    QVERIFY(sheet->laterButton()->icon().isNull());
    QVERIFY(sheet->mergeButton()->icon().isNull());
    QVERIFY(sheet->mergeButton()->isDefault());
    for (QWidget *control : sheet->findChildren<QAbstractButton *>())
        QVERIFY2(!control->accessibleName().isEmpty() || !static_cast<QAbstractButton *>(control)->text().isEmpty(),
                 qPrintable(control->objectName()));
    screenshot(sheet, u"merge-sheet-light"_s);
    {
        PaletteScope dark(darkPalette());
        MergeSheet darkSheet(*m_store->pendingMerge(m_plan.id), *m_store, m_window.get());
        darkSheet.setWindowModality(Qt::NonModal);
        darkSheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&darkSheet));
        screenshot(&darkSheet, u"merge-sheet-dark"_s);
        darkSheet.disconnect(&darkSheet);
        darkSheet.hide();
    }

    // Later: both files stay as they are and the sidebar marks the project.
    const QByteArray fileBytes = readBytes(m_planPath);
    QTest::mouseClick(sheet->laterButton(), Qt::LeftButton);
    QTRY_VERIFY(!m_window->mergePresenter()->sheet());
    QVERIFY(m_store->pendingMerge(m_plan.id)->deferred);
    QCOMPARE(readBytes(m_planPath), fileBytes);
    QCOMPARE(readBytes(copyPath()), copyBytes);
    QTest::qWait(400);
    QVERIFY(!m_window->mergePresenter()->sheet());
    auto *model = qobject_cast<QStandardItemModel *>(m_window->sidebar()->list()->model());
    const int row = int(m_store->library().indexOf(m_plan.id));
    QVERIFY(model->item(row)->accessibleText().endsWith(u", changes to merge"_s));
    QVERIFY(!model->item(int(m_store->library().indexOf(m_store->library().projects[1 - row].id)))
                 ->accessibleText()
                 .contains(u"merge"_s));
    screenshot(m_window.get(), u"merge-sidebar-mark"_s);

    // The sidebar’s menu brings the sheet back; the other device’s title and notes win.
    QTreeView *list = m_window->sidebar()->list();
    std::unique_ptr<QMenu> menu(m_window->sidebar()->contextMenuAt(list->visualRect(model->index(row, 0)).center()));
    QAction *merge = menu->findChild<QAction *>(u"mergeChanges"_s);
    QVERIFY(merge);
    merge->trigger();
    QTRY_VERIFY(m_window->mergePresenter()->sheet());
    sheet = m_window->mergePresenter()->sheet();
    QRadioButton *other = sheet->findChild<QRadioButton *>(u"keepOtherDevice"_s);
    QTest::mouseClick(other, Qt::LeftButton, {}, QPoint(8, other->height() / 2));
    QTest::mouseClick(sheet->mergeButton(), Qt::LeftButton);
    QTRY_VERIFY(!m_window->mergePresenter()->sheet());

    const Project merged = held();
    QCOMPARE(merged.graph.tasks[1].title, u"Lay the floor in slate"_s);
    QCOMPARE(merged.graph.tasks[1].note, std::optional(u"Start by the door, leave a gap at the wall."_s));
    QCOMPARE(merged.graph.tasks[2].title, u"Grout twice"_s);
    QVERIFY(merged.graph.tasks[0].done);
    QCOMPARE(ProjectFiles::decode(readBytes(m_planPath)), merged);
    QVERIFY(!QFile::exists(copyPath()));
    QVERIFY(!model->item(row)->accessibleText().contains(u"merge"_s));
    QCOMPARE(m_window->undoStack()->undoText(), u"Merge Changes from Another Device"_s);
}

QTEST_MAIN(MergeSheetTest)
#include "tst_mergesheet.moc"
