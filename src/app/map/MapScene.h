#pragma once

#include <QGraphicsScene>
#include <QList>

namespace corvane {

// The Map's scene. It paints a chosen set of items on request, for the layers a card drag
// paints over.
class MapScene : public QGraphicsScene {
public:
    using QGraphicsScene::QGraphicsScene;

    // Paints the items (bottom first) with the device caches the view keeps for `viewport`.
    void paintItems(QPainter *painter, QList<QGraphicsItem *> &items, QWidget *viewport);
};

} // namespace corvane
