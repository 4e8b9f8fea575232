/*
 * Shows the quick-add box and the list-order picker and keeps both in step with the window state.
 * The field's text and the picker's choice are written to the window state as the user acts.
 * refresh copies the state back in when the window state announces a change, and m_updating stops
 * that copy from being echoed back. Return in the field, or the Add Task button, runs add, which
 * hands the draft to the quick-add action. The window state is held through a QPointer, so each
 * use first checks that it still exists.
 */
#include "app/list/TaskListBar.h"

#include "app/common/FieldBox.h"
#include "app/common/Symbols.h"
#include "commands/LumoActions.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolButton>

#include <algorithm>

namespace corvane {

namespace {

// A popup entry with room around its text, as a menu entry has.
class OrderEntryDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Twelve pixels wider and eight taller than the style's measure: a 100 × 20 entry is laid
        // out as 112 × 28.
        return QStyledItemDelegate::sizeHint(option, index) + QSize(12, 8);
    }
};

constexpr int boxHeight = 32;
constexpr qreal boxRadius = 9;
constexpr int symbolSize = 14;

// A symbol in the secondary colour, redrawn with the current palette.
class SymbolView : public QWidget {
public:
    // Only the pointer to the name is kept and read again at each paint, so the name must outlive
    // the view.
    SymbolView(const char16_t *name, QWidget *parent) : QWidget(parent), m_name(name)
    {
        setFixedSize(symbolSize, symbolSize);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The icon is made at paint time from the current palette's secondary colour, so a palette
        // change shows on the next repaint.
        Symbols::icon(m_name, namedColor(NamedColor::secondary, palette())).paint(&painter, rect());
    }

private:
    const char16_t *m_name;
};

} // namespace

TaskListBar::TaskListBar(Workspace &workspace, WindowState &windowState, ActionEnvironment &environment,
                         QWidget *parent)
    : QWidget(parent), m_workspace(workspace), m_windowState(&windowState), m_environment(environment)
{
    setObjectName(QStringLiteral("quickAddBar"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);

    auto *box = new FieldBox(boxRadius, this);
    box->setObjectName(QStringLiteral("quickAddBox"));
    box->setFixedHeight(boxHeight);
    m_box = box;
    auto *boxLayout = new QHBoxLayout(box);
    boxLayout->setContentsMargins(10, 0, 10, 0);
    boxLayout->setSpacing(8);
    auto *plus = new SymbolView(u"plus", box);
    plus->setObjectName(QStringLiteral("quickAddSymbol"));
    boxLayout->addWidget(plus);

    m_field = new QLineEdit(box);
    m_field->setObjectName(QStringLiteral("quickAddField"));
    m_field->setFrame(false);
    m_field->setPlaceholderText(tr("New Task…"));
    m_field->setAccessibleName(tr("Quick Add"));
    // A transparent base lets the box's own background show through the frameless field.
    QPalette fieldPalette = m_field->palette();
    fieldPalette.setBrush(QPalette::Base, Qt::transparent);
    m_field->setPalette(fieldPalette);
    // The field starts with the window's pending draft, set before textChanged is connected so
    // this first fill is not written back.
    m_field->setText(windowState.quickDraft());
    m_field->installEventFilter(this);
    box->setField(m_field);
    boxLayout->addWidget(m_field, 1);

    auto *addButton = new QToolButton(box);
    addButton->setObjectName(QStringLiteral("addTaskButton"));
    addButton->setAutoRaise(true);
    addButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    addButton->setText(tr("Add Task"));
    addButton->setAccessibleName(tr("Add Task"));
    addButton->setToolTip(tr("Add Task (Return)"));
    addButton->setFocusPolicy(Qt::NoFocus);
    addButton->setCursor(Qt::ArrowCursor);
    addButton->setIconSize(QSize(symbolSize, symbolSize));
    m_addButton = addButton;
    boxLayout->addWidget(addButton);

    m_orderPicker = new QComboBox(this);
    m_orderPicker->setObjectName(QStringLiteral("listOrderPicker"));
    m_orderPicker->setAccessibleName(tr("List Order"));
    m_orderPicker->setToolTip(tr("List Order"));
    m_orderPicker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_orderPicker->setFocusPolicy(Qt::TabFocus);
    // The style's menu-like entries measure themselves narrower than they draw and cut "By
    // Dependencies"; plain entries measure what they draw, so the popup can be sized to them.
    m_orderPicker->setItemDelegate(new OrderEntryDelegate(m_orderPicker));
    // Each entry stores its order as an int, and the entries follow the order of
    // allTaskListOrders, so a picker index is also an index into that list.
    for (TaskListOrder order : allTaskListOrders)
        m_orderPicker->addItem(title(order), QVariant::fromValue(int(order)));

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 10, 16, 10);
    layout->setSpacing(12);
    layout->addWidget(box, 1, Qt::AlignVCenter);
    layout->addWidget(m_orderPicker, 0, Qt::AlignVCenter);

    updateIcons();
    refresh(WindowState::Field::quickDraft | WindowState::Field::listOrder);

    connect(m_field, &QLineEdit::textChanged, this, [this](const QString &text) {
        // m_updating is set while refresh writes the field, so only the user's own typing changes
        // the draft.
        if (!m_updating && m_windowState)
            m_windowState->setQuickDraft(text);
    });
    connect(addButton, &QToolButton::clicked, this, &TaskListBar::add);
    // activated fires only on the user's choice, not on refresh's setCurrentIndex, so the order is
    // written back only when it is picked.
    connect(m_orderPicker, &QComboBox::activated, this, [this](int index) {
        if (m_windowState && index >= 0 && index < int(allTaskListOrders.size()))
            m_windowState->setListOrder(allTaskListOrders[size_t(index)]);
    });
    connect(&windowState, &WindowState::changed, this, &TaskListBar::refresh);
}

TaskListBar::~TaskListBar()
{
    // The filter is removed before the field goes, and the quick-add focus flag is cleared so the
    // window state does not keep it once the bar is gone.
    m_field->removeEventFilter(this);
    if (m_windowState)
        m_windowState->setQuickAddFocused(false);
}

void TaskListBar::refresh(WindowState::Fields fields)
{
    if (!m_windowState)
        return;
    m_updating = true;
    if (fields & WindowState::Field::quickDraft) {
        // The text is set only when it differs, so the draft echoing the user's own typing does
        // not reset the field's cursor or typing history.
        if (m_field->text() != m_windowState->quickDraft())
            m_field->setText(m_windowState->quickDraft());
        // Add Task is enabled only for a draft with something besides white space: "  " disables
        // it and " a " enables it.
        m_addButton->setEnabled(!m_windowState->quickDraft().trimmed().isEmpty());
    }
    if (fields & WindowState::Field::listOrder) {
        const auto found = std::find(allTaskListOrders.cbegin(), allTaskListOrders.cend(), m_windowState->listOrder());
        m_orderPicker->setCurrentIndex(int(found - allTaskListOrders.cbegin()));
    }
    m_updating = false;
}

void TaskListBar::updateIcons()
{
    // Returns while either widget does not exist yet.
    if (!m_addButton || !m_orderPicker)
        return;
    m_addButton->setIcon(Symbols::icon(u"return", palette()));
    const QIcon orderIcon = Symbols::icon(u"arrow.up.arrow.down", palette());
    for (int i = 0; i < m_orderPicker->count(); ++i)
        m_orderPicker->setItemIcon(i, orderIcon);
    // The popup takes the picker's width unless told otherwise, and would cut the longest entry.
    QAbstractItemView *popup = m_orderPicker->view();
    popup->setTextElideMode(Qt::ElideNone);
    popup->setIconSize(m_orderPicker->iconSize());
    // Example: a widest entry of 150 pixels and a frame of 1 pixel give a popup at least 160
    // pixels wide.
    popup->setMinimumWidth(popup->sizeHintForColumn(0) + 2 * popup->frameWidth() + 8);
}

void TaskListBar::add()
{
    if (!m_windowState)
        return;
    LumoActions actions(m_workspace, *m_windowState, m_environment);
    // The draft is cleared only when quickAdd reports success, so a rejected draft stays for
    // editing; the clearing goes through the window state, and refresh copies it into the field.
    if (actions.quickAdd(m_windowState->quickDraft()))
        m_windowState->setQuickDraft(QString());
    m_field->setFocus(Qt::OtherFocusReason);
}

bool TaskListBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_field)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Return with Control, Alt or Meta passes through unhandled for the field and the
            // window to act on; a plain or shifted Return adds the draft and is consumed.
            if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
                return false;
            add();
            return true;
        }
        // Escape with no modifier only takes the focus from the field.
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            m_field->clearFocus();
            return true;
        }
        break;
    }
    case QEvent::FocusIn:
        if (m_windowState)
            m_windowState->setQuickAddFocused(true);
        m_box->update();
        break;
    case QEvent::FocusOut: {
        // Focus that leaves with the window or for a pop-up comes back to the field.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (m_windowState && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            m_windowState->setQuickAddFocused(false);
        m_box->update();
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void TaskListBar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first show may take the focus, and only while nothing is selected.
    if (m_shown)
        return;
    m_shown = true;
    if (m_windowState && !m_windowState->selection())
        m_field->setFocus(Qt::OtherFocusReason);
}

void TaskListBar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The icons are drawn from the palette, so they are rebuilt on palette and style changes.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        updateIcons();
}

} // namespace corvane
