// TScriptedIcmpSocket: an echo socket whose network is a test's function: each echo sent is
// recorded and handed to the responder, which plans the answers (each with its delay in ms
// after the send) that later receives deliver in time order on the test's fake clock; a
// receive that finds none within its time-out moves the clock on by the time-out. The script
// is shared, so the test reads it after the socket went into its user. One thread.
#pragma once

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/IcmpSocket.h"
#include "testing/TFakeClock.h"

namespace ov {

class TScriptedIcmpSocket final : public platform::IcmpSocket {
 public:
  struct TEcho {
    uint32_t destination = 0;
    uint16_t sequence = 0;
    int timeToLive = 0;
    uint16_t identifier = 0;
  };
  struct TPlanned {
    int64_t delayMs = 0;
    platform::IcmpAnswer answer;
  };
  using TResponder = std::function<std::vector<TPlanned>(const TEcho&)>;
  struct TScript {
    TResponder responder;
    bool refuseOpen = false;
    uint16_t identifier = 0x4242;
    int opens = 0;
    std::vector<TEcho> sent;
  };

  // The echo's own reply from its destination after delayMs.
  static TPlanned Reply(const TEcho& echo, int64_t delayMs) {
    TPlanned planned{delayMs, {}};
    planned.answer.type = platform::IcmpAnswer::kEchoReply;
    planned.answer.from = echo.destination;
    planned.answer.destination = echo.destination;
    planned.answer.identifier = echo.identifier;
    planned.answer.sequence = echo.sequence;
    return planned;
  }
  // An error of the type from `router` that quotes the echo, after delayMs.
  static TPlanned ErrorFrom(const TEcho& echo, uint32_t router, uint8_t type, int64_t delayMs) {
    TPlanned planned = Reply(echo, delayMs);
    planned.answer.type = type;
    planned.answer.from = router;
    return planned;
  }

  TScriptedIcmpSocket(std::shared_ptr<TScript> script, TFakeClock& clock)
      : m_script(std::move(script)), m_clock(clock) {}

  platform::Error Open() override {
    ++m_script->opens;
    if (m_script->refuseOpen) {
      return platform::Error(EPERM, "socket raw ICMP: Operation not permitted");
    }
    m_open = true;
    m_pending.clear();
    return {};
  }
  void Close() override { m_open = false; }
  uint16_t Identifier() const override { return m_script->identifier; }

  platform::Error SendEcho(uint32_t destination, uint16_t sequence, int timeToLive) override {
    if (!m_open) return platform::Error(EBADF, "sendto: socket closed");
    const TEcho echo{destination, sequence, timeToLive, m_script->identifier};
    m_script->sent.push_back(echo);
    if (!m_script->responder) return {};
    for (TPlanned& planned : m_script->responder(echo)) {
      m_pending.push_back({Now() + planned.delayMs, planned.answer});
    }
    return {};
  }

  platform::Error Receive(platform::IcmpAnswer& answer,
                          std::chrono::milliseconds timeout) override {
    if (!m_open) return platform::Error(EBADF, "recvfrom: socket closed");
    std::size_t first = m_pending.size();
    for (std::size_t i = 0; i < m_pending.size(); ++i) {
      if (first == m_pending.size() || m_pending[i].first < m_pending[first].first) first = i;
    }
    const int64_t now = Now();
    if (first == m_pending.size() || m_pending[first].first > now + timeout.count()) {
      m_clock.Sleep(timeout);
      return platform::Error(ETIMEDOUT, "recvfrom: Connection timed out");
    }
    if (m_pending[first].first > now) {
      m_clock.Sleep(std::chrono::milliseconds(m_pending[first].first - now));
    }
    answer = m_pending[first].second;
    m_pending.erase(m_pending.begin() + static_cast<std::ptrdiff_t>(first));
    return {};
  }

 private:
  int64_t Now() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               m_clock.SteadyNow().time_since_epoch())
        .count();
  }

  std::shared_ptr<TScript> m_script;
  TFakeClock& m_clock;
  bool m_open = false;
  std::vector<std::pair<int64_t, platform::IcmpAnswer>> m_pending;
};

}  // namespace ov
