/*
 * Loads a project folder into the workspace and switches between folders. The constructor,
 * refresh, open and changeFolder all end in load. load scans the folder, conflict copies included,
 * settles the selection, can move the open projects into the new folder, and publishes the new
 * state with one changed() signal that lists only the fields that differ. After publishing, load
 * records freshly read versions as merge bases, passes conflict copies to takeCopies, remembers
 * the folder's other files and points the watcher at the folder. The watcher's changed() signal
 * runs reloadChanges.
 */
#include "workspace/Workspace.h"

#include "documents/ProjectFiles.h"
#include "platform/FileSystem.h"
#include "workspace/SyncedFolder.h"
#include "workspace/WorkspaceFileRecords.h"
#include "workspace/WorkspaceStep.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>

namespace corvane {

namespace {

bool itemExists(const QString &path)
{
    // Any system error while checking counts as absent, so load treats a path it cannot examine
    // like a missing one.
    try {
        return FileSystem::statNoFollowIfExists(path).has_value();
    } catch (const SystemError &) {
        return false;
    }
}

// Creates a folder with its missing parents; the error carries the system's description.
void makeFolder(const QString &path)
{
    try {
        FileSystem::makeFolders(path);
    } catch (const SystemError &failure) {
        // The system failure is rethrown as FileError, keeping its message for the user.
        throw FileError(failure.message());
    }
}

// Used by changeFolder to compare folders. canonicalFilePath resolves links and ".." but returns
// an empty string for a path that does not exist; the cleaned path is the fallback then, so
// "/a/b/../c" that is missing still compares as "/a/c".
QString resolvedPath(const QUrl &url)
{
    const QString path = url.toLocalFile();
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

} // namespace

Workspace::Workspace(FolderPreferences preferences, QObject *parent)
    : QObject(parent), m_preferences(std::move(preferences)), m_records(std::make_unique<FileRecords>()),
      m_bases(std::make_unique<BaseVersions>())
{
    // When no folder is saved, m_folder still gets the Documents folder, so open and changeFolder
    // have a folder to compare against even if the first load fails.
    m_location = m_preferences.location();
    m_folder =
        m_preferences.folder().value_or(folderURL(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)));
    // A new id on every run, never inserted into m_files, so fileURL() for the placeholder is an
    // empty URL.
    m_empty.id = QUuid::createUuid();
    m_empty.name = QStringLiteral("Corvane");
    m_watcher = new FolderWatcher(this);
    // Connected before the first load, because load starts watching the folder.
    QObject::connect(m_watcher, &FolderWatcher::changed, this, &Workspace::reloadChanges);
    // A failed first load must not fail construction; the flag and message are set directly, and
    // no signal is sent because nothing is connected yet.
    try {
        refresh();
    } catch (const UserError &failure) {
        m_loadFailed = true;
        m_error = failure.message();
    }
}

Workspace::~Workspace() = default;

FileFingerprint Workspace::fileFingerprint(const QUuid &projectID) const
{
    return m_records->fingerprints.value(projectID);
}

void Workspace::setError(const std::optional<QString> &message)
{
    if (m_error == message)
        return;
    m_error = message;
    Q_EMIT changed(Field::error);
}

void Workspace::setUndo(QUndoStack *stack)
{
    if (m_undo == stack)
        return;
    m_undo = stack;
    Q_EMIT changed(Field::undo);
}

const Project &Workspace::currentOrEmpty() const
{
    const Project *current = m_library.current();
    return current ? *current : m_empty;
}

QUrl Workspace::fileURL() const
{
    return fileURL(currentOrEmpty().id);
}

QUrl Workspace::fileURL(const QUuid &projectID) const
{
    // An unknown id gives an empty QUrl.
    return m_files.value(projectID);
}

void Workspace::refresh()
{
    const std::optional<QUrl> folder = m_preferences.folder();
    // No remembered folder is reported as unavailable; the folder is never guessed.
    if (!folder)
        throw LibraryError::unavailable();
    load(*folder, m_preferences.location(), std::nullopt, false);
}

void Workspace::open(const QUrl &file)
{
    // The current location is kept only when the file lies in the current folder and the last load
    // succeeded. Otherwise the location is custom, so load neither creates the folder nor adds the
    // sample project.
    const QUrl parent = folderURL(QFileInfo(file.toLocalFile()).path());
    LibraryLocation location = LibraryLocation::custom;
    if (!m_loadFailed && sameFileURL(parent, m_folder))
        location = m_location;
    load(parent, location, file, false);
}

void Workspace::selectProject(const QUuid &id)
{
    // Ids without a file, the placeholder's among them, are ignored.
    if (!m_files.contains(id))
        return;
    m_preferences.setSelection(id);
    setSelected(id);
}

void Workspace::setSelected(const std::optional<QUuid> &id)
{
    if (m_library.selected == id)
        return;
    m_library.selected = id;
    Q_EMIT changed(Field::library);
}

QStringList Workspace::load(const QUrl &folder, LibraryLocation location, const std::optional<QUrl> &opening,
                            bool moveProjects)
{
    const QString path = folder.toLocalFile();

    // 1. A missing folder of a fixed location is created.
    const bool existed = itemExists(path);
    // existed is taken before the folder is created, so step 3 still sees a freshly created folder
    // as new. A custom folder, or the folder of a file being opened, is never created.
    if (!existed && location != LibraryLocation::custom && !opening)
        makeFolder(path);

    // 2. Every project document of the folder; sync engines' conflict copies are merged below.
    SyncedScan synced = scanSynced(folder);
    ProjectScan &scan = synced.scan;

    // 3. The first launch of a new local folder gets the sample project.
    if (!existed && location == LibraryLocation::local && !moveProjects && scan.projects.isEmpty() &&
        scan.issues.isEmpty()) {
        Project sample{QUuid::createUuid(), tr("Kitchen Renovation"), Graph::demo(), false};
        FileFingerprint fingerprint;
        // create writes the file and fills in its fingerprint. The entry carries no bytes, so the
        // base version is later recorded from the project itself.
        const QUrl url = ProjectFiles::create(sample, folder, &fingerprint);
        scan.projects.append({url, std::move(sample), fingerprint, {}});
    }

    // 4-5. The saved selection, or the file being opened.
    std::optional<QUuid> saved = m_preferences.selection();
    // The opened file's project becomes the selection, overriding the saved one.
    if (opening) {
        auto found = std::find_if(scan.projects.cbegin(), scan.projects.cend(),
                                  [&](const ProjectFileEntry &entry) { return sameFileURL(entry.url, *opening); });
        if (found != scan.projects.cend()) {
            saved = found->project.id;
        } else {
            // The file is valid but was not loaded, e.g. its id belongs to a file sorted earlier.
            ProjectFiles::requireFile(*opening);
            const std::optional<QByteArray> bytes = ProjectFiles::readDocument(opening->toLocalFile());
            if (!bytes)
                ProjectFiles::requireFile(*opening); // replaced meanwhile: report it as such
            // value_or keeps the call defined when requireFile above did not throw.
            ProjectFiles::decode(bytes.value_or(QByteArray()));
            throw LibraryError::cannotOpen(fileName(*opening));
        }
    }

    // 6.
    m_preferences.remember(location, folder);

    // 7. Moving the open projects along.
    QStringList result;
    if (moveProjects) {
        // The returned messages start with the issues of the folder being left. Each open project
        // is then moved unless the target already holds its id, as in: old library A and B, target
        // holding B; B gets the "already exists" message and A is moved.
        result = m_issues;
        QSet<QUuid> ids;
        for (const ProjectFileEntry &entry : std::as_const(scan.projects))
            ids.insert(entry.project.id);
        for (const Project &project : std::as_const(m_library.projects)) {
            const auto source = m_files.constFind(project.id);
            if (source == m_files.cend())
                continue;
            const QString name = fileName(*source);
            if (ids.contains(project.id)) {
                result.append(tr("“%1” — A project with this ID already exists.").arg(name));
                continue;
            }
            ids.insert(project.id);
            try {
                const FileFingerprint fingerprint = m_records->fingerprints.value(project.id);
                const QUrl moved = ProjectFiles::move(*source, project, folder, fingerprint);
                scan.projects.append({moved, project, fingerprint, {}});
            } catch (const UserError &failure) {
                result.append(tr("“%1” — %2").arg(name, failure.message()));
            }
        }
        // Moved entries are placed among the scanned ones by file name; the sort is stable, so
        // entries with equal names keep their order.
        std::stable_sort(scan.projects.begin(), scan.projects.end(),
                         [](const ProjectFileEntry &a, const ProjectFileEntry &b) {
                             return ProjectFiles::fileNameLess(fileName(a.url), fileName(b.url));
                         });
    }

    // 8-9.
    QList<Project> projects;
    QHash<QUuid, QUrl> files;
    QHash<QUuid, FileFingerprint> fingerprints;
    QHash<QUuid, QByteArray> bytes;
    projects.reserve(scan.projects.size());
    for (ProjectFileEntry &entry : scan.projects) {
        files.insert(entry.project.id, entry.url);
        fingerprints.insert(entry.project.id, entry.fingerprint);
        // Only entries the scan read carry bytes. Sample and moved entries have none and are
        // recorded from the project later.
        if (!entry.bytes.isNull())
            bytes.insert(entry.project.id, std::move(entry.bytes));
        projects.append(std::move(entry.project));
    }
    std::optional<QUuid> selection;
    // The saved selection survives only if its project still has a file; otherwise the first
    // project is selected, or nothing when the folder is empty.
    if (saved && files.contains(*saved))
        selection = saved;
    else if (!projects.isEmpty())
        selection = projects.first().id;

    // 10. Another folder, other files or other projects: the history no longer applies.
    const bool differs = !sameFileURL(folder, m_folder) || files != m_files || projects != m_library.projects;
    // Reloading an unchanged folder keeps the undo history; any change of folder, files or
    // projects clears it.
    if (differs && m_undo)
        m_undo->clear();

    // 11. Publish.
    Fields fields;
    if (m_location != location) {
        m_location = location;
        fields |= Field::location;
    }
    if (m_folder != folder) {
        m_folder = folder;
        fields |= Field::folder;
    }
    if (m_files != files) {
        m_files = std::move(files);
        fields |= Field::files;
    }
    // What was read counts as the version the other devices start from, unless we wrote it.
    QList<QUuid> fresh;
    for (auto it = fingerprints.cbegin(); it != fingerprints.cend(); ++it) {
        // Compared against the fingerprints of the previous load, so this must run before they are
        // replaced. An unknown fingerprint always counts as fresh.
        if (m_records->fingerprints.value(it.key()) != *it || !it->isKnown())
            fresh.append(it.key());
    }
    m_records->fingerprints = std::move(fingerprints);
    Library library{std::move(projects), selection};
    if (m_library != library) {
        const QList<Project> previous = m_library.projects;
        m_library = std::move(library);
        // Needs the previous projects: an unchanged project keeps its version number, and any
        // other gets a new one.
        renumber(previous);
        fields |= Field::library;
    }
    m_preferences.setSelection(selection);
    if (m_issues != scan.issues) {
        m_issues = std::move(scan.issues);
        fields |= Field::issues;
    }
    // A successful load clears the earlier failure and its message.
    if (m_loadFailed) {
        m_loadFailed = false;
        fields |= Field::loadFailed;
    }
    if (m_error) {
        m_error.reset();
        fields |= Field::error;
    }
    if (fields)
        Q_EMIT changed(fields);

    // Bases are kept per folder, so the folder is set before anything is recorded.
    m_bases->setProjectFolder(path);
    for (const QUuid &id : std::as_const(fresh)) {
        // A project with a conflict copy is not recorded, so one side of a conflict never becomes
        // its own common ancestor.
        if (synced.inConflict(id))
            continue;
        if (const auto read = bytes.constFind(id); read != bytes.cend())
            m_bases->record(id, *read, m_records->fingerprints.value(id));
        else
            m_bases->record(m_library.projects[m_library.indexOf(id)]);
    }
    bytes.clear();
    takeCopies(synced, {});
    rememberFolder(synced);
    // The watch follows only a change of folder, and only while watching is enabled (delay above
    // zero).
    if (m_watcher->folder() != path && m_watchDelay > 0)
        m_watcher->watch(path);
    return result;
}

QStringList Workspace::changeFolder(LibraryLocation location, const std::optional<QUrl> &custom,
                                    const std::function<FolderChange(const QUrl &)> &decide)
{
    const std::optional<QUrl> target = corvane::folder(location, custom);
    if (!target)
        throw LibraryError::unavailable();

    const QUrl folderBefore = m_folder;
    const QHash<QUuid, QUrl> filesBefore = m_files;
    const Library libraryBefore = m_library;

    // Resolved paths make two spellings of one folder count as the same, which skips the move
    // question.
    const bool same = resolvedPath(*target) == resolvedPath(m_folder);
    FolderChange decision = FolderChange::keep;
    // The caller is asked only when the last load succeeded, the folder really changes and there
    // are project files to move. Cancel returns an empty list without loading.
    if (!m_loadFailed && !same && !m_files.isEmpty()) {
        decision = decide(*target);
        if (decision == FolderChange::cancel)
            return {};
    }
    // decide runs the caller's code; if the workspace's folder, files or library changed
    // meanwhile, the decision no longer applies and the change is refused.
    if (m_folder != folderBefore || m_files != filesBefore || m_library != libraryBefore)
        throw LibraryError::folderChanged();
    return load(*target, location, std::nullopt, decision == FolderChange::move);
}

} // namespace corvane
