#include "platform/FolderLock.h"

#include "platform/FileSystem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <tuple>
#include <unistd.h>

namespace corvane {

namespace {

using Clock = std::chrono::steady_clock;

struct OpenFolder {
    int fd = -1; // the lock file's descriptor
    QString path;
    dev_t device = 0;
    ino_t inode = 0;
};

void closeAll(const int (&fds)[2])
{
    for (int fd : fds) {
        if (fd >= 0)
            ::close(fd); // closing the last descriptor releases its lock
    }
}

// This file's texts, in one translation context.
struct Texts {
    Q_DECLARE_TR_FUNCTIONS(corvane::FolderLock)
};

QString nameOf(const QString &path)
{
    const QString name = path.mid(path.lastIndexOf(u'/') + 1);
    return name.isEmpty() ? path : name;
}

// Whether the item at the path is a folder of the user's own that nobody else can enter.
bool isPrivateFolder(const QByteArray &path)
{
    struct stat info;
    return ::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
           (info.st_mode & 077) == 0;
}

// Where the lock folder goes: the session's runtime folder when it is the user's own, as the
// session must make it; otherwise the user's cache folder. Never a fixed name in a shared folder
// such as /tmp, which any other local user could take first.
QByteArray lockFolderBase()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.startsWith('/') && isPrivateFolder(runtime))
        return runtime;
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty() || !cache.startsWith(u'/'))
        throw SystemError(ENOENT,
                          Texts::tr("Corvane can’t find your cache folder to keep its lock files in. Check that "
                                    "your home folder is set and try again."));
    if (!QDir().mkpath(cache))
        throw SystemError(EACCES, Texts::tr("Corvane can’t create the folder “%1” to keep its lock files in. Check "
                                            "that you can write to your home folder.")
                                      .arg(cache));
    return QFile::encodeName(cache);
}

// The user's own folder for lock files: mode 0700, owned by the user, not a link.
QByteArray privateLockFolder()
{
    const QByteArray folder = lockFolderBase() + "/corvane-locks";
    const QString shown = QFile::decodeName(folder);
    if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST) {
        const int code = errno;
        throw SystemError(code,
                          Texts::tr("Corvane can’t create its lock folder “%1”: %2").arg(shown, qt_error_string(code)));
    }
    if (!isPrivateFolder(folder))
        throw SystemError(EACCES, Texts::tr("Corvane can’t keep its lock files in “%1”: the folder belongs to another "
                                            "user or others can open it. Remove it and try again.")
                                      .arg(shown));
    return folder;
}

OpenFolder openFolder(const QString &path)
{
    OpenFolder folder;
    folder.path = path;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int code = errno;
        if (code == ENOENT)
            throw SystemError(code, Texts::tr("The folder “%1” can’t be found. It may have been moved, renamed or "
                                              "deleted.")
                                        .arg(nameOf(path)));
        throw SystemError(code);
    }
    struct stat info;
    const int statResult = ::fstat(fd, &info);
    const int statError = errno;
    ::close(fd);
    if (statResult != 0)
        throw SystemError(statError);
    folder.device = info.st_dev;
    folder.inode = info.st_ino;

    const QByteArray name = privateLockFolder() + '/' + QByteArray::number(quint64(info.st_dev), 16) + '-' +
                            QByteArray::number(quint64(info.st_ino), 16) + ".lock";
    folder.fd = ::open(name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (folder.fd < 0)
        throw SystemError(errno);
    return folder;
}

[[noreturn]] void failBusy(const QString &path)
{
    throw SystemError(
        EWOULDBLOCK,
        Texts::tr("The folder “%1” is in use by another program. Try again in a moment.").arg(nameOf(path)));
}

// Polls a non-blocking lock until it is granted or the deadline passes.
void lock(const OpenFolder &folder, Clock::time_point deadline)
{
    for (;;) {
        if (::flock(folder.fd, LOCK_EX | LOCK_NB) == 0)
            return;
        const int code = errno;
        if (code == EINTR)
            continue;
        if (code == EWOULDBLOCK) {
            if (Clock::now() >= deadline)
                failBusy(folder.path);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        // A runtime folder that cannot lock at all: the check and change go ahead without it.
        if (code == EBADF || code == ENOLCK || code == EINVAL || code == EOPNOTSUPP || code == ENOSYS)
            return;
        throw SystemError(code);
    }
}

} // namespace

FolderLock::FolderLock(const QString &folder, std::chrono::milliseconds timeout)
{
    const OpenFolder opened = openFolder(folder);
    m_fds[0] = opened.fd;
    try {
        lock(opened, Clock::now() + timeout);
    } catch (...) {
        closeAll(m_fds);
        throw;
    }
}

FolderLock::FolderLock(const QString &first, const QString &second, std::chrono::milliseconds timeout)
{
    const Clock::time_point deadline = Clock::now() + timeout;
    OpenFolder a = openFolder(first);
    m_fds[0] = a.fd;
    try {
        OpenFolder b = openFolder(second);
        m_fds[1] = b.fd;
        if (a.device == b.device && a.inode == b.inode) {
            ::close(std::exchange(m_fds[1], -1));
            lock(a, deadline);
            return;
        }
        if (std::tie(b.device, b.inode) < std::tie(a.device, a.inode))
            std::swap(a, b);
        lock(a, deadline);
        lock(b, deadline);
    } catch (...) {
        closeAll(m_fds);
        throw;
    }
}

QString FolderLock::lockFolder()
{
    return QFile::decodeName(privateLockFolder());
}

FolderLock::~FolderLock()
{
    closeAll(m_fds);
}

} // namespace corvane
