/*
 * Converts statuses, modes and list orders to untranslated text values and translated titles, and
 * parses text values back. TaskPresentation takes one graph and precomputes two things: which
 * tasks have a missing or unfinished prerequisite, and which ids pass the effective filter.
 * Status, matching, opacity and the task lists all read these. The focus set is rebuilt only by
 * setFocus. The neighbours are built lazily into a slot that copies share, or taken over from an
 * earlier presentation.
 */
#include "model/Presentation.h"

#include <QCoreApplication>

namespace corvane {

namespace {

// This file's texts, in one translation context.
struct Texts {
    Q_DECLARE_TR_FUNCTIONS(corvane::TaskPresentation)
};

// Scans every case and compares its untranslated text exactly, case included. So "In Progress"
// gives inProgress, while "in progress" or a translated title gives nullopt.
template <typename Enum, size_t N> std::optional<Enum> fromText(QStringView value, const std::array<Enum, N> &cases)
{
    for (Enum candidate : cases) {
        if (text(candidate) == value)
            return candidate;
    }
    return std::nullopt;
}

} // namespace

// These strings are what fromText matches, so changing one changes which input taskStatusFromText
// accepts; the empty return is reached only for a value outside the enum.
QString text(TaskStatus status)
{
    switch (status) {
    case TaskStatus::blocked:
        return QStringLiteral("Blocked");
    case TaskStatus::ready:
        return QStringLiteral("Ready");
    case TaskStatus::inProgress:
        return QStringLiteral("In Progress");
    case TaskStatus::done:
        return QStringLiteral("Done");
    }
    return {};
}

// Translated for display only; fromText never compares against these, so a translation cannot
// change what parses.
QString title(TaskStatus status)
{
    switch (status) {
    case TaskStatus::blocked:
        return Texts::tr("Blocked");
    case TaskStatus::ready:
        return Texts::tr("Ready");
    case TaskStatus::inProgress:
        return Texts::tr("In Progress");
    case TaskStatus::done:
        return Texts::tr("Done");
    }
    return {};
}

std::optional<TaskStatus> taskStatusFromText(QStringView value)
{
    return fromText(value, allTaskStatuses);
}

QString text(Mode mode)
{
    switch (mode) {
    case Mode::list:
        return QStringLiteral("List");
    case Mode::map:
        return QStringLiteral("Map");
    case Mode::board:
        return QStringLiteral("Board");
    }
    return {};
}

QString title(Mode mode)
{
    switch (mode) {
    case Mode::list:
        return Texts::tr("List");
    case Mode::map:
        return Texts::tr("Map");
    case Mode::board:
        return Texts::tr("Board");
    }
    return {};
}

std::optional<Mode> modeFromText(QStringView value)
{
    return fromText(value, allModes);
}

QString text(TaskListOrder order)
{
    switch (order) {
    case TaskListOrder::manual:
        return QStringLiteral("Manual");
    case TaskListOrder::status:
        return QStringLiteral("By Status");
    case TaskListOrder::dependencies:
        return QStringLiteral("By Dependencies");
    case TaskListOrder::impact:
        return QStringLiteral("By Impact");
    }
    return {};
}

QString title(TaskListOrder order)
{
    switch (order) {
    case TaskListOrder::manual:
        return Texts::tr("Manual");
    case TaskListOrder::status:
        return Texts::tr("By Status");
    case TaskListOrder::dependencies:
        return Texts::tr("By Dependencies");
    case TaskListOrder::impact:
        return Texts::tr("By Impact");
    }
    return {};
}

std::optional<TaskListOrder> taskListOrderFromText(QStringView value)
{
    return fromText(value, allTaskListOrders);
}

// A task is marked unavailable when any link into it comes from an id that names no task or from
// an unfinished task. For example, links A→C and B→C with A done and B not give C unavailable.
// Links whose target is not in the graph are ignored.
TaskPresentation::TaskPresentation(Graph graph, std::optional<TaskStatus> filter, bool progressEnabled)
    : m_graph(std::move(graph)), m_progressEnabled(progressEnabled), m_filter(filter)
{
    m_index = TaskIndex(m_graph.tasks);
    m_unavailable.assign(size_t(m_graph.tasks.size()), false);
    for (const Dependency &link : m_graph.links) {
        const qsizetype from = m_index.indexOf(link.from);
        const qsizetype to = m_index.indexOf(link.to);
        // at(), not [], which would copy the shared task list just to read it.
        if (to >= 0 && (from < 0 || !m_graph.tasks.at(from).done))
            m_unavailable[size_t(to)] = true;
    }

    // With tracking off status() never yields inProgress, so this filter would match nothing; it
    // is dropped instead.
    if (!progressEnabled && m_filter == TaskStatus::inProgress)
        m_filter.reset();
    // status() reads m_unavailable, so this must run after the loop above has filled it.
    if (m_filter) {
        for (const TaskItem &task : m_graph.tasks) {
            if (status(task) == *m_filter)
                m_matching.insert(task.id);
        }
    }
}

void TaskPresentation::setFocus(std::optional<TaskID> task)
{
    // Cleared first, so a missing or unknown task leaves no focus and everything shows.
    m_focus.reset();
    m_focusSet.clear();
    if (!task || !m_graph.task(*task))
        return;
    // Both directions of every link, then one search each way from the task.
    QHash<TaskID, QList<TaskID>> prerequisites;
    QHash<TaskID, QList<TaskID>> dependents;
    for (const Dependency &link : m_graph.links) {
        prerequisites[link.to].append(link.from);
        dependents[link.from].append(link.to);
    }
    m_focusSet.insert(*task);
    // One depth-first search per direction, each with its own seen set, so the task's
    // prerequisites are still walked even though the first pass already visited the task itself.
    for (const QHash<TaskID, QList<TaskID>> *next : {&prerequisites, &dependents}) {
        QList<TaskID> pending{*task};
        QSet<TaskID> seen{*task};
        while (!pending.isEmpty()) {
            for (TaskID neighbour : next->value(pending.takeLast())) {
                if (!seen.contains(neighbour)) {
                    seen.insert(neighbour);
                    pending.append(neighbour);
                    m_focusSet.insert(neighbour);
                }
            }
        }
    }
    m_focus = task;
}

QSet<TaskID> TaskPresentation::matchingIDs() const
{
    // Reuses the precomputed filter set when no focus narrows it; any focus needs a fresh pass
    // through matches().
    if (m_filter && !m_focus)
        return m_matching;
    if (m_filter || m_focus) {
        QSet<TaskID> result;
        for (const TaskItem &task : m_graph.tasks) {
            if (matches(task.id))
                result.insert(task.id);
        }
        return result;
    }
    QSet<TaskID> all;
    all.reserve(m_graph.tasks.size());
    for (const TaskItem &task : m_graph.tasks)
        all.insert(task.id);
    return all;
}

// Done wins over in progress, which wins over availability, so a done task with unfinished
// prerequisites still reads as done.
TaskStatus TaskPresentation::status(const TaskItem &task) const
{
    if (task.done)
        return TaskStatus::done;
    if (m_progressEnabled && task.inProgress.value_or(false))
        return TaskStatus::inProgress;
    return availability(task.id);
}

QList<TaskItem> TaskPresentation::tasks(Mode mode) const
{
    // The map always gets every task, whatever the filter or focus.
    if ((!m_filter && !m_focus) || mode == Mode::map)
        return m_graph.tasks;
    QList<TaskItem> result;
    for (const TaskItem &task : m_graph.tasks) {
        if (matches(task.id))
            result.append(task);
    }
    return result;
}

// Prerequisite ids go into a set, so repeated links count once, and the result follows graph
// order. Ids that name no task never appear, so a task held only by a missing prerequisite has no
// blockers and no drag hint.
QList<TaskItem> TaskPresentation::blockers(const TaskItem &task) const
{
    QSet<TaskID> prerequisites;
    for (const Dependency &link : m_graph.links) {
        if (link.to == task.id)
            prerequisites.insert(link.from);
    }
    QList<TaskItem> result;
    if (prerequisites.isEmpty())
        return result;
    for (const TaskItem &candidate : m_graph.tasks) {
        if (!candidate.done && prerequisites.contains(candidate.id))
            result.append(candidate);
    }
    return result;
}

std::optional<QString> TaskPresentation::boardDragHint(TaskID id) const
{
    if (!m_progressEnabled)
        return std::nullopt;
    const TaskItem *task = m_graph.task(id);
    if (!task || task->done)
        return std::nullopt;
    const QList<TaskItem> blocking = blockers(*task);
    // Spelled out as QString: with QStringBuilder an auto result would refer to a destroyed temporary.
    auto quoted = [](const QString &text) -> QString { return u'\u201C' + text + u'\u201D'; };
    // With three blockers the text reads "Blocked by “First” and 2 more tasks": one title, then
    // size minus one.
    switch (blocking.size()) {
    case 0:
        return std::nullopt;
    case 1:
        return Texts::tr("Blocked by %1").arg(quoted(blocking[0].title));
    case 2:
        return Texts::tr("Blocked by %1 and %2").arg(quoted(blocking[0].title), quoted(blocking[1].title));
    default:
        return Texts::tr("Blocked by %1 and %2 more tasks")
            .arg(quoted(blocking[0].title), QString::number(blocking.size() - 1));
    }
}

double TaskPresentation::opacity(const TaskItem &task, bool emphasized) const
{
    if (emphasized || matches(task.id))
        return 1;
    // Done tasks fade further than unfinished ones when they neither match nor are emphasized.
    return task.done ? 0.2 : 0.35;
}

void TaskPresentation::inheritNeighbours(const TaskPresentation &earlier)
{
    const std::shared_ptr<const TaskNeighbours> &built = earlier.m_neighbours->built;
    // Nothing is taken when the earlier presentation never built its neighbours or this one
    // already has them. If extended() returns nullopt the slot stays empty, and neighbours()
    // builds from scratch.
    if (!built || m_neighbours->built)
        return;
    if (std::optional<TaskNeighbours> extended = TaskNeighbours::extended(*built, earlier.m_graph, m_graph))
        m_neighbours->built = std::make_shared<const TaskNeighbours>(std::move(*extended));
}

std::shared_ptr<const TaskNeighbours> TaskPresentation::neighbours() const
{
    // The slot is shared by all copies, so whichever copy calls first builds once for every copy,
    // even through this const method.
    if (!m_neighbours->built)
        m_neighbours->built = std::make_shared<const TaskNeighbours>(m_graph);
    return m_neighbours->built;
}

} // namespace corvane
