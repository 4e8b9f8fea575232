/*
 * Publishes new files under a name without replacing an existing item, and renames without
 * replacing. createExclusive tries four steps in turn, from an unnamed O_TMPFILE file linked into
 * place down to an exclusive open of the final name. A step that reports unsupported passes to the
 * next, while done or exists ends the search. Content is written and synced before the name
 * appears, except in the exclusive open. moveNoReplace falls back through a similar cascade.
 */
#include "platform/FileSystem.h"
#include "platform/FileSystemPosix.h"

#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace corvane {

namespace FileSystem {

using namespace posix;

namespace detail {

// The file has no name until linkat gives it one through its /proc/self/fd path; AT_SYMLINK_FOLLOW
// makes linkat take the open file behind that link.
Publish createByLinkingUnnamedFile(const QString &path, QByteArrayView data, std::optional<quint32> permissions)
{
    const QString folder = parentOf(path);
    Descriptor fd = openUnnamedFile(folder);
    // No /proc or no O_TMPFILE on this filesystem: the next step is tried.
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
    // Best effort: the file is already in place, so a failed sync is ignored.
    syncFolder(folder);
    return Publish::done;
}

Publish createByRenamingTempFile(const QString &path, QByteArrayView data, std::optional<quint32> permissions)
{
    const QString folder = parentOf(path);
    TempFile temp(folder);
    fill(temp.fd(), data, permissions);
    temp.close();
    // RENAME_NOREPLACE fails with EEXIST instead of replacing; a filesystem without the flag
    // answers with a code that isUnsupported accepts.
    if (::renameat2(AT_FDCWD, temp.path().constData(), AT_FDCWD, native(path).constData(), RENAME_NOREPLACE) != 0) {
        if (errno == EEXIST)
            return Publish::exists;
        if (isUnsupported(errno))
            return Publish::unsupported;
        fail(errno);
    }
    // The name has moved to the target, so `temp` must not remove anything under its old one.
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
    // A filesystem without hard links answers EPERM, which counts as unsupported.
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
    // This is the one step in which the final name exists before its content is complete, so
    // createExclusive tries it last. O_EXCL refuses any existing item, a dangling link included.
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
    // A link at `from` or anything but a regular file throws EINVAL; a file above defaultReadLimit
    // throws FileTooLarge.
    const std::optional<QByteArray> data = source.kind == FileKind::regular ? readRegularFile(from) : std::nullopt;
    if (!data)
        fail(EINVAL);
    // The copy keeps the source's permissions; a taken target returns false with the source
    // untouched.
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
    // The first result other than unsupported decides: without O_TMPFILE but with
    // RENAME_NOREPLACE, the renaming step decides.
    for (auto step : {createByLinkingUnnamedFile, createByRenamingTempFile, createByLinkingTempFile}) {
        const Publish result = step(path, data, permissions);
        if (result != Publish::unsupported)
            return result == Publish::done;
    }
    return createByExclusiveOpen(path, data, permissions) == Publish::done;
}

bool moveNoReplace(const QString &from, const QString &to)
{
    const QByteArray source = native(from);
    const QByteArray target = native(to);
    // On failure, EEXIST means the name is taken, EXDEV means another filesystem (copy), and an
    // unsupported flag falls back to link-then-unlink.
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
            // Both names now reach the file; if the old one cannot go, the new one is removed so
            // that only the original remains.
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
    // Both folders changed; the syncs are best effort.
    syncFolder(parentOf(to));
    syncFolder(parentOf(from));
    return true;
}

} // namespace FileSystem

} // namespace corvane
