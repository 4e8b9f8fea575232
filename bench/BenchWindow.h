#pragma once

// The real main window (offscreen) over a folder holding one project of a given size, for
// benchmarks of user actions that must pay what the window pays.

#include "BenchGraphs.h"
#include "app/CorvaneApp.h"
#include "app/list/TaskViews.h"
#include "app/window/ContentView.h"
#include "documents/ProjectFiles.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <fcntl.h>
#include <functional>
#include <memory>
#include <unistd.h>

namespace corvane::bench {

// A folder of one project of `count` tasks and the settings that point at it.
struct ProjectFolderFixture {
    QTemporaryDir dir;
    QString folder;
    QString file;
    std::unique_ptr<QSettings> settings;

    explicit ProjectFolderFixture(qsizetype count)
    {
        folder = dir.filePath(QStringLiteral("Projects"));
        QDir().mkpath(folder);
        file = ProjectFiles::create(makeProject(count), QUrl::fromLocalFile(folder)).toLocalFile();
        settings = std::make_unique<QSettings>(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
        FolderPreferences(settings.get()).remember(LibraryLocation::custom, QUrl::fromLocalFile(folder));
    }
};

// Writes, syncs and renames `bytes` into place beside the project: what any save costs at least.
inline bool saveFloor(const QString &folder, const QByteArray &bytes)
{
    const QByteArray target = QFile::encodeName(folder + QStringLiteral("/.floor.corvane"));
    const QByteArray temp = QFile::encodeName(folder + QStringLiteral("/.floor.tmp"));
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size() && ::fsync(fd) == 0;
    return ::close(fd) == 0 && written && ::rename(temp.constData(), target.constData()) == 0;
}

// Shows the application's main window at the benchmarks' size, active, and paints it once.
inline ContentView &showWindow(CorvaneApp &app)
{
    ContentView &window = app.window();
    window.resize(1210, 720);
    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    QApplication::processEvents();
    window.repaint();
    return window;
}

// The application with its main window shown and painted once.
struct MainWindowFixture {
    ProjectFolderFixture folder;
    std::unique_ptr<CorvaneApp> app;

    explicit MainWindowFixture(qsizetype count) : folder(count)
    {
        app = std::make_unique<CorvaneApp>(folder.settings.get());
        window().resize(1210, 720);
        window().show();
        settle();
        window().repaint();
    }
    ~MainWindowFixture() { app.reset(); }

    ContentView &window() { return app->window(); }
    Workspace &store() { return app->store(); }
    WindowState &ui() { return app->ui(); }
    TaskViews *list() { return window().taskViews(); }
    // What a frame costs: posted events, relayouts and the paints they asked for.
    void settle() { QApplication::processEvents(); }
};

// The floor an edit of the window's project is paired with: saving the bytes its file holds now,
// the size the edit writes. A floor that can't save sets `failed`.
inline std::function<void()> projectSaveFloor(MainWindowFixture &w, bool &failed)
{
    QByteArray bytes;
    if (QFile file(w.store().fileURL().toLocalFile()); file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    return [&w, &failed, bytes] {
        if (bytes.isEmpty() || !saveFloor(w.folder.folder, bytes))
            failed = true;
    };
}

} // namespace corvane::bench
