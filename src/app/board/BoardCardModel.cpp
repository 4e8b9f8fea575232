/*
 * Keeps one column's cards in a list, with a hash from task ID to row beside it, and reports
 * changes through the standard list-model signals. setCards either updates cards in place when the
 * task IDs match row for row, or resets the whole model. replace, insert and remove each edit a
 * single row and keep the hash in step. data gives the title for display and accessibility, and
 * the task ID under its own role.
 */
#include "app/board/BoardCardModel.h"

namespace corvane {

BoardCardModel::BoardCardModel(QObject *parent) : QAbstractListModel(parent) {}

void BoardCardModel::setCards(QList<BoardCard> cards)
{
    // The counts must match before IDs are compared pair by pair. Any difference in count or order
    // falls through to a full reset.
    bool sameTasks = cards.size() == m_cards.size();
    for (qsizetype i = 0; sameTasks && i < cards.size(); ++i)
        sameTasks = cards[i].task.id == m_cards[i].task.id;
    if (sameTasks) {
        // The same cards in the same order: report the changed ones, keep the view's place.
        for (qsizetype i = 0; i < cards.size(); ++i) {
            if (cards[i] == m_cards[i])
                continue;
            m_cards[i] = cards[i];
            Q_EMIT dataChanged(index(int(i)), index(int(i)));
        }
        return;
    }
    beginResetModel();
    m_cards = std::move(cards);
    m_rows.clear();
    reindexFrom(0);
    endResetModel();
}

void BoardCardModel::reindexFrom(int row)
{
    // Rows before the start row don't move on an insert or removal there, so rewriting the entries
    // from this row to the end is enough to keep rowOf right.
    for (qsizetype i = row; i < m_cards.size(); ++i)
        m_rows.insert(m_cards[i].task.id, int(i));
}

void BoardCardModel::replace(int row, const BoardCard &card)
{
    if (m_cards[row] == card)
        return;
    m_rows.remove(m_cards[row].task.id);
    m_cards[row] = card;
    m_rows.insert(card.task.id, row);
    Q_EMIT dataChanged(index(row), index(row));
}

void BoardCardModel::insert(int row, const BoardCard &card)
{
    beginInsertRows({}, row, row);
    m_cards.insert(row, card);
    reindexFrom(row);
    endInsertRows();
}

void BoardCardModel::remove(int row)
{
    beginRemoveRows({}, row, row);
    m_rows.remove(m_cards[row].task.id);
    m_cards.removeAt(row);
    reindexFrom(row);
    endRemoveRows();
}

int BoardCardModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_cards.size());
}

QVariant BoardCardModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_cards.size())
        return {};
    const BoardCard &shown = m_cards[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return shown.task.title;
    case TaskIDRole:
        return shown.task.id;
    default:
        return {};
    }
}

} // namespace corvane
