#include "app/CorvaneApp.h"

#include "app/settings/FilesSettings.h"
#include "app/window/ContentView.h"
#include "app/window/Sidebar.h"
#include "platform/FileReveal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QScreen>

#include <algorithm>
#include <optional>

namespace corvane {

namespace {

// Centred over the main window, kept on the screen the main window is on.
void placeOver(QWidget &window, const QWidget &main)
{
    QScreen *screen = main.screen() ? main.screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    const QRect over = main.isVisible() ? main.frameGeometry() : available;
    QRect target(QPoint(0, 0), window.frameGeometry().size().expandedTo(window.sizeHint()));
    target.moveCenter(over.center());
    if (available.isValid()) {
        target.moveRight(qMin(target.right(), available.right()));
        target.moveBottom(qMin(target.bottom(), available.bottom()));
        target.moveLeft(qMax(target.left(), available.left()));
        target.moveTop(qMax(target.top(), available.top()));
    }
    window.move(target.topLeft());
}

bool sameFile(const QUrl &a, const QUrl &b)
{
    return QDir::cleanPath(a.toLocalFile()) == QDir::cleanPath(b.toLocalFile());
}

// Whether the workspace holds the project of this file.
bool isLoaded(const Workspace &workspace, const QUrl &file)
{
    const QList<Project> &projects = workspace.library().projects;
    return std::any_of(projects.cbegin(), projects.cend(),
                       [&](const Project &project) { return sameFile(workspace.fileURL(project.id), file); });
}

// What the last scan said about a file of the loaded folder, without the file's name before it.
std::optional<QString> scanIssue(const Workspace &workspace, const QUrl &file)
{
    const QString prefix = u'\u201C' + QFileInfo(file.toLocalFile()).fileName() + QStringLiteral("\u201D \u2014 ");
    for (const QString &issue : workspace.issues()) {
        if (issue.startsWith(prefix))
            return issue.mid(prefix.size());
    }
    return std::nullopt;
}

} // namespace

CorvaneApp::CorvaneApp(QSettings *defaults, UpdateService *updates)
    : m_defaults(defaults), m_workspace(std::make_unique<Workspace>(FolderPreferences(defaults))),
      m_windowState(std::make_unique<WindowState>(defaults))
{
    m_environment.reveal = [](const QUrl &file) { FileReveal::revealFile(file); };
    m_environment.showSettings = [this] { showSettings(); };
    m_environment.updates = updates;
    m_window = std::make_unique<ContentView>(*m_workspace, *m_windowState, m_environment);
    // Settings belong to the main window's session: they go when it does, so no process stays
    // behind with only Settings on screen for a later launch to forward to.
    QObject::connect(m_window.get(), &ContentView::closed, m_window.get(), [this] {
        if (m_settings)
            m_settings->close();
    });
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
        m_settings = std::make_unique<CorvaneSettings>(*m_workspace, *m_windowState, m_environment);
        QObject::connect(m_settings.get(), &CorvaneSettings::showCountsChanged, m_window.get(),
                         [this] { m_window->sidebar()->refresh(); });
    }
    return *m_settings;
}

void CorvaneApp::showSettings()
{
    CorvaneSettings &window = settings();
    if (!window.isVisible())
        placeOver(window, *m_window);
    window.show();
    window.raise();
    window.activateWindow();
}

void CorvaneApp::openFiles(const QStringList &paths)
{
    // Files are taken folder by folder, each folder loaded once however many of its files come
    // (a second launch may hand over hundreds): the last file of a folder that opens is selected,
    // the folder of the last file stays, and every file that can't be opened is reported.
    QStringList failures;
    QStringList folders;
    QHash<QString, QList<QUrl>> filesOf;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        // A name that was not valid text reached us with replacement characters.
        if (path.contains(QChar::ReplacementCharacter) && !info.exists()) {
            failures.append(QCoreApplication::translate("corvane::CorvaneApp",
                                                        "“%1” can’t be opened because its name isn’t valid UTF-8 "
                                                        "text. Rename the file and try again.")
                                .arg(info.fileName()));
            continue;
        }
        const QString folder = info.absolutePath();
        folders.removeOne(folder);
        folders.append(folder);
        filesOf[folder].append(QUrl::fromLocalFile(info.absoluteFilePath()));
    }
    for (const QString &folder : std::as_const(folders)) {
        const QList<QUrl> &files = filesOf[folder];
        bool folderLoaded = false;
        for (qsizetype i = files.size() - 1; i >= 0; --i) {
            const QUrl &file = files[i];
            if (folderLoaded && isLoaded(*m_workspace, file))
                continue;
            // After one load of the folder, the scan already tells why another file of it failed.
            if (folderLoaded) {
                if (const std::optional<QString> issue = scanIssue(*m_workspace, file)) {
                    failures.prepend(*issue);
                    continue;
                }
            }
            m_window->openProject(file);
            if (isLoaded(*m_workspace, file)) {
                folderLoaded = true;
            } else if (m_workspace->error()) {
                failures.prepend(*m_workspace->error());
            }
        }
    }
    if (failures.size() == 1) {
        m_workspace->setError(failures.first());
    } else if (failures.size() > 1) {
        // The count first, then every reason: the alert shows the first few and keeps the whole
        // list in its details, as it does for the folder's own unreadable files.
        m_workspace->setError(QCoreApplication::translate("corvane::CorvaneApp", "%n files couldn’t be opened.",
                                                          nullptr, int(failures.size())) +
                              u'\n' + failures.join(u'\n'));
    }
    if (m_window->isMinimized())
        m_window->showNormal();
    else if (!m_window->isVisible())
        m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

} // namespace corvane
