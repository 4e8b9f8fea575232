#pragma once

#include <QHash>
#include <QToolBar>

#include <optional>
#include <utility>

class QActionGroup;
class QToolButton;

namespace corvane {

class CommandActions;
class WindowPresentation;
class WindowState;
class Workspace;
enum class Mode;

// The toolbar of the detail column: New Task, the List / Map / Board segments, the filter and
// map-layout menus and the palette button, then the inspector button at the trailing end.
// Every control runs a command through the window's command actions.
class MainToolbar : public QToolBar {
    Q_OBJECT

public:
    MainToolbar(Workspace &workspace, WindowState &windowState, CommandActions &commands,
                WindowPresentation &presentation, QWidget *parent = nullptr);
    ~MainToolbar() override;

    QToolButton *modeButton(Mode mode) const { return m_modeButtons.value(int(mode)); }
    // The controls Tab visits, left to right.
    QList<QWidget *> tabChain() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    void refreshDirections();
    void updateIcons();

    Workspace &m_workspace;
    WindowState &m_windowState;
    CommandActions &m_commands;
    WindowPresentation &m_presentation;
    QAction *m_newTask = nullptr;
    QList<QAction *> m_projectTools;
    QHash<int, QToolButton *> m_modeButtons;
    QToolButton *m_filterButton = nullptr;
    // What the filter button's icon was drawn for: filtered, and in which colour.
    std::optional<std::pair<bool, QRgb>> m_filterIcon;
    QToolButton *m_layoutButton = nullptr;
    QActionGroup *m_directions = nullptr;
    QAction *m_palette = nullptr;
    QAction *m_inspector = nullptr;
};

} // namespace corvane
