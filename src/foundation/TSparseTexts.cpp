#include "foundation/TSparseTexts.h"

#include <utility>

namespace ov {

const TString& TSparseTexts::Get(uint8_t slot) const {
  for (const TEntry& entry : m_entries) {
    if (entry.slot == slot) return entry.text;
  }
  static const TString kEmpty;
  return kEmpty;
}

void TSparseTexts::Set(uint8_t slot, TString text) {
  for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
    if (it->slot != slot) continue;
    if (!text.IsEmpty()) {
      it->text = std::move(text);
      return;
    }
    m_entries.erase(it);
    // The last text gone: the block goes with it.
    if (m_entries.empty()) std::vector<TEntry>().swap(m_entries);
    return;
  }
  if (text.IsEmpty()) return;
  // One more entry, not a doubling: texts are set one at a time and seldom.
  m_entries.reserve(m_entries.size() + 1);
  m_entries.push_back(TEntry{std::move(text), slot});
}

std::size_t TSparseTexts::GetTotalLength() const {
  std::size_t length = 0;
  for (const TEntry& entry : m_entries) length += static_cast<std::size_t>(entry.text.GetLength());
  return length;
}

}  // namespace ov
