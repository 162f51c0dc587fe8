// TTimedMutex: a mutex whose lock may wait with a time-out, for std::unique_lock (with a
// duration) and std::lock_guard as std::timed_mutex is: built on a mutex and a condition
// variable, because std::timed_mutex's timed lock uses pthread_mutex_clocklock, which the
// thread sanitizer of our toolchain does not see, so each timed lock and its unlock was
// reported as an unlock of an unlocked mutex. Thread-safe; not re-entrant; unlocked by the
// thread that locked it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace ov {

class TTimedMutex {
 public:
  TTimedMutex() = default;
  TTimedMutex(const TTimedMutex&) = delete;
  TTimedMutex& operator=(const TTimedMutex&) = delete;

  // The standard library's names, so that its lock guards take it.
  void lock() {
    std::unique_lock<std::mutex> hold(m_mutex);
    m_released.wait(hold, [this] { return !m_locked; });
    m_locked = true;
  }
  bool try_lock() {
    std::lock_guard<std::mutex> hold(m_mutex);
    if (m_locked) return false;
    m_locked = true;
    return true;
  }
  template <typename Rep, typename Period>
  bool try_lock_for(const std::chrono::duration<Rep, Period>& timeout) {
    return try_lock_until(std::chrono::steady_clock::now() + timeout);
  }
  template <typename Clock, typename Duration>
  bool try_lock_until(const std::chrono::time_point<Clock, Duration>& deadline) {
    std::unique_lock<std::mutex> hold(m_mutex);
    if (!m_released.wait_until(hold, deadline, [this] { return !m_locked; })) return false;
    m_locked = true;
    return true;
  }
  void unlock() {
    {
      std::lock_guard<std::mutex> hold(m_mutex);
      m_locked = false;
    }
    m_released.notify_one();
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_released;
  bool m_locked = false;
};

}  // namespace ov
