/*
 * Implements the queries and status moves on a graph's tasks, task comparison, and a task's
 * colour. indexOf finds tasks by id with a linear scan that task and availability build on.
 * canMove decides which moves are allowed, and move applies them. accent turns a task's colour
 * text into RGB values.
 */
#include "model/Graph.h"

#include "model/HexColor.h"

#include <QTextBoundaryFinder>

namespace corvane {

qsizetype Graph::indexOf(TaskID id) const
{
    // Returns the first match, so duplicate ids hide later tasks.
    for (qsizetype i = 0; i < tasks.size(); ++i) {
        if (tasks[i].id == id)
            return i;
    }
    return -1;
}

const TaskItem *Graph::task(TaskID id) const
{
    const qsizetype i = indexOf(id);
    return i < 0 ? nullptr : &tasks[i];
}

TaskStatus Graph::availability(TaskID id) const
{
    // Any incoming link whose prerequisite is missing or unfinished blocks the task. A task
    // without incoming links is ready.
    for (const Dependency &link : links) {
        if (link.to != id)
            continue;
        const TaskItem *prerequisite = task(link.from);
        if (!prerequisite || !prerequisite->done)
            return TaskStatus::blocked;
    }
    return TaskStatus::ready;
}

bool Graph::canMove(const TaskItem &item, TaskStatus target) const
{
    if (!tasks.contains(item))
        return false;
    const TaskStatus available = availability(item.id);
    // The current column is done first, then in progress, then whatever the prerequisites allow.
    const TaskStatus current =
        item.done ? TaskStatus::done : (item.inProgress.value_or(false) ? TaskStatus::inProgress : available);
    if (current == target)
        return false;
    // Only Ready or Blocked must agree with availability. A blocked task can go to inProgress or
    // done, but never to ready.
    return target == TaskStatus::inProgress || target == TaskStatus::done || target == available;
}

bool Graph::move(const TaskItem &item, TaskStatus target)
{
    if (!canMove(item, target))
        return false;
    // canMove has checked that tasks contains the item, so the search finds it.
    auto it = std::find(tasks.begin(), tasks.end(), item);
    it->done = target == TaskStatus::done;
    if (target == TaskStatus::inProgress)
        it->inProgress = true;
    else
        it->inProgress.reset();
    return true;
}

namespace {

bool sameText(const QString &a, const QString &b)
{
    // Texts sharing one buffer compare equal without reading their characters.
    return a.size() == b.size() && (a.constData() == b.constData() || a == b);
}

} // namespace

bool TaskItem::operator==(const TaskItem &other) const
{
    // Names every field, so that a new one fails to compile here until it is compared.
    const auto &[taskID, taskTitle, taskX, taskY, taskDone, taskColor, taskNote, taskInProgress] = *this;
    return taskID == other.id && taskX == other.x && taskY == other.y && taskDone == other.done &&
           taskInProgress == other.inProgress && sameText(taskTitle, other.title) && sameText(taskColor, other.color) &&
           taskNote.has_value() == other.note.has_value() && (!taskNote || sameText(*taskNote, *other.note));
}

TaskAccent TaskItem::accent() const
{
    // An unsigned 32-bit hexadecimal number after the first character, an optional "+" before it.
    // The first character is a whole grapheme: an emoji or a mark combined with "#" goes with it.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, color);
    const qsizetype firstEnd = color.isEmpty() ? 0 : graphemes.toNextBoundary();
    // Example: "#ff8000" leaves "ff8000", which gives red 1, green 0x80/255 (about 0.502) and blue
    // 0.
    QStringView digits = QStringView(color).mid(firstEnd < 0 ? color.size() : firstEnd);
    if (digits.startsWith(u'+'))
        digits = digits.mid(1);
    // An empty or invalid colour text returns the default, which uses the system accent colour.
    if (digits.isEmpty())
        return {};
    quint64 value = 0;
    for (QChar c : digits) {
        if (!isHexDigit(c))
            return {};
        value = value * 16 + quint64(hexValue(c));
        if (value > 0xFFFFFFFFu)
            return {};
    }
    return {false, double(value >> 16) / 255.0, double((value >> 8) & 0xFF) / 255.0, double(value & 0xFF) / 255.0};
}

} // namespace corvane
