// A TCP listener on a free loopback port that accepts nothing and whose backlog is full, so
// the kernel drops a further SYN: a connect to it neither succeeds nor is refused (the
// time-out case of a host that does not answer). Header-only. One thread.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <thread>

namespace ov {

class TSilentListener {
 public:
  TSilentListener() {
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::listen(m_fd, 0);
    socklen_t length = sizeof(address);
    ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    for (int& filler : m_fillers) {
      filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
      ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    }
    // The fillers' handshakes complete on loopback at once; a short pause makes it certain.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ~TSilentListener() {
    for (int filler : m_fillers) ::close(filler);
    ::close(m_fd);
  }
  TSilentListener(const TSilentListener&) = delete;
  TSilentListener& operator=(const TSilentListener&) = delete;

  uint16_t Port() const { return m_port; }

 private:
  int m_fd = -1;
  int m_fillers[3] = {-1, -1, -1};
  uint16_t m_port = 0;
};

}  // namespace ov
