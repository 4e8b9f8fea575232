/*
 * Keeps the workspace in step with a synced folder: it scans the folder for project files and the
 * conflict copies a sync engine leaves beside them, reloads when fingerprints show the folder has
 * changed, and merges each copy back into its project. reloadChanges runs the cheap check in
 * folderDiffers, then scanSynced, replaces the library, drops undo steps for replaced projects,
 * and hands the copies to takeCopies. takeCopies builds a PendingMerge per copy with prepareMerge
 * and either merges it at once through mergeNow or keeps it pending for completeMerge or
 * deferMerge. m_records holds the fingerprints, deferrals and merge bases these calls share, and
 * rememberFolder refreshes its seen map after each change so the next folderDiffers compares
 * against it.
 */
#include "documents/ProjectFiles.h"
#include "platform/FileSystem.h"
#include "workspace/SyncedFolder.h"
#include "workspace/Workspace.h"
#include "workspace/WorkspaceFileRecords.h"
#include "workspace/WorkspaceStep.h"

#include <QCoreApplication>
#include <QDir>

#include <algorithm>

namespace corvane {

namespace {

// Joins with exactly one slash, so the root folder "/" plus "a.corvane" gives "/a.corvane" and
// "/x" plus "a.corvane" gives "/x/a.corvane".
QString pathIn(const QString &folder, const QString &name)
{
    if (folder.endsWith(u'/'))
        return folder + name;
    return folder + u'/' + name;
}

// A value both sides may have changed since the base: one side's change wins; two different
// changes keep this device's.
template <typename T>
T settled(const std::optional<Project> &base, T Project::*field, const Project &file, const Project &copy,
          bool copyIsThisDevice)
{
    // Worked example: base name "A", file "B", copy "A" gives "B", since only the file changed;
    // base "A", file "A", copy "C" gives "C". With no base, or with the file "B" and the copy "C"
    // both changed, the side from this device wins: the copy when copyIsThisDevice, else the file.
    const T &mine = file.*field;
    const T &other = copy.*field;
    if (mine == other)
        return mine;
    if (base && (*base).*field == mine)
        return other;
    if (base && (*base).*field == other)
        return mine;
    return copyIsThisDevice ? other : mine;
}

// The names of the folder's files that could be projects: no folders, nothing a sync engine is
// still writing.
QList<QString> candidateNames(const QString &folder)
{
    QList<QString> names;
    // Listing the folder can throw SystemError; scanSynced catches it, while observeFolder lets it
    // reach its callers.
    for (const FolderEntry &entry : FileSystem::listFolder(folder)) {
        if (entry.nameIsExact && entry.kind != FileKind::directory && ProjectFiles::isProjectFileName(entry.name) &&
            !SyncNames::isTemporary(entry.name))
            names.append(entry.name);
    }
    return names;
}

} // namespace

Workspace::SyncedScan Workspace::scanSynced(const QUrl &folder) const
{
    SyncedScan synced;
    // The predicate flags temporary files and conflict copies; the loop below reads the conflict
    // copies itself.
    synced.scan = ProjectFiles::scan(
        folder,
        [](const QString &name) {
            return SyncNames::isTemporary(name) || SyncNames::conflictOriginal(name).has_value();
        },
        true);
    // The ids the ordinary scan found: a conflict copy of one of these is a side to merge, any
    // other becomes a project of its own.
    QSet<QUuid> listed;
    for (const ProjectFileEntry &entry : std::as_const(synced.scan.projects))
        listed.insert(entry.project.id);

    const QString path = QDir::cleanPath(folder.toLocalFile());
    QList<QString> copies;
    try {
        copies = candidateNames(path);
    } catch (const SystemError &) {
        // Without a listing of the folder, the projects found so far are returned with no copies.
        return synced;
    }
    // Sorting makes the choice repeatable: when two copies share an id that is not listed, the
    // first by file name becomes the project and the second, now listed, becomes its copy.
    std::sort(copies.begin(), copies.end(), ProjectFiles::fileNameLess);
    bool added = false;
    for (const QString &name : std::as_const(copies)) {
        if (!SyncNames::conflictOriginal(name))
            continue;
        const QUrl url = QUrl::fromLocalFile(pathIn(path, name));
        try {
            const std::optional<QByteArray> bytes = ProjectFiles::readDocument(pathIn(path, name));
            // A path that is not a regular file becomes an issue through the catch below, like a
            // file that fails to decode.
            if (!bytes)
                throw FileError(tr("Choose a regular .corvane file. Symbolic links aren’t supported."));
            Project project = ProjectFiles::decode(*bytes);
            if (listed.contains(project.id)) {
                synced.copies.append({url, std::move(project), *bytes});
            } else {
                // A copy of nothing listed is a project like any other.
                listed.insert(project.id);
                // The copy's own fingerprint is recorded, so folderDiffers checks it from now on
                // like any listed file.
                synced.scan.projects.append({url, std::move(project), FileFingerprint::of(*bytes), *bytes});
                added = true;
            }
        } catch (const UserError &failure) {
            synced.scan.issues.append(tr("“%1” — %2").arg(name, failure.message()));
        }
    }
    // Appended projects land at the end; the stable sort puts them back in file-name order, and it
    // only runs when something was appended.
    if (added) {
        std::stable_sort(synced.scan.projects.begin(), synced.scan.projects.end(),
                         [](const ProjectFileEntry &a, const ProjectFileEntry &b) {
                             return ProjectFiles::fileNameLess(fileName(a.url), fileName(b.url));
                         });
    }
    return synced;
}

// Fingerprints every candidate file that is not a listed project, conflict copies included. Bytes
// already in read are used instead of reading the file again. A file that cannot be read, or is
// not a regular file, still gets an entry with a default fingerprint, so the name is still noticed
// when it appears or goes.
QHash<QString, FileFingerprint> Workspace::observeFolder(const QHash<QString, QByteArray> &read) const
{
    // The listed projects are checked against their fingerprints, mostly without reading them.
    QSet<QString> listed;
    for (const QUrl &url : std::as_const(m_files))
        listed.insert(fileName(url));
    QHash<QString, FileFingerprint> seen;
    const QString folder = QDir::cleanPath(m_folder.toLocalFile());
    for (const QString &name : candidateNames(folder)) {
        if (listed.contains(name))
            continue;
        FileFingerprint fingerprint;
        if (const auto known = read.constFind(name); known != read.cend()) {
            fingerprint = FileFingerprint::of(*known);
        } else {
            try {
                if (const std::optional<QByteArray> bytes = ProjectFiles::readDocument(pathIn(folder, name)))
                    fingerprint = FileFingerprint::of(*bytes);
            } catch (const UserError &) {
            }
        }
        seen.insert(name, fingerprint);
    }
    return seen;
}

bool Workspace::folderDiffers() const
{
    for (auto it = m_files.cbegin(); it != m_files.cend(); ++it) {
        // A listed file whose content no longer matches its recorded fingerprint means another
        // program wrote it.
        if (!ProjectFiles::holdsKnownVersion(*it, m_records->fingerprints.value(it.key())))
            return true;
    }
    QHash<QString, FileFingerprint> seen;
    try {
        seen = observeFolder();
    } catch (const UserError &) {
        return false; // the folder is gone for now; what is loaded stays
    }
    // This loop catches names that are new or changed. When none are, every current name is in the
    // record, so a size difference at the end can only mean a name went away.
    for (auto it = seen.cbegin(); it != seen.cend(); ++it) {
        const auto found = m_records->seen.constFind(it.key());
        if (found == m_records->seen.cend() || *found != *it)
            return true;
    }
    return seen.size() != m_records->seen.size();
}

void Workspace::rememberFolder(const SyncedScan &synced)
{
    // The conflict copies were just read: their bytes serve again.
    QHash<QString, QByteArray> read;
    for (const SyncedScan::Copy &copy : synced.copies)
        read.insert(fileName(copy.url), copy.bytes);
    // Cleared first, so a failed look leaves an empty record, and the next folderDiffers then
    // reports any file it finds as new.
    m_records->seen.clear();
    try {
        m_records->seen = observeFolder(read);
    } catch (const UserError &) {
    }
}

void Workspace::rememberFolder()
{
    // With no copies in hand, every file that is not a listed project is read.
    rememberFolder(SyncedScan());
}

void Workspace::setWatchDelay(int milliseconds)
{
    m_watchDelay = milliseconds;
    // Zero or less stops watching, by watching an empty path.
    if (milliseconds <= 0) {
        m_watcher->watch(QString());
        return;
    }
    m_watcher->setDelay(milliseconds);
    // A folder that failed to load is not watched; its delay is still stored.
    if (!m_loadFailed)
        m_watcher->watch(QDir::cleanPath(m_folder.toLocalFile()));
}

void Workspace::reloadChanges()
{
    // The fingerprint check comes first, so an event that changed nothing costs no full scan.
    if (m_loadFailed || !folderDiffers())
        return;
    SyncedScan synced;
    try {
        synced = scanSynced(m_folder);
    } catch (const UserError &) {
        return; // gone or unreadable for now: the next change or Refresh Folder tells
    }

    // A snapshot of the library before the reload: it tells new or changed projects apart, and
    // takeCopies uses it to see which side of a conflict this app held.
    QHash<QUuid, Project> heldBefore;
    for (const Project &project : std::as_const(m_library.projects))
        heldBefore.insert(project.id, project);

    // Another program's version of a project replaces ours; its steps are used up.
    QSet<QUuid> replaced;
    QList<Project> projects;
    QHash<QUuid, QUrl> files;
    QHash<QUuid, FileFingerprint> fingerprints;
    for (ProjectFileEntry &entry : synced.scan.projects) {
        const auto held = heldBefore.constFind(entry.project.id);
        // A project counts as changed when it is new, differs from what was held, or now lies in a
        // different file.
        if (held == heldBefore.cend() || *held != entry.project || m_files.value(entry.project.id) != entry.url) {
            // Both sides of a live conflict are kept out of the merge bases, as
            // SyncedScan::inConflict explains.
            if (!synced.inConflict(entry.project.id))
                m_bases->record(entry.project.id, entry.bytes, entry.fingerprint);
            if (held != heldBefore.cend())
                replaced.insert(entry.project.id);
        }
        files.insert(entry.project.id, entry.url);
        fingerprints.insert(entry.project.id, entry.fingerprint);
        // The bytes were needed only for the base; they are dropped so the library does not keep a
        // second copy of every file.
        entry.bytes.clear();
        projects.append(std::move(entry.project));
    }
    // A held project whose file vanished is also treated as replaced, so its undo steps go as
    // well.
    for (auto it = heldBefore.cbegin(); it != heldBefore.cend(); ++it) {
        if (!files.contains(it.key()))
            replaced.insert(it.key());
    }
    // Steps are dropped before the library changes, while every remaining step still matches the
    // versions it recorded.
    forgetSteps(replaced);

    // The selection stays if its project is still listed; otherwise the saved preference, if
    // listed, and failing that the first project.
    std::optional<QUuid> selection = m_library.selected;
    if (!selection || !files.contains(*selection)) {
        selection.reset();
        if (const std::optional<QUuid> saved = m_preferences.selection(); saved && files.contains(*saved))
            selection = saved;
        else if (!projects.isEmpty())
            selection = projects.first().id;
    }

    Fields fields;
    if (m_files != files) {
        m_files = std::move(files);
        fields |= Field::files;
    }
    m_records->fingerprints = std::move(fingerprints);
    Library library{std::move(projects), selection};
    if (m_library != library) {
        const QList<Project> previous = m_library.projects;
        m_library = std::move(library);
        renumber(previous);
        fields |= Field::library;
    }
    m_preferences.setSelection(selection);
    if (m_issues != synced.scan.issues) {
        m_issues = synced.scan.issues;
        fields |= Field::issues;
    }
    if (fields)
        Q_EMIT changed(fields);

    // Copies are taken only once the new library is in place, because prepareMerge merges against
    // the project as it stands now.
    takeCopies(synced, heldBefore);
    // Runs last, so the record matches the folder after any copies that takeCopies moved to the
    // trash.
    rememberFolder(synced);
}

PendingMerge Workspace::prepareMerge(const Project &file, const Project &copy, const QUrl &copyURL,
                                     const QByteArray &copyBytes, const Project &held)
{
    PendingMerge merge;
    merge.projectID = copy.id;
    merge.copyURL = copyURL;
    merge.file = file;
    merge.copy = copy;
    merge.copyFingerprint = std::make_shared<const FileFingerprint>(FileFingerprint::of(copyBytes));
    // The copy is what this app held before the file was replaced: ours went aside.
    merge.copyIsThisDevice = merge.copy == held && merge.file != held;
    const QString path = copyURL.toLocalFile();
    auto known = m_records->copyBases.find(path);
    // The base is kept per copy path and fixed while the copy's bytes stay the same; a copy with
    // new bytes gets a fresh base from m_bases.
    if (known == m_records->copyBases.end() || known->copy != *merge.copyFingerprint)
        known = m_records->copyBases.insert(
            path, {*merge.copyFingerprint, m_bases->baseFor(merge.projectID, merge.file, merge.copy)});
    const std::optional<Project> base = known->base;
    // With no base, the graphs are merged as two sides with no common ancestor.
    merge.merge = mergeGraphs(base ? std::optional(base->graph) : std::nullopt, merge.file.graph, merge.copy.graph);
    // Starting from the file keeps its other fields; only the name, the layout direction flag and
    // the graph come from the merge.
    merge.merged = merge.file;
    merge.merged.name = settled(base, &Project::name, merge.file, merge.copy, merge.copyIsThisDevice);
    merge.merged.vertical = settled(base, &Project::vertical, merge.file, merge.copy, merge.copyIsThisDevice);
    merge.merged.graph = merge.merge.graph;
    return merge;
}

void Workspace::takeCopies(const SyncedScan &synced, const QHash<QUuid, Project> &heldBefore)
{
    QList<PendingMerge> pending;
    for (const SyncedScan::Copy &copy : synced.copies) {
        const qsizetype index = m_library.indexOf(copy.project.id);
        if (index < 0)
            continue;
        // A project that was not held before the reload counts as held as it is now.
        const Project held = heldBefore.value(copy.project.id, m_library.projects[index]);
        PendingMerge merge = prepareMerge(m_library.projects[index], copy.project, copy.url, copy.bytes, held);
        const QString path = copy.url.toLocalFile();
        const auto deferred = m_records->deferred.constFind(path);
        // A deferral holds only while the copy keeps the fingerprint it had when deferred; a copy
        // changed since is offered again.
        merge.deferred = deferred != m_records->deferred.cend() && *deferred == *merge.copyFingerprint;
        // A clean merge is done at once, unless it was deferred; if it has conflicts, or mergeNow
        // fails, it stays pending for the user.
        if (!merge.deferred && !merge.merge.hasConflicts() && mergeNow(merge, {}))
            continue;
        pending.append(merge);
    }
    // Forget what no longer lies in the folder.
    auto present = [&](const QString &path) {
        return std::any_of(synced.copies.cbegin(), synced.copies.cend(),
                           [&](const SyncedScan::Copy &copy) { return copy.url.toLocalFile() == path; });
    };
    // Deferrals and fixed bases are dropped for copies that are no longer in the folder.
    for (auto it = m_records->deferred.begin(); it != m_records->deferred.end();)
        it = present(it.key()) ? std::next(it) : m_records->deferred.erase(it);
    for (auto it = m_records->copyBases.begin(); it != m_records->copyBases.end();)
        it = present(it.key()) ? std::next(it) : m_records->copyBases.erase(it);
    // The comparison is made in order, pair by pair, so listeners hear of merges only when the
    // pending list has really changed.
    const bool differs = pending.size() != m_merges.size() ||
                         !std::equal(pending.cbegin(), pending.cend(), m_merges.cbegin(),
                                     [](const PendingMerge &a, const PendingMerge &b) {
                                         return a.projectID == b.projectID && a.copyURL == b.copyURL &&
                                                a.deferred == b.deferred && a.merge == b.merge && a.file == b.file;
                                     });
    m_merges = std::move(pending);
    if (differs)
        Q_EMIT changed(Field::merges);
}

const PendingMerge *Workspace::pendingMerge(const QUuid &projectID) const
{
    for (const PendingMerge &merge : m_merges) {
        if (merge.projectID == projectID)
            return &merge;
    }
    return nullptr;
}

bool Workspace::completeMerge(const QUuid &projectID, const QHash<TaskID, MergeSide> &choices)
{
    const auto found = std::find_if(m_merges.cbegin(), m_merges.cend(),
                                    [&](const PendingMerge &merge) { return merge.projectID == projectID; });
    if (found == m_merges.cend())
        return false;
    // The project may have been edited since the copy was found: merged as it is now.
    const qsizetype index = m_library.indexOf(projectID);
    std::optional<QByteArray> bytes;
    try {
        // The copy is read again: it must still hold the exact bytes the merge was prepared from.
        bytes = ProjectFiles::readDocument(found->copyURL.toLocalFile());
    } catch (const UserError &) {
    }
    if (index < 0 || !bytes || FileFingerprint::of(*bytes) != *found->copyFingerprint) {
        setError(tr("The project or its copy changed meanwhile. Please try again."));
        return false;
    }
    // If the project was edited since the copy was found, the merge is prepared again against the
    // project as it is now.
    PendingMerge merge = found->file == m_library.projects[index]
                             ? *found
                             : prepareMerge(m_library.projects[index], found->copy, found->copyURL, *bytes,
                                            found->copyIsThisDevice ? found->copy : m_library.projects[index]);
    // The original flag is kept either way, so a merge prepared again still treats the same side
    // as this device's.
    merge.copyIsThisDevice = found->copyIsThisDevice;
    if (!mergeNow(merge, choices)) {
        // mergeNow may already have set a more precise error, for example from moving the copy to
        // the trash.
        if (!m_error)
            setError(tr("The project or its copy changed meanwhile. Please try again."));
        return false;
    }
    m_merges.erase(std::remove_if(m_merges.begin(), m_merges.end(),
                                  [&](const PendingMerge &pending) { return pending.projectID == projectID; }),
                   m_merges.end());
    // Clears any deferral on this path, so a copy that is later restored is recorded afresh.
    m_records->deferred.remove(merge.copyURL.toLocalFile());
    Q_EMIT changed(Field::merges);
    rememberFolder();
    return true;
}

void Workspace::deferMerge(const QUuid &projectID)
{
    for (PendingMerge &merge : m_merges) {
        if (merge.projectID != projectID || merge.deferred)
            continue;
        merge.deferred = true;
        // The fingerprint lets takeCopies keep the copy deferred across reloads for as long as its
        // bytes stay the same.
        m_records->deferred.insert(merge.copyURL.toLocalFile(), *merge.copyFingerprint);
        Q_EMIT changed(Field::merges);
    }
}

bool Workspace::mergeNow(const PendingMerge &merge, const QHash<TaskID, MergeSide> &choices)
{
    const qsizetype index = m_library.indexOf(merge.projectID);
    // The merge only applies to the exact project it was prepared against; otherwise takeCopies or
    // completeMerge must prepare it again.
    if (index < 0 || m_library.projects[index] != merge.file)
        return false;
    const QString copyPath = merge.copyURL.toLocalFile();
    std::optional<QByteArray> bytes;
    try {
        bytes = ProjectFiles::readDocument(copyPath);
    } catch (const UserError &) {
    }
    if (!bytes || FileFingerprint::of(*bytes) != *merge.copyFingerprint)
        return false; // the copy changed or went: the next look at the folder decides again
    const CopyFile copy{copyPath, *bytes};

    Project after = merge.merged;
    after.graph = resolveMerge(merge.merge, choices);
    const Project before = m_library.projects[index];
    // Nothing to write and nothing the user chose against, so the copy goes to the trash without
    // an undo step.
    if (after == before && !merge.merge.hasConflicts()) {
        // Nothing in the copy that the file lacks.
        trashCopy(copy);
        return true;
    }
    // Where the user kept the file's side of every conflict, nothing is written, but the copy
    // holds what they chose against: a step, so that undo brings it back.
    const std::optional<QUuid> previous = m_library.selected;
    const quint64 versionBefore = versionOf(before.id);
    // When every conflict kept the file's side, after equals before and nothing is applied, yet a
    // step is still pushed; WorkspaceStep::replay treats equal states as a move of the copy alone.
    if (after != before && !apply(before, after, previous))
        return false;
    trashCopy(copy);
    if (m_undo)
        m_undo->push(new WorkspaceStep(this, tr("Merge Changes from Another Device"), before, after, previous, previous,
                                       {versionBefore, versionOf(before.id)}, copy));
    return true;
}

void Workspace::trashCopy(const CopyFile &copy)
{
    m_records->deferred.remove(copy.path);
    try {
        const std::optional<QByteArray> bytes = ProjectFiles::readDocument(copy.path);
        // Only a copy that still holds the merged bytes is trashed; one that changed since stays
        // in place for the next look at the folder.
        if (bytes && *bytes == copy.bytes)
            FileSystem::moveToTrash(copy.path);
    } catch (const UserError &failure) {
        setError(failure.message());
    }
    // Any pending merge for this copy is dropped along with it.
    m_merges.erase(std::remove_if(m_merges.begin(), m_merges.end(),
                                  [&](const PendingMerge &merge) { return merge.copyURL.toLocalFile() == copy.path; }),
                   m_merges.end());
    // Refreshes the record, so the copy's removal is not taken for a change made by another
    // program.
    rememberFolder();
}

void Workspace::restoreCopy(const CopyFile &copy)
{
    try {
        // The copy is put back only where no file now lies at its path; a copy that was put back
        // is deferred until the user asks again.
        if (FileSystem::createExclusive(copy.path, copy.bytes)) {
            // Back as the user wanted it: merged again only when asked.
            m_records->deferred.insert(copy.path, FileFingerprint::of(copy.bytes));
        }
    } catch (const UserError &failure) {
        setError(failure.message());
    }
    // The reload turns the restored copy back into a deferred pending merge.
    reloadChanges();
}

void Workspace::forgetSteps(const QSet<QUuid> &projects)
{
    if (!m_undo || projects.isEmpty())
        return;
    // QUndoStack cannot drop single commands: the others are pushed again in order and the index
    // moved back to where it was, without replaying anything.
    const int index = m_undo->index();
    QList<WorkspaceStep *> kept;
    int keptIndex = 0;
    bool dropped = false;
    for (int i = 0; i < m_undo->count(); ++i) {
        const auto *step = dynamic_cast<const WorkspaceStep *>(m_undo->command(i));
        // Commands that are not WorkspaceSteps are dropped as well, since they cannot be cloned.
        if (!step || projects.contains(step->projectID())) {
            dropped = true;
            continue;
        }
        kept.append(step->clone());
        if (i < index)
            ++keptIndex;
    }
    // With nothing dropped, the clones are deleted and the stack is left untouched.
    if (!dropped) {
        qDeleteAll(kept);
        return;
    }
    m_undo->clear();
    // Each clone starts flagged as pushed, so the redo called when it is pushed does not replay
    // the change.
    for (WorkspaceStep *step : std::as_const(kept))
        m_undo->push(step);
    // While silent, the undo calls that setIndex makes move only the index and change no file.
    for (WorkspaceStep *step : std::as_const(kept))
        step->setSilent(true);
    m_undo->setIndex(keptIndex);
    for (WorkspaceStep *step : std::as_const(kept))
        step->setSilent(false);
}

} // namespace corvane
