#include "model/Graph.h"

#include <QCoreApplication>
#include <QSet>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <limits>

namespace corvane {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("corvane::Graph", text);
}

bool isBlank(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSpace(); });
}

bool onMap(double x, double y)
{
    return MapGrid::minCoordinate <= x && x <= MapGrid::maxCoordinate && MapGrid::minCoordinate <= y &&
           y <= MapGrid::maxCoordinate;
}

bool isHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

// "#" and six hexadecimal digits; non-ASCII characters are never hex digits, so seven UTF-16
// units of which the last six are hex digits is exactly seven UTF-8 bytes.
bool isColorForm(const QString &color)
{
    return color.size() == 7 && color.front() == u'#' && std::all_of(color.cbegin() + 1, color.cend(), isHexDigit);
}

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u <= u'9')
        return u - u'0';
    return (u | 0x20) - u'a' + 10;
}

QString quoted(const QString &text)
{
    return u'\u201C' + text + u'\u201D';
}

} // namespace

// MARK: - Task index

TaskIndex::TaskIndex(const QList<TaskItem> &tasks)
{
    if (tasks.isEmpty())
        return;
    auto [lowest, highest] = std::minmax_element(tasks.cbegin(), tasks.cend(),
                                                 [](const TaskItem &a, const TaskItem &b) { return a.id < b.id; });
    const TaskID low = lowest->id;
    const TaskID high = highest->id;
    // The span may overflow for far-apart ids; compare in unsigned arithmetic.
    const quint64 span = quint64(high) - quint64(low);
    const quint64 n = quint64(tasks.size());
    m_dense = span < 2 * n + 64 && n < quint64(std::numeric_limits<qint32>::max());
    if (m_dense) {
        m_base = low;
        m_table.assign(size_t(span + 1), -1);
        for (qsizetype i = 0; i < tasks.size(); ++i) {
            qint32 &slot = m_table[size_t(quint64(tasks[i].id) - quint64(low))];
            if (slot >= 0) {
                if (m_firstDuplicate < 0)
                    m_firstDuplicate = i;
            } else {
                slot = qint32(i);
            }
        }
    } else {
        m_hash.reserve(tasks.size());
        for (qsizetype i = 0; i < tasks.size(); ++i) {
            auto it = m_hash.find(tasks[i].id);
            if (it == m_hash.end())
                m_hash.insert(tasks[i].id, i);
            else if (m_firstDuplicate < 0)
                m_firstDuplicate = i;
        }
    }
}

qsizetype TaskIndex::indexOf(TaskID id) const
{
    if (m_dense) {
        if (m_table.empty() || id < m_base)
            return -1;
        const quint64 offset = quint64(id) - quint64(m_base);
        return offset < m_table.size() ? m_table[size_t(offset)] : -1;
    }
    return m_hash.value(id, -1);
}

qint64 TaskDepths::value(TaskID id) const
{
    const qsizetype index = m_index.indexOf(id);
    return index < 0 ? 0 : m_depths[size_t(index)];
}

QHash<TaskID, qint64> TaskDepths::toHash(const QList<TaskItem> &tasks) const
{
    QHash<TaskID, qint64> result;
    result.reserve(tasks.size());
    for (qsizetype i = 0; i < tasks.size() && size_t(i) < m_depths.size(); ++i)
        result.insert(tasks[i].id, m_depths[size_t(i)]);
    return result;
}

// MARK: - Validation

TaskDepths Graph::validatedDepths() const
{
    TaskDepths result;
    result.m_index = TaskIndex(tasks);
    const TaskIndex &index = result.m_index;
    const qsizetype taskCount = tasks.size();

    // Pass 1: tasks, in list order.
    const qsizetype duplicate = index.firstDuplicate();
    for (qsizetype i = 0; i < taskCount; ++i) {
        const TaskItem &task = tasks[i];
        if (i == duplicate)
            throw GraphError(tr("More than one task has the ID %1.").arg(task.id));
        if (isBlank(task.title))
            throw GraphError(tr("Enter a task title."));
        if (!onMap(task.x, task.y))
            throw GraphError(tr("%1 is outside the map boundaries.").arg(quoted(task.title)));
        if (!isColorForm(task.color))
            throw GraphError(tr("Use the #RRGGBB format for the color of %1.").arg(quoted(task.title)));
    }

    // Pass 2: links, in list order. Children are kept as a compact adjacency list.
    std::vector<qint64> incoming(size_t(taskCount), 0);
    std::vector<qint32> from(size_t(links.size()));
    std::vector<qint32> to(size_t(links.size()));
    for (qsizetype k = 0; k < links.size(); ++k) {
        const Dependency &link = links[k];
        const qsizetype f = index.indexOf(link.from);
        const qsizetype t = index.indexOf(link.to);
        if (f < 0 || t < 0 || link.from == link.to) {
            // An earlier repeated link is reported first, as the links are checked in order.
            QSet<Dependency> seen;
            for (qsizetype j = 0; j < k; ++j) {
                if (seen.contains(links[j]))
                    throw GraphError(tr("This dependency already exists."));
                seen.insert(links[j]);
            }
            if (f < 0 || t < 0)
                throw GraphError(tr("A dependency refers to a missing task."));
            throw GraphError(tr("A task can’t depend on itself."));
        }
        from[size_t(k)] = qint32(f);
        to[size_t(k)] = qint32(t);
        ++incoming[size_t(t)];
    }

    std::vector<qint32> childStart(size_t(taskCount) + 1, 0);
    for (qint32 f : from)
        ++childStart[size_t(f) + 1];
    for (size_t i = 0; i < size_t(taskCount); ++i)
        childStart[i + 1] += childStart[i];
    std::vector<qint32> children(from.size());
    {
        std::vector<qint32> fill(childStart.begin(), childStart.end() - 1);
        for (size_t k = 0; k < from.size(); ++k)
            children[size_t(fill[size_t(from[k])]++)] = to[k];
    }

    // Repeated links: a child listed twice under the same task.
    {
        std::vector<qint32> mark(size_t(taskCount), -1);
        bool repeated = false;
        for (qint32 f = 0; f < qint32(taskCount) && !repeated; ++f) {
            for (qint32 c = childStart[size_t(f)]; c < childStart[size_t(f) + 1]; ++c) {
                qint32 &m = mark[size_t(children[size_t(c)])];
                if (m == f) {
                    repeated = true;
                    break;
                }
                m = f;
            }
        }
        if (repeated)
            throw GraphError(tr("This dependency already exists."));
    }

    // Pass 3: breadth-first topological order; depth is the longest chain.
    std::vector<qint64> &depths = result.m_depths;
    depths.assign(size_t(taskCount), 0);
    std::vector<qint32> queue;
    queue.reserve(size_t(taskCount));
    for (qsizetype i = 0; i < taskCount; ++i) {
        if (incoming[size_t(i)] == 0)
            queue.push_back(qint32(i));
    }
    for (size_t head = 0; head < queue.size(); ++head) {
        const qint32 entry = queue[head];
        const qint64 next = depths[size_t(entry)] + 1;
        for (qint32 c = childStart[size_t(entry)]; c < childStart[size_t(entry) + 1]; ++c) {
            const qint32 child = children[size_t(c)];
            if (depths[size_t(child)] < next)
                depths[size_t(child)] = next;
            if (--incoming[size_t(child)] == 0)
                queue.push_back(child);
        }
    }
    if (qsizetype(queue.size()) < taskCount)
        throw GraphError(tr("These dependencies form a cycle. Remove one of the dependencies."));
    return result;
}

// MARK: - Lookups and status

qsizetype Graph::indexOf(TaskID id) const
{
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
    const TaskStatus current =
        item.done ? TaskStatus::done : (item.inProgress.value_or(false) ? TaskStatus::inProgress : available);
    if (current == target)
        return false;
    return target == TaskStatus::inProgress || target == TaskStatus::done || target == available;
}

bool Graph::move(const TaskItem &item, TaskStatus target)
{
    if (!canMove(item, target))
        return false;
    auto it = std::find(tasks.begin(), tasks.end(), item);
    it->done = target == TaskStatus::done;
    if (target == TaskStatus::inProgress)
        it->inProgress = true;
    else
        it->inProgress.reset();
    return true;
}

// MARK: - Edits

namespace {

MapPoint slotPoint(qint64 k)
{
    return {MapGrid::margin + double(k % MapGrid::defaultColumns) * MapGrid::columnStep,
            MapGrid::margin + double(k / MapGrid::defaultColumns) * MapGrid::rowStep};
}

// The default placement slots some task lies too close to. Slots are a fixed grid wider than
// the clearance box, so each task can only touch the slots around its nearest one.
QSet<qint64> occupiedSlots(const QList<TaskItem> &tasks)
{
    QSet<qint64> taken;
    for (const TaskItem &t : tasks) {
        if (!std::isfinite(t.x) || !std::isfinite(t.y) || t.y < -MapGrid::rowStep)
            continue;
        const double nearestRow = std::floor((t.y - MapGrid::margin) / MapGrid::rowStep);
        if (nearestRow > double(std::numeric_limits<qint32>::max()))
            continue;
        for (qint64 row = std::max<qint64>(0, qint64(nearestRow) - 1); row <= qint64(nearestRow) + 2; ++row) {
            for (int column = 0; column < MapGrid::defaultColumns; ++column) {
                const qint64 k = row * MapGrid::defaultColumns + column;
                const MapPoint slot = slotPoint(k);
                if (std::abs(t.x - slot.x) < MapGrid::clearanceX && std::abs(t.y - slot.y) < MapGrid::clearanceY)
                    taken.insert(k);
            }
        }
    }
    return taken;
}

} // namespace

TaskID Graph::add(const QString &title, std::optional<MapPoint> at)
{
    TaskID candidate = 1;
    if (!tasks.isEmpty()) {
        const TaskID highest = std::max_element(tasks.cbegin(), tasks.cend(), [](const TaskItem &a, const TaskItem &b) {
                                   return a.id < b.id;
                               })->id;
        if (highest >= 0 && highest != std::numeric_limits<TaskID>::max())
            candidate = highest + 1;
    }
    {
        const TaskIndex index(tasks);
        while (index.contains(candidate))
            ++candidate;
    }

    MapPoint point;
    if (at) {
        point = *at;
    } else {
        const QSet<qint64> taken = occupiedSlots(tasks);
        qint64 k = 0;
        while (taken.contains(k))
            ++k;
        point = slotPoint(k);
    }

    Graph candidateGraph = *this;
    TaskItem item;
    item.id = candidate;
    item.title = title.trimmed();
    item.x = point.x;
    item.y = point.y;
    item.done = false;
    item.color = QString::fromUtf16(defaultTaskColor);
    candidateGraph.tasks.append(std::move(item));
    candidateGraph.validatedDepths();
    tasks = std::move(candidateGraph.tasks);
    return candidate;
}

void Graph::remove(TaskID id)
{
    tasks.removeIf([id](const TaskItem &t) { return t.id == id; });
    links.removeIf([id](const Dependency &l) { return l.from == id || l.to == id; });
}

void Graph::connect(TaskID from, TaskID to)
{
    Graph candidate = *this;
    candidate.links.append({from, to});
    candidate.validatedDepths();
    links = std::move(candidate.links);
}

bool Graph::toggle(TaskID id)
{
    const qsizetype i = indexOf(id);
    if (i < 0)
        return false;
    TaskItem &item = tasks[i];
    item.done = !item.done;
    item.inProgress.reset();
    return true;
}

bool Graph::setInProgress(TaskID id, bool enabled)
{
    const qsizetype i = indexOf(id);
    if (i < 0)
        return false;
    TaskItem &item = tasks[i];
    if (enabled) {
        item.done = false;
        item.inProgress = true;
    } else {
        item.inProgress.reset();
    }
    return true;
}

void Graph::disconnect(const Dependency &link)
{
    links.removeAll(link);
}

// MARK: - Accent

TaskAccent TaskItem::accent() const
{
    // An unsigned 32-bit hexadecimal number after the first character, an optional "+" before it.
    // The first character is a whole grapheme: an emoji or a mark combined with "#" goes with it.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, color);
    const qsizetype firstEnd = color.isEmpty() ? 0 : graphemes.toNextBoundary();
    QStringView digits = QStringView(color).mid(firstEnd < 0 ? color.size() : firstEnd);
    if (digits.startsWith(u'+'))
        digits = digits.mid(1);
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
