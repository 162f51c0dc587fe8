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

template <typename Ready>
bool TReadWriteLock::WaitFor(std::unique_lock<std::mutex>& held, uint32_t timeoutMs, Ready ready) {
  if (timeoutMs == kInfinite) {
    m_changed.wait(held, ready);
    return true;
  }
  return m_changed.wait_for(held, std::chrono::milliseconds(timeoutMs), ready);
}

// No writer preference: a reader enters whenever no writer holds the lock, so a writer waits
// until overlapping readers have all left or its time-out ends.
bool TReadWriteLock::ReadLock(uint32_t timeoutMs) {
  if (HeldByThisThread(this)) return false;
  CheckOrder(timeoutMs);
  {
    std::unique_lock<std::mutex> held(m_mutex);
    if (!WaitFor(held, timeoutMs, [this] { return !m_writer; })) return false;
    ++m_readers;
    m_readerCount.store(m_readers, std::memory_order_relaxed);
  }
  t_held.push_back(this);
  return true;
}

void TReadWriteLock::ReadUnlock() {
  NoteReleased(this);
  bool last;
  {
    std::lock_guard<std::mutex> held(m_mutex);
    if (m_readers == 0) return;  // not held: nothing to give back
    last = --m_readers == 0;
    m_readerCount.store(m_readers, std::memory_order_relaxed);
  }
  if (last) m_changed.notify_all();
}

bool TReadWriteLock::WriteLock(uint32_t timeoutMs) {
  if (HeldByThisThread(this)) return false;
  CheckOrder(timeoutMs);
  {
    std::unique_lock<std::mutex> held(m_mutex);
    if (!WaitFor(held, timeoutMs, [this] { return !m_writer && m_readers == 0; })) return false;
    m_writer = true;
  }
  t_held.push_back(this);
  return true;
}

void TReadWriteLock::WriteUnlock() {
  NoteReleased(this);
  {
    std::lock_guard<std::mutex> held(m_mutex);
    if (!m_writer) return;
    m_writer = false;
  }
  m_changed.notify_all();
}

}  // namespace ov
