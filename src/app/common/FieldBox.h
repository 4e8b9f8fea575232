#pragma once

#include <QMargins>
#include <QWidget>

namespace corvane {

// The rounded box behind a text field: the text background and an outline that shows the
// field's focus. A click anywhere in it focuses the field. The inspector's fields and the
// List's Quick Add share it.
class FieldBox : public QWidget {
public:
    FieldBox(qreal radius, QWidget *parent);
    // A box holding just `field`, `padding` inside its edge.
    FieldBox(QWidget *field, const QMargins &padding, qreal radius, QWidget *parent);

    // The field whose focus the outline shows; the owner lays it out.
    void setField(QWidget *field);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    qreal m_radius;
    QWidget *m_field = nullptr;
};

} // namespace corvane
