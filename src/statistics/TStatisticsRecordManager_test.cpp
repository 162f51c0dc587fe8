#include "statistics/TStatisticsRecordManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/TStatisticsTestCore.h"

namespace ov {
namespace {

constexpr uint32_t kT0 = TStatisticsTestCore::kStart;

// A collection whose every value goes unaveraged into its pending records.
TStatisticsCollection* MakeStoring(TStatisticsTestCore& test, uint32_t agentId, uint8_t type) {
  auto* collection = new TStatisticsCollection(&test.Database(), type, agentId);
  collection->SetStatusSeries(true);
  collection->EnableStorage();
  return collection;
}

std::vector<uint32_t> AgentIds(const TStatisticsRecordManager& manager) {
  std::vector<uint32_t> ids;
  for (int i = 0; i < manager.GetCollectionCount(); ++i) {
    ids.push_back(manager.GetCollectionAt(i)->GetAgentId());
  }
  return ids;
}

TEST(TStatisticsRecordManagerTest, StartsOpenWithItsNames) {
  const TStatisticsRecordManager manager("s/current.kvr", "s/current.kvi");
  EXPECT_EQ(manager.GetDataFileName(), "s/current.kvr");
  EXPECT_EQ(manager.GetIndexFileName(), "s/current.kvi");
  EXPECT_EQ(manager.GetStartTime(), 0u);
  EXPECT_EQ(manager.GetEndTime(), -1);
  EXPECT_EQ(manager.GetCollectionCount(), 0);
}

TEST(TStatisticsRecordManagerTest, FindsCollectionsByAgentAndType) {
  TStatisticsTestCore test;
  TRefPtr<TStatisticsRecordManager> manager =
      MakeRef<TStatisticsRecordManager>("s/current.kvr", "s/current.kvi");
  TStatisticsCollection* status = MakeStoring(test, 5, 2);
  TStatisticsCollection* time = MakeStoring(test, 5, 3);
  TStatisticsCollection* other = MakeStoring(test, 6, 2);
  manager->AddCollection(status);
  manager->AddCollection(time);
  manager->AddCollection(other);
  manager->AddCollection(nullptr);
  EXPECT_EQ(manager->GetCollectionCount(), 3);
  EXPECT_EQ(status->GetRefCount(), 1);
  static const struct {
    uint32_t agentId;
    uint8_t type;
    int found;  // index into the collections above, -1 for none
  } kCases[] = {{5, 2, 0}, {5, 3, 1}, {6, 2, 2}, {6, 3, -1}, {7, 2, -1}, {0, 0, -1}};
  const TStatisticsCollection* made[] = {status, time, other};
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.agentId) + "/" + std::to_string(c.type));
    const TStatisticsCollection* found = manager->FindCollection(c.agentId, c.type);
    EXPECT_EQ(found, c.found < 0 ? nullptr : made[c.found]);
    EXPECT_EQ(manager->HasCollection(c.agentId, c.type), c.found >= 0);
  }
}

TEST(TStatisticsRecordManagerTest, RemovesTheCollectionsOfUnknownAgents) {
  static const struct {
    const char* name;
    std::vector<uint32_t> known;
    std::vector<uint32_t> left;
  } kCases[] = {
      {"all known", {1, 2, 3}, {1, 1, 2, 3}},
      {"one gone", {1, 3}, {1, 1, 3}},
      {"unknown ids in the list change nothing", {9, 2, 8}, {2}},
      {"none known", {}, {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TStatisticsTestCore test;
    TRefPtr<TStatisticsRecordManager> manager =
        MakeRef<TStatisticsRecordManager>("s/current.kvr", "s/current.kvi");
    manager->AddCollection(MakeStoring(test, 1, 2));
    manager->AddCollection(MakeStoring(test, 1, 3));
    TRefPtr<TStatisticsCollection> held(MakeStoring(test, 2, 2));
    manager->AddCollection(held.Get());
    manager->AddCollection(MakeStoring(test, 3, 2));
    TPtrArray<uint32_t> known;
    for (const uint32_t id : c.known) known.Add(id);
    manager->RemoveUnknownAgents(known);
    EXPECT_EQ(AgentIds(*manager), c.left);
    const bool twoKept = manager->HasCollection(2, 2);
    EXPECT_EQ(held->GetRefCount(), twoKept ? 2 : 1);  // a dropped one lives on with its holder
    EXPECT_EQ(manager->HasCollection(1, 3), manager->HasCollection(1, 2));
  }
}

TEST(TStatisticsRecordManagerTest, EarliestPendingTimeAndPendingBytes) {
  static const struct {
    const char* name;
    std::vector<uint32_t> first;   // times of the first collection's pending samples
    std::vector<uint32_t> second;  // and the second's
    uint32_t earliest;
  } kCases[] = {
      {"none pending", {}, {}, 0},
      {"one collection", {kT0 + 50, kT0 + 70}, {}, kT0 + 50},
      {"the second earlier", {kT0 + 50, kT0 + 70}, {kT0 + 20, kT0 + 90, kT0 + 95}, kT0 + 20},
      {"the first earlier", {kT0 + 10}, {kT0 + 20}, kT0 + 10},
  };
  const std::string indexName = "statistics/current.kvi";
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TStatisticsTestCore test;
    TRefPtr<TStatisticsRecordManager> manager =
        MakeRef<TStatisticsRecordManager>("statistics/current.kvr", indexName.c_str());
    TStatisticsCollection* first = MakeStoring(test, 1, 2);
    TStatisticsCollection* second = MakeStoring(test, 2, 2);
    manager->AddCollection(first);
    manager->AddCollection(second);
    float value = 1.0f;
    for (const uint32_t t : c.first) first->StoreValue(t, value += 1.0f);
    for (const uint32_t t : c.second) second->StoreValue(t, value += 1.0f);
    EXPECT_EQ(manager->GetEarliestPendingTime(), c.earliest);
    const uint32_t samples = static_cast<uint32_t>(c.first.size() + c.second.size());
    EXPECT_EQ(manager->GetPendingBytes(), 8 * samples + indexName.size() + 8);
  }
}

}  // namespace
}  // namespace ov
