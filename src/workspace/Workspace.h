#pragma once

#include "model/GraphDiff.h"
#include "model/GraphMerge.h"
#include "model/Presentation.h"
#include "model/TaskRelations.h"
#include "workspace/InspectorDraft.h"
#include "workspace/Library.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QUndoStack>

#include <functional>
#include <memory>
#include <optional>

namespace corvane {

struct ProjectPatch;

class BaseVersions;
struct FileFingerprint;
class FolderWatcher;

// One in-place change of a project, as reported with Workspace::Field::tasks.
struct ProjectEdit {
    QUuid projectID;
    GraphDiff graph;
    bool nameChanged = false;
    bool verticalChanged = false;
    bool operator==(const ProjectEdit &) const = default;
};

// A sync engine's conflict copy of a listed project, merged with the project's file. `merge` takes
// the file's version as ours and the copy's as theirs, on every device alike, so two devices that
// merge the same pair write the same result.
struct PendingMerge {
    QUuid projectID;
    QUrl copyURL;
    Project file;   // the project as its file holds it
    Project copy;   // as the conflict copy holds it
    Project merged; // name and map direction settled; the graph is merge.graph
    GraphMerge merge;
    bool copyIsThisDevice = false; // the copy holds what this app wrote, the file the other device's
    bool deferred = false;         // "Later", or brought back by undo: not merged or asked about again
    std::shared_ptr<const FileFingerprint> copyFingerprint; // never null once listed
};

// The answer to "Move projects to the new folder?".
enum class FolderChange { move, keep, cancel };

// The application's one store of projects: the project folder, the loaded projects, the file
// each came from, the message to show, and the undo stack edits are recorded on.
class Workspace : public QObject {
    Q_OBJECT

public:
    enum class Field {
        library = 0x1,
        folder = 0x2,
        location = 0x4,
        loadFailed = 0x8,
        issues = 0x10,
        files = 0x20,
        error = 0x40,
        undo = 0x80,
        // A project changed in place (an edit, its undo or redo, a rename): lastEdit() says which
        // tasks and links. Without it, a library change means "re-read everything".
        tasks = 0x100,
        // The conflict copies waiting to be merged.
        merges = 0x200,
    };
    Q_DECLARE_FLAGS(Fields, Field)
    Q_FLAG(Fields)

    // Loads the folder at once; a failure leaves loadFailed set and the message in error.
    explicit Workspace(FolderPreferences preferences, QObject *parent = nullptr);
    ~Workspace() override;

    const Library &library() const { return m_library; }
    const QUrl &folder() const { return m_folder; }
    LibraryLocation location() const { return m_location; }
    bool loadFailed() const { return m_loadFailed; }
    const QStringList &issues() const { return m_issues; }
    const FolderPreferences &preferences() const { return m_preferences; }
    // The placeholder project shown when none is current; its id never has a file.
    const Project &empty() const { return m_empty; }
    const std::optional<QString> &error() const { return m_error; }
    void setError(const std::optional<QString> &message);
    // The last in-place change of a project; valid while a changed() signal carrying
    // Field::tasks is delivered, and until the next one.
    const ProjectEdit &lastEdit() const { return m_lastEdit; }
    QUndoStack *undo() const { return m_undo; }
    void setUndo(QUndoStack *stack);

    bool hasProject() const { return m_library.current() != nullptr; }
    // The current project, or the placeholder.
    const Project &currentOrEmpty() const;
    QUrl fileURL() const;
    QUrl fileURL(const QUuid &projectID) const;

    // Loading. These throw UserError; the caller shows the message.
    void refresh();
    void open(const QUrl &file);
    void selectProject(const QUuid &id);
    // Switches to another location; `decide` is asked whether to move the open projects.
    // Returns the messages for projects that could not be moved.
    QStringList changeFolder(LibraryLocation location, const std::optional<QUrl> &custom,
                             const std::function<FolderChange(const QUrl &)> &decide);

    // Project operations.
    bool createProject(const QString &name, const Graph &graph, bool vertical = false);
    bool renameProject(const QUuid &id, const QString &name);
    void deleteProject(const QUuid &id);

    // Edits of the current project; each is one named undo step. Failures go to error.
    bool change(const QString &action, const std::function<void(Project &)> &body);
    bool modify(const QString &action, const std::function<void(Graph &)> &body);
    void updateTask(TaskID id, const QString &action, const std::function<void(TaskItem &)> &body);
    void toggle(TaskID id);
    void setInProgress(TaskID id, bool enabled);
    void connect(TaskID from, TaskID to);
    void disconnect(const Dependency &link);
    void deleteTask(TaskID id);
    bool moveTask(const TaskItem &task, const QUuid &projectID, TaskStatus status);
    void arrange(bool vertical);
    void saveInspector(const InspectorDraft &draft);
    std::optional<TaskID> createTask(const QString &title, const QString &note, std::optional<MapPoint> at,
                                     const std::optional<NewTaskLink> &link);

    // Looks for changes other programs made in the folder and takes them in: changed projects are
    // reloaded (their undo steps are used up), new and removed files appear and go, conflict
    // copies are merged. The folder watcher calls it once the folder is quiet.
    void reloadChanges();
    // How long the folder must be quiet before changes are taken in; 0 stops watching.
    void setWatchDelay(int milliseconds);
    const QList<PendingMerge> &pendingMerges() const { return m_merges; }
    const PendingMerge *pendingMerge(const QUuid &projectID) const;
    // Merges the project's conflict copy, each conflict settled by the side chosen for its task
    // (ours when none): one undo step "Merge Changes from Another Device"; the copy goes to the Trash.
    bool completeMerge(const QUuid &projectID, const QHash<TaskID, MergeSide> &choices);
    // Leaves the project and its copy as they are until the user merges them.
    void deferMerge(const QUuid &projectID);

    // The fingerprint of the bytes last read or written for a project's file (unknown when none).
    FileFingerprint fileFingerprint(const QUuid &projectID) const;

    using QObject::connect;
    using QObject::disconnect;

Q_SIGNALS:
    void changed(corvane::Workspace::Fields fields);

private:
    friend class WorkspaceStep;
    struct SyncedScan;
    struct CopyFile;

    QStringList load(const QUrl &folder, LibraryLocation location, const std::optional<QUrl> &opening,
                     bool moveProjects);
    bool commit(const QString &action, const std::optional<Project> &before, const std::optional<Project> &after,
                const std::optional<QUuid> &select);
    // Writes the change and updates the library, without recording an undo step. The project
    // after the change takes `version` as its version number, or a new one. `patch`, when given,
    // receives the change within one project.
    bool apply(const std::optional<Project> &before, const std::optional<Project> &after,
               const std::optional<QUuid> &select, std::optional<quint64> version = std::nullopt,
               std::optional<ProjectPatch> *patch = nullptr);
    // The number of the version of a listed project the workspace holds (0: none). Only the
    // history replays a version number; any other change makes a new one.
    quint64 versionOf(const QUuid &id) const;
    void setVersion(const QUuid &id, quint64 version);
    // After the library was read again: a project that is still the same keeps its number.
    void renumber(const QList<Project> &previous);
    void setSelected(const std::optional<QUuid> &id);

    // Synced folders.
    SyncedScan scanSynced(const QUrl &folder) const;
    // The fingerprints of the folder's files that are not listed projects.
    QHash<QString, FileFingerprint> observeFolder(const QHash<QString, QByteArray> &read = {}) const;
    bool folderDiffers() const;
    void rememberFolder(const SyncedScan &synced);
    void rememberFolder();
    PendingMerge prepareMerge(const Project &file, const Project &copy, const QUrl &copyURL,
                              const QByteArray &copyBytes, const Project &held);
    void takeCopies(const SyncedScan &synced, const QHash<QUuid, Project> &heldBefore);
    bool mergeNow(const PendingMerge &pending, const QHash<TaskID, MergeSide> &choices);
    void trashCopy(const CopyFile &copy);
    void restoreCopy(const CopyFile &copy);
    void forgetSteps(const QSet<QUuid> &projects);

    FolderPreferences m_preferences;
    Library m_library;
    QUrl m_folder;
    LibraryLocation m_location = LibraryLocation::local;
    bool m_loadFailed = false;
    QStringList m_issues;
    QHash<QUuid, QUrl> m_files;
    // What the workspace knows of the folder's files by their fingerprints; behind a pointer, so
    // this header shows no document or platform types to its users (WorkspaceFileRecords.h).
    struct FileRecords;
    std::unique_ptr<FileRecords> m_records;
    Project m_empty;
    std::optional<QString> m_error;
    QPointer<QUndoStack> m_undo;
    ProjectEdit m_lastEdit;

    FolderWatcher *m_watcher = nullptr;
    std::unique_ptr<BaseVersions> m_bases;
    QList<PendingMerge> m_merges;
    int m_watchDelay = 300;
};

} // namespace corvane

Q_DECLARE_OPERATORS_FOR_FLAGS(corvane::Workspace::Fields)
