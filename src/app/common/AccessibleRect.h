#pragma once

#include <QAbstractScrollArea>
#include <QRect>

namespace corvane {

// A rectangle of a scroll area's viewport on the screen, as accessibility reports it.
inline QRect globalRect(const QAbstractScrollArea *view, const QRect &viewportRect)
{
    if (viewportRect.isEmpty())
        return {};
    return QRect(view->viewport()->mapToGlobal(viewportRect.topLeft()), viewportRect.size());
}

} // namespace corvane
