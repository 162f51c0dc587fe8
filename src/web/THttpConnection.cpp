#include "web/THttpConnection.h"

#include <algorithm>
#include <cerrno>

#include "web/THttpRequest.h"

namespace ov {
namespace {

// Waits are cut into slices so that a deadline on the (possibly fake) clock is noticed
// soon after it passes.
constexpr std::chrono::milliseconds kPollSlice{200};
constexpr std::size_t kStreamEntry = 0;
constexpr std::size_t kStopEntry = 1;

}  // namespace

THttpConnection::THttpConnection(THttpServer& server, platform::TcpStream& stream,
                                 std::string clientAddress, const platform::Clock& clock,
                                 const platform::WakeEvent& stop)
    : m_server(server),
      m_stream(stream),
      m_clientAddress(std::move(clientAddress)),
      m_clock(clock),
      m_lastActivity(clock.SteadyNow()) {
  m_waits.Add(m_stream, platform::Socket::Ready::kReadable);
  m_waits.Add(stop);
}

void THttpConnection::BeginRequest(THttpRequest& request) {
  m_request = &request;
  m_acceptsGzip = request.AcceptsGzip();
  m_responded = false;
  StartResponse();
}

bool THttpConnection::WaitFor(platform::Socket::Ready ready,
                              std::chrono::steady_clock::time_point deadline) {
  m_waits.Change(kStreamEntry, ready);
  while (true) {
    const auto now = m_clock.SteadyNow();
    if (now >= deadline) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
    std::size_t count = 0;
    if (m_waits.Wait(std::clamp(left, std::chrono::milliseconds(1), kPollSlice), count)) {
      return false;
    }
    if (count == 0) continue;
    if (m_waits.IsReady(kStopEntry)) return false;  // the server is stopping
    if (m_waits.IsReady(kStreamEntry)) return true;  // ready, or an error the next call reports
  }
}

bool THttpConnection::Send(std::string_view data, bool more) {
  if (m_broken) return false;
  // The response's time counts from its first byte: a page may take its time to render.
  if (!m_responseStarted) {
    m_responseStarted = true;
    m_responseDeadline = m_clock.SteadyNow() + kResponseLimit;
  }
  // Progress renews the idle limit, never the response's own: a peer that takes a byte now
  // and then cannot hold the connection for ever.
  auto deadline = std::min(m_clock.SteadyNow() + kIoLimit, m_responseDeadline);
  while (!data.empty()) {
    // Taken before the bytes can reach the peer, so a peer that answers at once never sees
    // its idle time start later than its last reply.
    const auto attempt = m_clock.SteadyNow();
    std::size_t sent = 0;
    const platform::Error error =
        m_stream.Send(data.data(), data.size(), sent, std::chrono::milliseconds(0), more);
    if (!error && sent > 0) {
      data.remove_prefix(sent);
      m_lastActivity = attempt;
      deadline = std::min(attempt + kIoLimit, m_responseDeadline);
      continue;
    }
    if (error.Code() == ETIMEDOUT && WaitFor(platform::Socket::Ready::kWritable, deadline)) {
      continue;
    }
    // A half-sent response leaves the stream unusable: end the connection.
    m_broken = true;
    m_stream.Shutdown(platform::TcpStream::Direction::kBoth);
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
    std::size_t received = 0;
    const platform::Error error =
        m_stream.Receive(area, sizeof(area), received, std::chrono::milliseconds(0));
    if (!error) {
      if (received == 0) return false;  // the peer closed
      pending->append(area, received);
      m_lastActivity = m_clock.SteadyNow();
      return true;
    }
    if (error.Code() != ETIMEDOUT) return false;
    if (!WaitFor(platform::Socket::Ready::kReadable, deadline)) return false;
  }
}

}  // namespace ov
