/*
 * Routes one window's Undo and Redo actions between the focused text editor's own typing history
 * and a shared QUndoStack. undo() and redo() try the focused editor first and fall back to the
 * stack, unless that editor is marked as keeping its own history. refresh() recomputes the
 * actions' enabled state and titles. It runs on stack changes, on focus changes and on the watched
 * editor's history signals. An application-wide event filter passes the undo and redo keys from an
 * editor with nothing of its own to the window's actions.
 */
#include "app/window/FocusUndo.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QUndoStack>

namespace corvane {

namespace {

// Only the three text editor kinds can have a step. A read-only editor or one with undo disabled
// has none, and any other widget returns false.
bool hasOwnStep(QWidget *widget, bool redo)
{
    if (auto *line = qobject_cast<QLineEdit *>(widget))
        return !line->isReadOnly() && (redo ? line->isRedoAvailable() : line->isUndoAvailable());
    if (auto *plain = qobject_cast<QPlainTextEdit *>(widget)) {
        const QTextDocument *document = plain->document();
        return !plain->isReadOnly() && plain->isUndoRedoEnabled() &&
               (redo ? document->isRedoAvailable() : document->isUndoAvailable());
    }
    if (auto *rich = qobject_cast<QTextEdit *>(widget)) {
        const QTextDocument *document = rich->document();
        return !rich->isReadOnly() && rich->isUndoRedoEnabled() &&
               (redo ? document->isRedoAvailable() : document->isUndoAvailable());
    }
    return false;
}

// An unset property reads as an invalid QVariant, which converts to false.
bool keepsOwnHistory(const QObject *object)
{
    return object && object->property(FocusUndo::typingHistoryOnly).toBool();
}

bool isTextEditor(const QObject *object)
{
    return qobject_cast<const QLineEdit *>(object) || qobject_cast<const QPlainTextEdit *>(object) ||
           qobject_cast<const QTextEdit *>(object);
}

} // namespace

// Parented to the window, so it is deleted with it. m_window is a QPointer, so the checks below
// see null once the window is gone.
FocusUndo::FocusUndo(QUndoStack &stack, QWidget *window)
    : QObject(window), m_stack(stack), m_window(window), m_undo(new QAction(tr("&Undo"), this)),
      m_redo(new QAction(tr("&Redo"), this))
{
    m_undo->setObjectName(QStringLiteral("undo"));
    m_undo->setShortcuts(QKeySequence::Undo);
    m_redo->setObjectName(QStringLiteral("redo"));
    m_redo->setShortcuts(QKeySequence::Redo);
    connect(m_undo, &QAction::triggered, this, &FocusUndo::undo);
    connect(m_redo, &QAction::triggered, this, &FocusUndo::redo);
    connect(&m_stack, &QUndoStack::indexChanged, this, &FocusUndo::refresh);
    connect(&m_stack, &QUndoStack::cleanChanged, this, &FocusUndo::refresh);
    connect(&m_stack, &QUndoStack::undoTextChanged, this, &FocusUndo::refresh);
    connect(&m_stack, &QUndoStack::redoTextChanged, this, &FocusUndo::refresh);
    // A focus move switches which editor is watched and retitles the actions.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        watchEditor(now);
        refresh();
    });
    // Text editors take Ctrl+Z for themselves; the filter hands it on when they have nothing to undo.
    qApp->installEventFilter(this);
    // The widget that already has focus is watched from the start.
    watchEditor(QApplication::focusWidget());
    refresh();
}

FocusUndo::~FocusUndo()
{
    qApp->removeEventFilter(this);
}

QWidget *FocusUndo::editorWithOwnStep(bool redo) const
{
    QWidget *focused = QApplication::focusWidget();
    // Focus in another window counts as no editor for this one.
    if (!focused || !m_window || focused->window() != m_window)
        return nullptr;
    return hasOwnStep(focused, redo) ? focused : nullptr;
}

void FocusUndo::watchEditor(QWidget *focused)
{
    // The previous editor's connections are cut first, so at most one editor is followed at a
    // time.
    disconnect(m_editorChanged);
    disconnect(m_editorRedo);
    if (!focused || !m_window || focused->window() != m_window)
        return;
    if (auto *line = qobject_cast<QLineEdit *>(focused)) {
        // QLineEdit has no undo-availability signal, so every text change triggers a refresh
        // instead.
        m_editorChanged = connect(line, &QLineEdit::textChanged, this, &FocusUndo::refresh);
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(focused)) {
        m_editorChanged = connect(plain, &QPlainTextEdit::undoAvailable, this, &FocusUndo::refresh);
        m_editorRedo = connect(plain, &QPlainTextEdit::redoAvailable, this, &FocusUndo::refresh);
    } else if (auto *rich = qobject_cast<QTextEdit *>(focused)) {
        m_editorChanged = connect(rich, &QTextEdit::undoAvailable, this, &FocusUndo::refresh);
        m_editorRedo = connect(rich, &QTextEdit::redoAvailable, this, &FocusUndo::refresh);
    }
}

QWidget *FocusUndo::focusedHistoryOwner() const
{
    QWidget *focused = QApplication::focusWidget();
    if (!focused || !m_window || focused->window() != m_window || !keepsOwnHistory(focused))
        return nullptr;
    return focused;
}

void FocusUndo::undo()
{
    if (QWidget *editor = editorWithOwnStep(false)) {
        // Called by name through the meta-object because the three editor types share no common
        // base that declares undo().
        QMetaObject::invokeMethod(editor, "undo");
        refresh();
        return;
    }
    // With a history-owning editor focused, the stack is never touched, even when that editor has
    // nothing to undo.
    if (!focusedHistoryOwner() && m_stack.canUndo())
        m_stack.undo();
}

void FocusUndo::redo()
{
    if (QWidget *editor = editorWithOwnStep(true)) {
        QMetaObject::invokeMethod(editor, "redo");
        refresh();
        return;
    }
    if (!focusedHistoryOwner() && m_stack.canRedo())
        m_stack.redo();
}

void FocusUndo::refresh()
{
    const bool ownUndo = editorWithOwnStep(false);
    const bool ownRedo = editorWithOwnStep(true);
    // In an editor with a history of its own, the project's steps are out of reach.
    const bool ownHistory = focusedHistoryOwner();
    // For example, an untouched line edit with a stack that can undo gives an enabled Undo that
    // acts on the stack.
    m_undo->setEnabled(ownUndo || (!ownHistory && m_stack.canUndo()));
    m_redo->setEnabled(ownRedo || (!ownHistory && m_stack.canRedo()));
    const QString undoText = m_stack.undoText();
    const QString redoText = m_stack.redoText();
    // Menu texts: the access letter marked, a step's own '&' kept as text.
    auto escaped = [](QString text) { return text.replace(u'&', QStringLiteral("&&")); };
    // Titles name the stack's step only when the stack is what would run. A step "Rename A&B"
    // becomes "&Undo Rename A&&B", shown as "Undo Rename A&B".
    m_undo->setText(ownUndo || ownHistory || undoText.isEmpty() ? tr("&Undo") : tr("&Undo %1").arg(escaped(undoText)));
    m_redo->setText(ownRedo || ownHistory || redoText.isEmpty() ? tr("&Redo") : tr("&Redo %1").arg(escaped(redoText)));
}

bool FocusUndo::eventFilter(QObject *watched, QEvent *event)
{
    // Only ShortcutOverride matters, because whether the editor accepts it decides if the editor
    // or a shortcut gets the key.
    if (event->type() != QEvent::ShortcutOverride || !isTextEditor(watched))
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    const bool undo = key->matches(QKeySequence::Undo);
    const bool redo = key->matches(QKeySequence::Redo);
    if (!undo && !redo)
        return false;
    auto *editor = static_cast<QWidget *>(watched);
    // An editor with a step of its own, or one that keeps its own history, handles the key itself.
    if (!m_window || editor->window() != m_window || hasOwnStep(editor, redo) || keepsOwnHistory(editor))
        return false;
    // Nothing of its own: the key is the window's Undo or Redo, on the project's history.
    refresh();
    // refresh() above makes sure the action is enabled before its shortcut fires. Ignoring the
    // event and consuming it keeps the editor from claiming the key, so the key reaches the
    // window's Undo or Redo shortcut.
    event->ignore();
    return true;
}

} // namespace corvane
