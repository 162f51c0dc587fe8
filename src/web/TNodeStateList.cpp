#include "web/TNodeStateList.h"

namespace ov {

const TNodeStateList::TEntry* TNodeStateList::Find(uint32_t nodeId, int32_t ownerId,
                                                   uint32_t kind, bool entryForAll) const {
  for (const TEntry& entry : m_entries) {
    if (entry.m_nodeId == nodeId && entry.m_kind == kind &&
        (ownerId == -1 || entry.m_ownerId == ownerId || (entryForAll && entry.m_ownerId == -1))) {
      return &entry;
    }
  }
  return nullptr;
}

void TNodeStateList::SetState(uint32_t nodeId, uint32_t state, int32_t ownerId, uint32_t kind) {
  if (const TEntry* entry = Find(nodeId, ownerId, kind, false)) {
    const_cast<TEntry*>(entry)->m_state = state;
    return;
  }
  m_entries.push_back(TEntry{nodeId, state, kind, ownerId});
}

void TNodeStateList::SetAllStates(uint32_t state) {
  for (TEntry& entry : m_entries) entry.m_state = state;
}

bool TNodeStateList::GetState(uint32_t nodeId, uint32_t& state, int32_t ownerId,
                              uint32_t kind) const {
  const TEntry* entry = Find(nodeId, ownerId, kind, true);
  if (entry == nullptr) return false;
  state = entry->m_state;
  return true;
}

}  // namespace ov
