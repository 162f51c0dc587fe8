// The uptime statistics refresh from the agents' stored status samples.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/TModel.h"
#include "core/TTavrixCore.h"
#include "core/TTavrixObject.h"
#include "foundation/TReadGuard.h"
#include "testing/TFakeClock.h"
#include "testing/THeldLock.h"
#include "testing/TModelTestCore.h"
#include "testing/TScriptedTestPlugin.h"
#include "testing/WaitUntil.h"

namespace ov {
namespace {

using namespace std::chrono_literals;

// November 2026, as the scheduler passes it in December.
constexpr int64_t kFrom = 1793491200;      // 2026-11-01 00:00:00
constexpr int64_t kTo = 1796083199;        // 2026-11-30 23:59:59
constexpr int64_t kNow = 1796083200 + 86400 * 13;

class TReportRunsUptimeTest : public ::testing::Test {
 protected:
  TReportRunsUptimeTest() { Core().SetClock(m_clock); }

  TTavrixCore& Core() { return m_model.Core(); }
  TReportRuns& Runs() { return Core().GetReportRuns(); }
  TRecordingCoreFactory& Factory() {
    return static_cast<TRecordingCoreFactory&>(Core().GetFactory());
  }

  // An object with `agents` agents, each with a summary of an earlier refresh.
  TRefPtr<TTavrixObject> AddObject(const char* name, int agents) {
    TRefPtr<TTavrixObject> object = m_model.AddObject(name);
    for (int i = 0; i < agents; ++i) {
      TRefPtr<TTavrixPlugin> agent = MakeRef<TScriptedTestPlugin>();
      EXPECT_TRUE(Core().GetModel().GetObjectStore().TestObject(object.Get(), agent.Get()));
      agent->SetUptimeStatistics(kOld);
    }
    return object;
  }

  // Stores status samples of the agent: the clock moves to each time (an offset from the
  // period start) and the value is stored then, as a test would.
  void Store(TTavrixPlugin& agent, std::initializer_list<std::pair<int64_t, float>> samples) {
    TRefPtr<IStatisticsCollection> series = Core().GetStatisticsDatabase()->GetCollection(
        agent.GetId(), IStatisticsDatabase::kStatusType);
    for (const auto& [offset, value] : samples) {
      m_clock.Set(kFrom + offset);
      series->StoreValue(m_clock.Now(), value);
    }
    m_clock.Set(kNow);
  }

  static TTavrixPlugin::TUptimeStatistics Uptime(TTavrixPlugin& agent) {
    TReadGuard lock(agent.GetLock());
    EXPECT_TRUE(lock.Lock(TTavrixCore::kLockTimeoutMs));
    return agent.GetUptimeStatistics();
  }

  static inline const TTavrixPlugin::TUptimeStatistics kOld = {{1, 2, 3, 4, 5, 6}, 10, 20};
  static inline const TTavrixPlugin::TUptimeStatistics kZero = {};

  TFakeClock m_clock{kNow};
  TModelTestCore m_model;
};

TEST_F(TReportRunsUptimeTest, SummariesFromTheStoredSamplesOfTheActiveAgents) {
  TRefPtr<TTavrixObject> web = AddObject("web", 4);
  TRefPtr<TTavrixObject> off = AddObject("off", 1);
  off->SetActive(false);
  TTavrixPlugin& measured = *web->GetAgent(0);
  TTavrixPlugin& inactive = *web->GetAgent(1);
  TTavrixPlugin& silent = *web->GetAgent(2);
  TTavrixPlugin& onlyMarkers = *web->GetAgent(3);
  inactive.SetActive(false);
  // Up 2 h, down 1 h of 3 measured hours; one sample before and one after the period are not
  // read.
  Store(measured, {{-3600, 3}, {0, 1}, {3600, 1}, {7200, 3}, {10800, 1}, {kTo - kFrom + 60, 3}});
  Store(inactive, {{0, 1}, {3600, 1}});
  Store(onlyMarkers, {{0, TStatisticsParameter::kStartMark}, {60, TStatisticsParameter::kNoValue}});
  Store(*off->GetAgent(0), {{0, 1}, {3600, 1}});

  m_model.Recorder().Clear();
  Runs().RefreshUptimeStatistics(kFrom, kTo);

  // Only the active agents of active objects are read.
  EXPECT_EQ(m_model.Recorder().GetCallsStartingWith("statistics database: read range"),
            std::vector<std::string>{"statistics database: read range " +
                                     std::to_string(measured.GetId()) + " " +
                                     std::to_string(silent.GetId()) + " " +
                                     std::to_string(onlyMarkers.GetId())});
  const TTavrixPlugin::TUptimeStatistics uptime = Uptime(measured);
  const double period = static_cast<double>(kTo - kFrom);
  EXPECT_FLOAT_EQ(uptime.values[0], 200.0f / 3.0f);
  EXPECT_FLOAT_EQ(uptime.values[1], static_cast<float>(7200.0 / period * 100.0));
  EXPECT_FLOAT_EQ(uptime.values[2], 100.0f / 3.0f);
  EXPECT_FLOAT_EQ(uptime.values[3], static_cast<float>(3600.0 / period * 100.0));
  EXPECT_FLOAT_EQ(uptime.values[4], 0.0f);
  EXPECT_FLOAT_EQ(uptime.values[5], 0.0f);
  EXPECT_EQ(uptime.periodStart, static_cast<uint32_t>(kFrom));
  EXPECT_EQ(uptime.periodEnd, static_cast<uint32_t>(kTo));
  // Zeros for an inactive agent, one without samples and one whose shares are all zero; an
  // inactive object's agents keep theirs.
  EXPECT_EQ(Uptime(inactive), kZero);
  EXPECT_EQ(Uptime(silent), kZero);
  EXPECT_EQ(Uptime(onlyMarkers), kZero);
  EXPECT_EQ(Uptime(*off->GetAgent(0)), kOld);
  EXPECT_TRUE(m_model.Messages().empty());
}

TEST_F(TReportRunsUptimeTest, ADatabaseFailureIsLoggedAndLeavesTheZeros) {
  static const struct {
    int result;
    const char* message;
  } kCases[] = {
      {1, "Cannot update agent uptime statistics, resources locked"},
      {2, "Cannot update agent uptime statistics, failed to read database"},
      {3, "Cannot update agent uptime statistics, index file or data file damaged"},
      {7, "Unable to update agent uptime statistics"},
  };
  TRefPtr<TTavrixObject> web = AddObject("web", 1);
  TTavrixPlugin& agent = *web->GetAgent(0);
  Store(agent, {{0, 1}, {3600, 1}, {7200, 1}});
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.result);
    agent.SetUptimeStatistics(kOld);
    m_model.ClearMessages();
    Factory().statisticsReadResult = c.result;
    Runs().RefreshUptimeStatistics(kFrom, kTo);
    EXPECT_EQ(m_model.Messages(), std::vector<std::string>{c.message});
    EXPECT_EQ(Uptime(agent), kZero);
  }
  Factory().statisticsReadResult = 0;
  Runs().RefreshUptimeStatistics(kFrom, kTo);
  EXPECT_FLOAT_EQ(Uptime(agent).values[0], 100.0f);
}

TEST_F(TReportRunsUptimeTest, TheWorkerThreadRefreshesAndEnds) {
  TRefPtr<TTavrixObject> web = AddObject("web", 1);
  TTavrixPlugin& agent = *web->GetAgent(0);
  Store(agent, {{0, 1}, {3600, 3}});
  ASSERT_TRUE(Runs().StartUptimeRefresh(kFrom, kTo));
  (void)WaitUntil([&] { return Core().GetRegisteredThreadCount() == 0; }, 10s);
  ASSERT_EQ(Core().GetRegisteredThreadCount(), 0);
  EXPECT_FLOAT_EQ(Uptime(agent).values[0], 100.0f);
  // Once the shutdown has begun no refresh starts.
  Core().Shutdown();
  EXPECT_FALSE(Runs().StartUptimeRefresh(kFrom, kTo));
}

TEST_F(TReportRunsUptimeTest, TheObjectsLockHeldLogsAndChangesNothing) {
  TRefPtr<TTavrixObject> web = AddObject("web", 1);
  {
    THeldLock held(Core().GetModel().GetObjectStore().GetLock());
    Runs().RefreshUptimeStatistics(kFrom, kTo);
  }
  EXPECT_EQ(m_model.Messages(),
            std::vector<std::string>{"Cannot update agent uptime statistics, resources locked"});
  EXPECT_EQ(Uptime(*web->GetAgent(0)), kOld);
}

}  // namespace
}  // namespace ov
