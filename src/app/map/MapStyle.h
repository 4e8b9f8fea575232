#pragma once

#include "model/Presentation.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QPixmap>

#include <array>

namespace corvane {

// Colours, fonts and pre-rendered pixmaps every item of one map draws with; rebuilt when the
// palette changes.
struct MapStyle {
    explicit MapStyle(const QPalette &palette);

    QPalette palette;
    QColor canvas;
    QColor cardBackground;
    QColor border;
    QColor accent;
    QColor primaryText;
    QColor secondaryText;
    QFont titleFont;
    QFont calloutFont;
    QFont statusFont;
    // The card's shadow as a nine-patch: corners of `shadowMargin`, stretched in between.
    QPixmap shadow;
    qreal shadowMargin = 0;
    qreal shadowExtent = 0;
    // A card's shadow, background and border, plain and highlighted, drawn once and blitted by
    // every card; its top-left corner sits at (-shadowExtent, -shadowExtent) of the card.
    std::array<QPixmap, 2> cardChrome;
    // One grid cell with its dot, tiled across the canvas.
    QPixmap gridTile;
    std::array<QPixmap, 4> statusIcons;
    std::array<QColor, 4> statusColors;

    QColor taskAccent(const TaskAccent &accent) const;

private:
    QPixmap renderChrome(bool highlighted) const;
};

} // namespace corvane
