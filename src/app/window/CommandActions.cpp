#include "app/window/CommandActions.h"

#include "app/Symbols.h"
#include "commands/WindowPresentation.h"
#include "workspace/Workspace.h"

#include <QAction>
#include <QActionGroup>
#include <QPointer>
#include <QWidget>

namespace corvane {

namespace {

constexpr WindowState::Fields enablementFields =
    WindowState::Field::selection | WindowState::Field::mode | WindowState::Field::filter |
    WindowState::Field::listOrder | WindowState::Field::quickAddFocused | WindowState::Field::inspectorFocused |
    WindowState::Field::progressEnabled | WindowState::Field::inspector | WindowState::Field::editor |
    WindowState::Field::opening | WindowState::Field::exporting | WindowState::Field::deletionTarget |
    WindowState::Field::taskDeletion | WindowState::Field::dependencyRemoval;

constexpr Workspace::Fields workspaceFields =
    Workspace::Field::library | Workspace::Field::tasks | Workspace::Field::loadFailed | Workspace::Field::error;

bool isCheckable(LumoCommand command)
{
    switch (command) {
    case LumoCommand::list:
    case LumoCommand::map:
    case LumoCommand::board:
    case LumoCommand::allTasks:
    case LumoCommand::ready:
    case LumoCommand::blocked:
    case LumoCommand::inProgress:
    case LumoCommand::done:
        return true;
    default:
        return false;
    }
}

} // namespace

CommandActions::CommandActions(Workspace &store, WindowState &ui, ActionEnvironment &environment,
                               const WindowPresentation &presentation, QObject *parent)
    : QObject(parent), m_store(store), m_ui(ui), m_environment(environment), m_presentation(presentation)
{
    // Exclusive groups: choosing the checked view or filter again keeps it checked.
    m_modes = new QActionGroup(this);
    m_filters = new QActionGroup(this);
    for (LumoCommand command : allLumoCommands) {
        auto *action = new QAction(title(command, false), this);
        action->setObjectName(rawValue(command));
        action->setCheckable(isCheckable(command));
        if (const std::optional<QKeySequence> keys = shortcut(command))
            action->setShortcut(*keys);
        // The window's commands, wherever the focus is inside it.
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, [this, command] { run(command, std::nullopt); });
        m_actions.insert(command, action);
    }
    for (LumoCommand command : {LumoCommand::list, LumoCommand::map, LumoCommand::board})
        m_modes->addAction(m_actions[command]);
    for (LumoCommand command :
         {LumoCommand::allTasks, LumoCommand::ready, LumoCommand::blocked, LumoCommand::inProgress, LumoCommand::done})
        m_filters->addAction(m_actions[command]);

    connect(&ui, &WindowState::changed, this, [this](WindowState::Fields fields) {
        if (fields & enablementFields)
            refresh();
    });
    connect(&store, &Workspace::changed, this, [this](Workspace::Fields fields) {
        if (fields & workspaceFields)
            refresh();
    });
    refresh();
}

CommandActions::~CommandActions()
{
    m_ui.disconnect(this);
    m_store.disconnect(this);
}

CommandActions *CommandActions::of(const QWidget *widget)
{
    const QWidget *window = widget ? widget->window() : nullptr;
    return window ? window->findChild<CommandActions *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

LumoActions CommandActions::executor() const
{
    return LumoActions(m_store, m_ui, m_environment, &m_presentation);
}

void CommandActions::run(LumoCommand command, const std::optional<Project> &target)
{
    executor().run(command, target);
    // A check mark shows the state, not the click.
    syncChecks();
}

QAction *CommandActions::entry(LumoCommand command, const QString &text, QObject *parent,
                               const std::optional<Project> &target)
{
    QAction *source = m_actions.value(command);
    auto *entry = new QAction(text, parent);
    entry->setObjectName(rawValue(command) + QStringLiteral("Entry"));
    entry->setCheckable(source->isCheckable());
    QPointer<QAction> guarded(entry);
    auto follow = [guarded, source] {
        if (!guarded)
            return;
        guarded->setEnabled(source->isEnabled());
        guarded->setVisible(source->isVisible());
        if (!source->icon().isNull())
            guarded->setIcon(source->icon());
        if (source->isCheckable())
            guarded->setChecked(source->isChecked());
    };
    follow();
    connect(source, &QAction::changed, entry, follow);
    connect(entry, &QAction::triggered, this, [this, command, target, follow] {
        run(command, target);
        follow();
    });
    return entry;
}

void CommandActions::updateIcons(const QPalette &palette)
{
    const QColor red = namedColor(NamedColor::red, palette);
    m_actions[LumoCommand::deleteTask]->setIcon(Symbols::icon(u"trash", red));
    m_actions[LumoCommand::trashProject]->setIcon(Symbols::icon(u"trash", red));
}

void CommandActions::refresh()
{
    ++m_refreshCount;
    const LumoActions actions = executor();
    const bool inspectorVisible = m_store.hasProject() && m_ui.inspector();
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it) {
        QAction *action = it.value();
        action->setText(title(it.key(), inspectorVisible));
        action->setEnabled(actions.isEnabled(it.key()));
    }
    m_actions[LumoCommand::inProgress]->setVisible(m_ui.progressEnabled());
    syncChecks();
}

void CommandActions::syncChecks()
{
    const Mode mode = m_ui.mode();
    const std::optional<TaskStatus> filter = m_ui.filter();
    m_actions[LumoCommand::list]->setChecked(mode == Mode::list);
    m_actions[LumoCommand::map]->setChecked(mode == Mode::map);
    m_actions[LumoCommand::board]->setChecked(mode == Mode::board);
    m_actions[LumoCommand::allTasks]->setChecked(!filter);
    m_actions[LumoCommand::ready]->setChecked(filter == TaskStatus::ready);
    m_actions[LumoCommand::blocked]->setChecked(filter == TaskStatus::blocked);
    m_actions[LumoCommand::inProgress]->setChecked(filter == TaskStatus::inProgress);
    m_actions[LumoCommand::done]->setChecked(filter == TaskStatus::done);
}

} // namespace corvane
