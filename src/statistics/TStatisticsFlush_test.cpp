// The statistics thread and the flush's resource guards, on the manager's fake clock.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "statistics/CStatisticsThread.h"
#include "testing/TFailingFileSystem.h"
#include "testing/TFakeClock.h"
#include "testing/TFakeStatisticsContext.h"
#include "testing/TStatisticsTestCore.h"
#include "testing/TTempDir.h"

namespace ov {
namespace {

constexpr uint32_t kT0 = TStatisticsTestCore::kStart;
constexpr uint64_t kMiB = 1048576;

void SetFreeMiB(TStatisticsTestCore& test, double mib) {
  test.Database().SetFreeSpaceQuery([mib](uint64_t& bytes) {
    bytes = static_cast<uint64_t>(mib * kMiB);
    return true;
  });
}

int SamplesOnDisk(TStatisticsTestCore& test, uint32_t agentId, uint8_t type) {
  TPtrArray<IStatisticsDatabase::TRangeRequest> requests;
  requests.Add({agentId, type, kT0 - 100000, kT0 + 100000});
  int count = 0;
  EXPECT_EQ(test.Database().ReadRange(
                requests, [&](uint32_t, const TStatSample*, int n) { count += n; }),
            IStatisticsDatabase::kReadOk);
  return count;
}

// The statistics thread and its database on a fake context in a fresh root folder: what the
// thread needs of the program, without a manager.
class TFakeContextRoad {
 public:
  TFakeContextRoad() {
    m_context.SetRootFolder(m_root.Path() + "/");
    m_context.SetClock(m_clock);
    EXPECT_TRUE(m_context.LoadLanguage(std::string(OV_BINARY_DIR) + "/bin/resource.lng"));
    m_database.BuildParameterCatalogue();
    std::filesystem::create_directories(m_context.GetStatisticsFolder().Str());
    EXPECT_TRUE(m_database.Open(m_context.GetStatisticsFolder()));
    m_context.SetStatisticsDatabase(&m_database);
  }

  TFakeStatisticsContext& Context() { return m_context; }
  TFakeClock& Clock() { return m_clock; }
  std::string Folder() { return m_context.GetStatisticsFolder().Str(); }
  TRefPtr<TStatisticsCollection> MakeStatusCollection(uint32_t agentId) {
    return MakeCollectionOf(m_database, agentId, 2, true, true);
  }

 private:
  TTempDir m_root;
  TFakeClock m_clock{kT0};
  TFakeStatisticsContext m_context;
  TStatisticsDatabase m_database{m_context};
};

TEST(CStatisticsThreadTest, TheFirstFlushComes900SecondsAfterTheStart) {
  TFakeContextRoad test;
  CStatisticsThread thread(test.Context());
  thread.StartCounting();
  test.Clock().Advance(899);
  EXPECT_FALSE(thread.CheckOnce());
  test.Clock().Advance(1);
  EXPECT_TRUE(thread.CheckOnce());
  EXPECT_FALSE(thread.CheckOnce());
  // Forced right after a flush: the next check flushes again.
  thread.ForceFlush();
  EXPECT_TRUE(thread.CheckOnce());
  EXPECT_FALSE(thread.CheckOnce());
}

TEST(CStatisticsThreadTest, TheThreadFlushesWhileTheManagerRuns) {
  TFakeContextRoad test;
  test.MakeStatusCollection(5)->StoreValue(kT0, 1.0f);
  CStatisticsThread thread(test.Context());
  thread.SetPause(std::chrono::milliseconds(1));
  ASSERT_EQ(thread.Start(), 0);
  // The thread counts from its start; a forced flush comes at its next check.
  const std::string data = test.Folder() + "current.kvr";
  for (int i = 0; i < 2000 && !std::filesystem::exists(data); ++i) {
    thread.ForceFlush();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(std::filesystem::exists(data));
  // The manager's stop (its running flag cleared) ends the loop.
  test.Context().SetRunning(false);
  EXPECT_TRUE(thread.Join(std::chrono::milliseconds(10000)));
  EXPECT_TRUE(test.Context().GetLogLines().empty());
}

TEST(TStatisticsFlushTest, LowDiskSpaceMailsOnceAndKeepsTheRecords) {
  TStatisticsTestCore test;
  TRefPtr<TStatisticsCollection> status = test.MakeCollection(5, 2, true, true);
  status->StoreValue(kT0, 1.0f);
  const std::string alert =
      "OVT host machine has less than 4 mb free disk space.\nStatistical data save will be "
      "suspended until more disk space is available.\nRecord will be stored in memory until "
      "less than 10 mb free memory is available then records will be purged\n";
  const std::string folder = test.Folder();

  SetFreeMiB(test, 4.9);
  EXPECT_FALSE(test.Database().WriteOut(folder.c_str()));
  ASSERT_EQ(test.Mails().size(), 1u);
  EXPECT_NE(test.Mails()[0].find("| Orvanta - Low disk space alert | " + alert),
            std::string::npos);
  EXPECT_EQ(test.Model().CountMessage(alert), 1);
  EXPECT_FALSE(std::filesystem::exists(folder + "current.kvr"));
  EXPECT_EQ(SamplesOf(*status, true).size(), 1u);

  EXPECT_FALSE(test.Database().WriteOut(folder.c_str()));
  EXPECT_EQ(test.Mails().size(), 1u);
  EXPECT_EQ(test.Model().CountMessage(alert), 1);

  SetFreeMiB(test, 6);
  EXPECT_TRUE(test.Database().WriteOut(folder.c_str()));
  EXPECT_GT(std::filesystem::file_size(folder + "current.kvr"), 0u);
  EXPECT_TRUE(SamplesOf(*status, true).empty());

  // A new shortage mails again.
  SetFreeMiB(test, 4);
  EXPECT_FALSE(test.Database().WriteOut(folder.c_str()));
  EXPECT_EQ(test.Mails().size(), 2u);
}

TEST(TStatisticsFlushTest, LowMemoryDuringLowDiskSuspendsRecordStorage) {
  static const struct {
    double memory;
    bool known;
    bool suspended;
  } kCases[] = {{9.5, true, true}, {10.0, true, false}, {0, false, false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.memory);
    TStatisticsTestCore test;
    TRefPtr<TStatisticsCollection> series = test.MakeCollection(5, 2, true, true);
    SetFreeMiB(test, 4);
    test.Database().SetAvailableMemoryQuery([c](double& megabytes) {
      megabytes = c.memory;
      return c.known;
    });
    EXPECT_FALSE(test.Database().WriteOut(test.Folder().c_str()));
    EXPECT_EQ(test.Database().IsRecordStorageSuspended(), c.suspended);
    EXPECT_EQ(test.Model().CountMessage(
                  "OVT host machine has 9.50 mb free memory, suspending record storage"),
              c.suspended ? 1 : 0);
    if (!c.suspended) continue;
    // No five-minute samples reach the records while suspended.
    series->StoreValue(kT0, 1.0f);
    EXPECT_TRUE(SamplesOf(*series, true).empty());
    // Storage resumes at the first flush that finds room.
    SetFreeMiB(test, 5);
    EXPECT_TRUE(test.Database().WriteOut(test.Folder().c_str()));
    EXPECT_FALSE(test.Database().IsRecordStorageSuspended());
  }
}

// A guard's check that throws costs only its own figure, and the system log says which.
TEST(TStatisticsFlushTest, AGuardCheckThatThrowsIsLoggedAndTheFlushGoesOn) {
  static const struct {
    bool diskThrows;
    bool written;
    const char* message;
  } kCases[] = {
      {true, true, "Exception caught in the free disk space check: no figure"},
      {false, false, "Exception caught in the free memory check: no figure"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.message);
    TStatisticsTestCore test;
    if (c.diskThrows) {
      test.Database().SetFreeSpaceQuery(
          [](uint64_t&) -> bool { throw std::runtime_error("no figure"); });
    } else {
      SetFreeMiB(test, 4);
      test.Database().SetAvailableMemoryQuery(
          [](double&) -> bool { throw std::runtime_error("no figure"); });
    }
    EXPECT_EQ(test.Database().WriteOut(test.Folder().c_str()), c.written);
    EXPECT_EQ(test.Model().CountMessage(c.message), 1);
  }
}

TEST(TStatisticsFlushTest, TheRateCountsTheNewest200FlushesOnceTheySpanAnHour) {
  TStatisticsTestCore test;
  TStatisticsDatabase& database = test.Database();
  // The first flush is large; it drops out of the history with the 201st.
  database.RecordFlushRate(kT0, 1000000);
  for (int i = 1; i < 4; ++i) database.RecordFlushRate(kT0 + 900 * i, 100);
  EXPECT_EQ(database.GetBytesPerHour(), 0u);  // 2700 s
  database.RecordFlushRate(kT0 + 3600, 100);
  EXPECT_EQ(database.GetBytesPerHour(), 1000400u);
  for (int i = 5; i < 201; ++i) database.RecordFlushRate(kT0 + 900 * i, 100);
  // 200 flushes of 100 bytes over 199 × 900 s.
  EXPECT_EQ(database.GetBytesPerHour(), static_cast<uint32_t>(20000 / (199.0 * 900 / 3600)));
}

TEST(TStatisticsFlushTest, AFlushMakesReadOnlyFilesWritableAgain) {
  TStatisticsTestCore test;
  TRefPtr<TStatisticsCollection> series = test.MakeCollection(5, 2, true, true);
  series->StoreValue(kT0, 1.0f);
  const std::string folder = test.Folder();
  ASSERT_TRUE(test.Database().WriteOut(folder.c_str()));
  for (const char* name : {"current.kvr", "current.kvi"}) {
    ASSERT_EQ(::chmod((folder + name).c_str(), 0444), 0);
  }
  series->StoreValue(kT0 + 60, 2.0f);
  ASSERT_TRUE(test.Database().WriteOut(folder.c_str()));
  for (const char* name : {"current.kvr", "current.kvi"}) {
    SCOPED_TRACE(name);
    struct stat info {};
    ASSERT_EQ(::stat((folder + name).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0600, 0600u);
  }
  EXPECT_EQ(SamplesOnDisk(test, 5, 2), 2);
}

TEST(TStatisticsFlushTest, TheManagersStopFlushesWhatTheThreadLeft) {
  TStatisticsTestCore test;
  test.MakeCollection(5, 2, true, true)->StoreValue(kT0, 1.0f);
  const std::string data = test.Folder() + "current.kvr";
  test.Model().DestroyCore();
  ASSERT_TRUE(std::filesystem::exists(data));
  EXPECT_EQ(std::filesystem::file_size(data), 17u + 8u);
}

// A rebuild starts the current pair afresh: what was stored but not yet flushed goes into the
// new pair, as in a rotation, and a database opened on the folder afterwards reads it all.
TEST(TStatisticsFlushTest, ARebuildKeepsTheSamplesNotYetFlushed) {
  TStatisticsTestCore test;
  TRefPtr<TStatisticsCollection> series = test.MakeCollection(7, 2, true, true);
  series->StoreValue(kT0, 1.0f);
  ASSERT_TRUE(test.Database().Flush(test.Core().GetStatisticsFolder()));
  series->StoreValue(kT0 + 60, 2.0f);
  ASSERT_EQ(SamplesOf(*series, true).size(), 1u);

  test.Core().DisableTesting();
  ASSERT_TRUE(test.Database().ReloadAndRecreate());
  EXPECT_EQ(test.Model().CountMessage("Reload and recreation operation successful"), 1);
  // Written with the new pair at once.
  EXPECT_TRUE(SamplesOf(*series, true).empty());
  EXPECT_EQ(SamplesOnDisk(test, 7, 2), 2);
  ASSERT_TRUE(test.Database().Flush(test.Core().GetStatisticsFolder()));
  EXPECT_EQ(SamplesOnDisk(test, 7, 2), 2);

  TFakeStatisticsContext context;
  context.SetRootFolder(std::filesystem::path(test.Folder()).parent_path().parent_path().string() +
                        "/");
  TFakeClock clock{kT0 + 120};
  context.SetClock(clock);
  TStatisticsDatabase reopened(context);
  ASSERT_TRUE(reopened.Open(TString(test.Folder())));
  TPtrArray<IStatisticsDatabase::TRangeRequest> requests;
  requests.Add({7, 2, kT0 - 100, kT0 + 1000});
  std::vector<float> values;
  EXPECT_EQ(reopened.ReadRange(requests,
                               [&](uint32_t, const TStatSample* samples, int n) {
                                 for (int i = 0; i < n; ++i) values.push_back(samples[i].value);
                               }),
            IStatisticsDatabase::kReadOk);
  EXPECT_EQ(values, (std::vector<float>{1.0f, 2.0f}));
}

// Agents store their first values (each adds its collection) while flushes run: every flush
// walks a list that does not change under it, and every sample reaches the files. (The
// thread sanitizer pass catches a walk without the list lock.)
TEST(TStatisticsFlushTest, CollectionsAddedDuringFlushesAreWrittenWhole) {
  constexpr int kAgents = 200;
  TStatisticsTestCore test;
  const TString folder = test.Core().GetStatisticsFolder();
  std::atomic<bool> done{false};
  std::thread agents([&] {
    for (int i = 0; i < kAgents; ++i) {
      TRefPtr<TStatisticsCollection> series = test.MakeCollection(1000 + i, 2, true, true);
      if (series) series->StoreValue(kT0, 1.0f);
    }
    done.store(true);
  });
  while (!done.load()) EXPECT_TRUE(test.Database().Flush(folder));
  agents.join();
  ASSERT_TRUE(test.Database().Flush(folder));
  for (int i = 0; i < kAgents; ++i) {
    SCOPED_TRACE(1000 + i);
    EXPECT_EQ(SamplesOnDisk(test, 1000 + i, 2), 1);
  }
}

// A write refused at each point of a flush of 19 collections (19 blocks and the index): the
// thread lives on, the next flush writes the kept records, and a rebuild finds every block.
TEST(TStatisticsFlushTest, AFailedWriteAtEachPointKeepsTheRecordsForTheNextFlush) {
  constexpr int kCollections = 19;
  for (int point = 1; point <= kCollections + 1; ++point) {
    SCOPED_TRACE(point);
    TFailingFileSystem fileSystem;
    TStatisticsTestCore test(&fileSystem);
    std::vector<TRefPtr<TStatisticsCollection>> series;
    for (int i = 0; i < kCollections; ++i) {
      series.push_back(test.MakeCollection(100 + i, 2, true, true));
      series.back()->StoreValue(kT0, 1.0f);
    }
    CStatisticsThread thread(test.Core().GetStatisticsContext());
    thread.StartCounting();
    test.Clock().Advance(900);
    ASSERT_TRUE(thread.CheckOnce());
    for (auto& s : series) s->StoreValue(kT0 + 60, 2.0f);

    fileSystem.ResetCounts();
    fileSystem.failWrite = point;
    test.Clock().Advance(900);
    ASSERT_TRUE(thread.CheckOnce());
    EXPECT_EQ(test.Model().CountMessage("Unhandled error in Statistics thread"), 1);
    for (auto& s : series) EXPECT_EQ(SamplesOf(*s, true).size(), 1u);

    fileSystem.failWrite = 0;
    test.Clock().Advance(900);
    ASSERT_TRUE(thread.CheckOnce());
    EXPECT_EQ(test.Model().CountMessage("Unhandled error in Statistics thread"), 1);
    for (auto& s : series) EXPECT_TRUE(SamplesOf(*s, true).empty());
    for (int i = 0; i < kCollections; ++i) EXPECT_EQ(SamplesOnDisk(test, 100 + i, 2), 2);

    test.Core().DisableTesting();
    ASSERT_TRUE(test.Database().ReloadAndRecreate());
    for (int i = 0; i < kCollections; ++i) EXPECT_EQ(SamplesOnDisk(test, 100 + i, 2), 2);
  }
}

}  // namespace
}  // namespace ov
