#pragma once

#include <QtGlobal>

// Bytes written to a connected TCP socket that the peer has not acknowledged yet. What a sender has handed to its
// socket runs ahead of what arrived by the size of the socket's send queue (megabytes on a fast link), so progress
// and speed subtract it. 0 where the system cannot tell.
namespace SocketBacklog {
qint64 unacknowledgedBytes(qintptr socket);
// Closes a socket the caller watched (its number may be reused by anyone once closed).
void close(qintptr socket);
} // namespace SocketBacklog
