#pragma once

#include <QFile>
#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane::testing {

// A small tmpfs mounted over an existing folder for one test. Mounting needs root (or
// CAP_SYS_ADMIN); isMounted() says whether it worked and why not.
class TemporaryTmpfs {
public:
    TemporaryTmpfs(const QString &folder, qint64 bytes) : m_folder(QFile::encodeName(folder))
    {
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
        if (::mount("tmpfs", m_folder.constData(), "tmpfs", 0, options.constData()) == 0)
            m_mounted = true;
        else
            m_error = qt_error_string(errno);
    }
    ~TemporaryTmpfs()
    {
        if (m_mounted)
            ::umount2(m_folder.constData(), MNT_DETACH);
    }
    TemporaryTmpfs(const TemporaryTmpfs &) = delete;
    TemporaryTmpfs &operator=(const TemporaryTmpfs &) = delete;

    bool isMounted() const { return m_mounted; }
    QString error() const { return m_error; }

private:
    QByteArray m_folder;
    bool m_mounted = false;
    QString m_error;
};

// Makes a folder refuse changes for one test. Permissions do that for a normal user; root
// ignores them, so root gets a read-only bind mount, or else the immutable attribute.
// `expectedError` is the errno a write into the folder then fails with.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString &folder) : m_folder(QFile::encodeName(folder))
    {
        if (::geteuid() != 0) {
            if (::chmod(m_folder.constData(), 0555) == 0) {
                m_how = How::permissions;
                expectedError = EACCES;
            }
            return;
        }
        if (::mount(m_folder.constData(), m_folder.constData(), nullptr, MS_BIND, nullptr) == 0) {
            if (::mount(nullptr, m_folder.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0) {
                m_how = How::bindMount;
                expectedError = EROFS;
                return;
            }
            ::umount2(m_folder.constData(), MNT_DETACH);
        }
        if (setImmutable(true)) {
            m_how = How::immutable;
            expectedError = EPERM;
        }
    }
    ~ReadOnlyFolder()
    {
        switch (m_how) {
        case How::permissions:
            ::chmod(m_folder.constData(), 0755);
            break;
        case How::bindMount:
            ::umount2(m_folder.constData(), MNT_DETACH);
            break;
        case How::immutable:
            setImmutable(false);
            break;
        case How::none:
            break;
        }
    }
    ReadOnlyFolder(const ReadOnlyFolder &) = delete;
    ReadOnlyFolder &operator=(const ReadOnlyFolder &) = delete;

    bool isReadOnly() const { return m_how != How::none; }
    int expectedError = 0;

private:
    enum class How { none, permissions, bindMount, immutable };

    bool setImmutable(bool on)
    {
        const int fd = ::open(m_folder.constData(), O_RDONLY | O_DIRECTORY);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }

    QByteArray m_folder;
    How m_how = How::none;
};

} // namespace corvane::testing
