/*
 * Drives the settings window through its general and files tabs against a WorkspaceFixture,
 * checking that each control stores its preference, moves the library folder or shows the right
 * state. The window's chooseFolder, askMove and showAlert members are replaced with lambdas, so no
 * folder panel or alert opens and their calls can be counted. Each test builds its own fixture, so
 * the stored settings, the store and the window state start fresh. The pane set on f.ui decides
 * which tab the window opens on.
 */
#include "app/settings/FilesSettings.h"
#include "app/window/Sidebar.h"
#include "support/GuiSupport.h"
#include "support/WorkspaceFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTabWidget>

using namespace corvane;
using namespace corvane::testing;

class SettingsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:

    void generalTab_storesTheLaunchPreferences()
    {
        WorkspaceFixture f;
        CorvaneSettings settings(f.store, f.ui, f.environment);
        settings.show();
        // Window size is fixed per tab: 480 by 330 here and 480 by 260 on the files tab, so a
        // layout that grows fails these checks.
        QCOMPARE(settings.size(), QSize(480, 330));
        auto *startView = settings.findChild<QComboBox *>(QStringLiteral("startViewPicker"));
        // Picker index 2 is expected to store the value Board under the start view key.
        startView->setCurrentIndex(2);
        QCOMPARE(f.sandbox.settings->value(WindowState::startViewKey).toString(), QStringLiteral("Board"));
        // Storing a start view must not switch the running window, whose mode stays list.
        QCOMPARE(f.ui.mode(), Mode::list); // takes effect at the next launch
        settings.findChild<QCheckBox *>(QStringLiteral("showInspectorToggle"))->click();
        QCOMPARE(f.sandbox.settings->value(WindowState::showInspectorAtLaunchKey).toBool(), true);
        // The spy is attached before the click, so exactly one emission is expected.
        QSignalSpy counts(&settings, &CorvaneSettings::showCountsChanged);
        settings.findChild<QCheckBox *>(QStringLiteral("showCountsToggle"))->click();
        QCOMPARE(counts.count(), 1);
        // One click stores false, so the counts toggle starts checked.
        QCOMPARE(f.sandbox.settings->value(WindowState::showTaskCountsKey).toBool(), false);
        settings.findChild<QCheckBox *>(QStringLiteral("progressToggle"))->click();
        // The progress toggle acts on f.ui directly, not only on stored settings.
        QVERIFY(!f.ui.progressEnabled());
        saveScreenshot(settings, QStringLiteral("settings-general"));
    }

    void filesTab_choosesAFolderAndMovesTheProjects()
    {
        WorkspaceFixture f;
        CorvaneSettings settings(f.store, f.ui, f.environment);
        f.ui.setSettingsPane(SettingsPane::files);
        settings.show();
        // Setting the files pane before show() opens the window on tab index 1.
        QCOMPARE(settings.tabs()->currentIndex(), 1);
        QCOMPARE(settings.size(), QSize(480, 260));
        saveScreenshot(settings, QStringLiteral("settings-files"));

        const QString target = f.sandbox.path(QStringLiteral("Chosen"));
        QDir().mkpath(target);
        int asked = 0;
        // A fixed answer stands in for the folder panel, so the click goes straight to the move
        // question with target as the chosen folder.
        settings.chooseFolder = [&] { return std::optional<QUrl>(QUrl::fromLocalFile(target)); };
        // Answering move makes the store carry existing projects to the new folder; asked proves
        // the question came exactly once.
        settings.askMove = [&](const QUrl &) {
            ++asked;
            return FolderChange::move;
        };
        QStringList alerts;
        // Only titles are kept; an empty list afterwards means the move raised no alert.
        settings.showAlert = [&](const QString &title, const QString &) { alerts.append(title); };
        QTest::mouseClick(settings.findChild<QPushButton *>(QStringLiteral("chooseFolderButton")), Qt::LeftButton);
        QCOMPARE(asked, 1);
        QVERIFY(alerts.isEmpty());
        QCOMPARE(f.store.folder(), QUrl::fromLocalFile(target));
        // A project file from the fixture's library must now be in the chosen folder.
        QVERIFY(QFile::exists(target + QStringLiteral("/Kitchen Renovation.corvane")));
        QCOMPARE(settings.locationPicker()->currentText(), QStringLiteral("Custom Folder"));
    }

    // The folder path shows whole when it fits two lines of the label, else cut in the middle.
    void folderPath_fitsTwoLinesOfTheLabelCutInTheMiddle_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<bool>("cut");
        QTest::newRow("short") << QStringLiteral("Plans") << false;
        QTest::newRow("two lines") << QStringLiteral("Projects for the house/Kitchen and bathroom renovation") << false;
        // Too long for two lines of the label at this window width, so this one must be cut.
        QTest::newRow("long") << QStringLiteral("Shared/Renovation/2024/Kitchen and bathroom/Contractors and "
                                                "suppliers/Quotes and invoices/Second floor/Final plans")
                              << true;
    }

    void folderPath_fitsTwoLinesOfTheLabelCutInTheMiddle()
    {
        QFETCH(QString, relative);
        QFETCH(bool, cut);
        WorkspaceFixture f;
        const QString target = f.sandbox.path(relative);
        QVERIFY(QDir().mkpath(target));
        // keep leaves any projects where they are; the folder is set before the window reads it.
        f.store.changeFolder(LibraryLocation::custom, QUrl::fromLocalFile(target),
                             [](const QUrl &) { return FolderChange::keep; });
        CorvaneSettings settings(f.store, f.ui, f.environment);
        f.ui.setSettingsPane(SettingsPane::files);
        settings.show();
        // Waiting for exposure lets layout settle, so contentsRect and geometry report real sizes.
        QVERIFY(QTest::qWaitForWindowExposed(&settings));
        QCOMPARE(settings.size(), QSize(480, 260));

        auto *label = settings.findChild<QLabel *>(QStringLiteral("folderPath"));
        // The label breaks the path into at most two lines with a newline.
        const QStringList lines = label->text().split(u'\n');
        const int width = label->contentsRect().width();
        const QFontMetrics metrics = label->fontMetrics();
        QVERIFY(lines.size() <= 2);
        for (const QString &line : lines)
            QVERIFY2(metrics.horizontalAdvance(line) <= width, qPrintable(line));
        // Height must hold every line at the font's line spacing, or the second line would be
        // clipped.
        QVERIFY(label->height() >= metrics.lineSpacing() * lines.size());
        QVERIFY(label->geometry().right() <= settings.width());
        // The tooltip carries the full path whether or not the text is cut.
        QCOMPARE(label->toolTip(), target);
        // Joining with nothing gives back the shown path, since the line break adds no characters.
        const QString shown = lines.join(QString());
        if (!cut) {
            QCOMPARE(shown, target);
        } else {
            // Cut in the middle, both lines filled to the label's real width.
            QCOMPARE(lines.size(), 2);
            // The ellipsis marks the cut; its index splits the kept head from the kept tail.
            const qsizetype mark = shown.indexOf(u'\u2026');
            QVERIFY(mark > 0);
            QVERIFY(target.startsWith(shown.left(mark)));
            QVERIFY(target.endsWith(shown.mid(mark + 1)));
            // Head and tail may differ by at most two characters: 40 before the mark and 42 after
            // passes, 40 and 43 fails.
            QVERIFY(qAbs(mark - (shown.size() - mark - 1)) <= 2);
            // Each line must come within three widest-glyph widths of the label width, so the cut
            // keeps as much of the path as fits.
            for (const QString &line : lines)
                QVERIFY2(metrics.horizontalAdvance(line) > width - 3 * metrics.maxWidth(), qPrintable(line));
        }
        // Data tags become file names with spaces turned into dashes, e.g. "two lines" gives
        // settings-files-path-two-lines.
        saveScreenshot(settings, QStringLiteral("settings-files-path-") +
                                     QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
    }

    void cancelledFolderPanel_changesNothing()
    {
        WorkspaceFixture f;
        CorvaneSettings settings(f.store, f.ui, f.environment);
        // An empty optional stands for a panel the user cancelled.
        settings.chooseFolder = [] { return std::optional<QUrl>(); };
        settings.choose(LibraryLocation::custom);
        // Both the store's location and the picker stay on the local setting.
        QCOMPARE(f.store.location(), LibraryLocation::local);
        QCOMPARE(settings.locationPicker()->currentText(), QStringLiteral("On This Computer"));
    }

    void whileBusy_theFolderControlsAreDisabled()
    {
        WorkspaceFixture f;
        CorvaneSettings settings(f.store, f.ui, f.environment);
        f.ui.setSettingsPane(SettingsPane::files);
        // With a new task editor open, the controls that change the folder lock, while revealing
        // the folder stays available.
        f.ui.setEditor(Editor::newTask());
        QVERIFY(!settings.locationPicker()->isEnabled());
        QVERIFY(!settings.findChild<QPushButton *>(QStringLiteral("chooseFolderButton"))->isEnabled());
        QVERIFY(settings.findChild<QPushButton *>(QStringLiteral("revealFolderButton"))->isEnabled());
    }

    void iCloudUnavailable_isDisabled_andAFailedChangeShowsTheSettingsAlert()
    {
        WorkspaceFixture f;
        CorvaneSettings settings(f.store, f.ui, f.environment);
        // The picker entry at index 1 is disabled because that location is unavailable in the
        // fixture's environment.
        auto *model = qobject_cast<QStandardItemModel *>(settings.locationPicker()->model());
        QVERIFY(!model->item(1)->isEnabled());
        QStringList messages;
        settings.showAlert = [&](const QString &title, const QString &message) {
            messages.append(title + u'|' + message);
        };
        // Choosing it anyway must report through showAlert with this exact title and message.
        settings.choose(LibraryLocation::iCloud);
        QCOMPARE(messages, QStringList{QStringLiteral("Couldn’t Open Project Folder|The project folder is unavailable. "
                                                      "Choose a folder in Settings → Files.")});
        // store.error() stays unset, so the failure reaches only the settings alert.
        QVERIFY(!f.store.error()); // not the main window's alert
    }

    void failedStart_showsRetry()
    {
        // Built by hand rather than with the fixture, so the store starts from a custom folder
        // that does not exist yet.
        Sandbox sandbox;
        sandbox.settings->setValue(FolderPreferences::locationKey, QStringLiteral("custom"));
        sandbox.settings->setValue(FolderPreferences::customPathKey, sandbox.path(QStringLiteral("Later")));
        Workspace store(sandbox.preferences());
        // Loading fails because the Later folder is missing.
        QVERIFY(store.loadFailed());
        WindowState ui(sandbox.settings.get());
        FakeEnvironment environment;
        CorvaneSettings settings(store, ui, environment);
        ui.setSettingsPane(SettingsPane::files);
        settings.show();
        auto *retry = settings.findChild<QPushButton *>(QStringLiteral("retryButton"));
        QVERIFY(retry->isVisible());
        QVERIFY(!settings.findChild<QPushButton *>(QStringLiteral("revealFolderButton"))->isVisible());
        saveScreenshot(settings, QStringLiteral("settings-files-failed"));
        // Once the folder exists, retry must reload the store and swap the retry button for the
        // path label.
        QDir().mkpath(sandbox.path(QStringLiteral("Later")));
        QTest::mouseClick(retry, Qt::LeftButton);
        QVERIFY(!store.loadFailed());
        QVERIFY(!retry->isVisible());
        QVERIFY(settings.findChild<QLabel *>(QStringLiteral("folderPath"))->isVisible());
    }
};

QTEST_MAIN(SettingsTest)
#include "tst_settings.moc"
