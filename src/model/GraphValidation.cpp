#include "model/Graph.h"
#include "model/HexColor.h"
#include "model/Prefetch.h"

#include <QCoreApplication>
#include <QSet>

#include <algorithm>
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

QString quoted(const QString &text)
{
    return u'\u201C' + text + u'\u201D';
}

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

namespace {

// An edit checks the graph it makes, and saving it checks the very same lists again. The last
// graph found valid on this thread is remembered by where its lists are stored; the memo shares
// them, so that storage can't be changed or reused for other content meanwhile.
struct ValidGraphMemo {
    QList<TaskItem> tasks;
    QList<Dependency> links;
    TaskDepths depths;

    static std::optional<ValidGraphMemo> &last()
    {
        thread_local std::optional<ValidGraphMemo> memo;
        return memo;
    }
    bool holds(const Graph &graph) const { return sameStorage(graph.tasks, tasks) && sameStorage(graph.links, links); }
    template <typename List> static bool sameStorage(const List &a, const List &b)
    {
        return a.size() == b.size() && a.constData() == b.constData();
    }
};

} // namespace

TaskDepths Graph::validatedDepths() const
{
    std::optional<ValidGraphMemo> &memo = ValidGraphMemo::last();
    if (memo && memo->holds(*this))
        return memo->depths;
    TaskDepths result = checkedDepths();
    memo = ValidGraphMemo{tasks, links, result};
    return result;
}

TaskDepths Graph::validatedDepthsAfterAppending(const Graph &base) const
{
    // A valid graph with one more task that no link names, whose id is new and whose fields are
    // valid, is valid: only that task needs a look.
    std::optional<ValidGraphMemo> &memo = ValidGraphMemo::last();
    if (memo && memo->holds(base) && ValidGraphMemo::sameStorage(links, base.links) &&
        tasks.size() == base.tasks.size() + 1) {
        const TaskItem &added = tasks.constLast();
        if (!memo->depths.contains(added.id) && TaskChecker().isValid(added)) {
            TaskDepths result;
            result.m_depths.reserve(size_t(tasks.size()));
            for (const TaskItem &task : tasks)
                result.m_depths.push_back(task.id);
            result.m_index = TaskIndex(std::span<const TaskID>(result.m_depths));
            result.m_depths.assign(memo->depths.m_depths.cbegin(), memo->depths.m_depths.cend());
            result.m_depths.push_back(0);
            memo = ValidGraphMemo{tasks, links, result};
            return result;
        }
    }
    return validatedDepths();
}

TaskDepths Graph::checkedDepths() const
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

} // namespace corvane
