// TPropertyShape: the sequence of pair names a record holds, shared by every record built the
// same way (every agent of a kind fills its page values in the same order), with an index from
// name to positions built once per shape at its first look-up. Shapes form a tree from the
// empty root, one step per added name; they are never freed and their number is capped, so
// that names from outside cannot grow the tree without end: past the cap a record has no shape
// and its look-ups scan. Thread-safe.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/TString.h"

namespace ov {

class TPropertyShape {
 public:
  // Shapes of all records together; beyond this a record falls back to scanning.
  static constexpr int kMaxShapes = 1 << 16;

  // The shape of a record without pairs.
  static const TPropertyShape* Root();

  // The shape after one more pair named `name`; null when the cap is reached.
  const TPropertyShape* Next(const TString& name) const;

  // The position of the n-th (0-based) pair named exactly `name` among this shape's pairs;
  // -1 when there is none.
  int FindNth(std::string_view name, int n) const;

  int GetPairCount() const { return m_count; }

  TPropertyShape(const TPropertyShape&) = delete;
  TPropertyShape& operator=(const TPropertyShape&) = delete;

 private:
  using TIndex = std::unordered_map<std::string_view, std::vector<int>>;

  TPropertyShape(const TPropertyShape* parent, const TString& name);
  const TIndex& Index() const;

  const TPropertyShape* m_parent;
  const TString m_name;
  const int m_count;
  // The first children are read without the lock (most shapes have one or two); the rest
  // wait behind it.
  static constexpr size_t kFastChildren = 4;
  mutable std::array<std::atomic<const TPropertyShape*>, kFastChildren> m_fastChildren{};
  mutable std::mutex m_mutex;
  mutable std::vector<std::unique_ptr<const TPropertyShape>> m_children;
  mutable std::atomic<const TIndex*> m_index{nullptr};
  mutable std::unique_ptr<const TIndex> m_ownedIndex;
};

}  // namespace ov
