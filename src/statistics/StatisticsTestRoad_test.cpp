// The agent base storing through a test thread into the real statistics database.
#include <gtest/gtest.h>

#include <vector>

#include "core/TModel.h"
#include "core/TTavrixObject.h"
#include "foundation/TWriteGuard.h"
#include "statistics/TStatisticsDatabase.h"
#include "testing/TStatisticsTestCore.h"
#include "testing/TTestRoadFixture.h"

namespace ov {
namespace {

constexpr float kNo = TStatSample::kNoValue;
constexpr float kStop = TStatSample::kStopped;
constexpr float kStart = TStatSample::kStarted;

class StatisticsTestRoadTest : public TTestRoadFixture {
 protected:
  StatisticsTestRoadTest() {
    m_factory.makeStatisticsDatabase = [](TTavrixCore& core) {
      return std::make_unique<TStatisticsDatabase>(core.GetStatisticsContext());
    };
    MakeCore();
    m_t0 = m_clock.Now();
  }
  ~StatisticsTestRoadTest() override {
    if (m_object) m_object->RemoveAllAgents();
  }

  // An agent whose status is stored (test time as the catalogue has it: not stored), in an
  // object of the manager; alarm at the first failure.
  TRefPtr<TScriptedTestPlugin> AddStoringAgent() {
    TRefPtr<TScriptedTestPlugin> agent(new TScriptedTestPlugin());
    agent->SetContext(m_core);  // brings the catalogue's entries of the declared types
    agent->SetClock(m_clock);
    agent->SetId(4711);
    agent->SetName("pinged");
    agent->GetAlarmState().SetAlarmGeneration(1);
    agent->FindStatisticsParameter(IStatisticsDatabase::kStatusType)
        ->SetFlags(TStatisticsParameter::kStored | TStatisticsParameter::kDisplayed);
    m_object = MakeRef<TTavrixObject>();
    m_object->SetId(4710);
    m_object->AddAgent(agent.Get());  // binds the statistics and stores the first status
    TWriteGuard objects(m_core->GetModel().GetObjectStore().GetLock());
    EXPECT_TRUE(objects.Lock(IStatisticsContext::kLockTimeoutMs));
    m_core->GetModel().GetObjectStore().AddLoadedObject(m_object.Get());
    return agent;
  }

  // The time of the n-th test (the first at one minute after the start).
  int64_t T(int n) const { return m_t0 + 60 * n; }

  int64_t m_t0 = 0;
  TRefPtr<TTavrixObject> m_object;
};

TEST_F(StatisticsTestRoadTest, MinuteTestsFillHistoryAndPendingRecords) {
  TRefPtr<TScriptedTestPlugin> agent = AddStoringAgent();
  auto* status = static_cast<TStatisticsCollection*>(agent->GetStatusCollection());
  auto* testTime = static_cast<TStatisticsCollection*>(agent->GetTestTimeCollection());
  ASSERT_NE(status, nullptr);
  ASSERT_NE(testTime, nullptr);
  EXPECT_TRUE(status->IsPassThrough());
  EXPECT_TRUE(status->IsStorageEnabled());
  EXPECT_FALSE(testTime->IsPassThrough());

  // Twenty tests a minute apart; every fifth fails and, at alarm generation 1, is an alarm.
  for (int n = 1; n <= 20; ++n) {
    SCOPED_TRACE(n);
    agent->Script({n % 5 != 0});
    m_clock.Set(T(n));
    ASSERT_TRUE(RunTest(*agent));
  }

  // Status: 1 Ok, 3 Alarm, unaveraged; a run of equal values keeps its first sample and a
  // last one that moves with it. The records get the same samples.
  const std::vector<TSample> statusSamples = {
      {m_t0, 1.0f},  {T(4), 1.0f},  {T(5), 3.0f},  {T(6), 1.0f},  {T(9), 1.0f},  {T(10), 3.0f},
      {T(11), 1.0f}, {T(14), 1.0f}, {T(15), 3.0f}, {T(16), 1.0f}, {T(19), 1.0f}, {T(20), 3.0f}};
  ExpectSamples(SamplesOf(*status, false), statusSamples);
  ExpectSamples(SamplesOf(*status, true), statusSamples);

  // Test time (0 s on the standing clock, no value for a failed test): minute averages stamped
  // with their minute's start; a failure closes its minute and leaves the gap marker. Not
  // stored, so no records.
  ExpectSamples(SamplesOf(*testTime, false),
         {{T(1), 0.0f}, {T(4), 0.0f}, {T(5), kNo}, {T(6), 0.0f}, {T(9), 0.0f}, {T(10), kNo},
          {T(11), 0.0f}, {T(14), 0.0f}, {T(15), kNo}, {T(16), 0.0f}, {T(19), 0.0f},
          {T(20), kNo}});
  ExpectSamples(SamplesOf(*testTime, true), {});
  EXPECT_EQ(status->GetNewestTime(), T(20));

  // A restart an hour later: the gap and the stop marker one second after the newest sample,
  // then the start marker and Ok at the restart.
  m_clock.Set(T(20) + 3600);
  m_core->GetModel().MarkStatisticsRestart();
  std::vector<TSample> restarted = statusSamples;
  restarted.push_back({T(20) + 1, kNo});
  restarted.push_back({T(20) + 1, kStop});
  restarted.push_back({T(20) + 3600, kStart});
  restarted.push_back({T(20) + 3600, 1.0f});
  ExpectSamples(SamplesOf(*status, false), restarted);
  ExpectSamples(SamplesOf(*status, true), restarted);
  // The test time is not stored: no markers.
  EXPECT_EQ(SamplesOf(*testTime, false).size(), 12u);
}

}  // namespace
}  // namespace ov
