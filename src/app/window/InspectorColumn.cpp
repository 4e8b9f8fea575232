#include "app/window/InspectorColumn.h"

#include "commands/WindowState.h"
#include "workspace/Workspace.h"

#include <QVBoxLayout>

namespace corvane {

namespace {

constexpr int inspectorMinimum = 240;
constexpr int inspectorMaximum = 410;

} // namespace

InspectorColumn::InspectorColumn(Workspace &store, WindowState &ui, ActionEnvironment &environment,
                                 WindowPresentation &presentation, QWidget *parent)
    : QWidget(parent), m_store(store), m_ui(ui), m_environment(environment), m_presentation(presentation),
      m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("inspectorColumn"));
    setMinimumWidth(inspectorMinimum);
    setMaximumWidth(inspectorMaximum);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    hide();
    connect(&ui, &WindowState::changed, this, [this](WindowState::Fields fields) {
        if (fields & WindowState::Field::inspector)
            refresh();
    });
    connect(&store, &Workspace::changed, this, [this](Workspace::Fields fields) {
        if (fields & (Workspace::Field::library | Workspace::Field::loadFailed))
            refresh();
    });
    refresh();
}

InspectorColumn::~InspectorColumn()
{
    m_ui.disconnect(this);
    m_store.disconnect(this);
}

void InspectorColumn::setInspector(const WindowPlugins::ViewFactory &factory)
{
    delete m_inspector;
    m_inspector = factory ? factory(m_store, m_ui, m_environment, m_presentation, this) : nullptr;
    if (m_inspector)
        m_layout->addWidget(m_inspector);
}

void InspectorColumn::refresh()
{
    setVisible(m_store.hasProject() && m_ui.inspector());
}

} // namespace corvane
