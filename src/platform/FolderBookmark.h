#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace corvane {

// Opaque data that finds a folder again after it was renamed inside its parent: the path plus
// the folder's device and inode numbers.
class FolderBookmark {
public:
    struct Resolved {
        QString path;
        bool stale = false;
    };

    // Fails (nullopt) when the path does not name a folder.
    static std::optional<QByteArray> create(const QString &path);
    // The path still names the same folder: fresh. The path is gone or names another folder,
    // but the old parent holds a folder with the same identity: stale, at its new path.
    // Otherwise (or for data that is no bookmark) nothing.
    static std::optional<Resolved> resolve(const QByteArray &data);
};

} // namespace corvane
