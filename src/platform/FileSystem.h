#pragma once

#include "model/UserError.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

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

enum class FileKind { regular, directory, symbolicLink, other };

struct FileStatus {
    FileKind kind = FileKind::other;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    quint32 permissions = 0; // the mode's permission bits

    bool isSameItem(const FileStatus &other) const { return device == other.device && inode == other.inode; }
};

struct FolderEntry {
    QString name;
    // The kind as the listing reports it; empty where the filesystem does not say.
    std::optional<FileKind> kind;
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

// The folder's direct entries, hidden ones included, without "." and "..". A link in place of
// the folder is refused.
QList<FolderEntry> listFolder(const QString &folder);

// Spare capacity readRegularFile leaves after the data, so that a parser that reads a little past
// the end can use the buffer in place instead of copying it.
inline constexpr qsizetype readSpareCapacity = 64;

// The whole content of a regular file, with at least readSpareCapacity bytes of spare capacity;
// nothing when the path names a link, a folder or anything else that is not a regular file.
std::optional<QByteArray> readRegularFile(const QString &path);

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
} // namespace detail

} // namespace FileSystem

} // namespace corvane
