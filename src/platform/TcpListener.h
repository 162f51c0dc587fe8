// A listening TCP socket: stands in for the Windows Sockets bind, listen and accept. Binds
// an address and port (port 0: a free one the kernel picks, read back with LocalPort);
// accepts with a time-out and a wake event, so a stop never waits for a client. Errors name
// the call, the address and port and the system's text ("bind 0.0.0.0:8080: Address already
// in use"). Closes with the object. One thread at a time.
#pragma once

#include <sys/socket.h>

#include <chrono>

#include "platform/Error.h"
#include "platform/Socket.h"
#include "platform/SocketAddress.h"
#include "platform/TcpStream.h"
#include "platform/WakeEvent.h"

namespace ov::platform {

class TcpListener : public Socket {
 public:
  TcpListener() = default;
  // Adopts a descriptor (an unconnected stream socket that is to listen).
  explicit TcpListener(int fd) : Socket(fd) {}
  TcpListener(TcpListener&&) noexcept = default;
  TcpListener& operator=(TcpListener&&) noexcept = default;

  // Bind, then Listen with the backlog. `reuseAddress` lets a restarted server bind while
  // the last run's connections linger in TIME_WAIT; a port another socket listens on still
  // fails.
  Error Open(const SocketAddress& local, int backlog = SOMAXCONN, bool reuseAddress = true);
  // The two steps apart. Bind makes the socket when none is held (or adopted).
  Error Bind(const SocketAddress& local, bool reuseAddress);
  Error Listen(int backlog);

  // Waits up to the time-out for a connection and hands it over (non-blocking,
  // close-on-exec) with the peer's address. ETIMEDOUT when none came; ECANCELED when `wake`
  // was set (it stays set).
  Error Accept(TcpStream& stream, SocketAddress& peer, std::chrono::milliseconds timeout,
               const WakeEvent* wake = nullptr);

 private:
  SocketAddress m_local;  // as bound, for the error texts
};

}  // namespace ov::platform
