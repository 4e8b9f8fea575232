#pragma once

#include "platform/DesktopAppearance.h"

#include <QObject>
#include <QPalette>

namespace corvane {

// Gives the application the desktop's light or dark preference: Fusion with `darkPalette()`
// while the desktop prefers dark, the platform's own style and palette otherwise. A platform
// theme that brings its own palette (a desktop with its own Qt integration) is left alone.
class AppAppearance : public QObject {
    Q_OBJECT

public:
    // Takes the platform's style and palette as they are now, before anything else changed them.
    explicit AppAppearance(const DesktopAppearance &desktop, QObject *parent = nullptr);

    // The palette for a desktop that prefers dark: window, base, text, button, highlight, link,
    // placeholder and disabled colours chosen together, every text at least 4.5:1 against the
    // background it is drawn on.
    static QPalette darkPalette();

    // False when the platform brought its own palette.
    bool followsDesktop() const { return m_follows; }
    bool isDark() const { return m_dark; }

private:
    void apply(DesktopAppearance::ColorScheme scheme);

    QString m_platformStyle;
    bool m_follows = false;
    bool m_dark = false;
};

} // namespace corvane
