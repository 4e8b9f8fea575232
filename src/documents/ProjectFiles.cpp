#include "documents/ProjectFiles.h"

#include "platform/FileSystem.h"
#include "platform/FolderLock.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QSemaphore>
#include <QTextBoundaryFinder>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace corvane {

namespace {

// This file's texts, in one translation context.
struct Texts {
    Q_DECLARE_TR_FUNCTIONS(corvane::ProjectFiles)
};

QString notAFolder()
{
    return Texts::tr("Choose a folder instead of a file or symbolic link.");
}

QString notAProjectFile()
{
    return Texts::tr("Choose a regular .corvane file. Symbolic links aren’t supported.");
}

QString fileChanged(const QString &fileName)
{
    return Texts::tr("“%1” has changed. Reload the project and try again.").arg(fileName);
}

QString nameTaken()
{
    return Texts::tr("A file with this name already exists.");
}

// Runs a file operation, reporting a failed system call as the operation's own error.
template <typename Operation> auto reportingSystemErrors(Operation &&operation) -> decltype(operation())
{
    try {
        return operation();
    } catch (const SystemError &error) {
        throw FileError(error.message());
    }
}

// The local path a file URL names, without "." or ".." parts or a trailing slash (which would
// make the system resolve a final symbolic link).
std::optional<QString> localPath(const QUrl &url)
{
    if (!url.isLocalFile())
        return std::nullopt;
    const QString path = url.toLocalFile();
    if (path.isEmpty())
        return std::nullopt;
    return QDir::cleanPath(path);
}

QString nameOf(const QString &path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

QString joined(const QString &folder, const QString &name)
{
    if (folder.endsWith(u'/'))
        return folder + name;
    return folder + u'/' + name;
}

// The text after the last full stop; a name that only starts with one has no extension.
QStringView extensionOf(QStringView name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? name.mid(dot + 1) : QStringView();
}

// The key that orders file names: the canonical composed form, whose UTF-8 bytes compare in
// the order of the Unicode scalar values.
QByteArray orderKey(const QString &name)
{
    return name.normalized(QString::NormalizationForm_C).toUtf8();
}

bool isFileNameTrimmed(QChar c)
{
    return c.isSpace() || c == u'.';
}

// Checks the file under the lock and proves it still holds `expected`. The bytes last read or
// written for `expected` settle it without decoding when the file holds exactly them; the
// writer is deterministic, so equal bytes mean an equal project.
void requireUnchanged(const QString &path, const Project &expected, const QByteArray &expectedBytes,
                      const QString &changedMessage)
{
    const std::optional<QByteArray> current = FileSystem::readRegularFile(path);
    if (!current)
        throw FileError(notAProjectFile());
    if (!expectedBytes.isEmpty() && *current == expectedBytes)
        return;
    if (decodeProjectDocument(*current) != expected)
        throw FileError(changedMessage);
}

// Files are read with room for the JSON reader to parse them in place.
static_assert(FileSystem::readSpareCapacity >= jsonReadPadding);

// What reading one file of a scan gave: the project with its URL and bytes, or the reason it is
// left out, or (for anything that is no fault of the file) the exception to pass on.
struct LoadedFile {
    QUrl url;
    std::optional<Project> project;
    QByteArray bytes;
    QString issue;
    std::exception_ptr failure;
};

// Reads and decodes one file; safe to run on any thread.
LoadedFile loadProjectFile(const QString &path, std::optional<FileKind> listedKind)
{
    LoadedFile loaded;
    try {
        // The listing usually tells the kind; the folder itself was checked before.
        const FileKind kind = listedKind ? *listedKind : FileSystem::statNoFollow(path).kind;
        std::optional<QByteArray> bytes = kind == FileKind::regular ? FileSystem::readRegularFile(path) : std::nullopt;
        if (!bytes)
            throw FileError(notAProjectFile());
        loaded.project = decodeProjectDocument(*bytes);
        loaded.bytes = std::move(*bytes);
        loaded.url = QUrl::fromLocalFile(path);
    } catch (const UserError &error) {
        loaded.project.reset();
        loaded.issue = error.message();
    } catch (...) {
        loaded.project.reset();
        loaded.failure = std::current_exception();
    }
    return loaded;
}

// Runs work(i) for every i below count: on the calling thread, helped by those threads of the
// global pool that are idle right now. Only idle threads are asked, so the work finishes even
// when the pool is busy or the caller is itself one of its threads. `work` must not throw.
template <typename Work> void forEachIndex(size_t count, Work work)
{
    std::atomic<size_t> next = 0;
    auto drain = [&] {
        for (size_t i = next.fetch_add(1, std::memory_order_relaxed); i < count;
             i = next.fetch_add(1, std::memory_order_relaxed))
            work(i);
    };
    // Small jobs are not worth handing out.
    constexpr size_t itemsPerHelper = 16;
    QThreadPool *const pool = QThreadPool::globalInstance();
    const size_t wanted = std::min(count / itemsPerHelper, size_t(std::max(0, pool->maxThreadCount() - 1)));
    // Shared, so that it outlives the caller's frame while a helper is still inside release().
    const auto finished = std::make_shared<QSemaphore>();
    int helpers = 0;
    for (size_t h = 0; h < wanted; ++h) {
        if (!pool->tryStart([&drain, finished] {
                drain();
                finished->release();
            }))
            break;
        ++helpers;
    }
    drain();
    finished->acquire(helpers);
}

} // namespace

bool ProjectFiles::fileNameLess(const QString &a, const QString &b)
{
    return orderKey(a) < orderKey(b);
}

bool ProjectFiles::isProjectFileName(const QString &name)
{
    return extensionOf(name).compare(u"corvane", Qt::CaseInsensitive) == 0;
}

void ProjectFiles::requireFolder(const QUrl &folder)
{
    reportingSystemErrors([&] {
        const std::optional<QString> path = localPath(folder);
        if (!path || FileSystem::statNoFollow(*path).kind != FileKind::directory)
            throw FileError(notAFolder());
    });
}

void ProjectFiles::requireFile(const QUrl &file)
{
    reportingSystemErrors([&] {
        const std::optional<QString> path = localPath(file);
        if (!path)
            throw FileError(notAProjectFile());
        requireFolder(QUrl::fromLocalFile(FileSystem::parentOf(*path)));
        if (!isProjectFileName(nameOf(*path)) || FileSystem::statNoFollow(*path).kind != FileKind::regular)
            throw FileError(notAProjectFile());
    });
}

QString ProjectFiles::filename(const QString &projectName)
{
    // Code points, with any unpaired surrogate already replaced by U+FFFD.
    QString replaced;
    replaced.reserve(projectName.size());
    for (const char32_t c : projectName.toUcs4()) {
        if (c == U'/' || c == U':' || c == U'\\' || QChar::category(c) == QChar::Other_Control)
            replaced += u'-';
        else
            replaced += QChar::fromUcs4(c);
    }

    qsizetype begin = 0;
    qsizetype end = replaced.size();
    while (begin < end && isFileNameTrimmed(replaced.at(begin)))
        ++begin;
    while (end > begin && isFileNameTrimmed(replaced.at(end - 1)))
        --end;
    const QString trimmed = replaced.mid(begin, end - begin);

    // Whole user-perceived characters only, while they fit in 220 UTF-8 bytes.
    constexpr qsizetype maximumBytes = 220;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, trimmed);
    qsizetype kept = 0;
    qsizetype bytes = 0;
    for (qsizetype next = graphemes.toNextBoundary(); next > 0; next = graphemes.toNextBoundary()) {
        bytes += QStringView(trimmed).mid(kept, next - kept).toUtf8().size();
        if (bytes > maximumBytes)
            break;
        kept = next;
    }
    if (kept == 0)
        return QStringLiteral("Project");
    return trimmed.left(kept);
}

ProjectScan ProjectFiles::scan(const QUrl &folder)
{
    return reportingSystemErrors([&] {
        requireFolder(folder);
        const QString folderPath = *localPath(folder);

        struct Candidate {
            QByteArray key;
            FolderEntry entry;
        };
        std::vector<Candidate> candidates;
        for (FolderEntry &entry : FileSystem::listFolder(folderPath)) {
            if (isProjectFileName(entry.name))
                candidates.push_back({orderKey(entry.name), std::move(entry)});
        }
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const Candidate &a, const Candidate &b) { return a.key < b.key; });

        // The files are read and decoded side by side; the results are then taken in file-name
        // order, which settles the order of the list, its issues and which file of a repeated ID
        // counts as the first.
        std::vector<LoadedFile> loaded(candidates.size());
        forEachIndex(candidates.size(), [&](size_t i) {
            loaded[i] = loadProjectFile(joined(folderPath, candidates[i].entry.name), candidates[i].entry.kind);
        });

        ProjectScan result;
        result.projects.reserve(qsizetype(candidates.size()));
        QHash<QUuid, QString> firstFileOf;
        for (size_t i = 0; i < candidates.size(); ++i) {
            const QString &name = candidates[i].entry.name;
            LoadedFile &file = loaded[i];
            if (file.failure)
                std::rethrow_exception(file.failure);
            if (!file.project) {
                result.issues.append(Texts::tr("“%1” — %2").arg(name, file.issue));
                continue;
            }
            if (const auto first = firstFileOf.constFind(file.project->id); first != firstFileOf.cend()) {
                result.issues.append(
                    Texts::tr("“%1” — %2").arg(name, Texts::tr("This project has the same ID as “%1”.").arg(*first)));
                continue;
            }
            firstFileOf.insert(file.project->id, name);
            result.projects.append({std::move(file.url), std::move(*file.project), std::move(file.bytes)});
        }
        return result;
    });
}

QUrl ProjectFiles::create(const Project &project, const QUrl &folder, QByteArray *written)
{
    return reportingSystemErrors([&] {
        QByteArray bytes = encode(project);
        requireFolder(folder);
        const QString folderPath = *localPath(folder);
        // Not needed to avoid overwriting (the write refuses taken names) but it keeps two
        // instances from adding the same project at once.
        const FolderLock lock(folderPath);
        const ProjectScan existing = scan(folder);
        const bool present = std::any_of(existing.projects.cbegin(), existing.projects.cend(),
                                         [&](const ProjectFileEntry &entry) { return entry.project.id == project.id; });
        if (present)
            throw FileError(Texts::tr("This project is already in the folder. Choose Refresh Folder to see it."));

        const QString base = filename(project.name);
        for (qint64 n = 1;; ++n) {
            const QString suffix = n == 1 ? QString() : u' ' + QString::number(n);
            const QString name = base + suffix + QStringLiteral(".corvane");
            const QString path = joined(folderPath, name);
            if (FileSystem::createExclusive(path, bytes)) {
                if (written)
                    *written = std::move(bytes);
                return QUrl::fromLocalFile(path);
            }
        }
    });
}

void ProjectFiles::update(const Project &project, const QUrl &file, const Project &expected,
                          const QByteArray &expectedBytes, QByteArray *written)
{
    reportingSystemErrors([&] {
        QByteArray bytes = encode(project);
        requireFile(file); // the folder must be real before it is locked
        const QString path = *localPath(file);
        const FolderLock lock(FileSystem::parentOf(path));
        requireFile(file);
        requireUnchanged(path, expected, expectedBytes, fileChanged(nameOf(path)));
        FileSystem::replaceFile(path, bytes);
        if (written)
            *written = std::move(bytes);
    });
}

void ProjectFiles::trash(const QUrl &file, const Project &expected, const QByteArray &expectedBytes)
{
    reportingSystemErrors([&] {
        requireFile(file);
        const QString path = *localPath(file);
        const FolderLock lock(FileSystem::parentOf(path));
        requireFile(file);
        requireUnchanged(path, expected, expectedBytes, fileChanged(nameOf(path)));
        FileSystem::moveToTrash(path);
    });
}

QUrl ProjectFiles::move(const QUrl &file, const Project &expected, const QUrl &folder, const QByteArray &expectedBytes)
{
    return reportingSystemErrors([&] {
        requireFolder(folder);
        requireFile(file);
        const QString source = *localPath(file);
        const QString destinationFolder = *localPath(folder);
        const QString destination = joined(destinationFolder, nameOf(source));
        const FolderLock lock(FileSystem::parentOf(source), destinationFolder);
        requireFolder(folder);
        requireFile(file);
        requireUnchanged(source, expected, expectedBytes, Texts::tr("The project has changed since it was opened."));
        if (FileSystem::statNoFollowIfExists(destination))
            throw FileError(nameTaken());
        // Refuses a name another program took since the check.
        if (!FileSystem::moveNoReplace(source, destination))
            throw FileError(nameTaken());
        return QUrl::fromLocalFile(destination);
    });
}

} // namespace corvane
