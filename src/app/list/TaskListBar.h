#pragma once

#include "commands/WindowState.h"

#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QComboBox;
class QLineEdit;

namespace corvane {

class ActionEnvironment;
class Workspace;

// The bar above the list: the quick-add box (a field bound to the window's quick-add draft and
// an Add Task button) and the list-order picker.
class TaskListBar : public QWidget {
    Q_OBJECT

public:
    TaskListBar(Workspace &workspace, WindowState &windowState, ActionEnvironment &environment,
                QWidget *parent = nullptr);
    ~TaskListBar() override;

    QLineEdit *field() const { return m_field; }
    QAbstractButton *addButton() const { return m_addButton; }
    QComboBox *orderPicker() const { return m_orderPicker; }

    // Adds the draft as a task; the field keeps the focus either way.
    void add();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refresh(WindowState::Fields fields);
    void updateIcons();

    Workspace &m_workspace;
    QPointer<WindowState> m_windowState;
    ActionEnvironment &m_environment;
    QWidget *m_box = nullptr;
    QLineEdit *m_field = nullptr;
    QAbstractButton *m_addButton = nullptr;
    QComboBox *m_orderPicker = nullptr;
    bool m_shown = false;
    bool m_updating = false;
};

} // namespace corvane
