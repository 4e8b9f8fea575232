#pragma once

#include "model/Graph.h"

#include <QHash>
#include <QRectF>
#include <QSet>
#include <QSizeF>

#include <optional>

namespace corvane {

// Keyboard walking on the map, without widgets: which card an arrow key or Return acts on, and
// where to scroll so a card is in view. Built afresh from the cards' frames for each question.
class MapNavigation {
public:
    struct Action {
        enum class Kind { select, edit };
        Kind kind = Kind::select;
        TaskID id = 0;

        static Action select(TaskID id) { return {Kind::select, id}; }
        static Action edit(TaskID id) { return {Kind::edit, id}; }
        bool operator==(const Action &) const = default;
    };

    // `frames`: task id → card rectangle; `matchingIDs`: the tasks that pass the filter;
    // `visibleRect`: the part of the canvas in view.
    MapNavigation(QHash<TaskID, QRectF> frames, QSet<TaskID> matchingIDs, QRectF visibleRect);

    // A Qt key code with its modifiers, whether it is an auto-repeat, and the selected task.
    std::optional<Action> action(int key, Qt::KeyboardModifiers modifiers, bool repeating,
                                 std::optional<TaskID> selection) const;
    // The selected id when its card lies within the measured content and can be scrolled to.
    std::optional<TaskID> revealableTask(std::optional<TaskID> selection,
                                         const std::optional<QSizeF> &measuredSize) const;
    // The visible rectangle's new origin that brings the card into view, or none when it is
    // already fully visible (or cannot be shown).
    std::optional<QPointF> scrollTarget(TaskID id, const QSizeF &contentSize) const;

private:
    std::optional<Action> startingCard() const;

    QHash<TaskID, QRectF> m_frames;
    QSet<TaskID> m_matching;
    QRectF m_visible;
};

} // namespace corvane
