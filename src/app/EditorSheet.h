#pragma once

#include "commands/Editor.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace corvane {

// The window-modal sheet that names a new task, a new project or a renamed project.
class EditorSheet : public QDialog {
    Q_OBJECT

public:
    EditorSheet(const Editor &editor, Workspace &store, WindowState &ui, QWidget *parent);

    const Editor &editor() const { return m_form.editor(); }
    QLineEdit *nameField() const { return m_name; }
    QPlainTextEdit *notesField() const { return m_notes; }
    QPushButton *confirmButton() const { return m_confirm; }
    QLabel *errorLabel() const { return m_error; }
    // Shows the workspace's error, if any, in red.
    void refreshError();

    void accept() override;
    void reject() override;

private:
    void updateConfirm();
    void fitNotes();

    EditorForm m_form;
    Workspace &m_store;
    QLineEdit *m_name;
    QPlainTextEdit *m_notes = nullptr;
    QLabel *m_error;
    QPushButton *m_confirm;
};

} // namespace corvane
