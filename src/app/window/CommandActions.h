#pragma once

#include "commands/LumoActions.h"
#include "commands/LumoCommand.h"

#include <QHash>
#include <QObject>

#include <optional>

class QAction;
class QActionGroup;
class QMenu;
class QPalette;
class QWidget;

namespace corvane {

class WindowPresentation;
class Workspace;

// One QAction per command of the window, created once. Titles, check marks and enablement are
// refreshed in one place, refresh(), from the executor; the menu bar, the toolbar, the sidebar,
// the context menus and the palette use these actions. Choosing one runs its command through
// the executor.
class CommandActions : public QObject {
    Q_OBJECT

public:
    CommandActions(Workspace &workspace, WindowState &windowState, ActionEnvironment &environment,
                   const WindowPresentation &presentation, QObject *parent = nullptr);
    ~CommandActions() override;

    // The command actions of the main window a widget is in, or null outside one. For views
    // that build menus of their own (a task's context menu).
    static CommandActions *of(const QWidget *widget);

    // A menu text with an access letter marked (before the letter's first word start, else its
    // first place) and any '&' of its own kept as text.
    static QString withAccessLetter(const QString &text, char16_t letter);
    // The text a menu item shows, without its access letter mark.
    static QString plainText(const QString &text);

    QAction *action(LumoCommand command) const { return m_actions.value(command); }
    // An executor over the window's objects and its presentation.
    LumoActions executor() const;

    // A menu entry worded for its place ("Edit…" in a task's menu, "Left to Right" in the map
    // layout menu) that stands for a command: it follows the command's enablement, visibility
    // and check mark, and choosing it runs the command, for `target` when given.
    QAction *entry(LumoCommand command, const QString &text, QObject *parent,
                   const std::optional<Project> &target = std::nullopt);

    // The icons some commands carry in menus, drawn for the palette.
    void updateIcons(const QPalette &palette);
    // Re-reads every title, check mark and enablement from the executor.
    void refresh();
    // How often refresh() ran, for tests that guard against redundant work.
    quint64 refreshCount() const { return m_refreshCount; }

Q_SIGNALS:
    // After every refresh(), for entries whose enablement is not one command's.
    void refreshed();

private:
    void run(LumoCommand command, const std::optional<Project> &target);
    void syncChecks();

    Workspace &m_workspace;
    WindowState &m_windowState;
    ActionEnvironment &m_environment;
    const WindowPresentation &m_presentation;
    QHash<LumoCommand, QAction *> m_actions;
    QActionGroup *m_modes = nullptr;
    QActionGroup *m_filters = nullptr;
    quint64 m_refreshCount = 0;
};

} // namespace corvane
