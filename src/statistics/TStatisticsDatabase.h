// TStatisticsDatabase: the one statistics store of the server. It holds the parameter
// catalogue, the current record manager (the pair of files that receives the flushes) with
// the collections the agents store into, and the archived record managers. Built by the
// application's core factory and owned by the central manager, whose clock and statistics
// switch it reads. Thread-safe: a file lock, then a list lock, then each collection's own lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "core/IStatisticsDatabase.h"
#include "foundation/TPtrArray.h"
#include "foundation/TReadWriteLock.h"
#include "foundation/TRefPtr.h"
#include "foundation/TString.h"
#include "statistics/TStatisticsCatalogue.h"
#include "statistics/TStatisticsRecordManager.h"

namespace ov {

class TTavrixCore;

class TStatisticsDatabase : public IStatisticsDatabase {
 public:
  static constexpr uint32_t kLockTimeoutMs = 9000;

  // One entry of the flush history: when a flush ran and how many bytes it wrote.
  struct TFlushRecord {
    uint32_t time = 0;
    uint32_t bytes = 0;
  };

  explicit TStatisticsDatabase(TTavrixCore& core);
  ~TStatisticsDatabase() override;
  TStatisticsDatabase(const TStatisticsDatabase&) = delete;
  TStatisticsDatabase& operator=(const TStatisticsDatabase&) = delete;

  // IStatisticsDatabase.
  void BuildParameterCatalogue() override;
  // Makes the current record manager, named after the folder's current pair ("current.kvr"
  // and "current.kvi"), so that the agents get their collections from the start.
  bool Open(const TString& folder) override;
  const TStatisticsParameter* FindParameterType(uint8_t id) const override {
    return m_catalogue.Find(id);
  }
  int GetParameterTypeCount() const override { return m_catalogue.GetCount(); }
  const TStatisticsParameter* GetParameterTypeAt(int index) const override {
    return m_catalogue.GetAt(index);
  }
  TRefPtr<IStatisticsCollection> GetCollection(uint32_t agentId, uint8_t type) override;
  // The records stay in memory: Flush and ReloadAndRecreate leave them as they are, and
  // ReadRange, which reads what flushes wrote to the statistics files, finds nothing.
  void Flush(const TString& folder) override;
  // Removes, from the archived and then the current record manager, the collections of the
  // agents whose ids are not in the list.
  void PurgeAgents(const TPtrArray<uint32_t>& agentIds) override;
  bool GetSizeReport(TString& text) override;
  void ReloadAndRecreate() override;
  uint32_t GetBytesPerHour() const override {
    return static_cast<uint32_t>(m_bytesPerHour.load());
  }
  int ReadRange(const TPtrArray<TRangeRequest>& requests,
                const TRangeCollector& collector) override;

  // What the collections read: the manager's clock and switch, and the suspension of record
  // storage while memory runs low.
  int64_t NowSeconds() const;
  bool IsStatisticsDisabled() const;
  bool IsRecordStorageSuspended() const { return m_recordStorageSuspended.load(); }
  void SetRecordStorageSuspended(bool suspended) { m_recordStorageSuspended.store(suspended); }
  bool IsRebuilding() const { return m_rebuilding.load(); }

  // The current record manager, null before Open; false when the list lock is not obtained
  // within 9000 ms.
  bool GetCurrentRecordManager(TRefPtr<TStatisticsRecordManager>& current);
  // The names of the current pair in the folder.
  static TString CurrentDataFileName(const TString& folder);
  static TString CurrentIndexFileName(const TString& folder);

 private:
  TTavrixCore& m_core;
  TRefPtr<TStatisticsRecordManager> m_current;
  TPtrArray<TRefPtr<TStatisticsRecordManager>> m_archived;
  std::vector<TFlushRecord> m_flushHistory;
  std::atomic<int32_t> m_bytesPerHour{0};
  TStatisticsCatalogue m_catalogue;
  // Guards the statistics files and the record managers while they are read or written.
  TReadWriteLock m_fileLock;
  // Guards the list of record managers and their collection arrays.
  TReadWriteLock m_listLock;
  std::atomic<bool> m_recordStorageSuspended{false};
  std::atomic<bool> m_rebuilding{false};
};

}  // namespace ov
