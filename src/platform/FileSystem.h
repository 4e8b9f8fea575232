#pragma once

#include "model/UserError.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

namespace corvane {

// A failed system call, carrying the system's own description of the error.
class SystemError : public UserError {
public:
    explicit SystemError(int code);
    SystemError(int code, QString message);

    int code() const noexcept { return m_code; }

private:
    int m_code;
};

// A file refused because it is larger than the reader's limit; nothing of it was read.
class FileTooLarge : public SystemError {
public:
    explicit FileTooLarge(qint64 size);

    qint64 size() const noexcept { return m_size; }

private:
    qint64 m_size;
};

enum class FileKind { regular, directory, symbolicLink, other };

struct FileStatus {
    FileKind kind = FileKind::other;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    quint32 permissions = 0; // the mode's permission bits
    // Modification and status change times, in nanoseconds since the epoch.
    qint64 modified = 0;
    qint64 changed = 0;

    bool isSameItem(const FileStatus &other) const { return device == other.device && inode == other.inode; }
    // The same item, and nothing written to it or changed about it since: a write, a truncation,
    // a chmod or a rename sets the change time to the current time, which no program can set back.
    bool isSameVersion(const FileStatus &other) const
    {
        return isSameItem(other) && size == other.size && modified == other.modified && changed == other.changed;
    }
    // The later of the two times: anything done to the file since has a later one.
    qint64 lastChange() const { return std::max(modified, changed); }
    // How far apart two changes must be for the filesystem to give them different times (its
    // timestamp granularity, or the kernel clock's tick where that is coarser): within it, a
    // second change may leave both times as the first set them.
    qint64 timestampGranularity() const;
};

struct FolderEntry {
    QString name;
    // The kind as the listing reports it; empty where the filesystem does not say.
    std::optional<FileKind> kind;
    // False when the name on disk is not valid text (UTF-8 here): `name` then shows it with
    // replacement characters and does not reach the file.
    bool nameIsExact = true;
};

// File operations that never follow a symbolic link at the path they are given (links in the
// folders above it are the user’s business). Linux here; other systems get their own file.
// Failures throw SystemError.
namespace FileSystem {

// The folder a path names its item in ("." for a bare name, "/" for an item of the root).
QString parentOf(const QString &path);

// The item at the path itself.
FileStatus statNoFollow(const QString &path);
// The same, or nothing when no item has that name.
std::optional<FileStatus> statNoFollowIfExists(const QString &path);

// A file name from the system as text, exactly: a leading U+FEFF is a character here, not a byte
// order mark (QFile::decodeName drops it, and the name would then reach no file).
QString decodeFileName(QByteArrayView name);

// The folder's direct entries, hidden ones included, without "." and "..". A link in place of
// the folder is refused.
QList<FolderEntry> listFolder(const QString &folder);

// Spare capacity readRegularFile leaves after the data, so that a parser that reads a little past
// the end can use the buffer in place instead of copying it.
inline constexpr qsizetype readSpareCapacity = 64;

// Files larger than this are refused by readRegularFile unless the caller gives another limit.
// The size is checked before anything is allocated: a sparse file can claim any size.
inline constexpr qint64 defaultReadLimit = qint64(256) * 1024 * 1024;

enum class FinalLink { refuse, follow };

// The whole content of a regular file, with at least readSpareCapacity bytes of spare capacity;
// nothing when the path names a link (unless `link` says to follow it), a folder or anything else
// that is not a regular file. A file above `limit` bytes throws FileTooLarge.
std::optional<QByteArray> readRegularFile(const QString &path, qint64 limit = defaultReadLimit,
                                          FinalLink link = FinalLink::refuse);

// A regular file opened and read whole, kept open so that it can be recognised later: the check
// before a replace reads it, and the replace proves it swapped out exactly this file. `status()`
// was taken before the content was read.
class OpenedFile {
public:
    OpenedFile(OpenedFile &&other) noexcept;
    OpenedFile &operator=(OpenedFile &&other) noexcept;
    ~OpenedFile();
    OpenedFile(const OpenedFile &) = delete;
    OpenedFile &operator=(const OpenedFile &) = delete;

    // Whether the file held exactly the bytes the caller expected (see openRegularFile); its
    // content is then not kept, and data() is empty.
    bool matched() const { return !m_matched.isNull(); }
    // The content, with at least readSpareCapacity bytes of spare capacity.
    const QByteArray &data() const { return m_data; }
    // The content, or the buffer handed in when the file matched.
    QByteArray takeData() { return std::move(m_data); }
    const FileStatus &status() const { return m_status; }
    // Whether the file still holds what was read or matched, read again through the same
    // descriptor.
    bool isUnchanged() const;

private:
    friend std::optional<OpenedFile> openRegularFile(const QString &, qint64, FinalLink, QByteArray, QByteArrayView);
    OpenedFile(int fd, QByteArray data, QByteArrayView matched, FileStatus status);

    int m_fd = -1;
    QByteArray m_data;
    QByteArrayView m_matched;
    FileStatus m_status;
};

// As readRegularFile, keeping the file open. The content is read into `reuse` when its memory is
// large enough and not shared, so that a caller who hands back the last buffer (takeData()) reads
// without fresh allocations. A file that holds exactly `expected` is only compared with it, a
// piece at a time, and not kept (matched()); the caller keeps `expected` as long as the file is
// open.
std::optional<OpenedFile> openRegularFile(const QString &path, qint64 limit = defaultReadLimit,
                                          FinalLink link = FinalLink::refuse, QByteArray reuse = {},
                                          QByteArrayView expected = {});

// New content for an existing file, written and synced under no name (or a hidden temporary
// one) before the caller takes its lock, so that the lock is held only for the check and the
// swap. Removed again unless it took the file's place.
class PreparedFile {
public:
    // Gives the new file the permissions of the regular file at `path`, if there is one.
    PreparedFile(const QString &path, QByteArrayView data);
    ~PreparedFile();
    PreparedFile(const PreparedFile &) = delete;
    PreparedFile &operator=(const PreparedFile &) = delete;

    // Puts the new content in place of `checked`, the file the caller read at the path and found
    // unchanged. False, with the path left holding what it holds, when the item there is no
    // longer `checked` as it was read: an outside save that lands meanwhile is never lost.
    // What is swapped out is recognised by its identity (device, inode, size, modification and
    // change time); only when `checked` had been changed within the timestamp granularity of
    // this file's writing, so that a later write could have kept those times, is it read again.
    bool replace(const OpenedFile &checked);
    // Puts the new content in place of whatever is at the path.
    void replace();
    // The file at the path after a successful replace: ours, as we left it.
    const FileStatus &written() const { return m_written; }

private:
    void name();
    void finish();

    QString m_path;
    QString m_folder;
    int m_fd = -1;
    bool m_unnamed = false;
    QByteArray m_tempPath; // empty while the content has no name
    // The modification time the filesystem gave the new content: its own clock's "now" at a
    // moment before the caller's check.
    qint64 m_stamp = 0;
    FileStatus m_written;
};

// Whether a name is one our own temporary files get (".corvane-" and twelve letters or digits).
bool isTemporaryFileName(QStringView name);
// Removes a temporary file of ours left behind by a process that ended mid-save: one that
// nobody holds locked and that was not written recently. False when it is kept.
bool removeStaleTemporaryFile(const QString &path);

// Makes the folder's entries durable. Best effort: false when the system refused.
bool syncFolder(const QString &folder);

// Writes a new file that appears whole or not at all. False, with nothing written, when an item
// already has the name. `permissions` default to the process's umask applied to 0666.
bool createExclusive(const QString &path, QByteArrayView data, std::optional<quint32> permissions = {});

// Replaces the item at the path with a regular file holding `data`, atomically: readers see the
// old content or the new, never a part. A link at the path is replaced, not followed. An existing
// regular file's permissions are kept.
void replaceFile(const QString &path, QByteArrayView data);

// Renames a regular file without replacing anything: false, with both untouched, when an item
// already has the target name. Across filesystems the file is copied exclusively, synced and
// only then removed at its old place.
bool moveNoReplace(const QString &from, const QString &to);

// Moves the item to the user's Trash, where the desktop can restore it.
void moveToTrash(const QString &path);

// Creates the folder and the missing folders above it. An existing folder is fine; anything
// else at the path is refused.
void makeFolders(const QString &path);

// The steps behind createExclusive and moveNoReplace, each usable on its own so that every
// fallback can be exercised on any filesystem.
namespace detail {
enum class Publish { done, exists, unsupported };
// An unnamed temporary file (O_TMPFILE) linked into place.
Publish createByLinkingUnnamedFile(const QString &path, QByteArrayView data, std::optional<quint32> permissions);
// A named temporary file renamed into place without replacing.
Publish createByRenamingTempFile(const QString &path, QByteArrayView data, std::optional<quint32> permissions);
// A named temporary file hard-linked into place, then unlinked.
Publish createByLinkingTempFile(const QString &path, QByteArrayView data, std::optional<quint32> permissions);
// An exclusive open of the final name, removed again if writing fails.
Publish createByExclusiveOpen(const QString &path, QByteArrayView data, std::optional<quint32> permissions);
// Copies a regular file exclusively, then removes the original.
bool moveByCopying(const QString &from, const QString &to);

// For tests: makes PreparedFile::replace(checked) act as on a filesystem without the atomic
// exchange, or as where every change lands within the timestamp granularity of the last.
void simulateMissingExchange(bool missing);
void simulateCoarseTimestamps(bool coarse);
// For tests: runs `before` right before PreparedFile::replace(checked) exchanges the files (after
// its last look at the path) and `after` right after, so that an outside save can land there.
void setExchangeHooks(std::function<void()> before, std::function<void()> after);
} // namespace detail

} // namespace FileSystem

} // namespace corvane
