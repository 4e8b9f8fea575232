#pragma once

#include <QIcon>

namespace corvane {

// Corvane's own icon, built into the program so that the window has it even when not installed.
QIcon appIcon();

} // namespace corvane
