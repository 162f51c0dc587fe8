// TStatisticsRecordManager: one pair of statistics files (data and index) in memory: their
// names, the period they cover and the collections they index. Reference-counted; held by
// the statistics database. Not thread-safe: the database's list lock guards the collection
// array; each collection guards itself.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "foundation/TPtrArray.h"
#include "foundation/TRefCounted.h"
#include "foundation/TRefPtr.h"
#include "foundation/TString.h"
#include "statistics/TStatisticsCollection.h"

namespace ov {

class TStatisticsRecordManager : public TRefCounted {
 public:
  // The end time of a pair that is still open (the current pair).
  static constexpr int32_t kOpen = -1;

  TStatisticsRecordManager(const TString& dataFileName, const TString& indexFileName)
      : m_indexFileName(indexFileName), m_dataFileName(dataFileName) {}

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
  static uint64_t Key(uint32_t agentId, uint8_t type) {
    return (static_cast<uint64_t>(agentId) << 8) | type;
  }

  uint32_t m_startTime = 0;
  int32_t m_endTime = kOpen;
  TString m_indexFileName;
  TString m_dataFileName;
  // In the order they were added (the order of the index file).
  TPtrArray<TRefPtr<TStatisticsCollection>> m_collections;
  // The first collection of each pair, so that agents find theirs without a walk of the array.
  std::unordered_map<uint64_t, TStatisticsCollection*> m_byPair;
};

}  // namespace ov
