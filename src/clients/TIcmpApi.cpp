#include "clients/TIcmpApi.h"

#include <utility>

#include "clients/SocketLookups.h"

namespace ov {

namespace {

TString SystemHostName(const TString& address) {
  TString name;
  LookupHostName(address, name);
  return name;
}

}  // namespace

TIcmpApi::TIcmpApi() : TIcmpApi(platform::IcmpSocket::MakeDefault(), platform::Clock::Real()) {}

TIcmpApi::TIcmpApi(std::unique_ptr<platform::IcmpSocket> socket, const platform::Clock& clock,
                   NameLookup lookup)
    : m_socket(std::move(socket)),
      m_clock(clock),
      m_lookup(lookup ? std::move(lookup) : NameLookup(SystemHostName)) {}

TIcmpApi::~TIcmpApi() {
  if (m_socket) m_socket->Close();
}

bool TIcmpApi::Load() {
  if (!m_socket) {
    m_errorText = "no ICMP socket";
    return false;
  }
  if (platform::Error error = m_socket->Open()) {
    m_errorText = TString(error.Text());
    return false;
  }
  m_errorText = "";
  return true;
}

bool TIcmpApi::Echo(uint32_t destination, int timeToLive, std::chrono::milliseconds timeout,
                    platform::IcmpAnswer& answer, uint32_t& rtt) {
  const uint16_t sequence = ++m_sequence;
  const platform::Clock::SteadyTime sent = m_clock.SteadyNow();
  const platform::Clock::SteadyTime deadline = sent + timeout;
  if (m_socket->SendEcho(destination, sequence, timeToLive)) return false;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - m_clock.SteadyNow());
    if (left.count() <= 0) return false;
    // Nothing in time, or a socket that failed: either way this echo went unanswered.
    if (m_socket->Receive(answer, left)) return false;
    // A raw socket sees every reply on the host, and a late reply to an earlier echo may
    // still arrive: only this echo's answer counts.
    if (answer.identifier != m_socket->Identifier() || answer.sequence != sequence ||
        answer.destination != destination) {
      continue;
    }
    if (answer.type == platform::IcmpAnswer::kEchoReply && answer.from != destination) continue;
    rtt = static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(m_clock.SteadyNow() - sent)
            .count());
    return true;
  }
}

bool TIcmpApi::Ping(const TString& address, uint32_t count, uint32_t& average, float& loss) {
  if (!Load()) return false;
  if (count == 0) count = 1;
  uint32_t destination = 0;
  // A name or an empty text is no address: inet_addr would make it the broadcast address,
  // which any host on the segment answers.
  if (!platform::ParseIpv4(address.Str(), destination)) {
    m_socket->Close();
    average = kNoAverage;
    loss = 100.0f;
    return true;
  }
  // One lost echo is a partial loss, not a dead host: every echo of the run is sent, so that
  // the loss in percent is measured and the agent's loss limit can judge it.
  uint64_t sum = 0;
  uint32_t answered = 0;
  for (uint32_t i = 0; i < count; ++i) {
    platform::IcmpAnswer answer;
    uint32_t rtt = 0;
    // Only a reply counts: an unreachable or any other error is a failed echo.
    if (!Echo(destination, kPingTimeToLive, m_echoTimeout, answer, rtt) ||
        answer.type != platform::IcmpAnswer::kEchoReply) {
      continue;
    }
    sum += rtt;
    ++answered;
    m_clock.Sleep(kEchoPause);
  }
  m_socket->Close();
  if (answered == 0) {
    average = kNoAverage;
    loss = 100.0f;
    return true;
  }
  average = static_cast<uint32_t>(sum / answered);
  loss = static_cast<float>(static_cast<double>(count - answered) * 100.0 / count);
  return true;
}

bool TIcmpApi::Traceroute(const TString& address, TTraceHopArray& hops) {
  if (!Load()) return false;
  uint32_t destination = 0;
  if (!platform::ParseIpv4(address.Str(), destination)) {
    m_socket->Close();
    return true;
  }
  platform::IcmpAnswer answer;
  uint32_t rtt = 0;
  // A first echo that goes all the way; its outcome is not used (it wakes up the route's
  // neighbour entries before the hops are timed).
  Echo(destination, kPingTimeToLive, kHopTimeout, answer, rtt);
  uint32_t unanswered = 0;
  for (int timeToLive = 1; timeToLive <= kMaxHops; ++timeToLive) {
    TTraceHop hop;
    bool reached = false;
    if (Echo(destination, timeToLive, kHopTimeout, answer, rtt)) {
      hop.replyTime = rtt;
      hop.address = TString(platform::Ipv4Text(answer.from));
      hop.hostName = m_lookup(hop.address);
      reached = answer.from == destination;
    } else {
      hop.address = "*";
      ++unanswered;
    }
    hops.Add(hop);
    if (reached || unanswered > kMaxUnansweredHops) break;
    m_clock.Sleep(kHopPause);
  }
  m_socket->Close();
  return true;
}

}  // namespace ov
