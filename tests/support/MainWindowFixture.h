#pragma once

// The real main window over a sandboxed workspace, shown and active: the fixture of the window
// tests. Suites add their own helpers by deriving from it.

#include "app/AppServices.h"
#include "app/window/ContentView.h"
#include "support/GuiSupport.h"
#include "support/Sandbox.h"

#include <QApplication>
#include <QDialog>
#include <QPainter>
#include <QPixmap>
#include <QTest>

#include <functional>
#include <memory>

namespace corvane::testing {

struct MainWindowFixture {
    Sandbox sandbox;
    std::unique_ptr<Workspace> store;
    std::unique_ptr<WindowState> ui;
    AppEnvironment environment;
    std::unique_ptr<ContentView> view;

    // `prepare` runs on the sandbox before the workspace loads it (files, settings); `size` is the
    // window's size, its own choice when empty.
    explicit MainWindowFixture(const std::function<void(Sandbox &)> &prepare = {}, QSize size = {})
    {
        if (prepare)
            prepare(sandbox);
        store = std::make_unique<Workspace>(sandbox.preferences());
        ui = std::make_unique<WindowState>(sandbox.settings.get());
        view = std::make_unique<ContentView>(*store, *ui, environment);
        if (size.isValid())
            view->resize(size);
        view->show();
        view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
    }
    ~MainWindowFixture()
    {
        view.reset();
        ui.reset();
        store.reset();
    }
    MainWindowFixture(const MainWindowFixture &) = delete;
    MainWindowFixture &operator=(const MainWindowFixture &) = delete;

    const Project &project() const { return *store->library().current(); }
    Project onDisk() const { return projectOnDisk(*store); }

    // Keys as the user presses them: to the focused widget of the window, shortcuts first.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QWidget *target = QApplication::focusWidget();
        QTest::keyClick(target ? target : view.get(), key, modifiers);
    }

    // The window with its sheets and alerts drawn where they stand, dimmed behind them.
    void shoot(const QString &name)
    {
        QApplication::processEvents();
        QPixmap shot = view->grab();
        QPainter painter(&shot);
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top == view.get() || !top->isVisible() || !qobject_cast<QDialog *>(top))
                continue;
            painter.fillRect(shot.rect(), QColor(0, 0, 0, 40));
            painter.drawPixmap(top->geometry().topLeft() - view->geometry().topLeft(), top->grab());
        }
        painter.end();
        QVERIFY(shot.save(screenshotPath(name)));
    }
};

} // namespace corvane::testing
