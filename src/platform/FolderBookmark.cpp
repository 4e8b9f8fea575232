/*
 * Turns a folder into bytes holding its cleaned absolute path with its device and inode numbers,
 * and resolves such bytes back to a folder. Resolving first checks the stored path; if that path
 * no longer names the same folder, it scans the old parent for a folder with the same identity and
 * reports it as stale.
 */
#include "platform/FolderBookmark.h"

#include "platform/FileSystem.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include <dirent.h>
#include <sys/stat.h>

namespace corvane {

namespace {

constexpr quint32 magic = 0x43564246; // "CVBF"
constexpr quint16 formatVersion = 1;

struct Identity {
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const Identity &) const = default;
};

// lstat means a symbolic link to a folder has no identity, and neither does anything else that
// isn't a folder.
std::optional<Identity> folderIdentity(const QString &path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return std::nullopt;
    return Identity{quint64(info.st_dev), quint64(info.st_ino)};
}

} // namespace

std::optional<QByteArray> FolderBookmark::create(const QString &path)
{
    const QString absolute = QDir::cleanPath(QDir(path).absolutePath());
    const std::optional<Identity> identity = folderIdentity(absolute);
    if (!identity)
        return std::nullopt;
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    // A fixed stream version keeps the encoding the same whichever Qt version wrote the data.
    out.setVersion(QDataStream::Qt_6_4);
    out << magic << formatVersion << absolute << identity->device << identity->inode;
    return data;
}

std::optional<FolderBookmark::Resolved> FolderBookmark::resolve(const QByteArray &data)
{
    QDataStream in(data);
    in.setVersion(QDataStream::Qt_6_4);
    quint32 readMagic = 0;
    quint16 version = 0;
    QString path;
    Identity identity;
    in >> readMagic >> version >> path >> identity.device >> identity.inode;
    // Truncated data leaves the stream status not Ok, so it is refused here along with a wrong
    // magic, a wrong version or a relative path.
    if (in.status() != QDataStream::Ok || readMagic != magic || version != formatVersion || !path.startsWith(u'/'))
        return std::nullopt;

    // An empty optional never equals an Identity, so a missing path falls through to the search.
    if (folderIdentity(path) == identity)
        return Resolved{path, false};

    // Look for the folder under a new name beside its old one.
    const QString parent = QFileInfo(path).path();
    DIR *dir = ::opendir(QFile::encodeName(parent).constData());
    if (!dir)
        return std::nullopt;
    std::optional<Resolved> found;
    // Only the old parent is searched, and the first match in readdir's unspecified order wins.
    while (dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        const QString candidate = parent + u'/' + FileSystem::decodeFileName(name);
        if (folderIdentity(candidate) == identity) {
            found = Resolved{QDir::cleanPath(candidate), true};
            break;
        }
    }
    ::closedir(dir);
    return found;
}

} // namespace corvane
