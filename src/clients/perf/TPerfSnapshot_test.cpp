#include "clients/perf/TPerfSnapshot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clients/perf/PerfBlockCounts.h"
#include "clients/perf/PerfInstanceNames.h"
#include "clients/perf/PerfListInstances.h"
#include "clients/perf/TPerfObjectList.h"
#include "testing/PerfTestBlocks.h"

namespace ov {
namespace {

using namespace perf_test;

std::vector<std::string> UniqueNames(TPerfObject& object, const TPerfObjectList* parents) {
  std::vector<std::string> names;
  TUniqueInstanceNames unique;
  for (TRefPtr<TPerfInstance> instance = object.GetFirstInstance(); instance != nullptr;
       instance = object.GetNextInstance()) {
    TString name;
    EXPECT_TRUE(instance->GetName(name, 1024, parents));
    names.push_back(unique.Give(name).Str());
  }
  return names;
}

TEST(TPerfSnapshotTest, RepeatedNamesGetSuffixesCountedWithCase) {
  TSourceAndHost fixture;
  TPerfSnapshot snapshot;
  ASSERT_TRUE(snapshot.Take("Process", fixture.host.Get(), "server"));
  TPerfObjectList objects(snapshot);
  TRefPtr<TPerfObject> process = objects.GetObjectByName("process");
  ASSERT_NE(process, nullptr);
  EXPECT_EQ(UniqueNames(*process, nullptr),
            (std::vector<std::string>{"svchost", "svchost#1", "SVCHOST", "init"}));

  static const struct {
    const char* name;
    int64_t id;  // 0: not found
  } kCases[] = {{"svchost", 11}, {"svchost#1", 12}, {"SVCHOST#1", 12}, {"SVCHOST", 11},
                {"svchost#2", 0}, {"init", 1},      {"", 0}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TRefPtr<TPerfInstance> found = process->FindInstance(c.name);
    if (c.id == 0) {
      EXPECT_EQ(found, nullptr);
      continue;
    }
    ASSERT_NE(found, nullptr);
    int64_t id = 0;
    ASSERT_TRUE(found->GetCounterByName("ID Process")->GetInteger(id));
    EXPECT_EQ(id, c.id);
  }
}

TEST(TPerfSnapshotTest, ParentNamesAndCountedLists) {
  TSourceAndHost fixture;
  TPerfSnapshot snapshot;
  ASSERT_TRUE(snapshot.Take("Global", fixture.host.Get(), "server"));
  TPerfObjectList objects(snapshot);
  TRefPtr<TPerfObject> thread = objects.GetObjectByName("Thread");
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(UniqueNames(*thread, &objects),
            (std::vector<std::string>{"svchost/0", "init/0", "1"}));
  EXPECT_EQ(UniqueNames(*thread, nullptr), (std::vector<std::string>{"0", "0#1", "1"}));
  EXPECT_NE(thread->FindInstance("init/0", &objects), nullptr);

  // A list that already holds svchost counts it.
  TPtrArray<TString> names;
  names.Add(TString("svchost"));
  ASSERT_TRUE(PerfListInstances("Process", names, fixture.host.Get(), "server"));
  ASSERT_EQ(names.GetCount(), 5);
  EXPECT_EQ(names.GetAt(1), TString("svchost#1"));
  EXPECT_EQ(names.GetAt(2), TString("svchost#2"));
  EXPECT_EQ(names.GetAt(3), TString("SVCHOST"));
  EXPECT_EQ(CountInstanceName(names, "svchost"), 3);
  EXPECT_EQ(CountInstanceName(names, "SVCHOST"), 1);
}

TEST(TPerfSnapshotTest, ObjectsWithoutInstancesAndWithNone) {
  TSourceAndHost fixture;
  TPerfSnapshot snapshot;
  ASSERT_TRUE(snapshot.Take("Global", fixture.host.Get(), "server"));
  TPerfObjectList objects(snapshot);
  TRefPtr<TPerfObject> memory = objects.GetObjectByName("Memory");
  ASSERT_NE(memory, nullptr);
  EXPECT_FALSE(memory->HasInstances());
  TRefPtr<TPerfInstance> block = memory->GetFirstInstance();
  ASSERT_NE(block, nullptr);
  TString name("x");
  EXPECT_FALSE(block->GetName(name, 1024));
  EXPECT_EQ(name, TString(""));
  EXPECT_EQ(memory->GetNextInstance(), nullptr);
  TRefPtr<TPerfCounter> big = memory->GetSingleCounter("big");
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(big->GetName(), TString("Big"));
  EXPECT_EQ(memory->GetSingleCounter("ID Process"), nullptr);
  TPtrArray<TRefPtr<TPerfCounter>> counters;
  memory->CollectCounters(counters);
  EXPECT_EQ(counters.GetCount(), 3);

  TRefPtr<TPerfObject> empty = objects.GetObjectByName("Empty");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->GetNumInstances(), 0);
  EXPECT_EQ(empty->GetFirstInstance(), nullptr);
  TRefPtr<TPerfObject> process = objects.GetObjectByName("Process");
  EXPECT_EQ(process->GetSingleCounter("ID Process"), nullptr);

  TString objectName;
  EXPECT_TRUE(memory->GetName(objectName, 256));
  EXPECT_EQ(objectName, TString("Memory"));
  EXPECT_TRUE(memory->GetName(objectName, 4));
  EXPECT_EQ(objectName, TString("Mem"));
}

TEST(TPerfSnapshotTest, CounterReadersBySizeAndType) {
  TSourceAndHost fixture;
  TPerfSnapshot snapshot;
  ASSERT_TRUE(snapshot.Take("Global", fixture.host.Get(), "server"));
  TPerfObjectList objects(snapshot);
  TRefPtr<TPerfObject> memory = objects.GetObjectByName("Memory");
  TRefPtr<TPerfObject> process = objects.GetObjectByName("Process");

  // 8 bytes with a high half: the whole 64-bit value in every reader that takes 8 bytes.
  TRefPtr<TPerfCounter> large = memory->GetSingleCounter("Available Bytes");
  uint64_t largeValue = 0;
  double asDouble = 0;
  int64_t asInteger = 0;
  ASSERT_TRUE(large->GetLargeValue(largeValue));
  EXPECT_EQ(largeValue, 0x0000000500000001ull);
  ASSERT_TRUE(large->GetValue(asDouble));
  EXPECT_EQ(asDouble, static_cast<double>(0x0000000500000001ull));
  ASSERT_TRUE(large->GetDouble(asDouble));
  ASSERT_TRUE(large->GetInteger(asInteger));
  EXPECT_EQ(asInteger, 0x0000000500000001ll);

  // 4 bytes above 2^31 are positive; no large value of 4 bytes.
  TRefPtr<TPerfCounter> big = memory->GetSingleCounter("Big");
  ASSERT_TRUE(big->GetInteger(asInteger));
  EXPECT_EQ(asInteger, 0xF0000000ll);
  ASSERT_TRUE(big->GetValue(asDouble));
  EXPECT_EQ(asDouble, 4026531840.0);
  EXPECT_FALSE(big->GetLargeValue(largeValue));

  // 2 bytes are zero-extended.
  TRefPtr<TPerfInstance> first = process->GetFirstInstance();
  ASSERT_TRUE(first->GetCounterByName("Small")->GetInteger(asInteger));
  EXPECT_EQ(asInteger, 0xFFFF);

  // A text counter gives no value to GetValue; the type 0xB00 is not 0x800 itself, so the
  // raw readers still read it.
  TRefPtr<TPerfCounter> text = first->GetCounterByName("Text");
  EXPECT_FALSE(text->GetValue(asDouble));
  EXPECT_FALSE(text->GetLargeValue(largeValue));
  EXPECT_TRUE(text->GetInteger(asInteger));
  TPerfCounter pureText("t", 0x800, {1, 0, 0, 0});
  EXPECT_FALSE(pureText.GetDouble(asDouble));
  EXPECT_FALSE(pureText.GetInteger(asInteger));
  TPerfCounter odd("t", 0x10000, {1, 2, 3});
  EXPECT_FALSE(odd.GetInteger(asInteger));

  // The counter after a found one; none after the last.
  ASSERT_NE(first->GetCounterByName("Working Set"), nullptr);
  EXPECT_EQ(first->GetNextCounter()->GetName(), TString("Text"));
  ASSERT_NE(first->GetCounterByName("Small"), nullptr);
  EXPECT_EQ(first->GetNextCounter(), nullptr);
  EXPECT_EQ(first->GetCounterByName("Nothing"), nullptr);
}

TEST(TPerfSnapshotTest, ItemNamesAreConvertedWholeOrByWord) {
  TSourceAndHost fixture;
  static const struct {
    const char* names;
    const char* items;
  } kCases[] = {{"Network Interface", "12 "}, {"Global", "Global "},
                {"Process Memory", "2 8 "},     {"Process Costly", "2 Costly "},
                {"processor", "28 "},           {"", ""}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.names);
    TString items;
    ASSERT_TRUE(TPerfSnapshot::ConvertItemNames(c.names, *fixture.host, items));
    EXPECT_EQ(items, TString(c.items));
  }
  TPerfSnapshot snapshot;
  ASSERT_TRUE(snapshot.Take("Network Interface", fixture.host.Get(), "server"));
  EXPECT_EQ(fixture.source->GetLastItems(), "12 ");
  ASSERT_TRUE(snapshot.Take("Global", fixture.host.Get(), "server"));
  EXPECT_EQ(fixture.source->GetLastItems(), "Global ");
  TString items;
  ASSERT_TRUE(TPerfSnapshot::ConvertItemNames(TString(std::string(600, 'x')), *fixture.host, items));
  EXPECT_EQ(items.GetLength(), 255);
}

TEST(TPerfSnapshotTest, TheBufferGrowsOnMoreDataAndGivesUp) {
  static const struct {
    int moreData;
    bool reportSize;
    bool taken;
    int tries;
  } kCases[] = {{0, true, true, 2},  {3, true, true, 4},    {3, false, true, 4},
                {15, true, true, 16}, {16, true, false, 16}, {40, false, false, 16}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.moreData);
    TSourceAndHost fixture;
    fixture.source->SetMoreDataAnswers(c.moreData, c.reportSize);
    TPerfSnapshot snapshot;
    EXPECT_EQ(snapshot.Take("Process", fixture.host.Get(), "server"), c.taken);
    EXPECT_EQ(snapshot.GetTries(), c.tries);
    EXPECT_EQ(snapshot.HasBlock(), c.taken);
  }
}

TEST(TPerfSnapshotTest, RefusedQueriesAndBlocksThatAreNotOnes) {
  TSourceAndHost fixture;
  TPerfSnapshot snapshot;
  EXPECT_FALSE(snapshot.Take("Process", nullptr, "server"));
  fixture.source->SetQueryResult(5);
  EXPECT_FALSE(snapshot.Take("Process", fixture.host.Get(), "server"));
  fixture.source->SetQueryResult(0);
  std::vector<uint8_t> block = ProcessBlock();
  block[0] = 'Q';
  EXPECT_FALSE(snapshot.Adopt(block, fixture.host.Get()));
  block = ProcessBlock();
  platform::StoreU32(block.data() + platform::perf_block::kHeaderLength, 10);
  EXPECT_FALSE(snapshot.Adopt(block, fixture.host.Get()));
  block = ProcessBlock();
  block.pop_back();
  EXPECT_FALSE(snapshot.Adopt(block, fixture.host.Get()));
  EXPECT_FALSE(snapshot.Adopt({}, fixture.host.Get()));
  EXPECT_TRUE(snapshot.Adopt(ProcessBlock(), fixture.host.Get()));
}

// Every prefix, every bit flipped, and lengths that overlap their neighbours: refused or
// walked within the block (the sanitizers watch every read).
TEST(TPerfSnapshotTest, DamagedBlocksAreRefusedOrWalkedSafely) {
  TSourceAndHost fixture;
  const std::vector<uint8_t> good = ProcessBlock();
  TPerfSnapshot snapshot;
  ASSERT_TRUE(snapshot.Adopt(good, fixture.host.Get()));
  const TPerfBlockCounts whole = CountPerfBlock(snapshot);
  EXPECT_EQ(whole.objects, 4u);
  EXPECT_EQ(whole.instances, 4u + 1 + 3);
  for (std::size_t length = 0; length < good.size(); ++length) {
    std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length));
    EXPECT_FALSE(snapshot.Adopt(cut, fixture.host.Get())) << length;
    // Told the cut length, the walk must stay inside it.
    if (length >= platform::perf_block::kSize) {
      platform::StoreU32(cut.data() + platform::perf_block::kTotalByteLength,
                         static_cast<uint32_t>(length));
      if (snapshot.Adopt(cut, fixture.host.Get())) CountPerfBlock(snapshot);
    }
  }
  for (std::size_t bit = 0; bit < good.size() * 8; ++bit) {
    std::vector<uint8_t> flipped = good;
    flipped[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
    if (snapshot.Adopt(flipped, fixture.host.Get())) CountPerfBlock(snapshot);
  }
  // Lengths and offsets set to values that reach past their parent or wrap.
  static const uint32_t kValues[] = {0, 1, 3, 4, 23, 24, 39, 40, 63, 64, 0x7FFFFFFF,
                                     0x80000000u, 0xFFFFFFF0u, 0xFFFFFFFFu};
  for (std::size_t at = 0; at + 4 <= good.size(); at += 4) {
    for (uint32_t value : kValues) {
      std::vector<uint8_t> changed = good;
      platform::StoreU32(changed.data() + at, value);
      if (snapshot.Adopt(changed, fixture.host.Get())) CountPerfBlock(snapshot);
    }
  }
}

TEST(TPerfSnapshotTest, AZeroLengthEndsTheWalk) {
  TSourceAndHost fixture;
  std::vector<uint8_t> block = ProcessBlock();
  const std::size_t first = platform::LoadU32(block.data() + platform::perf_block::kHeaderLength);
  const uint32_t firstLength = platform::LoadU32(block.data() + first);
  platform::StoreU32(block.data() + first + firstLength, 0);  // the second object's length
  TPerfSnapshot snapshot;
  ASSERT_TRUE(snapshot.Adopt(block, fixture.host.Get()));
  EXPECT_EQ(CountPerfBlock(snapshot).objects, 1u);
}

}  // namespace
}  // namespace ov
