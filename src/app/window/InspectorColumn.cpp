/*
 * Hosts one inspector widget, built by a plug-in factory, in a zero-margin vertical layout. The
 * column stays hidden unless the workspace has a current project and the window state's inspector
 * flag is set. A change to that flag, or to the workspace's library or load-failure fields, runs
 * the visibility check again.
 */
#include "app/window/InspectorColumn.h"

#include "commands/WindowState.h"
#include "workspace/Workspace.h"

#include <QVBoxLayout>

namespace corvane {

namespace {

// Width bounds of the column in pixels: its content is squeezed or stretched to between 240 and
// 410.
constexpr int inspectorMinimum = 240;
constexpr int inspectorMaximum = 410;

} // namespace

InspectorColumn::InspectorColumn(Workspace &workspace, WindowState &windowState, ActionEnvironment &environment,
                                 WindowPresentation &presentation, QWidget *parent)
    : QWidget(parent), m_workspace(workspace), m_windowState(windowState), m_environment(environment),
      m_presentation(presentation), m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("inspectorColumn"));
    setMinimumWidth(inspectorMinimum);
    setMaximumWidth(inspectorMaximum);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // Starts hidden; the refresh at the end of the constructor sets the real visibility.
    hide();
    connect(&windowState, &WindowState::changed, this, [this](WindowState::Fields fields) {
        if (fields & WindowState::Field::inspector)
            refresh();
    });
    connect(&workspace, &Workspace::changed, this, [this](Workspace::Fields fields) {
        if (fields & (Workspace::Field::library | Workspace::Field::loadFailed))
            refresh();
    });
    refresh();
}

InspectorColumn::~InspectorColumn()
{
    // Cuts every connection from the two shared objects to this column before its members go away.
    m_windowState.disconnect(this);
    m_workspace.disconnect(this);
}

void InspectorColumn::setInspector(const WindowPlugins::ViewFactory &factory)
{
    // Any earlier inspector is deleted first. A null factory leaves the column empty and the
    // pointer null.
    delete m_inspector;
    m_inspector = factory ? factory(m_workspace, m_windowState, m_environment, m_presentation, this) : nullptr;
    if (m_inspector)
        m_layout->addWidget(m_inspector);
}

void InspectorColumn::refresh()
{
    setVisible(m_workspace.hasProject() && m_windowState.inspector());
}

} // namespace corvane
