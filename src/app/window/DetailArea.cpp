/*
 * Chooses what the detail column shows and keeps that choice current. It holds a stack of fixed
 * empty states, plus mode pages built on demand from per-mode factories. The constructor builds
 * the three empty states, registers the List factory and hooks the workspace, window state and
 * presentation signals, each of which leads to refresh(). refresh() checks for a failed load
 * first, then for a missing project, then for an empty Map or Board, and only then asks pageFor()
 * for a page. pageFor() builds and caches the page, or falls back to a cached placeholder. A
 * document change drops every built page so the next refresh builds fresh ones, while placeholders
 * and empty states stay for the widget's life.
 */
#include "app/window/DetailArea.h"

#include "app/common/EmptyState.h"
#include "app/list/TaskViews.h"
#include "commands/LumoActions.h"
#include "commands/WindowPresentation.h"
#include "workspace/Workspace.h"

#include <QDir>
#include <QPushButton>

namespace corvane {

DetailArea::DetailArea(Workspace &workspace, WindowState &windowState, ActionEnvironment &environment,
                       WindowPresentation &presentation, QWidget *parent)
    : QStackedWidget(parent), m_workspace(workspace), m_windowState(windowState), m_environment(environment),
      m_presentation(presentation)
{
    setObjectName(QStringLiteral("detail"));
    setMinimumSize(480, 380);

    m_unavailable = new EmptyState(QStringLiteral("folder.badge.questionmark"), tr("Project Folder Unavailable"), this);
    m_unavailable->setObjectName(QStringLiteral("folderUnavailable"));
    // The files pane is chosen before the settings are opened.
    connect(m_unavailable->addButton(tr("Choose Project Folder…")), &QPushButton::clicked, this, [this] {
        m_windowState.setSettingsPane(SettingsPane::files);
        m_environment.openSettings();
    });

    m_noProjects = new EmptyState(QStringLiteral("folder"), tr("No Projects in This Folder"), this);
    m_noProjects->setObjectName(QStringLiteral("noProjects"));
    connect(m_noProjects->addButton(title(LumoCommand::newProject, false)), &QPushButton::clicked, this,
            [this] { m_windowState.setEditor(Editor::newProject()); });
    connect(m_noProjects->addButton(title(LumoCommand::openProject, false)), &QPushButton::clicked, this,
            [this] { m_windowState.chooseFile(WindowState::FileChoice::project); });

    m_noTasks = new EmptyState(QStringLiteral("checklist"), tr("No Tasks in This Project"), this);
    m_noTasks->setObjectName(QStringLiteral("noTasks"));
    // The button's text is left empty here because refresh() sets it each time this state is
    // shown: the same button either adds a task or clears the filter.
    m_noTasksButton = m_noTasks->addButton(QString());
    m_noTasksButton->setObjectName(QStringLiteral("noTasksButton"));
    // The click repeats the test refresh() uses for the label. With no tasks at all it opens the
    // new-task editor. Otherwise tasks exist but none are shown for the mode, so it clears the
    // filter.
    connect(m_noTasksButton, &QPushButton::clicked, this, [this] {
        if (m_presentation.project().graph.tasks.isEmpty())
            m_windowState.setEditor(Editor::newTask());
        else
            m_windowState.setFilter(std::nullopt);
    });

    // The three empty states join the stack first and are never removed; pages and placeholders
    // are added later, on demand.
    for (QWidget *page : {static_cast<QWidget *>(m_unavailable), static_cast<QWidget *>(m_noProjects),
                          static_cast<QWidget *>(m_noTasks)})
        addWidget(page);

    // Only the List has a factory from the start. Map and Board get one through setPageFactory(),
    // and until then pageFor() falls back to their placeholders. Every hash here is keyed by the
    // mode cast to int.
    m_factories.insert(int(Mode::list), [](Workspace &s, WindowState &u, ActionEnvironment &e, WindowPresentation &p,
                                           QWidget *w) { return new TaskViews(s, u, e, p, w); });

    connect(&presentation, &WindowPresentation::changed, this, &DetailArea::presentationChanged);
    // Only a mode change can alter what is shown here; other window-state fields are ignored.
    connect(&windowState, &WindowState::changed, this, [this](WindowState::Fields fields) {
        if (fields & WindowState::Field::mode)
            refresh();
    });
    // A load failure, folder or library change can switch between the unavailable state, the
    // no-projects state and a page, so each of them triggers a refresh.
    connect(&workspace, &Workspace::changed, this, [this](Workspace::Fields fields) {
        if (fields & (Workspace::Field::loadFailed | Workspace::Field::folder | Workspace::Field::library))
            refresh();
    });
    // The first refresh picks the initial widget; for a loaded project in List mode this builds
    // the task views at once.
    refresh();
}

DetailArea::~DetailArea()
{
    // These two connections are cut before the base-class destructors run, so signals sent while
    // the child pages are deleted no longer reach refresh().
    m_windowState.disconnect(this);
    m_workspace.disconnect(this);
}

void DetailArea::setPageFactory(Mode mode, WindowPlugins::ViewFactory factory)
{
    // A page built by the old factory is taken out of the cache, so the next refresh builds the
    // mode again with the new factory. The mode's placeholder, if any, stays in the stack but is
    // no longer chosen while the factory returns a widget.
    if (QWidget *built = m_pages.take(int(mode))) {
        removeWidget(built);
        // Deferred deletion lets a page that is still inside a call when this runs finish that
        // call first.
        built->deleteLater();
    }
    m_factories.insert(int(mode), std::move(factory));
    refresh();
}

TaskViews *DetailArea::taskViews() const
{
    return qobject_cast<TaskViews *>(m_pages.value(int(Mode::list)));
}

void DetailArea::presentationChanged(const PresentationChange &change)
{
    // A new project or file invalidates every built page; the refresh below then builds the
    // current mode's page anew. In List mode, a change within the same document leaves the current
    // widget alone.
    if (change.documentChanged)
        dropPages();
    // The Map and the Board show an empty state instead of an empty page.
    if (change.documentChanged || m_windowState.mode() != Mode::list)
        refresh();
}

void DetailArea::dropPages()
{
    // std::as_const keeps the loop from detaching the hash. Placeholders are not in m_pages, so
    // they survive.
    for (QWidget *built : std::as_const(m_pages)) {
        removeWidget(built);
        built->deleteLater();
    }
    m_pages.clear();
}

QWidget *DetailArea::placeholder(Mode mode)
{
    // Each placeholder is made once per mode and cached; any mode other than map gets the Board
    // state.
    if (QWidget *existing = m_placeholders.value(int(mode)))
        return existing;
    auto *state = mode == Mode::map ? new EmptyState(QStringLiteral("map"), tr("Map"), this)
                                    : new EmptyState(QStringLiteral("square.grid.3x1"), tr("Board"), this);
    state->setObjectName(mode == Mode::map ? QStringLiteral("mapPlace") : QStringLiteral("boardPlace"));
    state->setDescription(mode == Mode::map
                              ? tr("The map of cards and arrows is not part of this version. Use the List meanwhile.")
                              : tr("The board of status columns is not part of this version. Use the List meanwhile."));
    addWidget(state);
    m_placeholders.insert(int(mode), state);
    return state;
}

QWidget *DetailArea::pageFor(Mode mode)
{
    if (QWidget *existing = m_pages.value(int(mode)))
        return existing;
    // A mode without an entry yields an empty function and gets the placeholder, as does a factory
    // that returns null.
    const WindowPlugins::ViewFactory factory = m_factories.value(int(mode));
    if (!factory)
        return placeholder(mode);
    // The page is parented to this widget, gets the same four objects as the area, and stays
    // cached under its mode until dropPages() or setPageFactory() removes it.
    QWidget *built = factory(m_workspace, m_windowState, m_environment, m_presentation, this);
    if (!built)
        return placeholder(mode);
    addWidget(built);
    m_pages.insert(int(mode), built);
    return built;
}

void DetailArea::refresh()
{
    // The checks run in priority order. A failed load wins over everything, then a workspace
    // without a project, then an empty Map or Board, then the mode's page. List mode never gets
    // the no-tasks state, so an empty List is left to its own page.
    const Mode mode = m_windowState.mode();
    QWidget *shown = nullptr;
    if (m_workspace.loadFailed()) {
        shown = m_unavailable;
    } else if (!m_workspace.hasProject()) {
        // The folder is shown as a local path in native separators; for example, C:/Work reads
        // C:\Work on Windows.
        m_noProjects->setDescription(QDir::toNativeSeparators(m_workspace.folder().toLocalFile()));
        shown = m_noProjects;
    } else if (mode != Mode::list && m_presentation.current().tasks(mode).isEmpty()) {
        // Title and button follow the cause. If tasks exist but none are shown for the mode, the
        // button offers all tasks. If the project has none, it offers to add one.
        const bool hasTasks = !m_presentation.project().graph.tasks.isEmpty();
        m_noTasks->setTitle(hasTasks ? tr("No Matching Tasks") : tr("No Tasks in This Project"));
        m_noTasksButton->setText(hasTasks ? title(LumoCommand::allTasks, false) : tr("Add Task…"));
        shown = m_noTasks;
    } else {
        shown = pageFor(mode);
    }
    if (currentWidget() != shown)
        setCurrentWidget(shown);
}

} // namespace corvane
