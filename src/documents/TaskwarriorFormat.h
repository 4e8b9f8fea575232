#pragma once

#include "documents/Exchange.h"

namespace corvane::TaskwarriorFormat {

// Whether the bytes look like Taskwarrior's export: an array of task objects, one task object per
// line, or one task object, each with Taskwarrior's keys.
bool recognizes(QByteArrayView data);

// Reads `task export` output: one plan per project the tasks name (tasks without one form a plan
// called `fallbackName`), each arranged in layers. Fills plans and notes; throws JsonReadError
// saying what is wrong with a malformed file.
ExchangeImport read(QByteArrayView data, const QString &fallbackName);

// A JSON array that `task import` takes: every task with a UUID derived from the project's id and
// the task's id, so importing it again updates those tasks instead of adding copies.
QByteArray write(const Project &project, const QDateTime &now);

// The UUID a task is exported with.
QUuid taskUuid(const QUuid &projectID, TaskID id);

} // namespace corvane::TaskwarriorFormat
