#pragma once

#include "app/window/EditorSheet.h"
#include "commands/ImportReview.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QObject>
#include <QPointer>

namespace corvane {

class CommandActions;
class WindowState;
class Workspace;

// Every modal element of the window: the editor sheet, the three deletion confirmations, the
// open and export panels, the import's question and report, and the error alert. Each is shown while the window state
// or the workspace asks for it and clears that request when it closes. What a completed panel does is decided by the
// executor.
class ModalPresenter : public QObject {
    Q_OBJECT

public:
    // `host` is the widget the window-modal dialogs belong to.
    ModalPresenter(Workspace &workspace, WindowState &windowState, CommandActions &commands, QWidget *host);
    ~ModalPresenter() override;

    EditorSheet *editorSheet() const { return m_sheet; }
    QMessageBox *alert() const { return m_alert; }
    QMessageBox *confirmation() const { return m_confirmation; }
    QFileDialog *fileDialog() const { return m_fileDialog; }
    // The question which projects to import, or the report of what an import left out.
    QDialog *importDialog() const { return m_importDialog; }

    // Shows, updates or closes whatever the state asks for.
    void present();

private:
    void presentEditor();
    void presentConfirmation();
    void presentFileDialogs();
    void presentImportReview();
    void presentAlert();

    Workspace &m_workspace;
    WindowState &m_windowState;
    CommandActions &m_commands;
    QPointer<QWidget> m_host;
    QPointer<EditorSheet> m_sheet;
    QPointer<QMessageBox> m_alert;
    QPointer<QMessageBox> m_confirmation;
    QPointer<QFileDialog> m_fileDialog;
    QPointer<QDialog> m_importDialog;
    ImportReview m_importReview; // what m_importDialog shows
};

} // namespace corvane
