#include "statistics/TStatisticsCollection.h"

#include <gtest/gtest.h>

#include <vector>

#include "testing/TStatisticsTestCore.h"

namespace ov {
namespace {

constexpr float kNo = TStatSample::kNoValue;
constexpr uint32_t kT0 = TStatisticsTestCore::kStart;

std::vector<TSample> History(const TStatisticsCollection& collection) {
  return SamplesOf(collection, false);
}
std::vector<TSample> Pending(const TStatisticsCollection& collection) {
  return SamplesOf(collection, true);
}

TEST(TStatisticsCollectionTest, AveragesAndMergesAsTheTableSays) {
  static const struct {
    const char* name;
    bool passThrough;
    bool storage;
    std::vector<TSample> values;
    std::vector<TSample> history;
    std::vector<TSample> pending;
  } kCases[] = {
      {"nearly equal minutes merge by the resolution", false, true,
       {{kT0, 5.0f}, {kT0 + 60, 5.05f}, {kT0 + 120, 5.08f}, {kT0 + 180, 5.0f}},
       {{kT0, 5.0f}, {kT0 + 120, 5.05f}},
       {}},
      {"a change of the resolution starts a new sample", false, false,
       {{kT0, 5.0f}, {kT0 + 60, 5.1f}, {kT0 + 120, 5.0f}},
       {{kT0, 5.0f}, {kT0 + 60, 5.1f}},
       {}},
      {"pass-through: every value unaveraged, the storage marker too", true, true,
       {{kT0, 1.0f}, {kT0 + 10, 3.0f}, {kT0 + 20, -20000.0f}, {kT0 + 30, 1.0f}},
       {{kT0, 1.0f}, {kT0 + 10, 3.0f}, {kT0 + 20, -20000.0f}, {kT0 + 30, 1.0f}},
       {{kT0, 1.0f}, {kT0 + 10, 3.0f}, {kT0 + 20, -20000.0f}, {kT0 + 30, 1.0f}}},
      {"pass-through: a run of equal values costs two samples", true, true,
       {{kT0, 1.0f}, {kT0 + 10, 1.0f}, {kT0 + 20, 1.0f}, {kT0 + 30, 1.0f}},
       {{kT0, 1.0f}, {kT0 + 30, 1.0f}},
       {{kT0, 1.0f}, {kT0 + 30, 1.0f}}},
      {"pass-through without storage fills the history only", true, false,
       {{kT0, 1.0f}, {kT0 + 10, 3.0f}},
       {{kT0, 1.0f}, {kT0 + 10, 3.0f}},
       {}},
      {"a gap closes the minute and passes through", false, true,
       {{kT0, 1.0f}, {kT0 + 10, 2.0f}, {kT0 + 20, 6.0f}, {kT0 + 30, kNo}},
       {{kT0, 3.0f}, {kT0 + 30, kNo}},
       {{kT0, 3.0f}, {kT0 + 30, kNo}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TStatisticsTestCore test;
    TRefPtr<TStatisticsCollection> collection = test.MakeCollection(7, 5, c.storage, c.passThrough);
    ASSERT_TRUE(collection);
    for (const TSample& value : c.values) {
      test.Clock().Set(value.time);
      collection->StoreValue(value.time, value.value);
    }
    ExpectSamples(History(*collection), c.history);
    ExpectSamples(Pending(*collection), c.pending);
  }
}

TEST(TStatisticsCollectionTest, PendingRecordsGetFiveMinuteAveragesOrTheKeepAlive) {
  // Values 1, 2, 3 ... one minute apart (the k-th at kT0 + 60 k); the collection was made at
  // kT0. While record storage is suspended only the newest history sample reaches the
  // records, each time more than 600 s have passed since the last one.
  static const struct {
    const char* name;
    bool suspended;
    std::vector<TSample> pending;
  } kCases[] = {
      {"storing", false, {{kT0 + 60, 3.0f}, {kT0 + 360, 8.0f}, {kT0 + 660, 13.0f},
                          {kT0 + 960, 18.0f}}},
      {"record storage suspended", true, {{kT0 + 600, 10.0f}, {kT0 + 1260, 21.0f}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TStatisticsTestCore test;
    TRefPtr<TStatisticsCollection> collection = test.MakeCollection(7, 5, true);
    test.Database().SetRecordStorageSuspended(c.suspended);
    for (uint32_t k = 1; k <= 25; ++k) {
      test.Clock().Set(kT0 + 60 * k);
      collection->StoreValue(kT0 + 60 * k, static_cast<float>(k));
    }
    ExpectSamples(Pending(*collection), c.pending);
    EXPECT_EQ(History(*collection).size(), 24u);
  }
}

TEST(TStatisticsCollectionTest, TheHistoryKeepsOneDay) {
  // Minutes alternate between 1 and 2, so every average is a sample of its own. A value and a
  // gap marker in one minute append two samples in one store, of which one store removes one.
  TStatisticsTestCore test;
  TRefPtr<TStatisticsCollection> collection = test.MakeCollection(7, 5, false);
  uint32_t t = kT0;
  int minute = 0;
  auto nextMinute = [&] {
    collection->StoreValue(t, static_cast<float>(1 + minute % 2));
    t += 60;
    ++minute;
  };
  // A value, then a marker in its minute: the average and the marker arrive together.
  auto valueAndGap = [&] {
    nextMinute();
    collection->StoreValue(t - 30, kNo);
    // The value after the marker only opens the next minute.
    nextMinute();
  };
  static const struct {
    const char* step;
    int minutes;
    bool withGap;
    size_t size;
  } kSteps[] = {
      {"a day and more of single minutes", 1500, false, 1439},
      {"two samples at 1439 leave 1440", 0, true, 1440},
      {"two samples at 1440 leave 1441", 0, true, 1441},
      {"two samples at 1441 still leave 1441", 0, true, 1441},
      {"one sample at 1441 leaves 1441", 2, false, 1441},
  };
  for (const auto& s : kSteps) {
    SCOPED_TRACE(s.step);
    for (int i = 0; i < s.minutes; ++i) nextMinute();
    if (s.withGap) valueAndGap();
    const std::vector<TSample> history = History(*collection);
    EXPECT_EQ(history.size(), s.size);
    // The newest sample stays; the oldest go.
    ASSERT_FALSE(history.empty());
    EXPECT_LT(history.back().time, t);
    EXPECT_GE(history.back().time, t - 180);
  }
}

TEST(TStatisticsCollectionTest, NothingIsStoredWhileStatisticsAreDisabled) {
  TStatisticsTestCore test;
  TRefPtr<TStatisticsCollection> collection = test.MakeCollection(7, 2, true, true);
  test.Core().DisableStatistics();
  collection->StoreValue(kT0, 1.0f);
  collection->StoreValue(kT0 + 60, 3.0f);
  EXPECT_TRUE(History(*collection).empty());
  EXPECT_TRUE(Pending(*collection).empty());
  EXPECT_EQ(collection->GetNewestTime(), 0);
  test.Core().EnableStatistics();
  collection->StoreValue(kT0 + 120, 1.0f);
  ExpectSamples(History(*collection), {{kT0 + 120, 1.0f}});
}

TEST(TStatisticsCollectionTest, NewestTimeOfHistoryPendingRecordsAndIndex) {
  static const struct {
    const char* name;
    bool passThrough;
    bool storage;
    std::vector<TSample> values;
    uint32_t lastWritten;
    int64_t newest;
  } kCases[] = {
      {"empty", false, true, {}, 0, 0},
      {"a value still in the averagers", false, true, {{kT0, 2.0f}}, 0, 0},
      {"history", false, false, {{kT0, 2.0f}, {kT0 + 60, 3.0f}, {kT0 + 120, 4.0f}}, 0, kT0 + 60},
      {"pending records", true, true, {{kT0, 2.0f}, {kT0 + 5, 3.0f}}, 0, kT0 + 5},
      {"the index's last written time", false, true, {{kT0, 2.0f}, {kT0 + 60, 3.0f}},
       kT0 + 9000, kT0 + 9000},
      {"written before the history", true, false, {{kT0, 2.0f}}, kT0 - 100, kT0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TStatisticsTestCore test;
    TRefPtr<TStatisticsCollection> collection = test.MakeCollection(7, 2, c.storage, c.passThrough);
    collection->SetLastWrittenTime(c.lastWritten);
    for (const TSample& value : c.values) collection->StoreValue(value.time, value.value);
    EXPECT_EQ(collection->GetNewestTime(), c.newest);
  }
}

TEST(TStatisticsCollectionTest, StartsWithItsDefaults) {
  TStatisticsTestCore test;
  test.Clock().Set(kT0 + 42);
  TRefPtr<TStatisticsCollection> collection(new TStatisticsCollection(&test.Database(), 6, 99));
  EXPECT_EQ(collection->GetType(), 6);
  EXPECT_EQ(collection->GetAgentId(), 99u);
  EXPECT_FLOAT_EQ(collection->GetResolution(), 0.1f);
  EXPECT_FALSE(collection->IsStorageEnabled());
  EXPECT_FALSE(collection->IsPassThrough());
  EXPECT_EQ(collection->GetLastStoredTime(), kT0 + 42);
  EXPECT_EQ(collection->GetLastWrittenTime(), 0u);
  TStatisticsCollection::TSizes sizes;
  ASSERT_TRUE(collection->GetSizes(sizes, 0));
  EXPECT_EQ(sizes.history + sizes.pending + sizes.blocks, 0);
}

TEST(TStatisticsCollectionTest, ParameterBindingSetsResolutionAndStorage) {
  TStatisticsTestCore test;
  TRefPtr<TStatisticsCollection> collection = test.MakeCollection(7, 4, false);
  TStatisticsParameter parameter(*test.Database().FindParameterType(4));
  parameter.SetFlags(TStatisticsParameter::kStored);
  parameter.SetCollection(collection.Get());
  EXPECT_FLOAT_EQ(collection->GetResolution(), 0.001f);
  EXPECT_FALSE(collection->IsStorageEnabled());
  parameter.ApplyStorageFlag();
  EXPECT_TRUE(collection->IsStorageEnabled());
  parameter.SetFlags(0);
  parameter.ApplyStorageFlag();
  EXPECT_FALSE(collection->IsStorageEnabled());
  // The record manager's, the test's and the parameter's.
  EXPECT_EQ(collection->GetRefCount(), 3);
  parameter.SetCollection(nullptr);
  EXPECT_EQ(collection->GetRefCount(), 2);
}

TEST(TStatisticsCollectionTest, CopyTakesEverythingButTheHistory) {
  TStatisticsTestCore test;
  TRefPtr<TStatisticsCollection> original = test.MakeCollection(7, 2, true, true);
  original->SetScale(0.5f);
  original->StoreValue(kT0, 1.0f);
  original->StoreValue(kT0 + 10, 3.0f);
  original->AddBlockOffset(17);
  original->SetLastWrittenTime(kT0 - 5);
  TRefPtr<TStatisticsCollection> copy(new TStatisticsCollection(&test.Database()));
  copy->CopyFrom(*original);
  EXPECT_EQ(copy->GetType(), 2);
  EXPECT_EQ(copy->GetAgentId(), 7u);
  EXPECT_FLOAT_EQ(copy->GetResolution(), 0.5f);
  EXPECT_TRUE(copy->IsPassThrough());
  EXPECT_TRUE(copy->IsStorageEnabled());
  EXPECT_EQ(copy->GetLastWrittenTime(), kT0 - 5);
  ExpectSamples(Pending(*copy), {{kT0, 1.0f}, {kT0 + 10, 3.0f}});
  EXPECT_TRUE(History(*copy).empty());
  TPtrArray<uint32_t> offsets;
  ASSERT_TRUE(copy->CopyBlockOffsets(offsets, 0));
  ASSERT_EQ(offsets.GetCount(), 1);
  EXPECT_EQ(offsets[0], 17u);

  copy->ClearPending();
  EXPECT_TRUE(Pending(*copy).empty());
  TPtrArray<uint32_t> kept;
  ASSERT_TRUE(copy->CopyBlockOffsets(kept, 0));
  EXPECT_EQ(kept.GetCount(), 1);
  copy->ClearPendingAndBlocks();
  TStatisticsCollection::TSizes sizes;
  ASSERT_TRUE(copy->GetSizes(sizes, 0));
  EXPECT_EQ(sizes.blocks, 0);
  EXPECT_EQ(Pending(*original).size(), 2u);  // the original keeps its own
}

}  // namespace
}  // namespace ov
