#pragma once

// The system-call helpers the FileSystem operations share. Internal to the platform layer.

#include "platform/FileSystem.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace corvane::FileSystem::posix {

QByteArray native(const QString &path);

[[noreturn]] void fail(int code);

FileKind kindOf(mode_t mode);

FileStatus statusOf(const struct stat &info);

// The codes by which a filesystem says it lacks a feature rather than that the call failed.
bool isUnsupported(int code);

void writeAll(int fd, QByteArrayView data);

// Gives a new file its content and permissions and makes both durable.
void fill(int fd, QByteArrayView data, std::optional<quint32> permissions);

QByteArray randomTempName(const QString &folder);

bool procSelfFdAvailable();

QByteArray procPath(int fd);

// Gives an unnamed file a random hidden name in its folder.
QByteArray linkUnderTempName(int fd, const QString &folder);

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

// A temporary file without a name (O_TMPFILE): a crash leaves nothing behind. Invalid when the
// filesystem cannot make one.
Descriptor openUnnamedFile(const QString &folder);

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

} // namespace corvane::FileSystem::posix
