#pragma once

#include "model/Presentation.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QStringList>

#include <optional>

namespace corvane {

class JsonWriter;

namespace cli {

// A table for people: columns padded to their widest cell (the last one is not padded), two
// spaces apart, one line per row.
class Columns {
public:
    // Numeric columns are aligned to the right.
    explicit Columns(QList<bool> rightAligned = {}) : m_rightAligned(std::move(rightAligned)) {}
    void add(QStringList row) { m_rows.append(std::move(row)); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    QString text(const QString &indent = {}) const;

private:
    QList<bool> m_rightAligned;
    QList<QStringList> m_rows;
};

// Text from a file made safe for a terminal: line breaks and tabs become spaces, other control
// characters (escape sequences included) become U+FFFD. With `keepLineBreaks`, line breaks stay.
QString printable(const QString &text, bool keepLineBreaks = false);

// The width a terminal gives the text, in columns (wide East Asian characters count twice).
qsizetype displayWidth(QStringView text);

// What the ranking measured for one task.
struct TaskNumbers {
    qint64 chain = 0;
    qint64 holdsUp = 0;
    qint64 freesNow = 0;
};

// What a project's tasks need for printing: their statuses and their links, read once.
class TaskFacts {
public:
    explicit TaskFacts(const Graph &graph);

    const Graph &graph() const { return m_presentation.graph(); }
    TaskStatus status(const TaskItem &task) const { return m_presentation.status(task); }
    QList<TaskID> prerequisites(TaskID id) const { return m_prerequisites.value(id); }
    QList<TaskID> dependents(TaskID id) const { return m_dependents.value(id); }

    // id, status, title: one row of the task columns.
    QStringList row(const TaskItem &task) const;
    // {"dependents", "done", "id", "inProgress", "note", "prerequisites", "status", "title"}, with
    // the ranking's "chain", "freesNow" and "holdsUp" when `numbers` is given.
    void writeTask(JsonWriter &json, const TaskItem &task, const TaskNumbers *numbers = nullptr) const;

private:
    TaskPresentation m_presentation;
    QHash<TaskID, QList<TaskID>> m_prerequisites;
    QHash<TaskID, QList<TaskID>> m_dependents;
};

// The status words of the --status option, and the one JSON uses.
std::optional<TaskStatus> statusFromOption(QStringView value);
QString optionText(TaskStatus status);

} // namespace cli
} // namespace corvane
