// TStatisticsCollection: the series of one agent's values of one parameter type. Values are
// averaged per minute into the history of the last day (the agent's charts) and per five
// minutes into the pending records that the next flush writes to the data file. Owned by a
// record manager and referenced by the agents that store into it. Thread-safe: its lists sit
// behind its own lock, its switches are atomic.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <vector>

#include "core/IStatisticsCollection.h"
#include "foundation/TReadWriteLock.h"
#include "model/TStatSample.h"
#include "statistics/TStatisticsAverager.h"

namespace ov {

class TStatisticsDatabase;

class TStatisticsCollection : public IStatisticsCollection {
 public:
  // One day of one-minute samples.
  static constexpr int kHistoryLength = 1440;
  static constexpr uint16_t kMinuteInterval = 60;
  static constexpr uint16_t kStorageInterval = 300;
  static constexpr float kDefaultResolution = 0.1f;
  static constexpr uint32_t kLockTimeoutMs = 9000;

  // The database gives the time and the switches; without one the time is the system's and
  // nothing is ever disabled or suspended.
  explicit TStatisticsCollection(const TStatisticsDatabase* database = nullptr, uint8_t type = 0,
                                 uint32_t agentId = 0);
  TStatisticsCollection(const TStatisticsCollection&) = delete;
  TStatisticsCollection& operator=(const TStatisticsCollection&) = delete;

  // IStatisticsCollection.
  void StoreValue(int64_t time, float value) override;
  int64_t GetNewestTime() const override;
  void SetScale(float resolution) override { m_resolution.store(resolution); }
  void SetStorageOpen(bool open) override;
  void SetStatusSeries(bool on) override { m_passThrough.store(on); }
  bool CopySamples(TPtrArray<TStatSample>& samples, uint32_t timeoutMs) const override;

  uint8_t GetType() const { return m_type; }
  uint32_t GetAgentId() const { return m_agentId; }
  float GetResolution() const { return m_resolution.load(); }
  bool IsPassThrough() const { return m_passThrough.load(); }
  bool IsStorageEnabled() const { return m_storageEnabled.load(); }
  void EnableStorage() { m_storageEnabled.store(true); }
  void DisableStorage() { m_storageEnabled.store(false); }

  void ClearPending();
  void ClearPendingAndBlocks();
  // Takes the other's run flags, averagers, resolution, last written time, pass-through, type,
  // agent id, block offsets, pending records and storage switch; not its history.
  // REQUIRES: this collection is a fresh working copy no other thread holds.
  void CopyFrom(const TStatisticsCollection& other);

  // Copies of the lists, taken under the lock; false (nothing copied) when the lock is not
  // obtained within timeoutMs.
  bool CopyPending(TPtrArray<TStatSample>& samples, uint32_t timeoutMs) const;
  bool CopyBlockOffsets(TPtrArray<uint32_t>& offsets, uint32_t timeoutMs) const;
  // The sizes of the lists; false when the lock is not obtained within timeoutMs.
  struct TSizes {
    int history = 0;
    int pending = 0;
    int blocks = 0;
  };
  bool GetSizes(TSizes& sizes, uint32_t timeoutMs) const;
  // The earliest pending sample's time, 0 when none waits. Waits for the lock without limit.
  uint32_t GetEarliestPendingTime() const;
  uint32_t GetLastStoredTime() const;
  uint32_t GetLastWrittenTime() const;
  void SetLastWrittenTime(uint32_t time);
  void AddBlockOffset(uint32_t offset);

 private:
  ~TStatisticsCollection() override = default;

  uint32_t Now() const;
  // Appends a copy of the list under the read lock; false when it is not obtained in time.
  template <typename List, typename T>
  bool CopyList(const List& list, TPtrArray<T>& copy, uint32_t timeoutMs) const;
  // Appends the averager's outputs to the list; a sample that differs from the list's last
  // by less than the resolution moves that last sample forward instead (while a run lasts).
  template <typename List>
  void AppendCompressed(const TStatisticsAverager& averager, List& list, uint8_t& runFlag) const;

  const TStatisticsDatabase* m_database;
  mutable TReadWriteLock m_lock;
  // Guarded by m_lock.
  uint32_t m_lastStoredTime = 0;
  uint8_t m_historyRun = 0;
  uint8_t m_pendingRun = 0;
  TStatisticsAverager m_minute{kMinuteInterval};
  TStatisticsAverager m_storage{kStorageInterval};
  uint32_t m_lastWrittenTime = 0;
  std::vector<TStatSample> m_pending;
  // A deque: the oldest minute leaves from the front once a day is full.
  std::deque<TStatSample> m_history;
  std::vector<uint32_t> m_blockOffsets;
  uint8_t m_type;
  uint32_t m_agentId;
  // Set by the agents' threads without the lock.
  std::atomic<float> m_resolution{kDefaultResolution};
  std::atomic<bool> m_passThrough{false};
  std::atomic<bool> m_storageEnabled{false};
};

}  // namespace ov
