// TFakeClock: a platform::Clock that stands still until a test sets or advances it (or code
// sleeps on it, which moves it on by the time slept); the steady and the system time move
// together. Safe to read from any thread while the test moves it.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>

#include "platform/Clock.h"

namespace ov {

class TFakeClock final : public platform::Clock {
 public:
  // Starts at the given system time (seconds since 1970).
  explicit TFakeClock(std::time_t now = 1700000000) : m_millis(int64_t{now} * 1000) {}

  SteadyTime SteadyNow() const override {
    return SteadyTime(std::chrono::milliseconds(m_millis.load()));
  }
  SystemTime SystemNow() const override {
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(m_millis.load()));
  }
  void Sleep(std::chrono::milliseconds duration) const override {
    if (duration.count() > 0) {
      m_millis.fetch_add(duration.count());
      m_slept.fetch_add(duration.count());
    }
  }

  std::time_t Now() const { return static_cast<std::time_t>(m_millis.load() / 1000); }
  void Set(std::time_t now) { m_millis.store(int64_t{now} * 1000); }
  void Advance(std::time_t seconds) { m_millis.fetch_add(int64_t{seconds} * 1000); }
  // Milliseconds that code has slept on this clock so far.
  int64_t SleptMilliseconds() const { return m_slept.load(); }

 private:
  mutable std::atomic<int64_t> m_millis;
  mutable std::atomic<int64_t> m_slept{0};
};

}  // namespace ov
