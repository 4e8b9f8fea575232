#include "platform/FileSystem.h"
#include "platform/FileSystemPosix.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace corvane {

namespace FileSystem {

using namespace posix;

namespace {

// The whole content from the descriptor's current offset, `expected` bytes or more, with spare
// capacity for an in-place parser; above `limit` bytes throws FileTooLarge. Read into `data`'s
// memory when it is large enough and not shared.
QByteArray readAll(int fd, qsizetype expected, qint64 limit, QByteArray data = {})
{
    // Spare room after the data lets a parser read the buffer in place.
    constexpr qsizetype slack = readSpareCapacity;
    // Memory of a buffer handed back is kept: without this, each save's read of a large file
    // would take fresh pages from the system and fault on every one of them.
    if (data.isDetached() && data.capacity() >= expected + slack)
        data.resize(0);
    else
        data = QByteArray();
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

// Whether the file holds exactly `expected`, read through the descriptor from its start. Read a
// piece at a time into a buffer that stays in the processor's cache: a large file is neither
// copied whole nor given fresh memory.
bool holdsExactly(int fd, QByteArrayView expected)
{
    char piece[64 * 1024];
    qsizetype at = 0;
    for (;;) {
        const ssize_t got = ::pread(fd, piece, sizeof piece, off_t(at));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
        }
        if (got == 0)
            return at == expected.size();
        if (got > expected.size() - at || std::memcmp(piece, expected.data() + at, size_t(got)) != 0)
            return false;
        at += got;
    }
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

OpenedFile::OpenedFile(int fd, QByteArray data, QByteArrayView matched, FileStatus status)
    : m_fd(fd), m_data(std::move(data)), m_matched(matched), m_status(status)
{
}

OpenedFile::OpenedFile(OpenedFile &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_data(std::move(other.m_data)), m_matched(other.m_matched),
      m_status(other.m_status)
{
}

OpenedFile &OpenedFile::operator=(OpenedFile &&other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_data = std::move(other.m_data);
        m_matched = other.m_matched;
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
    const QByteArrayView content = matched() ? m_matched : QByteArrayView(m_data);
    struct stat info;
    if (m_fd < 0 || ::fstat(m_fd, &info) != 0 || qint64(info.st_size) != content.size())
        return false;
    try {
        return holdsExactly(m_fd, content);
    } catch (const SystemError &) {
        return false;
    }
}

std::optional<OpenedFile> openRegularFile(const QString &path, qint64 limit, FinalLink link, QByteArray reuse,
                                          QByteArrayView expected)
{
    struct stat info;
    Descriptor fd = openForReading(path, link, info);
    if (!fd.isValid())
        return std::nullopt;
    if (qint64(info.st_size) > limit)
        throw FileTooLarge(qint64(info.st_size));
    QByteArrayView matched;
    QByteArray data;
    if (!expected.isNull() && qint64(info.st_size) == expected.size() && holdsExactly(fd.get(), expected)) {
        // A view of nothing still tells that the file matched.
        matched = expected.isEmpty() ? QByteArrayView("", 0) : expected;
        data = std::move(reuse);
    } else {
        data = readAll(fd.get(), qsizetype(info.st_size), limit, std::move(reuse));
    }
    // A shared lock tells a scan of another instance that this file is in use (see
    // removeStaleTemporaryFile): after an exchange it sits under a temporary name for a moment.
    // Best effort: another program's exclusive lock only means there is no such hint.
    ::flock(fd.get(), LOCK_SH | LOCK_NB);
    const int raw = fd.get();
    fd.release();
    return OpenedFile(raw, std::move(data), matched, statusOf(info));
}

} // namespace FileSystem

} // namespace corvane
