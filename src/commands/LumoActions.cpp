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

LumoActions::LumoActions(Workspace &store, WindowState &ui, ActionEnvironment &environment,
                         const WindowPresentation *presentation)
    : m_store(store), m_ui(ui), m_environment(environment), m_presentation(presentation)
{
    Q_ASSERT(!QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread());
}

const Project &LumoActions::project() const
{
    return m_store.currentOrEmpty();
}

bool LumoActions::selectedTaskExists() const
{
    const std::optional<TaskID> selected = m_ui.selection();
    return selected && project().graph.task(*selected);
}

bool LumoActions::paletteIsRunning() const
{
    const CommandPaletteController *palette = m_ui.palette();
    return palette && palette->isRunning();
}

bool LumoActions::canPerformActions() const
{
    return !m_store.error() && !m_ui.editor() && !m_ui.opening() && !m_ui.exporting() && !m_ui.confirmingDeletion() &&
           !m_ui.importReview();
}

bool LumoActions::isEnabled(LumoCommand command) const
{
    if (!canPerformActions())
        return false;
    const bool hasProject = m_store.hasProject();
    switch (command) {
    case LumoCommand::newTask:
        return hasProject;
    case LumoCommand::editTask:
    case LumoCommand::toggleCompletion:
    case LumoCommand::deleteTask:
        return !m_ui.editingText() && selectedTaskExists();
    case LumoCommand::moveUp:
        return canMoveSelection(true);
    case LumoCommand::moveDown:
        return canMoveSelection(false);
    case LumoCommand::newProject:
    case LumoCommand::importJSON:
    case LumoCommand::sampleProject:
        return !m_store.loadFailed();
    case LumoCommand::openProject:
    case LumoCommand::refreshFolder:
    case LumoCommand::settings:
    case LumoCommand::palette:
        return true;
    case LumoCommand::renameProject:
    case LumoCommand::showInFinder:
    case LumoCommand::exportJSON:
    case LumoCommand::trashProject:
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
        return m_ui.progressEnabled() && hasProject;
    case LumoCommand::arrange:
    case LumoCommand::horizontal:
    case LumoCommand::vertical:
        return hasProject && m_ui.mode() == Mode::map && !project().graph.tasks.isEmpty();
    }
    return false;
}

bool LumoActions::canUseTaskKeyboard() const
{
    return canPerformActions() && !m_ui.editingText() && !paletteIsRunning();
}

void LumoActions::run(LumoCommand command, const std::optional<Project> &target)
{
    if (!isEnabled(command) || paletteIsRunning())
        return;
    const Project *current = m_store.library().current();
    const std::optional<Project> commandProject = target ? target : (current ? std::optional(*current) : std::nullopt);
    const std::optional<TaskID> selected = m_ui.selection();

    switch (command) {
    case LumoCommand::newTask:
        m_ui.setEditor(Editor::newTask());
        break;
    case LumoCommand::editTask:
        if (selected)
            m_ui.edit(*selected);
        break;
    case LumoCommand::toggleCompletion:
        if (selected)
            m_store.toggle(*selected);
        break;
    case LumoCommand::deleteTask:
        if (selected)
            requestTaskDeletion(*selected);
        break;
    case LumoCommand::moveUp:
        moveSelection(true);
        break;
    case LumoCommand::moveDown:
        moveSelection(false);
        break;
    case LumoCommand::newProject:
        m_ui.setEditor(Editor::newProject());
        break;
    case LumoCommand::openProject:
        m_ui.chooseFile(WindowState::FileChoice::project);
        break;
    case LumoCommand::renameProject:
        if (commandProject)
            m_ui.setEditor(Editor::rename(*commandProject));
        break;
    case LumoCommand::showInFinder:
        if (commandProject) {
            const QUrl file = m_store.fileURL(commandProject->id);
            if (!file.isEmpty())
                m_environment.revealFile(file);
        }
        break;
    case LumoCommand::refreshFolder:
        try {
            m_store.refresh();
        } catch (const UserError &failure) {
            m_store.setError(failure.message());
        }
        break;
    case LumoCommand::importJSON:
        m_ui.chooseFile(WindowState::FileChoice::json);
        break;
    case LumoCommand::exportJSON:
        m_ui.setExporting(true);
        break;
    case LumoCommand::sampleProject:
        m_store.createProject(Texts::tr("Kitchen Renovation"), Graph::demo());
        break;
    case LumoCommand::trashProject:
        m_ui.setDeletionTarget(commandProject);
        break;
    case LumoCommand::list:
        m_ui.setMode(Mode::list);
        break;
    case LumoCommand::map:
        m_ui.setMode(Mode::map);
        break;
    case LumoCommand::board:
        m_ui.setMode(Mode::board);
        break;
    case LumoCommand::inspector:
        m_ui.setInspector(!m_ui.inspector());
        break;
    case LumoCommand::allTasks:
        m_ui.setFilter(std::nullopt);
        break;
    case LumoCommand::ready:
    case LumoCommand::blocked:
    case LumoCommand::inProgress:
    case LumoCommand::done:
        m_ui.setFilter(filterOf(command));
        break;
    case LumoCommand::arrange:
        m_store.arrange(project().vertical);
        break;
    case LumoCommand::horizontal:
        m_store.arrange(false);
        break;
    case LumoCommand::vertical:
        m_store.arrange(true);
        break;
    case LumoCommand::settings:
        m_environment.openSettings();
        break;
    case LumoCommand::palette: {
        QObject *window = m_environment.keyWindow();
        if (!window || m_environment.keyWindowHasSheet())
            break;
        if (!m_ui.palette()) {
            CommandPaletteController *made = m_environment.makePalette();
            m_ui.setPalette(made, dynamic_cast<QObject *>(made));
        }
        if (CommandPaletteController *palette = m_ui.palette()) {
            // The handler outlives this executor: it builds a fresh one over the same objects.
            Workspace *store = &m_store;
            WindowState *ui = &m_ui;
            ActionEnvironment *environment = &m_environment;
            const WindowPresentation *presentation = m_presentation;
            palette->show(window, items(), [store, ui, environment, presentation](LumoCommand chosen) {
                LumoActions(*store, *ui, *environment, presentation).run(chosen);
            });
        }
        break;
    }
    }
}

QList<PaletteItem> LumoActions::items() const
{
    const bool inspectorVisible = m_store.hasProject() && m_ui.inspector();
    QList<PaletteItem> result;
    result.reserve(lumoCommandCount);
    for (LumoCommand command : allLumoCommands) {
        if (command == LumoCommand::palette || (command == LumoCommand::inProgress && !m_ui.progressEnabled()))
            continue;
        result.append({command, title(command, inspectorVisible), group(command), shortcutText(command),
                       group(command) + u' ' + keywords(command), isEnabled(command)});
    }
    return result;
}

// MARK: - Confirmations

void LumoActions::requestTaskDeletion(TaskID id)
{
    if (!canPerformActions() || paletteIsRunning())
        return;
    const QUrl file = m_store.fileURL();
    if (file.isEmpty())
        return;
    const Project &current = project();
    const TaskItem *task = current.graph.task(id);
    if (!task)
        return;
    m_ui.setTaskDeletion(TaskDeletion{current, file, *task});
}

void LumoActions::requestDependencyRemoval(const Dependency &link)
{
    if (!canPerformActions() || paletteIsRunning())
        return;
    const QUrl file = m_store.fileURL();
    if (file.isEmpty())
        return;
    m_ui.setDependencyRemoval(DependencyRemoval::make(project(), file, link));
}

void LumoActions::confirmTaskDeletion(const TaskDeletion &deletion)
{
    m_ui.setTaskDeletion(std::nullopt);
    const QUrl file = m_store.fileURL();
    if (file.isEmpty() || file != deletion.fileURL || project() != deletion.project) {
        m_store.setError(Texts::tr("The project changed. Review the task before deleting it."));
        return;
    }
    m_store.deleteTask(deletion.task.id);
}

void LumoActions::confirmDependencyRemoval(const DependencyRemoval &removal)
{
    m_ui.setDependencyRemoval(std::nullopt);
    const QUrl file = m_store.fileURL();
    if (file.isEmpty() || file != removal.fileURL || project() != removal.project) {
        m_store.setError(Texts::tr("The project changed. Review the dependency before removing it."));
        return;
    }
    m_store.disconnect(removal.link);
}

// MARK: - Board

bool LumoActions::moveOnBoard(const BoardDrag &drag, TaskStatus destination)
{
    if (!m_ui.progressEnabled() || m_ui.mode() != Mode::board)
        return false;
    if (paletteIsRunning() || !isEnabled(LumoCommand::board))
        return false;
    if (m_store.fileURL() != drag.fileURL)
        return false;
    if (!m_store.moveTask(drag.task, drag.projectID, destination))
        return false;
    m_ui.setFilter(std::nullopt);
    m_ui.setSelection(drag.task.id);
    return true;
}

// MARK: - Project files

void LumoActions::openProject(const QUrl &file)
{
    if (m_ui.editor() || m_ui.confirmingDeletion() || m_ui.opening() || m_ui.exporting() || m_ui.importReview()) {
        m_store.setError(Texts::tr("Finish the current action before opening another project."));
        return;
    }
    if (CommandPaletteController *palette = m_ui.palette())
        palette->close(false);
    try {
        m_store.open(file);
        m_environment.addRecentDocument(file);
    } catch (const UserError &failure) {
        m_store.setError(failure.message());
    }
}

void LumoActions::importFile(const QUrl &file)
{
    const ExchangeImport imported = importExchangeFile(file);
    if (!imported.error.isEmpty()) {
        m_store.setError(imported.error);
        return;
    }
    const QString fileName = file.fileName();
    if (imported.plans.size() > 1) {
        m_ui.setImportReview(ImportReview{ImportReview::Step::choose, fileName, imported.plans, imported.notes});
        return;
    }
    importPlans(fileName, imported.plans, imported.notes);
}

void LumoActions::importChosen(const ImportReview &review, const QList<qsizetype> &chosen)
{
    m_ui.setImportReview(std::nullopt);
    QList<ImportedPlan> plans;
    for (const qsizetype index : chosen) {
        if (index >= 0 && index < review.plans.size())
            plans.append(review.plans[index]);
    }
    if (!plans.isEmpty())
        importPlans(review.fileName, plans, review.notes);
}

void LumoActions::importPlans(const QString &fileName, const QList<ImportedPlan> &plans, const QStringList &notes)
{
    for (const ImportedPlan &plan : plans) {
        // A graph that breaks a rule, or a file name that makes no project name, fails in the
        // creation; it is still a failed import and reads as one.
        if (!m_store.createProject(plan.name, plan.graph, plan.vertical)) {
            const QString prefix = GraphImport::failurePrefix();
            const std::optional<QString> &error = m_store.error();
            if (error && !error->startsWith(prefix))
                m_store.setError(prefix + *error);
            return;
        }
    }
    if (!notes.isEmpty())
        m_ui.setImportReview(ImportReview{ImportReview::Step::report, fileName, plans, notes});
}

void LumoActions::exportGraph(const Graph &graph, const QUrl &file)
{
    try {
        GraphFile{graph}.write(file);
    } catch (const UserError &failure) {
        m_store.setError(failure.message());
    }
}

void LumoActions::exportProject(const Project &exported, ExchangeFormat format, const QUrl &file)
{
    try {
        exportProjectToFile(exported, format, QDateTime::currentDateTimeUtc(), file);
    } catch (const UserError &failure) {
        m_store.setError(failure.message());
    }
}

QString LumoActions::exportFileName(ExchangeFormat format) const
{
    return project().name + u'.' + exchangeExtension(format);
}

// MARK: - List planning

QList<TaskItem> LumoActions::manualRows() const
{
    if (m_presentation && m_presentation->isCurrent())
        return m_presentation->current().tasks(Mode::list);
    return TaskPresentation(project().graph, m_ui.filter(), m_ui.progressEnabled()).tasks(Mode::list);
}

bool LumoActions::moveListRows(const QList<TaskItem> &rows, const QList<qsizetype> &offsets, qsizetype destination)
{
    if (m_ui.mode() != Mode::list || m_ui.listOrder() != TaskListOrder::manual)
        return false;
    if (!isEnabled(LumoCommand::list) || paletteIsRunning())
        return false;
    if (offsets.isEmpty())
        return false;
    const qsizetype count = rows.size();
    QList<qsizetype> sorted = offsets;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    if (sorted.front() < 0 || sorted.back() >= count || destination < 0 || destination > count)
        return false;
    if (rows != manualRows())
        return false;

    // The moved rows, in their relative order, go before the row that was at the destination.
    QList<TaskItem> moved;
    QList<TaskItem> reordered;
    for (qsizetype i = 0; i < count; ++i) {
        if (std::binary_search(sorted.cbegin(), sorted.cend(), i))
            moved.append(rows[i]);
    }
    for (qsizetype i = 0; i <= count; ++i) {
        if (i == destination)
            reordered.append(moved);
        if (i < count && !std::binary_search(sorted.cbegin(), sorted.cend(), i))
            reordered.append(rows[i]);
    }
    if (reordered == rows)
        return false;

    const TaskID first = rows[sorted.front()].id;
    const bool changed = m_store.modify(Texts::tr("Move Task"), [&](Graph &graph) {
        // Only the slots of the visible tasks are permuted; hidden tasks keep their places.
        QSet<TaskID> visible;
        for (const TaskItem &row : rows)
            visible.insert(row.id);
        qsizetype next = 0;
        for (qsizetype i = 0; i < graph.tasks.size() && next < reordered.size(); ++i) {
            if (visible.contains(graph.tasks[i].id))
                graph.tasks[i] = reordered[next++];
        }
    });
    if (!changed)
        return false;
    m_ui.setSelection(first);
    return true;
}

bool LumoActions::canMoveSelection(bool up) const
{
    if (m_ui.mode() != Mode::list || m_ui.listOrder() != TaskListOrder::manual || m_ui.editingText())
        return false;
    const std::optional<TaskID> selected = m_ui.selection();
    if (!selected)
        return false;
    const QList<TaskItem> rows = manualRows();
    const auto found =
        std::find_if(rows.cbegin(), rows.cend(), [&](const TaskItem &task) { return task.id == *selected; });
    if (found == rows.cend())
        return false;
    const qsizetype k = found - rows.cbegin();
    const quint64 neighbour = up ? quint64(k - 1) : quint64(k + 1);
    return neighbour < quint64(rows.size());
}

void LumoActions::moveSelection(bool up)
{
    const std::optional<TaskID> selected = m_ui.selection();
    if (!selected)
        return;
    const QList<TaskItem> rows = manualRows();
    const auto found =
        std::find_if(rows.cbegin(), rows.cend(), [&](const TaskItem &task) { return task.id == *selected; });
    if (found == rows.cend())
        return;
    const qsizetype k = found - rows.cbegin();
    moveListRows(rows, {k}, up ? k - 1 : k + 2);
}

bool LumoActions::quickAdd(const QString &text)
{
    const QString title = text.trimmed();
    if (title.isEmpty())
        return false;
    if (m_ui.mode() != Mode::list || !isEnabled(LumoCommand::newTask) || paletteIsRunning())
        return false;
    std::optional<TaskID> created;
    if (!m_store.modify(Texts::tr("Add Task"), [&](Graph &graph) { created = graph.add(title); }) || !created)
        return false;
    const std::optional<TaskStatus> filter = m_ui.filter();
    if (filter == TaskStatus::blocked || filter == TaskStatus::inProgress || filter == TaskStatus::done)
        m_ui.setFilter(std::nullopt);
    m_ui.setSelection(*created);
    return true;
}

} // namespace corvane
