#include "platform/FileSystem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace corvane {

SystemError::SystemError(int code) : UserError(qt_error_string(code)), m_code(code) {}

SystemError::SystemError(int code, QString message) : UserError(std::move(message)), m_code(code) {}

FileTooLarge::FileTooLarge(qint64 size) : SystemError(EFBIG), m_size(size) {}

namespace FileSystem {

namespace {

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

[[noreturn]] void fail(int code)
{
    throw SystemError(code);
}

// An open descriptor, closed when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(Descriptor &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    int get() const { return m_fd; }
    bool isValid() const { return m_fd >= 0; }
    int release() { return std::exchange(m_fd, -1); }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    // Closes and reports the error a late write-back may surface here.
    void close()
    {
        const int fd = std::exchange(m_fd, -1);
        if (fd >= 0 && ::close(fd) != 0 && errno != EINTR)
            fail(errno);
    }

private:
    int m_fd;
};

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
    status.permissions = quint32(info.st_mode & 07777);
    return status;
}

// The codes by which a filesystem says it lacks a feature rather than that the call failed.
bool isUnsupported(int code)
{
    return code == EINVAL || code == ENOSYS || code == EOPNOTSUPP || code == ENOTSUP || code == EPERM;
}

void writeAll(int fd, QByteArrayView data)
{
    const char *next = data.data();
    qsizetype left = data.size();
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

// A named temporary file in a folder, removed again unless it was given its final name.
class TempFile {
public:
    explicit TempFile(const QString &folder)
    {
        for (int attempt = 0; attempt < 100; ++attempt) {
            QByteArray candidate = randomTempName(folder);
            const int fd = ::open(candidate.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd >= 0) {
                m_fd.reset(fd);
                m_path = std::move(candidate);
                // Marks it as in use for removeStaleTemporaryFile.
                ::flock(fd, LOCK_EX | LOCK_NB);
                return;
            }
            if (errno != EEXIST)
                fail(errno);
        }
        fail(EEXIST);
    }
    ~TempFile()
    {
        m_fd.reset();
        if (!m_path.isEmpty())
            ::unlink(m_path.constData());
    }
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;

    int fd() const { return m_fd.get(); }
    const QByteArray &path() const { return m_path; }
    void close() { m_fd.close(); }
    // The file now lives under another name; nothing to clean up.
    void release() { m_path.clear(); }

private:
    Descriptor m_fd;
    QByteArray m_path;
};

bool procSelfFdAvailable()
{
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
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray candidate = randomTempName(folder);
        if (::linkat(AT_FDCWD, procPath(fd).constData(), AT_FDCWD, candidate.constData(), AT_SYMLINK_FOLLOW) == 0)
            return candidate;
        if (errno != EEXIST)
            fail(errno);
    }
    fail(EEXIST);
}

} // namespace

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
    const QString clean = QDir::cleanPath(path);
    QString partial;
    const QStringList parts = clean.split(u'/');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        partial += (i == 0 ? QString() : QStringLiteral("/")) + parts[i];
        if (partial.isEmpty())
            continue;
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
        if (errno == ENOENT)
            return std::nullopt;
        fail(errno);
    }
    return statusOf(info);
}

QString decodeFileName(QByteArrayView name)
{
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
    return decoder(name);
}

QList<FolderEntry> listFolder(const QString &folder)
{
    const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        fail(errno);
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        const int code = errno;
        ::close(fd);
        fail(code);
    }
    QList<FolderEntry> entries;
    for (;;) {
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
        item.nameIsExact = QFile::encodeName(item.name) == QByteArrayView(name);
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

namespace {

// The whole content from the descriptor's current offset, `expected` bytes or more, with spare
// capacity for an in-place parser; above `limit` bytes throws FileTooLarge.
QByteArray readAll(int fd, qsizetype expected, qint64 limit)
{
    // Spare room after the data lets a parser read the buffer in place.
    constexpr qsizetype slack = readSpareCapacity;
    QByteArray data;
    data.reserve(expected + slack);
    data.resize(expected);
    qsizetype filled = 0;
    while (filled < expected) {
        const ssize_t got = ::read(fd, data.data() + filled, size_t(expected - filled));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
        }
        if (got == 0) {
            data.resize(filled);
            return data;
        }
        filled += got;
    }
    // The file may have grown since fstat, but not past the limit.
    char more[16 * 1024];
    for (;;) {
        const ssize_t got = ::read(fd, more, sizeof more);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
        }
        if (got == 0)
            break;
        if (data.size() + got > limit)
            throw FileTooLarge(data.size() + got);
        data.append(more, got);
    }
    if (data.capacity() - data.size() < slack)
        data.reserve(data.size() + slack);
    return data;
}

// Opens a regular file for reading; invalid when the path names anything else.
Descriptor openForReading(const QString &path, FinalLink link, struct stat &info)
{
    // O_NONBLOCK keeps a FIFO swapped in under the name from blocking the open.
    const int noFollow = link == FinalLink::refuse ? O_NOFOLLOW : 0;
    const int opened = ::open(native(path).constData(), O_RDONLY | noFollow | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (opened < 0) {
        if (errno == ELOOP || errno == ENXIO)
            return Descriptor();
        fail(errno);
    }
    Descriptor fd(opened);
    if (::fstat(fd.get(), &info) != 0)
        fail(errno);
    if (!S_ISREG(info.st_mode))
        return Descriptor();
    return fd;
}

} // namespace

std::optional<QByteArray> readRegularFile(const QString &path, qint64 limit, FinalLink link)
{
    struct stat info;
    const Descriptor fd = openForReading(path, link, info);
    if (!fd.isValid())
        return std::nullopt;
    // Checked before anything is reserved: a sparse file may claim far more than memory holds.
    if (qint64(info.st_size) > limit)
        throw FileTooLarge(qint64(info.st_size));
    return readAll(fd.get(), qsizetype(info.st_size), limit);
}

OpenedFile::OpenedFile(int fd, QByteArray data, FileStatus status) : m_fd(fd), m_data(std::move(data)), m_status(status)
{
}

OpenedFile::OpenedFile(OpenedFile &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_data(std::move(other.m_data)), m_status(other.m_status)
{
}

OpenedFile &OpenedFile::operator=(OpenedFile &&other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_data = std::move(other.m_data);
        m_status = other.m_status;
    }
    return *this;
}

OpenedFile::~OpenedFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool OpenedFile::isUnchanged() const
{
    struct stat info;
    if (m_fd < 0 || ::fstat(m_fd, &info) != 0 || qint64(info.st_size) != m_data.size())
        return false;
    if (::lseek(m_fd, 0, SEEK_SET) != 0)
        return false;
    try {
        return readAll(m_fd, m_data.size(), m_data.size()) == m_data;
    } catch (const SystemError &) {
        return false;
    }
}

std::optional<OpenedFile> openRegularFile(const QString &path, qint64 limit, FinalLink link)
{
    struct stat info;
    Descriptor fd = openForReading(path, link, info);
    if (!fd.isValid())
        return std::nullopt;
    if (qint64(info.st_size) > limit)
        throw FileTooLarge(qint64(info.st_size));
    QByteArray data = readAll(fd.get(), qsizetype(info.st_size), limit);
    // A shared lock tells a scan of another instance that this file is in use (see
    // removeStaleTemporaryFile): after an exchange it sits under a temporary name for a moment.
    // Best effort: another program's exclusive lock only means there is no such hint.
    ::flock(fd.get(), LOCK_SH | LOCK_NB);
    const int raw = fd.get();
    fd.release();
    return OpenedFile(raw, std::move(data), statusOf(info));
}

bool syncFolder(const QString &folder)
{
    const Descriptor fd(::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    return fd.isValid() && ::fsync(fd.get()) == 0;
}

namespace detail {

Publish createByLinkingUnnamedFile(const QString &path, QByteArrayView data, std::optional<quint32> permissions)
{
    const QString folder = parentOf(path);
    Descriptor fd = openUnnamedFile(folder);
    if (!fd.isValid())
        return Publish::unsupported;
    fill(fd.get(), data, permissions);
    // linkat never replaces: a taken name fails with EEXIST.
    if (::linkat(AT_FDCWD, procPath(fd.get()).constData(), AT_FDCWD, native(path).constData(), AT_SYMLINK_FOLLOW) !=
        0) {
        if (errno == EEXIST)
            return Publish::exists;
        fail(errno);
    }
    fd.close();
    syncFolder(folder);
    return Publish::done;
}

Publish createByRenamingTempFile(const QString &path, QByteArrayView data, std::optional<quint32> permissions)
{
    const QString folder = parentOf(path);
    TempFile temp(folder);
    fill(temp.fd(), data, permissions);
    temp.close();
    if (::renameat2(AT_FDCWD, temp.path().constData(), AT_FDCWD, native(path).constData(), RENAME_NOREPLACE) != 0) {
        if (errno == EEXIST)
            return Publish::exists;
        if (isUnsupported(errno))
            return Publish::unsupported;
        fail(errno);
    }
    temp.release();
    syncFolder(folder);
    return Publish::done;
}

Publish createByLinkingTempFile(const QString &path, QByteArrayView data, std::optional<quint32> permissions)
{
    const QString folder = parentOf(path);
    TempFile temp(folder);
    fill(temp.fd(), data, permissions);
    temp.close();
    if (::link(temp.path().constData(), native(path).constData()) != 0) {
        if (errno == EEXIST)
            return Publish::exists;
        if (isUnsupported(errno))
            return Publish::unsupported;
        fail(errno);
    }
    // The temporary name goes when `temp` does; the file stays under its new one.
    syncFolder(folder);
    return Publish::done;
}

Publish createByExclusiveOpen(const QString &path, QByteArrayView data, std::optional<quint32> permissions)
{
    const QByteArray target = native(path);
    Descriptor fd(::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!fd.isValid()) {
        if (errno == EEXIST)
            return Publish::exists;
        fail(errno);
    }
    try {
        fill(fd.get(), data, permissions);
        fd.close();
    } catch (...) {
        fd.reset();
        ::unlink(target.constData());
        throw;
    }
    syncFolder(parentOf(path));
    return Publish::done;
}

bool moveByCopying(const QString &from, const QString &to)
{
    const FileStatus source = statNoFollow(from);
    const std::optional<QByteArray> data = source.kind == FileKind::regular ? readRegularFile(from) : std::nullopt;
    if (!data)
        fail(EINVAL);
    if (!createExclusive(to, *data, source.permissions))
        return false;
    if (::unlink(native(from).constData()) != 0) {
        // Keep the one original rather than two copies.
        const int code = errno;
        ::unlink(native(to).constData());
        syncFolder(parentOf(to));
        fail(code);
    }
    syncFolder(parentOf(from));
    return true;
}

} // namespace detail

bool createExclusive(const QString &path, QByteArrayView data, std::optional<quint32> permissions)
{
    using namespace detail;
    for (auto step : {createByLinkingUnnamedFile, createByRenamingTempFile, createByLinkingTempFile}) {
        const Publish result = step(path, data, permissions);
        if (result != Publish::unsupported)
            return result == Publish::done;
    }
    return createByExclusiveOpen(path, data, permissions) == Publish::done;
}

PreparedFile::PreparedFile(const QString &path, QByteArrayView data) : m_path(path), m_folder(parentOf(path))
{
    std::optional<quint32> permissions;
    if (const std::optional<FileStatus> existing = statNoFollowIfExists(path);
        existing && existing->kind == FileKind::regular)
        permissions = existing->permissions;

    Descriptor unnamed = openUnnamedFile(m_folder);
    if (unnamed.isValid()) {
        // Marks it as in use for removeStaleTemporaryFile once it has a temporary name.
        ::flock(unnamed.get(), LOCK_EX | LOCK_NB);
        // The content gets a name only once it is whole and durable.
        fill(unnamed.get(), data, permissions);
        m_unnamed = true;
        m_fd = unnamed.release();
        return;
    }
    TempFile temp(m_folder);
    fill(temp.fd(), data, permissions);
    m_tempPath = temp.path();
    m_fd = ::dup(temp.fd()); // keeps the lock that marks it as in use
    temp.close();
    temp.release();
}

PreparedFile::~PreparedFile()
{
    if (!m_tempPath.isEmpty())
        ::unlink(m_tempPath.constData());
    if (m_fd >= 0)
        ::close(m_fd);
}

void PreparedFile::name()
{
    if (m_unnamed && m_tempPath.isEmpty())
        m_tempPath = linkUnderTempName(m_fd, m_folder);
}

void PreparedFile::finish()
{
    m_tempPath.clear();
    const int fd = std::exchange(m_fd, -1);
    if (fd >= 0 && ::close(fd) != 0 && errno != EINTR)
        fail(errno);
    syncFolder(m_folder);
}

void PreparedFile::replace()
{
    name();
    if (::rename(m_tempPath.constData(), native(m_path).constData()) != 0)
        fail(errno);
    finish();
}

bool PreparedFile::replace(const OpenedFile &checked)
{
    name();
    const QByteArray target = native(m_path);
    const auto holdsChecked = [&](const QByteArray &path) {
        struct stat info;
        return ::lstat(path.constData(), &info) == 0 && statusOf(info).isSameItem(checked.status()) &&
               checked.isUnchanged();
    };

    // The atomic exchange: whatever is at the path at this instant comes out under the temporary
    // name, where it is verified; an outside save that landed since the check is swapped back.
    if (::renameat2(AT_FDCWD, m_tempPath.constData(), AT_FDCWD, target.constData(), RENAME_EXCHANGE) == 0) {
        if (holdsChecked(m_tempPath)) {
            ::unlink(m_tempPath.constData());
            finish();
            return true;
        }
        struct stat ours;
        struct stat atPath;
        const bool oursInPlace = ::fstat(m_fd, &ours) == 0 && ::lstat(target.constData(), &atPath) == 0 &&
                                 statusOf(ours).isSameItem(statusOf(atPath));
        // Swapped back only while the path still holds our content; an even newer outside save
        // that already replaced it stays where it is.
        if (oursInPlace &&
            ::renameat2(AT_FDCWD, m_tempPath.constData(), AT_FDCWD, target.constData(), RENAME_EXCHANGE) != 0) {
            const int code = errno;
            // Our content is in place and theirs is kept under the temporary name.
            m_tempPath.clear();
            fail(code);
        }
        syncFolder(m_folder);
        return false;
    }
    const int code = errno;
    if (code == ENOENT)
        return false; // removed since the check
    if (!isUnsupported(code))
        fail(code);
    // No exchange on this filesystem: the check and a plain rename, back to back.
    if (!holdsChecked(target))
        return false;
    if (::rename(m_tempPath.constData(), target.constData()) != 0)
        fail(errno);
    finish();
    return true;
}

bool isTemporaryFileName(QStringView name)
{
    static constexpr QStringView prefix = u".corvane-";
    if (name.size() != prefix.size() + 12 || !name.startsWith(prefix))
        return false;
    return std::all_of(name.begin() + prefix.size(), name.end(),
                       [](QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'); });
}

bool removeStaleTemporaryFile(const QString &path)
{
    // A save in progress holds a lock on its temporary file from before the file has its name;
    // the age covers the instant between creating a named one and locking it.
    constexpr qint64 minimumAgeSeconds = 60;
    const Descriptor fd(::open(native(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat info;
    if (!fd.isValid() || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
        return false;
    if (::time(nullptr) - info.st_mtime < minimumAgeSeconds)
        return false;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
        return false;
    // Still the same file under that name, now that it is locked.
    struct stat current;
    if (::lstat(native(path).constData(), &current) != 0 || !statusOf(current).isSameItem(statusOf(info)))
        return false;
    return ::unlink(native(path).constData()) == 0;
}

void replaceFile(const QString &path, QByteArrayView data)
{
    PreparedFile(path, data).replace();
}

bool moveNoReplace(const QString &from, const QString &to)
{
    const QByteArray source = native(from);
    const QByteArray target = native(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) != 0) {
        const int code = errno;
        if (code == EEXIST)
            return false;
        if (code == EXDEV)
            return detail::moveByCopying(from, to);
        if (!isUnsupported(code))
            fail(code);
        // No atomic no-replace rename here: a hard link refuses a taken name just as well.
        if (::link(source.constData(), target.constData()) == 0) {
            if (::unlink(source.constData()) != 0) {
                const int unlinkCode = errno;
                ::unlink(target.constData());
                fail(unlinkCode);
            }
        } else {
            const int linkCode = errno;
            if (linkCode == EEXIST)
                return false;
            if (linkCode == EXDEV)
                return detail::moveByCopying(from, to);
            if (!isUnsupported(linkCode))
                fail(linkCode);
            // No hard links either: check, then rename. Our own writers hold the folder lock.
            if (statNoFollowIfExists(to))
                return false;
            if (::rename(source.constData(), target.constData()) != 0)
                fail(errno);
        }
    }
    syncFolder(parentOf(to));
    syncFolder(parentOf(from));
    return true;
}

void moveToTrash(const QString &path)
{
    // Without the data folder Qt reports success and leaves the file in the current folder.
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!dataFolder.isEmpty())
        QDir().mkpath(dataFolder);
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    // The same happens when the Trash folder in it can't be made (a file in its place, a read-only
    // folder), since Qt falls back to that folder whenever no other Trash applies. Make it as Qt
    // would, and refuse while it isn't a folder.
    if (!dataFolder.isEmpty()) {
        const QString trash = dataFolder + QStringLiteral("/Trash");
        int code = 0;
        if (::mkdir(native(trash).constData(), 0700) != 0 && errno != EEXIST)
            code = errno;
        else if (!QFileInfo(trash).isDir())
            code = ENOTDIR;
        if (code != 0)
            throw SystemError(
                code, QCoreApplication::translate("corvane::FileSystem", "Couldn’t use the Trash folder “%1”: %2.")
                          .arg(QDir::toNativeSeparators(trash), qt_error_string(code)));
    }
#endif
    QFile file(path);
    if (!file.moveToTrash())
        throw SystemError(0, file.errorString());
}

} // namespace FileSystem

} // namespace corvane
