#pragma once

#include <QObject>
#include <QPointer>

class QAction;
class QUndoStack;
class QWidget;

namespace corvane {

// Undo and Redo of one window. They go to the focused text editor (a line edit, a plain or rich
// text edit) while it has typing of its own to undo or redo, otherwise to the project's history:
// Ctrl+Z in the quick-add field right after a quick add undoes the add, not nothing.
class FocusUndo : public QObject {
    Q_OBJECT

public:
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
