// TFakeClock: a platform::Clock that stands still until a test sets or advances it; the steady
// and the system time move together. Safe to read from any thread while the test moves it.
#pragma once

#include <atomic>
#include <chrono>
#include <ctime>

#include "platform/Clock.h"

namespace ov {

class TFakeClock final : public platform::Clock {
 public:
  // Starts at the given system time (seconds since 1970).
  explicit TFakeClock(std::time_t now = 1700000000) : m_seconds(now) {}

  SteadyTime SteadyNow() const override {
    return SteadyTime(std::chrono::seconds(m_seconds.load()));
  }
  SystemTime SystemNow() const override {
    return std::chrono::system_clock::from_time_t(m_seconds.load());
  }

  std::time_t Now() const { return m_seconds.load(); }
  void Set(std::time_t now) { m_seconds.store(now); }
  void Advance(std::time_t seconds) { m_seconds.fetch_add(seconds); }

 private:
  std::atomic<std::time_t> m_seconds;
};

}  // namespace ov
