// A UDP socket: stands in for the Windows Sockets datagram socket (bind, send to, receive
// from with a time-out). A datagram larger than the buffer is reported as truncated rather
// than silently cut. No call raises SIGPIPE; errors name the call and the address. Closes
// with the object. One thread at a time.
#pragma once

#include <chrono>
#include <cstddef>

#include "platform/Error.h"
#include "platform/Socket.h"
#include "platform/SocketAddress.h"

namespace ov::platform {

class UdpEndpoint : public Socket {
 public:
  // What one receive delivered.
  struct Datagram {
    std::size_t size = 0;    // bytes placed in the buffer
    bool truncated = false;  // the datagram was longer than the buffer; the rest is lost
    SocketAddress from;
  };

  UdpEndpoint() = default;
  UdpEndpoint(UdpEndpoint&&) noexcept = default;
  UdpEndpoint& operator=(UdpEndpoint&&) noexcept = default;

  // An unbound socket of the family (the kernel gives it a port on the first send).
  Error Open(int family) { return Socket::Open(family, SOCK_DGRAM); }
  // Binds to the address (port 0: a free one); makes the socket when none is held.
  Error Bind(const SocketAddress& local);
  // Fixes the destination of Send (and takes only its datagrams).
  Error Connect(const SocketAddress& peer);
  Error SetBroadcast(bool on);

  // One datagram to the address, or to the connected peer; the whole datagram goes or none.
  Error SendTo(const void* data, std::size_t size, const SocketAddress& to);
  Error Send(const void* data, std::size_t size);
  // Waits up to the time-out for a datagram and reads it. Nothing in time is ETIMEDOUT.
  Error ReceiveFrom(void* buffer, std::size_t size, Datagram& datagram,
                    std::chrono::milliseconds timeout);

 private:
  SocketAddress m_peer;
};

}  // namespace ov::platform
