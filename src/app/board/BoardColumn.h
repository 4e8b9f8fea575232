#pragma once

#include "app/board/BoardColumnHeading.h"
#include "model/Presentation.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace corvane {

class BoardCardList;
class BoardCardModel;
class BoardView;

// One status column of the board: heading, caption, the cards or "No Tasks", and, while cards
// can be dragged, the drop target with its outline. What a drop means is the board's to decide.
class BoardColumn : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal radius = 16;

    BoardColumn(BoardView *board, TaskStatus status, bool progressEnabled,
                std::function<std::optional<TaskID>()> selection, QWidget *parent = nullptr);

    TaskStatus status() const { return m_status; }
    BoardCardList *cardList() const { return m_cards; }
    BoardCardModel *cardModel() const;
    BoardColumnHeading *heading() const { return m_heading; }
    QLabel *caption() const { return m_caption; }
    QLabel *emptyLabel() const { return m_empty; }

    // Captions, the drop target and the width rule follow progress tracking.
    void setProgressEnabled(bool enabled);
    // Shows the count and "No Tasks" for the cards the model now holds.
    void cardsChanged();
    void setOutlined(bool outlined);
    bool isOutlined() const { return m_outlined; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void applyColors();

    BoardView *m_board;
    TaskStatus m_status;
    int m_minimumWidth = 180;
    BoardColumnHeading *m_heading;
    QLabel *m_caption = nullptr;
    BoardCardList *m_cards;
    QLabel *m_empty;
    bool m_outlined = false;
};

} // namespace corvane
