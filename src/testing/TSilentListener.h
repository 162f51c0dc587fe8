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

#include "testing/LoopbackSockets.h"

namespace ov {

class TSilentListener {
 public:
  TSilentListener() {
    m_fd = ListenOnLoopback(0, m_port);
    for (int& filler : m_fillers) filler = ConnectToLoopback(m_port, SOCK_NONBLOCK);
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
