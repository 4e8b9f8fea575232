#include "platform/FolderLock.h"

#include "platform/FileSystem.h"

#include <QCoreApplication>
#include <QFile>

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
    int fd = -1;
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

OpenFolder openFolder(const QString &path)
{
    OpenFolder folder;
    folder.path = path;
    folder.fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder.fd < 0)
        throw SystemError(errno);
    struct stat info;
    if (::fstat(folder.fd, &info) != 0) {
        const int code = errno;
        ::close(folder.fd);
        throw SystemError(code);
    }
    folder.device = info.st_dev;
    folder.inode = info.st_ino;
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
        // Network and special filesystems may not lock a read-only directory descriptor (NFS
        // answers EBADF); the check and change then go ahead without the lock.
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
