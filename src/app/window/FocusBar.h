#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QShortcut;

namespace corvane {

class ActionEnvironment;
class WindowPresentation;
class WindowState;
class Workspace;
struct PresentationChange;

// The bar above the views while they are narrowed to one task: "Focused on “{title}”" and a Show
// All button; Escape leaves the focus too. Hidden while nothing is in focus.
class FocusBar : public QWidget {
    Q_OBJECT

public:
    FocusBar(Workspace &workspace, WindowState &windowState, ActionEnvironment &environment,
             const WindowPresentation &presentation, QWidget *parent = nullptr);
    ~FocusBar() override;

    QLabel *label() const { return m_label; }
    QPushButton *showAllButton() const { return m_showAll; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void leave();
    // Shows the text whole, or cut in the middle where the bar is too narrow for it.
    void fitText();

    Workspace &m_workspace;
    WindowState &m_windowState;
    ActionEnvironment &m_environment;
    const WindowPresentation &m_presentation;
    QLabel *m_label;
    QPushButton *m_showAll;
    QShortcut *m_escape;
    QString m_text;
};

} // namespace corvane
