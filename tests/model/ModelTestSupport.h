/*
 * Builds tasks and graphs for the model tests and lets QtTest store and print the model types.
 * makeTask and numbered produce TaskItems, which makeGraph places in a Graph. idsOf and
 * positionsOf reduce a result to the part a test compares, and thrownMessage turns a UserError
 * into a string that can be compared. The toString overloads give QCOMPARE readable failure
 * output, and the metatype declarations let these types serve as data-driven test columns.
 */
#pragma once

// Small builders and printers shared by the model tests.

#include "model/Graph.h"
#include "model/Presentation.h"
#include "model/UserError.h"

#include <QMetaType>
#include <QStringList>
#include <QTest>

#include <optional>

namespace corvane {

// Every field a test doesn't pass takes a fixed value: not done, at (28, 28) unless given, and
// coloured with defaultTaskColor. The note and inProgress fields keep what a default TaskItem
// holds.
inline TaskItem makeTask(TaskID id, const QString &title, double x = 28, double y = 28, bool done = false)
{
    TaskItem task;
    task.id = id;
    task.title = title;
    task.x = x;
    task.y = y;
    task.done = done;
    task.color = QString::fromUtf16(defaultTaskColor);
    return task;
}

// Tasks titled by their ids, spread over the map so that none overlaps another.
inline TaskItem numbered(TaskID id, bool done = false)
{
    // The double modulo keeps the column index in 0...99 for negative ids too. Id 3 lands at x =
    // 28 + 3 × 236 = 736. Id -5 gives -5 % 100 = -5, then 95, so x = 28 + 95 × 236 = 22448. Taking
    // the remainder first keeps the arithmetic in range for the lowest and highest ids as well.
    return makeTask(id, QString::number(id), 28 + double((id % 100 + 100) % 100) * 236, 28, done);
}

inline Graph makeGraph(const QList<TaskItem> &tasks, const QList<Dependency> &links = {})
{
    return Graph{tasks, links};
}

inline QList<TaskID> idsOf(const QList<TaskItem> &tasks)
{
    QList<TaskID> ids;
    for (const TaskItem &task : tasks)
        ids.append(task.id);
    return ids;
}

inline QList<MapPoint> positionsOf(const Graph &graph)
{
    QList<MapPoint> points;
    for (const TaskItem &task : graph.tasks)
        points.append({task.x, task.y});
    return points;
}

// The message of the UserError the call throws; a null string when it throws nothing.
template <typename Call> QString thrownMessage(Call &&call)
{
    // Only UserError is caught; any other exception leaves the call and fails the test through
    // QtTest.
    try {
        call();
    } catch (const UserError &error) {
        return error.message();
    }
    return {};
}

// QTest finds these overloads in namespace corvane to print values in QCOMPARE failures.
// QTest::toString returns a newly allocated string, which the framework frees after printing.
inline char *toString(const MapPoint &point)
{
    return QTest::toString(QStringLiteral("(%1, %2)").arg(point.x).arg(point.y));
}

inline char *toString(const TaskAccent &accent)
{
    if (accent.systemAccent)
        return QTest::toString(QStringLiteral("system accent"));
    return QTest::toString(QStringLiteral("rgb(%1, %2, %3)").arg(accent.red).arg(accent.green).arg(accent.blue));
}

inline char *toString(TaskStatus status)
{
    return QTest::toString(text(status));
}

// The note and inProgress fields appear only when set, so an absent optional can be told apart
// from one holding false.
inline char *toString(const TaskItem &task)
{
    QStringList fields{QString::number(task.id),
                       task.title,
                       QString::number(task.x),
                       QString::number(task.y),
                       task.done ? QStringLiteral("done") : QStringLiteral("not done"),
                       task.color};
    if (task.note)
        fields.append(QStringLiteral("note: ") + *task.note);
    if (task.inProgress)
        fields.append(QStringLiteral("inProgress: ") +
                      (*task.inProgress ? QStringLiteral("true") : QStringLiteral("false")));
    return QTest::toString(fields.join(QStringLiteral(", ")));
}

} // namespace corvane

// These declarations let the types be stored in QTest::addColumn rows and read back with QFETCH.
Q_DECLARE_METATYPE(corvane::Graph)
Q_DECLARE_METATYPE(corvane::TaskItem)
Q_DECLARE_METATYPE(corvane::MapPoint)
Q_DECLARE_METATYPE(std::optional<corvane::MapPoint>)
Q_DECLARE_METATYPE(corvane::TaskAccent)
Q_DECLARE_METATYPE(corvane::TaskStatus)
Q_DECLARE_METATYPE(corvane::TaskRelation)
Q_DECLARE_METATYPE(corvane::Mode)
Q_DECLARE_METATYPE(corvane::TaskListOrder)
Q_DECLARE_METATYPE(std::optional<corvane::TaskStatus>)
