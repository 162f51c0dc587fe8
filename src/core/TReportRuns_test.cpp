// Report runs: the single registration per requester, the report copy with its input labels,
// the page template and cancelling.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/TModel.h"
#include "core/TTavrixCore.h"
#include "core/TTavrixObject.h"
#include "foundation/TWriteGuard.h"
#include "testing/TFakeClock.h"
#include "testing/TModelTestCore.h"
#include "testing/TScriptedTestPlugin.h"
#include "testing/WaitUntil.h"

namespace ov {
namespace {

using namespace std::chrono_literals;

class TReportRunsTest : public ::testing::Test {
 protected:
  TReportRunsTest() { Core().SetClock(m_clock); }
  ~TReportRunsTest() override {
    Factory().holdReportThreads = false;
    // Every started report thread has removed its run before the manager goes.
    EXPECT_TRUE(WaitUntil([&] { return Core().GetRegisteredThreadCount() == 0; }, 10s));
  }

  TTavrixCore& Core() { return m_model.Core(); }
  TReportRuns& Runs() { return Core().GetReportRuns(); }
  TCallRecorder& Recorder() { return m_model.Recorder(); }
  TRecordingCoreFactory& Factory() {
    return static_cast<TRecordingCoreFactory&>(Core().GetFactory());
  }

  static TReportRunSettings Settings(const char* requester) {
    TReportRunSettings settings;
    settings.requester = requester;
    return settings;
  }

  int Created() { return m_model.Recorder().Count("report thread: create"); }

  std::vector<std::string> ThreadCalls(const std::string& what) {
    return Recorder().GetCallsStartingWith("report thread: " + what);
  }

  TRefPtr<TTavrixObject> AddObject(const char* name, std::initializer_list<const char*> agents) {
    return m_model.AddObject(name, agents);
  }

  // A report named `name` with one graph whose inputs are (object, agent, type, label).
  struct TInput {
    uint32_t objectId;
    uint32_t agentId;
    uint16_t type;
    const char* label;
  };
  TRefPtr<TReport> AddReport(const char* name, std::initializer_list<TInput> inputs) {
    TRefPtr<TReport> report = MakeRef<TReport>();
    report->SetName(name);
    TRefPtr<TReportGraph> graph = MakeRef<TReportGraph>();
    for (const TInput& given : inputs) {
      TRefPtr<TReportInput> input = MakeRef<TReportInput>();
      input->SetObjectId(given.objectId);
      input->SetAgentId(given.agentId);
      input->SetInputType(given.type);
      input->SetName(given.label);
      graph->AddInput(input);
    }
    report->AddItem(graph);
    TWriteGuard reports(Core().GetModel().GetReportStore().GetLock());
    EXPECT_TRUE(reports.Lock(TTavrixCore::kLockTimeoutMs));
    Core().GetModel().GetReportStore().AddReport(report, true);
    return report;
  }

  TFakeClock m_clock{1750000000};
  TModelTestCore m_model;
};

TEST_F(TReportRunsTest, ASecondRequestOfTheSameRequesterDoesNothingWhileTheFirstRuns) {
  Factory().holdReportThreads = true;
  Runs().GenerateReport(0, Settings("alice"));
  ASSERT_TRUE(Recorder().WaitFor("report thread: start", 1, 10s));
  TRefPtr<TReportRun> run = Runs().GetRunList().Find("alice");
  ASSERT_TRUE(run);
  EXPECT_EQ(run->GetId(), 1u);

  Runs().GenerateReport(0, Settings("alice"));
  EXPECT_EQ(Created(), 1);
  EXPECT_EQ(Runs().GetRunList().GetCount(), 1);

  // Another operator runs at the same time.
  Runs().GenerateReport(0, Settings("bob"));
  EXPECT_EQ(Created(), 2);
  EXPECT_TRUE(Runs().GetRunList().Find("bob"));

  Factory().holdReportThreads = false;
  ASSERT_TRUE(Recorder().WaitFor("report thread: done", 2, 10s));
  EXPECT_EQ(Runs().GetRunList().GetCount(), 0);
  // Once the run has ended the requester may start the next one.
  Runs().GenerateReport(0, Settings("alice"));
  EXPECT_EQ(Created(), 3);
}

TEST_F(TReportRunsTest, ASecondRequestDuringTheFirstOnesRegistrationStartsNothing) {
  std::mutex mutex;
  std::condition_variable changed;
  bool inHook = false;
  bool release = false;
  // The first run stays registered until the end, so the second request cannot slip in
  // after it has finished.
  Factory().holdReportThreads = true;
  Runs().GetRunList().SetRegisterHook([&](const TString&) {
    std::unique_lock<std::mutex> hold(mutex);
    inHook = true;
    changed.notify_all();
    changed.wait(hold, [&] { return release; });
  });
  std::thread first([&] { Runs().GenerateReport(0, Settings("alice")); });
  {
    std::unique_lock<std::mutex> hold(mutex);
    ASSERT_TRUE(changed.wait_for(hold, 10s, [&] { return inHook; }));
  }
  // The first request has checked and not yet registered: the second one must not get through.
  std::atomic<bool> secondDone{false};
  std::thread second([&] {
    Runs().GenerateReport(0, Settings("alice"));
    secondDone = true;
  });
  EXPECT_EQ(Created(), 0);
  {
    std::lock_guard<std::mutex> hold(mutex);
    release = true;
  }
  changed.notify_all();
  first.join();
  second.join();
  EXPECT_TRUE(secondDone);
  EXPECT_EQ(Created(), 1);
  Factory().holdReportThreads = false;
  ASSERT_TRUE(Recorder().WaitFor("report thread: done", 1, 10s));
  Runs().GetRunList().SetRegisterHook(nullptr);
}

TEST_F(TReportRunsTest, ScheduledRunsAreRegisteredAndCanBeCancelled) {
  Factory().holdReportThreads = true;
  TReportRunSettings settings = Settings(TReportRunSettings::kSystemRequester);
  settings.exportData = true;
  Runs().GenerateReport(0, settings);
  ASSERT_TRUE(Recorder().WaitFor("report thread: start", 1, 10s));
  uint32_t status = 7;
  TRefPtr<TReportRun> run = Runs().GetRunList().Find("$$tavrix", status);
  ASSERT_TRUE(run);
  EXPECT_EQ(status, 0u);
  EXPECT_TRUE(run->IsExport());
  // The scheduler's check finds it, so the next scheduled report waits.
  Runs().GenerateReport(0, Settings(TReportRunSettings::kSystemRequester));
  EXPECT_EQ(Created(), 1);

  EXPECT_FALSE(Runs().CancelReportRun("nobody"));
  EXPECT_TRUE(Runs().CancelReportRun("$$tavrix"));
  EXPECT_FALSE(run->IsRunning());
  ASSERT_TRUE(Recorder().WaitFor("report thread: cancelled", 1, 10s));
  ASSERT_TRUE(Recorder().WaitFor("report thread: done", 1, 10s));
  EXPECT_FALSE(Runs().GetRunList().Find("$$tavrix"));
}

TEST_F(TReportRunsTest, NoThreadNoRegistration) {
  Factory().reportThreadMissing = true;
  Runs().GenerateReport(0, Settings("alice"));
  EXPECT_EQ(Runs().GetRunList().GetCount(), 0);
  Factory().reportThreadMissing = false;
  Runs().GenerateReport(0, Settings("alice"));
  EXPECT_EQ(Created(), 1);
}

TEST_F(TReportRunsTest, TheCopyIsLabelledFromTheModelAndTheOriginalStaysAsItWas) {
  TRefPtr<TTavrixObject> web = AddObject("web1", {"ping", "http"});
  const uint32_t ping = web->GetAgent(0)->GetId();
  const uint32_t http = web->GetAgent(1)->GetId();
  TRefPtr<TReport> report = AddReport(
      "Weekly", {{web->GetId(), ping, IStatisticsDatabase::kStatusType, "old a"},
                 {web->GetId(), http, TRecordingCoreFactory::kValueParameter, "old b"},
                 {web->GetId(), 999999, IStatisticsDatabase::kStatusType, "gone agent"},
                 {999998, ping, IStatisticsDatabase::kStatusType, "gone object"},
                 {web->GetId(), http, 300, "wide type"}});
  Runs().GenerateReport(report->GetId(), Settings("alice"));
  const std::vector<std::string> reports = ThreadCalls("report ");
  ASSERT_EQ(reports.size(), 1u);
  const std::string prefix = "report thread: report Weekly #";
  const std::string suffix =
      " [web1 - ping - Status|web1 - http|gone agent|gone object|web1 - http] at 1750000000";
  ASSERT_EQ(reports[0].rfind(prefix, 0), 0u) << reports[0];
  ASSERT_GT(reports[0].size(), prefix.size() + suffix.size());
  EXPECT_EQ(reports[0].substr(reports[0].size() - suffix.size()), suffix);
  // A private copy with an id of its own.
  const std::string copyId = reports[0].substr(
      prefix.size(), reports[0].size() - prefix.size() - suffix.size());
  EXPECT_NE(copyId, std::to_string(report->GetId()));
  TRefPtr<TReportInput> original = report->GetGraph(0)->GetInput(0);
  EXPECT_EQ(original->GetName(), "old a");
}

TEST_F(TReportRunsTest, AnUnknownReportGivesTheThreadNoCopyAndTheTimeIsTheGivenOne) {
  Runs().GenerateReport(424242, Settings("alice"), 1234567);
  const std::vector<std::string> reports = ThreadCalls("report ");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], "report thread: report none at 1234567");
}

TEST_F(TReportRunsTest, ThePageTemplateAndTheSettingsGoToTheThread) {
  Factory().webTemplates["report_interndata.itp"] = "operator page";
  Factory().webTemplates["report_finished.xsi"] = "finished page";
  ASSERT_TRUE(Core().GetWebServerSlot().Start());
  static const struct {
    const char* requester;
    const char* templateText;
  } kCases[] = {
      {"alice", "operator page"},
      {"   ", "finished page"},  // blanks only: not an operator, but registered under them
      {"", "finished page"},
      {"$$tavrix", "finished page"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.requester);
    Recorder().Clear();
    Factory().holdReportThreads = true;
    TReportRunSettings settings = Settings(c.requester);
    settings.users.Add("alice");
    settings.users.Add("bob");
    settings.exportFileName = "out.csv";
    settings.separator = ',';
    settings.ftpHost = "ftp.example";
    settings.ftpPort = 2121;
    Runs().GenerateReport(0, settings);
    ASSERT_TRUE(Recorder().WaitFor("report thread: start", 1, 10s));
    EXPECT_TRUE(Runs().GetRunList().Find(c.requester));
    const std::vector<std::string> given = ThreadCalls("settings");
    ASSERT_EQ(given.size(), 1u);
    EXPECT_EQ(given[0], "report thread: settings '" + std::string(c.requester) +
                            "' template '" + c.templateText +
                            "' users alice,bob export off file 'out.csv' "
                            "separator , odbc '' copy '' ftp ftp.example:2121");
    Factory().holdReportThreads = false;
    ASSERT_TRUE(Recorder().WaitFor("report thread: done", 1, 10s));
  }
}

TEST_F(TReportRunsTest, AfterShutdownBeganNoRunStarts) {
  Core().Shutdown();
  Runs().GenerateReport(0, Settings("alice"));
  EXPECT_EQ(Created(), 0);
  EXPECT_EQ(Runs().GetRunList().GetCount(), 0);
}

}  // namespace
}  // namespace ov
