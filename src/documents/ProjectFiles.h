#pragma once

#include "documents/ProjectDocument.h"
#include "platform/FileSystem.h"

#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

namespace corvane {

// What identifies the exact bytes of a file without keeping them: the size and a 128-bit keyed
// digest. A file whose fingerprint matches holds the bytes last read or written (an accidental
// match is as likely as two random 128-bit numbers being equal, and the key is per process, so
// the file's author cannot aim for one); any other file is decoded and compared instead.
//
// `file` is the file's identity (device, inode, size, modification and change time) as found
// when those bytes were read or right after they were written, and `recordedAt` the moment (the
// system clock, in nanoseconds) from which those bytes are known to be the file's content.
struct FileFingerprint {
    qint64 size = -1; // -1: unknown
    quint64 digest[2] = {0, 0};
    FileStatus file; // kind other: not recorded
    qint64 recordedAt = 0;

    static FileFingerprint of(QByteArrayView data);
    // Under a key of one's own (another process's, say, kept where only this user reads it), so
    // that a digest stored by one process can be checked by the next.
    static FileFingerprint of(QByteArrayView data, size_t key);
    static size_t processKey();
    bool isKnown() const { return size >= 0; }
    // The same bytes (the identity and moment aside).
    bool sameBytes(const FileFingerprint &other) const
    {
        return size == other.size && digest[0] == other.digest[0] && digest[1] == other.digest[1];
    }
    bool operator==(const FileFingerprint &other) const { return sameBytes(other); }
};

// One opened project document: where it is, what it holds, and the fingerprint of the bytes
// read, which the next change passes back so an unchanged file is recognised without decoding it.
struct ProjectFileEntry {
    QUrl url;
    Project project;
    FileFingerprint fingerprint;
    QByteArray bytes; // the bytes read, when the scan was asked to keep them
};

struct ProjectScan {
    QList<ProjectFileEntry> projects;
    QStringList issues;
};

// The operations on single project files in a flat project folder. Stateless: every call
// works from its arguments and the disk. Changes to existing files hold the folder's lock
// from the re-read of the file through the write, trash or move.
class ProjectFiles {
public:
    using FileError = corvane::FileError;

    ProjectFiles() = delete;

    static QByteArray encode(const Project &project) { return encodeProjectDocument(project); }
    static Project decode(QByteArrayView data) { return decodeProjectDocument(data); }

    // `skip`, when given, leaves out the files it names (sync engines' conflict copies, say).
    // `keepBytes` keeps each listed file's bytes in its entry.
    static ProjectScan scan(const QUrl &folder, const std::function<bool(const QString &name)> &skip = {},
                            bool keepBytes = false);
    // Writes a new document under a free name derived from the project's name; returns its URL.
    // `written`, when given, receives the fingerprint of the bytes written.
    static QUrl create(const Project &project, const QUrl &folder, FileFingerprint *written = nullptr);
    // Replaces the file's content when it still holds `expected`. `expectedFingerprint` is that of
    // the bytes last read or written for `expected` (unknown by default); `written` receives the
    // new one. The new bytes are written and synced before the folder is locked; under the lock the
    // check and the swap follow back to back, so another program's save is never overwritten.
    static void update(const Project &project, const QUrl &file, const Project &expected,
                       const FileFingerprint &expectedFingerprint = {}, FileFingerprint *written = nullptr);
    // Moves the file to the user's Trash when it still holds `expected`.
    static void trash(const QUrl &file, const Project &expected, const FileFingerprint &expectedFingerprint = {});
    // Moves the file into `folder`, keeping its name, when it still holds `expected`.
    static QUrl move(const QUrl &file, const Project &expected, const QUrl &folder,
                     const FileFingerprint &expectedFingerprint = {});

    // Whether the file still holds the bytes `known` describes (those last read or written), for a
    // watcher that must not reload after our own saves. Decided by the file's identity alone when
    // it matches `known.file` and its last change lies more than the filesystem's timestamp
    // granularity before `known.recordedAt` (no later write could have kept its times); otherwise
    // the content is read and compared. False for anything but a regular file.
    static bool holdsKnownVersion(const QUrl &file, const FileFingerprint &known);

    // Largest project document or imported file read: larger ones are refused unread.
    static constexpr qint64 maximumDocumentSize = FileSystem::defaultReadLimit;
    // Reads a document file whole; a file above maximumDocumentSize, or one that does not fit in
    // memory, throws FileError in words for the user. Nothing for anything but a regular file.
    static std::optional<QByteArray> readDocument(const QString &path,
                                                  FileSystem::FinalLink link = FileSystem::FinalLink::refuse);

    // File-name order of project documents: canonical (NFC) form compared by scalar value,
    // case-sensitive.
    static bool fileNameLess(const QString &a, const QString &b);
    static bool isProjectFileName(const QString &name);

    // Exposed for tests; the operations above call them.
    static void requireFolder(const QUrl &folder);
    static void requireFile(const QUrl &file);
    static QString filename(const QString &projectName);
};

} // namespace corvane
