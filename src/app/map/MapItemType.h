/*
 * Distinct type() numbers for the map's items, above Qt's UserType.
 */
#pragma once

#include <QGraphicsItem>

namespace corvane {

enum MapItemType { cardItemType = QGraphicsItem::UserType + 1, handleItemType, arrowItemType, linkItemType };

} // namespace corvane
