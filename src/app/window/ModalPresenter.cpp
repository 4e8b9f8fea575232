/*
 * Shows the window's modal dialogs from the window state and the workspace. Both send change
 * signals that lead to present(), which runs the editor, confirmation, file panel, import review
 * and error alert steps in that order. Each step keeps its dialog in a QPointer member. When the
 * request goes away, the step hides the dialog and schedules its deletion. When a dialog finishes,
 * its handler clears the member and the request, then calls present() again, so a request that was
 * waiting gets its turn. At most one dialog of each kind is open. The error alert waits for the
 * editor sheet, and the import review waits for the error alert.
 */
#include "app/window/ModalPresenter.h"

#include "app/common/Alerts.h"
#include "app/common/Symbols.h"
#include "app/window/CommandActions.h"
#include "app/window/EditorSheet.h"
#include "app/window/ImportChoiceDialog.h"
#include "documents/Exchange.h"
#include "workspace/Workspace.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>

#include <functional>

namespace corvane {

namespace {

// Window-state fields whose change leads to present(); a change to any other field is ignored.
constexpr WindowState::Fields modalFields = WindowState::Field::editor | WindowState::Field::opening |
                                            WindowState::Field::exporting | WindowState::Field::deletionTarget |
                                            WindowState::Field::taskDeletion | WindowState::Field::dependencyRemoval |
                                            WindowState::Field::importReview;

// The export panel's name filters, in the order of the formats.
constexpr ExchangeFormat exportFormats[] = {ExchangeFormat::corvane, ExchangeFormat::taskwarrior,
                                            ExchangeFormat::canvas};

// Entry i of this list belongs to exportFormats[i], so indexOf on a filter's text gives its
// format; the two lists must change together. The list is built on each call so tr() gives the
// current translation.
QStringList exportFilters()
{
    return {ModalPresenter::tr("Corvane JSON (*.json)"), ModalPresenter::tr("Taskwarrior JSON (*.json)"),
            ModalPresenter::tr("JSON Canvas (*.canvas)")};
}

// The file name with its extension replaced by the format's.
QString withExtension(const QString &fileName, ExchangeFormat format)
{
    // Only the first matching extension is removed, and case is ignored: "Plan.JSON" becomes
    // "Plan" before the new extension is added. "a.txt" keeps ".txt" and gets the new extension
    // after it.
    QString base = fileName;
    for (const QString &known : {QStringLiteral(".json"), QStringLiteral(".canvas")}) {
        if (base.endsWith(known, Qt::CaseInsensitive)) {
            base.chop(known.size());
            break;
        }
    }
    return base + u'.' + exchangeExtension(format);
}

} // namespace

// The host is the QObject parent, so the presenter is destroyed along with the host widget.
ModalPresenter::ModalPresenter(Workspace &workspace, WindowState &windowState, CommandActions &commands, QWidget *host)
    : QObject(host), m_workspace(workspace), m_windowState(windowState), m_commands(commands), m_host(host)
{
    // Only the modal fields matter here; other window-state changes leave the dialogs alone.
    connect(&windowState, &WindowState::changed, this, [this](WindowState::Fields fields) {
        if (fields & modalFields)
            present();
    });
    // Among workspace changes, only a change to its error can show, update or close the alert.
    connect(&workspace, &Workspace::changed, this, [this](Workspace::Fields fields) {
        if (fields & Workspace::Field::error)
            present();
    });
}

// Cutting these connections in the destructor body means no signal reaches the presenter while it
// is part-way through destruction.
ModalPresenter::~ModalPresenter()
{
    m_windowState.disconnect(this);
    m_workspace.disconnect(this);
}

// m_host is a QPointer, so nothing is shown after the host is gone. The editor step runs before
// the alert step so that the alert sees the current m_sheet.
void ModalPresenter::present()
{
    if (!m_host)
        return;
    presentEditor();
    presentConfirmation();
    presentFileDialogs();
    presentImportReview();
    presentAlert();
}

void ModalPresenter::presentEditor()
{
    const std::optional<Editor> &editor = m_windowState.editor();
    // If the requested editor goes away or changes identity, the old sheet closes. m_sheet is
    // cleared first, so the guard in its finished handler ignores it afterwards.
    if (m_sheet && (!editor || editor->identity() != m_sheet->editor().identity())) {
        EditorSheet *old = m_sheet;
        m_sheet = nullptr;
        old->hide();
        old->deleteLater();
    }
    if (!editor || m_sheet)
        return;
    // The sheet is reused while the same editor identity is requested; a new one is made only when
    // none is open.
    m_sheet = new EditorSheet(*editor, m_workspace, m_windowState, m_host);
    EditorSheet *sheet = m_sheet;
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        if (m_sheet != sheet)
            return;
        m_sheet = nullptr;
        sheet->deleteLater();
        // The request is cleared before present() runs, so the sheet just closed is not opened
        // again.
        m_windowState.setEditor(std::nullopt);
        // An alert that waited for the sheet comes now.
        present();
    });
    sheet->open();
}

void ModalPresenter::presentConfirmation()
{
    // Only one confirmation is open at a time. Others wait until it finishes, when present() at
    // the end of its handler shows the next one.
    if (m_confirmation)
        return;
    QString heading;
    QString message;
    QString confirm;
    std::function<void()> onConfirm;
    std::function<void()> onDismiss;
    // When several are pending, a task deletion comes first, then a dependency removal, then a
    // project move to the trash.
    if (const std::optional<TaskDeletion> &deletion = m_windowState.taskDeletion()) {
        // Copied so the confirm action still has the record after onDismiss has cleared it from
        // the window state.
        const TaskDeletion pending = *deletion;
        heading = pending.title();
        message = pending.message();
        confirm = tr("Delete Task");
        onConfirm = [this, pending] { m_commands.executor().confirmTaskDeletion(pending); };
        onDismiss = [this] { m_windowState.setTaskDeletion(std::nullopt); };
    } else if (const std::optional<DependencyRemoval> &removal = m_windowState.dependencyRemoval()) {
        const DependencyRemoval pending = *removal;
        heading = DependencyRemoval::title();
        message = pending.message;
        confirm = tr("Remove");
        onConfirm = [this, pending] { m_commands.executor().confirmDependencyRemoval(pending); };
        onDismiss = [this] { m_windowState.setDependencyRemoval(std::nullopt); };
    } else if (const std::optional<Project> &target = m_windowState.deletionTarget()) {
        const Project pending = *target;
        heading = projectTrashTitle(pending);
        const QUrl file = m_workspace.fileURL(pending.id);
        // The message is the project's file name, or empty when the workspace has no file URL for
        // it.
        message = file.isEmpty() ? QString() : fileName(file);
        confirm = tr("Move to Trash");
        onConfirm = [this, pending] { m_workspace.deleteProject(pending.id); };
        onDismiss = [this] { m_windowState.setDeletionTarget(std::nullopt); };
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
        // Only the red button confirms; Cancel, Escape and closing the box all count as
        // dismissing.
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
    // Only one panel is open at a time, and a request to open a project comes before a request to
    // export.
    if (m_fileDialog)
        return;
    if (m_windowState.opening()) {
        // The same panel serves both importing a JSON or Canvas file and opening a project file,
        // chosen by fileChoice.
        const bool json = m_windowState.fileChoice() == WindowState::FileChoice::json;
        auto *dialog = new QFileDialog(m_host, json ? tr("Import Project from JSON") : tr("Open Project"));
        m_fileDialog = dialog;
        dialog->setObjectName(QStringLiteral("openPanel"));
        dialog->setWindowModality(Qt::WindowModal);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(QFileDialog::ExistingFile);
        // Corvane's graph JSON, Taskwarrior's export and JSON Canvas, told apart by their content.
        dialog->setNameFilters(json ? QStringList{tr("JSON and Canvas files (*.json *.canvas)"), tr("All files (*)")}
                                    : QStringList{tr("Corvane projects (*.corvane)")});
        dialog->setDirectory(m_workspace.folder().toLocalFile());
        connect(dialog, &QFileDialog::finished, this, [this, dialog, json](int result) {
            const QList<QUrl> chosen = dialog->selectedUrls();
            m_fileDialog = nullptr;
            dialog->deleteLater();
            m_windowState.setOpening(false); // before the completion, so opening is not refused
            // A cancelled panel, or one with no file chosen, only clears its request.
            if (result != QDialog::Accepted || chosen.isEmpty())
                return;
            if (json)
                m_commands.executor().importFile(chosen.first());
            else
                m_commands.executor().openProject(chosen.first());
        });
        dialog->open();
    } else if (m_windowState.exporting()) {
        auto *dialog = new QFileDialog(m_host, tr("Export Project as JSON"));
        m_fileDialog = dialog;
        dialog->setObjectName(QStringLiteral("exportPanel"));
        dialog->setWindowModality(Qt::WindowModal);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setNameFilters(exportFilters());
        dialog->setDefaultSuffix(exchangeExtension(ExchangeFormat::corvane));
        dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
        // The first name shown is the executor's name for the Corvane format, which matches the
        // first filter and the default suffix.
        dialog->selectFile(m_commands.executor().exportFileName(ExchangeFormat::corvane));
        // Another format: its extension, on the name already typed.
        connect(dialog, &QFileDialog::filterSelected, dialog, [dialog](const QString &filter) {
            // A filter not in the list leaves the panel unchanged.
            const qsizetype index = exportFilters().indexOf(filter);
            if (index < 0)
                return;
            const ExchangeFormat format = exportFormats[index];
            dialog->setDefaultSuffix(exchangeExtension(format));
            const QStringList typed = dialog->selectedFiles();
            if (!typed.isEmpty() && !typed.first().isEmpty())
                dialog->selectFile(withExtension(QFileInfo(typed.first()).fileName(), format));
        });
        // What was shown when the panel opened is what gets exported.
        const Project exported = m_workspace.currentOrEmpty();
        connect(dialog, &QFileDialog::finished, this, [this, dialog, exported](int result) {
            const QList<QUrl> chosen = dialog->selectedUrls();
            // If the chosen filter cannot be matched, the export falls back to the Corvane format.
            const qsizetype filter = exportFilters().indexOf(dialog->selectedNameFilter());
            const ExchangeFormat format = filter >= 0 ? exportFormats[filter] : ExchangeFormat::corvane;
            m_fileDialog = nullptr;
            dialog->deleteLater();
            m_windowState.setExporting(false);
            if (result != QDialog::Accepted || chosen.isEmpty())
                return;
            m_commands.executor().exportProject(exported, format, chosen.first());
        });
        dialog->open();
    }
}

void ModalPresenter::presentImportReview()
{
    const std::optional<ImportReview> &review = m_windowState.importReview();
    // An open import dialog closes when the review is cleared or replaced by a different one.
    if (m_importDialog && (!review || m_importReview != *review)) {
        QDialog *old = m_importDialog;
        m_importDialog = nullptr;
        old->hide();
        old->deleteLater();
    }
    // An error alert goes first; the review waits for it.
    if (!review || m_importDialog || m_workspace.error())
        return;
    // The review is remembered so the next present() can tell whether the open dialog still
    // matches the request.
    m_importReview = *review;
    // At the choose step the user picks projects; any other step shows the report of what was
    // imported.
    if (review->step == ImportReview::Step::choose) {
        auto *dialog = new ImportChoiceDialog(*review, m_host);
        m_importDialog = dialog;
        connect(dialog, &QDialog::finished, this, [this, dialog](int result) {
            if (m_importDialog != dialog)
                return;
            m_importDialog = nullptr;
            dialog->deleteLater();
            // When accepted, the executor receives the dialog's choice and decides what happens to
            // the review. When rejected, the review is cleared here.
            if (result == QDialog::Accepted)
                m_commands.executor().importChosen(dialog->review(), dialog->chosen());
            else
                m_windowState.setImportReview(std::nullopt);
            present();
        });
        dialog->open();
        return;
    }

    auto *box = new QMessageBox(m_host);
    m_importDialog = box;
    box->setObjectName(QStringLiteral("importReport"));
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::Information);
    box->setWindowTitle(tr("Corvane"));
    // With one plan, the project's name is shown; with three, the text reads "3 projects were
    // imported."
    box->setText(review->plans.size() == 1 ? tr("“%1” was imported.").arg(review->plans.first().name)
                                           : tr("%1 projects were imported.").arg(review->plans.size()));
    QStringList lines;
    for (const QString &note : review->notes)
        lines.append(QStringLiteral("• ") + note);
    const QString all = tr("Some things were left out or changed on the way in:") + u'\n' + lines.join(u'\n');
    const QString shown = Alerts::shownText(all);
    box->setInformativeText(shown);
    // When Alerts::shownText shortens the list, the full list goes into the detailed text;
    // otherwise there is no detailed text.
    box->setDetailedText(shown == all ? QString() : all);
    box->setStandardButtons(QMessageBox::Ok);
    Alerts::setMinimumWidth(box);
    connect(box, &QMessageBox::finished, this, [this, box] {
        if (m_importDialog != box)
            return;
        m_importDialog = nullptr;
        box->deleteLater();
        m_windowState.setImportReview(std::nullopt);
        present();
    });
    box->open();
}

void ModalPresenter::presentAlert()
{
    // The alert waits while a sheet is open, so the sheet can show the message itself.
    const std::optional<QString> &error = m_workspace.error();
    // If the error has been cleared, an open alert closes. An alert that is waiting for the editor
    // stays unshown until the sheet's finished handler calls present().
    if (!error || m_windowState.editor() || m_sheet) {
        if (m_alert && !error) {
            QMessageBox *old = m_alert;
            m_alert = nullptr;
            old->hide();
            old->deleteLater();
        }
        return;
    }
    // A new error while the alert is open replaces its message instead of opening a second box.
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
        // Clearing the error here is what stops the alert from coming back on the next present().
        m_workspace.setError(std::nullopt);
    });
    box->open();
}

} // namespace corvane
