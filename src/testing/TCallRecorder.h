// Test helper: an ordered record of the calls that fakes saw, as short texts ("snmp: close").
// Thread-safe, so fakes that run on threads of their own can record too.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace ov {

class TCallRecorder {
 public:
  void Record(std::string call);
  std::vector<std::string> GetCalls() const;
  // The calls that start with `prefix`, in order.
  std::vector<std::string> GetCallsStartingWith(const std::string& prefix) const;
  int Count(const std::string& call) const;
  // Waits until `call` has been recorded at least `times` times.
  bool WaitFor(const std::string& call, int times, std::chrono::milliseconds timeout) const;
  void Clear();

 private:
  mutable std::mutex m_mutex;
  mutable std::condition_variable m_recorded;
  std::vector<std::string> m_calls;
};

}  // namespace ov
