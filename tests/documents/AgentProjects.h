#pragma once

#include "model/Project.h"

namespace corvane::testing {

// Two versions of one large project that differ in nearly every byte. The agent's save loop
// switches the file between them, so a torn write could not pass for either.
inline Project projectVersion(char16_t letter)
{
    Project project;
    project.id = QUuid::fromString(QStringLiteral("{0E3A4C56-1D2B-4F6A-9C8E-7B5D3A2F1E0D}"));
    project.name = QStringLiteral("Version ") + QChar(letter);
    const QString note(40000, QChar(letter));
    for (TaskID id = 1; id <= 100; ++id) {
        TaskItem task;
        task.id = id;
        task.title = QStringLiteral("Task %1 of version %2").arg(id).arg(QChar(letter));
        task.x = double(28 + (id % 10) * 236);
        task.y = double(28 + (id / 10) * 158);
        task.color = QStringLiteral("#6366f1");
        task.note = note;
        project.graph.tasks.append(task);
        if (id > 1)
            project.graph.links.append({id - 1, id});
    }
    return project;
}

inline Project otherProjectVersion(const Project &project)
{
    return projectVersion(project.name.endsWith(u'A') ? u'B' : u'A');
}

} // namespace corvane::testing
