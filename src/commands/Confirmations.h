#pragma once

#include "model/Project.h"

#include <QUrl>

#include <optional>

namespace corvane {

// A task deletion waiting for the user's confirmation, with the project as it was seen.
struct TaskDeletion {
    Project project;
    QUrl fileURL;
    TaskItem task;

    QString title() const;
    QString message() const;
    bool operator==(const TaskDeletion &) const = default;
};

// A dependency removal waiting for confirmation.
struct DependencyRemoval {
    Project project;
    QUrl fileURL;
    Dependency link;
    QString message;

    // Nothing when the link is not in the project or one of its tasks is gone.
    static std::optional<DependencyRemoval> make(const Project &project, const QUrl &fileURL, const Dependency &link);
    static QString title();
    bool operator==(const DependencyRemoval &) const = default;
};

// The project trash dialog's texts.
QString projectTrashTitle(const Project &project);

} // namespace corvane
