#pragma once

#include "commands/WindowState.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace corvane {

class PalettePanel;

// The window state's view of a palette panel. It does not own the panel (its window does), so
// it is safe to keep after the panel is gone: it then reports a closed palette. As a QObject it
// lets the window state forget it when the panel that holds it goes.
class PalettePanelController final : public QObject, public CommandPaletteController {
public:
    explicit PalettePanelController(PalettePanel *panel);

    bool isVisible() const override;
    bool hasPendingRun() const override;
    void show(QObject *over, const QList<PaletteItem> &items, std::function<void(LumoCommand)> run) override;
    void close(bool returnFocus) override;
    PalettePanel *panel() const { return m_panel; }

private:
    QPointer<PalettePanel> m_panel;
};

} // namespace corvane
