#include "app/inspector/TitleField.h"

#include <QFocusEvent>
#include <QKeyEvent>

namespace corvane {

namespace {

bool isRealFocusChange(const QFocusEvent *event)
{
    // A context menu takes the keyboard only for a while; the field stays focused.
    return event->reason() != Qt::PopupFocusReason;
}

} // namespace

bool TitleField::event(QEvent *event)
{
    // As in the notes: Undo and Redo go on to the window when the field has no typing step.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->matches(QKeySequence::Undo) && !isUndoAvailable()) ||
            (key->matches(QKeySequence::Redo) && !isRedoAvailable())) {
            event->ignore();
            return true;
        }
    }
    return QLineEdit::event(event);
}

void TitleField::keyPressEvent(QKeyEvent *event)
{
    QLineEdit::keyPressEvent(event);
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        event->accept();
}

void TitleField::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    if (!m_focused) {
        m_focused = true;
        if (focusChanged)
            focusChanged(true);
    }
}

void TitleField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    if (!isRealFocusChange(event) || !m_focused)
        return;
    m_focused = false;
    // Like the notes, the field's typing history ends with the focus (setText drops it).
    setText(text());
    if (focusChanged)
        focusChanged(false);
}

} // namespace corvane
