// Test helper: a plain blocking TCP client of a line protocol on 127.0.0.1, for tests that
// talk to a real server directly. Every wait is bounded. Header-only. One thread.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "testing/LoopbackSockets.h"

namespace ov {

class TTextClient {
 public:
  explicit TTextClient(uint16_t port) : m_fd(ConnectToLoopback(port)) {}
  ~TTextClient() {
    if (m_fd >= 0) ::close(m_fd);
  }
  TTextClient(const TTextClient&) = delete;
  TTextClient& operator=(const TTextClient&) = delete;

  bool IsConnected() const { return m_fd >= 0; }

  bool Send(const std::string& text) {
    return m_fd >= 0 &&
           ::send(m_fd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
  }

  // Reads until the text received since the last call holds `expected` (true) or the
  // time-out passes or the peer closes (false). Received() has everything read.
  bool ReadUntil(const std::string& expected,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const size_t start = m_mark;
    for (;;) {
      const size_t found = m_received.find(expected, start);
      if (found != std::string::npos) {
        m_mark = found + expected.size();
        return true;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (m_fd < 0 || left.count() <= 0) return false;
      pollfd entry{m_fd, POLLIN, 0};
      if (::poll(&entry, 1, static_cast<int>(left.count())) <= 0) continue;
      char buffer[4096];
      const ssize_t count = ::recv(m_fd, buffer, sizeof(buffer), 0);
      if (count <= 0) return false;
      m_received.append(buffer, static_cast<size_t>(count));
      if (m_answerTelnet) AnswerNewTelnetOptions();
    }
  }

  // Refuses every Telnet option the peer asks about (DO -> WONT, WILL -> DONT) as data
  // arrives, so a telnetd goes on to its log-in prompt.
  void AnswerTelnetOptions() { m_answerTelnet = true; }

  const std::string& Received() const { return m_received; }

 private:
  void AnswerNewTelnetOptions() {
    static constexpr unsigned char kIac = 255, kWill = 251, kWont = 252, kDo = 253, kDont = 254;
    while (m_scanned < m_received.size()) {
      if (static_cast<unsigned char>(m_received[m_scanned]) != kIac) {
        ++m_scanned;
        continue;
      }
      if (m_scanned + 2 >= m_received.size()) break;  // the rest of the command comes later
      const auto verb = static_cast<unsigned char>(m_received[m_scanned + 1]);
      const char option = m_received[m_scanned + 2];
      if (verb == kDo) Send({static_cast<char>(kIac), static_cast<char>(kWont), option});
      if (verb == kWill) Send({static_cast<char>(kIac), static_cast<char>(kDont), option});
      m_scanned += (verb >= kWill && verb <= kDont) ? 3 : 2;
    }
  }

  int m_fd = -1;
  std::string m_received;
  size_t m_mark = 0;
  size_t m_scanned = 0;
  bool m_answerTelnet = false;
};

}  // namespace ov
