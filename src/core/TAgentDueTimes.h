// TAgentDueTimes: the time from which the test pass takes each agent of the manager's objects,
// packed in one array that the pass scans without taking a lock, so a tick with nothing due
// reads a few hundred kilobytes instead of locking and copying every agent. An agent joins
// when it enters an object of the manager and leaves when it leaves it; it writes its own entry
// at every release of its write lock, and where it is changed without that lock. Owned by the
// manager and shared by reference with its agents, which may outlive it. Thread-safe.
//
// Joining and leaving go through one mutex; an agent's writes do not: many test threads end at
// once, and each release of an agent's lock writes its entry. The agent's ticket (slot number
// and the slot's generation, in one word) is read atomically, and each entry carries its
// slot's generation beside the time, so a writer that read its ticket before a leave finds the
// generation moved on and leaves a new owner's entry alone.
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
  // Recomputes the agent's entry, when it has one; takes no lock. REQUIRES: the agent's write
  // lock is held, or no other thread writes the agent.
  void Update(const TTavrixPlugin& agent);

  // An agent's place in the array: slot number (low 32 bits) and the slot's generation when
  // the agent took it; kNoTicket when it has none.
  static constexpr int64_t kNoTicket = -1;
  static int64_t GetTicket(const TTavrixPlugin& agent);
  // Writes `time` to the entry of `ticket`, unless the slot has been freed (or freed and taken
  // again) since the ticket was read. Update's second half, open to tests of a late writer.
  void Write(int64_t ticket, int64_t time);

  // Appends every agent whose entry is `now` or earlier, in entry order. The entries are read
  // without a lock: a change made while the pass runs may be seen at the next one; the caller
  // checks each agent again under its lock.
  void CollectDue(int64_t now, std::vector<TDue>& due) const;

  // The agent's entry; kNever when it has none (for tests and diagnostics).
  int64_t Get(const TTavrixPlugin& agent) const;
  // Agents that hold an entry.
  int GetCount() const;

 private:
  // An entry: the time in the high bits, the slot's generation in the low ones, so that
  // "entry <= Encode(now, all generation bits)" is "time <= now" and a scan compares plain
  // integers. Times run to 2^34 - 2 seconds (year 2514); kNever is stored as 2^34 - 1.
  static constexpr int kGenerationBits = 29;
  static constexpr int64_t kGenerationMask = (int64_t{1} << kGenerationBits) - 1;
  static constexpr int64_t kNeverTime = (int64_t{1} << 34) - 1;
  static constexpr int64_t Encode(int64_t time, int64_t generation) {
    const int64_t clamped = time < 0 ? 0 : (time > kNeverTime ? kNeverTime : time);
    return (clamped << kGenerationBits) | (generation & kGenerationMask);
  }
  static constexpr int64_t TimeOf(int64_t entry) {
    const int64_t time = entry >> kGenerationBits;
    return time == kNeverTime ? kNever : time;
  }
  static constexpr int64_t GenerationOf(int64_t entry) { return entry & kGenerationMask; }

  static constexpr int kChunkBits = 12;
  static constexpr int kChunkSize = 1 << kChunkBits;
  // 64 million entries; the directory never moves, so a reader needs no lock to find a chunk.
  static constexpr int kMaxChunks = 1 << 14;

  std::atomic<int64_t>& Entry(int slot) const {
    return m_chunks[slot >> kChunkBits].load(std::memory_order_acquire)[slot & (kChunkSize - 1)];
  }
  // A free slot, growing the array when none is left; -1 when it is full. REQUIRES: m_mutex.
  int TakeSlot();

  mutable std::mutex m_mutex;  // membership: m_agents, m_owners, m_free; agents' tickets change
                               // only under it
  std::unique_ptr<std::atomic<std::atomic<int64_t>*>[]> m_chunks;
  std::atomic<int> m_size{0};  // slots in use or freed; the pass scans this many
  std::vector<TTavrixPlugin*> m_agents;  // by slot; null when free
  std::vector<const IAgentOwner*> m_owners;
  std::vector<int> m_free;
  int m_count = 0;
};

}  // namespace ov
