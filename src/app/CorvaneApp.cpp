#include "app/CorvaneApp.h"

#include "app/ContentView.h"
#include "app/FilesSettings.h"
#include "app/Sidebar.h"
#include "platform/FileReveal.h"

#include <QDir>
#include <QFileInfo>

namespace corvane {

CorvaneApp::CorvaneApp(QSettings *defaults)
    : m_defaults(defaults), m_store(std::make_unique<Workspace>(FolderPreferences(defaults))),
      m_ui(std::make_unique<WindowState>(defaults))
{
    m_environment.reveal = [](const QUrl &file) { FileReveal::revealFile(file); };
    m_environment.showSettings = [this] { showSettings(); };
    m_window = std::make_unique<ContentView>(*m_store, *m_ui, m_environment);
}

CorvaneApp::~CorvaneApp()
{
    // The windows go first: the main window holds the undo stack the workspace points at.
    m_settings.reset();
    m_window.reset();
}

CorvaneSettings &CorvaneApp::settings()
{
    if (!m_settings) {
        m_settings = std::make_unique<CorvaneSettings>(*m_store, *m_ui, m_environment);
        QObject::connect(m_settings.get(), &CorvaneSettings::showCountsChanged, m_window.get(),
                         [this] { m_window->sidebar()->refresh(); });
    }
    return *m_settings;
}

void CorvaneApp::showSettings()
{
    CorvaneSettings &window = settings();
    window.show();
    window.raise();
    window.activateWindow();
}

void CorvaneApp::openFiles(const QStringList &paths)
{
    for (const QString &path : paths)
        m_window->openProject(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
    if (m_window->isMinimized())
        m_window->showNormal();
    m_window->raise();
    m_window->activateWindow();
}

} // namespace corvane
