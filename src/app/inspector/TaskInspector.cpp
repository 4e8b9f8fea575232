#include "app/inspector/TaskInspector.h"

#include "app/common/EmptyState.h"
#include "app/common/Symbols.h"
#include "app/inspector/InspectorNotes.h"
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

constexpr int columnMinimum = 240;
constexpr int idealWidth = 280;
constexpr qreal fieldRadius = 6;
constexpr qreal cardRadius = 8;
constexpr int notesHeight = 80;
constexpr int rowSymbolSize = 16;
constexpr int rowHeight = 22;
// Menu entries wider than this are elided; a title may be a paragraph long.
constexpr int menuTextWidth = 520;

bool isRealFocusChange(const QFocusEvent *event)
{
    // A context menu takes the keyboard only for a while; the field stays focused.
    return event->reason() != Qt::PopupFocusReason;
}

// The one-line title field: borderless, in the headline font. Return ends editing and goes no
// further, so the window does not act on the same key.
class TitleField : public QLineEdit {
public:
    explicit TitleField(QWidget *parent) : QLineEdit(parent) {}

    std::function<void(bool)> focusChanged;

protected:
    bool event(QEvent *event) override
    {
        // As in the notes: Undo and Redo go on to the window when the field has no typing step.
        if (event->type() == QEvent::ShortcutOverride) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if ((key->matches(QKeySequence::Undo) && !isUndoAvailable()) ||
                (key->matches(QKeySequence::Redo) && !isRedoAvailable())) {
                event->ignore();
                return true;
            }
        }
        return QLineEdit::event(event);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        QLineEdit::keyPressEvent(event);
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            event->accept();
    }
    void focusInEvent(QFocusEvent *event) override
    {
        QLineEdit::focusInEvent(event);
        if (!m_focused) {
            m_focused = true;
            if (focusChanged)
                focusChanged(true);
        }
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        QLineEdit::focusOutEvent(event);
        if (!isRealFocusChange(event) || !m_focused)
            return;
        m_focused = false;
        // Like the notes, the field's typing history ends with the focus (setText drops it).
        setText(text());
        if (focusChanged)
            focusChanged(false);
    }

private:
    bool m_focused = false;
};

// The rounded box behind a text field: the text background and an outline that shows the
// field's focus. A click anywhere in it focuses the field.
class FieldBox : public QWidget {
public:
    FieldBox(QWidget *field, const QMargins &padding, QWidget *parent) : QWidget(parent), m_field(field)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(padding);
        layout->addWidget(field);
        field->installEventFilter(this);
        setCursor(Qt::IBeamCursor);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_field && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
            update();
        return QWidget::eventFilter(watched, event);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool focused = m_field->hasFocus();
        const qreal width = focused ? 2 : 1;
        QColor outline;
        if (focused) {
            outline = namedColor(NamedColor::accent, palette());
        } else {
            outline = namedColor(NamedColor::secondary, palette());
            outline.setAlphaF(outline.alphaF() * 0.35f);
        }
        const QRectF bounds = QRectF(rect());
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette().color(QPalette::Base));
        painter.drawRoundedRect(bounds, fieldRadius, fieldRadius);
        // Stroked inside the edge.
        const QRectF inner = bounds.adjusted(width / 2, width / 2, -width / 2, -width / 2);
        painter.setPen(QPen(outline, width));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(inner, fieldRadius - width / 2, fieldRadius - width / 2);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        m_field->setFocus(Qt::MouseFocusReason);
        event->accept();
    }

private:
    QWidget *m_field;
};

// One section of the grouped form: a rounded panel a shade apart from the window.
class SectionCard : public QWidget {
public:
    explicit SectionCard(QWidget *parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor window = palette().color(QPalette::Window);
        const QColor text = palette().color(QPalette::WindowText);
        // A few percent toward the text colour in dark palettes, toward white in light ones.
        const QColor toward = isDark(palette()) ? text : QColor(Qt::white);
        const qreal amount = isDark(palette()) ? 0.05 : 0.6;
        const QColor fill = QColor::fromRgbF(window.redF() + (toward.redF() - window.redF()) * amount,
                                             window.greenF() + (toward.greenF() - window.greenF()) * amount,
                                             window.blueF() + (toward.blueF() - window.blueF()) * amount);
        QColor edge = text;
        edge.setAlphaF(0.1f);
        const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(edge, 1));
        painter.setBrush(fill);
        painter.drawRoundedRect(bounds, cardRadius, cardRadius);
    }
};

// The "Add …" pull-down: accent text and symbol, without the arrow a menu button draws.
class AddMenuButton : public QToolButton {
public:
    explicit AddMenuButton(QWidget *parent) : QToolButton(parent)
    {
        setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        setPopupMode(QToolButton::InstantPopup);
        setAutoRaise(true);
        setIconSize(QSize(14, 14));
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter painter(this);
        QStyleOptionToolButton option;
        initStyleOption(&option);
        option.features &= ~QStyleOptionToolButton::HasMenu;
        option.palette.setColor(QPalette::ButtonText, namedColor(NamedColor::accent, palette()));
        painter.drawComplexControl(QStyle::CC_ToolButton, option);
    }
};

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

QString menuText(const QString &title, const QFontMetrics &metrics)
{
    // '&' would mark a mnemonic in a menu entry.
    QString text = metrics.elidedText(title, Qt::ElideRight, menuTextWidth);
    return text.replace(u'&', QStringLiteral("&&"));
}

} // namespace

TaskInspector::TaskInspector(Workspace &store, WindowState &ui, ActionEnvironment &environment,
                             WindowPresentation &presentation, QWidget *parent)
    : QWidget(parent), m_store(store), m_ui(ui), m_environment(environment), m_presentation(presentation)
{
    setObjectName(QStringLiteral("taskInspector"));
    setMinimumWidth(columnMinimum);

    m_pages = new QStackedWidget(this);
    m_placeholder = new EmptyState(QStringLiteral("checklist"), tr("Select a Task"), m_pages);
    m_placeholder->setObjectName(QStringLiteral("inspectorPlaceholder"));
    m_placeholder->setDescription(tr("Select a task to see its notes and dependencies."));
    m_pages->addWidget(m_placeholder);
    m_pages->addWidget(buildForm());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);

    m_focusWait.setSingleShot(true);
    m_focusWait.setInterval(0);
    QObject::connect(&m_focusWait, &QTimer::timeout, this, &TaskInspector::focusTitleIfStillRequested);

    QObject::connect(&m_presentation, &WindowPresentation::changed, this, &TaskInspector::presentationChanged);
    QObject::connect(&m_ui, &WindowState::changed, this,
                     [this](WindowState::Fields fields) { windowStateChanged(quint32(fields.toInt())); });
    refresh();
}

TaskInspector::~TaskInspector()
{
    // The fields' focus signals must not reach a half-destroyed inspector; a draft still
    // pending is saved to the task it was typed for.
    m_closing = true;
    m_presentation.disconnect(this);
    m_ui.disconnect(this);
    saveDraft();
    if (m_titleFocused || m_notesFocused)
        m_ui.setInspectorFocused(false);
}

QWidget *TaskInspector::buildForm()
{
    auto *scroll = new QScrollArea(m_pages);
    scroll->setObjectName(QStringLiteral("inspectorForm"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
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
    m_title->setPalette(clear);
    title->focusChanged = [this](bool focused) { focusChanged(InspectorDraft::Field::title, focused); };
    QObject::connect(m_title, &QLineEdit::textEdited, this,
                     [this](const QString &text) { write(InspectorDraft::Field::title, text); });
    QObject::connect(m_title, &QLineEdit::returnPressed, this, &TaskInspector::finishEditing);
    task->addWidget(new FieldBox(m_title, QMargins(8, 6, 8, 6), card));

    m_notes = new InspectorNotes(card);
    m_notes->setFixedHeight(notesHeight);
    // A text editor expands by default, which would let the Task section take the form's spare
    // height (and the notes' box grow around the editor) when the In Progress box hides.
    m_notes->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QObject::connect(m_notes, &InspectorNotes::edited, this,
                     [this](const QString &text) { write(InspectorDraft::Field::note, text); });
    QObject::connect(m_notes, &InspectorNotes::focusChanged, this,
                     [this](bool focused) { focusChanged(InspectorDraft::Field::note, focused); });
    task->addWidget(new FieldBox(m_notes, QMargins(5, 5, 5, 5), card));

    m_completed = new QCheckBox(tr("Completed"), card);
    m_completed->setObjectName(QStringLiteral("inspectorCompleted"));
    QObject::connect(m_completed, &QCheckBox::clicked, this, [this] {
        const std::optional<TaskID> id = inspectedTask();
        finishEditing();
        if (id)
            m_store.toggle(*id);
        syncMarks();
    });
    task->addWidget(m_completed);

    m_inProgress = new QCheckBox(tr("In Progress"), card);
    m_inProgress->setObjectName(QStringLiteral("inspectorInProgress"));
    QObject::connect(m_inProgress, &QCheckBox::clicked, this, [this](bool checked) {
        const std::optional<TaskID> id = inspectedTask();
        finishEditing();
        if (id)
            m_store.setInProgress(*id, checked);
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
    layout->addStretch();

    scroll->setWidget(form);
    updateIcons();
    return scroll;
}

QWidget *TaskInspector::buildRelations(bool incoming)
{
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
    button->setMenu(menu);
    (incoming ? m_addPrerequisite : m_addDependent) = button;
    layout->addWidget(button, 0, Qt::AlignLeading);
    return card;
}

QSize TaskInspector::sizeHint() const
{
    return QSize(idealWidth, QWidget::sizeHint().height());
}

QSize TaskInspector::minimumSizeHint() const
{
    return QSize(columnMinimum, QWidget::minimumSizeHint().height());
}

std::optional<TaskID> TaskInspector::inspectedTask() const
{
    if (!m_task)
        return std::nullopt;
    return m_task->id;
}

// MARK: - Following the workspace and the window state

void TaskInspector::presentationChanged(const PresentationChange &change)
{
    if (m_stale)
        return;
    if (change.needsFullUpdate() || !change.graph) {
        if (change.needsFullUpdate())
            refreshWhenShown();
        return;
    }
    // Only this task, the tasks at the other end of its links and its own links matter.
    const GraphDiff &graph = *change.graph;
    const std::optional<TaskID> inspected = inspectedTask();
    const std::optional<TaskID> selected = m_ui.selection();
    bool relevant = false;
    auto concerns = [&](TaskID id) {
        return (inspected && id == *inspected) || (selected && id == *selected) || m_partners.contains(id);
    };
    for (const QList<TaskID> *ids : {&graph.changedTasks, &graph.addedTasks, &graph.removedTasks}) {
        for (TaskID id : *ids)
            relevant = relevant || concerns(id);
    }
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
    if (fields & WindowState::Field::progressEnabled)
        syncMarks();
    if (fields & WindowState::Field::inspector && !m_ui.inspector())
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
    m_stale = false;
    const Project &project = m_store.currentOrEmpty();
    m_projectID = project.id;
    m_fileURL = m_store.fileURL();
    const std::optional<TaskID> selected = m_ui.selection();
    const TaskItem *task = selected ? project.graph.task(*selected) : nullptr;
    if (!task) {
        m_task.reset();
        m_partners.clear();
        m_pages->setCurrentWidget(m_placeholder);
        syncFields();
        rebuildRows(true);
        rebuildRows(false);
        return;
    }
    m_task = *task;

    QList<Row> incoming;
    QList<Row> outgoing;
    QSet<TaskID> partners;
    for (const Dependency &link : project.graph.links) {
        const bool in = link.to == task->id;
        if (!in && link.from != task->id)
            continue;
        const TaskID partner = in ? link.from : link.to;
        partners.insert(partner);
        // A link to a task that does not exist gets no row.
        if (const TaskItem *other = project.graph.task(partner))
            (in ? incoming : outgoing).append(Row{link, partner, other->title, other->done});
    }
    m_partners = std::move(partners);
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
    m_title->setReadOnly(!hasFile);
    m_notes->setReadOnly(!hasFile);
    syncFields();
    syncMarks();
}

QString TaskInspector::storedText(InspectorDraft::Field field) const
{
    if (!m_task)
        return {};
    return field == InspectorDraft::Field::title ? m_task->title : m_task->note.value_or(QString());
}

QString TaskInspector::shownText(InspectorDraft::Field field) const
{
    if (m_draft && m_task && m_draft->taskID == m_task->id && m_draft->projectID == m_projectID &&
        m_draft->fileURL == m_fileURL && m_draft->field == field)
        return m_draft->text;
    return storedText(field);
}

void TaskInspector::syncFields()
{
    const QString title = shownText(InspectorDraft::Field::title);
    if (m_title->text() != title)
        m_title->setText(title);
    m_notes->setText(shownText(InspectorDraft::Field::note));
}

void TaskInspector::syncMarks()
{
    const bool done = m_task && m_task->done;
    m_completed->setChecked(done);
    m_inProgress->setChecked(m_task && m_task->inProgress.value_or(false) && !done);
    m_inProgress->setVisible(m_ui.progressEnabled());
}

void TaskInspector::rebuildRows(bool incoming)
{
    QVBoxLayout *layout = incoming ? m_incomingRows : m_outgoingRows;
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            // A row may be removed while its own button is being clicked.
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    QWidget *card = layout->parentWidget();
    for (const Row &row : incoming ? m_incoming : m_outgoing) {
        auto *line = new QWidget(card);
        line->setObjectName(QStringLiteral("inspectorRelation"));
        auto *rowLayout = new QHBoxLayout(line);
        rowLayout->setContentsMargins(0, 3, 0, 3);
        rowLayout->setSpacing(6);

        auto *symbol = new QLabel(line);
        symbol->setFixedSize(rowSymbolSize, rowHeight);
        symbol->setAlignment(Qt::AlignCenter);
        const QColor tint =
            row.done ? namedColor(NamedColor::green, palette()) : namedColor(NamedColor::secondary, palette());
        symbol->setPixmap(Symbols::icon(row.done ? u"checkmark.circle.fill" : u"circle", tint)
                              .pixmap(QSize(rowSymbolSize, rowSymbolSize), devicePixelRatioF()));
        symbol->setAccessibleName(row.done ? tr("Done") : QString());
        rowLayout->addWidget(symbol, 0, Qt::AlignTop);

        auto *title = new QLabel(row.title, line);
        title->setObjectName(QStringLiteral("inspectorRelationTitle"));
        title->setTextFormat(Qt::PlainText);
        title->setWordWrap(true);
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
        const Dependency link = row.link;
        QObject::connect(remove, &QToolButton::clicked, this, [this, link] { requestRemoval(link); });
        rowLayout->addWidget(remove, 0, Qt::AlignTop);
        layout->addWidget(line);
    }
}

void TaskInspector::updateIcons()
{
    for (QToolButton *button : {m_addPrerequisite, m_addDependent}) {
        if (button)
            button->setIcon(Symbols::icon(u"plus", namedColor(NamedColor::accent, palette())));
    }
}

void TaskInspector::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && m_pages) {
        updateIcons();
        rebuildRows(true);
        rebuildRows(false);
    }
}

// MARK: - Drafts

void TaskInspector::write(InspectorDraft::Field field, const QString &text)
{
    const bool stillShown = m_task && !m_fileURL.isEmpty() && m_store.currentOrEmpty().id == m_projectID &&
                            m_store.fileURL() == m_fileURL && m_ui.selection() == m_task->id;
    if (!stillShown) {
        // The change has no lasting effect: the field shows its value again.
        QTimer::singleShot(0, this, &TaskInspector::syncFields);
        return;
    }
    m_draft = InspectorDraft{m_projectID, m_fileURL, m_task->id, field, storedText(field), text};
}

void TaskInspector::saveDraft()
{
    if (!m_draft)
        return;
    const InspectorDraft draft = *m_draft;
    m_draft.reset();
    m_store.saveInspector(draft);
    // A dropped draft leaves the stored value to be shown.
    if (!m_closing)
        syncFields();
}

void TaskInspector::finishEditing()
{
    saveDraft();
    if (m_closing)
        return;
    if (m_title->hasFocus())
        m_title->clearFocus();
    if (m_notes->hasFocus())
        m_notes->clearFocus();
    m_titleFocused = false;
    m_notesFocused = false;
    m_ui.setInspectorFocused(false);
}

void TaskInspector::focusChanged(InspectorDraft::Field field, bool focused)
{
    if (m_closing)
        return;
    (field == InspectorDraft::Field::title ? m_titleFocused : m_notesFocused) = focused;
    if (!focused && m_draft && m_draft->field == field)
        saveDraft();
    m_ui.setInspectorFocused(m_titleFocused || m_notesFocused);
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

// MARK: - Title focus request

void TaskInspector::titleFocusRequested()
{
    // A newer request cancels the wait for an older one.
    m_focusWait.stop();
    if (!isVisible())
        return;
    const std::optional<TaskID> request = m_ui.titleFocusRequest();
    if (request && request == inspectedTask())
        m_focusWait.start();
}

void TaskInspector::focusTitleIfStillRequested()
{
    const std::optional<TaskID> request = m_ui.titleFocusRequest();
    if (!request || !isVisible() || !m_ui.inspector() || m_ui.selection() != request || request != inspectedTask())
        return;
    m_title->setFocus(Qt::OtherFocusReason);
    m_title->selectAll();
    m_ui.setTitleFocusRequest(std::nullopt);
}

// MARK: - Marks and relations

void TaskInspector::fillMenu(QMenu *menu, bool incoming)
{
    menu->clear();
    const std::optional<TaskID> inspected = inspectedTask();
    if (!inspected)
        return;
    const TaskID task = *inspected;
    QAction *create = menu->addAction(tr("New Task…"));
    QObject::connect(create, &QAction::triggered, this, [this, task, incoming] { newLinkedTask(task, incoming); });

    const QList<TaskRelationChoice> candidates =
        choices(incoming ? TaskRelation::prerequisite : TaskRelation::dependent, task, m_store.currentOrEmpty().graph);
    if (candidates.isEmpty())
        return;
    menu->addSeparator();
    const QFontMetrics metrics(menu->font());
    for (const TaskRelationChoice &choice : candidates) {
        const QString title =
            choice.wouldCycle ? tr("%1 (would create a loop)").arg(choice.task.title) : choice.task.title;
        QAction *entry = menu->addAction(menuText(title, metrics));
        entry->setEnabled(!choice.wouldCycle);
        const TaskID candidate = choice.task.id;
        QObject::connect(entry, &QAction::triggered, this,
                         [this, task, candidate, incoming] { connectCandidate(task, candidate, incoming); });
    }
}

void TaskInspector::newLinkedTask(TaskID task, bool incoming)
{
    finishEditing();
    const QUrl file = m_store.fileURL();
    if (file.isEmpty() || m_store.error())
        return;
    const NewTaskLink link{m_store.currentOrEmpty().id, file, task,
                           incoming ? TaskRelation::prerequisite : TaskRelation::dependent};
    m_ui.setEditor(Editor::newTask(std::nullopt, link));
}

void TaskInspector::connectCandidate(TaskID task, TaskID candidate, bool incoming)
{
    finishEditing();
    if (m_store.error())
        return;
    if (incoming)
        m_store.connect(candidate, task);
    else
        m_store.connect(task, candidate);
}

void TaskInspector::requestRemoval(const Dependency &link)
{
    finishEditing();
    LumoActions(m_store, m_ui, m_environment).requestDependencyRemoval(link);
}

} // namespace corvane
