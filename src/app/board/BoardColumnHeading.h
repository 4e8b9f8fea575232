#pragma once

#include "model/Presentation.h"

#include <QWidget>

namespace corvane {

// A column's heading: the status label in its colour and the number of cards. One accessible
// heading named "Blocked, 3".
class BoardColumnHeading : public QWidget {
    Q_OBJECT

public:
    BoardColumnHeading(TaskStatus status, QWidget *parent = nullptr);

    void setCount(qsizetype count);
    qsizetype count() const { return m_count; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont headlineFont() const;

    TaskStatus m_status;
    qsizetype m_count = 0;
};

} // namespace corvane
