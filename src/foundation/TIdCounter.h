// TIdCounter: hands out the 32-bit ids every record of the model carries. Records loaded from
// the settings keep their ids and raise the counter to the largest, so new ids continue above
// them. Thread-safe; one process-wide instance (GetIdCounter).
#pragma once

#include <atomic>
#include <cstdint>

namespace ov {

class TIdCounter {
 public:
  TIdCounter() = default;
  TIdCounter(const TIdCounter&) = delete;
  TIdCounter& operator=(const TIdCounter&) = delete;

  // The next id: one above the last handed out or loaded (1 in an empty installation).
  uint32_t NextId() { return m_counter.fetch_add(1, std::memory_order_relaxed) + 1; }
  // Raises the counter to a loaded id when that id is larger.
  void Raise(uint32_t loadedId) {
    uint32_t current = m_counter.load(std::memory_order_relaxed);
    while (loadedId > current &&
           !m_counter.compare_exchange_weak(current, loadedId, std::memory_order_relaxed)) {
    }
  }
  uint32_t GetCurrent() const { return m_counter.load(std::memory_order_relaxed); }

 private:
  std::atomic<uint32_t> m_counter{0};
};

// The process-wide counter.
TIdCounter& GetIdCounter();

}  // namespace ov
