// The data extraction interface through the real web server (TPageCapture) over a manager with
// its recording parts: the command table, the operator's key and right, the chart size
// limits, the access rule of restricted operators, the status, uptime and operator texts and
// the directory page.
#include "web/pages/user/TUserModule.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "core/TListLocks.h"
#include "core/TOperator.h"
#include "core/TStatisticsParameter.h"
#include "core/TTavrixCore.h"
#include "foundation/TReadGuard.h"
#include "foundation/TWriteGuard.h"
#include "testing/TModelTestCore.h"
#include "testing/TPageCapture.h"
#include "testing/TRecordingGraphRenderer.h"
#include "testing/WaitUntil.h"
#include "web/pages/operators/TOperatorModule.h"

namespace ov {
namespace {

constexpr uint32_t kLockMs = 9000;
constexpr uint32_t kQuickAndAdmin = TOperator::kRightQuickLogin | TOperator::kRightSysadmin;

class TUserModuleTest : public ::testing::Test {
 protected:
  TUserModuleTest() : m_model(Options()) {
    m_model.Clock().Set(1700000000);
    m_host = m_model.AddObject("host<1>", {"probe"});
    m_host->SetName("host<1>");
    {
      TReadGuard own(m_host->GetLock());
      EXPECT_TRUE(own.Lock(kLockMs));
      m_agent = m_host->GetAgent(0);
    }
    m_admin = AddOperator("admin", kQuickAndAdmin);
    m_member = AddOperator("member", TOperator::kRightQuickLogin);
    m_outsider = AddOperator("outsider", TOperator::kRightQuickLogin);
    m_noRight = AddOperator("noright", TOperator::kRightObjectsRead);
    m_group = m_model.AddOperatorGroup("watch", {m_member});
    m_model.AddOperatorGroup("others", {m_outsider});
    m_host->SetOperatorGroupId(m_group);
    m_capture.SetUserModule(&m_user);
  }
  static TModelTestCore::TOptions Options() {
    TModelTestCore::TOptions options;
    options.fakeClock = true;
    return options;
  }
  uint32_t AddOperator(const char* login, uint32_t rights) {
    const uint32_t id = m_model.AddOperator(login);
    TOperatorStore& store = m_model.Core().GetModel().GetOperatorStore();
    {
      TWriteGuard operators(store.GetOperatorLock());
      EXPECT_TRUE(operators.Lock(kLockMs));
      store.FindOperator(id)->SetRights(rights);
    }
    TString key;
    EXPECT_TRUE(store.MakeOperatorQuickLoginKey(id, key));
    m_keys[login] = key.Str();
    return id;
  }
  // An extract request of the operator with his own key.
  TPageCapture::TPage Ask(const std::string& login, const std::string& query) {
    return m_capture.Get("extract.xsi?user=" + login + "&key=" + m_keys[login] + query);
  }
  // The agent's statistics values drawn, as the agent page shows them; how many there are.
  int DisplayCharts() {
    m_agent->AttachStatistics(false);
    int bound = 0;
    for (int i = 0; i < m_agent->GetStatisticsParameterCount(); ++i) {
      TStatisticsParameter* parameter = m_agent->GetStatisticsParameterAt(i);
      parameter->SetFlags(parameter->GetFlags() | TStatisticsParameter::kDisplayed);
      if (IStatisticsCollection* store = m_agent->GetStatisticsStore(parameter->GetId())) {
        parameter->SetCollection(store);
        ++bound;
      }
    }
    return bound;
  }
  std::string AgentId() const { return std::to_string(m_agent->GetId()); }

  TModelTestCore m_model;
  TOperatorModule m_operators{m_model.Core().GetPageContext()};
  TUserModule m_user{m_model.Core().GetPageContext(), &m_operators};
  TPageCapture m_capture;
  TRefPtr<TTavrixObject> m_host;
  TRefPtr<TTavrixPlugin> m_agent;
  uint32_t m_admin = 0, m_member = 0, m_outsider = 0, m_noRight = 0, m_group = 0;
  std::map<std::string, std::string> m_keys;
};

TEST_F(TUserModuleTest, CommandTableKeysAndRights) {
  {
    TWriteGuard own(m_agent->GetLock());
    ASSERT_TRUE(own.Lock(kLockMs));
    m_agent->SetResultText("Connection refused");
  }
  const std::string id = AgentId();
  static const std::string kUnknown = "<none>";
  const struct {
    std::string url;  // after "extract.xsi?"
    int status;
    std::string body;
    std::string contentType;
  } kCases[] = {
      {"user=admin&key=" + m_keys["admin"] + "&cmd=VERSION", 200, "2.1", "application/unknown"},
      {"user=admin&key=" + m_keys["admin"] + "&cmd=Version", 200, "2.1", "application/unknown"},
      {"user=admin&key=" + m_keys["admin"] + "&cmd=agent_StatusString&id=" + id, 200,
       "probe | Connection refused", "application/unknown"},
      // An administrator asking for an agent that is not there gets an empty text.
      {"user=admin&key=" + m_keys["admin"] + "&cmd=agent_statusstring&id=999999", 200, "",
       "application/unknown"},
      {"user=admin&key=" + m_keys["admin"], 404, "", kUnknown},
      {"user=admin&key=" + m_keys["admin"] + "&cmd=reboot", 404, "", kUnknown},
      {"user=admin&key=" + m_keys["admin"] + "&cmd=agent_statusstring", 404, "", kUnknown},
      {"user=admin&key=" + m_keys["admin"] + "&cmd=agent_uptimestring", 404, "", kUnknown},
      {"user=admin&key=" + m_keys["admin"] + "&cmd=operator_status", 404, "", kUnknown},
      {"user=admin&key=" + m_keys["admin"] + "&cmd=agent_graph&param1=0", 404, "", kUnknown},
      {"user=admin&key=" + m_keys["admin"] + "&cmd=agent_graph&id=" + id, 404, "", kUnknown},
      // A name that names no operator; no name at all.
      {"user=nobody&key=" + m_keys["admin"] + "&cmd=version", 404, "", kUnknown},
      {"key=" + m_keys["admin"] + "&cmd=version", 404, "", kUnknown},
      // Without the key, with another operator's key, without the quick-login right.
      {"user=admin&cmd=version", 403, "", kUnknown},
      {"user=admin&key=" + m_keys["member"] + "&cmd=version", 403, "", kUnknown},
      {"user=admin&key=&cmd=version", 403, "", kUnknown},
      {"user=noright&key=" + m_keys["noright"] + "&cmd=version", 403, "", kUnknown},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.url);
    const TPageCapture::TPage page = m_capture.Get("extract.xsi?" + c.url);
    EXPECT_EQ(page.status, c.status);
    EXPECT_EQ(page.body, c.body);
    EXPECT_EQ(page.contentType, c.contentType);
    EXPECT_TRUE(page.templateName.empty());
  }
  // Each refusal is logged with the caller's address, never with the key.
  int refusals = 0;
  for (const std::string& message : m_model.Messages()) {
    if (message.find("Data extraction refused for operator") == std::string::npos) continue;
    ++refusals;
    EXPECT_NE(message.find("127.0.0.1"), std::string::npos) << message;
    for (const auto& [login, key] : m_keys) EXPECT_EQ(message.find(key), std::string::npos);
  }
  EXPECT_EQ(refusals, 4);
}

TEST_F(TUserModuleTest, ChartSizesGridAndValueIndex) {
  ASSERT_GT(DisplayCharts(), 0);
  static const struct {
    const char* query;
    const char* size;
    const char* grid;
  } kCases[] = {
      {"&width=100&height=2000", "chart: size 250x512", "chart: axis labels"},
      {"&width=-1", "chart: size 1024x120", "chart: axis labels"},
      {"", "chart: size 747x120", "chart: axis labels"},
      {"&grid=0", "chart: size 747x120", "chart: no axis labels"},
      {"&grid=7&height=-5", "chart: size 747x512", "chart: axis labels"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.query);
    m_model.Recorder().Clear();
    const TPageCapture::TPage page =
        Ask("admin", "&cmd=agent_graph&param1=0&id=" + AgentId() + c.query);
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.contentType, "image/png");
    ASSERT_GE(page.body.size(), TRecordingGraphRenderer::kSignatureSize);
    EXPECT_EQ(page.body.substr(1, 3), "PNG");
    EXPECT_EQ(m_model.Recorder().Count(c.size), 1);
    EXPECT_EQ(m_model.Recorder().Count(c.grid), 1);
  }
  // A value beyond the agent's, and an agent that is not there.
  EXPECT_EQ(Ask("admin", "&cmd=agent_graph&param1=200&id=" + AgentId()).status, 404);
  EXPECT_EQ(Ask("admin", "&cmd=agent_graph&param1=0&id=999999").status, 404);
}

TEST_F(TUserModuleTest, RestrictedOperatorsReadOnlyTheirGroups) {
  DisplayCharts();
  const std::string agent = "&id=" + AgentId();
  static const struct {
    const char* login;
    const char* command;
    bool agentCommand;
    int status;
  } kCases[] = {
      {"admin", "agent_statusstring", true, 200},
      {"member", "agent_statusstring", true, 200},
      {"outsider", "agent_statusstring", true, 403},
      {"outsider", "agent_uptimestring", true, 403},
      {"outsider", "agent_graph&param1=0", true, 403},
      {"member", "agent_graph&param1=0", true, 200},
      {"member", "operator_status", false, 200},
      {"outsider", "operator_status", false, 403},
      {"admin", "operator_status", false, 200},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.login) + " " + c.command);
    const std::string target = c.agentCommand ? agent : "&id=" + std::to_string(m_member);
    EXPECT_EQ(Ask(c.login, std::string("&cmd=") + c.command + target).status, c.status);
  }
}

TEST_F(TUserModuleTest, UptimeOfAnAgentInAlarm) {
  {
    TWriteGuard own(m_agent->GetLock());
    ASSERT_TRUE(own.Lock(kLockMs));
    m_agent->SetStatus(TTavrixPlugin::kStatusAlarm);
    // On the agent's own clock.
    m_agent->SetStatusSince(m_agent->GetStatusSince() + m_agent->GetUptime() -
                            (86400 + 3600 + 60 + 1));
  }
  const TPageCapture::TPage page = Ask("admin", "&cmd=agent_uptimestring&id=" + AgentId());
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.body, "probe | *1d 1h 1m");
}

TEST_F(TUserModuleTest, OperatorLineAndTheLockOrder) {
  const std::string query = "&cmd=operator_status&id=" + std::to_string(m_member);
  EXPECT_EQ(Ask("admin", query).body, "member |  |  |  |  |  | n/a | Offline\n");
  {
    TOperatorStore& store = m_model.Core().GetModel().GetOperatorStore();
    TWriteGuard operators(store.GetOperatorLock());
    ASSERT_TRUE(operators.Lock(kLockMs));
    store.FindOperator(m_member)->SetInfo("Mia <M>", "555", "", "Street 1", "", "");
  }
  EXPECT_EQ(Ask("admin", query).body, "Mia <M> | 555 |  | Street 1 |  |  | n/a | Offline\n");

  // Another thread holds the operators lock and then asks for the scheduler lock while the
  // request waits: taken in the one order, neither waits for the other.
  std::atomic<bool> held{false};
  std::atomic<bool> asked{false};
  std::atomic<bool> schedulerHad{false};
  std::thread other([&] {
    TListLocks locks(m_model.Core().GetListLocks(), {{TListLocks::kOperators, TListLocks::kWrite}});
    ASSERT_TRUE(locks.Lock(kLockMs));
    held = true;
    while (!asked) std::this_thread::yield();
    // Time for the request to reach its wait for the operators lock.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    locks.Add(TListLocks::kScheduler, TListLocks::kWrite);
    schedulerHad = locks.Lock(kLockMs);
  });
  while (!held) std::this_thread::yield();
  const auto start = std::chrono::steady_clock::now();
  std::future<TPageCapture::TPage> answer =
      std::async(std::launch::async, [&] { return Ask("admin", query); });
  asked = true;
  other.join();
  const TPageCapture::TPage page = answer.get();
  EXPECT_TRUE(schedulerHad);
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.body, "Mia <M> | 555 |  | Street 1 |  |  | n/a | Offline\n");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kLockMs));
}

TEST_F(TUserModuleTest, DirectoryAndCreditsArePages) {
  const TPageCapture::TPage dir = Ask("member", "&cmd=dir");
  EXPECT_EQ(dir.status, 200);
  EXPECT_EQ(dir.contentType, "text/html; charset=utf-8");
  EXPECT_NE(dir.body.find("<title>Data extraction directory list</title>"), std::string::npos);
  EXPECT_NE(dir.body.find("<small>" + AgentId() + "</small>"), std::string::npos);
  EXPECT_NE(dir.body.find("<small>host&lt;1&gt;</small>"), std::string::npos);
  EXPECT_EQ(dir.body.find("host<1>"), std::string::npos);
  EXPECT_NE(dir.body.find("<small>member</small>"), std::string::npos);
  EXPECT_EQ(dir.body.find("<small>outsider</small>"), std::string::npos);
  // The outsider's groups hold no object: his directory lists only himself.
  const TPageCapture::TPage other = Ask("outsider", "&cmd=dir");
  EXPECT_EQ(other.body.find("<small>" + AgentId() + "</small>"), std::string::npos);
  EXPECT_NE(other.body.find("<small>outsider</small>"), std::string::npos);

  const TPageCapture::TPage credits = Ask("member", "&cmd=credits");
  EXPECT_EQ(credits.status, 200);
  EXPECT_EQ(credits.contentType, "text/html; charset=utf-8");
  EXPECT_NE(credits.body.find("Orvanta"), std::string::npos);
}

}  // namespace
}  // namespace ov
