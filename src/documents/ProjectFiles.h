#pragma once

#include "documents/ProjectDocument.h"

#include <QStringList>
#include <QUrl>

namespace corvane {

// One opened project document: where it is, what it holds, and the exact bytes read, which
// the next change passes back so an unchanged file is recognised without decoding it again.
struct ProjectFileEntry {
    QUrl url;
    Project project;
    QByteArray bytes;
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

    static ProjectScan scan(const QUrl &folder);
    // Writes a new document under a free name derived from the project's name; returns its URL.
    // `written`, when given, receives the bytes written.
    static QUrl create(const Project &project, const QUrl &folder, QByteArray *written = nullptr);
    // Replaces the file's content when it still holds `expected`. `expectedBytes` are the bytes
    // last read or written for `expected` (empty when unknown); `written` receives the new bytes.
    static void update(const Project &project, const QUrl &file, const Project &expected,
                       const QByteArray &expectedBytes = {}, QByteArray *written = nullptr);
    // Moves the file to the user's Trash when it still holds `expected`.
    static void trash(const QUrl &file, const Project &expected, const QByteArray &expectedBytes = {});
    // Moves the file into `folder`, keeping its name, when it still holds `expected`.
    static QUrl move(const QUrl &file, const Project &expected, const QUrl &folder,
                     const QByteArray &expectedBytes = {});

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
