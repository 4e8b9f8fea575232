#pragma once

#include "commands/LumoActions.h"
#include "updates/UpdateService.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace corvane {

// What the executor needs from the application: the settings window, the file manager, the
// key window and the palette panel. Each seam is a function the app (or a test) fills in.
class AppEnvironment : public ActionEnvironment {
public:
    std::function<void()> showSettings;
    std::function<void(const QUrl &)> reveal;
    // Makes the window's palette panel; the window sets it and owns what it makes.
    std::function<CommandPaletteController *()> paletteFactory;
    QPointer<QWidget> mainWindow;
    // The software-update service the Help menu offers, if any; the process owns it.
    UpdateService *updates = nullptr;

    void openSettings() override;
    void revealFile(const QUrl &file) override;
    QObject *keyWindow() const override;
    bool keyWindowHasSheet() const override;
    CommandPaletteController *makePalette() override;
};

// Build settings: the two pages of the Help menu.
QString feedbackAddress();
QString moreAppsAddress();

} // namespace corvane
