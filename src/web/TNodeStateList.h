// TNodeStateList: which nodes of one collapsible tree (agent kinds, the network list, the
// networks by agent kind) an operator has opened or closed, so the tree keeps its shape from
// request to request. One per tree kind and session, reference-counted. Callers take the
// list's lock (Lock, at most kLockTimeoutMs) around every read and change, and skip the read
// or change when it is not had.
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "foundation/TRefCounted.h"
#include "platform/Semaphore.h"

namespace ov {

class TNodeStateList : public TRefCounted {
 public:
  static constexpr std::chrono::milliseconds kLockTimeout{9000};

  bool Lock(std::chrono::milliseconds timeout = kLockTimeout) { return m_lock.Acquire(timeout); }
  void Unlock() { m_lock.Release(); }

  // The caller holds the lock for the three operations below.
  // The first entry with this node id and kind whose owner is `ownerId` (any owner for -1)
  // gets the state; without one, an entry (node, state, kind, ownerId) is appended.
  void SetState(uint32_t nodeId, uint32_t state, int32_t ownerId, uint32_t kind);
  // Every entry gets the state (show all, hide all).
  void SetAllStates(uint32_t state);
  // The state of the first entry matching as in SetState, where an entry made for every owner
  // (-1) also matches; false when there is none.
  bool GetState(uint32_t nodeId, uint32_t& state, int32_t ownerId, uint32_t kind) const;

  int GetCount() const { return static_cast<int>(m_entries.size()); }

 private:
  struct TEntry {
    uint32_t m_nodeId;
    uint32_t m_state;
    uint32_t m_kind;
    int32_t m_ownerId;  // -1: the entry applies to every owner
  };
  // `entryForAll`: an entry whose owner is -1 matches any `ownerId`.
  const TEntry* Find(uint32_t nodeId, int32_t ownerId, uint32_t kind, bool entryForAll) const;

  std::vector<TEntry> m_entries;
  platform::Semaphore m_lock{1, 1};
};

// Holds a node-state list's lock for a scope, when it is had within the time-out.
class TNodeStateGuard {
 public:
  explicit TNodeStateGuard(TNodeStateList& list,
                           std::chrono::milliseconds timeout = TNodeStateList::kLockTimeout)
      : m_list(list), m_held(list.Lock(timeout)) {}
  ~TNodeStateGuard() {
    if (m_held) m_list.Unlock();
  }
  TNodeStateGuard(const TNodeStateGuard&) = delete;
  TNodeStateGuard& operator=(const TNodeStateGuard&) = delete;
  bool IsHeld() const { return m_held; }

 private:
  TNodeStateList& m_list;
  bool m_held;
};

}  // namespace ov
