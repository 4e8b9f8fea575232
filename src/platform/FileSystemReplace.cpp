#include "platform/FileSystem.h"
#include "platform/FileSystemPosix.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace corvane {

namespace FileSystem {

using namespace posix;

namespace {

std::atomic<bool> missingExchange = false;
std::atomic<bool> coarseTimestamps = false;

std::function<void()> &beforeExchangeHook()
{
    static std::function<void()> hook;
    return hook;
}

std::function<void()> &afterExchangeHook()
{
    static std::function<void()> hook;
    return hook;
}

} // namespace

void detail::simulateMissingExchange(bool missing)
{
    missingExchange = missing;
}

void detail::simulateCoarseTimestamps(bool coarse)
{
    coarseTimestamps = coarse;
}

void detail::setExchangeHooks(std::function<void()> before, std::function<void()> after)
{
    beforeExchangeHook() = std::move(before);
    afterExchangeHook() = std::move(after);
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
    } else {
        TempFile temp(m_folder);
        fill(temp.fd(), data, permissions);
        m_tempPath = temp.path();
        m_fd = ::dup(temp.fd()); // keeps the lock that marks it as in use
        temp.close();
        temp.release();
    }
    struct stat info;
    if (m_fd < 0 || ::fstat(m_fd, &info) != 0)
        fail(errno);
    m_stamp = statusOf(info).modified;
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
    // The rename set the change time; nothing of ours touches the file after this.
    struct stat info;
    if (::fstat(m_fd, &info) == 0)
        m_written = statusOf(info);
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
    // Whether a write after the check must have changed the file's times: the check took them
    // after this file was written, and by this file's time (the same filesystem's clock) they
    // were already older than one timestamp tick. Otherwise a write could have kept them.
    const FileStatus &seen = checked.status();
    const bool timesTell =
        !coarseTimestamps.load(std::memory_order_relaxed) && m_stamp - seen.lastChange() >= seen.timestampGranularity();
    // The item at the path is still the checked one, as the check saw it.
    const auto stillChecked = [&] {
        struct stat info;
        return ::lstat(target.constData(), &info) == 0 && statusOf(info).isSameVersion(seen);
    };
    // What the exchange swapped out is the checked file. The exchange set its change time, so
    // the modification time tells of writes since; their content is compared where it can't.
    const auto swappedOutChecked = [&] {
        struct stat info;
        if (::lstat(m_tempPath.constData(), &info) != 0)
            return false;
        const FileStatus out = statusOf(info);
        return out.isSameItem(seen) && out.size == seen.size && out.modified == seen.modified &&
               (timesTell || checked.isUnchanged());
    };

    if (!stillChecked())
        return false;
    if (const auto &hook = beforeExchangeHook())
        hook();
    // The atomic exchange: whatever is at the path at this instant comes out under the temporary
    // name, where it is verified; an outside save that landed since the check is swapped back.
    const bool exchanged =
        !missingExchange.load(std::memory_order_relaxed) &&
        ::renameat2(AT_FDCWD, m_tempPath.constData(), AT_FDCWD, target.constData(), RENAME_EXCHANGE) == 0;
    if (exchanged) {
        if (const auto &hook = afterExchangeHook())
            hook();
        if (swappedOutChecked()) {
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
    const int code = missingExchange.load(std::memory_order_relaxed) ? EINVAL : errno;
    if (code == ENOENT)
        return false; // removed since the check
    if (!isUnsupported(code))
        fail(code);
    // No exchange on this filesystem: the check and a plain rename, back to back.
    if (!stillChecked() || !(timesTell || checked.isUnchanged()))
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

} // namespace FileSystem

} // namespace corvane
