#pragma once

#include <QLineEdit>

#include <functional>

namespace corvane {

// The one-line title field: borderless, in the headline font. Return ends editing and goes no
// further, so the window does not act on the same key.
class TitleField : public QLineEdit {
public:
    explicit TitleField(QWidget *parent) : QLineEdit(parent) {}

    std::function<void(bool)> focusChanged;

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool m_focused = false;
};

} // namespace corvane
