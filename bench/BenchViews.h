#pragma once

// What a view needs around it in a benchmark: one project in a project folder, the workspace on
// it with an undo stack, a window state, the window's presentation and a host widget, so each
// view's benchmark times the view and the real workspace behind it.

#include "BenchGraphs.h"
#include "commands/LumoActions.h"
#include "commands/WindowPresentation.h"
#include "documents/ProjectFiles.h"
#include "workspace/Workspace.h"

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

namespace corvane::bench {

// An environment with no settings window, file manager or palette: none is timed.
class QuietEnvironment : public ActionEnvironment {
public:
    void openSettings() override {}
    void revealFile(const QUrl &) override {}
    QObject *keyWindow() const override { return nullptr; }
    bool keyWindowHasSheet() const override { return false; }
    CommandPaletteController *makePalette() override { return nullptr; }
};

struct ViewHost {
    QTemporaryDir dir;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<Workspace> store;
    std::unique_ptr<WindowState> ui;
    std::unique_ptr<WindowPresentation> presentation;
    QuietEnvironment environment;
    QUndoStack stack;
    QWidget window;

    // The project is written to the folder and selected; the host widget lays out one view.
    explicit ViewHost(const Project &project)
    {
        const QString folder = dir.filePath(QStringLiteral("Projects"));
        QDir().mkpath(folder);
        ProjectFiles::create(project, QUrl::fromLocalFile(folder));
        settings = std::make_unique<QSettings>(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
        FolderPreferences preferences(settings.get());
        preferences.remember(LibraryLocation::custom, QUrl::fromLocalFile(folder));
        store = std::make_unique<Workspace>(preferences);
        store->setUndo(&stack);
        store->selectProject(project.id);
        ui = std::make_unique<WindowState>(settings.get());
        presentation = std::make_unique<WindowPresentation>(*store, *ui);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
    }
};

} // namespace corvane::bench
