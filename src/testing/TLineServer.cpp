#include "testing/TLineServer.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <utility>

#include "testing/LoopbackSockets.h"

namespace ov {

namespace {

using Clock = std::chrono::steady_clock;

// Resets the connection rather than closing it in order.
void Reset(int peer) {
  linger abort{1, 0};
  ::setsockopt(peer, SOL_SOCKET, SO_LINGER, &abort, sizeof(abort));
  ::close(peer);
}

}  // namespace

TLineServer::TLineServer(std::string greeting, THandler handler, TLineServerOptions options)
    : m_greeting(std::move(greeting)), m_handler(std::move(handler)), m_options(options) {
  m_fd = ListenOnLoopback(5, m_port);
  m_thread = std::thread([this] { Serve(); });
}

TLineServer::~TLineServer() {
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_stop = true;
  }
  ::shutdown(m_fd, SHUT_RDWR);
  m_thread.join();
  ::close(m_fd);
}

bool TLineServer::Accepted() const {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_accepted;
}

std::vector<std::string> TLineServer::Lines() const {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_lines;
}

std::vector<std::string> TLineServer::LinesOnceClosed() const {
  std::unique_lock<std::mutex> hold(m_mutex);
  m_changed.wait_for(hold, m_options.timeLimit, [this] { return m_done; });
  return m_lines;
}

void TLineServer::Serve() {
  pollfd entry{m_fd, POLLIN, 0};
  const int timeLimitMs = static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(m_options.timeLimit).count());
  const int peer = ::poll(&entry, 1, timeLimitMs) > 0 ? ::accept(m_fd, nullptr, nullptr) : -1;
  if (peer >= 0) ServeClient(peer);
  std::lock_guard<std::mutex> hold(m_mutex);
  m_done = true;
  m_changed.notify_all();
}

void TLineServer::ServeClient(int peer) {
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    if (m_stop) {
      ::close(peer);
      return;
    }
    m_accepted = true;
  }
  if (!m_greeting.empty()) ::send(peer, m_greeting.data(), m_greeting.size(), MSG_NOSIGNAL);
  if (m_options.resetAfterGreeting) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return Reset(peer);
  }
  std::string pending;
  const auto until = Clock::now() + m_options.timeLimit;
  while (Clock::now() < until) {
    {
      std::lock_guard<std::mutex> hold(m_mutex);
      if (m_stop) break;
    }
    pollfd client{peer, POLLIN, 0};
    if (::poll(&client, 1, 50) <= 0) continue;
    char buffer[4096];
    const ssize_t count = ::recv(peer, buffer, sizeof(buffer), 0);
    if (count <= 0) break;
    pending.append(buffer, static_cast<size_t>(count));
    for (size_t end = pending.find("\r\n"); end != std::string::npos;
         end = pending.find("\r\n")) {
      const std::string line = pending.substr(0, end);
      pending.erase(0, end + 2);
      {
        std::lock_guard<std::mutex> hold(m_mutex);
        m_lines.push_back(line);
      }
      for (const std::string& piece : m_handler(line)) {
        if (piece == kReset) return Reset(peer);
        ::send(peer, piece.data(), piece.size(), MSG_NOSIGNAL);
        if (m_options.piecePause.count() > 0) std::this_thread::sleep_for(m_options.piecePause);
      }
    }
  }
  ::close(peer);
}

}  // namespace ov
