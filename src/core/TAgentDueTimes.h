// TAgentDueTimes: the time from which the test pass takes each agent of the manager's objects,
// packed in one array that the pass scans without taking a lock, so a tick with nothing due
// reads a few hundred kilobytes instead of locking and copying every agent. An agent joins
// when it enters an object of the manager and leaves when it leaves it; it writes its own entry
// whenever an input changes (its setters, and every release of its write lock). Owned by the
// manager and shared by reference with its agents, which may outlive it. Thread-safe.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/TRefCounted.h"
#include "foundation/TRefPtr.h"

namespace ov {

class IAgentOwner;
class TTavrixPlugin;

class TAgentDueTimes final : public TRefCounted {
 public:
  // The entry of an agent the test pass never takes.
  static constexpr int64_t kNever = INT64_MAX;

  struct TDue {
    TRefPtr<TTavrixPlugin> agent;
    const IAgentOwner* owner = nullptr;
  };

  TAgentDueTimes();
  ~TAgentDueTimes() override;
  TAgentDueTimes(const TAgentDueTimes&) = delete;
  TAgentDueTimes& operator=(const TAgentDueTimes&) = delete;

  // The agent takes an entry (or keeps its own) under `owner`, computed from its state now.
  // REQUIRES: no other thread writes the agent (it is new to the owner, or its lock is held).
  void Add(TTavrixPlugin& agent, const IAgentOwner* owner);
  // The agent's entry is freed; nothing when it has none.
  void Remove(const TTavrixPlugin& agent);
  // Recomputes the agent's entry, when it has one. REQUIRES: the agent's lock is held, or no
  // other thread writes the agent.
  void Update(const TTavrixPlugin& agent);

  // Appends every agent whose entry is `now` or earlier, in entry order. The entries are read
  // without a lock: a change made while the pass runs may be seen at the next one; the caller
  // checks each agent again under its lock.
  void CollectDue(int64_t now, std::vector<TDue>& due) const;

  // The agent's entry; kNever when it has none (for tests and diagnostics).
  int64_t Get(const TTavrixPlugin& agent) const;
  // Agents that hold an entry.
  int GetCount() const;

 private:
  static constexpr int kChunkBits = 12;
  static constexpr int kChunkSize = 1 << kChunkBits;
  // 64 million entries; the directory never moves, so a reader needs no lock to find a chunk.
  static constexpr int kMaxChunks = 1 << 14;

  std::atomic<int64_t>& Entry(int slot) const {
    return m_chunks[slot >> kChunkBits].load(std::memory_order_acquire)[slot & (kChunkSize - 1)];
  }
  // A free slot, growing the array when none is left; -1 when it is full. REQUIRES: m_mutex.
  int TakeSlot();

  mutable std::mutex m_mutex;  // membership: m_agents, m_owners, m_free, agents' slot numbers
  std::unique_ptr<std::atomic<std::atomic<int64_t>*>[]> m_chunks;
  std::atomic<int> m_size{0};  // slots in use or freed; the pass scans this many
  std::vector<TTavrixPlugin*> m_agents;  // by slot; null when free
  std::vector<const IAgentOwner*> m_owners;
  std::vector<int> m_free;
  int m_count = 0;
};

}  // namespace ov
