/*
 * Builds TaskIndex, a lookup from a task id to its first position in a list, along with the
 * TaskDepths queries that use it. build scans the ids once and chooses one of three layouts. If
 * the ids run consecutively, a base and a count are enough. If the id range is narrow, it uses a
 * dense table, and otherwise a hash. The table and hash layouts record the position of the first
 * repeated id. TaskDepths stores its depths in list order and finds them through its index.
 */
#include "model/Graph.h"

#include <algorithm>
#include <limits>
#include <type_traits>

namespace corvane {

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
        // Example: ids 7, 8, 9 differ from the first by 0, 1, 2, so they are consecutive; ids 7, 9
        // are not. Consecutive ids cannot repeat, so that layout needs no duplicate tracking.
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
            // A filled slot keeps the earlier position, so lookups find the first task with an id.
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
    // An id absent from the index reads as depth 0.
    return index < 0 ? 0 : m_depths[size_t(index)];
}

QHash<TaskID, qint64> TaskDepths::toHash(const QList<TaskItem> &tasks) const
{
    QHash<TaskID, qint64> result;
    result.reserve(tasks.size());
    // Bounded by both sizes, so a task list longer than the stored depths yields only its leading
    // entries; a repeated id keeps its last depth because insert overwrites.
    for (qsizetype i = 0; i < tasks.size() && size_t(i) < m_depths.size(); ++i)
        result.insert(tasks[i].id, m_depths[size_t(i)]);
    return result;
}

} // namespace corvane
