/*
 * Carries out the window's commands. Each entry point checks that no sheet, pending confirmation,
 * error or running palette blocks it, then reads or writes the window state and calls workspace
 * operations. isEnabled gates every command that run dispatches, and items builds the palette
 * entries from the same checks. Deletions take two steps: the request stores the project and file
 * as they were seen, and the confirm step compares them with the current ones before changing
 * anything. Opening, importing, exporting and refreshing report failures by setting the
 * workspace's error.
 */
#include "commands/LumoActions.h"

#include "commands/WindowPresentation.h"
#include "documents/Exchange.h"
#include "documents/GraphFile.h"
#include "platform/FileReveal.h"
#include "workspace/Workspace.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>

namespace corvane {

namespace {

// This file's texts, in one translation context.
struct Texts {
    Q_DECLARE_TR_FUNCTIONS(corvane::LumoActions)
};

// Maps the four status commands to their status. Every other command gives no filter, the same
// value that allTasks sets.
std::optional<TaskStatus> filterOf(LumoCommand command)
{
    switch (command) {
    case LumoCommand::ready:
        return TaskStatus::ready;
    case LumoCommand::blocked:
        return TaskStatus::blocked;
    case LumoCommand::inProgress:
        return TaskStatus::inProgress;
    case LumoCommand::done:
        return TaskStatus::done;
    default:
        return std::nullopt;
    }
}

} // namespace

void ActionEnvironment::addRecentDocument(const QUrl &file)
{
    FileReveal::addRecentDocument(file);
}

LumoActions::LumoActions(Workspace &workspace, WindowState &windowState, ActionEnvironment &environment,
                         const WindowPresentation *presentation)
    : m_workspace(workspace), m_windowState(windowState), m_environment(environment), m_presentation(presentation)
{
    // In debug builds, asserts that the executor is built on the application's thread whenever an
    // application instance exists.
    Q_ASSERT(!QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread());
}

const Project &LumoActions::project() const
{
    return m_workspace.currentOrEmpty();
}

bool LumoActions::selectedTaskExists() const
{
    const std::optional<TaskID> selected = m_windowState.selection();
    // The selection can name a task that the current graph no longer has; it counts only when
    // graph.task finds it.
    return selected && project().graph.task(*selected);
}

bool LumoActions::paletteIsRunning() const
{
    const CommandPaletteController *palette = m_windowState.palette();
    return palette && palette->isRunning();
}

bool LumoActions::canPerformActions() const
{
    // Any open editor, file choice, export, pending deletion, import review or workspace error
    // blocks every command through isEnabled and the request methods.
    return !m_workspace.error() && !m_windowState.editor() && !m_windowState.opening() && !m_windowState.exporting() &&
           !m_windowState.confirmingDeletion() && !m_windowState.importReview();
}

bool LumoActions::isEnabled(LumoCommand command) const
{
    if (!canPerformActions())
        return false;
    const bool hasProject = m_workspace.hasProject();
    switch (command) {
    case LumoCommand::newTask:
        return hasProject;
    case LumoCommand::editTask:
    case LumoCommand::toggleCompletion:
    case LumoCommand::deleteTask:
        // Task commands also need no text editing in progress and a selected task that still
        // exists.
        return !m_windowState.editingText() && selectedTaskExists();
    case LumoCommand::focusTask:
        return !m_windowState.editingText() && selectedTaskExists();
    case LumoCommand::moveUp:
        return canMoveSelection(true);
    case LumoCommand::moveDown:
        return canMoveSelection(false);
    case LumoCommand::newProject:
    case LumoCommand::importJSON:
    case LumoCommand::sampleProject:
        // Creating projects is off after the folder failed to load; opening, refreshing, settings
        // and the palette stay available regardless.
        return !m_workspace.loadFailed();
    case LumoCommand::openProject:
    case LumoCommand::refreshFolder:
    case LumoCommand::settings:
    case LumoCommand::palette:
        return true;
    case LumoCommand::renameProject:
    case LumoCommand::showInFinder:
    case LumoCommand::exportJSON:
    case LumoCommand::trashProject:
    case LumoCommand::impactOrder:
    case LumoCommand::list:
    case LumoCommand::map:
    case LumoCommand::board:
    case LumoCommand::inspector:
    case LumoCommand::allTasks:
    case LumoCommand::ready:
    case LumoCommand::blocked:
    case LumoCommand::done:
        return hasProject;
    case LumoCommand::inProgress:
        return m_windowState.progressEnabled() && hasProject;
    case LumoCommand::arrange:
    case LumoCommand::horizontal:
    case LumoCommand::vertical:
    case LumoCommand::longestChain:
        // Layout commands need the map mode and at least one task to place.
        return hasProject && m_windowState.mode() == Mode::map && !project().graph.tasks.isEmpty();
    }
    return false;
}

bool LumoActions::canUseTaskKeyboard() const
{
    return canPerformActions() && !m_windowState.editingText() && !paletteIsRunning();
}

void LumoActions::run(LumoCommand command, const std::optional<Project> &target)
{
    // Because run refuses while the palette is running, the palette handler below acts only once
    // the palette no longer reports itself as running.
    if (!isEnabled(command) || paletteIsRunning())
        return;
    const Project *current = m_workspace.library().current();
    // An explicit target wins over the current project. With neither, rename and reveal do nothing
    // and trash receives no target.
    const std::optional<Project> commandProject = target ? target : (current ? std::optional(*current) : std::nullopt);
    const std::optional<TaskID> selected = m_windowState.selection();

    switch (command) {
    case LumoCommand::newTask:
        m_windowState.setEditor(Editor::newTask());
        break;
    case LumoCommand::editTask:
        if (selected)
            m_windowState.edit(*selected);
        break;
    case LumoCommand::toggleCompletion:
        if (selected)
            m_workspace.toggle(*selected);
        break;
    case LumoCommand::deleteTask:
        if (selected)
            requestTaskDeletion(*selected);
        break;
    case LumoCommand::focusTask:
        if (selected)
            m_windowState.setFocus(selected);
        break;
    case LumoCommand::moveUp:
        moveSelection(true);
        break;
    case LumoCommand::moveDown:
        moveSelection(false);
        break;
    case LumoCommand::newProject:
        m_windowState.setEditor(Editor::newProject());
        break;
    case LumoCommand::openProject:
        m_windowState.chooseFile(WindowState::FileChoice::project);
        break;
    case LumoCommand::renameProject:
        if (commandProject)
            m_windowState.setEditor(Editor::rename(*commandProject));
        break;
    case LumoCommand::showInFinder:
        if (commandProject) {
            const QUrl file = m_workspace.fileURL(commandProject->id);
            if (!file.isEmpty())
                m_environment.revealFile(file);
        }
        break;
    case LumoCommand::refreshFolder:
        // A refresh failure becomes the workspace error instead of leaving run as an exception.
        try {
            m_workspace.refresh();
        } catch (const UserError &failure) {
            m_workspace.setError(failure.message());
        }
        break;
    case LumoCommand::importJSON:
        m_windowState.chooseFile(WindowState::FileChoice::json);
        break;
    case LumoCommand::exportJSON:
        m_windowState.setExporting(true);
        break;
    case LumoCommand::sampleProject:
        m_workspace.createProject(Texts::tr("Kitchen Renovation"), Graph::demo());
        break;
    case LumoCommand::trashProject:
        m_windowState.setDeletionTarget(commandProject);
        break;
    case LumoCommand::list:
        m_windowState.setMode(Mode::list);
        break;
    case LumoCommand::map:
        m_windowState.setMode(Mode::map);
        break;
    case LumoCommand::board:
        m_windowState.setMode(Mode::board);
        break;
    case LumoCommand::impactOrder: {
        // Both setters run while the WindowState::Batch is alive; the braces end its life right
        // after them.
        const WindowState::Batch batch(m_windowState);
        m_windowState.setMode(Mode::list);
        m_windowState.setListOrder(TaskListOrder::impact);
        break;
    }
    case LumoCommand::inspector:
        m_windowState.setInspector(!m_windowState.inspector());
        break;
    case LumoCommand::allTasks:
        m_windowState.setFilter(std::nullopt);
        break;
    case LumoCommand::ready:
    case LumoCommand::blocked:
    case LumoCommand::inProgress:
    case LumoCommand::done:
        m_windowState.setFilter(filterOf(command));
        break;
    case LumoCommand::arrange:
        // Arrange keeps the project's current orientation, while the next two commands force one.
        m_workspace.arrange(project().vertical);
        break;
    case LumoCommand::horizontal:
        m_workspace.arrange(false);
        break;
    case LumoCommand::vertical:
        m_workspace.arrange(true);
        break;
    case LumoCommand::longestChain:
        m_windowState.setLongestChain(!m_windowState.longestChain());
        break;
    case LumoCommand::settings:
        m_environment.openSettings();
        break;
    case LumoCommand::palette: {
        QObject *window = m_environment.keyWindow();
        // No palette is shown without a key window, or while that window shows a sheet.
        if (!window || m_environment.keyWindowHasSheet())
            break;
        if (!m_windowState.palette()) {
            CommandPaletteController *made = m_environment.makePalette();
            // The window state only refers to the panel. The dynamic_cast also hands it the panel
            // as a QObject, which is null when the controller is not one.
            m_windowState.setPalette(made, dynamic_cast<QObject *>(made));
        }
        // Reading the palette again covers makePalette returning null, in which case nothing is
        // shown.
        if (CommandPaletteController *palette = m_windowState.palette()) {
            // The handler outlives this executor: it builds a fresh one over the same objects.
            Workspace *workspace = &m_workspace;
            WindowState *windowState = &m_windowState;
            ActionEnvironment *environment = &m_environment;
            const WindowPresentation *presentation = m_presentation;
            // The lambda captures plain pointers, so these objects must outlive the palette's
            // handler.
            palette->show(window, items(), [workspace, windowState, environment, presentation](LumoCommand chosen) {
                LumoActions(*workspace, *windowState, *environment, presentation).run(chosen);
            });
        }
        break;
    }
    }
}

QList<PaletteItem> LumoActions::items() const
{
    // The inspector entry's title depends on whether the inspector shows, which only counts while
    // a project is open.
    const bool inspectorVisible = m_workspace.hasProject() && m_windowState.inspector();
    QList<PaletteItem> result;
    result.reserve(lumoCommandCount);
    for (LumoCommand command : allLumoCommands) {
        // The palette leaves itself out, and leaves out In Progress while progress is off.
        // Disabled commands are still listed, each carrying its isEnabled value.
        if (command == LumoCommand::palette || (command == LumoCommand::inProgress && !m_windowState.progressEnabled()))
            continue;
        result.append({command, title(command, inspectorVisible), group(command), shortcutText(command),
                       group(command) + u' ' + keywords(command), isEnabled(command)});
    }
    return result;
}

void LumoActions::leaveFocus()
{
    m_windowState.setFocus(std::nullopt);
}

// MARK: - Confirmations

void LumoActions::requestTaskDeletion(TaskID id)
{
    if (!canPerformActions() || paletteIsRunning())
        return;
    // Without a file for the current project there is nothing to compare against at confirmation,
    // so no deletion is requested.
    const QUrl file = m_workspace.fileURL();
    if (file.isEmpty())
        return;
    const Project &current = project();
    const TaskItem *task = current.graph.task(id);
    if (!task)
        return;
    // The pending deletion copies the whole project and file as they are now, for
    // confirmTaskDeletion to compare.
    m_windowState.setTaskDeletion(TaskDeletion{current, file, *task});
}

void LumoActions::requestDependencyRemoval(const Dependency &link)
{
    if (!canPerformActions() || paletteIsRunning())
        return;
    const QUrl file = m_workspace.fileURL();
    if (file.isEmpty())
        return;
    // make gives nothing for a link not in the graph or with a missing task, which leaves no
    // pending removal.
    m_windowState.setDependencyRemoval(DependencyRemoval::make(project(), file, link));
}

void LumoActions::confirmTaskDeletion(const TaskDeletion &deletion)
{
    // The pending deletion is cleared first, so it is gone whether the deletion proceeds or fails
    // the check below.
    m_windowState.setTaskDeletion(std::nullopt);
    const QUrl file = m_workspace.fileURL();
    // Any change to the project since the request, even one unrelated to this task, makes the
    // projects differ and blocks the deletion with an error.
    if (file.isEmpty() || file != deletion.fileURL || project() != deletion.project) {
        m_workspace.setError(Texts::tr("The project changed. Review the task before deleting it."));
        return;
    }
    m_workspace.deleteTask(deletion.task.id);
}

void LumoActions::confirmDependencyRemoval(const DependencyRemoval &removal)
{
    m_windowState.setDependencyRemoval(std::nullopt);
    const QUrl file = m_workspace.fileURL();
    if (file.isEmpty() || file != removal.fileURL || project() != removal.project) {
        m_workspace.setError(Texts::tr("The project changed. Review the dependency before removing it."));
        return;
    }
    m_workspace.disconnect(removal.link);
}

// MARK: - Board

bool LumoActions::moveOnBoard(const BoardDrag &drag, TaskStatus destination)
{
    // Board moves need progress on and the board mode. The URL check refuses a drag that started
    // on another file.
    if (!m_windowState.progressEnabled() || m_windowState.mode() != Mode::board)
        return false;
    if (paletteIsRunning() || !isEnabled(LumoCommand::board))
        return false;
    if (m_workspace.fileURL() != drag.fileURL)
        return false;
    if (!m_workspace.moveTask(drag.task, drag.projectID, destination))
        return false;
    // After a move, the status filter is cleared and the moved task is selected.
    m_windowState.setFilter(std::nullopt);
    m_windowState.setSelection(drag.task.id);
    return true;
}

// MARK: - Project files

void LumoActions::openProject(const QUrl &file)
{
    // These are the checks of canPerformActions without the error check, so an existing error does
    // not block opening; a busy window gets a new error instead.
    if (m_windowState.editor() || m_windowState.confirmingDeletion() || m_windowState.opening() ||
        m_windowState.exporting() || m_windowState.importReview()) {
        m_workspace.setError(Texts::tr("Finish the current action before opening another project."));
        return;
    }
    if (CommandPaletteController *palette = m_windowState.palette())
        palette->close(false);
    try {
        m_workspace.open(file);
        // A file is added to the recent documents only if opening it did not throw.
        m_environment.addRecentDocument(file);
    } catch (const UserError &failure) {
        m_workspace.setError(failure.message());
    }
}

void LumoActions::importFile(const QUrl &file)
{
    const ExchangeImport imported = importExchangeFile(file);
    // A non-empty error string stops the import before any project is created.
    if (!imported.error.isEmpty()) {
        m_workspace.setError(imported.error);
        return;
    }
    const QString fileName = file.fileName();
    // More than one plan asks the user which to import. Zero or one plan goes straight to
    // importPlans, where an empty list creates nothing but still reports any notes.
    if (imported.plans.size() > 1) {
        m_windowState.setImportReview(
            ImportReview{ImportReview::Step::choose, fileName, imported.plans, imported.notes});
        return;
    }
    importPlans(fileName, imported.plans, imported.notes);
}

void LumoActions::importChosen(const ImportReview &review, const QList<qsizetype> &chosen)
{
    // The review is closed before importing, so a failed import leaves only the error.
    m_windowState.setImportReview(std::nullopt);
    QList<ImportedPlan> plans;
    for (const qsizetype index : chosen) {
        // Out-of-range indices are skipped, and a duplicated index adds that plan twice.
        if (index >= 0 && index < review.plans.size())
            plans.append(review.plans[index]);
    }
    // Choosing nothing closes the review without importing or reporting notes.
    if (!plans.isEmpty())
        importPlans(review.fileName, plans, review.notes);
}

void LumoActions::importPlans(const QString &fileName, const QList<ImportedPlan> &plans, const QStringList &notes)
{
    for (const ImportedPlan &plan : plans) {
        // A graph that breaks a rule, or a file name that makes no project name, fails in the
        // creation; it is still a failed import and reads as one.
        if (!m_workspace.createProject(plan.name, plan.graph, plan.vertical)) {
            // The failure prefix is added only once: an error that already starts with it is left
            // alone, and no error is added when the workspace set none.
            const QString prefix = GraphImport::failurePrefix();
            const std::optional<QString> &error = m_workspace.error();
            if (error && !error->startsWith(prefix))
                m_workspace.setError(prefix + *error);
            // The import stops at the first failure. Projects created for earlier plans stay, and
            // no report is shown.
            return;
        }
    }
    // Notes are reported only after every plan was created, together with the imported plans.
    if (!notes.isEmpty())
        m_windowState.setImportReview(ImportReview{ImportReview::Step::report, fileName, plans, notes});
}

void LumoActions::exportGraph(const Graph &graph, const QUrl &file)
{
    try {
        GraphFile{graph}.write(file);
    } catch (const UserError &failure) {
        m_workspace.setError(failure.message());
    }
}

void LumoActions::exportProject(const Project &exported, ExchangeFormat format, const QUrl &file)
{
    try {
        // The export receives the current UTC time along with the project and format.
        exportProjectToFile(exported, format, QDateTime::currentDateTimeUtc(), file);
    } catch (const UserError &failure) {
        m_workspace.setError(failure.message());
    }
}

QString LumoActions::exportFileName(ExchangeFormat format) const
{
    // For a project named Garden, this gives "Garden." followed by the format's extension.
    return project().name + u'.' + exchangeExtension(format);
}

// MARK: - List planning

QList<TaskItem> LumoActions::manualRows() const
{
    // The window's presentation is used only while it is current. Otherwise the list rows are
    // derived from the graph with the window's filter and progress setting.
    if (m_presentation && m_presentation->isCurrent())
        return m_presentation->current().tasks(Mode::list);
    return TaskPresentation(project().graph, m_windowState.filter(), m_windowState.progressEnabled()).tasks(Mode::list);
}

bool LumoActions::moveListRows(const QList<TaskItem> &rows, const QList<qsizetype> &offsets, qsizetype destination)
{
    // Rows move only in the list mode with manual ordering.
    if (m_windowState.mode() != Mode::list || m_windowState.listOrder() != TaskListOrder::manual)
        return false;
    if (!isEnabled(LumoCommand::list) || paletteIsRunning())
        return false;
    if (offsets.isEmpty())
        return false;
    const qsizetype count = rows.size();
    // Offsets are sorted and deduplicated, so {3, 1, 3} becomes {1, 3} and the bounds check needs
    // only the first and last.
    QList<qsizetype> sorted = offsets;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    // A destination equal to count means after the last row.
    if (sorted.front() < 0 || sorted.back() >= count || destination < 0 || destination > count)
        return false;
    // The caller's rows must equal the rows the list derives now, so a move built on an older
    // snapshot is refused.
    if (rows != manualRows())
        return false;

    // The moved rows, in their relative order, go before the row that was at the destination.
    QList<TaskItem> moved;
    QList<TaskItem> reordered;
    for (qsizetype i = 0; i < count; ++i) {
        if (std::binary_search(sorted.cbegin(), sorted.cend(), i))
            moved.append(rows[i]);
    }
    // The destination counts positions in the original rows. For example, rows A B C D with
    // offsets {0} and destination 3 give B C A D.
    for (qsizetype i = 0; i <= count; ++i) {
        if (i == destination)
            reordered.append(moved);
        if (i < count && !std::binary_search(sorted.cbegin(), sorted.cend(), i))
            reordered.append(rows[i]);
    }
    // A move that leaves the order unchanged, such as dropping a row in place, returns false
    // without modifying the graph.
    if (reordered == rows)
        return false;

    // The moved row with the lowest original position becomes the selection after the move.
    const TaskID first = rows[sorted.front()].id;
    const bool changed = m_workspace.modify(Texts::tr("Move Task"), [&](Graph &graph) {
        // Only the slots of the visible tasks are permuted; hidden tasks keep their places.
        QSet<TaskID> visible;
        for (const TaskItem &row : rows)
            visible.insert(row.id);
        qsizetype next = 0;
        // For example, graph tasks A h B C, with h hidden and reordered C A B, become C h A B.
        for (qsizetype i = 0; i < graph.tasks.size() && next < reordered.size(); ++i) {
            if (visible.contains(graph.tasks[i].id))
                graph.tasks[i] = reordered[next++];
        }
    });
    // When modify reports no change, the selection is left as it was.
    if (!changed)
        return false;
    m_windowState.setSelection(first);
    return true;
}

bool LumoActions::canMoveSelection(bool up) const
{
    if (m_windowState.mode() != Mode::list || m_windowState.listOrder() != TaskListOrder::manual ||
        m_windowState.editingText())
        return false;
    const std::optional<TaskID> selected = m_windowState.selection();
    if (!selected)
        return false;
    const QList<TaskItem> rows = manualRows();
    const auto found =
        std::find_if(rows.cbegin(), rows.cend(), [&](const TaskItem &task) { return task.id == *selected; });
    if (found == rows.cend())
        return false;
    const qsizetype k = found - rows.cbegin();
    // Casting to unsigned turns k - 1 = -1 for the first row into a huge value, so one comparison
    // rejects both ends.
    const quint64 neighbour = up ? quint64(k - 1) : quint64(k + 1);
    return neighbour < quint64(rows.size());
}

void LumoActions::moveSelection(bool up)
{
    const std::optional<TaskID> selected = m_windowState.selection();
    if (!selected)
        return;
    const QList<TaskItem> rows = manualRows();
    const auto found =
        std::find_if(rows.cbegin(), rows.cend(), [&](const TaskItem &task) { return task.id == *selected; });
    if (found == rows.cend())
        return;
    const qsizetype k = found - rows.cbegin();
    // The destination is an insertion point among the original rows, so moving down needs k + 2.
    // With A B C and B at 1, destination 3 gives A C B, and moving up to 0 gives B A C.
    moveListRows(rows, {k}, up ? k - 1 : k + 2);
}

bool LumoActions::quickAdd(const QString &text)
{
    const QString title = text.trimmed();
    if (title.isEmpty())
        return false;
    // Quick add works only in the list mode and under the same conditions as New Task.
    if (m_windowState.mode() != Mode::list || !isEnabled(LumoCommand::newTask) || paletteIsRunning())
        return false;
    std::optional<TaskID> created;
    // The title goes to graph.add inside modify. A failed modify and an add that yields no ID both
    // return false.
    if (!m_workspace.modify(Texts::tr("Add Task"), [&](Graph &graph) { created = graph.add(title); }) || !created)
        return false;
    const std::optional<TaskStatus> filter = m_windowState.filter();
    // No filter and the ready filter are kept; any other status filter is cleared before the new
    // task is selected.
    if (filter == TaskStatus::blocked || filter == TaskStatus::inProgress || filter == TaskStatus::done)
        m_windowState.setFilter(std::nullopt);
    m_windowState.setSelection(*created);
    return true;
}

} // namespace corvane
