#pragma once

#include "model/Graph.h"

#include <QUrl>
#include <QUuid>

namespace corvane {

// The pending edit of one text field of one task in the inspector.
struct InspectorDraft {
    enum class Field { title, note };

    QUuid projectID;
    QUrl fileURL;
    TaskID taskID = 0;
    Field field = Field::title;
    QString original; // the stored value when the edit was made; an absent note is empty
    QString text;

    bool operator==(const InspectorDraft &) const = default;
    // Writes the text into the task when it still holds the original; true when it changed.
    bool apply(TaskItem &task) const;
};

} // namespace corvane
