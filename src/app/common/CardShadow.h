#pragma once

#include <QPixmap>

namespace corvane {

// A card's soft shadow as a nine-patch: a black rounded rectangle `extent` pixels inside its
// edges, blurred by `blur` pixels and scaled to `strength`. Its corners are
// ceil(cornerRadius + extent) pixels square around one stretchable pixel in the middle. The
// Board and the Map draw their cards' shadows from it once per look, never per paint.
QPixmap cardShadow(qreal cornerRadius, qreal extent, int blur, qreal strength);

} // namespace corvane
