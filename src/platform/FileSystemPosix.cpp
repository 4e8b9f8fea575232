/*
 * Low-level POSIX helpers shared by the file layer: path encoding, thrown errors, stat records
 * turned into FileStatus, complete writes, random hidden temporary names, and unnamed O_TMPFILE
 * files reached through /proc/self/fd.
 */
#include "platform/FileSystemPosix.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>

namespace corvane::FileSystem::posix {

QByteArray native(const QString &path)
{
    // Qt's encoding for file names, the inverse of QFile::decodeName.
    return QFile::encodeName(path);
}

[[noreturn]] void fail(int code)
{
    throw SystemError(code);
}

FileKind kindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return FileKind::regular;
    if (S_ISDIR(mode))
        return FileKind::directory;
    if (S_ISLNK(mode))
        return FileKind::symbolicLink;
    return FileKind::other;
}

FileStatus statusOf(const struct stat &info)
{
    FileStatus status;
    status.kind = kindOf(info.st_mode);
    status.device = quint64(info.st_dev);
    status.inode = quint64(info.st_ino);
    status.size = qint64(info.st_size);
    // 07777 keeps the setuid, setgid and sticky bits alongside the permission bits.
    status.permissions = quint32(info.st_mode & 07777);
    // Seconds and nanoseconds in one count: 1 s and 500000000 ns give 1500000000.
    status.modified = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    status.changed = qint64(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    return status;
}

// The codes by which a filesystem says it lacks a feature rather than that the call failed.
bool isUnsupported(int code)
{
    // EPERM is included because link answers it where a filesystem has no hard links.
    return code == EINVAL || code == ENOSYS || code == EOPNOTSUPP || code == ENOTSUP || code == EPERM;
}

void writeAll(int fd, QByteArrayView data)
{
    const char *next = data.data();
    qsizetype left = data.size();
    // write may take fewer bytes than offered, so the loop advances. EINTR retries, and a zero
    // return throws ENOSPC rather than looping forever.
    while (left > 0) {
        const ssize_t written = ::write(fd, next, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
        }
        if (written == 0)
            fail(ENOSPC);
        next += written;
        left -= written;
    }
}

// Gives a new file its content and permissions and makes both durable.
void fill(int fd, QByteArrayView data, std::optional<quint32> permissions)
{
    // Without permissions the mode stays as the file was created with.
    if (permissions && ::fchmod(fd, mode_t(*permissions)) != 0)
        fail(errno);
    writeAll(fd, data);
    if (::fsync(fd) != 0)
        fail(errno);
}

QByteArray randomTempName(const QString &folder)
{
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray name = native(folder) + "/.corvane-";
    for (int i = 0; i < 12; ++i)
        name += letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))];
    return name;
}

bool procSelfFdAvailable()
{
    // Checked once per process; procPath names are of no use without it.
    static const bool available = ::access("/proc/self/fd", X_OK) == 0;
    return available;
}

// A temporary file without a name (O_TMPFILE): a crash leaves nothing behind. Invalid when the
// filesystem cannot make one.
Descriptor openUnnamedFile(const QString &folder)
{
    if (!procSelfFdAvailable())
        return Descriptor();
    const int fd = ::open(native(folder).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) {
        // Codes by which the kernel or filesystem lacks O_TMPFILE; the caller then uses a named
        // file.
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)
            return Descriptor();
        fail(errno);
    }
    return Descriptor(fd);
}

QByteArray procPath(int fd)
{
    return "/proc/self/fd/" + QByteArray::number(fd);
}

// Gives an unnamed file a random hidden name in its folder.
QByteArray linkUnderTempName(int fd, const QString &folder)
{
    // A taken name retries with a new random one, up to 100 times; any other error, or 100
    // collisions, throws.
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray candidate = randomTempName(folder);
        if (::linkat(AT_FDCWD, procPath(fd).constData(), AT_FDCWD, candidate.constData(), AT_SYMLINK_FOLLOW) == 0)
            return candidate;
        if (errno != EEXIST)
            fail(errno);
    }
    fail(EEXIST);
}

} // namespace corvane::FileSystem::posix
