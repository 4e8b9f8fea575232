#pragma once

#include "model/Graph.h"
#include "workspace/InspectorDraft.h"

#include <QSet>
#include <QTimer>
#include <QUrl>
#include <QUuid>
#include <QWidget>

#include <optional>

class QCheckBox;
class QLineEdit;
class QMenu;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace corvane {

class ActionEnvironment;
class EmptyState;
class InspectorNotes;
class Workspace;
class WindowState;
class WindowPresentation;
struct PresentationChange;

// The inspector column: edits the selected task's title and notes, its Completed and In Progress
// marks, and its prerequisites and dependent tasks. Typed text is held in a draft and committed
// as one "Edit Task" step when editing of the field ends.
class TaskInspector : public QWidget {
    Q_OBJECT

public:
    TaskInspector(Workspace &workspace, WindowState &windowState, ActionEnvironment &environment,
                  WindowPresentation &presentation, QWidget *parent = nullptr);
    ~TaskInspector() override;

    // The one link row of a dependency section, as last shown.
    struct Row {
        Dependency link;
        TaskID partner = 0;
        QString title;
        bool done = false;
        bool operator==(const Row &) const = default;
    };

    const std::optional<InspectorDraft> &draft() const { return m_draft; }
    // The task shown, or nothing while the placeholder is up. While the inspector is hidden it
    // is brought up to date when shown.
    std::optional<TaskID> inspectedTask() const;
    const QList<Row> &rows(bool incoming) const { return incoming ? m_incoming : m_outgoing; }

    // Commits the pending draft, if any.
    void saveDraft();
    // Commits the draft and takes the focus from the text fields.
    void finishEditing();

    QLineEdit *titleField() const { return m_title; }
    InspectorNotes *notesEditor() const { return m_notes; }
    QCheckBox *completedBox() const { return m_completed; }
    QCheckBox *inProgressBox() const { return m_inProgress; }
    // "Add Prerequisite" (incoming) or "Add Dependent Task".
    QToolButton *addButton(bool incoming) const { return incoming ? m_addPrerequisite : m_addDependent; }
    EmptyState *placeholder() const { return m_placeholder; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QWidget *buildForm();
    QWidget *buildRelations(bool incoming);
    void presentationChanged(const PresentationChange &change);
    void windowStateChanged(quint32 fields);
    // Re-reads the inspected task and its links from the workspace.
    void refresh();
    void refreshWhenShown();
    // Shows the stored values, or the draft where it belongs to the field.
    void syncFields();
    void syncMarks();
    void rebuildRows(bool incoming);
    void updateIcons();
    QString shownText(InspectorDraft::Field field) const;
    QString storedText(InspectorDraft::Field field) const;
    // A keystroke in one of the fields.
    void write(InspectorDraft::Field field, const QString &text);
    void focusChanged(InspectorDraft::Field field, bool focused);
    void titleFocusRequested();
    void focusTitleIfStillRequested();
    void fillMenu(QMenu *menu, bool incoming);
    void newLinkedTask(TaskID task, bool incoming);
    void connectCandidate(TaskID task, TaskID candidate, bool incoming);
    void requestRemoval(const Dependency &link);

    Workspace &m_workspace;
    WindowState &m_windowState;
    ActionEnvironment &m_environment;
    WindowPresentation &m_presentation;

    // What the fields were drawn for: the task as stored, its project and that project's file.
    std::optional<TaskItem> m_task;
    QUuid m_projectID;
    QUrl m_fileURL;
    QList<Row> m_incoming;
    QList<Row> m_outgoing;
    // Every task id at the other end of one of the task's links.
    QSet<TaskID> m_partners;

    std::optional<InspectorDraft> m_draft;
    bool m_titleFocused = false;
    bool m_notesFocused = false;
    bool m_closing = false;
    // Something changed while the inspector was hidden.
    bool m_stale = false;
    QTimer m_focusWait;

    QStackedWidget *m_pages = nullptr;
    EmptyState *m_placeholder = nullptr;
    QLineEdit *m_title = nullptr;
    InspectorNotes *m_notes = nullptr;
    QCheckBox *m_completed = nullptr;
    QCheckBox *m_inProgress = nullptr;
    QToolButton *m_addPrerequisite = nullptr;
    QToolButton *m_addDependent = nullptr;
    QVBoxLayout *m_incomingRows = nullptr;
    QVBoxLayout *m_outgoingRows = nullptr;
};

} // namespace corvane
