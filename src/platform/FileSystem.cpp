/*
 * Linux side of the platform file layer: errno-carrying errors, a timestamp-granularity estimate,
 * and stat, listing, folder-creation and folder-sync operations. Each one encodes its path with
 * native(), calls the system directly and turns a failure into a thrown SystemError through
 * fail(). statusOf() converts the stat records.
 */
#include "platform/FileSystem.h"

#include "platform/FileSystemPosix.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace corvane {

// The message is the system's own text for the code.
SystemError::SystemError(int code) : UserError(qt_error_string(code)), m_code(code) {}

SystemError::SystemError(int code, QString message) : UserError(std::move(message)), m_code(code) {}

FileTooLarge::FileTooLarge(qint64 size) : SystemError(EFBIG), m_size(size) {}

qint64 FileStatus::timestampGranularity() const
{
    constexpr qint64 second = 1000000000;
    // Whole seconds in both: a filesystem that keeps no finer times (FAT's are 2 s apart).
    if (modified % second == 0 && changed % second == 0)
        return 2 * second;
    // Finer times still come from the kernel's coarse clock, which moves once per tick; 10 ms
    // covers the usual ticks and a server's clock on a network filesystem.
    static const qint64 tick = [] {
        // Runs once per process; a failed call leaves zero, so the 10 ms floor below decides.
        timespec resolution{};
        ::clock_getres(CLOCK_REALTIME_COARSE, &resolution);
        return qint64(resolution.tv_sec) * second + resolution.tv_nsec;
    }();
    // A 4 ms tick gives 10 ms; only a tick coarser than 10 ms raises the result.
    return std::max<qint64>(tick, 10000000);
}

namespace FileSystem {

using namespace posix;

// Cuts at the last slash: "a/b/c" gives "a/b", "/x" gives "/", "x" gives "." and "a/b/" gives
// "a/b".
QString parentOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return QStringLiteral(".");
    if (slash == 0)
        return QStringLiteral("/");
    return path.left(slash);
}

FileStatus statNoFollow(const QString &path)
{
    struct stat info;
    if (::lstat(native(path).constData(), &info) != 0)
        fail(errno);
    return statusOf(info);
}

void makeFolders(const QString &path)
{
    // Creates each prefix in turn: "/a/b" splits into "", "a", "b", giving "" (skipped), "/a" and
    // "/a/b".
    const QString clean = QDir::cleanPath(path);
    QString partial;
    const QStringList parts = clean.split(u'/');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        partial += (i == 0 ? QString() : QStringLiteral("/")) + parts[i];
        if (partial.isEmpty())
            continue;
        // EEXIST is accepted for any kind of item; the stat below then refuses a non-folder at the
        // path, following a link there.
        if (::mkdir(native(partial).constData(), 0777) != 0 && errno != EEXIST)
            fail(errno);
    }
    struct stat info;
    if (::stat(native(clean).constData(), &info) != 0)
        fail(errno);
    if (!S_ISDIR(info.st_mode))
        fail(ENOTDIR);
}

std::optional<FileStatus> statNoFollowIfExists(const QString &path)
{
    struct stat info;
    if (::lstat(native(path).constData(), &info) != 0) {
        // Only a missing name means nothing; other errors, such as EACCES, still throw.
        if (errno == ENOENT)
            return std::nullopt;
        fail(errno);
    }
    return statusOf(info);
}

QString decodeFileName(QByteArrayView name)
{
    // Stateless: no decoding state carries over from one call to the next.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
    return decoder(name);
}

QList<FolderEntry> listFolder(const QString &folder)
{
    const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        fail(errno);
    // On success the DIR owns fd and closedir releases it; on failure fd is still ours to close.
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        const int code = errno;
        ::close(fd);
        fail(code);
    }
    QList<FolderEntry> entries;
    for (;;) {
        // readdir returns null both at the end and on error; only errno, cleared first, tells them
        // apart.
        errno = 0;
        const dirent *entry = ::readdir(dir);
        if (!entry) {
            const int code = errno;
            ::closedir(dir);
            if (code != 0)
                fail(code);
            return entries;
        }
        const char *name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        FolderEntry item{decodeFileName(name), std::nullopt, true};
        // Re-encoding must give back the same bytes: 0xFF decodes to U+FFFD, which does not encode
        // back to 0xFF.
        item.nameIsExact = QFile::encodeName(item.name) == QByteArrayView(name);
        // DT_UNKNOWN leaves kind empty for the caller to stat; fifos, sockets and devices become
        // other.
        switch (entry->d_type) {
        case DT_REG:
            item.kind = FileKind::regular;
            break;
        case DT_DIR:
            item.kind = FileKind::directory;
            break;
        case DT_LNK:
            item.kind = FileKind::symbolicLink;
            break;
        case DT_UNKNOWN:
            break;
        default:
            item.kind = FileKind::other;
            break;
        }
        entries.append(std::move(item));
    }
}

bool syncFolder(const QString &folder)
{
    // Never throws: a failed open or fsync gives false.
    const Descriptor fd(::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    return fd.isValid() && ::fsync(fd.get()) == 0;
}

} // namespace FileSystem

} // namespace corvane
