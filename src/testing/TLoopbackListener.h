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

namespace ov {

class TLoopbackListener {
 public:
  TLoopbackListener() {
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::listen(m_fd, 5);
    socklen_t length = sizeof(address);
    ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
  }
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
