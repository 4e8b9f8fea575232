#include "app/window/ModalPresenter.h"

#include "app/common/Alerts.h"
#include "app/common/Symbols.h"
#include "app/window/CommandActions.h"
#include "app/window/EditorSheet.h"
#include "workspace/Workspace.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>

#include <functional>

namespace corvane {

namespace {

constexpr WindowState::Fields modalFields = WindowState::Field::editor | WindowState::Field::opening |
                                            WindowState::Field::exporting | WindowState::Field::deletionTarget |
                                            WindowState::Field::taskDeletion | WindowState::Field::dependencyRemoval;

} // namespace

ModalPresenter::ModalPresenter(Workspace &store, WindowState &ui, CommandActions &commands, QWidget *host)
    : QObject(host), m_store(store), m_ui(ui), m_commands(commands), m_host(host)
{
    connect(&ui, &WindowState::changed, this, [this](WindowState::Fields fields) {
        if (fields & modalFields)
            present();
    });
    connect(&store, &Workspace::changed, this, [this](Workspace::Fields fields) {
        if (fields & Workspace::Field::error)
            present();
    });
}

ModalPresenter::~ModalPresenter()
{
    m_ui.disconnect(this);
    m_store.disconnect(this);
}

void ModalPresenter::present()
{
    if (!m_host)
        return;
    presentEditor();
    presentConfirmation();
    presentFileDialogs();
    presentAlert();
}

void ModalPresenter::presentEditor()
{
    const std::optional<Editor> &editor = m_ui.editor();
    if (m_sheet && (!editor || editor->identity() != m_sheet->editor().identity())) {
        EditorSheet *old = m_sheet;
        m_sheet = nullptr;
        old->hide();
        old->deleteLater();
    }
    if (!editor || m_sheet)
        return;
    m_sheet = new EditorSheet(*editor, m_store, m_ui, m_host);
    EditorSheet *sheet = m_sheet;
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        if (m_sheet != sheet)
            return;
        m_sheet = nullptr;
        sheet->deleteLater();
        m_ui.setEditor(std::nullopt);
        // An alert that waited for the sheet comes now.
        present();
    });
    sheet->open();
}

void ModalPresenter::presentConfirmation()
{
    if (m_confirmation)
        return;
    QString heading;
    QString message;
    QString confirm;
    std::function<void()> onConfirm;
    std::function<void()> onDismiss;
    if (const std::optional<TaskDeletion> &deletion = m_ui.taskDeletion()) {
        const TaskDeletion pending = *deletion;
        heading = pending.title();
        message = pending.message();
        confirm = tr("Delete Task");
        onConfirm = [this, pending] { m_commands.executor().confirmTaskDeletion(pending); };
        onDismiss = [this] { m_ui.setTaskDeletion(std::nullopt); };
    } else if (const std::optional<DependencyRemoval> &removal = m_ui.dependencyRemoval()) {
        const DependencyRemoval pending = *removal;
        heading = DependencyRemoval::title();
        message = pending.message;
        confirm = tr("Remove");
        onConfirm = [this, pending] { m_commands.executor().confirmDependencyRemoval(pending); };
        onDismiss = [this] { m_ui.setDependencyRemoval(std::nullopt); };
    } else if (const std::optional<Project> &target = m_ui.deletionTarget()) {
        const Project pending = *target;
        heading = projectTrashTitle(pending);
        const QUrl file = m_store.fileURL(pending.id);
        message = file.isEmpty() ? QString() : fileName(file);
        confirm = tr("Move to Trash");
        onConfirm = [this, pending] { m_store.deleteProject(pending.id); };
        onDismiss = [this] { m_ui.setDeletionTarget(std::nullopt); };
    } else {
        return;
    }

    auto *box = new QMessageBox(m_host);
    m_confirmation = box;
    box->setObjectName(QStringLiteral("confirmation"));
    Alerts::useAppButtons(box);
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(heading);
    box->setText(heading);
    box->setInformativeText(message);
    // Every confirmation can be dismissed without acting, by Cancel or Escape; the acting button
    // stands at the trailing edge, in red.
    QPushButton *cancel = Alerts::cancelButton(box);
    cancel->setObjectName(QStringLiteral("confirmCancel"));
    QPushButton *destructive = box->addButton(confirm, QMessageBox::AcceptRole);
    destructive->setObjectName(QStringLiteral("confirmDestructive"));
    Alerts::setDestructive(destructive);
    box->setEscapeButton(cancel);
    box->setDefaultButton(cancel);
    Alerts::setMinimumWidth(box);
    connect(box, &QMessageBox::finished, this, [this, box, destructive, onConfirm, onDismiss] {
        const bool confirmed = box->clickedButton() == destructive;
        m_confirmation = nullptr;
        box->deleteLater();
        // Answering or dismissing always clears the pending record before anything else.
        onDismiss();
        if (confirmed)
            onConfirm();
        present();
    });
    box->open();
}

void ModalPresenter::presentFileDialogs()
{
    if (m_fileDialog)
        return;
    if (m_ui.opening()) {
        const bool json = m_ui.fileChoice() == WindowState::FileChoice::json;
        auto *dialog = new QFileDialog(m_host, json ? tr("Import Project from JSON") : tr("Open Project"));
        m_fileDialog = dialog;
        dialog->setObjectName(QStringLiteral("openPanel"));
        dialog->setWindowModality(Qt::WindowModal);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setNameFilter(json ? tr("JSON files (*.json)") : tr("Corvane projects (*.corvane)"));
        dialog->setDirectory(m_store.folder().toLocalFile());
        connect(dialog, &QFileDialog::finished, this, [this, dialog, json](int result) {
            const QList<QUrl> chosen = dialog->selectedUrls();
            m_fileDialog = nullptr;
            dialog->deleteLater();
            m_ui.setOpening(false); // before the completion, so opening is not refused
            if (result != QDialog::Accepted || chosen.isEmpty())
                return;
            if (json)
                m_commands.executor().importFile(chosen.first());
            else
                m_commands.executor().openProject(chosen.first());
        });
        dialog->open();
    } else if (m_ui.exporting()) {
        auto *dialog = new QFileDialog(m_host, tr("Export Project as JSON"));
        m_fileDialog = dialog;
        dialog->setObjectName(QStringLiteral("exportPanel"));
        dialog->setWindowModality(Qt::WindowModal);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setNameFilter(tr("JSON files (*.json)"));
        dialog->setDefaultSuffix(QStringLiteral("json"));
        dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
        dialog->selectFile(m_commands.executor().exportFileName());
        // What was shown when the panel opened is what gets exported.
        const Graph exported = m_store.currentOrEmpty().graph;
        connect(dialog, &QFileDialog::finished, this, [this, dialog, exported](int result) {
            const QList<QUrl> chosen = dialog->selectedUrls();
            m_fileDialog = nullptr;
            dialog->deleteLater();
            m_ui.setExporting(false);
            if (result != QDialog::Accepted || chosen.isEmpty())
                return;
            m_commands.executor().exportGraph(exported, chosen.first());
        });
        dialog->open();
    }
}

void ModalPresenter::presentAlert()
{
    // The alert waits while a sheet is open, so the sheet can show the message itself.
    const std::optional<QString> &error = m_store.error();
    if (!error || m_ui.editor() || m_sheet) {
        if (m_alert && !error) {
            QMessageBox *old = m_alert;
            m_alert = nullptr;
            old->hide();
            old->deleteLater();
        }
        return;
    }
    if (m_alert) {
        Alerts::setMessage(m_alert, *error);
        return;
    }
    auto *box = new QMessageBox(m_host);
    m_alert = box;
    box->setObjectName(QStringLiteral("errorAlert"));
    Alerts::useAppButtons(box);
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(tr("Corvane"));
    Alerts::okButton(box);
    // Thousands of unreadable files make thousands of lines: the alert keeps to the screen.
    Alerts::setMessage(box, *error);
    connect(box, &QMessageBox::finished, this, [this, box] {
        if (m_alert == box)
            m_alert = nullptr;
        box->deleteLater();
        m_store.setError(std::nullopt);
    });
    box->open();
}

} // namespace corvane
