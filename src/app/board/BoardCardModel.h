/*
 * Declares what a card shows and the list model that holds one column's cards. BoardCard compares
 * member by member, and the model uses that to skip cards that haven't changed. summary() packs
 * the card's texts into what the summary painter lays out. The model keeps a hash from task ID to
 * row beside its list, so rowOf answers without a scan.
 */
#pragma once

#include "app/common/TaskSummaryPainter.h"
#include "model/Presentation.h"

#include <QAbstractListModel>
#include <QHash>

namespace corvane {

// What one card shows.
struct BoardCard {
    TaskItem task;
    TaskStatus status = TaskStatus::ready;
    QString waitingFor;
    QString requiredBy;

    bool operator==(const BoardCard &) const = default;
    TaskSummary summary() const { return {task.title, task.done, task.note, waitingFor, requiredBy}; }
};

// The cards of one column, in the board's task order.
class BoardCardModel : public QAbstractListModel {
    Q_OBJECT

public:
    // Starts past Qt::UserRole so it can't clash with Qt's own roles.
    enum Role { TaskIDRole = Qt::UserRole + 1 };

    explicit BoardCardModel(QObject *parent = nullptr);

    void setCards(QList<BoardCard> cards);
    const QList<BoardCard> &cards() const { return m_cards; }
    const BoardCard &card(int row) const { return m_cards.at(row); }
    // The row of a task's card, or -1.
    int rowOf(TaskID id) const { return m_rows.value(id, -1); }
    void replace(int row, const BoardCard &card);
    void insert(int row, const BoardCard &card);
    void remove(int row);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    void reindexFrom(int row);

    QList<BoardCard> m_cards;
    QHash<TaskID, int> m_rows;
};

} // namespace corvane
