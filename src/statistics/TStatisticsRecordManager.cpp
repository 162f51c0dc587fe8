#include "statistics/TStatisticsRecordManager.h"

#include <unordered_set>

namespace ov {

TStatisticsCollection* TStatisticsRecordManager::FindCollection(uint32_t agentId,
                                                                uint8_t type) const {
  const auto found = m_byPair.find(Key(agentId, type));
  return found != m_byPair.end() ? found->second : nullptr;
}

void TStatisticsRecordManager::AddCollection(TStatisticsCollection* collection) {
  if (collection == nullptr) return;
  m_collections.Add(TRefPtr<TStatisticsCollection>(collection));
  m_byPair.emplace(Key(collection->GetAgentId(), collection->GetType()), collection);
}

void TStatisticsRecordManager::RemoveUnknownAgents(const TPtrArray<uint32_t>& agentIds) {
  const std::unordered_set<uint32_t> known(agentIds.begin(), agentIds.end());
  TPtrArray<TRefPtr<TStatisticsCollection>> kept;
  for (const TRefPtr<TStatisticsCollection>& collection : m_collections) {
    if (known.count(collection->GetAgentId()) != 0) kept.Add(collection);
  }
  m_collections = std::move(kept);
  m_byPair.clear();
  for (const TRefPtr<TStatisticsCollection>& collection : m_collections) {
    m_byPair.emplace(Key(collection->GetAgentId(), collection->GetType()), collection.Get());
  }
}

uint32_t TStatisticsRecordManager::GetEarliestPendingTime() const {
  uint32_t earliest = 0;
  for (const TRefPtr<TStatisticsCollection>& collection : m_collections) {
    const uint32_t time = collection->GetEarliestPendingTime();
    if (time != 0 && (earliest == 0 || time < earliest)) earliest = time;
  }
  return earliest;
}

uint32_t TStatisticsRecordManager::GetPendingBytes() const {
  uint32_t bytes = 0;
  for (const TRefPtr<TStatisticsCollection>& collection : m_collections) {
    TStatisticsCollection::TSizes sizes;
    if (collection->GetSizes(sizes, TReadWriteLock::kInfinite)) {
      bytes += 8 * static_cast<uint32_t>(sizes.pending);
    }
  }
  return bytes + static_cast<uint32_t>(m_indexFileName.GetLength()) + 8;
}

}  // namespace ov
