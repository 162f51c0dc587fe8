// TStatisticsCollection: the series of one agent's values of one parameter type. Values are
// averaged per minute into the history of the last day (the agent's charts) and per five
// minutes into the pending records that the next flush writes to the data file. Owned by a
// record manager and referenced by the agents that store into it. Thread-safe: its lists sit
// behind its own lock, its switches are atomic.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/IStatisticsCollection.h"
#include "foundation/TFile.h"
#include "foundation/TReadWriteLock.h"
#include "model/TStatSample.h"
#include "statistics/TSampleRing.h"
#include "statistics/TStatisticsAverager.h"
#include "statistics/TStatisticsBlockSource.h"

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

  // The file side (the record manager's data and index files). A data block: markers
  // 0xFFFFFFFE and 0xFFFFFFFD, the sample count, the type byte, the agent id, then each
  // sample's time and value; all little-endian.
  static constexpr uint32_t kBlockMarker1 = 0xFFFFFFFEu;
  static constexpr uint32_t kBlockMarker2 = 0xFFFFFFFDu;
  static constexpr uint32_t kBlockHeaderSize = 17;
  // Appends a data block of the pending records to `block` and returns how many samples it
  // holds (0: nothing appended). The records stay pending until DropPending.
  int AppendPendingBlock(std::vector<uint8_t>& block) const;
  // Removes the first `count` pending records (those a flush wrote), keeping any that
  // arrived while the files were written.
  void DropPending(int count);
  // Drops block offsets beyond the first `count` (those of a flush that did not complete).
  void TrimBlockOffsets(int count);
  int GetBlockCount() const;
  // A copy of the offsets of the collection's blocks in the data file, in order.
  std::vector<uint32_t> GetBlockOffsets() const;
  bool HasBlocks() const { return GetBlockCount() > 0; }
  // Appends the collection's index entry: type, agent id, block count, the offsets and the
  // last written time (first moved to the newest pending record's time, when one waits).
  void AppendIndexEntry(std::vector<uint8_t>& index);
  // Reads an index entry from bytes[position, end) into this fresh collection (offsets kept
  // unless skipOffsets); false when the entry runs past end or an offset is missing.
  bool ReadIndexEntry(const uint8_t* bytes, size_t end, size_t& position, bool skipOffsets);
  // The samples of one block as the reader hands them on: kept samples and their first and
  // last times (0xFFFFFFFF and 0 when none is kept).
  using TBlockReader = std::function<void(const std::vector<TStatSample>& samples,
                                          uint32_t firstTime, uint32_t lastTime)>;
  // Reads every block of the collection from the data file in order, keeping the samples not
  // before from (when from is not 0) and not after to (when to is not 0), and hands each block
  // to `reader`, also one without a kept sample. False at the first damaged block: an offset
  // at or past the end, a wrong marker, type or agent, a count that runs past the end of the
  // file.
  bool ReadBlocks(TStatisticsBlockSource& source, uint32_t from, uint32_t to,
                  const TBlockReader& reader) const;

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

  // In an order without gaps: a server holds one collection per agent and parameter.
  // Guarded by m_lock (m_lastStoredTime fills the room the base class leaves).
  uint32_t m_lastStoredTime = 0;
  const TStatisticsDatabase* m_database;
  mutable TReadWriteLock m_lock;
  // Guarded by m_lock.
  TStatisticsAverager m_minute{kMinuteInterval};
  TStatisticsAverager m_storage{kStorageInterval};
  uint32_t m_lastWrittenTime = 0;
  uint32_t m_agentId;
  uint8_t m_type;
  uint8_t m_historyRun = 0;
  uint8_t m_pendingRun = 0;
  // Set by the agents' threads without the lock.
  std::atomic<bool> m_passThrough{false};
  std::atomic<float> m_resolution{kDefaultResolution};
  std::atomic<bool> m_storageEnabled{false};
  // Guarded by m_lock.
  std::vector<TStatSample> m_pending;
  // The oldest minute leaves from the front once a day is full.
  TSampleRing m_history;
  std::vector<uint32_t> m_blockOffsets;
};

}  // namespace ov
