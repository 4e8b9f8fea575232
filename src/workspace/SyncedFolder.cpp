#include "workspace/SyncedFolder.h"

#include "documents/ProjectFiles.h"
#include "platform/FileSystem.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFileSystemWatcher>
#include <QRegularExpression>
#include <QStandardPaths>

namespace corvane {

namespace SyncNames {

bool isTemporary(QStringView name)
{
    // Syncthing, Nextcloud and ownCloud, Dropbox, Resilio, office lock files, browsers' downloads.
    static const QLatin1StringView prefixes[] = {QLatin1StringView(".syncthing."), QLatin1StringView(".~lock"),
                                                 QLatin1StringView("~$"), QLatin1StringView(".~"),
                                                 QLatin1StringView(".dropbox")};
    static const QLatin1StringView suffixes[] = {
        QLatin1StringView(".tmp"),   QLatin1StringView(".~tmp"),     QLatin1StringView(".part"),
        QLatin1StringView(".!sync"), QLatin1StringView(".partial"),  QLatin1StringView(".crdownload"),
        QLatin1StringView("#"),      QLatin1StringView(".syncpart"), QLatin1StringView(".temp")};
    for (QLatin1StringView prefix : prefixes) {
        if (name.startsWith(prefix, Qt::CaseInsensitive))
            return true;
    }
    for (QLatin1StringView suffix : suffixes) {
        if (name.endsWith(suffix, Qt::CaseInsensitive))
            return true;
    }
    // Our own saves in progress.
    return FileSystem::isTemporaryFileName(name);
}

std::optional<QString> conflictOriginal(const QString &name)
{
    // NAME.sync-conflict-YYYYMMDD-HHMMSS-DEVICE.corvane
    static const QRegularExpression syncthing(
        QStringLiteral("^(.+)\\.sync-conflict-\\d{8}-\\d{6}-[A-Z0-9]{7}(\\.corvane)$"),
        QRegularExpression::CaseInsensitiveOption);
    // NAME (conflicted copy YYYY-MM-DD HHMMSS).corvane, NAME (Someone's conflicted copy YYYY-MM-DD).corvane,
    // with a number when the same day had more.
    static const QRegularExpression copy(
        QStringLiteral("^(.+) \\((?:[^()]* )?conflicted copy \\d{4}-\\d{2}-\\d{2}(?: \\d{6})?(?: \\(\\d+\\))?\\)"
                       "(\\.corvane)$"),
        QRegularExpression::CaseInsensitiveOption);
    for (const QRegularExpression *pattern : {&syncthing, &copy}) {
        const QRegularExpressionMatch match = pattern->match(name);
        if (match.hasMatch())
            return match.captured(1) + match.captured(2);
    }
    return std::nullopt;
}

} // namespace SyncNames

// MARK: - Base versions

BaseVersions::BaseVersions(QString folder) : m_folder(std::move(folder))
{
    if (m_folder.isEmpty())
        m_folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/merge-bases");
}

void BaseVersions::setProjectFolder(const QString &folder)
{
    const QByteArray key = QCryptographicHash::hash(QDir::cleanPath(folder).toUtf8(), QCryptographicHash::Sha256);
    const QString prefix = QString::fromLatin1(key.toHex().left(16));
    if (prefix == m_prefix)
        return;
    m_prefix = prefix;
    m_versions.clear();
}

QString BaseVersions::pathFor(const QUuid &id) const
{
    // Per project folder: two folders may hold copies of one project that went separate ways.
    return m_folder + u'/' + m_prefix + u'-' + id.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".bases");
}

QList<Project> &BaseVersions::load(const QUuid &id)
{
    auto found = m_versions.find(id);
    if (found != m_versions.end())
        return *found;
    QList<Project> versions;
    try {
        // The cache is ours, but it may be cut short or from another version: whatever does not read
        // back is left out.
        if (const std::optional<QByteArray> bytes = FileSystem::readRegularFile(pathFor(id), 64 * 1024 * 1024)) {
            QDataStream stream(*bytes);
            QList<QByteArray> documents;
            stream >> documents;
            if (stream.status() == QDataStream::Ok) {
                for (const QByteArray &document : std::as_const(documents)) {
                    try {
                        Project project = ProjectFiles::decode(document);
                        if (project.id == id && versions.size() < kept)
                            versions.append(std::move(project));
                    } catch (const UserError &) {
                    }
                }
            }
        }
    } catch (const UserError &) {
    }
    return *m_versions.insert(id, std::move(versions));
}

void BaseVersions::record(const Project &project)
{
    QList<Project> &versions = load(project.id);
    if (!versions.isEmpty() && versions.first() == project)
        return;
    versions.removeAll(project);
    versions.prepend(project);
    while (versions.size() > kept)
        versions.removeLast();

    QList<QByteArray> documents;
    try {
        for (const Project &version : std::as_const(versions))
            documents.append(ProjectFiles::encode(version));
        QByteArray bytes;
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        stream << documents;
        FileSystem::makeFolders(m_folder);
        FileSystem::replaceFile(pathFor(project.id), bytes);
    } catch (const UserError &) {
        // Only the cache: the versions stay in memory.
    }
}

QList<Project> BaseVersions::versions(const QUuid &id)
{
    return load(id);
}

std::optional<Project> BaseVersions::baseFor(const QUuid &id, const Project &ours, const Project &theirs)
{
    // A side is never taken for the base: the file that just came in is recorded before it is
    // merged, and merging against one side hands every field to the other, dropping that side's edits.
    for (const Project &version : load(id)) {
        if (version != ours && version != theirs)
            return version;
    }
    return std::nullopt;
}

// MARK: - Watching the folder

FolderWatcher::FolderWatcher(QObject *parent) : QObject(parent), m_watcher(new QFileSystemWatcher(this))
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(300);
    QObject::connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &FolderWatcher::touched);
    QObject::connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &FolderWatcher::touched);
    QObject::connect(&m_settle, &QTimer::timeout, this, [this] {
        arm();
        Q_EMIT changed();
    });
}

FolderWatcher::~FolderWatcher() = default;

void FolderWatcher::watch(const QString &folder)
{
    if (folder == m_folder)
        return arm();
    m_folder = folder;
    m_settle.stop();
    arm();
}

void FolderWatcher::touched(const QString &)
{
    m_settle.start();
}

void FolderWatcher::arm()
{
    const QStringList watched = m_watcher->files() + m_watcher->directories();
    if (m_folder.isEmpty()) {
        if (!watched.isEmpty())
            m_watcher->removePaths(watched);
        return;
    }
    QStringList wanted{m_folder};
    try {
        for (const FolderEntry &entry : FileSystem::listFolder(m_folder)) {
            if (entry.nameIsExact && entry.kind != FileKind::directory && ProjectFiles::isProjectFileName(entry.name) &&
                !SyncNames::isTemporary(entry.name))
                wanted.append(m_folder + u'/' + entry.name);
        }
    } catch (const UserError &) {
        // A folder that is gone is watched again once it is back in place.
    }
    // A replaced file keeps its path but not its watch: every path is armed afresh.
    if (!watched.isEmpty())
        m_watcher->removePaths(watched);
    m_watcher->addPaths(wanted);
}

} // namespace corvane
