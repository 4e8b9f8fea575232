/*
 * Holds the window's UI state, reading three starting values from settings and writing progress
 * tracking back. Every setter goes through assign(), which ignores an unchanged value and
 * otherwise reports its field. notify() emits changed at once, or, inside a Batch, collects the
 * fields so that the outermost Batch emits one combined signal. The compound operations open a
 * Batch, so listeners see their fields change together.
 */
#include "commands/WindowState.h"

#include <QSettings>

#include <utility>

namespace corvane {

WindowState::WindowState(QSettings *defaults, QObject *parent) : QObject(parent), m_defaults(defaults)
{
    // Missing or malformed settings fall back to the List view, a hidden inspector and progress
    // tracking on.
    m_mode = readStartView(*defaults);
    m_inspector = readBool(*defaults, showInspectorAtLaunchKey).value_or(false);
    m_progressEnabled = readBool(*defaults, boardProgressKey).value_or(true);
}

WindowState::~WindowState() = default;

Mode WindowState::readStartView(const QSettings &defaults)
{
    const QVariant stored = defaults.value(startViewKey);
    // Only a stored string is read; any other type, or an unknown name, gives List.
    if (stored.typeId() != QMetaType::QString)
        return Mode::list;
    return modeFromText(stored.toString()).value_or(Mode::list);
}

std::optional<bool> WindowState::readBool(const QSettings &defaults, QAnyStringView key)
{
    // Accepts a real bool, or exactly "true" or "false" as text, since some stores return values
    // as strings; anything else gives nullopt.
    const QVariant stored = defaults.value(key);
    if (stored.typeId() == QMetaType::Bool)
        return stored.toBool();
    if (stored.typeId() == QMetaType::QString) {
        const QString text = stored.toString();
        if (text == u"true")
            return true;
        if (text == u"false")
            return false;
    }
    return std::nullopt;
}

template <typename T> void WindowState::assign(T &field, const T &value, Field which)
{
    // Equal values emit nothing, so setters can be called freely with the current value.
    if (field == value)
        return;
    field = value;
    notify(which);
}

void WindowState::notify(Fields fields)
{
    if (m_batchDepth > 0) {
        m_pending |= fields;
        return;
    }
    Q_EMIT changed(fields);
}

WindowState::Batch::Batch(WindowState &state) : m_state(state)
{
    ++m_state.m_batchDepth;
}

WindowState::Batch::~Batch()
{
    // With nested batches only the outermost destructor emits, so an edit() inside another Batch
    // leaves its fields for the outer one.
    if (--m_state.m_batchDepth > 0)
        return;
    const Fields pending = std::exchange(m_state.m_pending, Fields());
    // A batch in which every setter found its value unchanged emits nothing.
    if (pending)
        Q_EMIT m_state.changed(pending);
}

CommandPaletteController *WindowState::palette() const
{
    // Once guarded, the palette is returned only while m_paletteLifetime tests true; unguarded, it
    // is returned as stored.
    if (m_paletteGuarded && !m_paletteLifetime)
        return nullptr;
    return m_palette;
}

void WindowState::setPalette(CommandPaletteController *palette, QObject *lifetime)
{
    m_palette = palette;
    m_paletteLifetime = lifetime;
    // Guarding needs both pointers; a palette set without a lifetime object is never withheld.
    m_paletteGuarded = palette && lifetime;
}

void WindowState::setSelection(std::optional<TaskID> value)
{
    assign(m_selection, value, Field::selection);
}

void WindowState::setLinkedHighlight(std::optional<TaskID> value)
{
    assign(m_linkedHighlight, value, Field::linkedHighlight);
}

void WindowState::setFocus(std::optional<TaskID> value)
{
    assign(m_focus, value, Field::focus);
}

void WindowState::setLongestChain(bool value)
{
    assign(m_longestChain, value, Field::longestChain);
}

void WindowState::setMode(Mode value)
{
    assign(m_mode, value, Field::mode);
}

void WindowState::setFilter(std::optional<TaskStatus> value)
{
    assign(m_filter, value, Field::filter);
}

void WindowState::setListOrder(TaskListOrder value)
{
    assign(m_listOrder, value, Field::listOrder);
}

void WindowState::setQuickDraft(const QString &value)
{
    assign(m_quickDraft, value, Field::quickDraft);
}

void WindowState::setQuickAddFocused(bool value)
{
    assign(m_quickAddFocused, value, Field::quickAddFocused);
}

void WindowState::setInspectorFocused(bool value)
{
    assign(m_inspectorFocused, value, Field::inspectorFocused);
}

void WindowState::setTitleFocusRequest(std::optional<TaskID> value)
{
    assign(m_titleFocusRequest, value, Field::titleFocusRequest);
}

void WindowState::setProgressEnabled(bool value)
{
    // Saved before the state changes, even when the value is unchanged.
    m_defaults->setValue(boardProgressKey, value);
    {
        // Turning tracking off and clearing an In Progress filter arrive as one signal, so
        // listeners never see that filter with tracking off.
        const Batch batch(*this);
        assign(m_progressEnabled, value, Field::progressEnabled);
        if (!value && m_filter == TaskStatus::inProgress)
            setFilter(std::nullopt);
    }
    // Runs after the batch has emitted, so the palette is closed once the new state is out.
    if (CommandPaletteController *open = palette())
        open->close(false);
}

void WindowState::setInspector(bool value)
{
    assign(m_inspector, value, Field::inspector);
}

void WindowState::setSettingsPane(SettingsPane value)
{
    assign(m_settingsPane, value, Field::settingsPane);
}

void WindowState::setEditor(const std::optional<Editor> &value)
{
    assign(m_editor, value, Field::editor);
}

void WindowState::setOpening(bool value)
{
    assign(m_opening, value, Field::opening);
}

void WindowState::setFileChoice(FileChoice value)
{
    assign(m_fileChoice, value, Field::fileChoice);
}

void WindowState::setExporting(bool value)
{
    assign(m_exporting, value, Field::exporting);
}

void WindowState::setDeletionTarget(const std::optional<Project> &value)
{
    assign(m_deletionTarget, value, Field::deletionTarget);
}

void WindowState::setTaskDeletion(const std::optional<TaskDeletion> &value)
{
    assign(m_taskDeletion, value, Field::taskDeletion);
}

void WindowState::setDependencyRemoval(const std::optional<DependencyRemoval> &value)
{
    assign(m_dependencyRemoval, value, Field::dependencyRemoval);
}

void WindowState::setImportReview(const std::optional<ImportReview> &value)
{
    assign(m_importReview, value, Field::importReview);
}

bool WindowState::confirmingDeletion() const
{
    return deletingProject() || m_taskDeletion || m_dependencyRemoval;
}

bool WindowState::editingText() const
{
    // Quick-add focus counts only in List mode.
    return m_inspectorFocused || (m_mode == Mode::list && m_quickAddFocused);
}

void WindowState::chooseFile(FileChoice choice)
{
    const Batch batch(*this);
    setFileChoice(choice);
    setOpening(true);
}

void WindowState::edit(TaskID id)
{
    const Batch batch(*this);
    setSelection(id);
    setInspector(true);
    setTitleFocusRequest(id);
}

void WindowState::didCreateTask(TaskID id, const std::optional<NewTaskLink> &link)
{
    const Batch batch(*this);
    // Without a link, the new task is selected, no task is highlighted, and any filter is cleared
    // unless the map is shown.
    if (!link) {
        if (m_mode != Mode::map && m_filter)
            setFilter(std::nullopt);
        setSelection(id);
        setLinkedHighlight(std::nullopt);
        return;
    }
    // With a link, the selection goes to link->taskID and the new task is highlighted as linked,
    // except on the board.
    setSelection(link->taskID);
    setLinkedHighlight(m_mode == Mode::board ? std::nullopt : std::optional<TaskID>(id));
}

void WindowState::resetForDocument()
{
    // Mode, list order and inspector stay as they are; only per-document state is cleared.
    const Batch batch(*this);
    setQuickDraft(QString());
    setLinkedHighlight(std::nullopt);
    setSelection(std::nullopt);
    setFilter(std::nullopt);
    setFocus(std::nullopt);
}

void WindowState::reconcileSelection(const Graph &graph, const QList<TaskItem> &visible)
{
    const Batch batch(*this);
    if (m_selection) {
        // With the inspector open, the selection only needs its task to exist in the graph;
        // otherwise the task must also be among the visible ones.
        const QList<TaskItem> &pool = m_inspector ? graph.tasks : visible;
        const TaskID selected = *m_selection;
        const bool present =
            std::any_of(pool.cbegin(), pool.cend(), [selected](const TaskItem &t) { return t.id == selected; });
        if (!present)
            setSelection(std::nullopt);
    }
    // A highlight only needs its task to exist.
    if (m_linkedHighlight && !graph.task(*m_linkedHighlight))
        setLinkedHighlight(std::nullopt);
    // Focus ends with its task.
    if (m_focus && !graph.task(*m_focus))
        setFocus(std::nullopt);
}

} // namespace corvane
