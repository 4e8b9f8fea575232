/*
 * Keeps the window state in step with the presentation and with itself. A new document resets the
 * state, a change in the watched tasks reconciles the selection, and a single-shot timer clears
 * the linked highlight. The constructor runs updateWatchedTasks and restartHighlightTimer once so
 * the state agrees before any signal arrives. Both compare with the last value they saw and do
 * nothing when it is unchanged.
 */
#include "app/window/WindowReactions.h"

#include "commands/WindowPresentation.h"

namespace corvane {

WindowReactions::WindowReactions(WindowState &windowState, WindowPresentation &presentation, QObject *parent)
    : QObject(parent), m_windowState(windowState), m_presentation(presentation)
{
    m_highlightTimer.setSingleShot(true);
    m_highlightTimer.setInterval(highlightWait);
    connect(&m_highlightTimer, &QTimer::timeout, this, [this] { m_windowState.setLinkedHighlight(std::nullopt); });
    connect(&presentation, &WindowPresentation::changed, this, &WindowReactions::presentationChanged);
    connect(&windowState, &WindowState::changed, this, [this](WindowState::Fields fields) {
        if (fields & WindowState::Field::mode)
            m_windowState.setLinkedHighlight(std::nullopt);
        if (fields & (WindowState::Field::mode | WindowState::Field::inspector))
            updateWatchedTasks();
        if (fields & (WindowState::Field::editor | WindowState::Field::linkedHighlight | WindowState::Field::mode))
            restartHighlightTimer();
    });
    updateWatchedTasks();
    restartHighlightTimer();
}

WindowReactions::~WindowReactions()
{
    // Drops the window state's connections to this object, so its changed signal no longer reaches
    // the lambdas that use `this`.
    m_windowState.disconnect(this);
}

void WindowReactions::presentationChanged(const PresentationChange &change)
{
    if (change.documentChanged)
        m_windowState.resetForDocument();
    updateWatchedTasks();
}

void WindowReactions::updateWatchedTasks()
{
    // Which tasks, not in which order: the selection only needs to be among them.
    const Graph &graph = m_presentation.project().graph;
    const QList<TaskItem> visible = m_presentation.current().tasks(m_windowState.mode());
    // With the inspector open, every task of the graph is watched; otherwise only the tasks the
    // current mode shows are watched.
    const QList<TaskItem> &pool = m_windowState.inspector() ? graph.tasks : visible;
    QList<TaskID> ids;
    ids.reserve(pool.size());
    for (const TaskItem &task : pool)
        ids.append(task.id);
    if (ids == m_watched)
        return;
    m_watched = std::move(ids);
    m_windowState.reconcileSelection(graph, visible);
}

void WindowReactions::restartHighlightTimer()
{
    // An open editor hides the key, which stops the timer; when the editor closes the key returns
    // and a full wait starts again. For example, with the highlight on task 7, opening the editor
    // makes the key empty and stops the timer; closing it makes the key 7 again and starts a new
    // 1250 ms wait.
    const std::optional<TaskID> key = m_windowState.editor() ? std::nullopt : m_windowState.linkedHighlight();
    // An unchanged key keeps a running wait as it is, so unrelated field changes don't lengthen
    // it.
    if (key == m_highlightKey)
        return;
    m_highlightKey = key;
    m_highlightTimer.stop();
    if (key)
        m_highlightTimer.start();
}

} // namespace corvane
