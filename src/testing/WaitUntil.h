// Test helper: waits for a condition that another thread brings about, by asking it again
// every `poll` until it holds or the time-out has passed.
#pragma once

#include <chrono>
#include <thread>

namespace ov {

// True as soon as condition() holds; false when it still does not after `timeout`.
template <typename Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds timeout,
               std::chrono::milliseconds poll = std::chrono::milliseconds(1)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(poll);
  }
  return true;
}

}  // namespace ov
