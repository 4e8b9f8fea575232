#pragma once

#include "documents/ProjectFiles.h"
#include "model/Project.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QUuid>

#include <optional>

class QFileSystemWatcher;

namespace corvane {

// What sync engines leave in a synced folder besides the projects themselves.
namespace SyncNames {
// A file an engine (or an editor) writes while it works: never a project, never an issue.
bool isTemporary(QStringView name);
// For a conflict copy of a project file (Syncthing, Nextcloud and ownCloud, Dropbox), the name of
// the file it is a copy of; nothing for any other name.
std::optional<QString> conflictOriginal(const QString &name);
} // namespace SyncNames

// The versions of each project last read from disk that this app did not write itself: the
// common ancestor a conflict copy is merged against. Kept in memory and in the cache folder, so a
// restart keeps them. Newest first, a few per project: a copy may arrive after the version that
// replaced the ancestor. Kept as the bytes read and decoded only when a merge needs them; loading
// the folder costs a digest per project and writes nothing when a version is already kept.
class BaseVersions {
public:
    // `folder` empty: the app's cache folder.
    explicit BaseVersions(QString folder = {});

    // The versions are kept apart per project folder.
    void setProjectFolder(const QString &folder);

    // A version read from disk: its bytes and their fingerprint. What this app last wrote for the
    // project, in this process or an earlier one, is not another device's version: left out.
    void record(const QUuid &id, const QByteArray &bytes, const FileFingerprint &fingerprint);
    void record(const Project &project);
    // What this app just wrote for the project (the fingerprint ProjectFiles gave for it).
    void wrote(const QUuid &id, const FileFingerprint &written);
    QList<Project> versions(const QUuid &id);
    // The newest version that is neither side; nothing when none is known.
    std::optional<Project> baseFor(const QUuid &id, const Project &ours, const Project &theirs);

    static constexpr qsizetype kept = 4;

private:
    // A digest under a key stored beside it, so that another process can check it.
    struct Digest {
        quint64 key = 0;
        FileFingerprint fingerprint;
        bool matches(const QByteArray &bytes, const FileFingerprint &fingerprint) const;
    };
    struct Kept {
        bool headerRead = false;
        QList<Digest> digests; // newest first
        // The versions themselves, once read or when the cache could not take them.
        std::optional<QList<QByteArray>> documents;
        std::optional<std::optional<Digest>> written;
    };

    QString pathFor(const QUuid &id, QStringView suffix) const;
    Kept &header(const QUuid &id);
    const QList<QByteArray> &documents(const QUuid &id);
    const std::optional<Digest> &lastWritten(const QUuid &id);

    QString m_folder;
    QString m_prefix;
    QHash<QUuid, Kept> m_kept;
};

// Tells when the project folder or one of its project files changed, once things have settled
// for a moment. Files replaced by a rename drop out of the system's watch list; every change
// re-arms the watch on the folder's current project files.
class FolderWatcher : public QObject {
    Q_OBJECT

public:
    explicit FolderWatcher(QObject *parent = nullptr);
    ~FolderWatcher() override;

    void watch(const QString &folder);
    const QString &folder() const { return m_folder; }
    // How long the folder must be quiet before changed() is sent.
    void setDelay(int milliseconds) { m_settle.setInterval(milliseconds); }

Q_SIGNALS:
    void changed();

private:
    void arm();
    void touched(const QString &path);

    QString m_folder;
    QFileSystemWatcher *m_watcher = nullptr;
    QTimer m_settle;
};

} // namespace corvane
