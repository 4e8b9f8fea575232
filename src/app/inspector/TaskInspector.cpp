/*
 * Builds the inspector panel: a stacked widget showing either a placeholder or a scrolling form
 * with the selected task's title, notes, Completed and In Progress marks, and two cards of
 * dependency rows. It listens to the window presentation and window state, decides from each
 * change whether the inspected task, the selection or a link partner is touched, and then rereads
 * the task from the workspace. A hidden panel only marks itself stale and rereads later. User
 * edits go to write(), and shownText() shows a draft instead of the stored text only while the
 * draft's task, project, file and field all match what is shown.
 */
#include "app/inspector/TaskInspector.h"

#include "app/common/EmptyState.h"
#include "app/common/FieldBox.h"
#include "app/common/Symbols.h"
#include "app/inspector/AddMenuButton.h"
#include "app/inspector/InspectorNotes.h"
#include "app/inspector/SectionCard.h"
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

namespace corvane {

namespace {

// The width below which the panel may not shrink, used by both setMinimumWidth and
// minimumSizeHint; idealWidth is the width sizeHint asks for.
constexpr int columnMinimum = 240;
constexpr qreal fieldRadius = 6;
constexpr int idealWidth = 280;
constexpr int notesHeight = 80;
constexpr int rowSymbolSize = 16;
constexpr int rowHeight = 22;

// A small caption above each card at 92% of the label's font size, demi-bold, indented by 4 px and
// tinted with the placeholder colour; plain text so the text is never read as rich text.
QLabel *sectionHeader(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setWeight(QFont::DemiBold);
    font.setPointSizeF(font.pointSizeF() * 0.92);
    label->setFont(font);
    label->setContentsMargins(4, 0, 0, 0);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

} // namespace

TaskInspector::TaskInspector(Workspace &workspace, WindowState &windowState, ActionEnvironment &environment,
                             WindowPresentation &presentation, QWidget *parent)
    : QWidget(parent), m_workspace(workspace), m_windowState(windowState), m_environment(environment),
      m_presentation(presentation)
{
    setObjectName(QStringLiteral("taskInspector"));
    setMinimumWidth(columnMinimum);

    // Page 0 is the placeholder and page 1 the form; refresh() relies on this order when it calls
    // setCurrentIndex(1).
    m_pages = new QStackedWidget(this);
    m_placeholder = new EmptyState(QStringLiteral("checklist"), tr("Select a Task"), m_pages);
    m_placeholder->setObjectName(QStringLiteral("inspectorPlaceholder"));
    m_placeholder->setDescription(tr("Select a task to see its notes and dependencies."));
    m_pages->addWidget(m_placeholder);
    m_pages->addWidget(buildForm());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);

    // With a zero interval and a single shot, focusTitleIfStillRequested runs once, after the
    // events already queued have been handled.
    m_focusWait.setSingleShot(true);
    m_focusWait.setInterval(0);
    QObject::connect(&m_focusWait, &QTimer::timeout, this, &TaskInspector::focusTitleIfStillRequested);

    QObject::connect(&m_presentation, &WindowPresentation::changed, this, &TaskInspector::presentationChanged);
    // The field flags travel as a plain integer, and windowStateChanged turns them back into flags
    // with fromInt.
    QObject::connect(&m_windowState, &WindowState::changed, this,
                     [this](WindowState::Fields fields) { windowStateChanged(quint32(fields.toInt())); });
    // Reads the current selection at once, so the panel matches the window before the first change
    // signal arrives.
    refresh();
}

TaskInspector::~TaskInspector()
{
    // The fields' focus signals must not reach a half-destroyed inspector; a draft still
    // pending is saved to the task it was typed for.
    m_closing = true;
    m_presentation.disconnect(this);
    m_windowState.disconnect(this);
    saveDraft();
    // A focused field had reported focus to the window state, so the panel reports it gone before
    // the panel itself disappears.
    if (m_titleFocused || m_notesFocused)
        m_windowState.setInspectorFocused(false);
}

QWidget *TaskInspector::buildForm()
{
    auto *scroll = new QScrollArea(m_pages);
    scroll->setObjectName(QStringLiteral("inspectorForm"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The form is resized to the viewport, and with the horizontal bar off, only vertical
    // scrolling remains.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Transparent viewport and form let the window background show between the cards.
    scroll->viewport()->setAutoFillBackground(false);

    auto *form = new QWidget(scroll);
    form->setAutoFillBackground(false);
    auto *layout = new QVBoxLayout(form);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(6);

    // Task: title, notes and the two marks.
    layout->addWidget(sectionHeader(tr("Task"), form));
    auto *card = new SectionCard(form);
    auto *task = new QVBoxLayout(card);
    task->setContentsMargins(10, 10, 10, 10);
    task->setSpacing(10);

    auto *title = new TitleField(card);
    // The local TitleField pointer is kept below only to set its focusChanged callback; everything
    // else goes through m_title.
    m_title = title;
    m_title->setObjectName(QStringLiteral("inspectorTitle"));
    m_title->setAccessibleName(tr("Task title"));
    m_title->setPlaceholderText(tr("Title"));
    m_title->setFrame(false);
    m_title->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    QFont headline = m_title->font();
    headline.setWeight(QFont::DemiBold);
    m_title->setFont(headline);
    QPalette clear = m_title->palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    // A transparent base lets the FieldBox behind the title supply the background.
    m_title->setPalette(clear);
    title->focusChanged = [this](bool focused) { focusChanged(InspectorDraft::Field::title, focused); };
    QObject::connect(m_title, &QLineEdit::textEdited, this,
                     [this](const QString &text) { write(InspectorDraft::Field::title, text); });
    // Return ends the editing, in the same way as leaving the field.
    QObject::connect(m_title, &QLineEdit::returnPressed, this, &TaskInspector::finishEditing);
    task->addWidget(new FieldBox(m_title, QMargins(8, 6, 8, 6), fieldRadius, card));

    m_notes = new InspectorNotes(card);
    // The notes editor keeps this fixed height and scrolls its text vertically when it holds more.
    m_notes->setFixedHeight(notesHeight);
    // A text editor expands by default, which would let the Task section take the form's spare
    // height (and the notes' box grow around the editor) when the In Progress box hides.
    m_notes->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QObject::connect(m_notes, &InspectorNotes::edited, this,
                     [this](const QString &text) { write(InspectorDraft::Field::note, text); });
    QObject::connect(m_notes, &InspectorNotes::focusChanged, this,
                     [this](bool focused) { focusChanged(InspectorDraft::Field::note, focused); });
    task->addWidget(new FieldBox(m_notes, QMargins(5, 5, 5, 5), fieldRadius, card));

    m_completed = new QCheckBox(tr("Completed"), card);
    m_completed->setObjectName(QStringLiteral("inspectorCompleted"));
    // The id is taken before finishEditing, so the toggle goes to the task that was shown when the
    // box was clicked. The checkbox has already flipped itself, so syncMarks resets it from
    // m_task.
    QObject::connect(m_completed, &QCheckBox::clicked, this, [this] {
        const std::optional<TaskID> id = inspectedTask();
        finishEditing();
        if (id)
            m_workspace.toggle(*id);
        syncMarks();
    });
    task->addWidget(m_completed);

    m_inProgress = new QCheckBox(tr("In Progress"), card);
    m_inProgress->setObjectName(QStringLiteral("inspectorInProgress"));
    // `checked` is the state the click gave the box, and it is passed on as the new In Progress
    // value; syncMarks then reconciles the box with m_task.
    QObject::connect(m_inProgress, &QCheckBox::clicked, this, [this](bool checked) {
        const std::optional<TaskID> id = inspectedTask();
        finishEditing();
        if (id)
            m_workspace.setInProgress(*id, checked);
        syncMarks();
    });
    task->addWidget(m_inProgress);
    layout->addWidget(card);

    layout->addSpacing(12);
    layout->addWidget(sectionHeader(tr("Depends On"), form));
    layout->addWidget(buildRelations(true));
    layout->addSpacing(12);
    layout->addWidget(sectionHeader(tr("Required By"), form));
    layout->addWidget(buildRelations(false));
    // The stretch takes any spare height, so the cards keep their natural size at the top of the
    // form.
    layout->addStretch();

    scroll->setWidget(form);
    updateIcons();
    return scroll;
}

QWidget *TaskInspector::buildRelations(bool incoming)
{
    // It is parented to m_pages here; adding it to the form's layout reparents it into the form.
    auto *card = new SectionCard(m_pages);
    card->setObjectName(incoming ? QStringLiteral("inspectorDependsOn") : QStringLiteral("inspectorRequiredBy"));
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(10, 6, 6, 6);
    layout->setSpacing(0);

    auto *rows = new QVBoxLayout;
    rows->setSpacing(0);
    layout->addLayout(rows);
    (incoming ? m_incomingRows : m_outgoingRows) = rows;

    auto *button = new AddMenuButton(card);
    const QString text = incoming ? tr("Add Prerequisite") : tr("Add Dependent Task");
    button->setObjectName(incoming ? QStringLiteral("inspectorAddPrerequisite")
                                   : QStringLiteral("inspectorAddDependent"));
    button->setText(text);
    button->setAccessibleName(text);
    auto *menu = new QMenu(button);
    menu->setObjectName(incoming ? QStringLiteral("inspectorPrerequisiteMenu")
                                 : QStringLiteral("inspectorDependentMenu"));
    // Filled when opened: the candidates depend on the whole graph, which a keystroke never reads.
    QObject::connect(menu, &QMenu::aboutToShow, this, [this, menu, incoming] { fillMenu(menu, incoming); });
    // With the button's InstantPopup mode, a press opens this menu, and aboutToShow refills it
    // each time.
    button->setMenu(menu);
    (incoming ? m_addPrerequisite : m_addDependent) = button;
    layout->addWidget(button, 0, Qt::AlignLeading);
    return card;
}

QSize TaskInspector::sizeHint() const
{
    // Only the width is set here; the height is whatever the layout asks for.
    return QSize(idealWidth, QWidget::sizeHint().height());
}

QSize TaskInspector::minimumSizeHint() const
{
    return QSize(columnMinimum, QWidget::minimumSizeHint().height());
}

// Empty while the placeholder is shown, that is, when no selected task was found at the last
// refresh.
std::optional<TaskID> TaskInspector::inspectedTask() const
{
    if (!m_task)
        return std::nullopt;
    return m_task->id;
}

// Following the workspace and the window state

void TaskInspector::presentationChanged(const PresentationChange &change)
{
    // A stale panel rereads everything on its next refresh anyway, so individual changes need no
    // checking.
    if (m_stale)
        return;
    // A change without a graph diff matters only when it asks for a full update; otherwise it is
    // ignored.
    if (change.needsFullUpdate() || !change.graph) {
        if (change.needsFullUpdate())
            refreshWhenShown();
        return;
    }
    // Only this task, the tasks at the other end of its links and its own links matter.
    const GraphDiff &graph = *change.graph;
    const std::optional<TaskID> inspected = inspectedTask();
    const std::optional<TaskID> selected = m_windowState.selection();
    bool relevant = false;
    // The selected id is checked beside the inspected one. If the selection names a task that did
    // not exist at the last refresh, adding that task shows up here.
    auto concerns = [&](TaskID id) {
        return (inspected && id == *inspected) || (selected && id == *selected) || m_partners.contains(id);
    };
    // Once relevant is true, the || stops concerns from being evaluated for the remaining ids.
    for (const QList<TaskID> *ids : {&graph.changedTasks, &graph.addedTasks, &graph.removedTasks}) {
        for (TaskID id : *ids)
            relevant = relevant || concerns(id);
    }
    // A link counts only when it touches the selected task; links between two other tasks never
    // change this panel's rows.
    for (const QList<Dependency> *links : {&graph.addedLinks, &graph.removedLinks}) {
        for (const Dependency &link : *links)
            relevant = relevant || (selected && (link.from == *selected || link.to == *selected));
    }
    if (relevant)
        refreshWhenShown();
}

void TaskInspector::windowStateChanged(quint32 raw)
{
    const WindowState::Fields fields = WindowState::Fields::fromInt(int(raw));
    if (fields & WindowState::Field::selection) {
        // The draft carries its own task, project and file: it is saved to the task it was typed for.
        finishEditing();
        refreshWhenShown();
    }
    // The In Progress box is hidden or shown together with the window's progress setting.
    if (fields & WindowState::Field::progressEnabled)
        syncMarks();
    // Closing the inspector ends the editing, just as leaving the field would.
    if (fields & WindowState::Field::inspector && !m_windowState.inspector())
        finishEditing();
    if (fields & WindowState::Field::titleFocusRequest)
        titleFocusRequested();
}

void TaskInspector::refreshWhenShown()
{
    // A hidden inspector reads the task again when it is shown.
    if (isVisible())
        refresh();
    else
        m_stale = true;
}

void TaskInspector::refresh()
{
    // Cleared first: everything below reads the current workspace, so any earlier missed change is
    // covered.
    m_stale = false;
    const Project &project = m_workspace.currentOrEmpty();
    m_projectID = project.id;
    // The project id and file URL are kept so that shownText can tell whether a draft belongs to
    // what is shown now.
    m_fileURL = m_workspace.fileURL();
    const std::optional<TaskID> selected = m_windowState.selection();
    const TaskItem *task = selected ? project.graph.task(*selected) : nullptr;
    // No selection, or a selected id not in the graph, leads to the placeholder page with empty
    // fields.
    if (!task) {
        m_task.reset();
        m_partners.clear();
        m_pages->setCurrentWidget(m_placeholder);
        syncFields();
        rebuildRows(true);
        rebuildRows(false);
        return;
    }
    // The task is kept by value, so comparisons and shown text refer to what was read at this
    // refresh.
    m_task = *task;

    QList<Row> incoming;
    QList<Row> outgoing;
    QSet<TaskID> partners;
    // With link.to equal to the task, the partner is a prerequisite and goes to the incoming list
    // (Depends On); otherwise it goes to outgoing (Required By). A link A→B with B inspected makes
    // A an incoming row.
    for (const Dependency &link : project.graph.links) {
        const bool in = link.to == task->id;
        if (!in && link.from != task->id)
            continue;
        const TaskID partner = in ? link.from : link.to;
        // The partner is recorded even when it has no task, so a later change to that id still
        // counts as relevant.
        partners.insert(partner);
        // A link to a task that does not exist gets no row.
        if (const TaskItem *other = project.graph.task(partner))
            (in ? incoming : outgoing).append(Row{link, partner, other->title, other->done});
    }
    m_partners = std::move(partners);
    // Rows are rebuilt only when their content changed, so editing the inspected task's own title
    // leaves the row widgets as they are.
    const bool incomingChanged = incoming != m_incoming;
    const bool outgoingChanged = outgoing != m_outgoing;
    m_incoming = std::move(incoming);
    m_outgoing = std::move(outgoing);
    if (incomingChanged)
        rebuildRows(true);
    if (outgoingChanged)
        rebuildRows(false);

    m_pages->setCurrentIndex(1);
    const bool hasFile = !m_fileURL.isEmpty();
    // Without a file URL, the title and notes are shown but cannot be edited.
    m_title->setReadOnly(!hasFile);
    m_notes->setReadOnly(!hasFile);
    syncFields();
    syncMarks();
}

// The task's own text, with a missing note read as empty; empty too when no task is shown.
QString TaskInspector::storedText(InspectorDraft::Field field) const
{
    if (!m_task)
        return {};
    return field == InspectorDraft::Field::title ? m_task->title : m_task->note.value_or(QString());
}

QString TaskInspector::shownText(InspectorDraft::Field field) const
{
    // All four parts must match: a draft typed for the same task id in another project or file
    // must not appear here.
    if (m_draft && m_task && m_draft->taskID == m_task->id && m_draft->projectID == m_projectID &&
        m_draft->fileURL == m_fileURL && m_draft->field == field)
        return m_draft->text;
    return storedText(field);
}

void TaskInspector::syncFields()
{
    const QString title = shownText(InspectorDraft::Field::title);
    // The text is set only when it differs, since setText moves the cursor to the end and would
    // disturb a user who is typing.
    if (m_title->text() != title) {
        m_title->setText(title);
        // A title shown afresh starts at its beginning: the end of a long one says little.
        if (!m_title->hasFocus())
            m_title->setCursorPosition(0);
    }
    // InspectorNotes::setText already skips an unchanged text and emits no edited signal.
    m_notes->setText(shownText(InspectorDraft::Field::note));
}

void TaskInspector::syncMarks()
{
    const bool done = m_task && m_task->done;
    m_completed->setChecked(done);
    // A completed task never shows In Progress, and an unset in-progress value counts as false.
    m_inProgress->setChecked(m_task && m_task->inProgress.value_or(false) && !done);
    // Hiding the box leaves its checked state in place; only its visibility follows the window
    // setting.
    m_inProgress->setVisible(m_windowState.progressEnabled());
}

void TaskInspector::rebuildRows(bool incoming)
{
    QVBoxLayout *layout = incoming ? m_incomingRows : m_outgoingRows;
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            // A row may be removed while its own button is being clicked.
            old->hide();
            // hide takes the row out of view at once, and deleteLater frees it after control
            // returns to the event loop.
            old->deleteLater();
        }
        delete item;
    }
    // The parent widget of the rows layout is the card, and the new rows are created in it.
    QWidget *card = layout->parentWidget();
    for (const Row &row : incoming ? m_incoming : m_outgoing) {
        auto *line = new QWidget(card);
        line->setObjectName(QStringLiteral("inspectorRelation"));
        auto *rowLayout = new QHBoxLayout(line);
        rowLayout->setContentsMargins(0, 3, 0, 3);
        rowLayout->setSpacing(6);

        auto *symbol = new QLabel(line);
        // At a fixed 16 × 22 size and aligned to the top, the symbol stays level with the first
        // line of a wrapped title.
        symbol->setFixedSize(rowSymbolSize, rowHeight);
        symbol->setAlignment(Qt::AlignCenter);
        const QColor tint =
            row.done ? namedColor(NamedColor::green, palette()) : namedColor(NamedColor::secondary, palette());
        // Rendered at the widget's device pixel ratio, so the 16-px symbol stays sharp on
        // high-density screens.
        symbol->setPixmap(Symbols::icon(row.done ? u"checkmark.circle.fill" : u"circle", tint)
                              .pixmap(QSize(rowSymbolSize, rowSymbolSize), devicePixelRatioF()));
        symbol->setAccessibleName(row.done ? tr("Done") : QString());
        rowLayout->addWidget(symbol, 0, Qt::AlignTop);

        auto *title = new QLabel(row.title, line);
        title->setObjectName(QStringLiteral("inspectorRelationTitle"));
        title->setTextFormat(Qt::PlainText);
        title->setWordWrap(true);
        // The 22-px minimum height matches the symbol and button, so a one-line title is centred
        // against them.
        title->setMinimumHeight(rowHeight);
        title->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
        title->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        rowLayout->addWidget(title, 1);

        auto *remove = new QToolButton(line);
        remove->setObjectName(QStringLiteral("inspectorRemoveDependency"));
        remove->setAutoRaise(true);
        remove->setIcon(Symbols::icon(u"xmark.circle", namedColor(NamedColor::secondary, palette())));
        remove->setIconSize(QSize(rowSymbolSize - 2, rowSymbolSize - 2));
        remove->setFixedSize(rowHeight, rowHeight);
        remove->setAccessibleName(tr("Remove dependency with “%1”").arg(row.title));
        remove->setToolTip(tr("Remove Dependency…"));
        remove->setCursor(Qt::ArrowCursor);
        // The lambda captures a copy of the link, because the row and the row lists can be
        // replaced before the click is handled.
        const Dependency link = row.link;
        QObject::connect(remove, &QToolButton::clicked, this, [this, link] { requestRemoval(link); });
        rowLayout->addWidget(remove, 0, Qt::AlignTop);
        layout->addWidget(line);
    }
}

void TaskInspector::updateIcons()
{
    // The null check skips any button that has not been created yet.
    for (QToolButton *button : {m_addPrerequisite, m_addDependent}) {
        if (button)
            button->setIcon(Symbols::icon(u"plus", namedColor(NamedColor::accent, palette())));
    }
}

void TaskInspector::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The m_pages check skips palette changes that arrive before the pages exist. After that,
    // icons and rows are rebuilt because their symbols are rendered in palette colours.
    if (event->type() == QEvent::PaletteChange && m_pages) {
        updateIcons();
        rebuildRows(true);
        rebuildRows(false);
    }
}

} // namespace corvane
