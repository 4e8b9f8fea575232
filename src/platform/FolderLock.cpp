#include "platform/FolderLock.h"

#include "platform/FileSystem.h"

#include <QCoreApplication>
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

// The user's own folder for lock files: mode 0700, owned by the user, not a link.
QByteArray lockFolder()
{
    // Looked up once: Qt warns on every lookup where the session has no runtime folder.
    static const QByteArray base = QFile::encodeName(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));
    if (base.isEmpty())
        throw SystemError(ENOENT);
    const QByteArray folder = base + "/corvane-locks";
    if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
        throw SystemError(errno);
    struct stat info;
    if (::lstat(folder.constData(), &info) != 0)
        throw SystemError(errno);
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 077) != 0)
        throw SystemError(EACCES);
    return folder;
}

OpenFolder openFolder(const QString &path)
{
    OpenFolder folder;
    folder.path = path;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        throw SystemError(errno);
    struct stat info;
    const int statResult = ::fstat(fd, &info);
    const int statError = errno;
    ::close(fd);
    if (statResult != 0)
        throw SystemError(statError);
    folder.device = info.st_dev;
    folder.inode = info.st_ino;

    const QByteArray name = lockFolder() + '/' + QByteArray::number(quint64(info.st_dev), 16) + '-' +
                            QByteArray::number(quint64(info.st_ino), 16) + ".lock";
    folder.fd = ::open(name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (folder.fd < 0)
        throw SystemError(errno);
    return folder;
}

[[noreturn]] void failBusy(const QString &path)
{
    QString name = path.mid(path.lastIndexOf(u'/') + 1);
    if (name.isEmpty())
        name = path;
    throw SystemError(EWOULDBLOCK,
                      QCoreApplication::translate("corvane::FolderLock",
                                                  "The folder “%1” is in use by another program. Try again in a "
                                                  "moment.")
                          .arg(name));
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

FolderLock::~FolderLock()
{
    closeAll(m_fds);
}

} // namespace corvane
