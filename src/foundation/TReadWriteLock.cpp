#include "foundation/TReadWriteLock.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace ov {

namespace {

// The locks the calling thread holds now. A thread holds only a few at a time, so a short
// list is enough; it lets a nested request be refused instead of deadlocking.
thread_local std::vector<const TReadWriteLock*> t_held;

bool HeldByThisThread(const TReadWriteLock* lock) {
  return std::find(t_held.begin(), t_held.end(), lock) != t_held.end();
}

void NoteReleased(const TReadWriteLock* lock) {
  auto it = std::find(t_held.begin(), t_held.end(), lock);
  if (it != t_held.end()) t_held.erase(it);
}

}  // namespace

void TReadWriteLock::CheckOrder([[maybe_unused]] uint32_t timeoutMs) const {
#ifndef NDEBUG
  if (m_rank == 0 || timeoutMs != kInfinite) return;
  for (const TReadWriteLock* held : t_held) {
    if (held->m_rank <= m_rank) continue;
    std::fprintf(stderr,
                 "Lock order violated: waiting without limit for the %s while holding the %s\n",
                 m_name, held->m_name);
    std::fflush(stderr);
    std::abort();
  }
#endif
}

int TReadWriteLock::HeldByCallingThread() { return static_cast<int>(t_held.size()); }

bool TReadWriteLock::TryRead() {
  uint32_t state = m_state.load();
  while ((state & kWriterBit) == 0) {
    if (m_state.compare_exchange_weak(state, state + 1)) return true;
  }
  return false;
}

bool TReadWriteLock::TryWrite() {
  uint32_t expected = 0;
  return m_state.compare_exchange_strong(expected, kWriterBit);
}

// A waiter counts itself under the mutex before it tries again, and a releaser changes the
// state before it reads the count (both sequentially consistent): either the releaser sees
// the waiter and wakes it, or the waiter's next attempt sees the release.
template <typename Take>
bool TReadWriteLock::WaitFor(uint32_t timeoutMs, Take take) {
  std::unique_lock<std::mutex> held(m_mutex);
  m_waiters.fetch_add(1);
  bool taken;
  if (timeoutMs == kInfinite) {
    m_changed.wait(held, take);
    taken = true;
  } else {
    taken = m_changed.wait_for(held, std::chrono::milliseconds(timeoutMs), take);
  }
  m_waiters.fetch_sub(1);
  return taken;
}

void TReadWriteLock::WakeWaiters() {
  if (m_waiters.load() == 0) return;
  // Taking the mutex orders the wake-up after a waiter's last attempt.
  { std::lock_guard<std::mutex> held(m_mutex); }
  m_changed.notify_all();
}

// No writer preference: a reader enters whenever no writer holds the lock, so a writer waits
// until overlapping readers have all left or its time-out ends.
bool TReadWriteLock::ReadLock(uint32_t timeoutMs) {
  if (HeldByThisThread(this)) return false;
  CheckOrder(timeoutMs);
  if (!TryRead() && !WaitFor(timeoutMs, [this] { return TryRead(); })) return false;
  t_held.push_back(this);
  return true;
}

void TReadWriteLock::ReadUnlock() {
  NoteReleased(this);
  uint32_t state = m_state.load();
  do {
    if ((state & kReaderMask) == 0) return;  // not held: nothing to give back
  } while (!m_state.compare_exchange_weak(state, state - 1));
  if ((state & kReaderMask) == 1) WakeWaiters();
}

bool TReadWriteLock::WriteLock(uint32_t timeoutMs) {
  if (HeldByThisThread(this)) return false;
  CheckOrder(timeoutMs);
  if (!TryWrite() && !WaitFor(timeoutMs, [this] { return TryWrite(); })) return false;
  t_held.push_back(this);
  return true;
}

void TReadWriteLock::WriteUnlock() {
  if (m_releaseHook != nullptr && (m_state.load(std::memory_order_relaxed) & kWriterBit) != 0) {
    m_releaseHook(m_hookContext);
  }
  NoteReleased(this);
  uint32_t expected = kWriterBit;
  if (!m_state.compare_exchange_strong(expected, 0)) return;  // not held by a writer
  WakeWaiters();
}

}  // namespace ov
