#include "web/THttpConnection.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

#include "web/THttpRequest.h"

namespace ov {
namespace {

// Waits are cut into slices so that a deadline on the (possibly fake) clock is noticed
// soon after it passes.
constexpr std::chrono::milliseconds kPollSlice{200};

}  // namespace

THttpConnection::THttpConnection(THttpServer& server, int socket, std::string clientAddress,
                                 const platform::Clock& clock, int wakeFd)
    : m_server(server),
      m_socket(socket),
      m_clientAddress(std::move(clientAddress)),
      m_clock(clock),
      m_wakeFd(wakeFd),
      m_lastActivity(clock.SteadyNow()) {}

void THttpConnection::BeginRequest(const THttpRequest& request) {
  m_acceptsGzip = request.AcceptsGzip();
  m_responded = false;
}

bool THttpConnection::WaitFor(short events, std::chrono::steady_clock::time_point deadline) {
  while (true) {
    const auto now = m_clock.SteadyNow();
    if (now >= deadline) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
    const int timeout = static_cast<int>(std::clamp(left, std::chrono::milliseconds(1), kPollSlice).count());
    pollfd fds[2] = {{m_socket, events, 0}, {m_wakeFd, POLLIN, 0}};
    const int n = ::poll(fds, 2, timeout);
    if (n < 0 && errno != EINTR) return false;
    if (n <= 0) continue;
    if (fds[1].revents != 0) return false;  // the server is stopping
    if (fds[0].revents != 0) return true;   // ready, or an error the next call reports
  }
}

bool THttpConnection::Send(std::string_view data, bool more) {
  if (m_broken) return false;
  const int flags = MSG_NOSIGNAL | MSG_DONTWAIT | (more ? MSG_MORE : 0);
  auto deadline = m_clock.SteadyNow() + kIoLimit;
  while (!data.empty()) {
    // Taken before the bytes can reach the peer, so a peer that answers at once never sees
    // its idle time start later than its last reply.
    const auto attempt = m_clock.SteadyNow();
    const ssize_t n = ::send(m_socket, data.data(), data.size(), flags);
    if (n > 0) {
      data.remove_prefix(static_cast<size_t>(n));
      m_lastActivity = attempt;
      deadline = attempt + kIoLimit;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && WaitFor(POLLOUT, deadline)) continue;
    // A half-sent response leaves the stream unusable: end the connection.
    m_broken = true;
    ::shutdown(m_socket, SHUT_RDWR);
    return false;
  }
  return true;
}

bool THttpConnection::Receive(std::string* pending) {
  if (m_broken) return false;
  char area[8192];
  // The idle limit counts from the last bytes that went either way.
  const auto deadline = m_lastActivity + kIoLimit;
  while (true) {
    const ssize_t n = ::recv(m_socket, area, sizeof(area), MSG_DONTWAIT);
    if (n > 0) {
      pending->append(area, static_cast<size_t>(n));
      m_lastActivity = m_clock.SteadyNow();
      return true;
    }
    if (n == 0) return false;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
    if (!WaitFor(POLLIN, deadline)) return false;
  }
}

}  // namespace ov
