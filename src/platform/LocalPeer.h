#pragma once

#include <QString>
#include <QtGlobal>

namespace corvane {

// What a single-instance handshake asks of the system about local sockets and users.
namespace LocalPeer {

// The id of the user running this process.
quint32 currentUserId();
// The other end of a connected local socket runs as this user (where the system can tell).
bool isCurrentUser(qintptr socketDescriptor);
// The path itself (not a link's target) is a socket.
bool isSocket(const QString &path);

} // namespace LocalPeer

} // namespace corvane
