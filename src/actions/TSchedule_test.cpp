#include "actions/TSchedule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "foundation/TDataFile.h"
#include "foundation/TIdCounter.h"
#include "testing/CalendarTestBase.h"
#include "testing/TBlockFile.h"
#include "testing/TestDataFile.h"
#include "testing/TestFiles.h"

namespace ov {
namespace {

class TScheduleTest : public TCalendarTestBase {
 protected:
  static TRefPtr<TScheduleBlock> Block(std::uint32_t id, std::int32_t length) {
    TRefPtr<TScheduleBlock> block = MakeRef<TScheduleBlock>();
    block->SetId(id);
    block->SetLength(length);
    return block;
  }
  static TRefPtr<TSchedule> Schedule(const TTime& start, std::initializer_list<std::int32_t> lengths,
                                     std::uint32_t flags = 0, const TTime& end = TTime(0)) {
    TRefPtr<TSchedule> schedule = MakeRef<TSchedule>();
    schedule->SetActiveFrom(start);
    schedule->SetActiveTo(end);
    schedule->SetFlags(flags);
    std::uint32_t id = 1;
    for (const std::int32_t length : lengths) schedule->AddBlock(Block(id++, length));
    return schedule;
  }
  static std::vector<std::uint32_t> BlockIds(const TSchedule& schedule) {
    std::vector<std::uint32_t> ids;
    for (int i = 0; i < schedule.GetBlockCount(); ++i) ids.push_back(schedule.GetBlockAt(i)->GetId());
    return ids;
  }
  static TRefPtr<TSchedule> LoadSchedule(const std::string& path) {
    TRefPtr<TSchedule> schedule = MakeRef<TSchedule>();
    LoadFrom(path, "SCHED_START", *schedule);
    return schedule;
  }
};

INSTANTIATE_TEST_SUITE_P(Zones, TScheduleTest, testing::Values("Europe/Berlin", "UTC"), ZoneName);

TEST_P(TScheduleTest, NewScheduleDefaults) {
  TSchedule schedule;
  EXPECT_EQ(schedule.GetId(), 0u);
  EXPECT_EQ(schedule.GetFlags(), 0u);
  EXPECT_EQ(schedule.GetType(), 1u);
  EXPECT_EQ(schedule.GetActiveFrom().GetValue(), 0);
  EXPECT_EQ(schedule.GetActiveTo().GetValue(), 0);
  EXPECT_EQ(schedule.GetBlockCount(), 0);
}

TEST_P(TScheduleTest, MissingTypeLoadsAsOperatorScheduleAndLoadedIdsRaiseTheCounter) {
  static const char* const kWhere[] = {"schedule", "block", "rule"};
  for (const char* where : kWhere) {
    SCOPED_TRACE(where);
    const std::uint32_t id = RaisingId();
    const std::string path = m_dir.File("ids.kvd");
    const std::string which = where;
    testfiles::WriteDataFile(path, [&](TDataFile& file) {
      OpenBlock(file, "SCHED_START");
      PutText(file, "SCHED_NAME", "Night");
      PutLong(file, "SCHED_ID", which == "schedule" ? id : 3);
      OpenBlock(file, "SCHED_BLOCK");
      PutLong(file, "SCHED_BLOCKID", which == "block" ? id : 4);
      OpenBlock(file, "SCHED_BLOCKR");
      PutLong(file, "SCHED_BLOCKR_ID", which == "rule" ? id : 5);
      file.EndSubDir();
      file.EndSubDir();
      file.EndSubDir();
    });
    TRefPtr<TSchedule> schedule = LoadSchedule(path);
    EXPECT_EQ(schedule->GetType(), 1u);
    EXPECT_EQ(schedule->GetName(), "Night");
    ASSERT_EQ(schedule->GetBlockCount(), 1);
    // A block stored without its length covers no day.
    EXPECT_EQ(schedule->GetBlockAt(0)->GetLength(), 0);
    EXPECT_EQ(schedule->GetBlockAt(0)->GetRuleCount(), 1);
    EXPECT_EQ(GetIdCounter().GetCurrent(), id);
  }
}

TEST_P(TScheduleTest, BlockOffsetsAndPeriodDays) {
  TRefPtr<TSchedule> schedule = Schedule(Local(2024, 1, 1, 15, 30), {7, 7});
  EXPECT_EQ(schedule->GetBlockOffset(1), 0);
  EXPECT_EQ(schedule->GetBlockOffset(2), 7);
  EXPECT_EQ(schedule->GetBlockOffset(0), 14);

  static const struct {
    const char* name;
    std::uint32_t flags;
    int endMonth;
    int endDay;
    int endHour;
    std::int32_t days;
  } kCases[] = {
      {"one week with an end date", TSchedule::kFlagEndDate, 1, 7, 0, 7},
      {"end time earlier in the day than the start", TSchedule::kFlagEndDate, 1, 7, 8, 7},
      {"without an end date", 0, 1, 7, 0, 0},
      {"over the spring change", TSchedule::kFlagEndDate, 3, 31, 23, 91},
      {"over the autumn change", TSchedule::kFlagEndDate, 10, 31, 1, 305},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    schedule->SetFlags(c.flags);
    schedule->SetActiveTo(Local(2024, c.endMonth, c.endDay, c.endHour));
    EXPECT_EQ(schedule->GetPeriodDays(), c.days);
  }
}

TEST_P(TScheduleTest, ActivePeriodAndExpiryRunFromMidnightToTheLastSecond) {
  // Stored times of day take no part.
  TRefPtr<TSchedule> limited =
      Schedule(Local(2024, 1, 1, 15, 30, 12), {7}, TSchedule::kFlagEndDate, Local(2024, 1, 7, 8));
  TRefPtr<TSchedule> open = Schedule(Local(2024, 1, 1, 15, 30, 12), {7}, 0, Local(2024, 1, 7, 8));
  static const struct {
    const char* name;
    int month;
    int day;
    int hour;
    int minute;
    int second;
    bool limitedActive;
    bool limitedExpired;
    bool openActive;
  } kCases[] = {
      {"last second before the start date", 12, 31, 23, 59, 59, false, false, false},
      {"start date at 00:00:00", 1, 1, 0, 0, 0, true, false, true},
      {"start date before its stored time", 1, 1, 15, 0, 0, true, false, true},
      {"end date after its stored time", 1, 7, 12, 0, 0, true, false, true},
      {"end date at 23:59:59", 1, 7, 23, 59, 59, true, false, true},
      {"the day after at 00:00:00", 1, 8, 0, 0, 0, false, true, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const TTime now = At(c.month == 12 ? 2023 : 2024, c.month, c.day, c.hour, c.minute, c.second);
    EXPECT_EQ(limited->IsInActivePeriod(now), c.limitedActive);
    EXPECT_EQ(limited->IsExpired(now), c.limitedExpired);
    EXPECT_EQ(open->IsInActivePeriod(now), c.openActive);
    EXPECT_FALSE(open->IsExpired(now));
  }
  // However old its end date, a schedule without flag value 4 never expires.
  EXPECT_FALSE(open->IsExpired(At(2100, 1, 1)));
}

struct TBlockCase {
  const char* name;
  int year;
  int month;
  int day;
  int hour;
  int minute;
  int second;
  std::uint32_t activeBlock;  // 0: none
  const char* blockStart;     // of the active block
};

void ExpectActiveBlock(const TSchedule& schedule, const TTime& now, const TBlockCase& c) {
  TTime start(0);
  TRefPtr<TScheduleBlock> block = schedule.GetActiveBlock(now, &start);
  EXPECT_EQ(block ? block->GetId() : 0u, c.activeBlock);
  if (block) {
    EXPECT_EQ(start.FormatIsoDateTime().Str(), std::string(c.blockStart) + " 00:00:00");
  }
}

TEST_P(TScheduleTest, RepeatingScheduleOfTwoWeeks) {
  // Monday 2024-01-01, block A (1) of 7 days, block B (2) of 7 days.
  TRefPtr<TSchedule> schedule = Schedule(Local(2024, 1, 1, 9, 15), {7, 7});
  static const TBlockCase kCases[] = {
      {"start date", 2024, 1, 1, 0, 0, 0, 1, "2024-01-01"},
      {"2024-01-10 in B", 2024, 1, 10, 9, 0, 0, 2, "2024-01-08"},
      {"2024-01-15 in A again", 2024, 1, 15, 9, 0, 0, 1, "2024-01-15"},
      {"last second of the first cycle", 2024, 1, 14, 23, 59, 59, 2, "2024-01-08"},
      {"the day before the start counts as day 0", 2023, 12, 31, 18, 0, 0, 1, "2024-01-01"},
      {"two days before the start", 2023, 12, 30, 18, 0, 0, 0, ""},
      {"midnight a whole day before", 2023, 12, 31, 0, 0, 0, 0, ""},
      {"many cycles on", 2024, 11, 11, 0, 0, 0, 2, "2024-11-11"},
  };
  for (const TBlockCase& c : kCases) {
    SCOPED_TRACE(c.name);
    ExpectActiveBlock(*schedule, At(c.year, c.month, c.day, c.hour, c.minute, c.second), c);
  }
  // Each block asked on its own, as the on-duty test walks them.
  TTime start(0);
  const TTime now = At(2024, 1, 10, 9);
  EXPECT_FALSE(schedule->GetBlockAt(0)->IsActiveNow(now, schedule->GetActiveFrom(), true, 0, 14,
                                                    &start));
  EXPECT_EQ(start.FormatIsoDateTime(), "2024-01-01 00:00:00");
  EXPECT_TRUE(schedule->GetBlockAt(1)->IsActiveNow(now, schedule->GetActiveFrom(), true, 7, 14,
                                                   &start));
  EXPECT_EQ(start.FormatIsoDateTime(), "2024-01-08 00:00:00");
}

TEST_P(TScheduleTest, LimitedScheduleLaysItsBlocksOutOnce) {
  TRefPtr<TSchedule> schedule =
      Schedule(Local(2024, 1, 1, 10), {3, 4}, TSchedule::kFlagEndDate, Local(2024, 1, 31));
  static const TBlockCase kCases[] = {
      {"first block", 2024, 1, 3, 23, 59, 59, 1, "2024-01-01"},
      {"2024-01-05 in the second", 2024, 1, 5, 12, 0, 0, 2, "2024-01-04"},
      {"second block's first second", 2024, 1, 4, 0, 0, 0, 2, "2024-01-04"},
      {"second block's last second", 2024, 1, 7, 23, 59, 59, 2, "2024-01-04"},
      {"2024-01-08 after the last block", 2024, 1, 8, 0, 0, 0, 0, ""},
      {"the day before the start", 2023, 12, 31, 18, 0, 0, 0, ""},
  };
  for (const TBlockCase& c : kCases) {
    SCOPED_TRACE(c.name);
    ExpectActiveBlock(*schedule, At(c.year, c.month, c.day, c.hour, c.minute, c.second), c);
  }
}

TEST_P(TScheduleTest, BlocksOfLengthZeroAndEmptyCyclesAreNeverActive) {
  static const struct {
    const char* name;
    std::uint32_t flags;
    std::initializer_list<std::int32_t> lengths;
  } kCases[] = {
      {"repeating, zero-day block first", 0, {0, 7}},
      {"limited, zero-day block first", TSchedule::kFlagEndDate, {0, 7}},
      {"repeating, zero-day block between", 0, {3, 0, 4}},
      {"limited, zero-day block between", TSchedule::kFlagEndDate, {3, 0, 4}},
      {"repeating cycle of no days", 0, {0, 0}},
      {"repeating cycle of negative days", 0, {-3, 2}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TRefPtr<TSchedule> schedule = Schedule(Local(2024, 1, 1), c.lengths, c.flags, Local(2024, 2, 1));
    const std::int32_t cycle = schedule->GetBlockOffset(0);
    for (int day = -2; day < 30; ++day) {
      for (int hour : {0, 12}) {
        const TTime now = TTime::FromLocalDay(Local(2024, 1, 1).GetLocalDayNumber() + day, hour, 0, 0);
        std::int32_t offset = 0;
        for (int i = 0; i < schedule->GetBlockCount(); ++i) {
          TRefPtr<TScheduleBlock> block = schedule->GetBlockAt(i);
          TTime start(0);
          const bool active = block->IsActiveNow(now, schedule->GetActiveFrom(),
                                                 schedule->IsRepeating(), offset, cycle, &start);
          if (block->GetLength() <= 0 || cycle <= 0) {
            EXPECT_FALSE(active) << day;
          }
          offset += block->GetLength();
        }
      }
    }
  }
}

TEST_P(TScheduleTest, RepeatingScheduleKeepsItsBlockStartsOverDaylightSavingChanges) {
  // Cycles of 3 + 4 days starting on the Mondays before the spring and the autumn change.
  TRefPtr<TSchedule> spring = Schedule(Local(2024, 3, 25, 14), {3, 4});
  TRefPtr<TSchedule> autumn = Schedule(Local(2024, 10, 21, 14), {3, 4});
  static const TBlockCase kSpring[] = {
      {"evening before the change", 2024, 3, 30, 23, 59, 59, 2, "2024-03-28"},
      {"before the hour is skipped", 2024, 3, 31, 1, 30, 0, 2, "2024-03-28"},
      {"after the hour is skipped", 2024, 3, 31, 3, 30, 0, 2, "2024-03-28"},
      {"last second of the short day", 2024, 3, 31, 23, 59, 59, 2, "2024-03-28"},
      {"next cycle at midnight", 2024, 4, 1, 0, 0, 0, 1, "2024-04-01"},
      {"second block of the next cycle", 2024, 4, 4, 0, 0, 0, 2, "2024-04-04"},
  };
  static const TBlockCase kAutumn[] = {
      {"before the hour repeats", 2024, 10, 27, 1, 30, 0, 2, "2024-10-24"},
      {"after the hour repeated", 2024, 10, 27, 3, 30, 0, 2, "2024-10-24"},
      {"last second of the long day", 2024, 10, 27, 23, 59, 59, 2, "2024-10-24"},
      {"next cycle at midnight", 2024, 10, 28, 0, 0, 0, 1, "2024-10-28"},
      {"second block of the next cycle", 2024, 10, 31, 0, 0, 0, 2, "2024-10-31"},
      {"first block's last second", 2024, 10, 30, 23, 59, 59, 1, "2024-10-28"},
  };
  for (const TBlockCase& c : kSpring) {
    SCOPED_TRACE(std::string("spring: ") + c.name);
    ExpectActiveBlock(*spring, At(c.year, c.month, c.day, c.hour, c.minute, c.second), c);
  }
  for (const TBlockCase& c : kAutumn) {
    SCOPED_TRACE(std::string("autumn: ") + c.name);
    ExpectActiveBlock(*autumn, At(c.year, c.month, c.day, c.hour, c.minute, c.second), c);
  }
}

TEST_P(TScheduleTest, MoveBlock) {
  static const struct {
    const char* name;
    std::uint32_t id;
    bool up;
    std::vector<std::uint32_t> order;
  } kCases[] = {
      {"up on the first", 1, true, {1, 2, 3}},
      {"down on the last", 3, false, {1, 2, 3}},
      {"down on the first of three", 1, false, {2, 1, 3}},
      {"up on the last", 3, true, {1, 3, 2}},
      {"unknown id", 9, true, {1, 2, 3}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TRefPtr<TSchedule> schedule = Schedule(Local(2024, 1, 1), {1, 2, 3});
    schedule->MoveBlock(c.id, c.up);
    EXPECT_EQ(BlockIds(*schedule), c.order);
  }
}

TEST_P(TScheduleTest, RemoveAndFindBlocks) {
  TRefPtr<TSchedule> schedule = Schedule(Local(2024, 1, 1), {1, 2, 3});
  EXPECT_EQ(schedule->FindBlock(2)->GetLength(), 2);
  EXPECT_FALSE(schedule->FindBlock(9));
  schedule->RemoveBlock(9);
  schedule->RemoveBlock(2);
  EXPECT_EQ(BlockIds(*schedule), (std::vector<std::uint32_t>{1, 3}));
}

TEST_P(TScheduleTest, CopyFromGivesNewIdsAndKeepsOperators) {
  GetIdCounter().Raise(100);
  TRefPtr<TSchedule> source =
      Schedule(Local(2024, 1, 1, 8), {7, 7}, TSchedule::kFlagEndDate, Local(2024, 6, 30));
  source->SetId(50);
  source->SetName("Rota");
  source->SetDescription("Two weeks");
  source->SetType(TSchedule::kTypeServiceDowntime);
  for (int i = 0; i < 2; ++i) {
    TRefPtr<TScheduleRule> rule = MakeRef<TScheduleRule>();
    rule->SetId(60 + i);
    rule->SetDayFlags(2 | 32);
    rule->SetFlags(TScheduleRule::kFlagTimeWindow);
    rule->SetTimeFrom(Local(2024, 1, 1, 8));
    rule->SetTimeTo(Local(2024, 1, 1, 17));
    rule->AddOperator(4 + i);
    rule->AddOperator(12);
    source->GetBlockAt(i)->AddRule(rule);
  }
  TSchedule copy;
  copy.AddBlock(Block(70, 5));
  copy.CopyFrom(*source);

  std::vector<std::uint32_t> ids = {50, 1, 2, 60, 61, 70};
  EXPECT_GT(copy.GetId(), 100u);
  ids.push_back(copy.GetId());
  EXPECT_EQ(copy.GetFlags(), TSchedule::kFlagEndDate);
  EXPECT_EQ(copy.GetType(), TSchedule::kTypeServiceDowntime);
  EXPECT_EQ(copy.GetName(), "Rota");
  EXPECT_EQ(copy.GetDescription(), "Two weeks");
  EXPECT_EQ(copy.GetActiveFrom(), source->GetActiveFrom());
  EXPECT_EQ(copy.GetActiveTo(), source->GetActiveTo());
  ASSERT_EQ(copy.GetBlockCount(), 3);
  EXPECT_EQ(copy.GetBlockAt(0)->GetId(), 70u);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    TRefPtr<TScheduleBlock> block = copy.GetBlockAt(i + 1);
    EXPECT_NE(block, source->GetBlockAt(i));
    EXPECT_EQ(block->GetLength(), 7);
    ids.push_back(block->GetId());
    ASSERT_EQ(block->GetRuleCount(), 1);
    TRefPtr<TScheduleRule> rule = block->GetRuleAt(0);
    EXPECT_NE(rule, source->GetBlockAt(i)->GetRuleAt(0));
    ids.push_back(rule->GetId());
    EXPECT_EQ(rule->GetDayFlags(), 2u | 32u);
    EXPECT_EQ(rule->GetFlags(), TScheduleRule::kFlagTimeWindow);
    EXPECT_EQ(rule->GetTimeFrom(), Local(2024, 1, 1, 8));
    EXPECT_EQ(rule->GetTimeTo(), Local(2024, 1, 1, 17));
    EXPECT_EQ(Ids(rule->GetOperators()), (std::vector<std::uint32_t>{4u + i, 12}));
  }
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << "an id repeats";
}

TEST_P(TScheduleTest, RuleOperators) {
  TRefPtr<TSchedule> schedule = Schedule(Local(2024, 1, 1), {7, 7});
  for (int i = 0; i < 2; ++i) {
    TRefPtr<TScheduleRule> rule = MakeRef<TScheduleRule>();
    rule->AddOperator(12);
    rule->AddOperator(12);
    rule->AddOperator(7);
    rule->AddOperator(3);
    EXPECT_TRUE(rule->HasOperator(7));
    EXPECT_FALSE(rule->HasOperator(4));
    EXPECT_EQ(Ids(rule->GetOperators()), (std::vector<std::uint32_t>{12, 7, 3}));
    schedule->GetBlockAt(i)->AddRule(rule);
  }
  TPtrArray<std::uint32_t> valid;
  valid.Add(3);
  valid.Add(12);
  schedule->RemoveInvalidOperators(valid);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(Ids(schedule->GetBlockAt(i)->GetRuleAt(0)->GetOperators()),
              (std::vector<std::uint32_t>{12, 3}));
  }
  schedule->RemoveInvalidOperators(TPtrArray<std::uint32_t>());
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(schedule->GetBlockAt(i)->GetRuleAt(0)->GetOperatorCount(), 0);
  }
  TRefPtr<TScheduleBlock> block = schedule->GetBlockAt(0);
  block->GetRuleAt(0)->SetId(40);
  block->RemoveRule(41);
  EXPECT_EQ(block->GetRuleCount(), 1);
  block->RemoveRule(40);
  EXPECT_EQ(block->GetRuleCount(), 0);
}

TEST_P(TScheduleTest, StoredOperatorListsLoadInFileOrder) {
  static const struct {
    const char* name;
    std::uint32_t count;
    std::initializer_list<std::uint32_t> stored;
    std::vector<std::uint32_t> loaded;
  } kCases[] = {
      {"three ids", 3, {5, 9, 2}, {5, 9, 2}},
      {"repeats kept", 2, {5, 5}, {5, 5}},
      {"count 0", 0, {5, 9}, {}},
      {"negative count", 0xFFFFFFFFu, {5, 9}, {}},
      {"count larger than the ids stored", 1000000, {5, 9}, {5, 9}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string path = m_dir.File("rule.kvd");
    testfiles::WriteDataFile(path, [&](TDataFile& file) {
      OpenBlock(file, "SCHED_START");
      OpenBlock(file, "SCHED_BLOCK");
      OpenBlock(file, "SCHED_BLOCKR");
      PutIds(file, "SCHED_BLOCKR_OP", c.stored, c.count);
      file.EndSubDir();
      file.EndSubDir();
      file.EndSubDir();
      OpenBlock(file, "OTHER");
      PutLong(file, "X", 77);
      file.EndSubDir();
    });
    TRefPtr<TSchedule> schedule = LoadSchedule(path);
    ASSERT_EQ(schedule->GetBlockCount(), 1);
    ASSERT_EQ(schedule->GetBlockAt(0)->GetRuleCount(), 1);
    const std::vector<std::uint32_t> loaded = Ids(schedule->GetBlockAt(0)->GetRuleAt(0)->GetOperators());
    EXPECT_EQ(loaded, c.loaded);
  }
}

// The block as the settings file holds it, written entry by entry from its layout.
void WriteStoredSchedule(TDataFile& file) {
  OpenBlock(file, "SCHED_START");
  PutText(file, "SCHED_NAME", "Rota <A&B>");
  PutLong(file, "SCHED_FLAGS", TSchedule::kFlagStartDate | TSchedule::kFlagEndDate |
                                   TSchedule::kFlagDeleteExpired);
  PutText(file, "SCHED_DESCR", "Two weeks");
  PutLong(file, "SCHED_TYPE", 1);
  PutLong(file, "SCHED_ACTIVE1", 1704067200);  // 2024-01-01 00:00:00 UTC
  PutLong(file, "SCHED_ACTIVE2", 2208988800u);  // 2040-01-01 00:00:00 UTC
  PutLong(file, "SCHED_ID", 31);
  OpenBlock(file, "SCHED_BLOCK");
  PutLong(file, "SCHED_BLOCKID", 32);
  PutLong(file, "SCHED_BLOCKLEN", 7);
  OpenBlock(file, "SCHED_BLOCKR");
  PutLong(file, "SCHED_BLOCKR_ID", 33);
  PutLong(file, "SCHED_BLOCKR_TF", 1704092400);
  PutLong(file, "SCHED_BLOCKR_TT", 1704124800);
  PutLong(file, "SCHED_BLOCKR_DF", 2 | 4 | 8 | 16 | 32);
  PutLong(file, "SCHED_BLOCKR_FL", TScheduleRule::kFlagTimeWindow);
  PutIds(file, "SCHED_BLOCKR_OP", {5, 9, 2}, 3);
  file.EndSubDir();
  OpenBlock(file, "SCHED_BLOCKR");
  PutLong(file, "SCHED_BLOCKR_ID", 34);
  PutLong(file, "SCHED_BLOCKR_TF", 0);
  PutLong(file, "SCHED_BLOCKR_TT", 0);
  PutLong(file, "SCHED_BLOCKR_DF", 1 | 64);
  PutLong(file, "SCHED_BLOCKR_FL", 0);
  PutIds(file, "SCHED_BLOCKR_OP", {}, 0);
  file.EndSubDir();
  file.EndSubDir();
  OpenBlock(file, "SCHED_BLOCK");
  PutLong(file, "SCHED_BLOCKID", 35);
  PutLong(file, "SCHED_BLOCKLEN", 7);
  file.EndSubDir();
  file.EndSubDir();
}

TEST_P(TScheduleTest, StoredBlockIsWrittenByteForByte) {
  const std::string stored = m_dir.File("stored.kvd");
  testfiles::WriteDataFile(stored, WriteStoredSchedule);
  TRefPtr<TSchedule> schedule = LoadSchedule(stored);
  EXPECT_EQ(schedule->GetId(), 31u);
  EXPECT_EQ(schedule->GetName(), "Rota <A&B>");
  EXPECT_EQ(schedule->GetActiveTo().GetValue(), 2208988800);
  ASSERT_EQ(schedule->GetBlockCount(), 2);
  EXPECT_EQ(schedule->GetBlockAt(0)->GetRuleCount(), 2);
  EXPECT_EQ(schedule->GetBlockAt(1)->GetRuleCount(), 0);
  // An end date in 2040 is no end date in the past.
  EXPECT_FALSE(schedule->IsExpired(At(2039, 12, 30)));
  EXPECT_TRUE(schedule->IsInActivePeriod(At(2039, 12, 30)));

  const std::string saved = m_dir.File("saved.kvd");
  testfiles::WriteDataFile(saved, [&](TDataFile& file) { EXPECT_TRUE(schedule->Save(file)); });
  EXPECT_EQ(testfiles::ReadBytes(saved), testfiles::ReadBytes(stored));

  // Built in memory rather than loaded, the same schedule writes the same bytes.
  TSchedule built;
  built.SetName("Rota <A&B>");
  built.SetFlags(TSchedule::kFlagStartDate | TSchedule::kFlagEndDate |
                 TSchedule::kFlagDeleteExpired);
  built.SetDescription("Two weeks");
  built.SetActiveFrom(TTime(1704067200));
  built.SetActiveTo(TTime(2208988800));
  built.SetId(31);
  TRefPtr<TScheduleBlock> first = Block(32, 7);
  TRefPtr<TScheduleRule> rule = MakeRef<TScheduleRule>();
  rule->SetId(33);
  rule->SetTimeFrom(TTime(1704092400));
  rule->SetTimeTo(TTime(1704124800));
  rule->SetDayFlags(2 | 4 | 8 | 16 | 32);
  rule->SetFlags(TScheduleRule::kFlagTimeWindow);
  for (std::uint32_t id : {5, 9, 2}) rule->AddOperator(id);
  first->AddRule(rule);
  TRefPtr<TScheduleRule> weekend = MakeRef<TScheduleRule>();
  weekend->SetId(34);
  weekend->SetDayFlags(1 | 64);
  first->AddRule(weekend);
  built.AddBlock(first);
  built.AddBlock(Block(35, 7));
  const std::string fresh = m_dir.File("built.kvd");
  testfiles::WriteDataFile(fresh, [&](TDataFile& file) { EXPECT_TRUE(built.Save(file)); });
  EXPECT_EQ(testfiles::ReadBytes(fresh), testfiles::ReadBytes(stored));
}

}  // namespace
}  // namespace ov
