#include "app/board/BoardView.h"

#include "app/board/BoardCards.h"
#include "app/board/BoardColumn.h"
#include "app/common/Symbols.h"
#include "commands/LumoActions.h"
#include "commands/WindowPresentation.h"
#include "workspace/Workspace.h"

#include <QDrag>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTextLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace corvane {

namespace {

// Board metrics, in device-independent pixels.
constexpr int boardMargin = 16;
constexpr int columnSpacing = 14;
// The hint.
constexpr int hintMaxWidth = 460;
constexpr int hintEdge = 24;
constexpr int hintPaddingX = 14;
constexpr int hintPaddingY = 9;
constexpr qreal hintRadius = 12;
constexpr int hintMaxLines = 2;
constexpr int hintSymbolSpacing = 6;
constexpr int hintShadow = 5;

QList<TaskStatus> boardStatuses(bool progressEnabled)
{
    QList<TaskStatus> statuses{TaskStatus::blocked, TaskStatus::ready};
    if (progressEnabled)
        statuses.append(TaskStatus::inProgress);
    statuses.append(TaskStatus::done);
    return statuses;
}

// Up to `maxLines` wrapped lines of the text, the last one elided when text is left over.
QStringList wrappedLines(const QString &text, const QFont &font, int width, int maxLines)
{
    QStringList lines;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (int number = 0; number < maxLines; ++number) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        const qsizetype end = line.textStart() + line.textLength();
        if (number == maxLines - 1 && end < text.size())
            lines.append(QFontMetrics(font).elidedText(text.mid(line.textStart()), Qt::ElideRight, width));
        else
            lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

} // namespace

// MARK: - Hint

BoardDragHint::BoardDragHint(QWidget *parent) : QWidget(parent), m_fade(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("boardDragHint"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    m_fade->setDuration(int(fadeDuration.count()));
    m_fade->setEasingCurve(QEasingCurve::OutCubic);
    m_fade->setStartValue(1.0);
    m_fade->setEndValue(0.0);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_opacity = value.toReal();
        update();
    });
    connect(m_fade, &QVariantAnimation::finished, this, [this] {
        hide();
        Q_EMIT hidden();
    });
    hide();
}

bool BoardDragHint::isFading() const
{
    return m_fade->state() == QAbstractAnimation::Running;
}

void BoardDragHint::showText(const QString &text)
{
    m_fade->stop();
    m_opacity = 1;
    m_text = text;
    setAccessibleName(text);
    if (parentWidget())
        place(parentWidget()->size());
    show();
    raise();
    update();
}

void BoardDragHint::fadeOut()
{
    if (isHidden() || isFading())
        return;
    m_fade->start();
}

void BoardDragHint::hideNow()
{
    const bool wasShown = !isHidden();
    m_fade->stop();
    hide();
    if (wasShown)
        Q_EMIT hidden();
}

QSize BoardDragHint::contentSize(int maxWidth)
{
    const QFontMetrics metrics(font());
    const int icon = metrics.height();
    const int textWidth = qMax(1, maxWidth - 2 * hintPaddingX - icon - hintSymbolSpacing);
    // Broken into lines here, once: the box is sized to them and paints them as they are.
    m_lines = wrappedLines(m_text, font(), textWidth, hintMaxLines);
    int widest = 0;
    for (const QString &line : std::as_const(m_lines))
        widest = qMax(widest, metrics.horizontalAdvance(line));
    const int height = qMax(icon, int(m_lines.size()) * metrics.lineSpacing());
    return QSize(2 * hintPaddingX + icon + hintSymbolSpacing + widest, 2 * hintPaddingY + height);
}

void BoardDragHint::place(const QSize &area)
{
    const int maxWidth = qMax(1, qMin(hintMaxWidth, area.width() - 2 * hintEdge));
    const QSize content = contentSize(maxWidth);
    // The widget leaves room for the shadow around the box.
    const QSize size = content + QSize(2 * hintShadow, 2 * hintShadow);
    setGeometry(QRect(QPoint((area.width() - content.width()) / 2 - hintShadow,
                             area.height() - hintEdge - content.height() - hintShadow),
                      size));
}

void BoardDragHint::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_opacity);
    const QRectF box = QRectF(rect()).adjusted(hintShadow, hintShadow, -hintShadow, -hintShadow);
    // A soft shadow, black at 12% in all, 2 pixels down.
    painter.setPen(Qt::NoPen);
    for (int step = hintShadow; step >= 1; --step) {
        painter.setBrush(QColor(0, 0, 0, int(255 * 0.12 / hintShadow)));
        painter.drawRoundedRect(box.adjusted(-step, -step + 2, step, step + 2), hintRadius + step, hintRadius + step);
    }
    // The translucent material: the window's colour, mostly opaque, with a fine edge.
    QColor material = palette().color(QPalette::Window);
    material.setAlphaF(0.92f);
    painter.setBrush(material);
    QColor edge = palette().color(QPalette::WindowText);
    edge.setAlphaF(0.1f);
    painter.setPen(QPen(edge, 1));
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), hintRadius, hintRadius);

    const QFontMetrics metrics(font());
    const int icon = metrics.height();
    const QRect content = box.toRect().adjusted(hintPaddingX, hintPaddingY, -hintPaddingX, -hintPaddingY);
    const int textWidth = qMax(1, content.width() - icon - hintSymbolSpacing);
    const QStringList &lines = m_lines;
    const int textHeight = int(lines.size()) * metrics.lineSpacing();
    const int top = content.top() + (content.height() - textHeight) / 2;
    const QRect iconRect(content.left(), top + (metrics.lineSpacing() - icon) / 2, icon, icon);
    Symbols::icon(u"lock", namedColor(NamedColor::orange, palette())).paint(&painter, iconRect);
    painter.setPen(palette().color(QPalette::WindowText));
    int y = top;
    for (const QString &line : lines) {
        painter.drawText(QRect(iconRect.right() + 1 + hintSymbolSpacing, y, textWidth, metrics.lineSpacing()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, line);
        y += metrics.lineSpacing();
    }
}

// MARK: - Board

BoardView::BoardView(Workspace &store, WindowState &ui, ActionEnvironment &environment,
                     WindowPresentation &presentation, QWidget *parent)
    : QWidget(parent), m_store(store), m_ui(ui), m_environment(environment), m_presentation(presentation)
{
    setObjectName(QStringLiteral("boardView"));
    setAccessibleName(tr("Board"));
    setFocusPolicy(Qt::StrongFocus);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("boardScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_row = new QWidget;
    m_row->setObjectName(QStringLiteral("boardColumns"));
    m_row->setAutoFillBackground(false);
    auto *row = new QHBoxLayout(m_row);
    row->setContentsMargins(boardMargin, boardMargin, boardMargin, boardMargin);
    row->setSpacing(columnSpacing);
    m_scroll->setWidget(m_row);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);

    m_hintView = new BoardDragHint(this);
    m_hintTimer.setSingleShot(true);
    m_hintTimer.setInterval(defaultHintDuration);
    connect(&m_hintTimer, &QTimer::timeout, this, &BoardView::hintTimedOut);

    m_progressEnabled = m_presentation.current().progressEnabled();
    m_shownSelection = m_ui.selection();
    buildColumns();
    refreshAll();

    connect(&m_presentation, &WindowPresentation::changed, this, &BoardView::presentationChanged);
    connect(&m_ui, &WindowState::changed, this, &BoardView::windowStateChanged);
}

BoardView::~BoardView()
{
    m_presentation.disconnect(this);
    m_ui.disconnect(this);
}

LumoActions BoardView::actions() const
{
    return LumoActions(m_store, m_ui, m_environment);
}

BoardColumn *BoardView::column(TaskStatus status) const
{
    for (BoardColumn *candidate : m_columns) {
        if (candidate->status() == status)
            return candidate;
    }
    return nullptr;
}

void BoardView::buildColumns()
{
    // Only In Progress comes and goes with tracking; the other columns stay, with their places.
    const QList<TaskStatus> statuses = boardStatuses(m_progressEnabled);
    for (BoardColumn *existing : std::exchange(m_columns, {})) {
        if (statuses.contains(existing->status()))
            m_columns.append(existing);
        else
            delete existing;
    }
    auto *row = static_cast<QHBoxLayout *>(m_row->layout());
    const auto selection = [this] { return m_ui.selection(); };
    QList<BoardColumn *> columns;
    for (TaskStatus status : statuses) {
        BoardColumn *column = nullptr;
        for (BoardColumn *existing : std::as_const(m_columns)) {
            if (existing->status() == status)
                column = existing;
        }
        if (column) {
            column->setProgressEnabled(m_progressEnabled);
        } else {
            column = new BoardColumn(this, status, m_progressEnabled, selection, m_row);
            row->insertWidget(int(columns.size()), column, 1);
        }
        BoardCardList::Handlers handlers{
            .select =
                [this](TaskID id) {
                    m_ui.setSelection(id);
                    setFocus(Qt::MouseFocusReason);
                },
            .toggle = [this](TaskID id) { m_store.toggle(id); },
            .edit = [this](TaskID id) { m_ui.edit(id); },
            .requestDeletion = [this](TaskID id) { actions().requestTaskDeletion(id); },
            .contextMenu = [this](TaskID id, const QPoint &position) { showTaskMenu(id, position); },
            .drag = nullptr,
        };
        if (m_progressEnabled)
            handlers.drag = [this](TaskID id, BoardCardList *source) { dragCard(id, source); };
        column->cardList()->setHandlers(std::move(handlers));
        columns.append(column);
    }
    m_columns = columns;
}

void BoardView::rebuildIndex()
{
    m_index = TaskIndex(m_graph.tasks);
    const size_t count = size_t(m_graph.tasks.size());
    m_prerequisites.assign(count, {});
    m_dependents.assign(count, {});
    for (const Dependency &link : std::as_const(m_graph.links)) {
        const qsizetype from = m_index.indexOf(link.from);
        const qsizetype to = m_index.indexOf(link.to);
        if (from >= 0 && to >= 0) {
            m_prerequisites[size_t(to)].push_back(from);
            m_dependents[size_t(from)].push_back(to);
        }
    }
}

QString BoardView::relationLine(const QString &title, std::vector<qsizetype> positions) const
{
    if (positions.empty())
        return {};
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    QString titles;
    for (qsizetype position : positions) {
        const TaskItem &task = m_graph.tasks[position];
        if (task.done)
            continue;
        if (!titles.isEmpty())
            titles += u", ";
        titles += task.title;
    }
    if (titles.isEmpty())
        return {};
    return title + u": " + titles;
}

BoardCard BoardView::makeCard(qsizetype position) const
{
    BoardCard card;
    card.task = m_graph.tasks[position];
    card.status = m_presentation.current().status(card.task);
    if (!card.task.done)
        card.waitingFor = relationLine(tr("Waiting for"), m_prerequisites[size_t(position)]);
    card.requiredBy = relationLine(tr("Required by"), m_dependents[size_t(position)]);
    return card;
}

void BoardView::refreshAll()
{
    const TaskPresentation &presentation = m_presentation.current();
    m_graph = presentation.graph();
    rebuildIndex();
    QHash<TaskStatus, QList<BoardCard>> cards;
    for (qsizetype i = 0; i < m_graph.tasks.size(); ++i) {
        const TaskItem &task = m_graph.tasks[i];
        // Only the first task with an id counts.
        if (m_index.indexOf(task.id) != i || !presentation.matches(task.id))
            continue;
        BoardCard card = makeCard(i);
        cards[card.status].append(std::move(card));
    }
    for (BoardColumn *column : std::as_const(m_columns)) {
        column->cardModel()->setCards(cards.value(column->status()));
        column->cardsChanged();
    }
    updateOutlines();
    updateHint();
}

void BoardView::placeCard(TaskID id)
{
    const qsizetype position = m_index.indexOf(id);
    if (position < 0)
        return;
    const BoardCard card = makeCard(position);
    BoardColumn *target = m_presentation.current().matches(id) ? column(card.status) : nullptr;
    for (BoardColumn *candidate : std::as_const(m_columns)) {
        const int row = candidate->cardModel()->rowOf(id);
        if (row < 0)
            continue;
        if (candidate == target) {
            candidate->cardModel()->replace(row, card);
            return;
        }
        candidate->cardModel()->remove(row);
        candidate->cardsChanged();
    }
    if (!target)
        return;
    // Cards keep the order of the task list.
    const QList<BoardCard> &shown = target->cardModel()->cards();
    const auto at = std::lower_bound(shown.cbegin(), shown.cend(), position, [this](const BoardCard &c, qsizetype p) {
        return m_index.indexOf(c.task.id) < p;
    });
    target->cardModel()->insert(int(at - shown.cbegin()), card);
    target->cardsChanged();
}

void BoardView::presentationChanged(const PresentationChange &change)
{
    if (change.documentChanged || change.progressChanged)
        clearDrag();
    if (change.progressChanged && m_presentation.current().progressEnabled() != m_progressEnabled) {
        m_progressEnabled = m_presentation.current().progressEnabled();
        buildColumns();
    }
    if (change.needsFullUpdate() || change.filterChanged) {
        refreshAll();
        return;
    }
    if (!change.graph || change.graph->isEmpty())
        return;
    const GraphDiff &diff = *change.graph;
    if (diff.tasksAddedOrRemoved() || diff.taskOrderChanged) {
        refreshAll();
        return;
    }
    // Only tasks changed in place, or links: redo the cards whose status or lines may differ.
    m_graph = m_presentation.current().graph();
    if (diff.linksChanged())
        rebuildIndex();
    QSet<TaskID> ids;
    for (TaskID id : diff.changedTasks) {
        ids.insert(id);
        // A title or a done mark shows in the neighbours' lines, a done mark in their status.
        const qsizetype position = m_index.indexOf(id);
        if (position < 0)
            continue;
        for (qsizetype neighbour : m_prerequisites[size_t(position)])
            ids.insert(m_graph.tasks[neighbour].id);
        for (qsizetype neighbour : m_dependents[size_t(position)])
            ids.insert(m_graph.tasks[neighbour].id);
    }
    for (const QList<Dependency> *links : {&diff.addedLinks, &diff.removedLinks}) {
        for (const Dependency &link : *links) {
            ids.insert(link.from);
            ids.insert(link.to);
        }
    }
    for (TaskID id : std::as_const(ids))
        placeCard(id);
    updateOutlines();
    updateHint();
}

void BoardView::windowStateChanged(WindowState::Fields fields)
{
    if (!(fields & WindowState::Field::selection))
        return;
    const std::optional<TaskID> previous = std::exchange(m_shownSelection, m_ui.selection());
    for (const std::optional<TaskID> &id : {previous, m_shownSelection}) {
        if (!id)
            continue;
        if (BoardCardList *list = listOf(*id))
            list->updateCard(*id);
    }
}

BoardCardList *BoardView::listOf(TaskID id) const
{
    for (BoardColumn *candidate : m_columns) {
        if (candidate->cardModel()->rowOf(id) >= 0)
            return candidate->cardList();
    }
    return nullptr;
}

// MARK: - Drag and drop

BoardDrop BoardView::dropFor(TaskStatus status)
{
    return BoardDrop(status, m_presentation.current().graph(), m_state,
                     [this](const BoardDrag &drag, TaskStatus to) { return actions().moveOnBoard(drag, to); });
}

std::unique_ptr<BoardDragData> BoardView::beginDrag(TaskID id)
{
    if (!m_progressEnabled)
        return nullptr;
    const TaskItem *task = m_presentation.current().graph().task(id);
    if (!task)
        return nullptr;
    const BoardDrag drag{m_store.currentOrEmpty().id, m_presentation.fileURL(), *task, QUuid::createUuid()};
    m_state.drag = drag;
    m_state.hovered.reset();
    m_hint = Hint{QUuid::createUuid(), id};
    // Each new hint restarts the wait.
    m_timedHint = m_hint->id;
    m_hintTimer.start();
    updateOutlines();
    updateHint();
    Q_EMIT dragStateChanged();
    return std::make_unique<BoardDragData>(drag);
}

void BoardView::dragCard(TaskID id, BoardCardList *source)
{
    std::unique_ptr<BoardDragData> item = beginDrag(id);
    if (!item)
        return;
    auto *drag = new QDrag(source);
    drag->setMimeData(item.release());
    const int row = source->cardModel()->rowOf(id);
    if (row >= 0) {
        const QModelIndex index = source->cardModel()->index(row);
        const QPixmap picture = source->cardDelegate()->cardPixmap(index, devicePixelRatioF());
        if (!picture.isNull()) {
            drag->setPixmap(picture);
            const QPoint card = source->cardRect(id).topLeft();
            drag->setHotSpot(source->viewport()->mapFromGlobal(QCursor::pos()) - card);
        }
    }
    // The move, if any, runs from the drop's completion; nothing is removed when the drag ends.
    drag->exec(Qt::MoveAction, Qt::MoveAction);
}

bool BoardView::dragEntered(BoardColumn *target, const QMimeData *item)
{
    BoardDrop drop = dropFor(target->status());
    if (!m_progressEnabled || !drop.validate(item))
        return false;
    drop.entered();
    updateOutlines();
    Q_EMIT dragStateChanged();
    return true;
}

Qt::DropAction BoardView::dragMoved(BoardColumn *target)
{
    return dropFor(target->status()).updated();
}

void BoardView::dragLeft(BoardColumn *target)
{
    dropFor(target->status()).exited();
    updateOutlines();
    Q_EMIT dragStateChanged();
}

bool BoardView::dropped(BoardColumn *target, const QMimeData *item)
{
    const TaskStatus destination = target->status();
    const bool taken = dropFor(destination).perform(item, [this, destination](const QByteArray &bytes) {
        // The bytes may arrive on another thread with other platforms' drops: the move is made on
        // this one, once the event that brought them is done.
        QMetaObject::invokeMethod(
            this, [this, destination, bytes] { completeDrop(destination, bytes); }, Qt::QueuedConnection);
    });
    updateOutlines();
    Q_EMIT dragStateChanged();
    return taken;
}

void BoardView::completeDrop(TaskStatus destination, const QByteArray &bytes)
{
    dropFor(destination).complete(bytes);
    updateOutlines();
    Q_EMIT dragStateChanged();
}

void BoardView::clearDrag()
{
    const bool hadState = m_state.drag || m_state.hovered || m_hint || !m_hintView->isHidden();
    m_state = {};
    m_hint.reset();
    m_hintTimer.stop();
    m_hintView->hideNow();
    updateOutlines();
    if (hadState)
        Q_EMIT dragStateChanged();
}

void BoardView::updateOutlines()
{
    for (BoardColumn *candidate : std::as_const(m_columns))
        candidate->setOutlined(m_progressEnabled && m_state.drag && m_state.hovered == candidate->status() &&
                               dropFor(candidate->status()).outlined());
}

void BoardView::updateHint()
{
    const std::optional<QString> text =
        m_hint ? m_presentation.current().boardDragHint(m_hint->taskID) : std::optional<QString>();
    if (text)
        m_hintView->showText(*text);
    else if (!m_hintView->isFading())
        m_hintView->hideNow();
}

void BoardView::hintTimedOut()
{
    if (!m_hint || m_hint->id != m_timedHint)
        return;
    m_hint.reset();
    m_hintView->fadeOut();
    Q_EMIT dragStateChanged();
}

// MARK: - Menu and keys

QMenu *BoardView::taskMenu(TaskID id, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("taskMenu"));
    QAction *edit = menu->addAction(Symbols::icon(u"pencil", palette()), tr("Edit…"));
    edit->setObjectName(QStringLiteral("editTaskAction"));
    connect(edit, &QAction::triggered, this, [this, id] { m_ui.edit(id); });
    const TaskPresentation &presentation = m_presentation.current();
    const TaskItem *task = presentation.graph().task(id);
    if (m_progressEnabled && task) {
        for (TaskStatus status : boardStatuses(true)) {
            if (!presentation.graph().canMove(*task, status))
                continue;
            const StatusStyle style = statusStyle(status);
            QAction *move = menu->addAction(Symbols::icon(style.symbol, namedColor(style.color, palette())),
                                            tr("Move to %1").arg(title(status)));
            move->setObjectName(QStringLiteral("moveTo") + text(status).remove(u' '));
            // The task as listed now; the workspace refuses the move if it changed meanwhile.
            connect(move, &QAction::triggered, this, [this, listed = *task, status] {
                const BoardDrag drag{m_store.currentOrEmpty().id, m_presentation.fileURL(), listed,
                                     QUuid::createUuid()};
                actions().moveOnBoard(drag, status);
            });
        }
    }
    menu->addSeparator();
    QAction *remove =
        menu->addAction(Symbols::icon(u"trash", namedColor(NamedColor::red, palette())), tr("Delete Task…"));
    remove->setObjectName(QStringLiteral("deleteTaskAction"));
    connect(remove, &QAction::triggered, this, [this, id] { actions().requestTaskDeletion(id); });
    return menu;
}

void BoardView::showTaskMenu(TaskID id, const QPoint &globalPosition)
{
    std::unique_ptr<QMenu> menu(taskMenu(id, nullptr));
    menu->exec(globalPosition);
}

void BoardView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        constexpr Qt::KeyboardModifiers held =
            Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier;
        LumoActions executor = actions();
        if (!(event->modifiers() & held) && executor.canUseTaskKeyboard() &&
            executor.isEnabled(LumoCommand::editTask)) {
            executor.run(LumoCommand::editTask);
            event->accept();
            return;
        }
        event->ignore();
        return;
    }
    QWidget::keyPressEvent(event);
}

void BoardView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (!m_hintView->isHidden())
        m_hintView->place(size());
}

void BoardView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Taken off the window (not a minimised window): nothing of a drag survives.
    if (!event->spontaneous())
        clearDrag();
}

} // namespace corvane
