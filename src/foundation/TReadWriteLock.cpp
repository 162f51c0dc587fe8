#include "foundation/TReadWriteLock.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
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

// Where waiting threads park. Locks share a pair by their address: a release wakes every
// thread parked on its pair, and those waiting for another lock try their own once more and
// park again (a wait's predicate and its time-out make such a wake-up harmless). Enough
// pairs that threads waiting at once seldom meet on one.
struct alignas(64) TParking {
  std::mutex mutex;
  std::condition_variable changed;
};
constexpr std::size_t kParkingCount = 64;  // the hash below keeps 6 bits

TParking& ParkingOf(const TReadWriteLock* lock) {
  // Never destroyed: a thread may still wait for a lock while the program's statics go.
  static auto& parking = *new std::array<TParking, kParkingCount>;
  // A multiplicative hash of the address without its always-zero low bits: neighbouring
  // locks (an array of them, the members of one object) land on different pairs.
  const uint64_t address = reinterpret_cast<std::uintptr_t>(lock) >> 3;
  return parking[(address * 0x9E3779B97F4A7C15ull) >> 58];
}

}  // namespace

void TReadWriteLock::CheckOrder([[maybe_unused]] uint32_t timeoutMs) const {
#ifndef NDEBUG
  const int rank = GetRank();
  if (rank == 0 || timeoutMs != kInfinite) return;
  for (const TReadWriteLock* held : t_held) {
    if (held->GetRank() <= rank) continue;
    std::fprintf(stderr,
                 "Lock order violated: waiting without limit for the %s while holding the %s\n",
                 GetName(), held->GetName());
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

// A waiter counts itself under its parking mutex before it tries again, and a releaser
// changes the state before it reads the count (both sequentially consistent): either the
// releaser sees the waiter and wakes its pair, or the waiter's next attempt sees the release.
template <typename Take>
bool TReadWriteLock::WaitFor(uint32_t timeoutMs, Take take) {
  TParking& parking = ParkingOf(this);
  std::unique_lock<std::mutex> held(parking.mutex);
  m_waiters.fetch_add(1);
  bool taken;
  if (timeoutMs == kInfinite) {
    parking.changed.wait(held, take);
    taken = true;
  } else {
    taken = parking.changed.wait_for(held, std::chrono::milliseconds(timeoutMs), take);
  }
  m_waiters.fetch_sub(1);
  return taken;
}

void TReadWriteLock::WakeWaiters() {
  if (m_waiters.load() == 0) return;
  TParking& parking = ParkingOf(this);
  // Taking the mutex orders the wake-up after a waiter's last attempt.
  { std::lock_guard<std::mutex> held(parking.mutex); }
  parking.changed.notify_all();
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
  if (m_options && m_options->releaseHook != nullptr &&
      (m_state.load(std::memory_order_relaxed) & kWriterBit) != 0) {
    m_options->releaseHook(m_options->hookContext);
  }
  NoteReleased(this);
  uint32_t expected = kWriterBit;
  if (!m_state.compare_exchange_strong(expected, 0)) return;  // not held by a writer
  WakeWaiters();
}

}  // namespace ov
