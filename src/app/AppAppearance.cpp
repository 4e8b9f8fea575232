#include "app/AppAppearance.h"

#include "app/common/Symbols.h"

#include <QApplication>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOption>

namespace corvane {

namespace {

constexpr QLatin1StringView darkStyle("fusion");

// Fusion outlines check boxes, text fields and text areas a shade darker than the window: on a dark window
// they vanish. On a dark palette they get a light edge over that, which reads at 3:1 as controls
// should; on a light palette this is Fusion as it is.
class DarkFusionStyle : public QProxyStyle {
public:
    DarkFusionStyle() : QProxyStyle(QString(darkStyle)) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        if (!isDark(option->palette))
            return;
        const bool keyboardFocus = (option->state & State_HasFocus) && (option->state & State_KeyboardFocusChange);
        if (element == PE_IndicatorCheckBox && !keyboardFocus) {
            outline(option, painter, [&] { painter->drawRect(QRectF(option->rect).adjusted(0, 0, -1, -1)); });
        } else if (element == PE_Frame && widget && widget->inherits("QPlainTextEdit")) {
            outline(option, painter, [&] { painter->drawRect(QRectF(option->rect).adjusted(0, 0, -1, -1)); });
        } else if (element == PE_FrameLineEdit && !(option->state & State_HasFocus)) {
            outline(option, painter,
                    [&] { painter->drawRoundedRect(QRectF(option->rect).adjusted(0, 0, -1, -1), 2, 2); });
        }
    }

private:
    template <typename Draw> static void outline(const QStyleOption *option, QPainter *painter, Draw draw)
    {
        QColor edge = option->palette.color(QPalette::WindowText);
        edge.setAlphaF((option->state & State_Enabled) ? 0.4f : 0.25f);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->translate(0.5, 0.5);
        painter->setPen(QPen(edge, 1));
        painter->setBrush(Qt::NoBrush);
        draw();
        painter->restore();
    }
};

} // namespace

QPalette AppAppearance::darkPalette()
{
    const QColor window(0x24, 0x24, 0x24);
    const QColor base(0x1e, 0x1e, 0x1e);
    const QColor button(0x32, 0x32, 0x32);
    const QColor text(0xf2, 0xf2, 0xf2);
    // Dimmed text still reads on buttons: 4.6:1 on the button colour.
    const QColor dimmed(0x9c, 0x9c, 0x9c);

    QPalette palette;
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, QColor(0x2a, 0x2a, 0x2a));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::PlaceholderText, dimmed);
    palette.setColor(QPalette::Button, button);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::ToolTipBase, button);
    palette.setColor(QPalette::ToolTipText, text);
    // Deep enough for white text on a selection; text in the accent colour uses a lighter shade.
    palette.setColor(QPalette::Highlight, QColor(0x2a, 0x6f, 0xcf));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor(0x78, 0xae, 0xed));
    palette.setColor(QPalette::LinkVisited, QColor(0xc6, 0xa0, 0xf6));
    // Fusion's bevels and frames.
    palette.setColor(QPalette::Light, QColor(0x48, 0x48, 0x48));
    palette.setColor(QPalette::Midlight, QColor(0x3c, 0x3c, 0x3c));
    palette.setColor(QPalette::Mid, QColor(0x2a, 0x2a, 0x2a));
    palette.setColor(QPalette::Dark, QColor(0x16, 0x16, 0x16));
    palette.setColor(QPalette::Shadow, Qt::black);

    palette.setColor(QPalette::Disabled, QPalette::WindowText, dimmed);
    palette.setColor(QPalette::Disabled, QPalette::Text, dimmed);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, dimmed);
    palette.setColor(QPalette::Disabled, QPalette::Base, window);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0x4a, 0x4a, 0x4a));
    palette.setColor(QPalette::Disabled, QPalette::HighlightedText, text);
    palette.setColor(QPalette::Disabled, QPalette::Link, dimmed);
    palette.setColor(QPalette::Disabled, QPalette::LinkVisited, dimmed);
    return palette;
}

AppAppearance::AppAppearance(const DesktopAppearance &desktop, QObject *parent)
    : QObject(parent), m_platformStyle(QApplication::style()->name())
{
    // Without a palette of its own, a platform theme leaves the application the style's
    // standard palette; anything else came from the desktop's own Qt integration (or was set on
    // purpose) and stays.
    m_follows = QApplication::palette() == QApplication::style()->standardPalette();
    // Where the platform draws with Fusion anyway, the outlines for dark go in now: a switch then
    // only changes the palette, and open windows keep their layout.
    if (m_follows && m_platformStyle == darkStyle)
        QApplication::setStyle(new DarkFusionStyle);
    connect(&desktop, &DesktopAppearance::colorSchemeChanged, this, &AppAppearance::apply);
    apply(desktop.colorScheme());
}

void AppAppearance::apply(DesktopAppearance::ColorScheme scheme)
{
    const bool dark = scheme == DesktopAppearance::ColorScheme::dark;
    if (!m_follows || dark == m_dark)
        return;
    m_dark = dark;
    // Every widget hears of the new palette (ApplicationPaletteChange, then PaletteChange) and
    // redraws with it.
    if (dark) {
        if (!dynamic_cast<DarkFusionStyle *>(QApplication::style()))
            QApplication::setStyle(new DarkFusionStyle);
        QApplication::setPalette(darkPalette());
    } else {
        if (m_platformStyle != darkStyle)
            QApplication::setStyle(m_platformStyle);
        // An empty palette hands the application back to the platform's own.
        QApplication::setPalette(QPalette());
    }
}

} // namespace corvane
