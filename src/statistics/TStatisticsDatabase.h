// TStatisticsDatabase: the one statistics store of the server. It holds the parameter
// catalogue, the current record manager (the pair of files that receives the flushes) with
// the collections the agents store into, and the archived record managers. Built by the
// application's core factory and owned by the central manager, whose clock and statistics
// switch it reads. Thread-safe: a file lock, then a list lock, then each collection's own lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/IStatisticsDatabase.h"
#include "foundation/TPtrArray.h"
#include "foundation/TReadWriteLock.h"
#include "foundation/TRefPtr.h"
#include "foundation/TString.h"
#include "statistics/TStatisticsCatalogue.h"
#include "statistics/TStatisticsRecordManager.h"

namespace ov {

class IStatisticsContext;

class TStatisticsDatabase : public IStatisticsDatabase {
 public:
  static constexpr uint32_t kLockTimeoutMs = 9000;

  // One entry of the flush history: when a flush ran and how many bytes it wrote.
  struct TFlushRecord {
    uint32_t time = 0;
    uint32_t bytes = 0;
  };

  explicit TStatisticsDatabase(IStatisticsContext& context);
  ~TStatisticsDatabase() override;
  TStatisticsDatabase(const TStatisticsDatabase&) = delete;
  TStatisticsDatabase& operator=(const TStatisticsDatabase&) = delete;

  // IStatisticsDatabase.
  void BuildParameterCatalogue() override;
  // Loads the pairs of the folder: the current pair ("current.kvr" and "current.kvi") with
  // its collections, the dated ones with their headers; rebuilds damaged or missing indexes
  // and renames a closed current pair. Without files the current pair appears with the first
  // flush. May throw TException (a rename that fails).
  bool Open(const TString& folder) override;
  const TStatisticsParameter* FindParameterType(uint8_t id) const override {
    return m_catalogue.Find(id);
  }
  int GetParameterTypeCount() const override { return m_catalogue.GetCount(); }
  const TStatisticsParameter* GetParameterTypeAt(int index) const override {
    return m_catalogue.GetAt(index);
  }
  TRefPtr<IStatisticsCollection> GetCollection(uint32_t agentId, uint8_t type) override;
  // WriteOut; a write error is logged and gives false.
  bool Flush(const TString& folder) override;
  // Removes, from the archived and then the current record manager, the collections of the
  // agents whose ids are not in the list.
  void PurgeAgents(const TPtrArray<uint32_t>& agentIds) override;
  bool GetSizeReport(TString& text) override;
  bool ReloadAndRecreate() override;
  bool IsRebuilding() const override { return m_rebuilding.load(); }
  uint32_t GetBytesPerHour() const override {
    return static_cast<uint32_t>(m_bytesPerHour.load());
  }
  using IStatisticsDatabase::ReadRange;
  int ReadRange(const TPtrArray<TRangeRequest>& requests, const TRangeBlockCollector& collector,
                TRangeProgress* progress) override;

  // The flush of the statistics thread: checks the free disk space (and, when it is low, the
  // free memory), then appends the pending records to the folder's current pair and rotates
  // it once it is full. False when the file lock is not obtained within 9000 ms or low disk
  // space held the records back. Throws TException when a write, seek or rename fails (the
  // records then stay pending).
  bool WriteOut(const TString& folder);
  // Adds a flush to the history (at most 200) and, once it spans an hour, recomputes the
  // bytes per hour.
  void RecordFlushRate(uint32_t time, uint32_t bytes);
  // Appends "<folder>/<name>" for every data file of the folder, in name order (so the dated
  // pairs in time order); false when there is none.
  static bool ListDataFiles(const TString& folder, TPtrArray<TString>& list);
  // Loads the pairs of the data files: headers only, but the current pair whole; a closed
  // current pair is renamed to its dated names first. False when the list lock is not
  // obtained within 9000 ms.
  bool LoadFiles(const TPtrArray<TString>& dataFiles);
  // Renames a pair to the next dated names in the folder ("yyyymmdd_hhmmss_n.kvr" and
  // ".kvi", local time, n counting the rotations since the start). Throws TException when a
  // rename fails.
  void RotateFiles(const TString& folder, const TString& dataFileName,
                   const TString& indexFileName, TString& newDataFileName,
                   TString& newIndexFileName);

  // The free-space query (bytes free to the server on its volume; false when it fails) and
  // the available-memory query (MB; false when no figure can be had). By default the
  // manager's free-space call and the "Memory" / "Available MBytes" counter of this host.
  void SetFreeSpaceQuery(std::function<bool(uint64_t&)> query) { m_freeSpace = std::move(query); }
  void SetAvailableMemoryQuery(std::function<bool(double&)> query) {
    m_availableMemory = std::move(query);
  }
  // ReadRange's tries for the file lock: each waits timeoutMs, then pauses pauseMs.
  void SetFileLockTries(uint32_t timeoutMs, uint32_t pauseMs) {
    m_readLockTimeoutMs = timeoutMs;
    m_readLockPauseMs = pauseMs;
  }
  bool IsLowDiskAlertSent() const { return m_lowDiskAlert.load(); }
  // The names of the archived pairs' data files, in order.
  std::vector<TString> GetArchivedDataFileNames();
  // The lock a test holds to keep the files busy.
  TReadWriteLock& FileLockForTest() { return m_fileLock; }

  // What the collections read: the manager's clock and switch, and the suspension of record
  // storage while memory runs low.
  int64_t NowSeconds() const;
  bool IsStatisticsDisabled() const;
  bool IsRecordStorageSuspended() const { return m_recordStorageSuspended.load(); }
  void SetRecordStorageSuspended(bool suspended) { m_recordStorageSuspended.store(suspended); }

  // The current record manager, null before Open; false when the list lock is not obtained
  // within 9000 ms.
  bool GetCurrentRecordManager(TRefPtr<TStatisticsRecordManager>& current);
  // The names of the current pair in the folder.
  static TString CurrentDataFileName(const TString& folder);
  static TString CurrentIndexFileName(const TString& folder);

 private:
  static constexpr int kReadLockTries = 5;
  // ReadRange reads from this long before a request's start: a block written at a flush may
  // begin with samples averaged up to 21 minutes earlier.
  static constexpr int64_t kReadLead = 1260;
  // What one ReadRange holds of the data files' blocks at most (a data file is rotated at
  // about 11 MiB, so a day's read fits whole).
  static constexpr size_t kReadAheadBytes = 32 * 1024 * 1024;

  TStatisticsRecordManager::TEnvironment Environment() const;
  TRefPtr<TStatisticsRecordManager> MakeRecordManager(const TString& dataFileName,
                                                      const TString& indexFileName) const;
  void Log(const TString& text) const;
  // The resource guard of a flush: true when the records may be written.
  bool CheckResources();
  // LoadFiles with the list lock held.
  void LoadFilesLocked(const TPtrArray<TString>& dataFiles);
  // Closes the current pair (after a flush filled it, or in a rebuild) and starts a new one
  // that receives the records still pending, under the list lock. REQUIRES: the file lock
  // held. Throws TException when a rename fails or the list lock is not had in 9000 ms (then
  // before anything is renamed).
  void RotateCurrent(const TString& folder, const TString& dataFileName,
                     const TString& indexFileName);

  IStatisticsContext& m_context;
  platform::FileSystem& m_fileSystem;
  std::function<bool(uint64_t&)> m_freeSpace;
  std::function<bool(double&)> m_availableMemory;
  uint32_t m_readLockTimeoutMs = kLockTimeoutMs;
  uint32_t m_readLockPauseMs = 500;
  // Guarded by the file lock.
  uint32_t m_rotationCounter = 0;
  std::atomic<bool> m_lowDiskAlert{false};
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
