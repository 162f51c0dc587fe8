// TStaticList: the list template of the class registry and of TObject's links. It starts with
// 55 slots and grows by 50. Removals on an empty list or at an invalid index throw a
// TException with the list's text. Not thread-safe: the owner guards it.
#pragma once

#include <cassert>
#include <cstddef>
#include <utility>
#include <vector>

#include "foundation/TException.h"
#include "foundation/TString.h"

namespace ov {

template <typename T>
class TStaticList {
 public:
  static constexpr int kInitialCapacity = 55;
  static constexpr int kGrowth = 50;

  TStaticList() { m_data.reserve(kInitialCapacity); }

  void Add(const T& element) {
    if (GetCount() + 1 > m_capacity) {
      m_capacity += kGrowth;
      m_data.reserve(static_cast<std::size_t>(m_capacity));
    }
    m_data.push_back(element);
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

  T RemoveTail() {
    if (m_data.empty()) {
      throw TException("TStaticList::RemoveTail(), trying to remove on empty list", "TStaticList",
                       __LINE__);
    }
    T last = std::move(m_data.back());
    m_data.pop_back();
    return last;
  }

  T RemoveAt(int index) {
    if (index < 0 || index >= GetCount()) {
      throw TException(TString::Formatted("TStaticList::RemoveAt(%d) is invalid index", index),
                       "TStaticList", __LINE__);
    }
    T element = std::move(m_data[static_cast<std::size_t>(index)]);
    m_data.erase(m_data.begin() + index);
    return element;
  }

  int GetCount() const { return static_cast<int>(m_data.size()); }
  int GetCapacity() const { return m_capacity; }

  auto begin() const { return m_data.begin(); }
  auto end() const { return m_data.end(); }

 private:
  std::vector<T> m_data;
  int m_capacity = kInitialCapacity;
};

}  // namespace ov
