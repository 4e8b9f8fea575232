#include "documents/ProjectFiles.h"

#include "platform/FileSystem.h"
#include "platform/FolderLock.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QLocale>
#include <QSemaphore>
#include <QTextBoundaryFinder>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <exception>
#include <future>
#include <memory>
#include <optional>
#include <system_error>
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

QString folderMissing(const QString &path)
{
    const QString name = path.mid(path.lastIndexOf(u'/') + 1);
    return Texts::tr("The folder “%1” can’t be found. It may have been moved, renamed or deleted.")
        .arg(name.isEmpty() ? path : name);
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

QString invalidFileName()
{
    return Texts::tr("The file’s name isn’t valid UTF-8 text. Rename the file to open it.");
}

QString outOfMemory()
{
    return Texts::tr("There isn’t enough memory to open this file.");
}

QString tooLarge(qint64 size)
{
    const QString text = QLocale().formattedDataSize(size, 1, QLocale::DataSizeTraditionalFormat);
    return Texts::tr("This file is too large to be a Corvane project (%1).").arg(text);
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

bool isRegionalIndicatorAt(QStringView text, qsizetype i)
{
    // U+1F1E6 to U+1F1FF: the surrogate pair D83C DDE6 to D83C DDFF.
    return i >= 0 && i + 1 < text.size() && text[i] == QChar(0xD83C) && text[i + 1].unicode() >= 0xDDE6 &&
           text[i + 1].unicode() <= 0xDDFF;
}

// Whether a boundary lies between the two regional indicators of one flag. Qt 6.4's grapheme
// finder puts one there when the flag follows an emoji; flags pair up from the first indicator.
bool splitsRegionalIndicatorPair(QStringView text, qsizetype at)
{
    if (!isRegionalIndicatorAt(text, at))
        return false;
    qsizetype before = 0;
    for (qsizetype i = at - 2; isRegionalIndicatorAt(text, i); i -= 2)
        ++before;
    return before % 2 == 1;
}

// The ends of the text's user-perceived characters, in order. Qt 6.4's grapheme finder splits a
// flag (two regional indicators) that follows an emoji and then misses the end of the next flag:
// flags are paired here from the first indicator of each run.
QList<qsizetype> graphemeBoundaries(const QString &text)
{
    QList<qsizetype> boundaries;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype next = graphemes.toNextBoundary(); next > 0; next = graphemes.toNextBoundary()) {
        if (!splitsRegionalIndicatorPair(text, next))
            boundaries.append(next);
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isRegionalIndicatorAt(text, i))
            continue;
        qsizetype count = 0;
        for (; isRegionalIndicatorAt(text, i); i += 2) {
            if (++count % 2 == 0)
                boundaries.append(i + 2);
        }
    }
    std::sort(boundaries.begin(), boundaries.end());
    boundaries.erase(std::unique(boundaries.begin(), boundaries.end()), boundaries.end());
    return boundaries;
}

bool isFileNameTrimmed(QChar c)
{
    return c.isSpace() || c == u'.';
}

// The memory a save needs, kept from one save to the next so that saving a large project does
// not take fresh pages from the system each time. Saves run on the main thread; a scan's worker
// threads never touch it.
struct SaveBuffers {
    ProjectDocumentEncoder encoder;
    QByteArray read;
    // What the latest save on this thread wrote: the encoder's output number `serial` to `path`.
    struct LastWrite {
        QString path;
        FileFingerprint fingerprint;
        quint64 serial = 0;
    } lastWrite;
    // The last descriptor of the file a save swapped out, being closed on another thread.
    std::future<void> closing;
};

SaveBuffers &saveBuffers()
{
    thread_local SaveBuffers buffers;
    return buffers;
}

qint64 nowNanoseconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The bytes this thread last wrote to `path` when the encoder still holds them and they are the
// ones `expected` describes; empty otherwise.
QByteArrayView lastWrittenBytes(const QString &path, const FileFingerprint &expected)
{
    const SaveBuffers &buffers = saveBuffers();
    const SaveBuffers::LastWrite &last = buffers.lastWrite;
    if (!expected.isKnown() || last.path != path || !last.fingerprint.sameBytes(expected))
        return {};
    // The latest output, or the one before it when a save has encoded since.
    const ProjectDocumentEncoder &encoder = buffers.encoder;
    QByteArrayView bytes;
    if (last.serial == encoder.serial())
        bytes = encoder.latest();
    else if (last.serial + 1 == encoder.serial())
        bytes = encoder.previous();
    return bytes.size() == expected.size ? bytes : QByteArrayView();
}

// Checks the file under the lock and proves it still holds `expected`; returns it, still open,
// for the replace to recognise. A file that holds the bytes last read or written for `expected`
// (its fingerprint) settles it without decoding: the writer is deterministic, so equal bytes
// mean an equal project. Those bytes are compared with our own last write when we still hold
// it, else by their digest. The content is always compared: right after our own save its times
// cannot tell (a write in the same timestamp tick keeps them), and a check is exactly what
// follows a save. The file is read into the kept buffer unless it matches our last write; hand
// the buffer back with releaseChecked().
FileSystem::OpenedFile requireUnchanged(const QString &path, const Project &expected,
                                        const FileFingerprint &expectedFingerprint, const QString &changedMessage)
{
    // Held by the encoder until its next encode, after the replace.
    const QByteArrayView written = lastWrittenBytes(path, expectedFingerprint);
    std::optional<FileSystem::OpenedFile> current;
    try {
        current = FileSystem::openRegularFile(path, ProjectFiles::maximumDocumentSize, FileSystem::FinalLink::refuse,
                                              std::move(saveBuffers().read), written);
    } catch (const FileTooLarge &) {
        // Whatever it holds now, it is not the project last seen.
        throw FileError(changedMessage);
    }
    if (!current)
        throw FileError(notAProjectFile());
    if (current->matched())
        return std::move(*current);
    const QByteArray &data = current->data();
    // Our bytes hold the expected digest: a file that doesn't match them doesn't match it.
    if (written.isNull() && expectedFingerprint.isKnown() && data.size() == expectedFingerprint.size &&
        FileFingerprint::of(data).sameBytes(expectedFingerprint))
        return std::move(*current);
    if (decodeProjectDocument(data) != expected) {
        saveBuffers().read = current->takeData();
        throw FileError(changedMessage);
    }
    return std::move(*current);
}

void releaseChecked(FileSystem::OpenedFile &checked)
{
    saveBuffers().read = checked.takeData();
}

// Files are read with room for the JSON reader to parse them in place.
static_assert(FileSystem::readSpareCapacity >= jsonReadPadding);

// A document file opened and read whole, with readDocument's messages.
std::optional<FileSystem::OpenedFile> openDocument(const QString &path)
{
    try {
        return FileSystem::openRegularFile(path, ProjectFiles::maximumDocumentSize);
    } catch (const FileTooLarge &error) {
        throw FileError(tooLarge(error.size()));
    } catch (const std::bad_alloc &) {
        throw FileError(outOfMemory());
    }
}

// What reading one file of a scan gave: the project with its URL and fingerprint, or the reason
// it is left out.
struct LoadedFile {
    QUrl url;
    std::optional<Project> project;
    FileFingerprint fingerprint;
    QByteArray bytes;
    QString issue;
};

// Reads and decodes one file; safe to run on any thread. Whatever goes wrong with one file, out
// of memory included, is that file's issue and never stops the scan.
LoadedFile loadProjectFile(const QString &path, std::optional<FileKind> listedKind, bool keepBytes)
{
    LoadedFile loaded;
    try {
        // The listing usually tells the kind; the folder itself was checked before.
        const FileKind kind = listedKind ? *listedKind : FileSystem::statNoFollow(path).kind;
        const qint64 openedAt = nowNanoseconds();
        const std::optional<FileSystem::OpenedFile> file =
            kind == FileKind::regular ? openDocument(path) : std::nullopt;
        if (!file)
            throw FileError(notAProjectFile());
        loaded.project = decodeProjectDocument(file->data());
        loaded.fingerprint = FileFingerprint::of(file->data());
        loaded.fingerprint.file = file->status();
        loaded.fingerprint.recordedAt = openedAt;
        loaded.url = QUrl::fromLocalFile(path);
        if (keepBytes)
            loaded.bytes = file->data();
    } catch (const UserError &error) {
        loaded.project.reset();
        loaded.issue = error.message();
    } catch (const std::bad_alloc &) {
        loaded.project.reset();
        loaded.issue = outOfMemory();
    } catch (const std::exception &error) {
        loaded.project.reset();
        loaded.issue = QString::fromLocal8Bit(error.what());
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

std::optional<QByteArray> ProjectFiles::readDocument(const QString &path, FileSystem::FinalLink link)
{
    try {
        return FileSystem::readRegularFile(path, maximumDocumentSize, link);
    } catch (const FileTooLarge &error) {
        throw FileError(tooLarge(error.size()));
    } catch (const std::bad_alloc &) {
        throw FileError(outOfMemory());
    }
}

size_t FileFingerprint::processKey()
{
    return QHashSeed::globalSeed();
}

FileFingerprint FileFingerprint::of(QByteArrayView data)
{
    // The process's random seed keys it.
    return of(data, processKey());
}

FileFingerprint FileFingerprint::of(QByteArrayView data, size_t seed)
{
    // Two differently seeded runs of Qt's keyed hash (AES-based where the processor has it, else
    // SipHash).
    FileFingerprint fingerprint;
    fingerprint.size = data.size();
    fingerprint.digest[0] = quint64(qHashBits(data.data(), size_t(data.size()), seed ^ 0x9e3779b97f4a7c15u));
    fingerprint.digest[1] = quint64(qHashBits(data.data(), size_t(data.size()), seed ^ 0xc2b2ae3d27d4eb4fu));
    return fingerprint;
}

bool ProjectFiles::holdsKnownVersion(const QUrl &file, const FileFingerprint &known)
{
    const std::optional<QString> path = localPath(file);
    if (!path || !known.isKnown())
        return false;
    try {
        const std::optional<FileStatus> now = FileSystem::statNoFollowIfExists(*path);
        if (!now || now->kind != FileKind::regular)
            return false;
        // git's rule for "racily clean" entries: identical times settle it only when they lie
        // further back than one timestamp tick from when the bytes were known to be there.
        if (known.file.kind == FileKind::regular && now->isSameVersion(known.file) &&
            known.recordedAt - now->lastChange() >= now->timestampGranularity())
            return true;
        const std::optional<FileSystem::OpenedFile> current =
            FileSystem::openRegularFile(*path, maximumDocumentSize, FileSystem::FinalLink::refuse);
        return current && current->data().size() == known.size && FileFingerprint::of(current->data()).sameBytes(known);
    } catch (const SystemError &) {
        return false;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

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
        if (!path)
            throw FileError(notAFolder());
        const std::optional<FileStatus> status = FileSystem::statNoFollowIfExists(*path);
        if (!status)
            throw FileError(folderMissing(*path));
        if (status->kind != FileKind::directory)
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
        if (!isProjectFileName(nameOf(*path)))
            throw FileError(notAProjectFile());
        const std::optional<FileStatus> status = FileSystem::statNoFollowIfExists(*path);
        if (!status)
            throw FileError(
                Texts::tr("“%1” can’t be found. It may have been moved, renamed or deleted.").arg(nameOf(*path)));
        if (status->kind != FileKind::regular)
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
    qsizetype kept = 0;
    qsizetype bytes = 0;
    for (const qsizetype next : graphemeBoundaries(trimmed)) {
        const qsizetype size = QStringView(trimmed).mid(kept, next - kept).toUtf8().size();
        if (bytes + size > maximumBytes)
            break;
        bytes += size;
        kept = next;
    }
    if (kept == 0)
        return QStringLiteral("Project");
    return trimmed.left(kept);
}

ProjectScan ProjectFiles::scan(const QUrl &folder, const std::function<bool(const QString &name)> &skip, bool keepBytes)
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
            // What a save cut short (a crash, kill -9) left behind; one in progress is kept.
            if (FileSystem::isTemporaryFileName(entry.name) && entry.kind != FileKind::directory) {
                FileSystem::removeStaleTemporaryFile(joined(folderPath, entry.name));
                continue;
            }
            if (isProjectFileName(entry.name) && !(skip && skip(entry.name)))
                candidates.push_back({orderKey(entry.name), std::move(entry)});
        }
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const Candidate &a, const Candidate &b) { return a.key < b.key; });

        // The files are read and decoded side by side; the results are then taken in file-name
        // order, which settles the order of the list, its issues and which file of a repeated ID
        // counts as the first.
        std::vector<LoadedFile> loaded(candidates.size());
        forEachIndex(candidates.size(), [&](size_t i) {
            if (candidates[i].entry.nameIsExact)
                loaded[i] =
                    loadProjectFile(joined(folderPath, candidates[i].entry.name), candidates[i].entry.kind, keepBytes);
        });

        ProjectScan result;
        result.projects.reserve(qsizetype(candidates.size()));
        QHash<QUuid, QString> firstFileOf;
        for (size_t i = 0; i < candidates.size(); ++i) {
            const QString &name = candidates[i].entry.name;
            LoadedFile &file = loaded[i];
            if (!candidates[i].entry.nameIsExact) {
                // Its path, rebuilt from the name as text, would name no file at all.
                result.issues.append(Texts::tr("“%1” — %2").arg(name, invalidFileName()));
                continue;
            }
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
            result.projects.append(
                {std::move(file.url), std::move(*file.project), file.fingerprint, std::move(file.bytes)});
        }
        return result;
    });
}

QUrl ProjectFiles::create(const Project &project, const QUrl &folder, FileFingerprint *written)
{
    return reportingSystemErrors([&] {
        const QByteArray bytes = encode(project);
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
            const qint64 createdAt = nowNanoseconds();
            if (FileSystem::createExclusive(path, bytes)) {
                if (written) {
                    *written = FileFingerprint::of(bytes);
                    // Taken after the fact: a write in between shows as another identity or,
                    // within the same tick, is caught by comparing content (see recordedAt).
                    if (const std::optional<FileStatus> status = FileSystem::statNoFollowIfExists(path))
                        written->file = *status;
                    written->recordedAt = createdAt;
                }
                return QUrl::fromLocalFile(path);
            }
        }
    });
}

void ProjectFiles::update(const Project &project, const QUrl &file, const Project &expected,
                          const FileFingerprint &expectedFingerprint, FileFingerprint *written)
{
    reportingSystemErrors([&] {
        SaveBuffers &buffers = saveBuffers();
        const QByteArray &bytes = buffers.encoder.encode(project);
        requireFile(file); // the folder must be real before it is locked
        const QString path = *localPath(file);
        // Digested on another thread while the bytes are written and synced, which mostly waits
        // for the disk.
        std::future<FileFingerprint> digest;
        if (written) {
            try {
                digest = std::async(std::launch::async, [&bytes] { return FileFingerprint::of(bytes); });
            } catch (const std::system_error &) {
            }
        }
        // Written and synced before the lock: under it, only the check and the swap remain.
        FileSystem::PreparedFile prepared(path, bytes);
        const FolderLock lock(FileSystem::parentOf(path));
        requireFile(file);
        FileSystem::OpenedFile checked =
            requireUnchanged(path, expected, expectedFingerprint, fileChanged(nameOf(path)));
        // From the exchange on, the file holds these bytes (or the replace fails).
        const qint64 replacedAt = nowNanoseconds();
        const bool replaced = prepared.replace(checked);
        releaseChecked(checked);
        buffers.lastWrite = {};
        if (!replaced)
            throw FileError(fileChanged(nameOf(path)));
        // Closing the last descriptor of the swapped-out file frees its cached pages, a few
        // milliseconds for a large file: not on this thread. The previous close has long
        // finished by the time the next save waits for it here.
        try {
            buffers.closing = std::async(std::launch::async, [file = std::move(checked)]() mutable {
                const FileSystem::OpenedFile last = std::move(file);
            });
        } catch (const std::system_error &) {
        }
        if (written) {
            *written = digest.valid() ? digest.get() : FileFingerprint::of(bytes);
            written->file = prepared.written();
            written->recordedAt = replacedAt;
            buffers.lastWrite = {path, *written, buffers.encoder.serial()};
        }
    });
}

void ProjectFiles::trash(const QUrl &file, const Project &expected, const FileFingerprint &expectedFingerprint)
{
    reportingSystemErrors([&] {
        requireFile(file);
        const QString path = *localPath(file);
        const FolderLock lock(FileSystem::parentOf(path));
        requireFile(file);
        FileSystem::OpenedFile checked =
            requireUnchanged(path, expected, expectedFingerprint, fileChanged(nameOf(path)));
        releaseChecked(checked);
        FileSystem::moveToTrash(path);
    });
}

QUrl ProjectFiles::move(const QUrl &file, const Project &expected, const QUrl &folder,
                        const FileFingerprint &expectedFingerprint)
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
        FileSystem::OpenedFile checked = requireUnchanged(source, expected, expectedFingerprint,
                                                          Texts::tr("The project has changed since it was opened."));
        releaseChecked(checked);
        if (FileSystem::statNoFollowIfExists(destination))
            throw FileError(nameTaken());
        // Refuses a name another program took since the check.
        if (!FileSystem::moveNoReplace(source, destination))
            throw FileError(nameTaken());
        return QUrl::fromLocalFile(destination);
    });
}

} // namespace corvane
