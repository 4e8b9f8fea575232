#pragma once

#include "commands/LumoActions.h"
#include "support/Sandbox.h"

namespace corvane::testing {

class FakePalette : public CommandPaletteController {
public:
    bool isVisible() const override { return visible; }
    bool hasPendingRun() const override { return static_cast<bool>(run); }
    void show(QObject *over, const QList<PaletteItem> &shown, std::function<void(LumoCommand)> handler) override
    {
        shownOver = over;
        items = shown;
        run = std::move(handler);
        visible = true;
    }
    void close(bool returnFocus) override
    {
        visible = false;
        run = nullptr;
        closedReturningFocus = returnFocus;
        ++closes;
    }

    bool visible = false;
    std::function<void(LumoCommand)> run;
    QObject *shownOver = nullptr;
    QList<PaletteItem> items;
    bool closedReturningFocus = true;
    int closes = 0;
};

class FakeEnvironment : public ActionEnvironment {
public:
    void openSettings() override { ++settingsOpened; }
    void revealFile(const QUrl &file) override { revealed.append(file); }
    QObject *keyWindow() const override { return window; }
    bool keyWindowHasSheet() const override { return sheet; }
    // The environment owns the palettes it makes, as the window owns its panel.
    CommandPaletteController *makePalette() override
    {
        palettes.push_back(std::make_unique<FakePalette>());
        lastPalette = palettes.back().get();
        ++palettesMade;
        return lastPalette;
    }

    int settingsOpened = 0;
    QList<QUrl> revealed;
    QObject *window = nullptr;
    bool sheet = false;
    std::vector<std::unique_ptr<FakePalette>> palettes;
    FakePalette *lastPalette = nullptr;
    int palettesMade = 0;
};

// A workspace on the sample project in a sandbox, with a window state, an undo stack and an
// executor over a fake environment: the fixture of the command and view tests.
struct WorkspaceFixture {
    Sandbox sandbox;
    Workspace store{sandbox.preferences()};
    WindowState ui{sandbox.settings.get()};
    FakeEnvironment environment;
    QUndoStack stack;

    WorkspaceFixture() { store.setUndo(&stack); }
    LumoActions actions() { return LumoActions(store, ui, environment); }
    const Project &project() const { return *store.library().current(); }
    QList<TaskID> taskOrder() const
    {
        QList<TaskID> ids;
        for (const TaskItem &task : project().graph.tasks)
            ids.append(task.id);
        return ids;
    }
};

} // namespace corvane::testing
