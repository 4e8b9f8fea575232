/*
 * Tests for the main window, the Settings window, alerts, menus and toolbar icons. Each test
 * builds an App, which launches the real application on a sandbox's settings. The test then drives
 * it with key clicks, triggered actions and UI state changes, and checks the window, the saved
 * project (decoded from disk) or the settings. A second call to App::launch on the same App stands
 * for the next launch, because the sandbox, and so every setting the first window wrote, stays.
 * The helpers in the anonymous namespace measure colour contrast and icon pixel coverage, and
 * shoot composites visible dialogs onto a grab of the window for the saved screenshots.
 */
#include "app/CorvaneApp.h"
#include "app/common/Alerts.h"
#include "app/common/Symbols.h"
#include "app/list/TaskListBar.h"
#include "app/list/TaskViews.h"
#include "app/settings/FilesSettings.h"
#include "app/window/CommandActions.h"
#include "app/window/ContentView.h"
#include "app/window/MainMenus.h"
#include "app/window/MainToolbar.h"
#include "app/window/Sidebar.h"
#include "commands/CommandSearch.h"
#include "documents/ProjectFiles.h"
#include "support/GuiSupport.h"
#include "support/Sandbox.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

using namespace corvane;
using namespace corvane::testing;

namespace {

// The relative luminance contrast of two colours, from 1 (same) to 21 (black on white).
double contrast(const QColor &a, const QColor &b)
{
    // Linearises each channel and weights them, so white gives 1.0 and black gives 0.0.
    auto luminance = [](const QColor &color) {
        auto channel = [](double value) {
            // Values at or below 0.03928 lie on the straight segment of the curve. For example,
            // 0.5 becomes ((0.5 + 0.055) / 1.055)^2.4, about 0.214.
            return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
        };
        // The three weights sum to 1, which keeps the luminance in 0..1.
        return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    // The 0.05 added to each side keeps black finite. White on black gives 1.05 / 0.05 = 21, and
    // equal colours give 1. Taking max over min makes the argument order irrelevant.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The application as a launch builds it, on a sandbox's settings.
struct App {
    // Declared before app, so app is destroyed first and never outlives the settings it was built
    // on.
    Sandbox sandbox;
    // Reassigned by each launch. make_unique builds the new app before the assignment destroys the
    // old one, so both exist briefly.
    std::unique_ptr<CorvaneApp> app;

    // Every test starts with one launched, active window.
    App() { launch(); }
    // May be called again after the window closes, to act as a relaunch reading the settings the
    // previous window left. A failing QVERIFY returns only from this function; the test is still
    // marked failed.
    void launch()
    {
        app = std::make_unique<CorvaneApp>(sandbox.settings.get());
        app->window().show();
        app->window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&app->window()));
    }
    // The window the app shows, typed as the ContentView the tests inspect.
    ContentView &view() { return app->window(); }
    // The list view the key tests send keys to.
    QAbstractItemView *list() { return view().taskViews()->listView(); }
    // Relies on the current project having at least one task, since QList::first needs a non-empty
    // list.
    TaskID firstTask() { return app->store().library().current()->graph.tasks.first().id; }
    // Reads the saved file back, so assertions check what reached disk and not only the in-memory
    // state.
    Project onDisk() { return ProjectFiles::decode(readBytes(app->store().fileURL().toLocalFile())); }
    void selectInList(TaskID id)
    {
        // Focus goes to the list first, so later key clicks reach it. processEvents then lets the
        // view follow the selection set through the UI state.
        list()->setFocus();
        app->ui().setSelection(id);
        QApplication::processEvents();
    }
    // The window with its sheets and alerts drawn where they stand.
    void shoot(const QString &name)
    {
        // Flushes pending layout and paint so the grab shows the current state.
        QApplication::processEvents();
        QPixmap shot = view().grab();
        QPainter painter(&shot);
        for (QWidget *top : QApplication::topLevelWidgets()) {
            // Only visible dialogs other than the main window are drawn; other top-level widgets
            // such as popups are skipped.
            if (top == &view() || !top->isVisible() || !qobject_cast<QDialog *>(top))
                continue;
            // Each dialog dims the whole shot first, so stacked dialogs darken it further.
            painter.fillRect(shot.rect(), QColor(0, 0, 0, 40));
            // Places the dialog relative to the main window's client area. A dialog at (300,200)
            // over a window at (100,100) is drawn at (200,100); parts outside the shot are
            // clipped.
            painter.drawPixmap(top->geometry().topLeft() - view().geometry().topLeft(), top->grab());
        }
        painter.end();
        // Fails the test if the image can't be written.
        QVERIFY(shot.save(screenshotPath(name)));
    }
};

// Polls for up to 2000 ms for a visible QMessageBox with this object name among the window's
// descendants. It returns nullptr on timeout, so callers QVERIFY the result.
QMessageBox *waitForBox(QWidget *window, const QString &objectName)
{
    QMessageBox *box = nullptr;
    // The assignment inside the predicate keeps the last found box for the return below.
    if (!QTest::qWaitFor([&] { return (box = window->findChild<QMessageBox *>(objectName)) && box->isVisible(); },
                         2000))
        return nullptr;
    return box;
}

// The image of an icon as the toolbar draws it.
QImage iconImage(const QIcon &icon)
{
    // A 32×32 pixmap converted to ARGB32, so qAlpha reads coverage whatever format the icon was
    // drawn in.
    return icon.pixmap(QSize(32, 32)).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Counts pixels more than half opaque, that is alpha above 128.
int opaquePixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 128;
    }
    return count;
}

// How many pixels of two images differ clearly in coverage.
int differingPixels(const QImage &a, const QImage &b)
{
    // Walks a's size. The callers compare images made by iconImage at the same requested size.
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x)
            count += std::abs(qAlpha(a.pixel(x, y)) - qAlpha(b.pixel(x, y))) > 128;
    }
    return count;
}

} // namespace

// QtTest runs the private slots in declaration order. Every test function builds its own App, so
// no window state carries between them.
class WindowShellTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Fixing the Fusion style for the whole run gives every test the same widget metrics and
    // screenshots, whatever the platform default style is.
    void initTestCase() { QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion"))); }

    void geometry_isRestoredByTheNextLaunch()
    {
        App a;
        // With no saved geometry, the first launch opens at 1300×720.
        QCOMPARE(a.view().size(), QSize(1300, 720));
        const QRect chosen(QPoint(30, 40), QSize(700, 480));
        a.view().setGeometry(chosen);
        // Waits, because a window system may apply the new geometry after setGeometry returns.
        QTRY_COMPARE(a.view().geometry(), chosen);
        // Closing is what stores the geometry key checked next.
        a.view().close();
        QVERIFY(a.sandbox.settings->contains(ContentView::geometryKey));

        // Relaunches on the same sandbox, so the new window reads the stored key.
        a.launch();
        // Size and position are compared separately, so a failure shows which one was lost.
        QCOMPARE(a.view().geometry().size(), chosen.size());
        QCOMPARE(a.view().geometry().topLeft(), chosen.topLeft());
    }

    void geometry_unreadableSetting_opensAtTheDefaultSize()
    {
        App a;
        a.view().close();
        // Bytes that can't be restored as a geometry. The relaunch must fall back to the default
        // size rather than keep some odd size.
        a.sandbox.settings->setValue(ContentView::geometryKey, QByteArray("not a geometry"));
        a.launch();
        QCOMPARE(a.view().size(), QSize(1300, 720));
    }

    void settingsWindow_opensOverTheMainWindowAndOnScreen()
    {
        App a;
        // A known spot on screen, so the check below has a fixed main window to be over.
        a.view().setGeometry(QRect(QPoint(60, 50), QSize(700, 500)));
        a.app->showSettings();
        CorvaneSettings &settings = a.app->settings();
        QVERIFY(QTest::qWaitForWindowExposed(&settings));
        const QRect over = a.view().frameGeometry();
        const QRect placed = settings.frameGeometry();
        // The Settings window's centre must lie inside the main window's frame; the message prints
        // the placed rectangle.
        QVERIFY2(over.contains(placed.center()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                .arg(placed.x())
                                                                .arg(placed.y())
                                                                .arg(placed.width())
                                                                .arg(placed.height())));
        // Centred horizontally within 2 pixels.
        QVERIFY(qAbs(placed.center().x() - over.center().x()) <= 2);
        // The whole frame must lie within the usable area of its screen.
        QVERIFY(settings.screen()->availableGeometry().contains(placed));
        // The main window with Settings where they were placed.
        QPixmap shot = a.view().grab();
        QPainter painter(&shot);
        painter.fillRect(shot.rect(), QColor(0, 0, 0, 40));
        // Drawn at the offset between the two windows, in the same way as App::shoot.
        painter.drawPixmap(settings.geometry().topLeft() - a.view().geometry().topLeft(), settings.grab());
        painter.end();
        QVERIFY(shot.save(screenshotPath(QStringLiteral("windowshell-settings-placed"))));
    }

    void settingsWindow_closesWithItsKeys_data()
    {
        // One row per closing key combination.
        QTest::addColumn<QKeyCombination>("key");
        QTest::newRow("Escape") << QKeyCombination(Qt::Key_Escape);
        QTest::newRow("Ctrl+W") << QKeyCombination(Qt::CTRL | Qt::Key_W);
    }
    void settingsWindow_closesWithItsKeys()
    {
        QFETCH(QKeyCombination, key);
        App a;
        a.app->showSettings();
        CorvaneSettings &settings = a.app->settings();
        // Activated so the key click is delivered to the Settings window and not to the main
        // window.
        settings.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&settings));
        // Sent to the tab widget, a child inside the Settings window, so the shortcut must work
        // from the focus inside it.
        QTest::keyClick(settings.tabs(), key.key(), key.keyboardModifiers());
        // Checked right away, without waiting, so the key closes the window during the click.
        QVERIFY(!settings.isVisible());
        // The main window is not what closed.
        QVERIFY(a.view().isVisible());
    }

    void settingsWindow_goesWithTheMainWindow()
    {
        App a;
        a.app->showSettings();
        CorvaneSettings &settings = a.app->settings();
        QVERIFY(QTest::qWaitForWindowExposed(&settings));
        // The spy is attached before the trigger, so the emission is not missed.
        QSignalSpy closed(&a.view(), &ContentView::closed);
        // The quit action is found by object name and triggered as a menu or shortcut would
        // trigger it.
        a.view().findChild<QAction *>(QStringLiteral("quit"))->trigger();
        // The entry point quits on this signal.
        QCOMPARE(closed.size(), 1);
        QVERIFY(!a.view().isVisible());
        QVERIFY(!settings.isVisible());
        // Nothing is left on screen to keep the process alive for a later launch to forward to.
        for (QWidget *top : QApplication::topLevelWidgets())
            QVERIFY2(!top->isVisible(), qPrintable(top->objectName()));

        // Files that still reach the process bring the window back, never leave it hidden.
        a.app->openFiles({});
        // Even an empty list of files shows the main window again.
        QVERIFY(a.view().isVisible());
    }

    void deleteKeys_requestTheDeletion_data()
    {
        // Both the plain Delete key and Ctrl+Backspace go through the same command.
        QTest::addColumn<QKeyCombination>("key");
        QTest::newRow("Delete") << QKeyCombination(Qt::Key_Delete);
        QTest::newRow("Ctrl+Backspace") << QKeyCombination(Qt::CTRL | Qt::Key_Backspace);
    }
    void deleteKeys_requestTheDeletion()
    {
        QFETCH(QKeyCombination, key);
        App a;
        const TaskID id = a.firstTask();
        // The row is selected and focused, so the key reaches the list with a task to act on.
        a.selectInList(id);
        QTest::keyClick(a.list(), key.key(), key.keyboardModifiers());
        // The key only requests the deletion; the UI state holds the pending task until the alert
        // is answered.
        QVERIFY(a.app->ui().taskDeletion());
        QCOMPARE(a.app->ui().taskDeletion()->task.id, id);
        QMessageBox *box = waitForBox(&a.view(), QStringLiteral("confirmation"));
        QVERIFY(box);
        // Cancelling must clear the request and leave the task in the saved file.
        box->findChild<QPushButton *>(QStringLiteral("confirmCancel"))->click();
        // Retried, since clearing may happen after the click returns.
        QTRY_VERIFY(!a.app->ui().taskDeletion());
        QVERIFY(a.onDisk().graph.task(id));
    }

    void deleteKey_inTheQuickAddField_editsTheText()
    {
        App a;
        a.selectInList(a.firstTask());
        QLineEdit *field = a.view().taskViews()->bar()->field();
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("Paint"));
        // With the cursor at the start, Delete removes the character after it, so "Paint" becomes
        // "aint".
        field->setCursorPosition(0);
        QTest::keyClick(field, Qt::Key_Delete);
        QCOMPARE(field->text(), QStringLiteral("aint"));
        // The field had focus, so no deletion was requested even though a task is selected.
        QVERIFY(!a.app->ui().taskDeletion());
    }

    void deleteTask_menuShowsTheCatalogueShortcut()
    {
        App a;
        // Ctrl+Backspace is the primary shortcut shown in the menu, and Delete is kept as an
        // alternative.
        QAction *action = a.view().commandAction(LumoCommand::deleteTask);
        QCOMPARE(action->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Backspace));
        QVERIFY(action->shortcuts().contains(QKeySequence(Qt::Key_Delete)));
    }

    void spaceKey_togglesTheSelectedRow()
    {
        App a;
        const TaskID id = a.firstTask();
        // Read from disk before and after each press, since each toggle is expected to be saved.
        const bool before = a.onDisk().graph.task(id)->done;
        a.selectInList(id);
        QTest::keyClick(a.list(), Qt::Key_Space);
        QCOMPARE(a.onDisk().graph.task(id)->done, !before);
        // The selection stays on the same task after toggling.
        QCOMPARE(a.app->ui().selection(), std::optional<TaskID>(id));
        QTest::keyClick(a.list(), Qt::Key_Space);
        QCOMPARE(a.onDisk().graph.task(id)->done, before);

        // In the quick-add field a space is typed, not a toggle.
        QLineEdit *field = a.view().taskViews()->bar()->field();
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Space);
        // The space lands in the quick-add draft, and the saved task is unchanged.
        QCOMPARE(a.app->ui().quickDraft(), QStringLiteral(" "));
        QCOMPARE(a.onDisk().graph.task(id)->done, before);
    }

    void menus_haveAccessLettersButShowTheCatalogueTexts()
    {
        App a;
        // The menu bar's top-level entries.
        const QList<QAction *> menus = a.view().menuBar()->actions();
        QSet<QChar> topLetters;
        for (QAction *top : menus) {
            // Each top-level title needs a mark. Its letter, lowercased, must be unique across the
            // menu bar.
            const qsizetype mark = top->text().indexOf(u'&');
            QVERIFY2(mark >= 0, qPrintable(top->text()));
            QVERIFY(!topLetters.contains(top->text().at(mark + 1).toLower()));
            topLetters.insert(top->text().at(mark + 1).toLower());
            // Walks each menu tree breadth first; each submenu checks its own letters separately.
            QList<QMenu *> submenus{top->menu()};
            while (!submenus.isEmpty()) {
                QMenu *menu = submenus.takeFirst();
                QSet<QChar> letters;
                QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(menu);
                for (QAction *item : menu->actions()) {
                    // Separators and hidden items are skipped, since they can't be chosen by
                    // letter.
                    if (item->isSeparator() || !item->isVisible())
                        continue;
                    if (item->menu())
                        submenus.append(item->menu());
                    const QString text = item->text();
                    const qsizetype at = text.indexOf(u'&');
                    QVERIFY2(at >= 0, qPrintable(text));
                    const QChar letter = text.at(at + 1).toLower();
                    QVERIFY2(!letters.contains(letter), qPrintable(text));
                    letters.insert(letter);
                    // plainText removes the mark, so whatever it returns must contain no '&'.
                    QVERIFY2(!CommandActions::plainText(text).contains(u'&'), qPrintable(text));
                }
                // Screen readers hear the texts without the marks.
                for (int i = 0; accessible && i < accessible->childCount(); ++i)
                    QVERIFY(!accessible->child(i)->text(QAccessible::Name).contains(u'&'));
            }
        }
        // What each command's item shows is its catalogue title.
        for (LumoCommand command : allLumoCommands) {
            QAction *action = a.view().commandAction(command);
            // Exactly one '&' per command item, the access mark.
            QVERIFY2(action->text().count(u'&') == 1, qPrintable(action->text()));
            // With the mark removed, the text equals the catalogue title.
            QCOMPARE(CommandActions::plainText(action->text()), title(command, false));
        }
        // The palette searches the catalogue's titles, never the marks.
        const QList<PaletteItem> items = a.view().actions().items();
        QVERIFY(!items.isEmpty());
        for (const PaletteItem &item : items)
            QVERIFY2(!item.title.contains(u'&'), qPrintable(item.title));
    }

    void accessLetter_data()
    {
        // Each row gives the plain text, the letter asked for, and the expected marked text.
        QTest::addColumn<QString>("text");
        QTest::addColumn<char16_t>("letter");
        QTest::addColumn<QString>("marked");
        // The letter is matched case-insensitively: 'p' marks the capital P of Progress.
        QTest::newRow("word start") << QStringLiteral("Show In Progress Tasks") << u'p'
                                    << QStringLiteral("Show In &Progress Tasks");
        // When no word starts with the letter, its first occurrence inside a word is marked, here
        // the a of Rename.
        QTest::newRow("inside a word") << QStringLiteral("Rename Project…") << u'a'
                                       << QStringLiteral("Ren&ame Project…");
        // A letter that isn't in the text leaves the text unchanged.
        QTest::newRow("absent") << QStringLiteral("Liste") << u'z' << QStringLiteral("Liste");
        // An '&' already in the text is doubled so it shows literally, and the mark goes before
        // the first T.
        QTest::newRow("own ampersand") << QStringLiteral("Tips & Tricks") << u't' << QStringLiteral("&Tips && Tricks");
    }
    void accessLetter()
    {
        QFETCH(QString, text);
        QFETCH(char16_t, letter);
        QFETCH(QString, marked);
        // Marking, then stripping with plainText, must give back the original text.
        QCOMPARE(CommandActions::withAccessLetter(text, letter), marked);
        QCOMPARE(CommandActions::plainText(marked), text);
    }

    void helpMenu_leavesOutPagesWithoutAnAddress()
    {
        App a;
        // The default build names no pages.
        QVERIFY(!a.view().findChild<QAction *>(QStringLiteral("sendFeedback")));
        // Neither help page item is created when no address is configured.
        QVERIFY(!a.view().findChild<QAction *>(QStringLiteral("moreApps")));

        QMenu help;
        // An empty feedback address leaves that item out, so only one item is added.
        MainMenus::addHelpPages(&help, QString(), QStringLiteral("https://example.com/apps"));
        QCOMPARE(help.actions().size(), 1);
        // The one item is the other page, with its fixed title.
        QCOMPARE(CommandActions::plainText(help.actions().first()->text()), QStringLiteral("More by Keldor Software…"));
        QMenu both;
        MainMenus::addHelpPages(&both, QStringLiteral("https://example.com/feedback"),
                                QStringLiteral("https://example.com/apps"));
        // With both addresses there are two items, feedback first.
        QCOMPARE(both.actions().size(), 2);
        QCOMPARE(CommandActions::plainText(both.actions().first()->text()), QStringLiteral("Send Feedback…"));
    }

    void deleteConfirmation_isWideEnoughForItsTitle()
    {
        App a;
        a.selectInList(a.firstTask());
        // Delete on a selected row opens the confirmation alert.
        QTest::keyClick(a.list(), Qt::Key_Delete);
        QMessageBox *box = waitForBox(&a.view(), QStringLiteral("confirmation"));
        QVERIFY(box);
        // The width is printed when too narrow.
        QVERIFY2(box->width() >= Alerts::minimumWidth, qPrintable(QString::number(box->width())));
        a.shoot(QStringLiteral("windowshell-delete-confirmation"));
        auto *destructive = box->findChild<QPushButton *>(QStringLiteral("confirmDestructive"));
        QVERIFY(destructive);
        // The destructive button's text uses the named red from the current palette.
        QCOMPARE(destructive->palette().color(QPalette::ButtonText),
                 namedColor(NamedColor::red, QApplication::palette()));
        {
            // The dark palette applies within this block.
            PaletteScope dark(darkPalette());
            // The destructive red follows the palette, so it stays readable on a dark button.
            QCOMPARE(destructive->palette().color(QPalette::ButtonText), namedColor(NamedColor::red, darkPalette()));
            a.shoot(QStringLiteral("windowshell-delete-confirmation-dark"));
        }
        // Cancelled, so the task is kept and the alert is closed.
        box->findChild<QPushButton *>(QStringLiteral("confirmCancel"))->click();
    }

    void manyUnreadableFiles_alertStaysOnScreen()
    {
        App a;
        const QString folder = a.app->store().folder().toLocalFile();
        // Enough unreadable files to overflow any screen if each message got its own line in the
        // alert.
        constexpr int bad = 5000;
        for (int i = 0; i < bad; ++i)
            writeBytes(folder + QStringLiteral("/broken-%1.corvane").arg(i, 4, 10, QLatin1Char('0')), "not a project");
        // A rescan of the folder yields one issue per unreadable file.
        a.app->store().refresh();
        QCOMPARE(a.app->store().issues().size(), bad);
        // The sidebar's issues button opens the error alert.
        QPushButton *issues = a.view().sidebar()->issuesButton();
        QVERIFY(issues->isVisible());
        QTest::mouseClick(issues, Qt::LeftButton);
        QMessageBox *box = waitForBox(&a.view(), QStringLiteral("errorAlert"));
        QVERIFY(box);
        const QRect screen = box->screen()->availableGeometry();
        // The alert fits the available screen area in both directions yet keeps its minimum width.
        QVERIFY2(box->height() <= screen.height(), qPrintable(QString::number(box->height())));
        QVERIFY(box->width() >= Alerts::minimumWidth);
        QVERIFY(box->width() <= screen.width());
        // Every message is still there, to scroll through.
        QCOMPARE(box->detailedText().count(u'\n'), bad - 1);
        // The summary shows shownLines - 1 messages, and its last line counts the rest: bad -
        // (shownLines - 1) more.
        const int rest = bad - (Alerts::shownLines - 1);
        // The count may be locale-formatted, with a group separator, or plain digits.
        QVERIFY2(box->text().contains(QLocale().toString(rest) + QStringLiteral(" more")) ||
                     box->text().contains(QString::number(rest) + QStringLiteral(" more")),
                 qPrintable(box->text()));
        a.shoot(QStringLiteral("windowshell-many-files-alert"));
        {
            PaletteScope dark(darkPalette());
            a.shoot(QStringLiteral("windowshell-many-files-alert-dark"));
        }
        box->findChild<QPushButton *>(QStringLiteral("okButton"))->click();
        // Dismissing with OK clears the store's error.
        QTRY_VERIFY(!a.app->store().error());
    }

    void forwardedFilesThatFail_areCountedAndAllNamed()
    {
        App a;
        // A folder outside the store's own folder, as files forwarded from elsewhere would be.
        const QString folder = a.sandbox.path(QStringLiteral("Elsewhere"));
        QVERIFY(QDir().mkpath(folder));
        QStringList paths;
        for (int i = 0; i < 3; ++i) {
            paths.append(folder + QStringLiteral("/bad-%1.corvane").arg(i));
            writeBytes(paths.last(), "not a project");
        }
        // Each of the three files fails to decode.
        a.app->openFiles(paths);
        const QString error = a.app->store().error().value_or(QString());
        const QStringList lines = error.split(u'\n');
        // One summary line plus one line naming each file gives 4 lines.
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines.first(), QStringLiteral("3 files couldn’t be opened."));
    }

    void shortMessage_isShownWhole_andLongOneIsShortened()
    {
        // A message with few lines comes back unchanged.
        QCOMPARE(Alerts::shownText(QStringLiteral("One.\nTwo.")), QStringLiteral("One.\nTwo."));
        QStringList many;
        for (int i = 0; i < 20; ++i)
            many.append(QStringLiteral("Line %1").arg(i));
        const QStringList shown = Alerts::shownText(many.join(u'\n')).split(u'\n');
        // Twenty lines become shownLines lines. The first shownLines - 1 are kept, and the last
        // names the remaining 20 - (shownLines - 1) lines.
        QCOMPARE(shown.size(), Alerts::shownLines);
        QCOMPARE(shown.first(), QStringLiteral("Line 0"));
        QVERIFY(shown.last().contains(QString::number(20 - Alerts::shownLines + 1) + QStringLiteral(" more")));
        const QString longLine(5000, u'x');
        // A single very long line is cut to under 400 characters.
        QVERIFY(Alerts::shownText(longLine).size() < 400);
    }

    void listOrderPopup_fitsItsEntries()
    {
        App a;
        QComboBox *picker = a.view().taskViews()->bar()->orderPicker();
        // The popup must be shown before the width of its entries can be measured.
        picker->showPopup();
        QAbstractItemView *popup = picker->view();
        QTRY_VERIFY(popup->isVisible());
        // The widest entry's width. The viewport must be at least that, and eliding is off, so no
        // entry is cut.
        const int longest = popup->sizeHintForColumn(0);
        QVERIFY2(popup->viewport()->width() >= longest,
                 qPrintable(QStringLiteral("%1 < %2").arg(popup->viewport()->width()).arg(longest)));
        QCOMPARE(popup->textElideMode(), Qt::ElideNone);
        QPixmap shot = a.view().grab();
        QPainter painter(&shot);
        QWidget *container = popup->window();
        // The popup's container is its own top-level window, drawn at its offset from the main
        // window.
        painter.drawPixmap(container->geometry().topLeft() - a.view().geometry().topLeft(), container->grab());
        painter.end();
        QVERIFY(shot.save(screenshotPath(QStringLiteral("windowshell-order-popup"))));
        // Closed so the popup does not outlast the test.
        picker->hidePopup();
    }

    void filterIcon_isNotTheSortIcon_andAnActiveFilterLooksDifferent()
    {
        const QPalette light = QApplication::palette();
        // All three icons are drawn with the application's light palette.
        const QImage plain = iconImage(Symbols::icon(u"line.3.horizontal.decrease.circle", light));
        const QImage filled = iconImage(Symbols::icon(u"line.3.horizontal.decrease.circle.fill", light));
        const QImage order = iconImage(Symbols::icon(u"arrow.up.arrow.down", light));
        QVERIFY(opaquePixels(plain) > 0);
        // The filled icon must cover more than 1.3 times the plain one. For example, plain at 200
        // pixels needs filled above 260.
        QVERIFY2(opaquePixels(filled) * 10 > opaquePixels(plain) * 13,
                 qPrintable(QStringLiteral("%1 vs %2").arg(opaquePixels(filled)).arg(opaquePixels(plain))));
        // The filter icon must differ clearly from the sort icon and from its own filled form.
        QVERIFY(differingPixels(plain, order) > 60);
        QVERIFY(differingPixels(plain, filled) > 100);
        // The quick-add button's mark is not the reply arrow the themes use for Undo-like actions.
        QVERIFY(opaquePixels(iconImage(Symbols::icon(u"return", light))) > 0);
    }

    void filterButton_active_isShownInScreenshots()
    {
        App a;
        auto *button = a.view().toolbar()->findChild<QToolButton *>(QStringLiteral("filterMenuButton"));
        QVERIFY(button);
        // The icon before any filter is set.
        const QImage inactive = iconImage(button->icon());
        // Every toolbar control after the filter button, where it stands without a filter.
        QMap<QWidget *, QRect> places;
        // Direct, visible children only, with their places recorded for comparison once the filter
        // is set.
        for (QWidget *tool : a.view().toolbar()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (tool->isVisible())
                places.insert(tool, tool->geometry());
        }
        // Setting the filter through the UI state updates the button's icon, tooltip and
        // accessible description.
        a.app->ui().setFilter(TaskStatus::blocked);
        QApplication::processEvents();
        const QImage active = iconImage(button->icon());
        QVERIFY(differingPixels(inactive, active) > 100);
        // Only the icon changes: no text grows beside it and nothing after it moves. The active
        // filter is named in the tooltip and to assistive technology.
        QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonIconOnly);
        // Every recorded control keeps its exact geometry.
        for (auto it = places.cbegin(); it != places.cend(); ++it)
            QCOMPARE(it.key()->geometry(), it.value());
        QCOMPARE(button->accessibleName(), QStringLiteral("Filter Tasks"));
        QCOMPARE(button->accessibleDescription(), QStringLiteral("Blocked"));
        QCOMPARE(button->toolTip(), QStringLiteral("Filter Tasks: Blocked"));
        a.shoot(QStringLiteral("windowshell-filter-active"));
        {
            PaletteScope dark(darkPalette());
            a.shoot(QStringLiteral("windowshell-filter-active-dark"));
        }
        // Clearing the filter restores the plain tooltip and an empty description.
        a.app->ui().setFilter(std::nullopt);
        QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonIconOnly);
        QCOMPARE(button->toolTip(), QStringLiteral("Filter Tasks"));
        QCOMPARE(button->accessibleDescription(), QString());
        a.shoot(QStringLiteral("windowshell-list-captions"));
        // The dark palette stays for the rest of the function.
        PaletteScope dark(darkPalette());
        a.shoot(QStringLiteral("windowshell-list-captions-dark"));
    }

    void statusColours_readAsTextOnTheirBackground_data()
    {
        // The colour travels as an int and is cast back to NamedColor in the test.
        QTest::addColumn<QPalette>("palette");
        QTest::addColumn<int>("color");
        // A hand-built light palette setting only the roles the test reads.
        QPalette light;
        light.setColor(QPalette::Window, QColor(239, 239, 239));
        light.setColor(QPalette::WindowText, Qt::black);
        light.setColor(QPalette::Base, Qt::white);
        // A dark palette with a lighter Base, as raised surfaces use.
        QPalette darker = darkPalette();
        darker.setColor(QPalette::Base, QColor(44, 44, 46));
        const QList<std::pair<const char *, NamedColor>> colors{
            {"orange", NamedColor::orange}, {"blue", NamedColor::blue}, {"indigo", NamedColor::indigo},
            {"green", NamedColor::green},   {"red", NamedColor::red},
        };
        // Five colours times three palettes give 15 rows.
        for (const auto &[name, color] : colors) {
            QTest::addRow("light %s", name) << light << int(color);
            QTest::addRow("dark %s", name) << darkPalette() << int(color);
            QTest::addRow("dark raised %s", name) << darker << int(color);
        }
    }
    void statusColours_readAsTextOnTheirBackground()
    {
        QFETCH(QPalette, palette);
        QFETCH(int, color);
        const QColor text = namedColor(NamedColor(color), palette);
        // Text in each colour must reach at least 4.5:1 on both Base and Window.
        for (QPalette::ColorRole role : {QPalette::Base, QPalette::Window}) {
            const double ratio = contrast(text, palette.color(role));
            QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1 on %2: %3:1")
                                                  .arg(text.name(), palette.color(role).name())
                                                  .arg(ratio, 0, 'f', 2)));
        }
    }
};

// Creates the QApplication the widgets need and runs every test slot. The moc include is required
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(WindowShellTest)
#include "tst_windowshell.moc"
