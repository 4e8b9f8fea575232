#pragma once

namespace corvane {

// Whether the window system blends translucent windows with what lies below them. Without a
// compositor a translucent window shows black where it should be clear.
bool windowsCanBeTranslucent();

} // namespace corvane
