#pragma once

#include <QPlainTextEdit>

namespace corvane {

// The inspector's notes editor. Its document keeps the typing history, so Undo and Redo while
// typing step through typing only; the history ends when the editor loses focus, after which
// the project's own undo takes over.
class InspectorNotes : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit InspectorNotes(QWidget *parent = nullptr);

    QString text() const { return toPlainText(); }
    // Shows another text (not typed by the user): drops the typing history; no edited() signal.
    void setText(const QString &text);
    bool isFocused() const { return m_focused; }

Q_SIGNALS:
    // The user changed the text (typing, pasting, undoing typing).
    void edited(const QString &text);
    // The editor gained or lost the focus (a context menu does not take it).
    void focusChanged(bool focused);

protected:
    bool event(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void updateColors();

    bool m_settingText = false;
    bool m_focused = false;
};

} // namespace corvane
