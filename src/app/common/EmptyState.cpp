/*
 * Stacks an icon, a title, a hidden description and a centred button row, with more stretch below
 * than above, so the group sits a little above the middle. The icon pixmap and the description's
 * dimmer colour both come from the current palette. updateIcon rebuilds them at construction, on
 * setSymbol and on every palette change.
 */
#include "app/common/EmptyState.h"

#include "app/common/Symbols.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvane {

EmptyState::EmptyState(const QString &symbol, const QString &title, QWidget *parent)
    : QWidget(parent), m_symbol(symbol), m_icon(new QLabel(this)), m_title(new QLabel(title, this)),
      m_description(new QLabel(this)), m_buttons(new QWidget(this))
{
    m_icon->setAlignment(Qt::AlignCenter);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setObjectName(QStringLiteral("emptyStateTitle"));
    QFont titleFont = m_title->font();
    // The title is 1.35 times the inherited point size, demibold, and wraps in narrow panels.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.35);
    titleFont.setWeight(QFont::DemiBold);
    m_title->setFont(titleFont);
    m_title->setWordWrap(true);
    m_description->setAlignment(Qt::AlignCenter);
    m_description->setWordWrap(true);
    m_description->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Stays hidden until setDescription gets non-empty text, so an empty label takes no room.
    m_description->hide();

    auto *buttons = new QHBoxLayout(m_buttons);
    buttons->setContentsMargins(0, 6, 0, 0);
    buttons->setSpacing(8);
    // Two stretches with nothing between them. addButton inserts before the second one, so buttons
    // stay centred and appear in the order they were added.
    buttons->addStretch();
    buttons->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(8);
    // Stretch 3 above against 4 below sets the vertical offset.
    layout->addStretch(3);
    layout->addWidget(m_icon);
    layout->addSpacing(4);
    layout->addWidget(m_title);
    layout->addWidget(m_description);
    layout->addWidget(m_buttons);
    layout->addStretch(4);
    updateIcon();
}

void EmptyState::setSymbol(const QString &symbol)
{
    m_symbol = symbol;
    updateIcon();
}

void EmptyState::setTitle(const QString &title)
{
    m_title->setText(title);
}

QString EmptyState::title() const
{
    return m_title->text();
}

void EmptyState::setDescription(const QString &description)
{
    m_description->setText(description);
    m_description->setVisible(!description.isEmpty());
}

QPushButton *EmptyState::addButton(const QString &text)
{
    auto *button = new QPushButton(text, m_buttons);
    auto *layout = static_cast<QHBoxLayout *>(m_buttons->layout());
    // count() - 1 is the index of the trailing stretch.
    layout->insertWidget(layout->count() - 1, button);
    return button;
}

void EmptyState::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        updateIcon();
    QWidget::changeEvent(event);
}

void EmptyState::updateIcon()
{
    const QColor tint = namedColor(NamedColor::tertiary, palette());
    // Drawn at 48 by 48 logical pixels at the widget's device pixel ratio, so dense screens get a
    // sharp image. An unknown symbol yields a null icon and an empty label.
    m_icon->setPixmap(Symbols::icon(m_symbol, tint).pixmap(QSize(48, 48), devicePixelRatioF()));
    QPalette secondary = m_description->palette();
    // The description uses the secondary colour, window text at 62% opacity, set on the label's
    // own palette.
    secondary.setColor(QPalette::WindowText, namedColor(NamedColor::secondary, palette()));
    m_description->setPalette(secondary);
}

} // namespace corvane
