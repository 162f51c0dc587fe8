// TSparseTexts: a fixed set of texts addressed by slot, of which most owners leave most empty:
// only the texts set take room, in one block made when the first is set and given back when
// the last is emptied. An empty text and one never set are the same. A value class; not
// thread-safe (the owner's lock guards it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/TString.h"

namespace ov {

class TSparseTexts {
 public:
  // The text of the slot; the empty text when none is set.
  const TString& Get(uint8_t slot) const;
  // An empty text frees the slot.
  void Set(uint8_t slot, TString text);
  // The summed lengths of the texts set.
  std::size_t GetTotalLength() const;

 private:
  struct TEntry {
    TString text;
    uint8_t slot;
  };
  // Unsorted: an owner has a handful of slots.
  std::vector<TEntry> m_entries;
};

}  // namespace ov
