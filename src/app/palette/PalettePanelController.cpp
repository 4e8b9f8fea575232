/*
 * Forwards each query and request to the panel through a guarded pointer, so once the panel is
 * destroyed it reports a closed palette with no pending run, and show and close do nothing.
 */
#include "app/palette/PalettePanelController.h"

#include "app/palette/PalettePanel.h"

namespace corvane {

PalettePanelController::PalettePanelController(PalettePanel *panel) : m_panel(panel) {}

bool PalettePanelController::isVisible() const
{
    return m_panel && m_panel->isVisible();
}

bool PalettePanelController::hasPendingRun() const
{
    return m_panel && m_panel->hasPendingRun();
}

void PalettePanelController::show(QObject *over, const QList<PaletteItem> &items, std::function<void(LumoCommand)> run)
{
    // qobject_cast hands the panel a null window when `over` is not a widget.
    if (m_panel)
        m_panel->showOver(qobject_cast<QWidget *>(over), items, std::move(run));
}

void PalettePanelController::close(bool returnFocus)
{
    if (m_panel)
        m_panel->dismiss(returnFocus);
}

} // namespace corvane
