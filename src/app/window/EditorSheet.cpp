/*
 * Runs a window-modal dialog around an EditorForm. The widgets write the name and notes into the
 * form as they change, and the form supplies the heading, labels, file note, whether saving is
 * allowed, and the save itself. Changes to the workspace error refresh the red error line. A
 * changed editor in the window state lets the sheet take over the replacement while keeping the
 * typed text. Accept saves through the form and closes only on success; reject calls the form's
 * cancel before closing.
 */
#include "app/window/EditorSheet.h"

#include "app/common/Alerts.h"
#include "app/common/Symbols.h"
#include "commands/WindowState.h"
#include "workspace/Workspace.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>

namespace corvane {

// The form is built in place first because every later step reads labels and the initial name from
// it. m_confirm stays null until the button box exists, and updateConfirm() is only reached after
// that.
EditorSheet::EditorSheet(const Editor &editor, Workspace &workspace, WindowState &windowState, QWidget *parent)
    : QDialog(parent), m_form(std::in_place, editor, workspace, windowState), m_workspace(workspace),
      m_windowState(windowState), m_name(new QLineEdit(this)), m_fileNote(new QLabel(this)), m_error(new QLabel(this)),
      m_confirm(nullptr)
{
    setObjectName(QStringLiteral("editorSheet"));
    setWindowTitle(m_form->heading());
    setWindowModality(Qt::WindowModal);
    setFixedWidth(420);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(16);

    auto *heading = new QLabel(m_form->heading(), this);
    heading->setObjectName(QStringLiteral("editorHeading"));
    QFont headingFont = heading->font();
    headingFont.setWeight(QFont::DemiBold);
    // The heading is 10% larger than the dialog font; for example, 13 pt becomes 14.3 pt.
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.1);
    heading->setFont(headingFont);
    layout->addWidget(heading);

    auto *nameBox = new QVBoxLayout;
    nameBox->setSpacing(4);
    auto *nameLabel = new QLabel(m_form->nameLabel(), this);
    nameLabel->setBuddy(m_name);
    m_name->setObjectName(QStringLiteral("editorName"));
    m_name->setAccessibleName(m_form->nameLabel());
    // The name is set before the textChanged connection below exists, so filling it in neither
    // writes to the form nor calls updateConfirm().
    m_name->setText(m_form->name);
    nameBox->addWidget(nameLabel);
    nameBox->addWidget(m_name);
    layout->addLayout(nameBox);

    m_fileNote->setObjectName(QStringLiteral("editorFileNote"));
    // Plain text, so markup characters in the note are shown as they are.
    m_fileNote->setTextFormat(Qt::PlainText);
    m_fileNote->setWordWrap(true);
    QFont callout = m_fileNote->font();
    callout.setPointSizeF(callout.pointSizeF() * 0.92);
    m_fileNote->setFont(callout);
    layout->addWidget(m_fileNote);
    // The note is set once here; after this only adoptEditor() updates it.
    updateFileNote();

    // The notes widgets exist only for forms that show notes; otherwise m_notes stays null and
    // notesField() returns null.
    if (m_form->showsNotes()) {
        auto *notesBox = new QVBoxLayout;
        notesBox->setSpacing(4);
        m_notes = new QPlainTextEdit(this);
        m_notes->setObjectName(QStringLiteral("editorNotes"));
        m_notes->setAccessibleName(tr("Notes"));
        // Tab moves focus instead of inserting a tab character.
        m_notes->setTabChangesFocus(true);
        auto *notesLabel = new QLabel(tr("Notes"), this);
        notesLabel->setBuddy(m_notes);
        notesBox->addWidget(notesLabel);
        notesBox->addWidget(m_notes);
        layout->addLayout(notesBox);
        connect(m_notes, &QPlainTextEdit::textChanged, this, [this] {
            // Each edit copies the whole text into the form and refits the field's height.
            m_form->note = m_notes->toPlainText();
            fitNotes();
        });
        fitNotes();
    }

    m_error->setObjectName(QStringLiteral("editorError"));
    m_error->setWordWrap(true);
    // Colors are applied here and again on each palette change through changeEvent().
    applyColors();
    // The error line starts hidden; the refreshError() call at the end of the constructor shows it
    // if the workspace already holds an error.
    m_error->hide();
    layout->addWidget(m_error);

    auto *buttons = new QDialogButtonBox(this);
    Alerts::useAppButtons(buttons);
    buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("editorCancel"));
    m_confirm = buttons->addButton(m_form->confirmTitle(), QDialogButtonBox::AcceptRole);
    m_confirm->setObjectName(QStringLiteral("editorConfirm"));
    m_confirm->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &EditorSheet::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &EditorSheet::reject);
    layout->addWidget(buttons);

    connect(m_name, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_form->name = text;
        updateConfirm();
    });
    // Return in the name field reaches the dialog, which clicks the confirm button: one save per
    // key press (a returnPressed connection as well would save a second time after a failure).
    connect(&m_workspace, &Workspace::changed, this, [this](Workspace::Fields fields) {
        // Only the workspace's error field is followed; other workspace changes leave the sheet as
        // it is.
        if (fields & Workspace::Field::error)
            refreshError();
    });
    connect(&m_windowState, &WindowState::changed, this, [this](WindowState::Fields fields) {
        // A cleared editor is ignored; only a present editor can be adopted.
        if (fields & WindowState::Field::editor && m_windowState.editor())
            adoptEditor(*m_windowState.editor());
    });
    // The confirm button's state and the error line are set once for the initial form, before any
    // typing.
    updateConfirm();
    refreshError();
    m_name->setFocus();
    // With the name selected, typing replaces a prefilled name at once.
    m_name->selectAll();
}

void EditorSheet::updateConfirm()
{
    m_confirm->setEnabled(m_form->canSave());
}

void EditorSheet::applyColors()
{
    QPalette secondary = m_fileNote->palette();
    secondary.setColor(QPalette::WindowText, namedColor(NamedColor::secondary, palette()));
    m_fileNote->setPalette(secondary);
    QPalette red = m_error->palette();
    red.setColor(QPalette::WindowText, namedColor(NamedColor::red, palette()));
    m_error->setPalette(red);
}

void EditorSheet::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyColors();
}

void EditorSheet::updateFileNote()
{
    const std::optional<QString> note = m_form->fileNote();
    m_fileNote->setText(note.value_or(QString()));
    m_fileNote->setVisible(note.has_value());
}

void EditorSheet::adoptEditor(const Editor &editor)
{
    // Nothing happens when the new editor has another identity, since it is a different edit, or
    // when it equals the current one, since rebuilding would change nothing.
    if (editor.identity() != m_form->editor().identity() || editor == m_form->editor())
        return;
    const QString name = m_form->name;
    const QString note = m_form->note;
    // Rebuilding resets the form's fields from the new editor, so the typed name and note are kept
    // aside and written back. The widgets keep showing the same text.
    m_form.emplace(editor, m_workspace, m_windowState);
    m_form->name = name;
    m_form->note = note;
    updateFileNote();
    // The file note may have appeared or vanished, so the dialog is resized to fit.
    adjustSize();
}

void EditorSheet::fitNotes()
{
    // Grows from three to eight lines with the text.
    const QFontMetrics metrics(m_notes->font());
    int lines = 0;
    // Counts visual lines. Each block adds its wrapped line count, or one when it has no layout
    // yet; for example, two paragraphs wrapping to 2 and 1 lines give 3.
    for (QTextBlock block = m_notes->document()->begin(); block.isValid(); block = block.next())
        lines += qMax(1, block.layout() ? block.layout()->lineCount() : 1);
    // For example, one line of text still gives three lines of height, and twelve lines give
    // eight.
    lines = qBound(3, lines, 8);
    // The frame and the document margin both count on the top and bottom.
    const int frame = m_notes->frameWidth() * 2 + int(m_notes->document()->documentMargin() * 2);
    m_notes->setFixedHeight(lines * metrics.lineSpacing() + frame);
}

void EditorSheet::refreshError()
{
    const std::optional<QString> &error = m_workspace.error();
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());
    // Showing or hiding the error changes the height, so the dialog is resized.
    adjustSize();
}

void EditorSheet::accept()
{
    // While the form says it cannot save, the dialog stays open and nothing is saved.
    if (!m_form->canSave())
        return;
    // On failure the sheet stays open and shows the workspace's error.
    if (m_form->save())
        QDialog::accept();
    else
        refreshError();
}

void EditorSheet::reject()
{
    // The form's cancel runs before the dialog closes.
    m_form->cancel();
    QDialog::reject();
}

} // namespace corvane
