#pragma once

#include <QString>

#include <chrono>

namespace corvane {

// Exclusive advisory lock (flock) for a folder, held for the object's lifetime. Every writer of
// ours takes it around its check-then-change of a file in the folder, so two running instances
// never interleave. The lock belongs to the open descriptor: a second lock on the same folder,
// even in the same process, waits for the first.
//
// The lock is taken on a file only the user can open, named after the folder's identity (device
// and inode) in a folder of the user's own: "corvane-locks" in the session's runtime folder, or in
// the user's cache folder where the session has none (never a fixed name in /tmp, which another
// user could create first). Anyone who can read the project folder could lock the folder itself
// and so block every save, and a lock file beside the projects would show up to other tools.
//
// Waiting is bounded; past the timeout the constructor throws SystemError with a message for the
// user and nothing is held. A filesystem that cannot lock folders at all is used unlocked.
class FolderLock {
public:
    static constexpr std::chrono::milliseconds defaultTimeout{3000};

    explicit FolderLock(const QString &folder, std::chrono::milliseconds timeout = defaultTimeout);
    // Both folders, locked in one fixed order (by their identity on disk) so that two movers
    // between the same folders cannot each hold one and wait for the other. The same folder named
    // twice is locked once.
    FolderLock(const QString &first, const QString &second, std::chrono::milliseconds timeout = defaultTimeout);
    ~FolderLock();

    // The folder the lock files go in, made if missing; throws SystemError, naming the folder,
    // when it is not the user's own or others can open it.
    static QString lockFolder();

    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

private:
    int m_fds[2] = {-1, -1};
};

} // namespace corvane
