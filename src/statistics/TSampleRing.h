// TSampleRing: a collection's history of one-minute samples, oldest first: appended at the
// back, dropped from the front once a day is full. Its block is taken at the first sample and
// doubles as the history grows, up to the day's bound: a server holds one per agent and
// parameter, most with a sample or two (the restart mark of the start) where a std::deque
// held a 512-byte block each. Not thread-safe: the collection's lock guards it.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/TStatSample.h"

namespace ov {

class TSampleRing {
 public:
  // The block stops doubling at this many slots (a day of minutes and a few to spare); a
  // history that outgrows it still grows, one step at a time.
  static constexpr std::size_t kFullBlock = 1448;

  bool empty() const { return m_size == 0; }
  std::size_t size() const { return m_size; }
  std::size_t capacity() const { return m_slots.size(); }

  // REQUIRES: !empty().
  TStatSample& back() {
    assert(m_size > 0);
    return m_slots[Slot(m_size - 1)];
  }
  const TStatSample& back() const {
    assert(m_size > 0);
    return m_slots[Slot(m_size - 1)];
  }
  // REQUIRES: index < size(); 0 is the oldest.
  const TStatSample& operator[](std::size_t index) const {
    assert(index < m_size);
    return m_slots[Slot(index)];
  }

  void push_back(const TStatSample& sample) {
    if (m_size == m_slots.size()) Grow();
    m_slots[Slot(m_size)] = sample;
    ++m_size;
  }
  // REQUIRES: !empty().
  void pop_front() {
    assert(m_size > 0);
    m_head = m_head + 1 == m_slots.size() ? 0 : m_head + 1;
    --m_size;
  }

  // Calls f with every sample, oldest first.
  template <typename F>
  void ForEach(F&& f) const {
    for (std::size_t i = 0; i < m_size; ++i) f(m_slots[Slot(i)]);
  }

 private:
  std::size_t Slot(std::size_t index) const {
    const std::size_t slot = m_head + index;
    return slot < m_slots.size() ? slot : slot - m_slots.size();
  }

  // Moves the samples, oldest first, to a larger block.
  void Grow() {
    const std::size_t current = m_slots.size();
    std::size_t wanted = current == 0 ? 2 : 2 * current;
    if (current < kFullBlock && wanted > kFullBlock) wanted = kFullBlock;
    if (current >= kFullBlock) wanted = current + 8;
    std::vector<TStatSample> slots(wanted);
    for (std::size_t i = 0; i < m_size; ++i) slots[i] = m_slots[Slot(i)];
    m_slots.swap(slots);
    m_head = 0;
  }

  std::vector<TStatSample> m_slots;
  // 32 bits: a history holds a day of minutes, and a server one history per agent and
  // parameter.
  uint32_t m_head = 0;
  uint32_t m_size = 0;
};

}  // namespace ov
