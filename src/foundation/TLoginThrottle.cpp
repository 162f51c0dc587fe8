#include "foundation/TLoginThrottle.h"

#include <algorithm>
#include <thread>

namespace ov {
namespace {

constexpr std::size_t kPruneAbove = 1024;

}  // namespace

TLoginThrottle::TLoginThrottle(const platform::Clock& clock, unsigned maxChecks)
    : m_clock(clock),
      m_maxChecks(maxChecks != 0 ? maxChecks : std::max(1u, std::thread::hardware_concurrency())) {}

void TLoginThrottle::PruneLocked(platform::Clock::SteadyTime now) {
  if (m_addresses.size() <= kPruneAbove) return;
  for (auto it = m_addresses.begin(); it != m_addresses.end();) {
    if (now - it->second.lastFailure >= kQuietReset) {
      it = m_addresses.erase(it);
    } else {
      ++it;
    }
  }
}

std::chrono::milliseconds TLoginThrottle::GetDelay(const std::string& address) {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = m_addresses.find(address);
  if (it == m_addresses.end()) return std::chrono::milliseconds(0);
  TAddressState& state = it->second;
  if (m_clock.SteadyNow() - state.lastFailure >= kQuietReset) state.failures = 0;
  if (state.failures < kFreeFailures) return std::chrono::milliseconds(0);
  std::chrono::milliseconds delay = kFirstDelay;
  for (int i = kFreeFailures; i < state.failures && delay < kMaxDelay; ++i) delay *= 2;
  return std::min(delay, kMaxDelay);
}

std::chrono::milliseconds TLoginThrottle::GetDelayLeft(const std::string& address) {
  const std::chrono::milliseconds delay = GetDelay(address);
  if (delay.count() == 0) return delay;
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = m_addresses.find(address);
  if (it == m_addresses.end()) return std::chrono::milliseconds(0);
  const auto passed = std::chrono::duration_cast<std::chrono::milliseconds>(
      m_clock.SteadyNow() - it->second.lastFailure);
  return passed >= delay ? std::chrono::milliseconds(0) : delay - passed;
}

TLoginThrottle::TFailureLog TLoginThrottle::RecordFailure(const std::string& address) {
  std::lock_guard<std::mutex> lock(m_mutex);
  const auto now = m_clock.SteadyNow();
  PruneLocked(now);
  TAddressState& state = m_addresses[address];
  if (state.failures > 0 && now - state.lastFailure >= kQuietReset) state.failures = 0;
  ++state.failures;
  state.lastFailure = now;
  TFailureLog result;
  if (state.windowOpen && now - state.windowStart < kLogWindow) {
    ++state.folded;
    return result;
  }
  result.logThis = true;
  result.folded = state.folded;
  state.folded = 0;
  state.windowOpen = true;
  state.windowStart = now;
  return result;
}

int TLoginThrottle::RecordSuccess(const std::string& address) {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = m_addresses.find(address);
  if (it == m_addresses.end()) return 0;
  const int folded = it->second.folded;
  m_addresses.erase(it);
  return folded;
}

TLoginThrottle::TCheckPlace::TCheckPlace(TLoginThrottle& throttle) : m_throttle(throttle) {
  std::unique_lock<std::mutex> lock(m_throttle.m_mutex);
  m_throttle.m_checkFreed.wait(lock,
                               [this] { return m_throttle.m_checksRunning < m_throttle.m_maxChecks; });
  ++m_throttle.m_checksRunning;
}

TLoginThrottle::TCheckPlace::~TCheckPlace() {
  {
    std::lock_guard<std::mutex> lock(m_throttle.m_mutex);
    --m_throttle.m_checksRunning;
  }
  m_throttle.m_checkFreed.notify_one();
}

}  // namespace ov
