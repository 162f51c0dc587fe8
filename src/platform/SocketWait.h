// Waiting on one socket: stands in for the Windows Sockets select on one socket and for a
// connect bounded by a time-out. A signal restarts a wait with the time that is left. Plain
// functions; thread-safe; they never throw.
#pragma once

#include <sys/socket.h>

#include <chrono>

namespace ov::platform {

// Polls fd for events up to the time-out (negative counts as zero): > 0 ready, 0 time-out,
// -1 error (errno set).
int PollFd(int fd, short events, std::chrono::milliseconds timeout);

// Connects the non-blocking socket fd to the address and waits up to the time-out for the
// handshake: 0 when connected, else the error number (ETIMEDOUT when the time passed).
int ConnectWithin(int fd, const sockaddr* address, socklen_t length,
                  std::chrono::milliseconds timeout);

}  // namespace ov::platform
