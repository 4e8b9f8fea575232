#include "model/Prefetch.h"
#include "model/Presentation.h"
#include "model/Ranking.h"

#include <algorithm>
#include <array>
#include <bit>
#include <memory>
#include <vector>

namespace corvane {

namespace {

// A set of indices below a fixed bound that hands out its smallest member first: one bit per
// index, and above those bits levels of summary bits, each set where a word below is not empty.
// Each operation touches one word per level (three for 100,000 tasks), where a heap would take
// a logarithm of comparisons and scattered moves.
class ReadyQueue {
public:
    explicit ReadyQueue(qsizetype bound)
    {
        std::array<size_t, maxLevels> start{};
        size_t words = std::max<size_t>(1, (size_t(bound) + 63) / 64);
        size_t total = 0;
        for (;;) {
            start[m_levels++] = total;
            total += words;
            if (words == 1)
                break;
            words = (words + 63) / 64;
        }
        m_words.assign(total, 0);
        for (size_t level = 0; level < m_levels; ++level)
            m_level[level] = m_words.data() + start[level];
        m_top = m_level[m_levels - 1];
    }
    ReadyQueue(const ReadyQueue &) = delete;
    ReadyQueue &operator=(const ReadyQueue &) = delete;

    bool empty() const { return *m_top == 0; }

    void insert(qint32 index)
    {
        size_t position = size_t(index);
        for (quint64 *const *level = m_level.data();; ++level) {
            quint64 &word = (*level)[position / 64];
            const quint64 before = word;
            word = before | quint64(1) << (position % 64);
            // The summaries above already show a word that was not empty.
            if (before != 0 || *level == m_top)
                return;
            position /= 64;
        }
    }

    // Removes and returns the smallest index in the set, which must not be empty.
    qint32 takeFirst()
    {
        size_t position = size_t(std::countr_zero(*m_top));
        for (size_t level = m_levels - 1; level-- > 0;)
            position = position * 64 + size_t(std::countr_zero(m_level[level][position]));
        const qint32 first = qint32(position);
        for (quint64 *const *level = m_level.data();; ++level) {
            quint64 &word = (*level)[position / 64];
            word &= word - 1; // clears the lowest bit, the one just found
            if (word != 0 || *level == m_top)
                break;
            position /= 64;
        }
        return first;
    }

private:
    // Six levels cover every 32-bit index.
    static constexpr size_t maxLevels = 6;
    // All levels in one array, the bits of the indices first; the last level is one word.
    std::vector<quint64> m_words;
    std::array<quint64 *, maxLevels> m_level{};
    quint64 *m_top = nullptr;
    size_t m_levels = 0;
};

} // namespace

QList<TaskItem> TaskPresentation::listTasks(TaskListOrder order) const
{
    if (order == TaskListOrder::impact)
        return impactRows(*this, rankByImpact(m_graph, m_progressEnabled));
    if (order != TaskListOrder::dependencies)
        return tasks(Mode::list);

    // Kahn's order over the whole graph; among ready tasks the one stored first comes first.
    const QList<TaskItem> &all = m_graph.tasks;
    const qsizetype count = all.size();
    const TaskIndex index(all);
    const qsizetype linkCount = m_graph.links.size();
    const auto edges = std::make_unique_for_overwrite<std::pair<qint32, qint32>[]>(size_t(linkCount));
    qsizetype edgeCount = 0;
    // Whether every link points to a later task in the list.
    bool forward = true;
    for (const Dependency &link : m_graph.links) {
        const qsizetype from = index.indexOf(link.from);
        const qsizetype to = index.indexOf(link.to);
        if (from < 0 || to < 0)
            continue;
        forward &= from < to;
        edges[size_t(edgeCount++)] = {qint32(from), qint32(to)};
    }
    // Then the list order is the order itself: the first task not yet placed always has all its
    // prerequisites placed, and no ready task comes before it.
    if (forward)
        return tasks(Mode::list);

    std::vector<qint32> incoming(size_t(count), 0);
    std::vector<qint32> childStart(size_t(count) + 1, 0);
    for (qsizetype k = 0; k < edgeCount; ++k) {
        const auto [from, to] = edges[size_t(k)];
        ++incoming[size_t(to)];
        ++childStart[size_t(from)];
    }
    // Each count becomes the end of its range; filling from the back leaves it at the start.
    qint32 total = 0;
    for (qint32 &start : childStart) {
        total += start;
        start = total;
    }
    const auto children = std::make_unique_for_overwrite<qint32[]>(size_t(edgeCount));
    // Backwards, so that each task's children keep the order of the links.
    for (qsizetype k = edgeCount - 1; k >= 0; --k) {
        const auto [from, to] = edges[size_t(k)];
        children[size_t(--childStart[size_t(from)])] = to;
    }

    // Among the ready tasks the one stored first goes next: they wait in a set of stored indices
    // that finds its smallest member in a few word operations.
    ReadyQueue ready(count);
    for (qsizetype i = 0; i < count; ++i) {
        if (incoming[size_t(i)] == 0)
            ready.insert(qint32(i));
    }
    std::vector<qint32> placed;
    placed.reserve(size_t(count));
    while (!ready.empty()) {
        const qint32 next = ready.takeFirst();
        placed.push_back(next);
        for (qint32 c = childStart[size_t(next)]; c < childStart[size_t(next) + 1]; ++c) {
            const qint32 child = children[size_t(c)];
            if (--incoming[size_t(child)] == 0)
                ready.insert(child);
        }
    }
    if (qsizetype(placed.size()) < count)
        return tasks(Mode::list);

    QList<TaskItem> result;
    result.reserve(count);
    const TaskItem *const items = all.constData();
    // The tasks are read out of list order: ask for each task well ahead, and for the title it
    // shares (whose count the copy raises) once the task itself has arrived.
    constexpr size_t taskAhead = 16;
    constexpr size_t titleAhead = 8;
    for (size_t k = 0; k < placed.size(); ++k) {
        if (k + taskAhead < placed.size()) {
            const char *task = reinterpret_cast<const char *>(&items[placed[k + taskAhead]]);
            prefetch(task);
            prefetch(task + sizeof(TaskItem) - 1);
        }
        if (k + titleAhead < placed.size())
            prefetch(items[placed[k + titleAhead]].title.constData());
        const TaskItem &task = items[placed[k]];
        if (matches(task.id))
            result.append(task);
    }
    return result;
}

} // namespace corvane
