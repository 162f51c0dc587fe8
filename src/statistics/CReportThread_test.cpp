// The report thread: availability records fed from the real statistics database, a run's
// road through the manager's GenerateReport with a scripted build (notice, error, cancel,
// export, progress, one run per requester, the stop), and the uptime refresh.
#include "statistics/CReportThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/TModel.h"
#include "core/TTavrixObject.h"
#include "foundation/TWriteGuard.h"
#include "testing/TScriptedTestPlugin.h"
#include "testing/TStatisticsTestCore.h"
#include "testing/WaitUntil.h"

namespace ov {
namespace {

using namespace std::chrono_literals;

constexpr uint32_t kT0 = TStatisticsTestCore::kStart;
constexpr uint32_t kRestart = kT0 + 14400;
constexpr uint32_t kDay = 86400;
constexpr uint32_t kAgentA = 4711;
constexpr uint32_t kAgentB = 4712;
constexpr uint32_t kAgentC = 4713;

class CReportThreadTest : public ::testing::Test {
 protected:
  ~CReportThreadTest() override {
    for (const TRefPtr<TTavrixObject>& object : m_objects) object->RemoveAllAgents();
  }

  TTavrixCore& Core() { return m_test.Core(); }
  TCallRecorder& Recorder() { return m_test.Model().Recorder(); }
  TRecordingCoreFactory& Factory() { return m_test.Model().Factory(); }

  // An active agent whose status is stored, in an active object of its own; adding it stores
  // Ok at the clock's time.
  TRefPtr<TScriptedTestPlugin> AddStoringAgent(uint32_t id) {
    TRefPtr<TScriptedTestPlugin> agent(new TScriptedTestPlugin());
    agent->SetContext(&Core());
    agent->SetClock(m_test.Clock());
    agent->SetId(id);
    agent->SetName(("agent " + std::to_string(id)).c_str());
    agent->SetActive(true);
    agent->FindStatisticsParameter(IStatisticsDatabase::kStatusType)
        ->SetFlags(TStatisticsParameter::kStored | TStatisticsParameter::kDisplayed);
    TRefPtr<TTavrixObject> object = MakeRef<TTavrixObject>();
    object->SetId(id + 1000);
    object->SetActive(true);
    object->AddAgent(agent.Get());
    TWriteGuard objects(Core().GetModel().GetObjectStore().GetLock());
    EXPECT_TRUE(objects.Lock(IStatisticsContext::kLockTimeoutMs));
    Core().GetModel().GetObjectStore().AddLoadedObject(object.Get());
    m_objects.push_back(object);
    return agent;
  }

  void Store(TScriptedTestPlugin& agent, uint32_t time, float value) {
    m_test.Clock().Set(time);
    agent.GetStatusCollection()->StoreValue(time, value);
  }

  // A's history: Ok, alarm for an hour, Ok; B's: Ok, failed for 20 minutes, Ok. A restart
  // (stop and start markers) at kRestart; A Ok an hour later, B in alarm half an hour later.
  // C has a status history of its own. Written to the statistics files.
  void WriteHistory() {
    m_test.Clock().Set(kT0);
    TRefPtr<TScriptedTestPlugin> a = AddStoringAgent(kAgentA);
    TRefPtr<TScriptedTestPlugin> b = AddStoringAgent(kAgentB);
    TRefPtr<TScriptedTestPlugin> c = AddStoringAgent(kAgentC);
    Store(*c, kT0 + 60, 3.0f);
    Store(*b, kT0 + 600, 2.0f);
    Store(*b, kT0 + 1800, 1.0f);
    Store(*a, kT0 + 3600, 1.0f);
    Store(*a, kT0 + 7200, 3.0f);
    Store(*a, kT0 + 10800, 1.0f);
    m_test.Clock().Set(kRestart);
    Core().GetModel().MarkStatisticsRestart();
    Store(*b, kRestart + 1800, 3.0f);
    Store(*a, kRestart + 3600, 1.0f);
    ASSERT_TRUE(m_test.Database().WriteOut(m_test.Folder().c_str()));
  }

  static TPtrArray<IStatisticsDatabase::TRangeRequest> StatusRequests(
      std::initializer_list<uint32_t> agents) {
    TPtrArray<IStatisticsDatabase::TRangeRequest> requests;
    for (const uint32_t agent : agents) {
      requests.Add({agent, IStatisticsDatabase::kStatusType, kT0, kT0 + kDay});
    }
    return requests;
  }

  // Makes every report thread a CReportThread whose build runs `build`.
  void ScriptBuild(std::function<int(CReportThread&)> build) {
    Factory().makeReportThread = [this, build](TTavrixCore& core) {
      ++m_made;
      CReportThread::TSteps steps;
      steps.build = build;
      steps.beginExport = [this](CReportThread& t) {
        Recorder().Record("begin export " + t.GetSettings().requester.Str());
      };
      steps.endExport = [this](CReportThread& t) {
        Recorder().Record("end export " + t.GetSettings().requester.Str());
      };
      return std::make_unique<CReportThread>(core.GetStatisticsContext(), steps);
    };
  }

  uint32_t AddReport() {
    TRefPtr<TReport> report = MakeRef<TReport>();
    report->SetName("Weekly");
    TWriteGuard reports(Core().GetModel().GetReportStore().GetLock());
    EXPECT_TRUE(reports.Lock(IStatisticsContext::kLockTimeoutMs));
    EXPECT_TRUE(Core().GetModel().GetReportStore().AddReport(report, true));
    return report->GetId();
  }

  static TReportRunSettings Settings(const char* requester, bool exportData = false) {
    TReportRunSettings settings;
    settings.requester = requester;
    settings.exportData = exportData;
    return settings;
  }

  // Every run has ended and left the list.
  bool RunsEnded() {
    return WaitUntil(
        [&] {
          return Core().GetReportRuns().GetRunList().GetCount() == 0 &&
                 Core().GetRegisteredThreadCount() == 0;
        },
        10s);
  }

  std::vector<std::string> UserPages() {
    return Recorder().GetCallsStartingWith("web server: user page");
  }

  TStatisticsTestCore m_test;
  std::vector<TRefPtr<TTavrixObject>> m_objects;
  std::atomic<int> m_made{0};
};

TEST_F(CReportThreadTest, AvailabilityRecordsTakeTheirAgentsSamplesFromTheDatabase) {
  WriteHistory();
  CReportThread thread(Core().GetStatisticsContext());
  const TRefPtr<TReportAvailability> a = thread.GetAvailability(kAgentA);
  const TRefPtr<TReportAvailability> b = thread.GetAvailability(kAgentB);
  EXPECT_EQ(thread.GetAvailability(kAgentA), a);
  EXPECT_EQ(thread.GetAvailabilityCount(), 2);
  EXPECT_EQ(thread.ReadAvailability(StatusRequests({kAgentA, kAgentC, kAgentB})),
            IStatisticsDatabase::kReadOk);
  // C was read but has no record: its samples went nowhere.
  EXPECT_FALSE(thread.FindAvailability(kAgentC));
  EXPECT_EQ(thread.GetAvailabilityCount(), 2);

  // The restart counts as unknown time: from one second after the newest sample before it
  // to the start marker. Failed (2) counts as unknown, alarm (3) as down.
  static const struct {
    uint32_t agent;
    int samples;
    const char* uptime;
    const char* downtime;
    const char* unknown;
  } kCases[] = {
      // up 3600 + 3600 + 1 + 3600, down 3600, stopped 3599, measured 18000.
      {kAgentA, 9, "60.01%<br>(12.50% of period)", "20.00%<br>(4.17% of period)",
       "19.99%<br>(4.17% of period)"},
      // up 600 + 1 + 1800, failed 1200, stopped 12599, measured 16200.
      {kAgentB, 8, "14.82%<br>(2.78% of period)", "0.00%<br>(0.00% of period)",
       "85.18%<br>(15.97% of period)"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.agent);
    const TRefPtr<TReportAvailability> record = thread.FindAvailability(c.agent);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->GetSampleCount(), c.samples);
    TString uptime, downtime, unknown;
    record->FormatUptimeSummary(uptime, downtime, unknown, kT0, kT0 + kDay);
    EXPECT_EQ(uptime, c.uptime);
    EXPECT_EQ(downtime, c.downtime);
    EXPECT_EQ(unknown, c.unknown);
  }
}

TEST_F(CReportThreadTest, TheUptimeRefreshStoresTheSummaryOfTheStoredHistory) {
  WriteHistory();
  CReportThread thread(Core().GetStatisticsContext());
  for (const uint32_t agent : {kAgentA, kAgentB}) thread.GetAvailability(agent);
  ASSERT_EQ(thread.ReadAvailability(StatusRequests({kAgentA, kAgentB})),
            IStatisticsDatabase::kReadOk);
  Core().GetReportRuns().RefreshUptimeStatistics(kT0, kT0 + kDay);
  for (size_t n = 0; n < 2; ++n) {
    SCOPED_TRACE(n);
    TRefPtr<TTavrixPlugin> agent(m_objects[n]->GetAgent(0));
    const TRefPtr<TReportAvailability> record = thread.FindAvailability(agent->GetId());
    ASSERT_TRUE(record);
    TString uptime, downtime, unknown;
    record->FormatUptimeSummary(uptime, downtime, unknown, kT0, kT0 + kDay);
    const TTavrixPlugin::TUptimeStatistics& stored = agent->GetUptimeStatistics();
    for (int i = 0; i < TReportAvailability::kShareCount; ++i) {
      SCOPED_TRACE(i);
      EXPECT_FLOAT_EQ(stored.values[i], record->GetShare(i));
    }
    EXPECT_GT(stored.values[TReportAvailability::kUptimeOfMeasured], 0.0f);
    EXPECT_EQ(stored.periodStart, kT0);
    EXPECT_EQ(stored.periodEnd, kT0 + kDay);
  }
}

TEST_F(CReportThreadTest, TheBuildsResultDecidesTheNoticeAndTheRunAlwaysEnds) {
  ASSERT_TRUE(Core().GetWebServerSlot().Start());
  const uint32_t reportId = AddReport();
  static const struct {
    const char* what;
    const char* requester;
    bool exportData;
    int result;  // 2: the build throws
    std::vector<std::string> steps;
    bool notice;
    bool error;
    bool requeued = false;  // logged and back in the scheduler's queue
  } kCases[] = {
      {"locked named run", "alice", false, 1, {"build alice"}, true, false},
      {"done", "alice", false, 0, {"build alice"}, false, false},
      {"cancelled", "alice", false, -1, {"build alice"}, false, false},
      {"throws", "alice", false, 2, {"build alice"}, false, true},
      {"export", "bob", true, 0, {"begin export bob", "build bob", "end export bob"}, false,
       false},
      {"export throws", "bob", true, 2, {"begin export bob", "build bob"}, false, true},
      {"scheduled", "$$tavrix", false, 0, {"build $$tavrix"}, false, false},
      {"locked scheduled run", "$$tavrix", false, 1, {"build $$tavrix"}, false, false, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    Recorder().Clear();
    m_test.Model().ClearMessages();
    const int result = c.result;
    ScriptBuild([this, result](CReportThread& t) {
      Recorder().Record("build " + t.GetSettings().requester.Str());
      if (result == 2) throw std::runtime_error("broken chart");
      return result;
    });
    Core().GetReportRuns().GenerateReport(reportId, Settings(c.requester, c.exportData));
    ASSERT_TRUE(RunsEnded());
    std::vector<std::string> steps = Recorder().GetCallsStartingWith("build ");
    for (const std::string& call : Recorder().GetCallsStartingWith("begin export")) {
      steps.insert(steps.begin(), call);
    }
    for (const std::string& call : Recorder().GetCallsStartingWith("end export")) {
      steps.push_back(call);
    }
    EXPECT_EQ(steps, c.steps);
    if (c.notice) {
      EXPECT_EQ(UserPages(), std::vector<std::string>{
                                 "web server: user page 'Statistical database is locked, try "
                                 "again later' page index.xsi operator alice title Tavrix"});
    } else {
      EXPECT_TRUE(UserPages().empty());
    }
    EXPECT_EQ(m_test.Model().CountMessage("Unhandled error while creating report"),
              c.error ? 1 : 0);
    EXPECT_EQ(m_test.Model().CountMessage(
                  "Report Weekly not delivered: the statistical database is locked, it is made "
                  "again at the scheduler's next check"),
              c.requeued ? 1 : 0);
    EXPECT_EQ(Recorder().GetCallsStartingWith("scheduler: queue report run ").size(),
              c.requeued ? 1u : 0u);
  }
}

TEST_F(CReportThreadTest, ARunWithoutItsReportEndsAtOnceWithoutANotice) {
  ASSERT_TRUE(Core().GetWebServerSlot().Start());
  std::atomic<int> builds{0};
  ScriptBuild([&](CReportThread&) {
    ++builds;
    return 1;
  });
  Core().GetReportRuns().GenerateReport(999999, Settings("alice"));
  ASSERT_TRUE(RunsEnded());
  EXPECT_EQ(m_made.load(), 1);
  EXPECT_EQ(builds.load(), 0);
  EXPECT_TRUE(UserPages().empty());
}

TEST_F(CReportThreadTest, ASecondStartOfTheSameNameWaitsForTheFirstToEnd) {
  const uint32_t reportId = AddReport();
  std::atomic<bool> release{false};
  std::atomic<int> building{0};
  ScriptBuild([&](CReportThread& t) {
    ++building;
    while (!release.load() && t.IsRunning()) std::this_thread::sleep_for(1ms);
    return 0;
  });
  Core().GetReportRuns().GenerateReport(reportId, Settings("alice"));
  ASSERT_TRUE(WaitUntil([&] { return building.load() == 1; }, 10s));
  Core().GetReportRuns().GenerateReport(reportId, Settings("alice"));
  EXPECT_EQ(m_made.load(), 1);
  release = true;
  ASSERT_TRUE(RunsEnded());
  Core().GetReportRuns().GenerateReport(reportId, Settings("alice"));
  ASSERT_TRUE(RunsEnded());
  EXPECT_EQ(m_made.load(), 2);
  EXPECT_EQ(building.load(), 2);
}

TEST_F(CReportThreadTest, TheProgressReachesAHundredThroughTheReadsCounters) {
  WriteHistory();
  const uint32_t reportId = AddReport();
  std::vector<uint32_t> seen;
  ScriptBuild([&](CReportThread& t) {
    t.SetRequestTotal(3);
    t.GetAvailability(kAgentA);
    t.GetAvailability(kAgentB);
    EXPECT_EQ(t.ReadAvailability(StatusRequests({kAgentA})), IStatisticsDatabase::kReadOk);
    seen.push_back(t.GetProgress().run->GetStatus());
    EXPECT_EQ(t.ReadAvailability(StatusRequests({kAgentB, kAgentC})),
              IStatisticsDatabase::kReadOk);
    seen.push_back(t.GetProgress().run->GetStatus());
    EXPECT_EQ(t.FindAvailability(kAgentA)->GetSampleCount(), 9);
    return 0;
  });
  Core().GetReportRuns().GenerateReport(reportId, Settings("alice"));
  ASSERT_TRUE(RunsEnded());
  EXPECT_EQ(seen, (std::vector<uint32_t>{33, 100}));
}

TEST_F(CReportThreadTest, StoppingTheManagerEndsRunsInASlowBuild) {
  const uint32_t reportId = AddReport();
  std::atomic<int> building{0};
  std::atomic<int> stopped{0};
  ScriptBuild([&](CReportThread& t) {
    ++building;
    // Far longer than the test waits: only the cleared running flag ends it.
    const auto end = std::chrono::steady_clock::now() + 120s;
    while (t.IsRunning() && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(1ms);
    }
    if (!t.IsRunning()) ++stopped;
    return CReportThread::kBuildFailed;
  });
  for (const char* name : {"alice", "bob", "$$tavrix"}) {
    Core().GetReportRuns().GenerateReport(reportId, Settings(name));
  }
  ASSERT_TRUE(WaitUntil([&] { return building.load() == 3; }, 10s));
  TRefPtr<TReportRun> alice = Core().GetReportRuns().GetRunList().Find("alice");
  ASSERT_TRUE(alice);
  const auto before = std::chrono::steady_clock::now();
  Core().Shutdown();
  EXPECT_LT(std::chrono::steady_clock::now() - before, 60s);
  EXPECT_EQ(stopped.load(), 3);
  EXPECT_FALSE(alice->IsRunning());
  EXPECT_EQ(Core().GetRegisteredThreadCount(), 0);
  EXPECT_EQ(Core().GetReportRuns().GetRunList().GetCount(), 0);
}

}  // namespace
}  // namespace ov
