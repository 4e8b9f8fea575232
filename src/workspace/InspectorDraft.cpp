/*
 * Applies a pending inspector edit to a task only when the task still holds the value the edit
 * started from.
 */
#include "workspace/InspectorDraft.h"

namespace corvane {

bool InspectorDraft::apply(TaskItem &task) const
{
    if (task.id != taskID || text == original)
        return false;
    switch (field) {
    case Field::note:
        // A note changed elsewhere since the edit started is not overwritten.
        if (task.note.value_or(QString()) != original)
            return false;
        // An emptied note removes the note rather than storing an empty one.
        if (text.isEmpty())
            task.note.reset();
        else
            task.note = text;
        return true;
    case Field::title: {
        if (task.title != original)
            return false;
        const QString trimmed = text.trimmed();
        // So " Plan " over a stored "Plan" changes nothing and returns false.
        if (trimmed.isEmpty() || trimmed == original)
            return false;
        task.title = trimmed;
        return true;
    }
    }
    return false;
}

} // namespace corvane
