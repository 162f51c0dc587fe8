#include "core/TAgentDueTimes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/TTavrixPlugin.h"
#include "foundation/TRefPtr.h"
#include "foundation/TWriteGuard.h"

namespace ov {
namespace {

// An active agent last tested at `last`, with a 60-second interval: due from last + 61.
TRefPtr<TTavrixPlugin> MakeAgent(uint32_t last) {
  TRefPtr<TTavrixPlugin> agent(new TTavrixPlugin());
  agent->SetTestInterval(60);
  agent->SetLastTestTime(last);
  return agent;
}

// A write that read its ticket before the agent left finds the slot's generation moved on:
// whatever happened to the slot since, the entry stays as the newer membership left it.
TEST(TAgentDueTimesTest, AWriteWithATicketFromBeforeALeaveChangesNothing) {
  enum class TAfter { kNothing, kTakenByAnother, kRejoined };
  static const struct {
    const char* name;
    TAfter after;
  } kCases[] = {
      {"slot left free", TAfter::kNothing},
      {"slot taken by another agent", TAfter::kTakenByAnother},
      {"agent joined again", TAfter::kRejoined},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TRefPtr<TAgentDueTimes> times(new TAgentDueTimes());
    TRefPtr<TTavrixPlugin> late = MakeAgent(1000);
    TRefPtr<TTavrixPlugin> other = MakeAgent(5000);
    late->JoinDueTimes(*times, nullptr);
    const int64_t ticket = TAgentDueTimes::GetTicket(*late);
    ASSERT_NE(ticket, TAgentDueTimes::kNoTicket);
    late->LeaveDueTimes();
    EXPECT_EQ(TAgentDueTimes::GetTicket(*late), TAgentDueTimes::kNoTicket);
    TTavrixPlugin* owner = nullptr;
    if (c.after == TAfter::kTakenByAnother) owner = other.Get();
    if (c.after == TAfter::kRejoined) owner = late.Get();
    if (owner != nullptr) {
      owner->JoinDueTimes(*times, nullptr);
      // The freed slot is the one taken again, under a ticket of its own.
      EXPECT_EQ(TAgentDueTimes::GetTicket(*owner) & 0xFFFFFFFF, ticket & 0xFFFFFFFF);
      EXPECT_NE(TAgentDueTimes::GetTicket(*owner), ticket);
    }
    times->Write(ticket, 1);
    std::vector<TAgentDueTimes::TDue> due;
    times->CollectDue(1'000'000, due);
    ASSERT_EQ(due.size(), owner != nullptr ? 1u : 0u);
    if (owner == nullptr) continue;
    EXPECT_EQ(due[0].agent.Get(), owner);
    EXPECT_EQ(times->Get(*owner), owner->GetNextPassTime());
    // The current ticket writes.
    times->Write(TAgentDueTimes::GetTicket(*owner), 7);
    EXPECT_EQ(times->Get(*owner), 7);
  }
}

// The pass's comparison on the packed entries is the plain "time <= now" at every edge.
TEST(TAgentDueTimesTest, CollectsExactlyTheEntriesDueByNow) {
  static const struct {
    const char* name;
    int64_t now;
    bool due;
  } kCases[] = {
      {"one second early", 1060, false},
      {"at its time", 1061, true},
      {"later", 1062, true},
      {"before 1970", -5, false},
      {"far beyond the last time stored", INT64_MAX, true},
  };
  TRefPtr<TAgentDueTimes> times(new TAgentDueTimes());
  TRefPtr<TTavrixPlugin> agent = MakeAgent(1000);
  TRefPtr<TTavrixPlugin> never = MakeAgent(1000);
  never->SetActive(false);
  agent->JoinDueTimes(*times, nullptr);
  never->JoinDueTimes(*times, nullptr);
  ASSERT_EQ(times->Get(*agent), 1061);
  ASSERT_EQ(times->Get(*never), TAgentDueTimes::kNever);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<TAgentDueTimes::TDue> due;
    times->CollectDue(c.now, due);
    ASSERT_EQ(due.size(), c.due ? 1u : 0u);
    if (c.due) {
      EXPECT_EQ(due[0].agent.Get(), agent.Get());
    }
  }
}

// Test threads write their agents' entries at each release of the agent's lock while agents
// leave and others take their slots: no late write lands on a new owner's entry, and every
// entry ends equal to its agent's state.
TEST(TAgentDueTimesTest, ReleasesRacingLeavesAndJoinsKeepEveryEntryTrue) {
  constexpr int kWriters = 4;
  constexpr int kAgentsPerWriter = 16;
  constexpr int kRounds = 2000;
  TRefPtr<TAgentDueTimes> times(new TAgentDueTimes());
  std::vector<TRefPtr<TTavrixPlugin>> written;
  for (int i = 0; i < kWriters * kAgentsPerWriter; ++i) {
    written.push_back(MakeAgent(1000));
    written.back()->JoinDueTimes(*times, nullptr);
  }
  // Newcomers join once the written agents have left, into their freed slots; their due time
  // lies far from any the writers write.
  std::vector<TRefPtr<TTavrixPlugin>> newcomers;
  for (size_t i = 0; i < written.size(); ++i) newcomers.push_back(MakeAgent(900'000));
  std::atomic<int> running{kWriters};
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&, w] {
      for (int round = 0; round < kRounds; ++round) {
        TTavrixPlugin& agent = *written[w * kAgentsPerWriter + round % kAgentsPerWriter];
        TWriteGuard lock(agent.GetLock());
        if (!lock.Lock(TReadWriteLock::kInfinite)) {
          ADD_FAILURE() << "lock refused";
          continue;
        }
        agent.SetLastTestTime(static_cast<uint32_t>(2000 + round));
      }
      running.fetch_sub(1);
    });
  }
  // Leaves and joins while the writers run (at least one of each, however fast they are).
  size_t next = 0;
  do {
    if (next < written.size()) {
      written[next]->LeaveDueTimes();
      newcomers[next]->JoinDueTimes(*times, nullptr);
      ++next;
    }
  } while (running.load() > 0 || next == 0);
  for (std::thread& writer : writers) writer.join();
  for (size_t i = 0; i < written.size(); ++i) {
    SCOPED_TRACE(i);
    const bool left = i < next;
    EXPECT_EQ(times->Get(*written[i]), left ? TAgentDueTimes::kNever : written[i]->GetNextPassTime());
    if (left) {
      EXPECT_EQ(times->Get(*newcomers[i]), 900'061);
    }
  }
  // The pass sees the same: below the newcomers' time only the written agents still joined.
  std::vector<TAgentDueTimes::TDue> due;
  times->CollectDue(900'000, due);
  EXPECT_EQ(due.size(), written.size() - next);
  for (const TAgentDueTimes::TDue& entry : due) {
    EXPECT_NE(TAgentDueTimes::GetTicket(*entry.agent), TAgentDueTimes::kNoTicket);
    EXPECT_LT(entry.agent->GetNextPassTime(), 900'000);
  }
  EXPECT_EQ(times->GetCount(), static_cast<int>(written.size()));
}

}  // namespace
}  // namespace ov
