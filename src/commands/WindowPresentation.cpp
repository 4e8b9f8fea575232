/*
 * Keeps one TaskPresentation in step with the workspace and the window's state. The constructor
 * records the current project and file and builds once. After that, workspaceChanged and
 * windowStateChanged turn each signal into a PresentationChange and call rebuild, which replaces
 * the presentation, drops the cached measures when the graph or progress switch changed, bumps the
 * generation and emits changed. impact() and longestChain() are computed on demand and cached
 * until such a rebuild.
 */
#include "commands/WindowPresentation.h"

#include "workspace/Workspace.h"

namespace corvane {

// Combines the changed tasks, their direct dependents in the new graph, the added tasks, and both
// ends of each added or removed link. Changing task 3 in a graph with a link 3→5 gives {3, 5}.
QSet<TaskID> PresentationChange::affectedTasks(const Graph &after) const
{
    QSet<TaskID> result;
    if (!graph)
        return result;
    const QSet<TaskID> changedIDs(graph->changedTasks.cbegin(), graph->changedTasks.cend());
    result = changedIDs;
    // Only direct dependents: a status depends on the prerequisites' own marks.
    if (!changedIDs.isEmpty()) {
        for (const Dependency &link : after.links) {
            if (changedIDs.contains(link.from))
                result.insert(link.to);
        }
    }
    for (TaskID id : graph->addedTasks)
        result.insert(id);
    for (const QList<Dependency> *links : {&graph->addedLinks, &graph->removedLinks}) {
        for (const Dependency &link : *links) {
            result.insert(link.from);
            result.insert(link.to);
        }
    }
    return result;
}

WindowPresentation::WindowPresentation(Workspace &workspace, WindowState &windowState, QObject *parent)
    : QObject(parent), m_workspace(workspace), m_windowState(windowState)
{
    m_projectID = m_workspace.library().selected;
    m_fileURL = m_workspace.fileURL();
    // The first build counts as a document change, just like switching projects.
    PresentationChange first;
    first.documentChanged = true;
    rebuild(first);
    QObject::connect(&m_workspace, &Workspace::changed, this,
                     [this](Workspace::Fields fields) { workspaceChanged(quint32(fields.toInt())); });
    QObject::connect(&m_windowState, &WindowState::changed, this,
                     [this](WindowState::Fields fields) { windowStateChanged(quint32(fields.toInt())); });
}

WindowPresentation::~WindowPresentation() = default;

const Project &WindowPresentation::project() const
{
    return m_workspace.currentOrEmpty();
}

bool WindowPresentation::isCurrent() const
{
    const bool progress = m_windowState.progressEnabled();
    std::optional<TaskStatus> filter = m_windowState.filter();
    // Normalizes the window's state before comparing: an In Progress filter counts as none while
    // tracking is off, and a focus on a task missing from the graph counts as none.
    if (filter == TaskStatus::inProgress && !progress)
        filter = std::nullopt;
    std::optional<TaskID> focus = m_windowState.focus();
    if (focus && !project().graph.task(*focus))
        focus = std::nullopt;
    return m_presentation.progressEnabled() == progress && m_presentation.filter() == filter &&
           m_presentation.focus() == focus && m_presentation.graph() == project().graph;
}

QList<TaskItem> WindowPresentation::visibleTasks(Mode mode) const
{
    // The impact order is built here from the cached ranking; the other list orders are left to
    // the presentation.
    if (mode == Mode::list && m_windowState.listOrder() == TaskListOrder::impact)
        return impactRows(m_presentation, impact());
    if (mode == Mode::list)
        return m_presentation.listTasks(m_windowState.listOrder());
    return m_presentation.tasks(mode);
}

const ImpactRanking &WindowPresentation::impact() const
{
    // Filled on the first request after a rebuild that cleared it; mutable, so a const getter can
    // fill it.
    if (!m_impact)
        m_impact = rankByImpact(m_presentation.graph(), m_presentation.progressEnabled());
    return *m_impact;
}

const QList<TaskID> &WindowPresentation::longestChain() const
{
    if (!m_longestChain)
        m_longestChain = corvane::longestChain(m_presentation.graph());
    return *m_longestChain;
}

void WindowPresentation::workspaceChanged(quint32 raw)
{
    const Workspace::Fields fields = Workspace::Fields::fromInt(int(raw));
    if (!(fields & (Workspace::Field::library | Workspace::Field::files | Workspace::Field::loadFailed |
                    Workspace::Field::folder)))
        return;
    PresentationChange change;
    // With no project the id is nullopt, so closing the project also counts as a document change.
    const std::optional<QUuid> id = m_workspace.hasProject() ? m_workspace.library().selected : std::nullopt;
    const QUrl url = m_workspace.fileURL();
    if (id != m_projectID || url != m_fileURL) {
        m_projectID = id;
        m_fileURL = url;
        change.documentChanged = true;
    } else if (fields & Workspace::Field::tasks && id && m_workspace.lastEdit().projectID == *id) {
        const ProjectEdit &edit = m_workspace.lastEdit();
        // An edit that changed nothing is dropped without a signal.
        if (edit.graph.isEmpty() && !edit.verticalChanged && !edit.nameChanged)
            return;
        change.graph = edit.graph;
        change.nameChanged = edit.nameChanged;
        change.verticalChanged = edit.verticalChanged;
        if (edit.graph.isEmpty()) {
            // Only the project's own fields changed; the tasks' drawing stays.
            Q_EMIT changed(change);
            return;
        }
    } else if (project().graph != m_presentation.graph()) {
        change.reloaded = true;
    } else {
        return;
    }
    rebuild(change);
}

void WindowPresentation::windowStateChanged(quint32 raw)
{
    const WindowState::Fields fields = WindowState::Fields::fromInt(int(raw));
    PresentationChange change;
    // Each flag is set only when its field was reported and actually differs from what the
    // presentation holds, so setting the same value again does not rebuild.
    change.filterChanged = fields & WindowState::Field::filter && m_windowState.filter() != m_presentation.filter();
    change.progressChanged = fields & WindowState::Field::progressEnabled &&
                             m_windowState.progressEnabled() != m_presentation.progressEnabled();
    change.focusChanged = fields & WindowState::Field::focus && m_windowState.focus() != m_presentation.focus();
    // A focus change also alters which tasks match, so it sets filterChanged too.
    change.filterChanged = change.filterChanged || change.focusChanged;
    // An In Progress filter with tracking off has no effect: compare what the presentation would hold.
    if (change.filterChanged || change.focusChanged || change.progressChanged)
        rebuild(change);
}

void WindowPresentation::rebuild(const PresentationChange &change)
{
    // Computed before the presentation is replaced, because afterwards the graphs would always
    // compare equal.
    const bool sameMeasures = m_presentation.graph() == project().graph &&
                              m_presentation.progressEnabled() == m_windowState.progressEnabled();
    const TaskPresentation earlier = std::move(m_presentation);
    m_presentation = TaskPresentation(project().graph, m_windowState.filter(), m_windowState.progressEnabled());
    m_presentation.inheritNeighbours(earlier);
    m_presentation.setFocus(m_windowState.focus());
    // A filter or focus change leaves the measures of the graph as they were.
    if (!sameMeasures) {
        m_impact.reset();
        m_longestChain.reset();
    }
    // Bumped before the signal, so slots see the new count.
    ++m_generation;
    Q_EMIT changed(change);
}

} // namespace corvane
