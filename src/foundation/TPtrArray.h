// TPtrArray: the system's growable array of pointers, strings, reference holders and small
// records. It grows in fixed steps (20 slots, then 10 more at a time) and keeps at least one
// slot free after every Add. Not thread-safe: the record that owns an array guards it.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <utility>
#include <vector>

namespace ov {

template <typename T>
class TPtrArray {
 public:
  static constexpr int kInitialCapacity = 20;
  static constexpr int kGrowth = 10;

  TPtrArray() { SetCapacity(kInitialCapacity); }
  TPtrArray(const TPtrArray& other) : m_growth(other.m_growth), m_autoShrink(other.m_autoShrink) {
    SetCapacity(kInitialCapacity);
    for (const T& element : other.m_data) Add(element);
  }
  TPtrArray(TPtrArray&& other) noexcept
      : m_data(std::move(other.m_data)),
        m_growth(other.m_growth),
        m_capacity(other.m_capacity),
        m_autoShrink(other.m_autoShrink) {
    other.m_data.clear();
    other.m_capacity = 0;
  }
  TPtrArray& operator=(const TPtrArray& other) {
    if (this != &other) {
      m_data = other.m_data;
      m_growth = other.m_growth;
      m_capacity = other.m_capacity;
      m_autoShrink = other.m_autoShrink;
    }
    return *this;
  }
  TPtrArray& operator=(TPtrArray&& other) noexcept {
    if (this != &other) {
      m_data = std::move(other.m_data);
      m_growth = other.m_growth;
      m_capacity = other.m_capacity;
      m_autoShrink = other.m_autoShrink;
      other.m_data.clear();
      other.m_capacity = 0;
    }
    return *this;
  }
  ~TPtrArray() = default;

  // Appends a copy. The block grows before the element is stored when it would otherwise be
  // full, so one slot always stays free (20 -> 30 when the 20th element is added).
  void Add(const T& element) {
    GrowForAdd();
    m_data.push_back(element);
  }
  void Add(T&& element) {
    GrowForAdd();
    m_data.push_back(std::move(element));
  }

  // Moves the elements to a block of n slots; n is never taken below the count. An empty
  // array takes its block at its first Add: most records' lists stay empty, and a model of
  // 100,000 agents held hundreds of MiB in unused blocks.
  void SetCapacity(int n) {
    if (n < GetCount()) n = GetCount();
    m_capacity = n;
    if (static_cast<std::size_t>(n) < m_data.capacity()) {
      m_data.shrink_to_fit();
    }
    if (!m_data.empty()) m_data.reserve(static_cast<std::size_t>(n));
  }

  // trim false: the capacity grows by the growth step; trim true: it becomes the count.
  void Grow(bool trim) { SetCapacity(trim ? GetCount() : m_capacity + m_growth); }

  // Removes one element; index -1 removes the last one. An index outside the array changes
  // nothing.
  void RemoveAt(int index) {
    const int count = GetCount();
    if (index == -1) {
      if (count == 0) return;
      m_data.pop_back();
      if (ShouldShrink()) SetCapacity(GetCount());
      return;
    }
    if (index < 0 || index >= count) return;
    if (count < 2) {
      m_data.clear();
      m_capacity += m_growth;
      return;
    }
    m_data.erase(m_data.begin() + index);
    m_capacity = count - 1;
  }

  // Takes the first element off the front (an empty element when the array is empty).
  T RemoveHead() {
    if (m_data.empty()) {
      m_capacity += m_growth;
      return T();
    }
    T head = std::move(m_data.front());
    if (m_data.size() < 2) {
      m_data.clear();
      m_capacity += m_growth;
    } else {
      m_data.erase(m_data.begin());
      m_capacity = GetCount();
    }
    return head;
  }

  // REQUIRES: 0 <= index < GetCount().
  const T& GetAt(int index) const {
    assert(index >= 0 && index < GetCount());
    return m_data[static_cast<std::size_t>(index)];
  }
  T& GetAt(int index) {
    assert(index >= 0 && index < GetCount());
    return m_data[static_cast<std::size_t>(index)];
  }
  T* ElementAt(int index) { return &GetAt(index); }
  const T* ElementAt(int index) const { return &GetAt(index); }
  T& operator[](int index) { return GetAt(index); }
  const T& operator[](int index) const { return GetAt(index); }

  // Destroys every element and frees the block (capacity 0; the next Add grows it).
  void DeleteData() {
    m_data.clear();
    m_data.shrink_to_fit();
    m_capacity = 0;
  }

  bool ShouldShrink() const { return m_autoShrink && 2 * GetCount() < m_capacity; }

  int GetCount() const { return static_cast<int>(m_data.size()); }
  int GetCapacity() const { return m_capacity; }
  int GetGrowth() const { return m_growth; }
  bool GetAutoShrink() const { return m_autoShrink; }
  void SetAutoShrink(bool autoShrink) { m_autoShrink = autoShrink; }

  // Range-for access for the standard algorithms.
  auto begin() { return m_data.begin(); }
  auto end() { return m_data.end(); }
  auto begin() const { return m_data.begin(); }
  auto end() const { return m_data.end(); }

 private:
  void GrowForAdd() {
    if (GetCount() + 1 >= m_capacity) m_capacity += m_growth;
    // The capacity grows in the fixed steps; the block below it grows geometrically, or the
    // manager's list of 10,000 objects would be copied a thousand times while it loads.
    const std::size_t wanted = static_cast<std::size_t>(m_capacity);
    if (m_data.capacity() < wanted) m_data.reserve(std::max(wanted, 2 * m_data.capacity()));
  }

  std::vector<T> m_data;
  int m_growth = kGrowth;
  int m_capacity = 0;
  bool m_autoShrink = false;
};

}  // namespace ov
