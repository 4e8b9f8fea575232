#pragma once

#include <QToolButton>

namespace corvane {

// The "Add …" pull-down: accent text and symbol, without the arrow a menu button draws.
class AddMenuButton : public QToolButton {
public:
    explicit AddMenuButton(QWidget *parent);

protected:
    void paintEvent(QPaintEvent *) override;
};

} // namespace corvane
