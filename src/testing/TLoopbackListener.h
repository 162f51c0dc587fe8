// A TCP listener on a free loopback port for tests: it accepts one client when asked to and
// sends it a text. Header-only, so the platform tests (below the testing library) can use it.
// Not thread-safe beyond one accepting thread and the owner's Shutdown.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "testing/LoopbackSockets.h"

namespace ov {

class TLoopbackListener {
 public:
  TLoopbackListener() { m_fd = ListenOnLoopback(5, m_port); }
  ~TLoopbackListener() {
    if (m_peer >= 0) ::close(m_peer);
    ::close(m_fd);
  }
  TLoopbackListener(const TLoopbackListener&) = delete;
  TLoopbackListener& operator=(const TLoopbackListener&) = delete;

  uint16_t Port() const { return m_port; }
  // Waits for the first client and sends it `text` (nothing when empty).
  void AcceptAndSend(const std::string& text) {
    m_peer = ::accept(m_fd, nullptr, nullptr);
    if (m_peer >= 0 && !text.empty()) ::send(m_peer, text.data(), text.size(), MSG_NOSIGNAL);
  }
  // Wakes an AcceptAndSend that still waits.
  void Shutdown() { ::shutdown(m_fd, SHUT_RDWR); }

 private:
  int m_fd = -1;
  int m_peer = -1;
  uint16_t m_port = 0;
};

}  // namespace ov
