#include "model/Graph.h"

#include "model/Prefetch.h"

#include <QCoreApplication>
#include <QSet>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <type_traits>

namespace corvane {

namespace {

// This file's texts, in one translation context.
struct Texts {
    Q_DECLARE_TR_FUNCTIONS(corvane::Graph)
};

bool isBlank(const QString &text)
{
    for (const QChar c : text) {
        if (!c.isSpace())
            return false;
    }
    return true;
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

template <typename IdAt> void TaskIndex::build(qsizetype count, IdAt idAt)
{
    if (count == 0)
        return;
    const TaskID first = idAt(0);
    TaskID low = first;
    TaskID high = first;
    // Whether every id is one more than the one before it (in wrapping arithmetic, as the lookup
    // uses it).
    bool consecutive = true;
    for (qsizetype i = 1; i < count; ++i) {
        const TaskID id = idAt(i);
        consecutive &= quint64(id) - quint64(first) == quint64(i);
        low = std::min(low, id);
        high = std::max(high, id);
    }
    // The span may overflow for far-apart ids; compare in unsigned arithmetic.
    const quint64 span = quint64(high) - quint64(low);
    const quint64 n = quint64(count);
    if (consecutive) {
        m_kind = Kind::consecutive;
        m_base = first;
        m_count = n;
    } else if (span < 2 * n + 64 && n < quint64(std::numeric_limits<qint32>::max())) {
        m_kind = Kind::table;
        m_base = low;
        m_table.assign(size_t(span + 1), -1);
        qint32 *const table = m_table.data();
        for (qsizetype i = 0; i < count; ++i) {
            qint32 &slot = table[quint64(idAt(i)) - quint64(low)];
            if (slot >= 0) {
                if (m_firstDuplicate < 0)
                    m_firstDuplicate = i;
            } else {
                slot = qint32(i);
            }
        }
    } else {
        m_kind = Kind::hash;
        m_hash.reserve(count);
        for (qsizetype i = 0; i < count; ++i) {
            const TaskID id = idAt(i);
            auto it = m_hash.find(id);
            if (it == m_hash.end())
                m_hash.insert(id, i);
            else if (m_firstDuplicate < 0)
                m_firstDuplicate = i;
        }
    }
}

TaskIndex::TaskIndex(const QList<TaskItem> &tasks)
{
    const TaskItem *const items = tasks.constData();
    build(tasks.size(), [items](qsizetype i) { return items[i].id; });
}

TaskIndex::TaskIndex(std::span<const TaskID> ids)
{
    build(qsizetype(ids.size()), [&ids](qsizetype i) { return ids[size_t(i)]; });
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

namespace {

// Checks the rules of each task in turn. Most tasks share one of a few colour strings, so a
// colour whose text is the very one last checked needs no second look.
class TaskChecker {
public:
    bool isValid(const TaskItem &task)
    {
        if (isBlank(task.title) || !onMap(task.x, task.y))
            return false;
        const QChar *color = task.color.constData();
        if (color == m_lastColor && task.color.size() == 7)
            return true;
        if (!isColorForm(task.color))
            return false;
        m_lastColor = color;
        return true;
    }

private:
    const QChar *m_lastColor = nullptr;
};

// Reports the first rule of a stored task that an invalid task breaks.
[[noreturn]] Q_DECL_COLD_FUNCTION void failTask(const TaskItem &task)
{
    if (isBlank(task.title))
        throw GraphError(Texts::tr("Enter a task title."));
    if (!onMap(task.x, task.y))
        throw GraphError(Texts::tr("%1 is outside the map boundaries.").arg(quoted(task.title)));
    throw GraphError(Texts::tr("Use the #RRGGBB format for the color of %1.").arg(quoted(task.title)));
}

// Whether some task lists the same child twice: a repeated link.
bool hasRepeatedChild(const std::vector<qint32> &childStart, const qint32 *children)
{
    const size_t count = childStart.size() - 1;
    std::vector<qint32> mark(count, -1);
    for (size_t f = 0; f < count; ++f) {
        for (qint32 c = childStart[f]; c < childStart[f + 1]; ++c) {
            qint32 &m = mark[size_t(children[c])];
            if (m == qint32(f))
                return true;
            m = qint32(f);
        }
    }
    return false;
}

} // namespace

TaskDepths Graph::validatedDepths() const
{
    TaskDepths result;
    const qsizetype taskCount = tasks.size();
    const TaskItem *const items = tasks.constData();

    // Pass 1: tasks, in list order. The ids are gathered on the way, so that the index is built
    // from a compact array rather than by walking the tasks again; the depths take their place
    // afterwards.
    qsizetype firstInvalid = -1;
    std::vector<qint64> &depths = result.m_depths;
    static_assert(std::is_same_v<TaskID, qint64>);
    depths.resize(size_t(taskCount));
    TaskChecker checker;
    // Each title lives apart from its task: ask for the tasks well ahead, and for a title once
    // its task has arrived.
    constexpr qsizetype taskAhead = 32;
    constexpr qsizetype titleAhead = 16;
    for (qsizetype i = 0; i < taskCount; ++i) {
        if (i + taskAhead < taskCount) {
            const char *ahead = reinterpret_cast<const char *>(&items[i + taskAhead]);
            prefetch(ahead);
            prefetch(ahead + sizeof(TaskItem) - 1);
        }
        if (i + titleAhead < taskCount)
            prefetch(items[i + titleAhead].title.constData());
        const TaskItem &task = items[i];
        depths[size_t(i)] = task.id;
        if (firstInvalid < 0 && !checker.isValid(task)) [[unlikely]]
            firstInvalid = i;
    }
    result.m_index = TaskIndex(std::span<const TaskID>(depths));
    const TaskIndex &index = result.m_index;
    // A repeated id is reported before anything else wrong with the same task.
    const qsizetype duplicate = index.firstDuplicate();
    if (duplicate >= 0 && (firstInvalid < 0 || duplicate <= firstInvalid))
        throw GraphError(Texts::tr("More than one task has the ID %1.").arg(items[duplicate].id));
    if (firstInvalid >= 0)
        failTask(items[firstInvalid]);

    // Pass 2: links, in list order. Where each task's children end up in `children` is counted
    // in a plain array of 32-bit counts, as small as it can be: the links come in any order.
    std::vector<qint32> childStart(size_t(taskCount) + 1, 0);
    const qsizetype linkCount = links.size();
    const Dependency *const linkData = links.constData();
    const auto edges = std::make_unique_for_overwrite<std::pair<qint32, qint32>[]>(size_t(linkCount));
    // Whether every link points to a later task in the list, which makes the list order a
    // dependency order: plans usually grow that way.
    bool forward = true;
    for (qsizetype k = 0; k < linkCount; ++k) {
        const Dependency &link = linkData[k];
        const qsizetype f = index.indexOf(link.from);
        const qsizetype t = index.indexOf(link.to);
        if (f < 0 || t < 0 || link.from == link.to) [[unlikely]] {
            // An earlier repeated link is reported first, as the links are checked in order.
            QSet<Dependency> seen;
            for (qsizetype j = 0; j < k; ++j) {
                if (seen.contains(links[j]))
                    throw GraphError(Texts::tr("This dependency already exists."));
                seen.insert(links[j]);
            }
            if (f < 0 || t < 0)
                throw GraphError(Texts::tr("A dependency refers to a missing task."));
            throw GraphError(Texts::tr("A task can’t depend on itself."));
        }
        edges[size_t(k)] = {qint32(f), qint32(t)};
        forward &= f < t;
        ++childStart[size_t(f)];
    }

    // Children as one flat array: each task's count becomes the end of its range, and filling
    // the range from the back leaves it at the start.
    qint32 total = 0;
    for (qint32 &start : childStart) {
        total += start;
        start = total;
    }
    const auto children = std::make_unique_for_overwrite<qint32[]>(size_t(linkCount));
    for (qsizetype k = 0; k < linkCount; ++k) {
        const auto [f, t] = edges[size_t(k)];
        children[size_t(--childStart[size_t(f)])] = t;
    }

    // Pass 3: depth is the longest chain, found by visiting the tasks in a dependency order. A
    // child met twice under the same task is a repeated link; every task's children are seen once
    // the order is complete.
    struct Progress {
        qint32 mark = 0; // 1 + the last parent seen
        qint32 depth = 0;
    };
    std::vector<Progress> progress(static_cast<size_t>(taskCount));
    // Visits the children of a task whose own depth is final; throws on a repeated link.
    auto visitChildren = [&](qint32 parent, auto &&onChild) {
        const qint32 next = progress[size_t(parent)].depth + 1;
        const qint32 end = childStart[size_t(parent) + 1];
        for (qint32 c = childStart[size_t(parent)]; c < end; ++c) {
            const qint32 child = children[size_t(c)];
            Progress &p = progress[size_t(child)];
            if (p.mark == parent + 1) [[unlikely]]
                throw GraphError(Texts::tr("This dependency already exists."));
            p.mark = parent + 1;
            p.depth = std::max(p.depth, next);
            onChild(child);
        }
    };
    if (forward) {
        // No cycle is possible; the list order is a dependency order.
        for (qint32 i = 0; i < qint32(taskCount); ++i)
            visitChildren(i, [](qint32) {});
    } else {
        // Kahn's order. Ready tasks wait on a stack, so a task's children, which often sit near
        // it, are handled while they are still in the cache.
        std::vector<qint32> incoming(size_t(taskCount), 0);
        for (qsizetype k = 0; k < linkCount; ++k)
            ++incoming[size_t(edges[size_t(k)].second)];
        std::vector<qint32> ready;
        ready.reserve(size_t(taskCount));
        for (qsizetype i = taskCount - 1; i >= 0; --i) {
            if (incoming[size_t(i)] == 0)
                ready.push_back(qint32(i));
        }
        qsizetype ordered = 0;
        while (!ready.empty()) {
            const qint32 entry = ready.back();
            ready.pop_back();
            ++ordered;
            visitChildren(entry, [&](qint32 child) {
                if (--incoming[size_t(child)] == 0)
                    ready.push_back(child);
            });
        }
        if (ordered < taskCount) {
            // The tasks on or after a cycle were never reached; their links may still repeat.
            if (hasRepeatedChild(childStart, children.get()))
                throw GraphError(Texts::tr("This dependency already exists."));
            throw GraphError(Texts::tr("These dependencies form a cycle. Remove one of the dependencies."));
        }
    }

    for (qsizetype i = 0; i < taskCount; ++i)
        depths[size_t(i)] = progress[size_t(i)].depth;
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
