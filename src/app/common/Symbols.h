#pragma once

#include "model/Presentation.h"

#include <QColor>
#include <QIcon>

class QPalette;

namespace corvane {

// The one table from the symbol names the views use ("plus", "checklist", ...) to icons of the
// freedesktop icon theme. Symbolic icons are tinted so they read in light and dark palettes.
namespace Symbols {

// `selectedTint` colours the icon on a selected row (the tint itself when not given).
QIcon icon(QStringView name, const QColor &tint, const QColor &selectedTint = QColor());
// Tinted with the palette's text colour (disabled: the disabled text colour).
QIcon icon(QStringView name, const QPalette &palette);
// Whether the table knows the name (every name the views use is in it).
bool has(QStringView name);

} // namespace Symbols

// The named colours of the views, adjusted for light and dark palettes.
enum class NamedColor { orange, blue, indigo, green, red, secondary, tertiary, accent };
QColor namedColor(NamedColor color, const QPalette &palette);
bool isDark(const QPalette &palette);

// One row per status: its symbol and colour (the title comes from the model).
struct StatusStyle {
    const char16_t *symbol;
    NamedColor color;
};
StatusStyle statusStyle(TaskStatus status);

} // namespace corvane
