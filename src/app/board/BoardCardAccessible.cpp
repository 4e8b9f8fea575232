/*
 * Exposes each card list to assistive technology as a list whose children are its cards, each card
 * having its completion checkbox as its one child. Card and checkbox interfaces keep only a
 * guarded pointer to the list and a task id. They look up their row through the list's model on
 * every call, so they turn invalid once the task leaves the model or the list is destroyed. Names,
 * states and rectangles are read live from the model and the list's geometry, and actions are
 * passed to the list's handlers. The factory that builds the list interface is installed once per
 * process.
 */
#include "app/board/BoardCardAccessible.h"

#include "app/board/BoardCardList.h"
#include "app/common/AccessibleRect.h"

#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QPointer>
#include <QWindow>

namespace corvane {

namespace {

class BoardCardAccessible;

// The completion checkbox of a card.
class CardCheckboxAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // Holds no row: row() resolves the id through the model on each call, so reordering the cards
    // never leaves this interface pointing at another task.
    CardCheckboxAccessible(BoardCardList *list, TaskID id) : m_list(list), m_id(id) {}

    bool isValid() const override { return row() >= 0; }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_list ? m_list->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override
    {
        const int r = row();
        // The parent is whatever card interface the list hands out for the same row.
        return r >= 0 ? m_list->accessibleCard(r) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text type) const override
    {
        const int r = row();
        if (type != QAccessible::Name || r < 0)
            return {};
        // Only the accessible name is given, as the task's title behind a translated prefix; every
        // other text type is empty, as is any text once the task is gone.
        return QCoreApplication::translate("corvane::BoardView", "Completed — %1")
            .arg(m_list->cardModel()->card(r).task.title);
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override { return m_list ? globalRect(m_list, m_list->checkboxRect(m_id)) : QRect(); }
    QAccessible::Role role() const override { return QAccessible::CheckBox; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        const int r = row();
        if (r < 0) {
            state.invalid = true;
            return state;
        }
        state.checkable = true;
        state.checked = m_list->cardModel()->card(r).task.done;
        return state;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }
    QStringList actionNames() const override { return {toggleAction()}; }
    void doAction(const QString &name) override
    {
        // Both the toggle and the generic press action flip completion, though only toggle is
        // advertised; nothing happens once the task is gone or when no toggle handler is set.
        if ((name == toggleAction() || name == pressAction()) && isValid() && m_list->handlers().toggle)
            m_list->handlers().toggle(m_id);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    // -1 when the list has been destroyed (the QPointer reads null) or the model no longer holds
    // the task.
    int row() const { return m_list ? m_list->cardModel()->rowOf(m_id) : -1; }

    QPointer<BoardCardList> m_list;
    TaskID m_id;
};

// One card, named with its task's title. Its default action selects the task.
class BoardCardAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    BoardCardAccessible(BoardCardList *list, TaskID id) : m_list(list), m_id(id) {}
    ~BoardCardAccessible() override
    {
        // The checkbox interface is registered in Qt's accessibility cache under m_checkbox, so it
        // is removed through that cache rather than deleted directly.
        if (m_checkbox)
            QAccessible::deleteAccessibleInterface(m_checkbox);
    }

    int row() const { return m_list ? m_list->cardModel()->rowOf(m_id) : -1; }
    bool isValid() const override { return row() >= 0; }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_list ? m_list->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override
    {
        return m_list ? QAccessible::queryAccessibleInterface(m_list.data()) : nullptr;
    }
    // One child, the checkbox, while the task is still shown; none after.
    int childCount() const override { return isValid() ? 1 : 0; }
    QAccessibleInterface *child(int index) const override
    {
        if (index != 0 || !isValid())
            return nullptr;
        // The checkbox interface is made on first request and kept for the card's lifetime, so
        // repeated queries return the same object.
        if (!m_checkbox)
            m_checkbox = QAccessible::registerAccessibleInterface(new CardCheckboxAccessible(m_list, m_id));
        return QAccessible::accessibleInterface(m_checkbox);
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // Before the checkbox has been requested its id is 0 and nothing matches.
        return m_checkbox && child == QAccessible::accessibleInterface(m_checkbox) ? 0 : -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        // Asking for child 0 builds the checkbox if needed; points outside it give null rather
        // than this card.
        QAccessibleInterface *checkbox = child(0);
        return checkbox && checkbox->rect().contains(x, y) ? checkbox : nullptr;
    }
    QString text(QAccessible::Text type) const override
    {
        const int r = row();
        if (type != QAccessible::Name || r < 0)
            return {};
        return m_list->cardModel()->card(r).task.title;
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override { return m_list ? globalRect(m_list, m_list->cardRect(m_id)) : QRect(); }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        state.selectable = true;
        state.selected = m_list->isSelected(m_id);
        return state;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pressAction(), editName(), deleteName()}; }
    // Each name runs its matching handler only when that handler is set; unknown names do nothing.
    void doAction(const QString &name) override
    {
        if (!isValid())
            return;
        const BoardCardList::Handlers &handlers = m_list->handlers();
        if (name == pressAction() && handlers.select)
            handlers.select(m_id);
        else if (name == editName() && handlers.edit)
            handlers.edit(m_id);
        else if (name == deleteName() && handlers.requestDeletion)
            handlers.requestDeletion(m_id);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

    static QString editName() { return QCoreApplication::translate("corvane::BoardView", "Edit"); }
    static QString deleteName() { return QCoreApplication::translate("corvane::BoardView", "Delete Task"); }

private:
    QPointer<BoardCardList> m_list;
    TaskID m_id;
    // Mutable because child(), a const method, creates the checkbox on demand; 0 means not created
    // yet.
    mutable QAccessible::Id m_checkbox = 0;
};

// The list: its children are the cards, not the scroll bars.
class BoardCardListAccessible : public QAccessibleWidget {
public:
    explicit BoardCardListAccessible(BoardCardList *list) : QAccessibleWidget(list, QAccessible::List) {}

    // The cast holds because the factory builds this interface only for widgets whose class name
    // is BoardCardList's.
    BoardCardList *list() const { return static_cast<BoardCardList *>(widget()); }
    int childCount() const override { return list()->cardModel()->rowCount(); }
    QAccessibleInterface *child(int index) const override { return list()->accessibleCard(index); }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // Only card interfaces of this type are recognised; their index is their current row, so
        // it follows reordering.
        const auto *card = dynamic_cast<const BoardCardAccessible *>(child);
        return card ? card->row() : -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        // The screen point is mapped into the viewport, where cardAt works; points in the margins
        // between cards find nothing.
        const std::optional<TaskID> id = list()->cardAt(list()->viewport()->mapFromGlobal(QPoint(x, y)));
        return id ? child(list()->cardModel()->rowOf(*id)) : nullptr;
    }
};

QAccessibleInterface *boardCardListFactory(const QString &className, QObject *object)
{
    // Returning null for any other object lets Qt try other factories or its own default
    // interface.
    if (className == QLatin1StringView(BoardCardList::staticMetaObject.className()) && object && object->isWidgetType())
        return new BoardCardListAccessible(static_cast<BoardCardList *>(object));
    return nullptr;
}

} // namespace

QAccessibleInterface *newBoardCardAccessible(BoardCardList *list, TaskID id)
{
    return new BoardCardAccessible(list, id);
}

void installBoardCardAccessibility()
{
    // A function-local static is initialised once, so the factory is installed a single time
    // however often this is called.
    static const bool installed = [] {
        QAccessible::installFactory(boardCardListFactory);
        return true;
    }();
    Q_UNUSED(installed)
}

} // namespace corvane
