#pragma once

#include "model/Graph.h"

#include <QAccessible>

namespace corvane {

class BoardCardList;

// Registers the card lists' own accessibility interface: their children are the cards.
void installBoardCardAccessibility();
// One card, named with its task's title, with its completion checkbox as its child.
QAccessibleInterface *newBoardCardAccessible(BoardCardList *list, TaskID id);

} // namespace corvane
