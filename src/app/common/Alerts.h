#pragma once

#include <QCoreApplication>
#include <QString>

class QAbstractButton;
class QDialogButtonBox;
class QMessageBox;
class QPushButton;

namespace corvane {

// What every alert and confirmation of the app shares: a width its title and message fit in, and
// a message that stays on screen however long it is.
class Alerts {
    Q_DECLARE_TR_FUNCTIONS(corvane::Alerts)

public:
    // Narrower alerts cut their title and wrap a one-sentence message onto several lines.
    static constexpr int minimumWidth = 480;
    // Lines of a message shown as the alert's text; a longer one goes whole into the details.
    static constexpr int shownLines = 6;
    // Characters of one shown line; the details keep it whole.
    static constexpr int shownLineLength = 300;

    // Call after the box's icon, texts and buttons are set (the box rebuilds its layout for them).
    static void setMinimumWidth(QMessageBox *box, int width = minimumWidth);
    // Shows `message` as the box's text; a long one is shortened to its first lines and a count
    // of the rest, with the whole message in the box's scrollable details.
    static void setMessage(QMessageBox *box, const QString &message);
    // Draws a button's text in the destructive red of the palette it is in, now and whenever the
    // palette changes (light to dark and back).
    static void setDestructive(QAbstractButton *button);
    // Lays the buttons out as every dialog of the app does, whatever the desktop's convention:
    // Cancel, then the confirming button at the trailing edge, and no stock icons on any of them.
    // Call before adding buttons; add Cancel and OK through cancelButton() and okButton().
    static void useAppButtons(QDialogButtonBox *buttons);
    static void useAppButtons(QMessageBox *box);
    static QPushButton *cancelButton(QMessageBox *box);
    static QPushButton *okButton(QMessageBox *box);
    // The text setMessage shows for `message` (the message itself when it is short).
    static QString shownText(const QString &message);
};

} // namespace corvane
