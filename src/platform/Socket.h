// The descriptor every socket of the layer owns (TcpStream, TcpListener, UdpEndpoint):
// always non-blocking and close-on-exec, closed with the object. Waits are done by the layer
// with time-outs (poll), so no call ever blocks without limit unless asked to. Move-only; one
// thread at a time, except that Shutdown may be called from another thread to wake a wait.
#pragma once

#include <sys/socket.h>

#include <chrono>

#include "platform/Error.h"
#include "platform/SocketAddress.h"

namespace ov::platform {

class Socket {
 public:
  // What a wait looks for.
  enum class Ready : short { kReadable = 1, kWritable = 4 };

  Socket() = default;
  // Adopts a descriptor (one a listener accepted, say); it is switched non-blocking.
  explicit Socket(int fd);
  ~Socket() { Close(); }
  Socket(Socket&& other) noexcept : m_fd(other.m_fd), m_family(other.m_family) {
    other.m_fd = -1;
    other.m_family = AF_UNSPEC;
  }
  Socket& operator=(Socket&& other) noexcept;
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  bool IsOpen() const { return m_fd >= 0; }
  // The descriptor, for a WaitSet; -1 when closed.
  int Handle() const { return m_fd; }
  // Gives the descriptor up without closing it.
  int Release();
  void Close();

  Error SetOption(int level, int option, const void* value, socklen_t length);
  Error GetLocalAddress(SocketAddress& address) const;
  // The local port; 0 when closed or unbound.
  uint16_t LocalPort() const;
  // Waits up to the time-out until the socket is ready: no error, ETIMEDOUT, or poll's error.
  // Hang-up and socket errors count as ready (the next call reports them).
  Error Wait(Ready ready, std::chrono::milliseconds timeout) const;

 protected:
  // Makes a fresh descriptor of the family and type (SOCK_STREAM or SOCK_DGRAM), closing one
  // held before.
  Error Open(int family, int type);

  int m_fd = -1;
  // The family Open made the descriptor with; AF_UNSPEC for an adopted one (ask the system).
  int m_family = AF_UNSPEC;
};

}  // namespace ov::platform
