#include "statistics/TStatisticsDatabase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/TFakeStatisticsContext.h"
#include "testing/TStatisticsTestCore.h"
#include "testing/TTempDir.h"

namespace ov {
namespace {

constexpr uint32_t kT0 = TStatisticsTestCore::kStart;

int CollectionCount(TStatisticsDatabase& database) {
  TRefPtr<TStatisticsRecordManager> current;
  EXPECT_TRUE(database.GetCurrentRecordManager(current));
  return current ? current->GetCollectionCount() : -1;
}

TEST(TStatisticsDatabaseTest, CollectionsComeFromTheCurrentRecordManagerAfterOpen) {
  // No manager: the database needs no more than its context.
  TTempDir root;
  TFakeStatisticsContext context;
  context.SetRootFolder(root.Path() + "/");
  TStatisticsDatabase database(context);
  EXPECT_EQ(database.GetCollection(1, 2), nullptr);
  TRefPtr<TStatisticsRecordManager> current;
  ASSERT_TRUE(database.GetCurrentRecordManager(current));
  EXPECT_FALSE(current);

  const std::string folder = root.File("empty/");
  ASSERT_TRUE(database.Open(folder.c_str()));
  ASSERT_TRUE(database.GetCurrentRecordManager(current));
  ASSERT_TRUE(current);
  EXPECT_EQ(current->GetDataFileName().Str(), folder + "current.kvr");
  EXPECT_EQ(current->GetIndexFileName().Str(), folder + "current.kvi");
  EXPECT_EQ(current->GetStartTime(), 0u);
  EXPECT_EQ(current->GetEndTime(), TStatisticsRecordManager::kOpen);

  static const struct {
    uint32_t agentId;
    uint8_t type;
    int sameAs;  // the step whose collection this one is, -1 for a new one
    int count;   // collections of the current record manager afterwards
  } kSteps[] = {{1, 2, -1, 1}, {1, 2, 0, 1}, {2, 2, -1, 2}, {1, 3, -1, 3}, {2, 2, 2, 3}};
  std::vector<TRefPtr<IStatisticsCollection>> got;
  for (size_t i = 0; i < sizeof(kSteps) / sizeof(kSteps[0]); ++i) {
    const auto& s = kSteps[i];
    SCOPED_TRACE(i);
    got.push_back(database.GetCollection(s.agentId, s.type));
    ASSERT_TRUE(got.back());
    if (s.sameAs >= 0) {
      EXPECT_EQ(got.back(), got[s.sameAs]);
    } else {
      for (size_t j = 0; j + 1 < got.size(); ++j) EXPECT_NE(got.back(), got[j]);
    }
    EXPECT_EQ(CollectionCount(database), s.count);
    auto* collection = static_cast<TStatisticsCollection*>(got.back().Get());
    EXPECT_EQ(collection->GetAgentId(), s.agentId);
    EXPECT_EQ(collection->GetType(), s.type);
    EXPECT_FALSE(collection->IsStorageEnabled());
    EXPECT_FALSE(collection->IsPassThrough());
  }
}

TEST(TStatisticsDatabaseTest, TheCurrentPairIsNamedInTheFolder) {
  static const struct {
    const char* folder;
    const char* data;
    const char* index;
  } kCases[] = {{"/srv/statistics/", "/srv/statistics/current.kvr", "/srv/statistics/current.kvi"},
                {"/srv/statistics", "/srv/statistics/current.kvr", "/srv/statistics/current.kvi"},
                {"", "current.kvr", "current.kvi"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.folder);
    EXPECT_EQ(TStatisticsDatabase::CurrentDataFileName(c.folder), c.data);
    EXPECT_EQ(TStatisticsDatabase::CurrentIndexFileName(c.folder), c.index);
  }
}

TEST(TStatisticsDatabaseTest, TheManagerOpensItsStatisticsFolder) {
  TStatisticsTestCore test;
  TRefPtr<TStatisticsRecordManager> current;
  ASSERT_TRUE(test.Database().GetCurrentRecordManager(current));
  ASSERT_TRUE(current);
  EXPECT_EQ(current->GetDataFileName(), test.Core().MakeRootPath("statistics/current.kvr"));
  EXPECT_EQ(test.Database().GetParameterTypeCount(), 21);
}

TEST(TStatisticsDatabaseTest, PurgeKeepsTheCollectionsOfListedAgents) {
  static const struct {
    const char* name;
    std::vector<uint32_t> agents;
    std::vector<uint32_t> left;
  } kCases[] = {
      {"all listed", {10, 11, 12}, {10, 10, 11, 12}},
      {"one agent gone", {10, 12}, {10, 10, 12}},
      {"no agents", {}, {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TStatisticsTestCore test;
    TStatisticsDatabase& database = test.Database();
    const TRefPtr<IStatisticsCollection> first = database.GetCollection(10, 2);
    database.GetCollection(10, 3);
    database.GetCollection(11, 2);
    database.GetCollection(12, 2);
    TPtrArray<uint32_t> agents;
    for (const uint32_t id : c.agents) agents.Add(id);
    database.PurgeAgents(agents);
    TRefPtr<TStatisticsRecordManager> current;
    ASSERT_TRUE(database.GetCurrentRecordManager(current));
    std::vector<uint32_t> left;
    for (int i = 0; i < current->GetCollectionCount(); ++i) {
      left.push_back(current->GetCollectionAt(i)->GetAgentId());
    }
    EXPECT_EQ(left, c.left);
    // A purged pair gets a new collection when asked again.
    const bool kept = !c.left.empty();
    EXPECT_EQ(database.GetCollection(10, 2) == first, kept);
  }
}

TEST(TStatisticsDatabaseTest, SizeReportCountsTheListsInMemory) {
  static const struct {
    const char* name;
    int statusValues;  // unaveraged into history and pending records
    int blocks;
    const char* second;
  } kCases[] = {
      {"empty", 0, 0, "Total size 0 b, Agent Info size 0, Disk size 0, Index size 0\n"},
      {"three status values", 3, 0,
       "Total size 48 b, Agent Info size 24, Disk size 24, Index size 0\n"},
      {"with block offsets", 2, 3,
       "Total size 44 b, Agent Info size 16, Disk size 16, Index size 12\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TStatisticsTestCore test;
    TRefPtr<TStatisticsCollection> status = test.MakeCollection(10, 2, true, true);
    test.MakeCollection(10, 3, true);
    for (int i = 0; i < c.statusValues; ++i) {
      status->StoreValue(kT0 + 10 * i, static_cast<float>(1 + i % 3));
    }
    for (int i = 0; i < c.blocks; ++i) status->AddBlockOffset(100 * i);
    TString text;
    ASSERT_TRUE(test.Database().GetSizeReport(text));
    const std::string first =
        "History size 0 (0) b\nParameter size " +
        std::to_string(21 * sizeof(TStatisticsParameter)) +
        " (21) b\nCollection size 0 (0)\n";
    EXPECT_EQ(text.Str(), first + c.second);
  }
}

TEST(TStatisticsDatabaseTest, AFlushWritesTheRecordsAndReadRangeFindsThem) {
  TStatisticsTestCore test;
  TRefPtr<TStatisticsCollection> status = test.MakeCollection(10, 2, true, true);
  status->StoreValue(kT0, 1.0f);
  EXPECT_TRUE(test.Database().Flush(test.Core().MakeRootPath("statistics/")));
  TPtrArray<TStatSample> pending;
  ASSERT_TRUE(status->CopyPending(pending, 0));
  EXPECT_EQ(pending.GetCount(), 0);
  TPtrArray<IStatisticsDatabase::TRangeRequest> requests;
  requests.Add({10, 2, kT0 - 100, kT0 + 100});
  int delivered = 0;
  EXPECT_EQ(test.Database().ReadRange(
                requests, [&](uint32_t, const TStatSample*, int count) { delivered += count; }),
            IStatisticsDatabase::kReadOk);
  EXPECT_EQ(delivered, 1);
  // One flush spans no hour yet.
  EXPECT_EQ(test.Database().GetBytesPerHour(), 0u);
  EXPECT_FALSE(test.Database().IsRebuilding());
}

}  // namespace
}  // namespace ov
