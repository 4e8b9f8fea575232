#include "app/inspector/InspectorNotes.h"

#include "app/common/Symbols.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QScrollBar>

namespace corvane {

InspectorNotes::InspectorNotes(QWidget *parent) : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("inspectorNotes"));
    setAccessibleName(tr("Task notes"));
    setPlaceholderText(tr("Add notes…"));
    setFrameShape(QFrame::NoFrame);
    setUndoRedoEnabled(true);
    // Read by the window's Undo and Redo (FocusUndo): this editor's history is its own.
    setProperty("typingHistoryOnly", true);
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The rounded box behind it draws the background.
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    document()->setDocumentMargin(0);
    updateColors();

    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_settingText)
            Q_EMIT edited(toPlainText());
    });
}

void InspectorNotes::setText(const QString &text)
{
    if (text == toPlainText())
        return;
    m_settingText = true;
    // Also clears the typing history: it belonged to the text being replaced.
    setPlainText(text);
    m_settingText = false;
}

bool InspectorNotes::event(QEvent *event)
{
    // Undo and Redo step through the typing only, and never reach the project while the notes
    // have focus: with nothing left to undo the key does nothing.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)) {
            event->accept();
            return true;
        }
    }
    return QPlainTextEdit::event(event);
}

void InspectorNotes::focusInEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusInEvent(event);
    if (m_focused)
        return;
    m_focused = true;
    // The typing history starts with the focus: a step left from before (setting up the
    // document) would be an Undo that changes nothing.
    document()->clearUndoRedoStacks();
    Q_EMIT focusChanged(true);
}

void InspectorNotes::focusOutEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusOutEvent(event);
    // A context menu leaves the editor focused. Leaving the window counts as leaving the editor:
    // another window may set the focus elsewhere meanwhile, without telling the editor.
    if (event->reason() == Qt::PopupFocusReason)
        return;
    if (!m_focused)
        return;
    m_focused = false;
    // The typing history does not outlive the focus.
    document()->clearUndoRedoStacks();
    Q_EMIT focusChanged(false);
}

void InspectorNotes::changeEvent(QEvent *event)
{
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        updateColors();
}

void InspectorNotes::updateColors()
{
    QPalette colors = palette();
    const QColor placeholder = namedColor(NamedColor::tertiary, colors);
    if (colors.color(QPalette::PlaceholderText) == placeholder && colors.color(QPalette::Base) == Qt::transparent)
        return;
    colors.setColor(QPalette::PlaceholderText, placeholder);
    colors.setColor(QPalette::Base, Qt::transparent);
    setPalette(colors);
}

} // namespace corvane
