// Collections shared between threads: test threads store while a page copies histories and
// the command interface asks for the size report.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "testing/TStatisticsTestCore.h"

namespace ov {
namespace {

TEST(StatisticsThreadsTest, EightStoringThreadsAndAReader) {
  constexpr int kThreads = 8;
  constexpr int kCollections = 16;
  constexpr int kStoresPerThread = 2000;
  TStatisticsTestCore test;
  std::vector<TRefPtr<TStatisticsCollection>> collections;
  for (int i = 0; i < kCollections; ++i) {
    // Half unaveraged status series, half averaged value series; all stored.
    const bool status = i % 2 == 0;
    collections.push_back(
        test.MakeCollection(100 + i / 2, status ? 2 : 5, /*storage=*/true, status));
    ASSERT_TRUE(collections.back());
  }

  std::atomic<int> running{kThreads};
  std::atomic<int> reads{0};
  std::thread reader([&] {
    do {
      for (const TRefPtr<TStatisticsCollection>& collection : collections) {
        TPtrArray<TStatSample> history;
        EXPECT_TRUE(collection->CopySamples(history, TStatisticsCollection::kLockTimeoutMs));
        EXPECT_LE(history.GetCount(), TStatisticsCollection::kHistoryLength + 1);
        collection->GetNewestTime();
      }
      TString report;
      EXPECT_TRUE(test.Database().GetSizeReport(report));
      reads.fetch_add(1);
    } while (running.load() > 0);
  });
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([&, t] {
      for (int k = 0; k < kStoresPerThread; ++k) {
        // Every value differs from every other by at least 1, so no two samples merge.
        const float value = static_cast<float>(t * 100000 + k);
        collections[(t + k) % kCollections]->StoreValue(TStatisticsTestCore::kStart + k, value);
      }
      running.fetch_sub(1);
    });
  }
  for (std::thread& writer : writers) writer.join();
  reader.join();
  EXPECT_GT(reads.load(), 0);

  // Each store into an unaveraged series reached its records: none was lost.
  int statusStores = 0;
  int statusPending = 0;
  for (int i = 0; i < kCollections; i += 2) {
    for (int t = 0; t < kThreads; ++t) {
      for (int k = 0; k < kStoresPerThread; ++k) statusStores += (t + k) % kCollections == i;
    }
    TStatisticsCollection::TSizes sizes;
    ASSERT_TRUE(collections[i]->GetSizes(sizes, 0));
    statusPending += sizes.pending;
  }
  EXPECT_EQ(statusPending, statusStores);
  TString report;
  ASSERT_TRUE(test.Database().GetSizeReport(report));
  EXPECT_NE(report.Find("Total size"), -1);
}

}  // namespace
}  // namespace ov
