#include "workspace/SyncedFolder.h"

#include "documents/ProjectFiles.h"
#include "platform/FileSystem.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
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

namespace {

// The cache's layout: a header of digests, then the versions, newest first. A file without the
// mark is the earlier layout, the bare list of versions.
constexpr quint32 basesMark = 0x43564232;   // "CVB2"
constexpr quint32 writtenMark = 0x43565731; // "CVW1"
constexpr qint64 headerLimit = 256;
// The most a cache of bases can hold: the header and every kept version, each at the largest
// size a project file may have and with the length written before it.
constexpr qint64 cacheLimit = headerLimit + BaseVersions::kept * (ProjectFiles::maximumDocumentSize + 8);
constexpr auto streamVersion = QDataStream::Qt_6_4;

void writeDigest(QDataStream &stream, quint64 key, const FileFingerprint &fingerprint)
{
    stream << key << fingerprint.size << fingerprint.digest[0] << fingerprint.digest[1];
}

void readDigest(QDataStream &stream, quint64 &key, FileFingerprint &fingerprint)
{
    stream >> key >> fingerprint.size >> fingerprint.digest[0] >> fingerprint.digest[1];
}

} // namespace

bool BaseVersions::Digest::matches(const QByteArray &bytes, const FileFingerprint &read) const
{
    if (fingerprint.size != bytes.size())
        return false;
    if (key == FileFingerprint::processKey() && read.isKnown())
        return read.sameBytes(fingerprint);
    return FileFingerprint::of(bytes, size_t(key)).sameBytes(fingerprint);
}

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
    m_kept.clear();
}

QString BaseVersions::pathFor(const QUuid &id, QStringView suffix) const
{
    // Per project folder: two folders may hold copies of one project that went separate ways.
    return m_folder + u'/' + m_prefix + u'-' + id.toString(QUuid::WithoutBraces).toUpper() + suffix;
}

BaseVersions::Kept &BaseVersions::header(const QUuid &id)
{
    Kept &entry = m_kept[id];
    if (entry.headerRead)
        return entry;
    entry.headerRead = true;
    // Only the digests: the versions are read when a merge or a new version needs them.
    QFile file(pathFor(id, u".bases"));
    if (!file.open(QIODevice::ReadOnly))
        return entry;
    QDataStream stream(file.read(headerLimit));
    stream.setVersion(streamVersion);
    quint32 mark = 0;
    quint32 count = 0;
    stream >> mark >> count;
    if (mark != basesMark || count > quint32(BaseVersions::kept)) {
        // The earlier layout, or something else: read whole, whatever does not read back is left out.
        documents(id);
        return entry;
    }
    QList<Digest> digests;
    for (quint32 i = 0; i < count; ++i) {
        Digest digest;
        readDigest(stream, digest.key, digest.fingerprint);
        digests.append(digest);
    }
    if (stream.status() == QDataStream::Ok)
        entry.digests = std::move(digests);
    return entry;
}

const QList<QByteArray> &BaseVersions::documents(const QUuid &id)
{
    Kept &entry = m_kept[id];
    entry.headerRead = true;
    if (entry.documents)
        return *entry.documents;
    QList<QByteArray> documents;
    QList<Digest> digests;
    try {
        // The cache is ours, but it may be cut short or from another version: whatever does not
        // read back is left out.
        if (const std::optional<QByteArray> bytes = FileSystem::readRegularFile(pathFor(id, u".bases"), cacheLimit)) {
            QDataStream stream(*bytes);
            stream.setVersion(streamVersion);
            quint32 mark = 0;
            stream >> mark;
            if (mark == basesMark) {
                quint32 count = 0;
                stream >> count;
                QList<Digest> stored;
                for (quint32 i = 0; i < count && i < quint32(BaseVersions::kept) && stream.status() == QDataStream::Ok;
                     ++i) {
                    Digest digest;
                    readDigest(stream, digest.key, digest.fingerprint);
                    stored.append(digest);
                }
                for (const Digest &digest : std::as_const(stored)) {
                    QByteArray document;
                    stream >> document;
                    if (stream.status() != QDataStream::Ok)
                        break;
                    if (digest.matches(document, {})) {
                        documents.append(document);
                        digests.append(digest);
                    }
                }
            } else {
                QDataStream earlier(*bytes);
                QList<QByteArray> list;
                earlier >> list;
                if (earlier.status() == QDataStream::Ok) {
                    for (const QByteArray &document : std::as_const(list)) {
                        if (documents.size() == BaseVersions::kept)
                            break;
                        documents.append(document);
                        digests.append({FileFingerprint::processKey(), FileFingerprint::of(document)});
                    }
                }
            }
        }
    } catch (const UserError &) {
    }
    entry.digests = std::move(digests);
    entry.documents = std::move(documents);
    return *entry.documents;
}

const std::optional<BaseVersions::Digest> &BaseVersions::lastWritten(const QUuid &id)
{
    Kept &entry = m_kept[id];
    if (entry.written)
        return *entry.written;
    entry.written.emplace();
    QFile file(pathFor(id, u".written"));
    if (!file.open(QIODevice::ReadOnly))
        return *entry.written;
    QDataStream stream(file.read(headerLimit));
    stream.setVersion(streamVersion);
    quint32 mark = 0;
    Digest digest;
    stream >> mark;
    readDigest(stream, digest.key, digest.fingerprint);
    if (mark == writtenMark && stream.status() == QDataStream::Ok && digest.fingerprint.isKnown())
        *entry.written = digest;
    return *entry.written;
}

void BaseVersions::record(const QUuid &id, const QByteArray &bytes, const FileFingerprint &fingerprint)
{
    // What we wrote ourselves may never have reached another device: taken for the ancestor, it
    // would hand our edits since the real one to the other side.
    if (const std::optional<Digest> &written = lastWritten(id); written && written->matches(bytes, fingerprint))
        return;
    if (const Kept &stored = header(id);
        !stored.digests.isEmpty() && stored.digests.first().matches(bytes, fingerprint))
        return;

    QList<QByteArray> versions = documents(id);
    versions.removeAll(bytes);
    versions.prepend(bytes);
    while (versions.size() > kept)
        versions.removeLast();
    QList<Digest> digests;
    for (qsizetype i = 0; i < versions.size(); ++i) {
        const bool known = i == 0 && fingerprint.isKnown() && fingerprint.size == bytes.size();
        digests.append({FileFingerprint::processKey(), known ? fingerprint : FileFingerprint::of(versions.at(i))});
    }
    Kept &updated = m_kept[id];
    updated.digests = digests;
    updated.documents = versions;

    QByteArray file;
    QDataStream stream(&file, QIODevice::WriteOnly);
    stream.setVersion(streamVersion);
    stream << basesMark << quint32(versions.size());
    for (const Digest &digest : std::as_const(digests))
        writeDigest(stream, digest.key, digest.fingerprint);
    for (const QByteArray &version : std::as_const(versions))
        stream << version;
    try {
        FileSystem::makeFolders(m_folder);
        FileSystem::replaceFile(pathFor(id, u".bases"), file);
        // Read back when a merge or the next version needs them: a large project's versions
        // would otherwise stay in memory for the whole session, up to four times its size.
        updated.documents.reset();
    } catch (const UserError &) {
        // Only the cache: the versions stay in memory.
    }
}

void BaseVersions::record(const Project &project)
{
    const QByteArray bytes = ProjectFiles::encode(project);
    record(project.id, bytes, FileFingerprint::of(bytes));
}

void BaseVersions::wrote(const QUuid &id, const FileFingerprint &written)
{
    Kept &entry = m_kept[id];
    if (!written.isKnown()) {
        entry.written.emplace();
        QFile::remove(pathFor(id, u".written"));
        return;
    }
    const Digest digest{FileFingerprint::processKey(), written};
    entry.written = std::optional(digest);
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(streamVersion);
    stream << writtenMark;
    writeDigest(stream, digest.key, digest.fingerprint);
    // A few bytes in one write, unsynced: a note cut short only fails to read back, and then our
    // own version is merely kept as one more base.
    try {
        FileSystem::makeFolders(m_folder);
    } catch (const UserError &) {
        return;
    }
    QFile file(pathFor(id, u".written"));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

QList<Project> BaseVersions::versions(const QUuid &id)
{
    QList<Project> versions;
    for (const QByteArray &document : documents(id)) {
        try {
            Project project = ProjectFiles::decode(document);
            if (project.id == id)
                versions.append(std::move(project));
        } catch (const UserError &) {
        }
    }
    return versions;
}

std::optional<Project> BaseVersions::baseFor(const QUuid &id, const Project &ours, const Project &theirs)
{
    // A side is never taken for the base: the file that just came in is recorded before it is
    // merged, and merging against one side hands every field to the other, dropping that side's edits.
    for (Project &version : versions(id)) {
        if (version != ours && version != theirs)
            return std::move(version);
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
