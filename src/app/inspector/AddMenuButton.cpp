/*
 * A tool button that opens its menu as soon as it is pressed, drawn by the style without the menu
 * arrow and with its text in the palette's accent colour.
 */
#include "app/inspector/AddMenuButton.h"

#include "app/common/Symbols.h"

#include <QStyleOptionToolButton>
#include <QStylePainter>

namespace corvane {

AddMenuButton::AddMenuButton(QWidget *parent) : QToolButton(parent)
{
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setPopupMode(QToolButton::InstantPopup);
    setAutoRaise(true);
    setIconSize(QSize(14, 14));
    setCursor(Qt::PointingHandCursor);
}

void AddMenuButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // Clearing HasMenu only stops the style from drawing the arrow; the menu still opens, because
    // the popup mode is set separately.
    option.features &= ~QStyleOptionToolButton::HasMenu;
    option.palette.setColor(QPalette::ButtonText, namedColor(NamedColor::accent, palette()));
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
}

} // namespace corvane
