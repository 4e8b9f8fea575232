#pragma once

#include "commands/Editor.h"

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace corvane {

// The window-modal sheet that names a new task, a new project or a renamed project.
class EditorSheet : public QDialog {
    Q_OBJECT

public:
    EditorSheet(const Editor &editor, Workspace &workspace, WindowState &windowState, QWidget *parent);

    const Editor &editor() const { return m_form->editor(); }
    QLineEdit *nameField() const { return m_name; }
    QPlainTextEdit *notesField() const { return m_notes; }
    QPushButton *confirmButton() const { return m_confirm; }
    QLabel *errorLabel() const { return m_error; }
    // Shows the workspace's error, if any, in red.
    void refreshError();

    void accept() override;
    void reject() override;

protected:
    void changeEvent(QEvent *event) override;

private:
    void updateConfirm();
    void updateFileNote();
    // The note and the error message in the palette's secondary and red, again on every change.
    void applyColors();
    void fitNotes();
    // Another editor of the same kind replaced this one while the sheet is up: the sheet stays,
    // with what the user typed, and saves for the new editor.
    void adoptEditor(const Editor &editor);

    std::optional<EditorForm> m_form;
    Workspace &m_workspace;
    WindowState &m_windowState;
    QLineEdit *m_name;
    QPlainTextEdit *m_notes = nullptr;
    QLabel *m_fileNote = nullptr;
    QLabel *m_error;
    QPushButton *m_confirm;
};

} // namespace corvane
