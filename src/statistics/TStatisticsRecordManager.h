// TStatisticsRecordManager: one pair of statistics files (data and index) in memory: their
// names, the period they cover and the collections they index; it reads and writes the pair.
// Reference-counted; held by the statistics database. Not thread-safe: the database's file
// lock guards the files and its list lock the collection array; each collection guards itself.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/TPtrArray.h"
#include "foundation/TRefCounted.h"
#include "foundation/TRefPtr.h"
#include "foundation/TString.h"
#include "platform/FileSystem.h"
#include "statistics/TStatisticsBlockSource.h"
#include "statistics/TStatisticsCollection.h"

namespace ov {

class TStatisticsDatabase;

class TStatisticsRecordManager : public TRefCounted {
 public:
  // The end time of a pair that is still open (the current pair).
  static constexpr int32_t kOpen = -1;

  // A file is rotated once it holds more than this many whole MiB.
  static constexpr uint32_t kRotateMiB = 10;
  // Results of ReadFromFile.
  static constexpr int kReadDone = 0;
  static constexpr int kReadNoFile = 2;
  static constexpr int kReadDamaged = 3;

  // What the pair's reads and writes use: the file system, the clock, the log and the
  // database the collections it loads belong to.
  struct TEnvironment {
    platform::FileSystem* fileSystem = &platform::FileSystem::Real();
    std::function<int64_t()> now;
    std::function<void(const TString&)> log;
    const TStatisticsDatabase* database = nullptr;
  };

  TStatisticsRecordManager(const TString& dataFileName, const TString& indexFileName)
      : m_indexFileName(indexFileName), m_dataFileName(dataFileName) {}
  TStatisticsRecordManager(const TString& dataFileName, const TString& indexFileName,
                           TEnvironment environment)
      : m_indexFileName(indexFileName),
        m_dataFileName(dataFileName),
        m_environment(std::move(environment)) {}

  void SetNames(const TString& dataFileName, const TString& indexFileName) {
    m_dataFileName = dataFileName;
    m_indexFileName = indexFileName;
  }
  // The data file name with its last three characters replaced by "kvi".
  static TString IndexNameOf(const TString& dataFileName);

  // Takes the data file's name, reads its index (with or without the entries) and rebuilds
  // the index from the data file when it is missing or damaged. False when the index cannot
  // be read even after a rebuild.
  bool Load(const TString& dataFileName, bool headersOnly);
  // Rebuilds collections, block offsets, start and end time from the data file; true when
  // the whole file was scanned (the blocks before a damaged one stay).
  bool RebuildIndex(const TString& indexFileName);
  // The same from the data file's bytes (the fuzzer's door).
  bool RebuildFromBytes(const uint8_t* bytes, size_t size);
  // Parses an index file's bytes; false for a damaged index (a digest that does not match, a
  // length or count that runs past the end).
  bool ReadIndex(const uint8_t* bytes, size_t size, bool headersOnly);
  // The index file's bytes for the pair as it stands, key digest and its length included.
  std::vector<uint8_t> BuildIndex();
  // Appends every collection's pending records to the data file (each block durable before
  // the index names it), closes the pair when the data file then holds more than ten whole
  // MiB, rewrites the index and drops the written records. Returns false, writing nothing and
  // keeping the records, when a file cannot be opened. Throws TException when a write fails:
  // the data file is cut back to its length before the flush and the records stay pending.
  bool WriteAll(const TString& dataFileName, const TString& indexFileName);
  // Reads the blocks of the pair's collection (agent, type) over [from, to] (0: open) and hands
  // each to the reader: kReadDone, kReadNoFile (the data file cannot be opened) or kReadDamaged.
  int ReadFromFile(uint32_t agentId, uint8_t type, uint32_t from, uint32_t to,
                   const TStatisticsCollection::TBlockReader& reader);
  // One range read over the pair: its data file opened once, the blocks of the requested
  // collections read ahead (one read per run of neighbouring blocks) and those collections
  // found by their Key, in the pair's order.
  struct TRangeRead {
    std::unique_ptr<TStatisticsBlockSource> source;
    std::unordered_map<uint64_t, std::vector<TRefPtr<TStatisticsCollection>>> collections;
  };
  // Begins a range read of the collections whose Key is in `pairs`; what it reads ahead counts
  // against `budget`, which shrinks by as much. A data file that does not open leaves the
  // source closed.
  TRangeRead BeginRangeRead(const std::unordered_set<uint64_t>& pairs, size_t& budget);
  // ReadFromFile within a range read begun by BeginRangeRead (for a pair it named).
  int ReadFromFile(TRangeRead& read, uint32_t agentId, uint8_t type, uint32_t from, uint32_t to,
                   const TStatisticsCollection::TBlockReader& reader);
  static uint64_t Key(uint32_t agentId, uint8_t type) {
    return (static_cast<uint64_t>(agentId) << 8) | type;
  }
  // The key digest of a byte range: MD5 as sixteen lower-case hex pairs joined by ':'.
  static TString ComputeDigest(const uint8_t* bytes, size_t size);
  // Empties the collection array.
  void ClearCollections();

  uint32_t GetStartTime() const { return m_startTime; }
  void SetStartTime(uint32_t time) { m_startTime = time; }
  int32_t GetEndTime() const { return m_endTime; }
  void SetEndTime(int32_t time) { m_endTime = time; }
  const TString& GetIndexFileName() const { return m_indexFileName; }
  const TString& GetDataFileName() const { return m_dataFileName; }

  int GetCollectionCount() const { return m_collections.GetCount(); }
  // REQUIRES: 0 <= index < GetCollectionCount().
  TStatisticsCollection* GetCollectionAt(int index) const { return m_collections[index].Get(); }
  // The first collection of the pair, or null.
  TStatisticsCollection* FindCollection(uint32_t agentId, uint8_t type) const;
  bool HasCollection(uint32_t agentId, uint8_t type) const {
    return FindCollection(agentId, type) != nullptr;
  }
  // Appends the collection and takes a reference to it.
  void AddCollection(TStatisticsCollection* collection);
  // Drops every collection whose agent id is not in the list.
  void RemoveUnknownAgents(const TPtrArray<uint32_t>& agentIds);
  // The earliest pending sample's time over all collections, 0 when none waits.
  uint32_t GetEarliestPendingTime() const;
  // What the next flush appends: 8 bytes per pending sample, plus the index file name's
  // length and 8.
  uint32_t GetPendingBytes() const;

 private:

  int64_t Now() const;
  void Log(const TString& text) const;
  // The collection of the pair, made and appended when there is none.
  TStatisticsCollection* FindOrAddCollection(uint32_t agentId, uint8_t type);

  uint32_t m_startTime = 0;
  int32_t m_endTime = kOpen;
  TString m_indexFileName;
  TString m_dataFileName;
  // In the order they were added (the order of the index file).
  TPtrArray<TRefPtr<TStatisticsCollection>> m_collections;
  // The first collection of each pair, so that agents find theirs without a walk of the array.
  std::unordered_map<uint64_t, TStatisticsCollection*> m_byPair;
  TEnvironment m_environment;
};

}  // namespace ov
