#pragma once

#include "model/Graph.h"

#include <QList>
#include <QObject>
#include <QTimer>

#include <optional>

namespace corvane {

class WindowPresentation;
class WindowState;
struct PresentationChange;

// What the window does on its own when things change: another project or file resets the
// window's transient state; the selection is reconciled when the watched tasks change; a mode
// switch drops the linked highlight, which otherwise clears itself after a wait that a sheet
// holds off.
class WindowReactions : public QObject {
    Q_OBJECT

public:
    static constexpr int highlightWait = 1250;

    WindowReactions(WindowState &windowState, WindowPresentation &presentation, QObject *parent = nullptr);
    ~WindowReactions() override;

    // Tests shorten the wait instead of sleeping through it; a running wait keeps its length.
    void setHighlightWait(int milliseconds) { m_highlightTimer.setInterval(milliseconds); }
    int highlightWaitInterval() const { return m_highlightTimer.interval(); }
    // Whether a wait to clear the linked highlight is running.
    bool isHighlightWaitRunning() const { return m_highlightTimer.isActive(); }

private:
    void presentationChanged(const PresentationChange &change);
    void updateWatchedTasks();
    void restartHighlightTimer();

    WindowState &m_windowState;
    WindowPresentation &m_presentation;
    QTimer m_highlightTimer;
    std::optional<TaskID> m_highlightKey;
    QList<TaskID> m_watched;
};

} // namespace corvane
