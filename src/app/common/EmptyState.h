#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace corvane {

// A centred panel for a detail area with nothing to show: a symbol, a title, an optional
// description and a row of buttons.
class EmptyState : public QWidget {
    Q_OBJECT

public:
    EmptyState(const QString &symbol, const QString &title, QWidget *parent = nullptr);

    void setSymbol(const QString &symbol);
    void setTitle(const QString &title);
    void setDescription(const QString &description);
    QPushButton *addButton(const QString &text);
    QString title() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void updateIcon();

    QString m_symbol;
    QLabel *m_icon;
    QLabel *m_title;
    QLabel *m_description;
    QWidget *m_buttons;
};

} // namespace corvane
