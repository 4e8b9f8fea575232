/*
 * Shared helpers for the app's message boxes and button boxes. A proxy style fixes the button
 * order and strips stock button icons, and an event filter on each button keeps destructive text
 * red across palette changes. shownText moves long messages into the details. setMessage runs
 * shownText, sets the text and details, then reapplies the width spacer, because setting details
 * rebuilds the box's layout.
 */
#include "app/common/Alerts.h"

#include "app/common/Symbols.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QMessageBox>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QSpacerItem>

#include <algorithm>

namespace corvane {

namespace {

// Only what a button box asks its style: the order of its buttons and whether they get icons.
// The buttons themselves keep the application's style.
class AppButtonOrder : public QProxyStyle {
public:
    // Every other hint falls through to the base proxy, which wraps the application's style, so
    // the buttons themselves look unchanged.
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        // Fixed to GnomeLayout whatever the platform style would report, so the order never
        // follows the desktop's convention.
        if (hint == SH_DialogButtonLayout)
            return QDialogButtonBox::GnomeLayout;
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

QStyle *appButtonOrder()
{
    // One style is shared by every button box. The QPointer goes null if qApp deletes it, so the
    // next call builds a fresh one instead of handing out a dangling pointer. qApp must exist,
    // since it becomes the parent.
    static QPointer<QStyle> style;
    if (!style) {
        style = new AppButtonOrder;
        style->setParent(qApp);
    }
    return style;
}

// Parented to the button, so it lives and dies with it; nothing else keeps a pointer to it.
class DestructiveTint : public QObject {
public:
    explicit DestructiveTint(QAbstractButton *button) : QObject(button), m_button(button)
    {
        button->installEventFilter(this);
        apply();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_button &&
            (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange))
            apply();
        // Never consumes the event, so the button still handles its own palette change.
        return false;
    }

private:
    void apply()
    {
        // Setting the colour changes the palette again; only a different colour is set.
        const QColor red = namedColor(NamedColor::red, m_button->palette());
        if (m_button->palette().color(QPalette::ButtonText) == red)
            return;
        QPalette tinted = m_button->palette();
        tinted.setColor(QPalette::ButtonText, red);
        m_button->setPalette(tinted);
    }

    QAbstractButton *m_button;
};

} // namespace

void Alerts::setDestructive(QAbstractButton *button)
{
    new DestructiveTint(button);
}

void Alerts::setMinimumWidth(QMessageBox *box, int width)
{
    // QMessageBox fixes its own size from its layout's minimum when shown; a spacer across the
    // grid is what that calculation honours.
    auto *grid = qobject_cast<QGridLayout *>(box->layout());
    // A box whose layout is not a grid is left untouched.
    if (!grid)
        return;
    // A later call with the same width, such as setMessage after each text change, finds the
    // earlier spacer and adds no second one.
    for (int i = 0; i < grid->count(); ++i) {
        QSpacerItem *spacer = grid->itemAt(i)->spacerItem();
        if (spacer && spacer->sizeHint() == QSize(width, 0))
            return;
    }
    // A zero-height spacer on a new bottom row spanning every column widens the grid without
    // adding visible height.
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

void Alerts::useAppButtons(QDialogButtonBox *buttons)
{
    buttons->setStyle(appButtonOrder());
}

void Alerts::useAppButtons(QMessageBox *box)
{
    // Only the first button box found is restyled; a box with none is left alone.
    if (auto *buttons = box->findChild<QDialogButtonBox *>())
        useAppButtons(buttons);
}

QPushButton *Alerts::cancelButton(QMessageBox *box)
{
    QPushButton *cancel = box->addButton(tr("Cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    // Pressing Escape then triggers this Cancel button.
    box->setEscapeButton(cancel);
    return cancel;
}

QPushButton *Alerts::okButton(QMessageBox *box)
{
    QPushButton *ok = box->addButton(tr("OK"), QMessageBox::AcceptRole);
    ok->setObjectName(QStringLiteral("okButton"));
    // Pressing Enter then triggers OK.
    box->setDefaultButton(ok);
    return ok;
}

QString Alerts::shownText(const QString &message)
{
    const QStringList lines = message.split(u'\n');
    const bool tooLong =
        std::any_of(lines.cbegin(), lines.cend(), [](const QString &line) { return line.size() > shownLineLength; });
    // For example, three short lines come back unchanged, while ten lines, or a single line of 400
    // characters, get shortened.
    if (lines.size() <= shownLines && !tooLong)
        return message;
    QStringList shown;
    // One line is kept free for the closing note. Ten lines keep the first five and end with "and
    // 5 more". Two lines with one too long keep both and end with the whole-message note.
    const qsizetype kept = qMin<qsizetype>(lines.size(), shownLines - 1);
    for (qsizetype i = 0; i < kept; ++i) {
        const QString &line = lines[i];
        // An overlong line keeps 299 characters plus an ellipsis, exactly shownLineLength.
        shown.append(line.size() > shownLineLength ? line.left(shownLineLength - 1) + u'\u2026' : line);
    }
    const qsizetype rest = lines.size() - kept;
    if (rest > 0)
        shown.append(tr("…and %n more. Show the details for the whole list.", nullptr, int(rest)));
    else
        shown.append(tr("Show the details for the whole message."));
    return shown.join(u'\n');
}

void Alerts::setMessage(QMessageBox *box, const QString &message)
{
    const QString shown = shownText(message);
    box->setText(shown);
    // Details are set only when the text was shortened, so a short message shows no details
    // button.
    box->setDetailedText(shown == message ? QString() : message);
    // Details rebuild the box's layout.
    setMinimumWidth(box);
}

} // namespace corvane
