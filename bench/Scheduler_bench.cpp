// The scheduler's cost on the tick: one pass over 100,000 objects with 10,000 events (none
// due) and 1,000 maintenance windows of 10 objects each (in force, and not in force), and the
// on-duty test over 1,000 schedules. Runs in a temporary folder (the manager writes its logs
// to its root folder).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "actions/TScheduleRule.h"
#include "actions/TScheduler.h"
#include "core/TCoreFactory.h"
#include "core/TListLocks.h"
#include "core/TTavrixCore.h"
#include "core/TTavrixObject.h"
#include "foundation/TWriteGuard.h"
#include "testing/TFakeClock.h"

namespace ov {
namespace {

constexpr int kObjects = 100000;
constexpr int kEvents = 10000;
constexpr int kWindows = 1000;
constexpr int kObjectsPerWindow = 10;
constexpr int kSchedules = 1000;

TTime Local(int year, int month, int day, int hour, int minute) {
  TTime time(0);
  time.SetDateTime(year, month, day, hour, minute, 0);
  return time;
}

struct TSchedulerLoad {
  explicit TSchedulerLoad(bool windowsInForce) {
    folder = std::filesystem::temp_directory_path() /
             ("ov_bench_scheduler_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
    core = std::make_unique<TTavrixCore>(factory);
    // Wednesday 2024-03-06 10:15:30.
    clock.Set(static_cast<std::time_t>(Local(2024, 3, 6, 10, 15).GetValue() + 30));
    core->SetClock(clock);
    scheduler = std::make_unique<TScheduler>(core->GetActionContext());
    for (int o = 0; o < kObjects; ++o) {
      TRefPtr<TTavrixObject> object(new TTavrixObject());
      object->SetId(static_cast<uint32_t>(o + 1));
      objects.Add(object);
    }
    // Recurring events at a time of day that is not now, on every weekday.
    for (int e = 0; e < kEvents; ++e) {
      TRefPtr<TScheduledEvent> event = MakeRef<TScheduledEvent>(TTime(0));
      event->SetId(static_cast<uint32_t>(200000 + e));
      event->SetActionType(1);
      event->SetFlags(TScheduledEvent::kFlagRecurring);
      event->SetHours("8:00,12:30,17:45");
      event->SetDayFlags(127);
      scheduler->AddEvent(event);
    }
    // Daily windows from 10:00 for an hour (in force now) or from 22:00.
    for (int w = 0; w < kWindows; ++w) {
      TRefPtr<TMaintenance> window = MakeRef<TMaintenance>(Local(2024, 1, 1, windowsInForce ? 10 : 22, 0));
      window->SetId(static_cast<uint32_t>(300000 + w));
      window->SetFlags(TMaintenance::kFlagRecurring);
      window->SetDowntime(1, 0);
      window->SetDayFlags(127);
      for (int i = 0; i < kObjectsPerWindow; ++i) {
        window->AddObject(static_cast<uint32_t>(w * 97 + i * 7919) % kObjects + 1);
      }
      scheduler->AddMaintenance(window);
    }
    // Schedules of a week-long block with one rule each; the operator asked for is in the last.
    for (int s = 0; s < kSchedules; ++s) {
      TRefPtr<TSchedule> schedule = MakeRef<TSchedule>();
      schedule->SetActiveFrom(Local(2024, 1, 1, 0, 0));
      TRefPtr<TScheduleBlock> block = MakeRef<TScheduleBlock>();
      block->SetLength(7);
      TRefPtr<TScheduleRule> rule = MakeRef<TScheduleRule>();
      rule->AddOperator(static_cast<uint32_t>(s + 1));
      rule->SetDayFlags(127);
      rule->SetFlags(TScheduleRule::kFlagTimeWindow);
      rule->SetTimeFrom(Local(2024, 1, 1, 8, 0));
      rule->SetTimeTo(Local(2024, 1, 1, 17, 0));
      block->AddRule(rule);
      schedule->AddBlock(block);
      scheduler->AddSchedule(schedule);
    }
  }
  ~TSchedulerLoad() {
    scheduler.reset();
    core->Shutdown();
    core.reset();
    std::filesystem::current_path("/");
    std::filesystem::remove_all(folder);
  }

  int ObjectsInMaintenance() const {
    int count = 0;
    for (const TRefPtr<TTavrixObject>& object : objects) count += object->IsInMaintenance() ? 1 : 0;
    return count;
  }

  std::filesystem::path folder;
  TCoreFactory factory;
  TFakeClock clock;
  std::unique_ptr<TTavrixCore> core;
  std::unique_ptr<TScheduler> scheduler;
  TPtrArray<TRefPtr<TTavrixObject>> objects;
};

void BM_PassWindowsInForce(benchmark::State& state) {
  TSchedulerLoad load(true);
  load.scheduler->Run(load.objects);  // the entries into maintenance (and their log lines)
  const int held = load.ObjectsInMaintenance();
  if (held < kWindows * kObjectsPerWindow / 2) {
    state.SkipWithError("the windows did not take their objects into maintenance");
    return;
  }
  for (auto _ : state) load.scheduler->Run(load.objects);
  if (load.ObjectsInMaintenance() != held || load.scheduler->GetEventAt(0)->GetLastRun().GetValue() != 0) {
    state.SkipWithError("a pass changed what it should have kept");
  }
  state.counters["objects_held"] = held;
}
BENCHMARK(BM_PassWindowsInForce)->Unit(benchmark::kMillisecond);

void BM_PassWindowsNotInForce(benchmark::State& state) {
  TSchedulerLoad load(false);
  for (auto _ : state) load.scheduler->Run(load.objects);
  if (load.ObjectsInMaintenance() != 0 || load.scheduler->GetEventCount() != kEvents) {
    state.SkipWithError("a pass changed what it should have kept");
  }
}
BENCHMARK(BM_PassWindowsNotInForce)->Unit(benchmark::kMillisecond);

void BM_IsOperatorOnDuty(benchmark::State& state) {
  TSchedulerLoad load(false);
  // The last schedule's operator: every schedule is looked at.
  if (!load.scheduler->IsOperatorOnDuty(kSchedules) || load.scheduler->IsOperatorOnDuty(kSchedules + 1)) {
    state.SkipWithError("the on-duty test gave the wrong answer");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(load.scheduler->IsOperatorOnDuty(kSchedules));
}
BENCHMARK(BM_IsOperatorOnDuty)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ov

BENCHMARK_MAIN();
