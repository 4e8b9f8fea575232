#include "app/palette/PalettePanel.h"

#include "app/common/Symbols.h"
#include "app/palette/PaletteCell.h"
#include "app/palette/PaletteModel.h"
#include "app/palette/WindowCompositing.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QVBoxLayout>
#include <QWindow>

namespace corvane {

namespace {

// A sheet or another modal dialog is up over the window (or anywhere in the application).
bool hasSheet(const QWidget &window)
{
    if (QApplication::activeModalWidget())
        return true;
    const QList<QDialog *> dialogs = window.findChildren<QDialog *>();
    return std::any_of(dialogs.cbegin(), dialogs.cend(), [](const QDialog *dialog) {
        return dialog->isVisible() && dialog->windowModality() != Qt::NonModal;
    });
}

// Reports a press on any widget outside the panel.
class OutsideClicks : public QObject {
public:
    OutsideClicks(QWidget *panel, std::function<void()> pressed)
        : QObject(panel), m_panel(panel), m_pressed(std::move(pressed))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A popup (the search field's context menu) takes its own presses.
        if ((event->type() == QEvent::MouseButtonPress || event->type() == QEvent::TouchBegin) &&
            !QApplication::activePopupWidget()) {
            const auto *target = qobject_cast<const QWidget *>(watched);
            if (target && target->window() != m_panel)
                m_pressed();
        }
        return false;
    }

private:
    QWidget *m_panel;
    std::function<void()> m_pressed;
};

QPainterPath outline(const QRectF &rect)
{
    QPainterPath path;
    path.addRoundedRect(rect, PalettePanel::cornerRadius, PalettePanel::cornerRadius);
    return path;
}

} // namespace

PalettePanel::PalettePanel(QSettings &defaults, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint), m_defaults(defaults)
{
    setObjectName(QStringLiteral("palette"));
    setWindowTitle(tr("Command Palette"));
    setAccessibleName(tr("Command Palette"));
    setFixedSize(panelWidth, panelHeight);
    // The surface format is fixed when the window is created, so this is decided once.
    m_translucent = windowsCanBeTranslucent();
    m_composited = m_translucent;
    setAttribute(Qt::WA_TranslucentBackground, m_translucent);
    m_outsideClicks = new OutsideClicks(this, [this] { dismiss(false); });

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("palette.search"));
    m_search->setPlaceholderText(tr("Search commands"));
    m_search->setAccessibleName(tr("Search commands"));
    // A clear button of its own that is there only while there is text to clear (the built-in
    // one stays in place, faded out, and still shows where fading is off).
    m_clear = new QAction(tr("Clear Search"), m_search);
    m_clear->setObjectName(QStringLiteral("palette.clearSearch"));
    m_clear->setVisible(false);
    m_search->addAction(m_clear, QLineEdit::TrailingPosition);
    connect(m_clear, &QAction::triggered, m_search, &QLineEdit::clear);
    connect(m_search, &QLineEdit::textChanged, m_clear,
            [this](const QString &text) { m_clear->setVisible(!text.isEmpty()); });
    m_search->setFrame(true);
    applyFonts();
    m_search->setMinimumHeight(32);
    m_search->installEventFilter(this);
    connect(m_search, &QLineEdit::textChanged, this, &PalettePanel::filter);

    m_model = new PaletteModel(this);
    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("palette.list"));
    m_list->setAccessibleName(tr("Commands"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new PaletteCell(m_list));
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Typing stays in the search field; the list only shows and takes clicks.
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setAutoFillBackground(false);
    m_list->viewport()->setAutoFillBackground(false);
    connect(m_list, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) { runRow(index.row()); });

    m_empty = new QLabel(tr("No Matching Commands"), this);
    m_empty->setObjectName(QStringLiteral("palette.empty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_empty->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 12, 0, 6);
    layout->setSpacing(8);
    auto *searchRow = new QVBoxLayout;
    searchRow->setContentsMargins(12, 0, 12, 0);
    searchRow->addWidget(m_search);
    layout->addLayout(searchRow);
    // The label lies over the list, centred.
    auto *listArea = new QGridLayout;
    listArea->setContentsMargins(0, 0, 0, 0);
    listArea->addWidget(m_list, 0, 0);
    listArea->addWidget(m_empty, 0, 0, Qt::AlignCenter);
    layout->addLayout(listArea, 1);

    applyColors();
    updateShape();
}

PalettePanel::~PalettePanel()
{
    if (m_parent)
        m_parent->removeEventFilter(this);
}

const QList<PaletteRow> &PalettePanel::rows() const
{
    return m_model->rows();
}

int PalettePanel::selectedRow() const
{
    const QModelIndexList selected = m_list->selectionModel()->selectedRows();
    return selected.isEmpty() ? -1 : selected.first().row();
}

QRect PalettePanel::placement(const QRect &window, const QRect &screenArea)
{
    const int x = window.x() + (window.width() - panelWidth) / 2;
    const int offset = window.height() > panelHeight ? qMin((window.height() - panelHeight) / 2, maximumTopOffset) : 0;
    QRect frame(x, window.y() + offset, panelWidth, panelHeight);
    if (screenArea.isValid()) {
        // Inside the screen; a screen smaller than the panel keeps its top left corner.
        frame.moveLeft(qMax(screenArea.left(), qMin(frame.left(), screenArea.right() - panelWidth + 1)));
        frame.moveTop(qMax(screenArea.top(), qMin(frame.top(), screenArea.bottom() - panelHeight + 1)));
    }
    return frame;
}

void PalettePanel::showOver(QWidget *over, const QList<PaletteItem> &items, std::function<void(LumoCommand)> run)
{
    QWidget *window = over ? over->window() : nullptr;
    if (!window || window == this || !window->isVisible() || hasSheet(*window))
        return;
    dismiss(false);

    m_parent = window;
    m_items = items;
    m_run = std::move(run);
    m_recent = CommandSearch::recents(m_defaults);
    m_composing = false;
    m_activated = false;
    {
        const QSignalBlocker quiet(m_search);
        m_search->clear();
    }
    // Quietly cleared: the clear button is told apart.
    m_clear->setVisible(false);

    const QScreen *screen = window->screen();
    setGeometry(placement(window->frameGeometry(), screen ? screen->availableGeometry() : QRect()));
    window->installEventFilter(this);
    // A click anywhere else closes it, even where the window system kept the focus elsewhere.
    qApp->installEventFilter(m_outsideClicks);
    // Stacked above the window it was called over, even when another window owns it.
    create();
    if (QWindow *handle = windowHandle())
        handle->setTransientParent(window->windowHandle());
    m_composited = m_translucent && windowsCanBeTranslucent();
    updateShape();

    filter();
    show();
    activateWindow();
    m_search->setFocus(Qt::PopupFocusReason);
}

void PalettePanel::dismiss(bool returnFocus)
{
    if (!m_run)
        return;
    m_run = nullptr;
    const QPointer<QWidget> parent = std::exchange(m_parent, nullptr);
    const bool giveBack =
        returnFocus && isActiveWindow() && QGuiApplication::applicationState() == Qt::ApplicationActive;
    if (parent)
        parent->removeEventFilter(this);
    qApp->removeEventFilter(m_outsideClicks);
    hide();
    if (giveBack && parent && parent->isVisible() && !parent->isMinimized())
        parent->activateWindow();
}

void PalettePanel::filter()
{
    m_model->setRows(CommandSearch::rows(m_items, m_search->text(), m_recent));
    m_list->selectionModel()->clear();
    m_empty->setVisible(m_model->rows().isEmpty());
    moveSelection(+1);
    if (!m_model->rows().isEmpty())
        m_list->scrollToTop();
}

void PalettePanel::moveSelection(int step)
{
    const int count = static_cast<int>(m_model->rows().size());
    for (int row = selectedRow() + step; row >= 0 && row < count; row += step) {
        if (m_model->enabledItem(row)) {
            select(row);
            return;
        }
    }
    // Nothing further up: show the header above the first item.
    if (step < 0 && count > 0)
        m_list->scrollToTop();
}

void PalettePanel::select(int row)
{
    const QModelIndex index = m_model->index(row);
    m_list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    m_list->scrollTo(index);
}

void PalettePanel::runRow(int row)
{
    const PaletteItem *item = m_model->enabledItem(row);
    if (!item || !m_run)
        return;
    const LumoCommand command = item->command;
    // Closing clears the handler, so the executor no longer sees an open palette and accepts the command.
    const std::function<void(LumoCommand)> run = m_run;
    dismiss(true);
    CommandSearch::record(command, m_defaults);
    run(command);
}

bool PalettePanel::handleSearchKey(const QKeyEvent &event)
{
    // Keys with modifiers are the field's (selection, editing) and typing an input method
    // composes is the input method's: Return then confirms the composition.
    if ((event.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || m_composing)
        return false;
    switch (event.key()) {
    case Qt::Key_Escape:
        dismiss(true);
        return true;
    case Qt::Key_Up:
        moveSelection(-1);
        return true;
    case Qt::Key_Down:
        moveSelection(+1);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        runRow(selectedRow());
        return true;
    default:
        return false;
    }
}

bool PalettePanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_search) {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
            // Claimed for the field, so no shortcut of the window behind runs while the palette is open.
            if (m_run)
                event->accept();
            break;
        case QEvent::KeyPress:
            if (m_run && handleSearchKey(static_cast<const QKeyEvent &>(*event)))
                return true;
            break;
        case QEvent::InputMethod:
            m_composing = !static_cast<const QInputMethodEvent *>(event)->preeditString().isEmpty();
            break;
        default:
            break;
        }
    } else if (watched == m_parent && (event->type() == QEvent::Close || event->type() == QEvent::Hide)) {
        dismiss(false);
    }
    return QWidget::eventFilter(watched, event);
}

bool PalettePanel::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Whatever child has the focus, shortcuts stay inside the open palette.
        if (m_run)
            event->accept();
        break;
    case QEvent::WindowActivate:
        m_activated = hasPendingRun();
        break;
    case QEvent::WindowDeactivate:
        // Clicking elsewhere or switching applications closes it; the focus stays where it went.
        if (m_activated)
            dismiss(false);
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void PalettePanel::hideEvent(QHideEvent *event)
{
    // Hidden from outside (the window system, the parent): the showing is over.
    dismiss(false);
    QWidget::hideEvent(event);
}

void PalettePanel::mousePressEvent(QMouseEvent *event)
{
    // The background moves the panel, as a title bar would.
    if (event->button() == Qt::LeftButton && windowHandle() && windowHandle()->startSystemMove()) {
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void PalettePanel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        applyColors();
    else if (event->type() == QEvent::FontChange)
        applyFonts();
    QWidget::changeEvent(event);
}

void PalettePanel::applyColors()
{
    QPalette secondary = m_empty->palette();
    secondary.setColor(QPalette::WindowText, namedColor(NamedColor::secondary, palette()));
    m_empty->setPalette(secondary);
    // The list draws on the panel's own background.
    QPalette clear = m_list->palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    m_list->setPalette(clear);
    // A slim scroller without arrows, so the rounded corner does not cut into it.
    QColor handle = palette().color(QPalette::Active, QPalette::WindowText);
    handle.setAlphaF(0.28f);
    m_list->verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { background: transparent; width: 12px; margin: 2px 0; }"
                       "QScrollBar::handle:vertical { background: %1; border-radius: 3px; min-height: 28px;"
                       " margin: 0 3px; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
            .arg(handle.name(QColor::HexArgb)));
    const QIcon searchIcon = Symbols::icon(u"magnifyingglass", namedColor(NamedColor::secondary, palette()));
    QAction *searchAction = m_search->findChild<QAction *>(QStringLiteral("palette.searchIcon"));
    if (!searchAction) {
        searchAction = m_search->addAction(searchIcon, QLineEdit::LeadingPosition);
        searchAction->setObjectName(QStringLiteral("palette.searchIcon"));
    }
    searchAction->setIcon(searchIcon);
    m_clear->setIcon(Symbols::icon(u"xmark.circle", namedColor(NamedColor::secondary, palette())));
    update();
}

void PalettePanel::applyFonts()
{
    // A large search field, as the palette's main control.
    QFont large = font();
    if (large.pointSizeF() > 0)
        large.setPointSizeF(large.pointSizeF() * 15.0 / 13.0);
    m_search->setFont(large);
}

void PalettePanel::updateShape()
{
    // Without a compositor the X server cuts the corners instead of leaving them clear. Other
    // window systems without one (framebuffer, offscreen) have no shaped windows.
    if (isTranslucent() || QGuiApplication::platformName() != u"xcb")
        clearMask();
    else
        setMask(QRegion(outline(QRectF(rect())).toFillPolygon().toPolygon()));
}

void PalettePanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette &colors = palette();
    const bool dark = isDark(colors);
    // A shade lighter than the window in light and dark palettes alike, as a popover is.
    const QColor window = colors.color(QPalette::Active, QPalette::Window);
    const QColor base = colors.color(QPalette::Active, QPalette::Base);
    QColor fill =
        QColor::fromRgbF(window.redF() * 0.4f + base.redF() * 0.6f, window.greenF() * 0.4f + base.greenF() * 0.6f,
                         window.blueF() * 0.4f + base.blueF() * 0.6f);
    if (isTranslucent()) {
        // A little of what lies below shows through, like a popover.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect(), Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        fill.setAlphaF(0.94f);
    } else {
        painter.fillRect(rect(), fill);
    }
    QColor border = dark ? QColor(255, 255, 255) : QColor(0, 0, 0);
    border.setAlphaF(dark ? 0.16f : 0.14f);
    painter.setPen(QPen(border, 1));
    painter.setBrush(fill);
    painter.drawPath(outline(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5)));
}

} // namespace corvane
