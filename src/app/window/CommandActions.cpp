/*
 * Builds one QAction per LumoCommand when constructed, keeps them in a hash keyed by command, and
 * keeps their text, enablement, visibility and check marks in step with the window state and the
 * workspace. A change to either object that touches the listed fields calls refresh(), which asks
 * a fresh executor whether each command is enabled and rebuilds each title with its access letter;
 * syncChecks() then sets the view, filter and order marks from the window state. Triggering an
 * action, or an entry made by entry(), runs the command through an executor and then resyncs the
 * marks.
 */
#include "app/window/CommandActions.h"

#include "app/common/Symbols.h"
#include "commands/WindowPresentation.h"
#include "workspace/Workspace.h"

#include <QAction>
#include <QActionGroup>
#include <QPointer>
#include <QWidget>

namespace corvane {

namespace {

// The window-state fields whose change can alter a title, an enablement, a visibility or a check
// mark; a change to any other field skips refresh().
constexpr WindowState::Fields enablementFields =
    WindowState::Field::selection | WindowState::Field::mode | WindowState::Field::filter |
    WindowState::Field::listOrder | WindowState::Field::quickAddFocused | WindowState::Field::inspectorFocused |
    WindowState::Field::progressEnabled | WindowState::Field::inspector | WindowState::Field::editor |
    WindowState::Field::opening | WindowState::Field::exporting | WindowState::Field::deletionTarget |
    WindowState::Field::taskDeletion | WindowState::Field::dependencyRemoval | WindowState::Field::importReview |
    WindowState::Field::focus | WindowState::Field::longestChain;

// The workspace fields that can alter what the actions show; other workspace changes leave the
// actions as they are.
constexpr Workspace::Fields workspaceFields =
    Workspace::Field::library | Workspace::Field::tasks | Workspace::Field::loadFailed | Workspace::Field::error;

// Only the three view modes, the five status filters, impact order and longest chain carry a check
// mark; every other command is a plain item.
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
    case LumoCommand::impactOrder:
    case LumoCommand::longestChain:
        return true;
    default:
        return false;
    }
}

// The letter that reaches a command's item with Alt in its menu, unique within each menu. Titles
// can be translated, so it is a preference: a title without the letter gets no access key.
char16_t accessLetter(LumoCommand command)
{
    switch (command) {
    case LumoCommand::newTask:
        return u'n';
    case LumoCommand::newProject:
        return u'p';
    case LumoCommand::openProject:
        return u'o';
    case LumoCommand::refreshFolder:
        return u'r';
    case LumoCommand::renameProject:
        return u'a';
    case LumoCommand::showInFinder:
        return u's';
    case LumoCommand::trashProject:
        return u't';
    case LumoCommand::importJSON:
        return u'i';
    case LumoCommand::exportJSON:
        return u'e';
    case LumoCommand::sampleProject:
        return u'm';
    case LumoCommand::settings:
        return u's';
    case LumoCommand::palette:
        return u'c';
    case LumoCommand::list:
        return u'l';
    case LumoCommand::map:
        return u'm';
    case LumoCommand::board:
        return u'b';
    case LumoCommand::inspector:
        return u'i';
    case LumoCommand::allTasks:
        return u'a';
    case LumoCommand::ready:
        return u'r';
    case LumoCommand::blocked:
        return u'b';
    case LumoCommand::inProgress:
        return u'p';
    case LumoCommand::done:
        return u'd';
    case LumoCommand::editTask:
        return u'e';
    case LumoCommand::toggleCompletion:
        return u't';
    case LumoCommand::deleteTask:
        return u'd';
    case LumoCommand::focusTask:
        return u'f';
    case LumoCommand::impactOrder:
        return u'y';
    case LumoCommand::longestChain:
        return u'c';
    case LumoCommand::moveUp:
        return u'u';
    case LumoCommand::moveDown:
        return u'w';
    case LumoCommand::arrange:
        return u'a';
    case LumoCommand::horizontal:
        return u'l';
    case LumoCommand::vertical:
        return u'b';
    }
    // Reached only for a command the switch does not handle; zero means no letter, which
    // withAccessLetter turns into no access key.
    return 0;
}

} // namespace

QString CommandActions::withAccessLetter(const QString &text, char16_t letter)
{
    QString marked = text;
    // Doubling every '&' first keeps the title's own ampersands as text, so the single '&'
    // inserted below is the only mark; "Import & Export" becomes "Import && Export".
    marked.replace(u'&', QStringLiteral("&&"));
    // With no letter, the escaped text goes back unmarked.
    if (!letter)
        return marked;
    const QChar wanted(letter);
    // The letter where it starts a word reads best; any other place will do.
    qsizetype at = -1;
    // Only the title's character is lowercased, so the letter must be lowercase, as every letter
    // from accessLetter is. "Show in Finder" with 's' matches index 0 and gives "&Show in Finder".
    for (qsizetype i = 0; i < marked.size() && at < 0; ++i) {
        if (marked[i].toLower() == wanted && (i == 0 || marked[i - 1].isSpace()))
            at = i;
    }
    // No word starts with the letter, so its first place anywhere is used: "Rename Project" with
    // 'a' has no word start at 'a' and is marked at index 3, "Ren&ame Project".
    if (at < 0)
        at = marked.indexOf(wanted, 0, Qt::CaseInsensitive);
    // A title without the letter, such as a translated one, stays unmarked.
    if (at >= 0)
        marked.insert(at, u'&');
    return marked;
}

QString CommandActions::plainText(const QString &text)
{
    QString plain;
    plain.reserve(text.size());
    // Each '&' that has a character after it is skipped and that character is kept, so "&Open"
    // gives "Open" and "&&" gives one '&'; a trailing '&' is kept as it is.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        plain.append(text[i]);
    }
    return plain;
}

CommandActions::CommandActions(Workspace &workspace, WindowState &windowState, ActionEnvironment &environment,
                               const WindowPresentation &presentation, QObject *parent)
    : QObject(parent), m_workspace(workspace), m_windowState(windowState), m_environment(environment),
      m_presentation(presentation)
{
    // Exclusive groups: choosing the checked view or filter again keeps it checked.
    m_modes = new QActionGroup(this);
    m_filters = new QActionGroup(this);
    for (LumoCommand command : allLumoCommands) {
        // Every action is parented to this object; the title is first built as if the inspector
        // were hidden, and the refresh() at the end of the constructor replaces it.
        auto *action = new QAction(title(command, false), this);
        action->setObjectName(rawValue(command));
        action->setCheckable(isCheckable(command));
        if (const std::optional<QKeySequence> keys = shortcut(command)) {
            // Delete is the key beside Ctrl+Backspace on Linux; the menu shows the catalogue's,
            // the first of the list.
            if (command == LumoCommand::deleteTask)
                action->setShortcuts({*keys, QKeySequence(Qt::Key_Delete)});
            else
                action->setShortcut(*keys);
        }
        // The window's commands, wherever the focus is inside it.
        action->setShortcutContext(Qt::WindowShortcut);
        // Actions from the menu bar, the toolbar and the shortcuts run the command with no target
        // project.
        connect(action, &QAction::triggered, this, [this, command] { run(command, std::nullopt); });
        m_actions.insert(command, action);
    }
    // The groups are filled only after every action exists; an action can only be added to a group
    // once it has been created.
    for (LumoCommand command : {LumoCommand::list, LumoCommand::map, LumoCommand::board})
        m_modes->addAction(m_actions[command]);
    for (LumoCommand command :
         {LumoCommand::allTasks, LumoCommand::ready, LumoCommand::blocked, LumoCommand::inProgress, LumoCommand::done})
        m_filters->addAction(m_actions[command]);

    // Each listener checks the changed fields against its mask, so unrelated changes cost nothing.
    connect(&windowState, &WindowState::changed, this, [this](WindowState::Fields fields) {
        if (fields & enablementFields)
            refresh();
    });
    connect(&workspace, &Workspace::changed, this, [this](Workspace::Fields fields) {
        if (fields & workspaceFields)
            refresh();
    });
    // Sets the real titles, enablement, visibility and marks once, before any signal has arrived.
    refresh();
}

CommandActions::~CommandActions()
{
    // Removes every connection from the two observed objects to this receiver, so their changes
    // stop reaching refresh() while this object is being destroyed.
    m_windowState.disconnect(this);
    m_workspace.disconnect(this);
}

CommandActions *CommandActions::of(const QWidget *widget)
{
    const QWidget *window = widget ? widget->window() : nullptr;
    // Finds a CommandActions that is a direct child of the widget's top-level window, as
    // ContentView creates it; returns null for a null widget, or when the window has no such
    // child.
    return window ? window->findChild<CommandActions *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

LumoActions CommandActions::executor() const
{
    // A new executor on each call, built over the same workspace, window state, environment and
    // presentation.
    return LumoActions(m_workspace, m_windowState, m_environment, &m_presentation);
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
    // WidgetShortcut keeps the copied keys from competing with the source action's window-wide
    // shortcuts.
    entry->setShortcutContext(Qt::WidgetShortcut);
    // The guard turns follow into a no-op once the entry is gone, for example when running the
    // command deletes the menu that owns it.
    QPointer<QAction> guarded(entry);
    auto follow = [guarded, source] {
        if (!guarded)
            return;
        guarded->setEnabled(source->isEnabled());
        guarded->setVisible(source->isVisible());
        // Shown beside the entry as in the menu bar; it acts only while its menu has the keys.
        guarded->setShortcuts(source->shortcuts());
        // A null source icon leaves whatever icon the entry already has.
        if (!source->icon().isNull())
            guarded->setIcon(source->icon());
        if (source->isCheckable())
            guarded->setChecked(source->isChecked());
    };
    follow();
    // Tied to the entry as context, so the connection ends when the entry is destroyed.
    connect(source, &QAction::changed, entry, follow);
    connect(entry, &QAction::triggered, this, [this, command, target, follow] {
        run(command, target);
        // Clicking a checkable entry flips its own mark, so following the source again puts back
        // the mark of the actual state.
        follow();
    });
    return entry;
}

void CommandActions::updateIcons(const QPalette &palette)
{
    // Both trash commands use the palette's red; ContentView calls this once it is built and again
    // on every palette change.
    const QColor red = namedColor(NamedColor::red, palette);
    m_actions[LumoCommand::deleteTask]->setIcon(Symbols::icon(u"trash", red));
    m_actions[LumoCommand::trashProject]->setIcon(Symbols::icon(u"trash", red));
}

void CommandActions::refresh()
{
    ++m_refreshCount;
    const LumoActions actions = executor();
    // Some titles depend on the inspector being shown, which needs an open project as well as the
    // window state's inspector flag.
    const bool inspectorVisible = m_workspace.hasProject() && m_windowState.inspector();
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it) {
        QAction *action = it.value();
        action->setText(withAccessLetter(title(it.key(), inspectorVisible), accessLetter(it.key())));
        action->setEnabled(actions.isEnabled(it.key()));
    }
    // In Progress is hidden while progress tracking is off; its check mark is still synced below.
    m_actions[LumoCommand::inProgress]->setVisible(m_windowState.progressEnabled());
    syncChecks();
    // Emitted only after every action is updated, so listeners read final values.
    Q_EMIT refreshed();
}

void CommandActions::syncChecks()
{
    const Mode mode = m_windowState.mode();
    const std::optional<TaskStatus> filter = m_windowState.filter();
    m_actions[LumoCommand::list]->setChecked(mode == Mode::list);
    m_actions[LumoCommand::map]->setChecked(mode == Mode::map);
    m_actions[LumoCommand::board]->setChecked(mode == Mode::board);
    // All Tasks is checked exactly when no status filter is set.
    m_actions[LumoCommand::allTasks]->setChecked(!filter);
    m_actions[LumoCommand::ready]->setChecked(filter == TaskStatus::ready);
    m_actions[LumoCommand::blocked]->setChecked(filter == TaskStatus::blocked);
    m_actions[LumoCommand::inProgress]->setChecked(filter == TaskStatus::inProgress);
    m_actions[LumoCommand::done]->setChecked(filter == TaskStatus::done);
    // Impact order shows as checked only in list mode, even if the list order is impact while
    // another mode is shown.
    m_actions[LumoCommand::impactOrder]->setChecked(mode == Mode::list &&
                                                    m_windowState.listOrder() == TaskListOrder::impact);
    m_actions[LumoCommand::longestChain]->setChecked(m_windowState.longestChain());
}

} // namespace corvane
