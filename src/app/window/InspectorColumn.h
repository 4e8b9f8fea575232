#pragma once

#include "app/window/WindowPlugins.h"

#include <QWidget>

class QVBoxLayout;

namespace corvane {

// The inspector column at the trailing edge: shown while the workspace has a current project and
// the window state's inspector flag is set. The task inspector plugs in with setInspector().
class InspectorColumn : public QWidget {
    Q_OBJECT

public:
    InspectorColumn(Workspace &workspace, WindowState &windowState, ActionEnvironment &environment,
                    WindowPresentation &presentation, QWidget *parent = nullptr);
    ~InspectorColumn() override;

    // Builds the column's content from the factory (replacing any earlier one).
    void setInspector(const WindowPlugins::ViewFactory &factory);
    QWidget *inspector() const { return m_inspector; }

private:
    void refresh();

    Workspace &m_workspace;
    WindowState &m_windowState;
    ActionEnvironment &m_environment;
    WindowPresentation &m_presentation;
    QVBoxLayout *m_layout;
    QWidget *m_inspector = nullptr;
};

} // namespace corvane
