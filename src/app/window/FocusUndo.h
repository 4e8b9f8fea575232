#pragma once

#include <QObject>
#include <QPointer>

class QAction;
class QUndoStack;
class QWidget;

namespace corvane {

// Undo and Redo of one window. They go to the focused text editor (a line edit, a plain or rich
// text edit) while it has typing of its own to undo or redo, otherwise to the project's history:
// Ctrl+Z in the quick-add field right after a quick add undoes the add, not nothing. An editor
// that keeps a history of its own (the task notes, marked with the property `typingHistoryOnly`)
// gets Undo and Redo while it has focus even with nothing to undo: they never reach the project.
class FocusUndo : public QObject {
    Q_OBJECT

public:
    // Set to true on an editor whose Undo and Redo step through its own typing only.
    static constexpr const char *typingHistoryOnly = "typingHistoryOnly";

    FocusUndo(QUndoStack &stack, QWidget *window);
    ~FocusUndo() override;

    QAction *undoAction() const { return m_undo; }
    QAction *redoAction() const { return m_redo; }
    void undo();
    void redo();
    // Re-reads titles and enablement (the focus, the stack or the editor's history changed).
    void refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The focused text editor of the window, if it has its own step to undo (or redo).
    QWidget *editorWithOwnStep(bool redo) const;
    // The focused editor of the window that keeps its own history, if it is one.
    QWidget *focusedHistoryOwner() const;
    // Follows the focused editor's history, so the titles say what Ctrl+Z will do.
    void watchEditor(QWidget *focused);

    QUndoStack &m_stack;
    QPointer<QWidget> m_window;
    QAction *m_undo;
    QAction *m_redo;
    QMetaObject::Connection m_editorChanged;
    QMetaObject::Connection m_editorRedo;
};

} // namespace corvane
