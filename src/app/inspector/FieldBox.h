#pragma once

#include <QMargins>
#include <QWidget>

namespace corvane {

// The rounded box behind a text field: the text background and an outline that shows the
// field's focus. A click anywhere in it focuses the field.
class FieldBox : public QWidget {
public:
    FieldBox(QWidget *field, const QMargins &padding, QWidget *parent);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QWidget *m_field;
};

} // namespace corvane
