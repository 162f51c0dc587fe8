#include "testing/TCallRecorder.h"

#include <algorithm>
#include <utility>

namespace ov {

void TCallRecorder::Record(std::string call) {
  std::lock_guard lock(m_mutex);
  m_calls.push_back(std::move(call));
  m_recorded.notify_all();
}

std::vector<std::string> TCallRecorder::GetCalls() const {
  std::lock_guard lock(m_mutex);
  return m_calls;
}

std::vector<std::string> TCallRecorder::GetCallsStartingWith(const std::string& prefix) const {
  std::lock_guard lock(m_mutex);
  std::vector<std::string> result;
  for (const std::string& call : m_calls) {
    if (call.compare(0, prefix.size(), prefix) == 0) result.push_back(call);
  }
  return result;
}

int TCallRecorder::Count(const std::string& call) const {
  std::lock_guard lock(m_mutex);
  return static_cast<int>(std::count(m_calls.begin(), m_calls.end(), call));
}

bool TCallRecorder::WaitFor(const std::string& call, int times,
                            std::chrono::milliseconds timeout) const {
  std::unique_lock lock(m_mutex);
  return m_recorded.wait_for(lock, timeout, [&] {
    return std::count(m_calls.begin(), m_calls.end(), call) >= times;
  });
}

void TCallRecorder::Clear() {
  std::lock_guard lock(m_mutex);
  m_calls.clear();
}

}  // namespace ov
