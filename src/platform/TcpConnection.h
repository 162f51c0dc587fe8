// An outgoing TCP connection: stands in for the Windows Sockets stream socket's create,
// connect and receive-with-time-out. Every wait has a time-out; the calls return an Error and
// never throw. One thread at a time; the connection closes with the object.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/Error.h"

namespace ov::platform {

class TcpConnection {
 public:
  TcpConnection() = default;
  ~TcpConnection() { Close(); }
  TcpConnection(const TcpConnection&) = delete;
  TcpConnection& operator=(const TcpConnection&) = delete;

  // Resolves the host (a name or a numeric address) and connects to the first of its
  // addresses that accepts within the time-out. Closes a connection held before.
  Error Connect(const std::string& host, uint16_t port, std::chrono::milliseconds timeout);
  // Waits up to the time-out for data and appends what one read delivers, at most maxBytes.
  // Nothing arriving in time, or the peer closing, appends nothing and is no error.
  Error ReceiveSome(std::string& out, std::size_t maxBytes, std::chrono::milliseconds timeout);
  void Close();
  bool IsOpen() const { return m_fd >= 0; }

 private:
  int m_fd = -1;
};

}  // namespace ov::platform
