// A TCP connection: stands in for the Windows Sockets stream socket (connect with a
// time-out, send and receive with time-outs, shutdown). No call raises SIGPIPE; errors name
// the call and the peer ("connect 10.0.0.1:25: Connection refused"). Closes with the object.
// One thread at a time; Shutdown may come from another thread to wake a wait.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Error.h"
#include "platform/Socket.h"
#include "platform/SocketAddress.h"

namespace ov::platform {

class TcpStream : public Socket {
 public:
  enum class Direction { kReceive = SHUT_RD, kSend = SHUT_WR, kBoth = SHUT_RDWR };

  TcpStream() = default;
  // Adopts a connected descriptor (from a listener's accept).
  explicit TcpStream(int fd) : Socket(fd) {}
  TcpStream(TcpStream&&) noexcept = default;
  TcpStream& operator=(TcpStream&&) noexcept = default;

  // A socket of the family not yet connected, so options can be set before Connect.
  Error Open(int family) {
    m_peer = SocketAddress();
    return Socket::Open(family, SOCK_STREAM);
  }
  // Connects to the address within the time-out (ETIMEDOUT when it passes). Uses the socket
  // made by Open when its family matches, else makes one.
  Error Connect(const SocketAddress& peer, std::chrono::milliseconds timeout);
  // Connect in two halves, for a caller that waits for many connects at once (ReadinessLoop):
  // starts the handshake; `pending` true when it still runs (wait until the socket is
  // writable, then FinishConnect). The errors and texts are Connect's.
  Error BeginConnect(const SocketAddress& peer, bool& pending);
  // After a pending BeginConnect's wait: `waited` the wait's outcome (ETIMEDOUT when the
  // time-out passed), reported as Connect reports it; else the handshake's result.
  Error FinishConnect(const SocketAddress& peer, const Error& waited);
  // Resolves the host (a name or a numeric address, IPv4 and IPv6) and connects to the first
  // of its addresses that accepts; one time-out covers the look-up and every attempt.
  Error Connect(const std::string& host, uint16_t port, std::chrono::milliseconds timeout);

  // Waits up to the time-out for room and sends what one call takes: `sent` holds the count.
  // Nothing taken in time is ETIMEDOUT with `sent` 0 (a zero time-out only tries). `more`
  // holds the bytes back briefly so that they leave with the next ones in one segment.
  Error Send(const void* data, std::size_t size, std::size_t& sent,
             std::chrono::milliseconds timeout, bool more = false);
  // Sends every byte; fails when the peer is gone or takes nothing for the time-out
  // (counted from the last progress). `sent`, when given, holds the count that went.
  Error SendAll(std::string_view data, std::chrono::milliseconds timeout,
                std::size_t* sent = nullptr);
  // Waits up to the time-out for data and reads once, at most `size` bytes. `received` 0
  // without an error: the peer closed its side. Nothing in time is ETIMEDOUT.
  Error Receive(void* buffer, std::size_t size, std::size_t& received,
                std::chrono::milliseconds timeout);
  // Appends what one read delivers, at most maxBytes; nothing arriving in time, or the peer
  // closing, appends nothing and is no error.
  Error ReceiveSome(std::string& out, std::size_t maxBytes, std::chrono::milliseconds timeout);

  Error Shutdown(Direction direction);
  // Turns Nagle's algorithm off (small writes leave at once).
  Error SetNoDelay(bool on);
  Error SetKeepAlive(bool on);
  // The peer's address; an empty address when not connected.
  SocketAddress GetPeerAddress() const;

 private:
  friend class TcpListener;  // hands an accepted stream its peer
  std::string Subject() const;

  SocketAddress m_peer;  // kept from Connect, so errors after a reset still name the peer
};

}  // namespace ov::platform
