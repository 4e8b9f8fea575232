/*
 * Answers the system questions a single-instance handshake needs: this process's user id, whether
 * a connected socket's peer runs as that same user, and whether a path is itself a socket.
 */
#include "platform/LocalPeer.h"

#include <QFile>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane::LocalPeer {

quint32 currentUserId()
{
    return quint32(::getuid());
}

bool isCurrentUser(qintptr socketDescriptor)
{
#ifdef Q_OS_LINUX
    ucred credentials{};
    socklen_t size = sizeof credentials;
    // A failed credential query counts as another user.
    if (::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return false;
    return credentials.uid == ::getuid();
#else
    Q_UNUSED(socketDescriptor);
    return true;
#endif
}

bool isSocket(const QString &path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISSOCK(status.st_mode);
}

} // namespace corvane::LocalPeer
