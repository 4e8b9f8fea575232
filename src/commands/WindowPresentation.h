#pragma once

#include "commands/WindowState.h"
#include "model/GraphDiff.h"
#include "model/Presentation.h"
#include "model/Project.h"
#include "model/Ranking.h"

#include <QObject>
#include <QSet>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace corvane {

class Workspace;

// Why the window's presentation was rebuilt, so each view updates only what it must.
struct PresentationChange {
    // Another project or another file: views drop their transient state and rebuild.
    bool documentChanged = false;
    // The same project re-read or replaced as a whole (refresh, open): views re-read everything.
    bool reloaded = false;
    // An in-place edit of the current project: only these tasks and links changed.
    std::optional<GraphDiff> graph;
    // Which tasks match changed: the filter or the focus (focusChanged tells which).
    bool filterChanged = false;
    bool focusChanged = false;
    bool progressChanged = false;
    bool nameChanged = false;
    bool verticalChanged = false;

    // Nothing but a per-task update will do for these.
    bool needsFullUpdate() const { return documentChanged || reloaded || progressChanged; }
    // Tasks whose drawing may differ after the change: the changed and added ones, the
    // dependents of changed or removed tasks (their status follows their prerequisites) and both
    // ends of added or removed links. Empty unless `graph` is set.
    QSet<TaskID> affectedTasks(const Graph &after) const;
};

// The window's one current TaskPresentation: rebuilt once per change it depends on (the current
// project's graph, the status filter, progress tracking) and shared by the views, the actions'
// enablement and the sidebar. A selection change, a mode switch or typing never rebuilds it.
class WindowPresentation : public QObject {
    Q_OBJECT

public:
    WindowPresentation(Workspace &workspace, WindowState &windowState, QObject *parent = nullptr);
    ~WindowPresentation() override;

    const TaskPresentation &current() const { return m_presentation; }
    // The project it presents: the current one or the workspace's placeholder.
    const Project &project() const;
    // The identity views are built for: the selected project and its file.
    const std::optional<QUuid> &projectID() const { return m_projectID; }
    const QUrl &fileURL() const { return m_fileURL; }
    // The tasks a view of this mode shows (the List in the window's order).
    QList<TaskItem> visibleTasks(Mode mode) const;
    // Whether current() already presents the project's graph under the window's filter and
    // switch: false only inside a change, before this object has heard of it. Cheap: the graph
    // it holds shares its data with the project's.
    bool isCurrent() const;
    // How often the presentation was built, for tests that guard against redundant work.
    quint64 generation() const { return m_generation; }
    // The impact measures and the longest chain of the presented graph: worked out at most once
    // per rebuild, when a view first asks (the By Impact order, the map's longest chain).
    const ImpactRanking &impact() const;
    const QList<TaskID> &longestChain() const;

Q_SIGNALS:
    // Emitted after the presentation changed; current() already holds the new one.
    void changed(const corvane::PresentationChange &change);

private:
    void workspaceChanged(quint32 fields);
    void windowStateChanged(quint32 fields);
    void rebuild(const PresentationChange &change);

    Workspace &m_workspace;
    WindowState &m_windowState;
    TaskPresentation m_presentation;
    std::optional<QUuid> m_projectID;
    QUrl m_fileURL;
    quint64 m_generation = 0;
    mutable std::optional<ImpactRanking> m_impact;
    mutable std::optional<QList<TaskID>> m_longestChain;
};

} // namespace corvane
