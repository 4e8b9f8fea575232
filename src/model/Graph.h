#pragma once

#include "model/UserError.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <span>
#include <vector>

namespace corvane {

using TaskID = qint64;

// The map's coordinate range and placement grid, shared by adding, linking and arranging.
namespace MapGrid {
inline constexpr double minCoordinate = 0;
inline constexpr double maxCoordinate = 100000;
inline constexpr double clearanceX = 196;
inline constexpr double clearanceY = 112;
inline constexpr double columnStep = 236;
inline constexpr double rowStep = 158;
inline constexpr double margin = 28;
inline constexpr int defaultColumns = 4;
} // namespace MapGrid

inline constexpr char16_t defaultTaskColor[] = u"#6366f1";

struct MapPoint {
    double x = 0;
    double y = 0;
    bool operator==(const MapPoint &) const = default;
};

// How a task is drawn: a colour taken from its "#RRGGBB" text, or the platform's accent colour.
struct TaskAccent {
    bool systemAccent = true;
    double red = 0;
    double green = 0;
    double blue = 0;
    bool operator==(const TaskAccent &) const = default;
};

struct TaskItem {
    TaskID id = 0;
    QString title;
    double x = 0;
    double y = 0;
    bool done = false;
    QString color;
    std::optional<QString> note;
    std::optional<bool> inProgress;

    // Every field; copies of a task share their texts, which settles most comparisons without
    // reading them.
    bool operator==(const TaskItem &other) const;
    TaskAccent accent() const;
};

struct Dependency {
    TaskID from = 0;
    TaskID to = 0;
    bool operator==(const Dependency &) const = default;
};

inline size_t qHash(const Dependency &link, size_t seed = 0) noexcept
{
    return qHashMulti(seed, link.from, link.to);
}

class GraphError : public UserError {
public:
    using UserError::UserError;
};

// Maps task ids to their positions in a task list. Ids that are consecutive in list order (the
// usual 1...n of a plan that only grew) need no table at all; other dense id ranges use a plain
// table; anything else falls back to a hash.
class TaskIndex {
public:
    TaskIndex() = default;
    explicit TaskIndex(const QList<TaskItem> &tasks);
    // The same from the tasks' ids alone, in list order.
    explicit TaskIndex(std::span<const TaskID> ids);

    // The index of the first task with this id, or -1.
    qsizetype indexOf(TaskID id) const
    {
        // Ids below the base wrap around to large offsets.
        const quint64 offset = quint64(id) - quint64(m_base);
        switch (m_kind) {
        case Kind::consecutive:
            return offset < m_count ? qsizetype(offset) : -1;
        case Kind::table:
            return offset < m_table.size() ? m_table[size_t(offset)] : -1;
        case Kind::hash:
            break;
        }
        return m_hash.value(id, -1);
    }
    bool contains(TaskID id) const { return indexOf(id) >= 0; }
    // The first index whose id repeats an earlier task's id, or -1.
    qsizetype firstDuplicate() const { return m_firstDuplicate; }

private:
    template <typename IdAt> void build(qsizetype count, IdAt idAt);

    enum class Kind { consecutive, table, hash };
    Kind m_kind = Kind::consecutive;
    TaskID m_base = 0;
    quint64 m_count = 0;
    std::vector<qint32> m_table;
    QHash<TaskID, qsizetype> m_hash;
    qsizetype m_firstDuplicate = -1;
};

// The depth of every task of a valid graph: the number of links on the longest chain of
// prerequisites leading to it.
class TaskDepths {
public:
    qint64 value(TaskID id) const;
    bool contains(TaskID id) const { return m_index.contains(id); }
    qsizetype size() const { return qsizetype(m_depths.size()); }
    bool isEmpty() const { return m_depths.empty(); }
    // Depth of the task at a position in the graph's task list.
    qint64 at(qsizetype taskIndex) const { return m_depths[size_t(taskIndex)]; }
    QHash<TaskID, qint64> toHash(const QList<TaskItem> &tasks) const;

private:
    friend struct Graph;
    TaskIndex m_index;
    std::vector<qint64> m_depths;
};

enum class TaskStatus { blocked, ready, inProgress, done };
enum class TaskRelation { prerequisite, dependent };

struct Graph {
    QList<TaskItem> tasks;
    QList<Dependency> links;

    bool operator==(const Graph &) const = default;

    // Checks every rule of a stored graph and returns the depths; throws GraphError.
    TaskDepths validatedDepths() const;

    // Status rules the board uses (tracking of progress assumed on).
    bool canMove(const TaskItem &task, TaskStatus target) const;
    bool move(const TaskItem &task, TaskStatus target);

    // Edits. The throwing ones leave the graph unchanged when they throw.
    TaskID add(const QString &title, std::optional<MapPoint> at = std::nullopt);
    void remove(TaskID id);
    void connect(TaskID from, TaskID to);
    MapPoint linkedPosition(qsizetype partnerIndex, TaskRelation relation, bool vertical);

    // Task-level edits on the first task with the id; false when no task has it.
    bool toggle(TaskID id);
    bool setInProgress(TaskID id, bool enabled);
    void disconnect(const Dependency &link);

    // Lays the cards out in dependency layers; false (and nothing moved) when it does not fit.
    bool arrange(bool vertical);

    qsizetype indexOf(TaskID id) const;
    const TaskItem *task(TaskID id) const;

    // Whether the prerequisites alone leave a task Ready or Blocked.
    TaskStatus availability(TaskID id) const;

    // The sample project's graph.
    static Graph demo();

private:
    TaskDepths checkedDepths() const;
    // validatedDepths() for this graph, which is `base` with one task appended and the same links.
    TaskDepths validatedDepthsAfterAppending(const Graph &base) const;
};

} // namespace corvane
