#pragma once

#include "app/window/EditorSheet.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QObject>
#include <QPointer>

namespace corvane {

class CommandActions;
class WindowState;
class Workspace;

// Every modal element of the window: the editor sheet, the three deletion confirmations, the
// open and export panels and the error alert. Each is shown while the window state or the
// workspace asks for it and clears that request when it closes. What a completed panel does is
// decided by the executor.
class ModalPresenter : public QObject {
    Q_OBJECT

public:
    // `host` is the widget the window-modal dialogs belong to.
    ModalPresenter(Workspace &store, WindowState &ui, CommandActions &commands, QWidget *host);
    ~ModalPresenter() override;

    EditorSheet *editorSheet() const { return m_sheet; }
    QMessageBox *alert() const { return m_alert; }
    QMessageBox *confirmation() const { return m_confirmation; }
    QFileDialog *fileDialog() const { return m_fileDialog; }

    // Shows, updates or closes whatever the state asks for.
    void present();

private:
    void presentEditor();
    void presentConfirmation();
    void presentFileDialogs();
    void presentAlert();

    Workspace &m_store;
    WindowState &m_ui;
    CommandActions &m_commands;
    QPointer<QWidget> m_host;
    QPointer<EditorSheet> m_sheet;
    QPointer<QMessageBox> m_alert;
    QPointer<QMessageBox> m_confirmation;
    QPointer<QFileDialog> m_fileDialog;
};

} // namespace corvane
