// Reading stored periods back (ReadRange) and the rebuild of every index.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "testing/THeldLock.h"
#include "testing/TStatisticsTestCore.h"

namespace ov {
namespace {

constexpr uint32_t kT0 = TStatisticsTestCore::kStart;

struct TBlockSeen {
  int requestIndex;
  std::vector<uint32_t> times;
  uint32_t first;
  uint32_t last;
  bool operator==(const TBlockSeen&) const = default;
};

// Agent 7's status in three blocks (two flushes and a rotation between them would not
// change the order): T0 and T0+60, then T0+1000; agent 9's type 5 in one block: T0+30.
void WriteFixture(TStatisticsTestCore& test) {
  TRefPtr<TStatisticsCollection> status = test.MakeCollection(7, 2, true, true);
  TRefPtr<TStatisticsCollection> value = test.MakeCollection(9, 5, true, true);
  status->StoreValue(kT0, 1.0f);
  status->StoreValue(kT0 + 60, 2.0f);
  value->StoreValue(kT0 + 30, 3.0f);
  ASSERT_TRUE(test.Database().WriteOut(test.Folder().c_str()));
  status->StoreValue(kT0 + 1000, 1.0f);
  ASSERT_TRUE(test.Database().WriteOut(test.Folder().c_str()));
}

std::vector<TBlockSeen> Read(TStatisticsTestCore& test,
                             const TPtrArray<IStatisticsDatabase::TRangeRequest>& requests,
                             IStatisticsDatabase::TRangeProgress* progress, int* result) {
  std::vector<TBlockSeen> seen;
  *result = test.Database().ReadRange(
      requests,
      [&](const IStatisticsDatabase::TRangeBlock& block) {
        TBlockSeen entry{block.requestIndex, {}, block.firstTime, block.lastTime};
        for (int i = 0; i < block.count; ++i) entry.times.push_back(block.samples[i].time);
        seen.push_back(entry);
      },
      progress);
  return seen;
}

TEST(TStatisticsReadRangeTest, HandsTheWindowBlockByBlockWithTheRequestAndTheKeptTimes) {
  TStatisticsTestCore test;
  WriteFixture(test);
  TPtrArray<IStatisticsDatabase::TRangeRequest> requests;
  // [T0+1, T0+1000]: the window starts 1260 s before the request.
  requests.Add({7, 2, kT0 + 1261, kT0 + 1000});
  // [T0, T0+30]
  requests.Add({9, 5, kT0 + 1260, kT0 + 30});
  // Nothing stored for it.
  requests.Add({8, 2, kT0, kT0 + 5000});
  int result = -1;
  const std::vector<TBlockSeen> seen = Read(test, requests, nullptr, &result);
  EXPECT_EQ(result, IStatisticsDatabase::kReadOk);
  const std::vector<TBlockSeen> want = {{0, {kT0 + 60}, kT0 + 60, kT0 + 60},
                                        {0, {kT0 + 1000}, kT0 + 1000, kT0 + 1000},
                                        {1, {kT0 + 30}, kT0 + 30, kT0 + 30}};
  EXPECT_EQ(seen, want);
}

// A read of many agents takes their blocks ahead in one read (they lie side by side), a read
// of one agent among many block by block: both hand over the same blocks.
TEST(TStatisticsReadRangeTest, ManyAgentsAtOnceReadAsEachAlone) {
  constexpr uint32_t kAgents = 24;
  TStatisticsTestCore test;
  std::vector<TRefPtr<TStatisticsCollection>> collections;
  for (uint32_t agent = 1; agent <= kAgents; ++agent) {
    collections.push_back(test.MakeCollection(agent, 2, true, true));
  }
  for (uint32_t flush = 0; flush < 3; ++flush) {
    for (uint32_t agent = 1; agent <= kAgents; ++agent) {
      // Agent 5 skips the second flush: its neighbours' blocks close the gap.
      if (agent == 5 && flush == 1) continue;
      for (uint32_t k = 0; k < agent % 4 + 1; ++k) {
        collections[agent - 1]->StoreValue(kT0 + flush * 1000 + k * 60,
                                           static_cast<float>(k % 3 + 1));
      }
    }
    ASSERT_TRUE(test.Database().WriteOut(test.Folder().c_str()));
  }
  TPtrArray<IStatisticsDatabase::TRangeRequest> all;
  for (uint32_t agent = 1; agent <= kAgents; ++agent) all.Add({agent, 2, kT0, kT0 + 5000});
  int result = -1;
  const std::vector<TBlockSeen> together = Read(test, all, nullptr, &result);
  ASSERT_EQ(result, IStatisticsDatabase::kReadOk);
  std::vector<TBlockSeen> alone;
  for (uint32_t agent = 1; agent <= kAgents; ++agent) {
    TPtrArray<IStatisticsDatabase::TRangeRequest> one;
    one.Add({agent, 2, kT0, kT0 + 5000});
    for (TBlockSeen block : Read(test, one, nullptr, &result)) {
      block.requestIndex = static_cast<int>(agent - 1);
      alone.push_back(block);
    }
    ASSERT_EQ(result, IStatisticsDatabase::kReadOk);
  }
  EXPECT_EQ(together.size(), kAgents * 3 - 1);
  EXPECT_EQ(together, alone);
}

TEST(TStatisticsReadRangeTest, ACancelledRunReadsNothing) {
  TStatisticsTestCore test;
  WriteFixture(test);
  TPtrArray<IStatisticsDatabase::TRangeRequest> requests;
  requests.Add({7, 2, kT0, kT0 + 1000});
  IStatisticsDatabase::TRangeProgress progress;
  progress.run = MakeRef<TReportRun>("admin", 1);
  progress.run->Cancel();
  progress.total = 1;
  int result = -1;
  EXPECT_TRUE(Read(test, requests, &progress, &result).empty());
  EXPECT_EQ(result, IStatisticsDatabase::kReadOk);
  EXPECT_EQ(progress.done, 0);
}

TEST(TStatisticsReadRangeTest, SetsThePercentAfterEachRequest) {
  TStatisticsTestCore test;
  WriteFixture(test);
  TPtrArray<IStatisticsDatabase::TRangeRequest> requests;
  requests.Add({7, 2, kT0, kT0 + 1000});
  IStatisticsDatabase::TRangeProgress progress;
  progress.run = MakeRef<TReportRun>("admin", 1);
  progress.total = 7;
  progress.done = 2;
  int result = -1;
  EXPECT_EQ(Read(test, requests, &progress, &result).size(), 2u);
  EXPECT_EQ(progress.done, 3);
  EXPECT_EQ(progress.run->GetStatus(), 42u);
  requests.Add({9, 5, kT0, kT0 + 1000});
  Read(test, requests, &progress, &result);
  EXPECT_EQ(progress.done, 5);
  EXPECT_EQ(progress.run->GetStatus(), 71u);
}

TEST(TStatisticsReadRangeTest, AFileLockHeldThroughEveryTryGivesLocked) {
  TStatisticsTestCore test;
  WriteFixture(test);
  test.Database().SetFileLockTries(1, 1);
  TPtrArray<IStatisticsDatabase::TRangeRequest> requests;
  requests.Add({7, 2, kT0, kT0 + 1000});
  int result = -1;
  {
    THeldLock held(test.Database().FileLockForTest());
    EXPECT_TRUE(Read(test, requests, nullptr, &result).empty());
    EXPECT_EQ(result, IStatisticsDatabase::kReadLocked);
    // The list lock went back.
    EXPECT_TRUE(test.Database().GetCollection(7, 2));
  }
  EXPECT_EQ(Read(test, requests, nullptr, &result).size(), 2u);
  EXPECT_EQ(result, IStatisticsDatabase::kReadOk);
}

TEST(TStatisticsReadRangeTest, AMissingDataFileIsLoggedAndSkipped) {
  TStatisticsTestCore test;
  WriteFixture(test);
  TPtrArray<IStatisticsDatabase::TRangeRequest> requests;
  requests.Add({7, 2, kT0, kT0 + 1000});
  // A damaged second block of agent 7: the first still reads, the file is logged.
  {
    std::FILE* file = std::fopen((test.Folder() + "current.kvr").c_str(), "r+b");
    ASSERT_NE(file, nullptr);
    std::fseek(file, 17 + 16 + 25, SEEK_SET);
    std::fputc(0x11, file);
    std::fclose(file);
  }
  int result = -1;
  EXPECT_EQ(Read(test, requests, nullptr, &result).size(), 1u);
  EXPECT_EQ(result, IStatisticsDatabase::kReadOk);
  EXPECT_EQ(test.Model().CountMessage("Statistical database index file " + test.Folder() +
                                      "current.kvi is damaged. Report may miss data."),
            1);
}

TEST(TStatisticsReadRangeTest, ReloadAndRecreateRunsOnlyWithSomethingSwitchedOff) {
  TStatisticsTestCore test;
  WriteFixture(test);
  EXPECT_FALSE(test.Database().ReloadAndRecreate());
  EXPECT_FALSE(test.Database().IsRebuilding());
  EXPECT_EQ(test.Model().CountMessage("Compiling list of all collections"), 0);

  std::mutex mutex;
  std::vector<std::pair<std::string, bool>> logged;
  TStatisticsDatabase& database = test.Database();
  test.Core().DisableActions();
  test.Core().GetSystemLog().SetLogObserver([&](const TString& text, uint32_t) {
    std::lock_guard<std::mutex> hold(mutex);
    logged.emplace_back(text.Str(), database.IsRebuilding());
  });
  ASSERT_TRUE(database.ReloadAndRecreate());
  EXPECT_FALSE(database.IsRebuilding());
  const std::string data = test.Folder() + "current.kvr";
  const std::string index = test.Folder() + "current.kvi";
  const std::vector<std::pair<std::string, bool>> want = {
      {"Starting reloading and recreating statistical data, testing and actions are suspended "
       "during this operation, hold on!",
       true},
      {"Compiling list of all collections", true},
      {"Collection " + data + " is about to be recreated", true},
      {"Deleting index file " + index, true},
      {"Statistical database index file " + index + ", damaged or missing, recreating it", true},
      {"Successfully restructured " + data, true},
      {"Reload and recreation operation successful", true}};
  EXPECT_EQ(logged, want);
  // The rebuilt pair went to its dated names and still reads.
  ASSERT_EQ(database.GetArchivedDataFileNames().size(), 1u);
  TPtrArray<IStatisticsDatabase::TRangeRequest> requests;
  requests.Add({7, 2, kT0, kT0 + 1000});
  int result = -1;
  EXPECT_EQ(Read(test, requests, nullptr, &result).size(), 2u);
  test.Core().GetSystemLog().SetLogObserver({});
}

}  // namespace
}  // namespace ov
