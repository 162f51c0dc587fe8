// Test helper: holds a TReadWriteLock on a thread of its own from construction until the
// helper goes, as another user of the lock would: for writing (every other wait times out) or
// for reading (readers go on, writers time out).
#pragma once

#include <atomic>
#include <chrono>
#include <thread>

#include "foundation/TReadWriteLock.h"

namespace ov {

class THeldLock {
 public:
  enum class TMode { kWrite, kRead };

  explicit THeldLock(TReadWriteLock& lock, TMode mode = TMode::kWrite)
      : m_thread([this, &lock, mode] {
          if (mode == TMode::kWrite) {
            lock.WriteLock(TReadWriteLock::kInfinite);
          } else {
            lock.ReadLock(TReadWriteLock::kInfinite);
          }
          m_held = true;
          while (!m_release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
          if (mode == TMode::kWrite) {
            lock.WriteUnlock();
          } else {
            lock.ReadUnlock();
          }
        }) {
    while (!m_held) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~THeldLock() {
    m_release = true;
    m_thread.join();
  }
  THeldLock(const THeldLock&) = delete;
  THeldLock& operator=(const THeldLock&) = delete;

 private:
  std::atomic<bool> m_held{false};
  std::atomic<bool> m_release{false};
  std::thread m_thread;
};

}  // namespace ov
