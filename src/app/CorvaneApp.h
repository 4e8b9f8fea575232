#pragma once

#include "app/AppServices.h"
#include "commands/WindowState.h"
#include "workspace/Workspace.h"

#include <QSettings>

#include <memory>

namespace corvane {

class ContentView;
class CorvaneSettings;

// The application: one workspace and one window state for the life of the process, and the
// main window drawn from them.
class CorvaneApp {
public:
    // `defaults` is the settings store (the application passes the standard one); `updates` is
    // the software-update service Help offers, none when null.
    explicit CorvaneApp(QSettings *defaults, UpdateService *updates = nullptr);
    ~CorvaneApp();

    Workspace &store() { return *m_workspace; }
    WindowState &ui() { return *m_windowState; }
    ContentView &window() { return *m_window; }
    AppEnvironment &environment() { return m_environment; }

    // Opens files the system or a second launch asked for, bringing the window forward.
    void openFiles(const QStringList &paths);
    // The settings window, created on first use.
    CorvaneSettings &settings();
    void showSettings();

private:
    QSettings *m_defaults;
    AppEnvironment m_environment;
    std::unique_ptr<Workspace> m_workspace;
    std::unique_ptr<WindowState> m_windowState;
    std::unique_ptr<ContentView> m_window;
    std::unique_ptr<CorvaneSettings> m_settings;
};

} // namespace corvane
