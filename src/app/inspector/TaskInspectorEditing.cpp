/*
 * Commits and drops the inspector's typed drafts, serves requests to focus the title, and fills
 * the Add Prerequisite and Add Dependent Task menus. write turns each keystroke into a draft tied
 * to the task, project and file the fields were drawn for. saveDraft hands that draft to the
 * workspace, and focusChanged and finishEditing call it when a field loses focus. Actions started
 * from the menus or from link removal first commit the pending draft, so the typed text is stored
 * before the new change.
 */
#include "app/common/EmptyState.h"
#include "app/common/FieldBox.h"
#include "app/common/Symbols.h"
#include "app/inspector/AddMenuButton.h"
#include "app/inspector/InspectorNotes.h"
#include "app/inspector/SectionCard.h"
#include "app/inspector/TaskInspector.h"
#include "app/inspector/TitleField.h"
#include "commands/LumoActions.h"
#include "commands/WindowPresentation.h"
#include "commands/WindowState.h"
#include "model/TaskRelations.h"
#include "workspace/Workspace.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QToolButton>
#include <QVBoxLayout>

// Editing from the inspector: the drafts of its fields, the title focus request, the relations'
// menus.

namespace corvane {

namespace {

// Menu entries wider than this are elided; a title may be a paragraph long.
constexpr int menuTextWidth = 520;

// The title is elided to menuTextWidth in the menu's own font first and the ampersands doubled
// afterwards, so elision can never split a doubled "&&"; "Bread & Milk" becomes "Bread && Milk".
QString menuText(const QString &title, const QFontMetrics &metrics)
{
    // '&' would mark a mnemonic in a menu entry.
    QString text = metrics.elidedText(title, Qt::ElideRight, menuTextWidth);
    return text.replace(u'&', QStringLiteral("&&"));
}

} // namespace

void TaskInspector::write(InspectorDraft::Field field, const QString &text)
{
    // A keystroke counts only while the task, project, file and selection all still match what the
    // fields were drawn for; text typed into a field left over from another task is thrown away.
    const bool stillShown = m_task && !m_fileURL.isEmpty() && m_workspace.currentOrEmpty().id == m_projectID &&
                            m_workspace.fileURL() == m_fileURL && m_windowState.selection() == m_task->id;
    if (!stillShown) {
        // The change has no lasting effect: the field shows its value again.
        QTimer::singleShot(0, this, &TaskInspector::syncFields);
        return;
    }
    // Each keystroke replaces the whole draft, keeping the stored text beside the latest typed
    // text, so only the final text is committed.
    m_draft = InspectorDraft{m_projectID, m_fileURL, m_task->id, field, storedText(field), text};
}

void TaskInspector::saveDraft()
{
    if (!m_draft)
        return;
    // The draft is copied and cleared before saving, so a saveDraft reached again while
    // saveInspector runs finds nothing and the same draft is never committed twice.
    const InspectorDraft draft = *m_draft;
    m_draft.reset();
    m_workspace.saveInspector(draft);
    // A dropped draft leaves the stored value to be shown.
    if (!m_closing)
        syncFields();
}

void TaskInspector::finishEditing()
{
    saveDraft();
    if (m_closing)
        return;
    // Clearing the focus lets each field report its focus loss; the flags are reset here as well,
    // so the window state ends with no inspector focus whichever field held it.
    if (m_title->hasFocus())
        m_title->clearFocus();
    if (m_notes->hasFocus())
        m_notes->clearFocus();
    m_titleFocused = false;
    m_notesFocused = false;
    m_windowState.setInspectorFocused(false);
}

void TaskInspector::focusChanged(InspectorDraft::Field field, bool focused)
{
    if (m_closing)
        return;
    (field == InspectorDraft::Field::title ? m_titleFocused : m_notesFocused) = focused;
    // Only a draft of the field that lost focus is saved: moving from the title to the notes
    // commits a title draft, while a notes draft stays pending until the notes lose focus.
    if (!focused && m_draft && m_draft->field == field)
        saveDraft();
    m_windowState.setInspectorFocused(m_titleFocused || m_notesFocused);
}

void TaskInspector::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_stale)
        refresh();
    // A request made while the column was hidden is served once it is shown.
    titleFocusRequested();
}

void TaskInspector::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A minimised window keeps its inspector; only a real hide ends editing.
    if (!event->spontaneous())
        finishEditing();
}

void TaskInspector::titleFocusRequested()
{
    // A newer request cancels the wait for an older one.
    m_focusWait.stop();
    if (!isVisible())
        return;
    // A wait starts only for a request naming the task that is shown; a request for any other task
    // starts nothing here.
    const std::optional<TaskID> request = m_windowState.titleFocusRequest();
    if (request && request == inspectedTask())
        m_focusWait.start();
}

void TaskInspector::focusTitleIfStillRequested()
{
    const std::optional<TaskID> request = m_windowState.titleFocusRequest();
    // Every condition is checked again because the selection, the shown task or the visibility may
    // have changed during the wait. The request is then cleared so it is served once, and
    // selectAll lets typing replace the whole title.
    if (!request || !isVisible() || !m_windowState.inspector() || m_windowState.selection() != request ||
        request != inspectedTask())
        return;
    m_title->setFocus(Qt::OtherFocusReason);
    m_title->selectAll();
    m_windowState.setTitleFocusRequest(std::nullopt);
}

void TaskInspector::fillMenu(QMenu *menu, bool incoming)
{
    menu->clear();
    const std::optional<TaskID> inspected = inspectedTask();
    if (!inspected)
        return;
    const TaskID task = *inspected;
    QAction *create = menu->addAction(tr("New Task…"));
    // The task id is captured now, so the action links to the task shown when the menu was filled
    // even if the inspector has moved on.
    QObject::connect(create, &QAction::triggered, this, [this, task, incoming] { newLinkedTask(task, incoming); });

    const QList<TaskRelationChoice> candidates = choices(
        incoming ? TaskRelation::prerequisite : TaskRelation::dependent, task, m_workspace.currentOrEmpty().graph);
    if (candidates.isEmpty())
        return;
    menu->addSeparator();
    const QFontMetrics metrics(menu->font());
    for (const TaskRelationChoice &choice : candidates) {
        const QString title =
            choice.wouldCycle ? tr("%1 (would create a loop)").arg(choice.task.title) : choice.task.title;
        QAction *entry = menu->addAction(menuText(title, metrics));
        // Entries that would close a loop stay in the menu, marked and disabled.
        entry->setEnabled(!choice.wouldCycle);
        const TaskID candidate = choice.task.id;
        QObject::connect(entry, &QAction::triggered, this,
                         [this, task, candidate, incoming] { connectCandidate(task, candidate, incoming); });
    }
}

void TaskInspector::newLinkedTask(TaskID task, bool incoming)
{
    finishEditing();
    const QUrl file = m_workspace.fileURL();
    // With no file or with a workspace error no editor opens; otherwise the new-task editor opens
    // carrying the link to be made.
    if (file.isEmpty() || m_workspace.error())
        return;
    const NewTaskLink link{m_workspace.currentOrEmpty().id, file, task,
                           incoming ? TaskRelation::prerequisite : TaskRelation::dependent};
    m_windowState.setEditor(Editor::newTask(std::nullopt, link));
}

void TaskInspector::connectCandidate(TaskID task, TaskID candidate, bool incoming)
{
    finishEditing();
    if (m_workspace.error())
        return;
    // A prerequisite link runs from the candidate to the task: with task 7 and candidate 3, an
    // incoming choice connects 3 to 7 and an outgoing choice connects 7 to 3.
    if (incoming)
        m_workspace.connect(candidate, task);
    else
        m_workspace.connect(task, candidate);
}

void TaskInspector::requestRemoval(const Dependency &link)
{
    finishEditing();
    LumoActions(m_workspace, m_windowState, m_environment).requestDependencyRemoval(link);
}

} // namespace corvane
