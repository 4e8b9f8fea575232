/*
 * Tests the command palette: a frameless tool panel over a main window, with a search field, a
 * grouped list of commands and a controller that runs the chosen one. PaletteFixture builds a main
 * window with application-wide Palette and New Task shortcuts, gives the panel's controller to the
 * window state, and opens the palette with the same key a user would press. Its helpers type,
 * press keys, click rows and read the rows back as text. The tests cover grouping and selection,
 * search and the empty label, recent commands kept in settings across a restart, keyboard and
 * mouse choice, the ways the panel closes, refusal to open over a sheet, and where the panel is
 * placed on screen.
 */
#include "app/palette/PaletteModel.h"
#include "app/palette/PalettePanel.h"
#include "support/GuiSupport.h"
#include "support/WorkspaceFixture.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QToolButton>

using namespace corvane;
using namespace corvane::testing;

namespace {

// Rows as text: "# Group" for a header, the title for an item.
QStringList texts(const QList<PaletteRow> &rows)
{
    QStringList result;
    for (const PaletteRow &row : rows)
        result.append(row.isHeader() ? u"# " + row.headerTitle() : row.paletteItem().title);
    return result;
}

// A main window with the palette, and the two shortcuts a real window has: the palette's own
// and New Task. They are application-wide, so only the panel keeps them from acting behind it.
struct PaletteFixture : WorkspaceFixture {
    QMainWindow window;
    // Parented to the window, which deletes it.
    PalettePanel *panel = nullptr;
    // Kept so tests can spy on whether these shortcuts fire while the panel is open.
    QAction *paletteAction = nullptr;
    QAction *newTaskAction = nullptr;

    PaletteFixture()
    {
        window.setCentralWidget(new QWidget);
        window.resize(900, 620);
        // Both shortcuts belong to the window, so any key that gets past the panel would trigger
        // them.
        paletteAction = addCommand(LumoCommand::palette);
        newTaskAction = addCommand(LumoCommand::newTask);
        panel = new PalettePanel(*sandbox.settings, &window);
        // From here on, ui.palette() is this controller and the panel is what it shows.
        ui.setPalette(&panel->controller(), panel);
        environment.window = &window;
        window.show();
        window.activateWindow();
        // Application shortcuts and the keys sent later need an active window.
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }

    QAction *addCommand(LumoCommand command)
    {
        auto *action = new QAction(title(command, false), &window);
        // The optional shortcut is dereferenced, so only commands that have one may be added here.
        action->setShortcut(*shortcut(command));
        // Application scope lets the shortcut fire from any window, the panel included, unless the
        // panel consumes the key.
        action->setShortcutContext(Qt::ApplicationShortcut);
        // Runs through the same actions() executor the palette uses, which refuses commands while
        // the palette is open.
        QObject::connect(action, &QAction::triggered, &window, [this, command] { actions().run(command); });
        window.addAction(action);
        return action;
    }

    // Ctrl+Shift+P in the main window, as the user opens it.
    void open()
    {
        QTest::keyClick(&window, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
        // The panel is already shown when the key click returns.
        QVERIFY(panel->isVisible());
        // The panel's window counts as active while its parent is, so wait for the panel itself.
        QTRY_COMPARE(QApplication::activeWindow(), panel);
        QVERIFY(search()->hasFocus());
        QVERIFY(ui.palette()->isRunning());
    }

    QLineEdit *search() const { return panel->searchField(); }
    QStringList rows() const { return texts(panel->rows()); }
    QString selected() const
    {
        const int row = panel->selectedRow();
        // Empty when no row is selected, as after a search that matches nothing.
        return row < 0 ? QString() : panel->rows()[row].paletteItem().title;
    }
    // Returns -1 when no row has this text.
    int rowOf(const QString &text) const { return static_cast<int>(rows().indexOf(text)); }
    void type(const QString &text) { QTest::keyClicks(search(), text); }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(search(), key, modifiers); }
    void click(int row)
    {
        // A title that is not found gives index -1, an invalid model index and an invalid rect, so
        // the check fails instead of clicking at random.
        const QRect rect = panel->list()->visualRect(panel->list()->model()->index(row, 0));
        QVERIFY(rect.isValid());
        QTest::mouseClick(panel->list()->viewport(), Qt::LeftButton, {}, rect.center());
    }

    // The panel drawn over its window, corners cut as the window system shows them.
    void screenshot(const QString &name)
    {
        QApplication::processEvents();
        // The panel is a window of its own, so it is grabbed separately and painted onto the main
        // window's image.
        QPixmap shot = window.grab();
        QPainter painter(&shot);
        // Offset of the panel inside the shot; a panel at (440, 200) over a window at (100, 50) is
        // painted at (340, 150).
        const QPoint at = panel->geometry().topLeft() - window.geometry().topLeft();
        // A translucent panel's grab already has clear corners; an opaque one is clipped to the
        // rounded rectangle here.
        if (!panel->isTranslucent()) {
            QPainterPath corners;
            corners.addRoundedRect(QRectF(QRect(at, panel->size())), PalettePanel::cornerRadius,
                                   PalettePanel::cornerRadius);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setClipPath(corners);
        }
        painter.drawPixmap(at, panel->grab());
        painter.end();
        QVERIFY(shot.save(screenshotPath(u"palette-" + name)));
    }
};

} // namespace

class PaletteTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A fixed style keeps sizes and screenshots independent of the platform's default style.
    void initTestCase() { QApplication::setStyle(QStringLiteral("Fusion")); }

    void open_showsGroupedCommandsWithFirstEnabledItemSelected()
    {
        PaletteFixture f;
        f.open();
        QCOMPARE(f.search()->text(), QString());
        QCOMPARE(f.search()->placeholderText(), QStringLiteral("Search commands"));
        QCOMPARE(f.search()->accessibleName(), QStringLiteral("Search commands"));
        QCOMPARE(f.search()->objectName(), QStringLiteral("palette.search"));
        QCOMPARE(f.panel->list()->accessibleName(), QStringLiteral("Commands"));
        // The fixed 520 by 340 size, the same one placement() returns.
        QCOMPARE(f.panel->size(), QSize(520, 340));
        QVERIFY(f.panel->windowFlags().testFlag(Qt::Tool));
        QVERIFY(f.panel->windowFlags().testFlag(Qt::FramelessWindowHint));
        // Rounded either way: clear corners with a compositor, cut by the X server without one.
        const bool shaped = !f.panel->isTranslucent() && QGuiApplication::platformName() == u"xcb";
        // A non-empty mask is expected only on xcb without translucency.
        QCOMPARE(!f.panel->mask().isEmpty(), shaped);
        QCOMPARE(f.panel->testAttribute(Qt::WA_TranslucentBackground), f.panel->isTranslucent());
        // Placed from the window's frame geometry and its screen's available area.
        QCOMPARE(f.panel->geometry(),
                 PalettePanel::placement(f.window.frameGeometry(), f.window.screen()->availableGeometry()));

        // No recent commands yet: the first section is Tasks, and every command is listed once.
        const QStringList rows = f.rows();
        QCOMPARE(rows.first(), QStringLiteral("# Tasks"));
        QCOMPARE(
            rows.filter(QStringLiteral("# ")),
            QStringList({QStringLiteral("# Tasks"), QStringLiteral("# Projects"), QStringLiteral("# View"),
                         QStringLiteral("# Filters"), QStringLiteral("# Map Layout"), QStringLiteral("# Corvane")}));
        // Six headers and 31 commands; the palette's own command is left out.
        QCOMPARE(rows.size(), 6 + 31);
        QVERIFY(!rows.contains(QStringLiteral("Command Palette…")));
        // The first selectable row, since the Tasks header above it is skipped.
        QCOMPARE(f.selected(), QStringLiteral("New Task…"));
        QVERIFY(!f.panel->emptyLabel()->isVisible());

        // Headers and disabled items cannot be chosen; shortcuts read as this platform writes them.
        const QAbstractItemModel *model = f.panel->list()->model();
        const QModelIndex header = model->index(0, 0);
        const QModelIndex newTask = model->index(f.rowOf(QStringLiteral("New Task…")), 0);
        const QModelIndex editTask = model->index(f.rowOf(QStringLiteral("Edit Task…")), 0);
        const QModelIndex sample = model->index(f.rowOf(QStringLiteral("Create Sample Project")), 0);
        QVERIFY(!model->flags(header).testFlag(Qt::ItemIsSelectable));
        QVERIFY(model->flags(newTask).testFlag(Qt::ItemIsSelectable));
        // Edit Task… is disabled while no task is selected.
        QVERIFY(!model->flags(editTask).testFlag(Qt::ItemIsEnabled));
        QCOMPARE(newTask.data(PaletteModel::shortcutRole).toString(), shortcutText(LumoCommand::newTask));
        // Accessible text joins the title and the shortcut with a comma; an item without a
        // shortcut, such as Create Sample Project, reads as its title alone.
        QCOMPARE(newTask.data(Qt::AccessibleTextRole).toString(),
                 QStringLiteral("New Task…, ") + shortcutText(LumoCommand::newTask));
        QCOMPARE(sample.data(Qt::AccessibleTextRole).toString(), QStringLiteral("Create Sample Project"));
        QCOMPARE(header.data(Qt::AccessibleTextRole).toString(), QStringLiteral("Tasks"));
#ifndef Q_OS_MACOS
        // Checked as literal Ctrl+N, and Show in File Manager is listed, only when not on macOS.
        QCOMPARE(newTask.data(PaletteModel::shortcutRole).toString(), QStringLiteral("Ctrl+N"));
        QVERIFY(f.rows().contains(QStringLiteral("Show in File Manager")));
#endif

        {
            PaletteScope light(QApplication::style()->standardPalette());
            f.screenshot(QStringLiteral("grouped-light"));
        }
        {
            PaletteScope dark(darkPalette());
            f.screenshot(QStringLiteral("grouped-dark"));
        }
    }

    void kanban_runsBoardAndListsItFirstUnderRecent_alsoAfterRestart()
    {
        PaletteFixture f;
        f.open();
        // The query finds Board even though its title does not contain it.
        f.type(QStringLiteral("kanban"));
        QCOMPARE(f.rows(), QStringList{QStringLiteral("Board")});
        QCOMPARE(f.selected(), QStringLiteral("Board"));
        f.key(Qt::Key_Return);

        QVERIFY(!f.panel->isVisible());
        QVERIFY(!f.ui.palette()->isRunning());
        QCOMPARE(f.ui.mode(), Mode::board);
        // Recents are stored as command keys under recentKey.
        QCOMPARE(f.sandbox.settings->value(CommandSearch::recentKey).toStringList(),
                 QStringList{QStringLiteral("board")});
        // Focus went back to the window the palette was called over.
        QVERIFY(QTest::qWaitForWindowActive(&f.window));

        // The next showing starts empty, with Board first under Recent, and Board selected.
        f.actions().run(LumoCommand::palette);
        QVERIFY(f.panel->isVisible());
        QCOMPARE(f.search()->text(), QString());
        QCOMPARE(f.rows().mid(0, 3),
                 QStringList({QStringLiteral("# Recent"), QStringLiteral("Board"), QStringLiteral("# Tasks")}));
        // Row 1 is Board; row 0 is the Recent header.
        QCOMPARE(f.panel->selectedRow(), 1);
        f.key(Qt::Key_Escape);

        // After a restart: new settings and window state over the same file, a new panel.
        f.sandbox.settings->sync();
        QSettings reopened(f.sandbox.settings->fileName(), QSettings::IniFormat);
        WindowState ui(&reopened);
        QWidget window;
        window.resize(800, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // A new panel over the same file also lists Board under Recent, so recents come from
        // settings, not from the first panel.
        PalettePanel panel(reopened, &window);
        panel.controller().show(&window, f.actions().items(), [](LumoCommand) {});
        QVERIFY(panel.isVisible());
        QCOMPARE(texts(panel.rows()).mid(0, 2), QStringList({QStringLiteral("# Recent"), QStringLiteral("Board")}));
        panel.dismiss(false);
    }

    void query_recomputedOnEveryKeystroke_withLabelWhenNothingMatches()
    {
        PaletteFixture f;
        f.open();
        f.type(QStringLiteral("task"));
        QCOMPARE(f.rows().first(), QStringLiteral("New Task…"));
        QCOMPARE(f.rows().last(), QStringLiteral("Toggle Completion"));
        {
            PaletteScope light(QApplication::style()->standardPalette());
            f.screenshot(QStringLiteral("search-light"));
        }
        {
            PaletteScope dark(darkPalette());
            f.screenshot(QStringLiteral("search-dark"));
        }

        // type() appends, so the field now holds "taskzzz".
        f.type(QStringLiteral("zzz"));
        QCOMPARE(f.rows(), QStringList());
        QVERIFY(f.panel->emptyLabel()->isVisible());
        QCOMPARE(f.panel->emptyLabel()->text(), QStringLiteral("No Matching Commands"));
        // -1 means no row is selected.
        QCOMPARE(f.panel->selectedRow(), -1);
        {
            PaletteScope light(QApplication::style()->standardPalette());
            f.screenshot(QStringLiteral("empty-light"));
        }
        // With no rows, Return and Down do nothing: the panel stays open, the mode stays list and
        // no recent is recorded.
        f.key(Qt::Key_Return);
        f.key(Qt::Key_Down);
        QVERIFY(f.panel->isVisible());
        QVERIFY(f.ui.palette()->isRunning());
        QCOMPARE(f.ui.mode(), Mode::list);
        QVERIFY(!f.sandbox.settings->contains(CommandSearch::recentKey));

        // Deleting the letters brings the rows back.
        for (int i = 0; i < 3; ++i)
            f.key(Qt::Key_Backspace);
        QVERIFY(!f.panel->emptyLabel()->isVisible());
        QCOMPARE(f.rows().first(), QStringLiteral("New Task…"));
        QCOMPARE(f.selected(), QStringLiteral("New Task…"));
    }

    // The clear button appears with the first letter and goes with the last.
    void clearButton_onlyWhileThereIsTextToClear()
    {
        PaletteFixture f;
        f.open();
        auto clearButton = [&]() -> QToolButton * {
            for (QToolButton *button : f.search()->findChildren<QToolButton *>()) {
                // The clear button is a QToolButton the field adds with a default action; the
                // search icon is told apart by its action's object name.
                if (button->defaultAction() && button->defaultAction()->objectName() != u"palette.searchIcon")
                    return button;
            }
            return nullptr;
        };
        const auto shown = [&] {
            QToolButton *button = clearButton();
            return button && button->isVisible() && button->isEnabled();
        };
        QVERIFY(f.search()->text().isEmpty());
        QVERIFY(!shown());
        f.screenshot(QStringLiteral("palette-search-empty"));
        f.type(QStringLiteral("ma"));
        // Retries in case the button fades in.
        QTRY_VERIFY(shown());
        f.screenshot(QStringLiteral("palette-search-typed"));
        // Gone at once when the text goes, not after a fade: by the button, by typing, and when
        // the palette opens again.
        QTest::mouseClick(clearButton(), Qt::LeftButton);
        QCOMPARE(f.search()->text(), QString());
        QVERIFY(!shown());
        f.type(QStringLiteral("x"));
        QVERIFY(shown());
        f.key(Qt::Key_Backspace);
        QVERIFY(!shown());
        f.type(QStringLiteral("map"));
        f.key(Qt::Key_Escape);
        QTRY_VERIFY(!f.panel->isVisible());
        // Reopening drops the "map" typed before Escape.
        f.open();
        QCOMPARE(f.search()->text(), QString());
        QVERIFY(!shown());
    }

    void arrowKeys_moveOverEnabledItemsOnly_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QString>("selected");
        // Grouped, with Board recent: Recent, Board, Tasks, New Task…, then five disabled task
        // commands (nothing is selected in the list), Projects, New Project…
        QTest::newRow("start") << QList<int>{} << QStringLiteral("Board");
        QTest::newRow("up at the top keeps it") << QList<int>{Qt::Key_Up} << QStringLiteral("Board");
        QTest::newRow("down over the header") << QList<int>{Qt::Key_Down} << QStringLiteral("New Task…");
        QTest::newRow("down over disabled items")
            << QList<int>{Qt::Key_Down, Qt::Key_Down} << QString::fromUtf8("New Project…");
        QTest::newRow("and back up") << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}
                                     << QString::fromUtf8("New Task…");
        // Sixty downs are more than there are rows, so the selection must stop on the last item.
        QList<int> toTheEnd(60, Qt::Key_Down);
        QTest::newRow("down at the end keeps the last") << toTheEnd << QString::fromUtf8("Settings…");
    }

    void arrowKeys_moveOverEnabledItemsOnly()
    {
        QFETCH(QList<int>, keys);
        QFETCH(QString, selected);
        PaletteFixture f;
        // Records Board before opening, so the list starts with Recent and Board.
        CommandSearch::record(LumoCommand::board, *f.sandbox.settings);
        f.open();
        QScrollBar *bar = f.panel->list()->verticalScrollBar();
        for (int key : std::as_const(keys))
            f.key(static_cast<Qt::Key>(key));
        QCOMPARE(f.selected(), selected);
        // At the first item the view stays scrolled to the top.
        if (keys.isEmpty() || keys == QList<int>{Qt::Key_Up})
            QCOMPARE(bar->value(), 0); // the Recent header is in view
        // Only the sixty-key row has more than 30 keys; at the last item the list is scrolled to
        // the bottom.
        if (keys.size() > 30)
            QCOMPARE(bar->value(), bar->maximum());
    }

    void upAtFirstItem_scrollsTheHeaderBackIntoView()
    {
        PaletteFixture f;
        f.open();
        QScrollBar *bar = f.panel->list()->verticalScrollBar();
        // Scrolled away (a wheel would do this); the selection stays on the first item.
        bar->setValue(bar->maximum());
        QVERIFY(bar->value() > 0);
        // Up on the first item keeps the selection but scrolls back to show the header above it.
        f.key(Qt::Key_Up);
        QCOMPARE(f.selected(), QStringLiteral("New Task…"));
        QCOMPARE(bar->value(), 0);
    }

    void newTaskQuery_returnOpensTheNewTaskEditor()
    {
        PaletteFixture f;
        f.open();
        f.type(QStringLiteral("new task"));
        QCOMPARE(f.selected(), QStringLiteral("New Task…"));
        // Keypad Enter acts like Return.
        f.key(Qt::Key_Enter, Qt::KeypadModifier);
        QVERIFY(!f.panel->isVisible());
        QCOMPARE(f.ui.editor(), std::optional<Editor>(Editor::newTask()));
        QCOMPARE(CommandSearch::recents(*f.sandbox.settings), QList<LumoCommand>{LumoCommand::newTask});
    }

    void shortcutsTypedIntoThePalette_runNothingBehindIt()
    {
        PaletteFixture f;
        f.open();
        QSignalSpy newTask(f.newTaskAction, &QAction::triggered);
        QSignalSpy palette(f.paletteAction, &QAction::triggered);
        // New Task's shortcut and the palette's own shortcut, typed into the field, trigger
        // neither window action.
        f.key(Qt::Key_N, Qt::ControlModifier);
        f.key(Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(newTask.count(), 0);
        QCOMPARE(palette.count(), 0);
        QVERIFY(!f.ui.editor());
        QVERIFY(f.panel->isVisible());
        // Even if a shortcut got through, the executor refuses while the palette is open.
        f.actions().run(LumoCommand::newTask);
        QVERIFY(!f.ui.editor());

        // Keys with modifiers are the field's own: Shift+Home selects what was typed.
        f.type(QStringLiteral("board"));
        // Shift+Home is handled by the field and selects all five typed letters.
        f.key(Qt::Key_Home, Qt::ShiftModifier);
        QCOMPARE(f.search()->selectedText(), QStringLiteral("board"));
        QVERIFY(f.panel->isVisible());
    }

    void searchFieldMenu_keepsThePaletteOpen()
    {
        PaletteFixture f;
        f.open();
        // The field's context menu is a window of its own; choosing from it is not a click elsewhere.
        QMenu menu(f.search());
        QAction *select = menu.addAction(QStringLiteral("Select All"));
        QSignalSpy chosen(select, &QAction::triggered);
        menu.popup(f.search()->mapToGlobal(QPoint(20, 20)));
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        // Clicks the action's centre inside the menu's own window.
        QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(select).center());
        QCOMPARE(chosen.count(), 1);
        QVERIFY(f.panel->isVisible());
        QVERIFY(f.ui.palette()->isRunning());
    }

    void returnDuringInputMethodComposition_confirmsTextRunsNothing()
    {
        PaletteFixture f;
        f.open();
        // "kan" is only preedit text: Return belongs to the input method and runs nothing, and
        // Escape does not close the panel.
        QInputMethodEvent composing(QStringLiteral("kan"), {});
        QApplication::sendEvent(f.search(), &composing);
        f.key(Qt::Key_Return);
        f.key(Qt::Key_Escape);
        QVERIFY(f.panel->isVisible());
        QCOMPARE(f.ui.mode(), Mode::list);

        // The commit turns the preedit into real text, "kanban", which filters the list to Board.
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("kanban"));
        QApplication::sendEvent(f.search(), &commit);
        QCOMPARE(f.rows(), QStringList{QStringLiteral("Board")});
        f.key(Qt::Key_Return);
        QCOMPARE(f.ui.mode(), Mode::board);
    }

    void clickingRows_runsEnabledOnes()
    {
        PaletteFixture f;
        f.open();
        // Clicks a disabled item and then a header: neither one runs a command, closes the panel
        // or takes the selection.
        f.click(f.rowOf(QStringLiteral("Edit Task…")));
        f.click(f.rowOf(QStringLiteral("# Tasks")));
        QVERIFY(f.panel->isVisible());
        QVERIFY(f.ui.palette()->isRunning());
        QCOMPARE(f.selected(), QStringLiteral("New Task…"));
        QVERIFY(!f.ui.editor());
        QVERIFY(!f.sandbox.settings->contains(CommandSearch::recentKey));

        f.type(QStringLiteral("map"));
        f.click(f.rowOf(QStringLiteral("Map")));
        QVERIFY(!f.panel->isVisible());
        QCOMPARE(f.ui.mode(), Mode::map);
        QCOMPARE(CommandSearch::recents(*f.sandbox.settings), QList<LumoCommand>{LumoCommand::map});
    }

    void escape_closesAndGivesFocusBack()
    {
        PaletteFixture f;
        f.open();
        f.type(QStringLiteral("board"));
        f.key(Qt::Key_Escape);
        QVERIFY(!f.panel->isVisible());
        QVERIFY(!f.ui.palette()->isRunning());
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        QCOMPARE(f.ui.mode(), Mode::list);
        QVERIFY(!f.sandbox.settings->contains(CommandSearch::recentKey));
        // Closing again is harmless; the panel is reused for the next showing.
        f.ui.palette()->close(true);
        f.open();
        QCOMPARE(f.search()->text(), QString());
    }

    void closedFromOutside_withoutGivingFocusBack_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("another window activated") << QStringLiteral("deactivate");
        QTest::newRow("progress tracking switched") << QStringLiteral("progress");
        QTest::newRow("window opens a project") << QStringLiteral("controller");
        QTest::newRow("window closes") << QStringLiteral("parent");
        QTest::newRow("click in the window") << QStringLiteral("click");
    }

    void closedFromOutside_withoutGivingFocusBack()
    {
        QFETCH(QString, how);
        PaletteFixture f;
        QWidget other;
        other.resize(200, 100);
        f.open();
        QVERIFY(QApplication::activeWindow() == f.panel);

        // Each branch closes the panel from outside: activating another window, switching progress
        // tracking off, a controller close(false), a click in the window, or closing the window.
        if (how == u"deactivate") {
            other.show();
            other.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&other));
        } else if (how == u"progress") {
            f.ui.setProgressEnabled(false);
        } else if (how == u"controller") {
            f.ui.palette()->close(false);
        } else if (how == u"click") {
            QTest::mouseClick(f.window.centralWidget(), Qt::LeftButton);
        } else {
            f.window.close();
        }
        QTRY_VERIFY(!f.panel->isVisible());
        QVERIFY(!f.ui.palette()->isRunning());
        QApplication::processEvents();
        // Whichever way it closed, the main window does not get focus back.
        QVERIFY(QApplication::activeWindow() != &f.window);
        if (how == u"deactivate")
            QCOMPARE(QApplication::activeWindow(), &other);
        QCOMPARE(f.ui.mode(), Mode::list);
    }

    void openWhileASheetIsUp_doesNothing()
    {
        PaletteFixture f;
        // While the environment reports a sheet, the palette command is refused.
        f.environment.sheet = true;
        f.actions().run(LumoCommand::palette);
        QVERIFY(!f.panel->isVisible());
        f.environment.sheet = false;

        // A real window-modal dialog over the window stops the panel itself too.
        QDialog sheet(&f.window);
        sheet.setWindowModality(Qt::WindowModal);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        // A direct show on the controller is also refused while a window-modal dialog is over the
        // window.
        f.ui.palette()->show(&f.window, f.actions().items(), [](LumoCommand) {});
        QVERIFY(!f.panel->isVisible());
        QVERIFY(!f.ui.palette()->isRunning());
        sheet.close();

        // Nor over a hidden window, or over the panel itself.
        QWidget hidden;
        f.ui.palette()->show(&hidden, f.actions().items(), [](LumoCommand) {});
        f.ui.palette()->show(f.panel, f.actions().items(), [](LumoCommand) {});
        QVERIFY(!f.panel->isVisible());
    }

    void controller_outlivesItsPanel()
    {
        Sandbox sandbox;
        QWidget window;
        auto *panel = new PalettePanel(*sandbox.settings, &window);
        PalettePanelController controller(panel);
        // The panel is deleted while the controller still refers to it; afterwards show and close
        // must still be callable, and panel() reports null.
        delete panel;
        QVERIFY(!controller.isVisible());
        QVERIFY(!controller.hasPendingRun());
        controller.show(&window, {}, [](LumoCommand) {});
        controller.close(true);
        QCOMPARE(controller.panel(), nullptr);
    }

    void placement_data()
    {
        QTest::addColumn<QRect>("window");
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QRect>("expected");
        const QRect screen(0, 0, 1920, 1080);
        // x centres the 520-wide panel: 100 + (1000 − 520) / 2 = 340. This window is tall enough
        // that the top sits 96 below its own, 50 + 96 = 146.
        QTest::newRow("tall window: 96 below its top")
            << QRect(100, 50, 1000, 800) << screen << QRect(340, 146, 520, 340);
        // y = 50 + (400 − 340) / 2 = 80, halfway into the spare height; x = 100 + (800 − 520) / 2
        // = 240.
        QTest::newRow("medium window: half the difference")
            << QRect(100, 50, 800, 400) << screen << QRect(240, 80, 520, 340);
        // x = 100 + (400 − 520) / 2 = 40, and the top lines up with the window's top at 50.
        QTest::newRow("shorter than the panel: top aligned")
            << QRect(100, 50, 400, 300) << screen << QRect(40, 50, 520, 340);
        // The centred x would be 1740; the right screen edge limits it to 1920 − 520 = 1400.
        QTest::newRow("off the right edge: pulled back")
            << QRect(1700, 100, 600, 800) << screen << QRect(1400, 196, 520, 340);
        // The centred position would be (−360, −200), which the screen's corner clamps to (0, 0).
        QTest::newRow("off the top left: pulled in") << QRect(-300, -200, 400, 300) << screen << QRect(0, 0, 520, 340);
        // The bottom screen edge limits y to 1080 − 340 = 740.
        QTest::newRow("below the screen: pulled up")
            << QRect(100, 900, 800, 600) << screen << QRect(240, 740, 520, 340);
        // Clamping uses the given screen, which starts at x 1920; x = 2000 + (800 − 520) / 2 =
        // 2140.
        QTest::newRow("second screen") << QRect(2000, 100, 800, 900) << QRect(1920, 0, 1280, 1024)
                                       << QRect(2140, 196, 520, 340);
        // A screen smaller than the panel keeps it at the screen's top-left at full size.
        QTest::newRow("screen smaller than the panel")
            << QRect(0, 0, 300, 200) << QRect(0, 0, 400, 300) << QRect(0, 0, 520, 340);
    }

    void placement()
    {
        QFETCH(QRect, window);
        QFETCH(QRect, screen);
        QFETCH(QRect, expected);
        QCOMPARE(PalettePanel::placement(window, screen), expected);
    }
};

QTEST_MAIN(PaletteTest)
#include "tst_palette.moc"
