// An operator's report run through the program's own parts: the real statistics database,
// the report thread and the web server with its file store; the page and charts are fetched
// over HTTP by the operator's session and refused to another operator's.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/TAppCoreFactory.h"
#include "app/TAppWebServer.h"
#include "core/TModel.h"
#include "core/TOperator.h"
#include "core/TTavrixCore.h"
#include "foundation/TWriteGuard.h"
#include "model/TReportImage.h"
#include "statistics/TStatisticsDatabase.h"
#include "testing/TFakeClock.h"
#include "testing/THeldLock.h"
#include "testing/TNginxPeer.h"
#include "testing/TTempDir.h"
#include "testing/TTimeZoneGuard.h"
#include "testing/WaitUntil.h"
#include "testing/WebTestClient.h"

namespace ov {
namespace {

using namespace std::chrono_literals;

constexpr int64_t kNow = 1700000000;        // Tue, 14 Nov 2023 22:13:20 UTC
constexpr int64_t kYesterday = 1699833600;  // Mon, 13 Nov 2023 00:00:00 UTC
constexpr uint32_t kAgent = 4711;

std::string LogIn(uint16_t port, const std::string& name) {
  return LogInCookie(port, name, "Secret1");
}

TResponse Fetch(uint16_t port, const std::string& url, const std::string& cookie) {
  TClient client(port);
  return client.Get(url, cookie);
}

TEST(TAppReportsTest, AnOperatorsRunLeavesItsPageInThatOperatorsAreaOnly) {
  const TTimeZoneGuard zone("UTC");
  TTempDir root(true);
  for (const char* name : {"www.dat", "resource.lng", "font.kfv"}) {
    std::filesystem::copy_file(OV_BINARY_DIR + "/bin/" + name, root.File(name));
  }
  std::ofstream(root.File("init.cfg")) << "webserver_port=" << FindClosedLoopbackPort() << "\n";
  std::filesystem::create_directories(root.File("reports/images/logo"));
  std::ofstream(root.File("reports/images/pic.png"), std::ios::binary) << "picture";
  std::ofstream(root.File("reports/images/logo/logo.png"), std::ios::binary) << "logo";

  TFakeClock clock(kYesterday);
  TAppCoreFactory factory;
  TTavrixCore core(factory);
  core.SetClock(clock);
  core.GetBitmapFont()->Load("font.kfv");
  auto& database = static_cast<TStatisticsDatabase&>(*core.GetStatisticsDatabase());
  TRefPtr<IStatisticsCollection> values =
      database.GetCollection(kAgent, IStatisticsDatabase::kTestTimeType);
  ASSERT_TRUE(values);
  for (int hour = 1; hour < 24; ++hour) {
    const int64_t t = kYesterday + 3600 * hour;
    clock.Set(t);
    values->StoreValue(t, static_cast<float>(10 + hour % 5));
  }
  clock.Set(kNow);
  ASSERT_TRUE(database.WriteOut(core.GetStatisticsFolder()));

  for (const char* login : {"alice", "bob"}) {
    TRefPtr<TOperator> op = MakeRef<TOperator>();
    op->SetUserName(login);
    op->SetPassword("Secret1");
    op->SetRights(0x40);
    ASSERT_TRUE(core.GetModel().GetOperatorStore().AddOperator(op.Get()));
  }
  TRefPtr<TReport> report = MakeRef<TReport>();
  {
    TRefPtr<TReportTemplate> look = MakeRef<TReportTemplate>();
    look->SetSchemeId(1);
    look->SetLogo("logo.png");
    TRefPtr<TReportGraph> graph = MakeRef<TReportGraph>();
    graph->SetPeriod(TReportGraph::kLastDay);
    graph->SetWidth(300);
    graph->SetHeight(150);
    TRefPtr<TReportInput> input = MakeRef<TReportInput>();
    input->SetAgentId(kAgent);
    input->SetParameterType(IStatisticsDatabase::kTestTimeType);
    graph->AddInput(input);
    TRefPtr<TReportImage> image = MakeRef<TReportImage>();
    image->SetImage("pic.png");
    TWriteGuard reports(core.GetModel().GetReportStore().GetLock());
    ASSERT_TRUE(reports.Lock(TTavrixCore::kLockTimeoutMs));
    core.GetModel().GetReportStore().AddReportTemplate(look);
    report->SetName("First");
    report->SetTemplateId(look->GetId());
    report->AddItem(graph);
    report->AddItem(image);
    core.GetModel().GetReportStore().AddReport(report, true);
  }

  ASSERT_TRUE(core.GetWebServerSlot().Start());
  auto* web = dynamic_cast<TAppWebServer*>(core.GetWebServerSlot().GetServer());
  ASSERT_NE(web, nullptr);
  const uint16_t port = web->GetServer().GetPort();
  const std::string alice = LogIn(port, "alice");
  const std::string bob = LogIn(port, "bob");
  ASSERT_FALSE(alice.empty());
  ASSERT_FALSE(bob.empty());

  const auto run = [&](const char* name) {
    report->SetName(name);
    TReportRunSettings settings;
    settings.requester = "alice";
    core.GetReportRuns().GenerateReport(report->GetId(), settings, kNow);
    ASSERT_TRUE(WaitUntil(
        [&] {
          return core.GetReportRuns().GetRunList().GetCount() == 0 &&
                 core.GetRegisteredThreadCount() == 0;
        },
        30s));
  };
  const std::string page = "usr/alice/reports/immediate/report_graph_data.ihtm";
  const std::string chart = "usr/alice/reports/immediate/graph_0.png";

  run("First");
  TResponse r = Fetch(port, page, alice);
  EXPECT_EQ(r.status, "HTTP/1.1 200 OK");
  EXPECT_NE(r.body.find("First"), std::string::npos);
  EXPECT_NE(r.body.find("src=\"/usr/alice/reports/immediate/graph_0.png\""), std::string::npos)
      << r.body;
  EXPECT_NE(r.body.find("src=\"/tmp/image/pic.png\""), std::string::npos);
  EXPECT_NE(r.body.find("src=\"/tmp/logo/logo.png\""), std::string::npos);
  r = Fetch(port, chart, alice);
  EXPECT_EQ(r.status, "HTTP/1.1 200 OK");
  EXPECT_EQ(r.body.substr(0, 4), "\x89PNG");
  for (const std::string& url : {page, chart}) {
    SCOPED_TRACE(url);
    EXPECT_EQ(Fetch(port, url, bob).status.substr(9, 3), "404");
  }
  EXPECT_EQ(Fetch(port, "tmp/image/pic.png", alice).body, "picture");
  EXPECT_EQ(Fetch(port, "tmp/logo/logo.png", alice).body, "logo");

  // A second run replaces the page.
  run("Second");
  r = Fetch(port, page, alice);
  EXPECT_NE(r.body.find("Second"), std::string::npos);
  EXPECT_EQ(r.body.find("First"), std::string::npos);

  // A locked database stores nothing and leaves the notice in the operator's session.
  database.SetFileLockTries(10, 1);
  {
    THeldLock held(database.FileLockForTest());
    run("Third");
  }
  r = Fetch(port, page, alice);
  EXPECT_NE(r.body.find("Second"), std::string::npos);
  const TRefPtr<THttpSession> session = web->GetRouter().GetSessions().FindByUser("alice");
  ASSERT_TRUE(session);
  ASSERT_EQ(session->GetPageList().GetCount(), 1);
  EXPECT_EQ(session->GetPageList().PopPage().m_message,
            "Statistical database is locked, try again later");
  core.Shutdown();
}

}  // namespace
}  // namespace ov
