#pragma once

#include <QWidget>

namespace corvane {

// One section of the grouped form: a rounded panel a shade apart from the window.
class SectionCard : public QWidget {
public:
    explicit SectionCard(QWidget *parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *) override;
};

} // namespace corvane
