/*
 * Builds the detail column's toolbar from the window's command actions and keeps it in step with
 * the window state, the workspace and the presentation. The constructor creates each control once
 * and records the project-only ones in m_projectTools. refresh shows or hides those, redraws the
 * filter icon only when its state or colour changed, updates tooltips and enables the layout menu
 * in map mode. refreshDirections checks the map direction that matches the presentation's project
 * and enables the direction choices only while a project is open and the executor accepts actions.
 * A palette change reapplies the segment style sheet and the icons, then refreshes.
 */
#include "app/window/MainToolbar.h"

#include "app/common/Symbols.h"
#include "app/window/CommandActions.h"
#include "commands/WindowPresentation.h"
#include "workspace/Workspace.h"

#include <QActionGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>

namespace corvane {

namespace {

// Appends the command's shortcut text in parentheses: "New Task" with shortcut text S becomes "New
// Task (S)".
QString withShortcut(const QString &text, LumoCommand command)
{
    return QStringLiteral("%1 (%2)").arg(text, shortcutText(command));
}

// The window-state fields that affect something the toolbar shows; changes to any other field skip
// refresh.
constexpr WindowState::Fields toolbarFields = WindowState::Field::mode | WindowState::Field::filter |
                                              WindowState::Field::progressEnabled | WindowState::Field::inspector;

} // namespace

MainToolbar::MainToolbar(Workspace &workspace, WindowState &windowState, CommandActions &commands,
                         WindowPresentation &presentation, QWidget *parent)
    : QToolBar(tr("Toolbar"), parent), m_workspace(workspace), m_windowState(windowState), m_commands(commands),
      m_presentation(presentation)
{
    setObjectName(QStringLiteral("mainToolbar"));
    setMovable(false);
    setFloatable(false);
    setIconSize(QSize(18, 18));
    setToolButtonStyle(Qt::ToolButtonIconOnly);

    m_newTask = commands.entry(LumoCommand::newTask, tr("New Task"), this);
    m_newTask->setObjectName(QStringLiteral("toolNewTask"));
    m_newTask->setToolTip(withShortcut(tr("New Task"), LumoCommand::newTask));
    addAction(m_newTask);
    // New Task is among the tools hidden while no project is open.
    m_projectTools.append(m_newTask);

    // The List / Map / Board segments: the view commands' own actions, so choosing the shown
    // view again keeps its segment on.
    auto *segments = new QWidget(this);
    segments->setObjectName(QStringLiteral("modePicker"));
    segments->setAccessibleName(tr("View"));
    auto *segmentLayout = new QHBoxLayout(segments);
    segmentLayout->setContentsMargins(6, 0, 6, 0);
    segmentLayout->setSpacing(0);
    // One control of three segments; the chosen one in the accent colour, in any palette.
    segments->setStyleSheet(
        QStringLiteral("QToolButton { border: 1px solid palette(mid); padding: 3px 10px; background: palette(button); }"
                       "QToolButton:checked { background: palette(highlight); color: palette(highlighted-text);"
                       " border-color: palette(highlight); }"
                       "QToolButton#modeList { border-top-left-radius: 5px; border-bottom-left-radius: 5px; }"
                       "QToolButton#modeBoard { border-top-right-radius: 5px; border-bottom-right-radius: 5px; }"
                       "QToolButton#modeMap { border-left: none; border-right: none; }"
                       // The keyboard focus shows as a ring, also on the chosen segment.
                       "QToolButton:focus { border: 2px solid palette(highlight); padding: 2px 9px; }"
                       "QToolButton:checked:focus { border: 2px solid palette(window-text);"
                       " outline: none; }"));
    const QString segmentsHelp =
        tr("List (%1), Map (%2), Board (%3)")
            .arg(shortcutText(LumoCommand::list), shortcutText(LumoCommand::map), shortcutText(LumoCommand::board));
    // Maps each mode to its view command; any mode other than list or map falls to board.
    for (Mode mode : allModes) {
        const LumoCommand command =
            mode == Mode::list ? LumoCommand::list : (mode == Mode::map ? LumoCommand::map : LumoCommand::board);
        auto *button = new QToolButton(segments);
        button->setObjectName(QStringLiteral("mode") + text(mode));
        // The shared action's tooltip is replaced as well, so the button and every other user of
        // the action list all three shortcuts.
        commands.action(command)->setToolTip(segmentsHelp);
        button->setDefaultAction(commands.action(command));
        // Text and tooltip are set after setDefaultAction, because setting the default action
        // copies the action's text and tooltip onto the button.
        button->setText(title(mode));
        button->setToolTip(segmentsHelp);
        button->setAccessibleName(title(mode));
        button->setAutoRaise(false);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setMinimumWidth(56);
        segmentLayout->addWidget(button);
        // Keyed by the mode's int value so that modeButton can look the button up.
        m_modeButtons.insert(int(mode), button);
    }
    segments->setToolTip(segmentsHelp);
    // addWidget returns the QAction that wraps the widget; hiding that action hides the whole
    // segment control.
    m_projectTools.append(addWidget(segments));

    // Filter menu, in status order (the menu bar follows the catalogue).
    m_filterButton = new QToolButton(this);
    m_filterButton->setObjectName(QStringLiteral("filterMenuButton"));
    m_filterButton->setText(tr("Filter"));
    m_filterButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_filterButton->setAccessibleName(tr("Filter Tasks"));
    m_filterButton->setPopupMode(QToolButton::InstantPopup);
    auto *filterMenu = new QMenu(m_filterButton);
    filterMenu->setObjectName(QStringLiteral("filterMenu"));
    QAction *all = commands.entry(LumoCommand::allTasks, tr("All Tasks"), filterMenu);
    all->setObjectName(QStringLiteral("filterAll"));
    filterMenu->addAction(all);
    // Any status other than blocked, ready or done maps to the in-progress filter.
    for (TaskStatus status : allTaskStatuses) {
        const LumoCommand command = status == TaskStatus::blocked ? LumoCommand::blocked
                                    : status == TaskStatus::ready ? LumoCommand::ready
                                    : status == TaskStatus::done  ? LumoCommand::done
                                                                  : LumoCommand::inProgress;
        QAction *choice = commands.entry(command, title(status), filterMenu);
        // The object name drops spaces from the status text: a text "a b" gives "filterab".
        choice->setObjectName(QStringLiteral("filter") + text(status).remove(u' '));
        filterMenu->addAction(choice);
    }
    m_filterButton->setMenu(filterMenu);
    m_projectTools.append(addWidget(m_filterButton));

    // Map layout menu: arranging and both directions go through the executor.
    m_layoutButton = new QToolButton(this);
    m_layoutButton->setObjectName(QStringLiteral("mapLayoutButton"));
    m_layoutButton->setText(tr("Map Layout"));
    m_layoutButton->setAccessibleName(tr("Map Layout"));
    m_layoutButton->setToolTip(tr("Arrange tasks and choose a direction"));
    m_layoutButton->setPopupMode(QToolButton::InstantPopup);
    auto *layoutMenu = new QMenu(m_layoutButton);
    layoutMenu->setObjectName(QStringLiteral("mapLayoutMenu"));
    QAction *arrange = commands.entry(LumoCommand::arrange, tr("Arrange Tasks"), layoutMenu);
    arrange->setObjectName(QStringLiteral("arrangeTasks"));
    layoutMenu->addAction(arrange);
    layoutMenu->addSection(tr("Direction"));
    // Unlike the Arrange commands, a direction can be chosen before the first task: it is the
    // direction new linked tasks take.
    m_directions = new QActionGroup(layoutMenu);
    for (bool vertical : {false, true}) {
        auto *choice = new QAction(vertical ? tr("Top to Bottom") : tr("Left to Right"), layoutMenu);
        choice->setObjectName(vertical ? QStringLiteral("directionVertical") : QStringLiteral("directionHorizontal"));
        choice->setCheckable(true);
        // The stored flag lets refreshDirections match each choice against the project's vertical
        // value.
        choice->setData(vertical);
        m_directions->addAction(choice);
        connect(choice, &QAction::triggered, this, [this, vertical] {
            // Arranging needs an open project and an executor that accepts actions; without them a
            // click only resets the marks.
            if (m_workspace.hasProject() && m_commands.executor().canPerformActions())
                m_workspace.arrange(vertical);
            // The mark shows the project's direction, also when arranging was refused.
            refreshDirections();
        });
        layoutMenu->addAction(choice);
    }
    layoutMenu->addSeparator();
    QAction *chain = commands.entry(LumoCommand::longestChain, title(LumoCommand::longestChain, false), layoutMenu);
    chain->setObjectName(QStringLiteral("showLongestChain"));
    layoutMenu->addAction(chain);
    // Each refresh of the command actions also re-evaluates the direction marks and their enabled
    // state.
    connect(&commands, &CommandActions::refreshed, this, &MainToolbar::refreshDirections);
    m_layoutButton->setMenu(layoutMenu);
    m_projectTools.append(addWidget(m_layoutButton));

    m_palette = commands.entry(LumoCommand::palette, title(LumoCommand::palette, false), this);
    m_palette->setObjectName(QStringLiteral("toolPalette"));
    m_palette->setToolTip(withShortcut(tr("Command Palette"), LumoCommand::palette));
    addAction(m_palette);

    // The expanding spacer pushes the inspector button to the trailing end.
    auto *spacer = new QWidget(this);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    addWidget(spacer);

    m_inspector = commands.entry(LumoCommand::inspector, tr("Inspector"), this);
    m_inspector->setObjectName(QStringLiteral("toolInspector"));
    addAction(m_inspector);

    // Tab reaches the toolbar's own buttons too, not only the segments and menus.
    for (QAction *action : {m_newTask, m_palette, m_inspector}) {
        // widgetForAction returns null for an action that has no button; such an action is
        // skipped.
        if (QWidget *button = widgetForAction(action))
            button->setFocusPolicy(Qt::TabFocus);
    }

    updateIcons();
    refresh();
    connect(&windowState, &WindowState::changed, this, [this](WindowState::Fields fields) {
        if (fields & toolbarFields)
            refresh();
    });
    connect(&workspace, &Workspace::changed, this, [this](Workspace::Fields fields) {
        if (fields & (Workspace::Field::library | Workspace::Field::loadFailed))
            refresh();
    });
    connect(&presentation, &WindowPresentation::changed, this, [this](const PresentationChange &change) {
        // The direction marks are re-read only on document, reload or direction changes; other
        // presentation changes leave them as they are.
        if (change.documentChanged || change.reloaded || change.verticalChanged)
            refreshDirections();
    });
}

MainToolbar::~MainToolbar()
{
    m_windowState.disconnect(this);
    m_workspace.disconnect(this);
}

void MainToolbar::refresh()
{
    const bool hasProject = m_workspace.hasProject();
    // std::as_const stops the range loop from detaching the list.
    for (QAction *tool : std::as_const(m_projectTools))
        tool->setVisible(hasProject);
    const std::optional<TaskStatus> filter = m_windowState.filter();
    // An active filter tints the icon in the accent colour; otherwise it uses the palette's window
    // text colour.
    const QColor filterColor =
        filter ? namedColor(NamedColor::accent, palette()) : palette().color(QPalette::WindowText);
    // Each edit of the project comes here; a button given an icon repaints, even the same one.
    const std::pair<bool, QRgb> filterIcon{filter.has_value(), filterColor.rgba()};
    // Compared by filtered flag and RGBA value. Switching the filter from ready to done keeps
    // (true, accent) and skips setIcon.
    if (filterIcon != m_filterIcon) {
        m_filterIcon = filterIcon;
        m_filterButton->setIcon(Symbols::icon(
            filter ? u"line.3.horizontal.decrease.circle.fill" : u"line.3.horizontal.decrease.circle", filterColor));
    }
    // Only the icon shows an active filter, so nothing after the button moves; the tooltip and
    // assistive technology name it.
    m_filterButton->setToolTip(filter ? tr("Filter Tasks: %1").arg(title(*filter)) : tr("Filter Tasks"));
    m_filterButton->setAccessibleDescription(filter ? title(*filter) : QString());
    // The layout menu is usable only in map mode; in the other views it stays visible but
    // disabled.
    m_layoutButton->setEnabled(m_windowState.mode() == Mode::map);
    const bool inspectorVisible = hasProject && m_windowState.inspector();
    // title receives the visibility flag, so the tooltip can word showing and hiding the inspector
    // differently.
    m_inspector->setToolTip(withShortcut(title(LumoCommand::inspector, inspectorVisible), LumoCommand::inspector));
    refreshDirections();
}

QList<QWidget *> MainToolbar::tabChain() const
{
    // Begins with the New Task button, followed by the three segments in mode order.
    QList<QWidget *> chain{widgetForAction(m_newTask)};
    for (Mode mode : allModes)
        chain.append(modeButton(mode));
    chain << m_filterButton << m_layoutButton << widgetForAction(m_palette) << widgetForAction(m_inspector);
    // Removes null entries, such as a mode without a button or an action that has no widget.
    chain.removeAll(nullptr);
    return chain;
}

void MainToolbar::refreshDirections()
{
    const bool vertical = m_presentation.project().vertical;
    // The same condition the direction triggers check before arranging.
    const bool enabled = m_workspace.hasProject() && m_commands.executor().canPerformActions();
    for (QAction *choice : m_directions->actions()) {
        // Checks the choice whose stored flag equals the project's direction and unchecks the
        // other.
        choice->setChecked(choice->data().toBool() == vertical);
        choice->setEnabled(enabled);
    }
}

void MainToolbar::updateIcons()
{
    const QPalette &colors = palette();
    m_newTask->setIcon(Symbols::icon(u"plus", colors));
    m_palette->setIcon(Symbols::icon(u"command", colors));
    m_inspector->setIcon(Symbols::icon(u"sidebar.trailing", colors));
    m_layoutButton->setIcon(Symbols::icon(u"rectangle.3.group", colors));
}

void MainToolbar::changeEvent(QEvent *event)
{
    QToolBar::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        // A style sheet resolves its palette() colours once: set it again for the new palette.
        if (auto *segments = findChild<QWidget *>(QStringLiteral("modePicker"))) {
            const QString sheet = segments->styleSheet();
            // Clearing the sheet first makes the next call a real change of sheet, so it is
            // applied again with the current colours.
            segments->setStyleSheet(QString());
            segments->setStyleSheet(sheet);
        }
        updateIcons();
        // Forgets the drawn icon state, so refresh redraws the filter icon in the new palette even
        // when the pair would compare equal.
        m_filterIcon.reset();
        refresh();
    }
}

} // namespace corvane
