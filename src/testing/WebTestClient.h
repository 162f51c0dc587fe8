// Test helper of the web tests: a blocking HTTP client on loopback that sends raw requests
// and reads responses (headers, then Content-Length bytes of body or a chunked body). Every
// read waits at most a few seconds, so a missing reply fails the test instead of hanging it.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "testing/LoopbackSockets.h"
#include "web/ChunkedBody.h"

namespace ov {

struct TResponse {
  std::string status;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::string Header(const std::string& name) const {
    for (const auto& h : headers) {
      if (h.first == name) return h.second;
    }
    return "<none>";
  }
};

// A blocking test client on loopback; every read waits at most a few seconds.
class TClient {
 public:
  explicit TClient(uint16_t port) {
    m_fd = ConnectToLoopback(port);
    if (m_fd < 0) throw std::runtime_error("connect failed");
  }
  // From another address of the loopback net ("127.0.0.2"), as another client host would.
  TClient(uint16_t port, const std::string& from) {
    m_fd = ConnectToLoopbackFrom(port, from.c_str());
    if (m_fd < 0) throw std::runtime_error("connect failed");
  }
  ~TClient() { ::close(m_fd); }

  void Send(const std::string& data) {
    ASSERT_EQ(::send(m_fd, data.data(), data.size(), MSG_NOSIGNAL), static_cast<ssize_t>(data.size()));
  }
  // Reads more bytes; false on EOF, error or time-out.
  bool Fill(std::chrono::milliseconds timeout = std::chrono::milliseconds(15000)) {
    pollfd p{m_fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return false;
    char buf[65536];
    const ssize_t n = ::recv(m_fd, buf, sizeof(buf), 0);
    if (n <= 0) return false;
    m_buffer.append(buf, static_cast<size_t>(n));
    return true;
  }
  // True when nothing arrives within `timeout` (used to check that no reply is sent yet).
  bool Silent(std::chrono::milliseconds timeout) {
    pollfd p{m_fd, POLLIN, 0};
    return ::poll(&p, 1, static_cast<int>(timeout.count())) == 0 && m_buffer.empty();
  }
  // True once the server has closed the connection (EOF or reset) within `timeout`.
  bool Closed(std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < until) {
      pollfd p{m_fd, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      char buf[4096];
      const ssize_t n = ::recv(m_fd, buf, sizeof(buf), 0);
      if (n <= 0) return true;
    }
    return false;
  }
  // Reads one response (headers, then Content-Length bytes of body or the chunked body
  // decoded); false when it ends early or a chunked body is malformed.
  bool Read(TResponse* r) {
    size_t end;
    while ((end = m_buffer.find("\r\n\r\n")) == std::string::npos) {
      if (!Fill()) return false;
    }
    std::string head = m_buffer.substr(0, end + 2);
    m_buffer.erase(0, end + 4);
    *r = TResponse();
    size_t pos = head.find("\r\n");
    r->status = head.substr(0, pos);
    pos += 2;
    while (pos < head.size()) {
      const size_t eol = head.find("\r\n", pos);
      const std::string line = head.substr(pos, eol - pos);
      const size_t colon = line.find(": ");
      r->headers.emplace_back(line.substr(0, colon), colon == std::string::npos ? "" : line.substr(colon + 2));
      pos = eol + 2;
    }
    if (r->Header("Transfer-Encoding") == "chunked") {
      TChunkedReader reader;
      while (true) {
        const size_t used = reader.Feed(m_buffer, &r->body);
        if (reader.IsMalformed()) return false;
        m_buffer.erase(0, used);
        if (reader.IsDone()) return true;
        if (!Fill()) return false;
      }
    }
    const std::string len = r->Header("Content-Length");
    const size_t n = len == "<none>" ? 0 : std::stoul(len);
    while (m_buffer.size() < n) {
      if (!Fill()) return false;
    }
    r->body = m_buffer.substr(0, n);
    m_buffer.erase(0, n);
    return true;
  }
  // Ends the sending half and returns every byte that arrives until the server closes the
  // connection: what it sent after the responses read so far (empty when nothing).
  std::string ReadToClose() {
    ::shutdown(m_fd, SHUT_WR);
    while (Fill()) {
    }
    std::string rest;
    rest.swap(m_buffer);
    return rest;
  }
  TResponse Get(const std::string& url, const std::string& extra = "") {
    Send("GET /" + url + " HTTP/1.1\r\nHost: localhost\r\n" + extra + "\r\n");
    TResponse r;
    EXPECT_TRUE(Read(&r)) << url;
    return r;
  }
  // A form POST; `extra` holds further header lines, each ended by CR LF.
  TResponse Post(const std::string& url, const std::string& body, const std::string& extra = "") {
    Send("POST /" + url + " HTTP/1.1\r\nHost: localhost\r\n" +
         "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n" + extra + "\r\n" + body);
    TResponse r;
    EXPECT_TRUE(Read(&r)) << url;
    return r;
  }
  // A POST whose header lines (each ended by CR LF, Content-Type among them or not) the
  // caller gives; Content-Length is added.
  TResponse PostRaw(const std::string& url, const std::string& headers, const std::string& body) {
    Send("POST /" + url + " HTTP/1.1\r\nHost: localhost\r\n" + headers +
         "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    TResponse r;
    EXPECT_TRUE(Read(&r)) << url;
    return r;
  }

 private:
  int m_fd = -1;
  std::string m_buffer;
};

// Logs the operator in on a connection of its own: the header line "Cookie: sessionid=..."
// (CR LF ended) of his new session, empty when the login was refused.
inline std::string LogInCookie(uint16_t port, const std::string& name,
                               const std::string& password) {
  TClient client(port);
  const TResponse r = client.Post("login.xsi", "txtUsername=" + name + "&txtPassword=" + password);
  const std::string cookie = r.Header("Set-Cookie");
  if (cookie.rfind("sessionid=", 0) != 0) return "";
  return "Cookie: " + cookie.substr(0, cookie.find(';')) + "\r\n";
}

}  // namespace ov
