// A scheduled report run mailed through the program's own parts: the real statistics
// database, report thread, web server (which renders the page) and action thread with its
// mail executor, against a private exim on port 25 of a private network (runs as root). The
// delivered message carries the page and its charts and logo as inline parts whose
// Content-IDs the page's "cid:" sources name.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "actions/TTavrixActionThread.h"
#include "app/TAppCoreFactory.h"
#include "app/TAppWebServer.h"
#include "core/TModel.h"
#include "core/TOperator.h"
#include "core/TTavrixCore.h"
#include "foundation/TWriteGuard.h"
#include "model/TReportImage.h"
#include "statistics/TStatisticsDatabase.h"
#include "testing/PngTestSupport.h"
#include "testing/TFakeClock.h"
#include "testing/TNetworkLab.h"
#include "testing/TNginxPeer.h"
#include "testing/TSmtpPeer.h"
#include "testing/TTempDir.h"
#include "testing/TTestModel.h"
#include "testing/TTimeZoneGuard.h"
#include "testing/TVsftpdPeer.h"
#include "testing/WaitUntil.h"
#include "testing/WebTestClient.h"

namespace ov {
namespace {

using namespace std::chrono_literals;

constexpr int64_t kNow = 1700000000;        // Tue, 14 Nov 2023 22:13:20 UTC
constexpr int64_t kYesterday = 1699833600;  // Mon, 13 Nov 2023 00:00:00 UTC
constexpr uint32_t kAgent = 4711;

// The base64 lines after a part's headers, decoded.
std::string DecodeBase64(const std::string& text) {
  static const std::string kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  uint32_t bits = 0;
  int count = 0;
  for (const char c : text) {
    if (c == '=') break;
    const size_t at = kAlphabet.find(c);
    if (at == std::string::npos) continue;
    bits = (bits << 6) | static_cast<uint32_t>(at);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<char>((bits >> count) & 0xFF));
    }
  }
  return out;
}

// The body of the part whose headers name that Content-ID, decoded; empty when missing.
std::string InlinePart(const std::string& mail, const std::string& contentId) {
  const size_t header = mail.find("Content-ID: <" + contentId + ">");
  if (header == std::string::npos) return "";
  const size_t body = mail.find("\n\n", header);
  if (body == std::string::npos) return "";
  const size_t end = mail.find("\n--", body);
  return DecodeBase64(mail.substr(body + 2, end - body - 2));
}

// The agent's test times of yesterday, one an hour, written to the statistics folder; the
// clock is left at kNow.
void StoreYesterdaysTestTimes(TTavrixCore& core, TFakeClock& clock) {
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
}

// A report look with a header and a logo, added to the manager (its report lock held).
TRefPtr<TReportTemplate> AddDailyLook(TTavrixCore& core) {
  TRefPtr<TReportTemplate> look = MakeRef<TReportTemplate>();
  look->SetSchemeId(1);
  look->SetHeader("Daily");
  look->SetLogo("logo.png");
  look->SetLogoPosition(1);
  core.GetModel().GetReportStore().AddReportTemplate(look);
  return look;
}

// The report "Links" in the daily look, with `graphs` charts (300 x 150, legend and average
// line) of the agent's test times of yesterday.
TRefPtr<TReport> AddLinksReport(TTavrixCore& core, int graphs) {
  TRefPtr<TReport> report = MakeRef<TReport>();
  TWriteGuard reports(core.GetModel().GetReportStore().GetLock());
  EXPECT_TRUE(reports.Lock(TTavrixCore::kLockTimeoutMs));
  const TRefPtr<TReportTemplate> look = AddDailyLook(core);
  report->SetName("Links");
  report->SetTemplateId(look->GetId());
  for (int n = 0; n < graphs; ++n) {
    TRefPtr<TReportGraph> graph = MakeRef<TReportGraph>();
    graph->SetPeriod(TReportGraph::kLastDay);
    graph->SetFlags(0x01 | 0x02);
    graph->SetWidth(300);
    graph->SetHeight(150);
    TRefPtr<TReportInput> input = MakeRef<TReportInput>();
    input->SetAgentId(kAgent);
    input->SetParameterType(IStatisticsDatabase::kTestTimeType);
    graph->AddInput(input);
    report->AddItem(graph);
  }
  core.GetModel().GetReportStore().AddReport(report, true);
  return report;
}

// What a mailed run needs of the program: exim on port 25 of a private network, a root folder
// with the program's data files and a logo, and a manager on the app factory whose mail goes
// to that exim. Its members are made in this order: the root's files before the manager,
// which reads init.cfg.
struct TMailedRunParts {
  static TSmtpPeer::TOptions SmtpOptions() {
    TSmtpPeer::TOptions options = TSmtpPeer::TOptions::Maildir();
    options.port = 25;
    return options;
  }
  struct TRootFiles {
    explicit TRootFiles(const TTempDir& root) {
      for (const char* name : {"www.dat", "resource.lng", "font.kfv"}) {
        std::filesystem::copy_file(OV_BINARY_DIR + "/bin/" + name, root.File(name));
      }
      std::ofstream(root.File("init.cfg")) << "webserver_port=" << FindClosedLoopbackPort()
                                           << "\n";
      std::filesystem::create_directories(root.File("reports/images/logo"));
      std::ofstream(root.File("reports/images/logo/logo.png"), std::ios::binary) << "logo";
    }
  };
  TMailedRunParts() {
    core.SetClock(clock);
    core.GetProgramSettings().SetPrimarySmtpServer("127.0.0.1");
    core.GetProgramSettings().SetSecondarySmtpServer("");
    core.GetProgramSettings().SetMailReturnAddress("orvanta@orvanta.test");
    core.GetBitmapFont()->Load("font.kfv");
  }

  TNetworkLab lab;
  TSmtpPeer smtp{SmtpOptions()};
  const TTimeZoneGuard zone{"UTC"};
  TTempDir root{true};
  TRootFiles files{root};
  TFakeClock clock{kYesterday};
  TAppCoreFactory factory;
  TTavrixCore core{factory};
};

TEST(TAppReportMailTest, AScheduledRunMailsItsPageWithTheChartsInline) {
  TMailedRunParts parts;
  ASSERT_TRUE(parts.lab.Ok()) << parts.lab.Error();
  TSmtpPeer& smtp = parts.smtp;
  ASSERT_TRUE(smtp.IsRunning()) << smtp.GetStartError();
  TTavrixCore& core = parts.core;
  ASSERT_NO_FATAL_FAILURE(StoreYesterdaysTestTimes(core, parts.clock));

  TRefPtr<TReport> report;
  ASSERT_NO_FATAL_FAILURE(report = AddLinksReport(core, 2));
  ASSERT_TRUE(core.GetWebServerSlot().Start());
  auto* actions = dynamic_cast<TTavrixActionThread*>(core.GetActionThread());
  ASSERT_NE(actions, nullptr);
  ASSERT_EQ(actions->Start(), 0);

  TReportRunSettings settings;
  settings.requester = TReportRunSettings::kSystemRequester;
  settings.users.Add(TString("boss@orvanta.test"));
  core.GetReportRuns().GenerateReport(report->GetId(), settings, kNow);
  ASSERT_TRUE(smtp.WaitForMails(1, 60s));
  const std::string mail = smtp.DeliveredMails()[0];
  EXPECT_NE(mail.find("Subject: Orvanta report"), std::string::npos) << mail;
  EXPECT_NE(mail.find("To: boss@orvanta.test"), std::string::npos) << mail;
  EXPECT_NE(mail.find("Content-Type: multipart/related; type=\"text/html\""), std::string::npos)
      << mail;
  // The page names each inline part by its Content-ID, and each part holds what it names.
  for (const char* id : {"graph_0", "graph_1", "logo"}) {
    SCOPED_TRACE(id);
    const std::string part = InlinePart(mail, id);
    if (std::string(id) == "logo") {
      EXPECT_EQ(part, "logo");
    } else {
      TDecodedPng chart;
      EXPECT_EQ(DecodePng(std::vector<uint8_t>(part.begin(), part.end()), chart), "");
      EXPECT_EQ(chart.width, 300u);
      EXPECT_EQ(chart.height, 150u);
    }
  }
  const size_t html = mail.find("Content-Type: text/html");
  ASSERT_NE(html, std::string::npos) << mail;
  const std::string page = mail.substr(html, mail.find("Content-ID:") - html);
  for (const char* source : {"cid:graph_0", "cid:graph_1", "cid:logo"}) {
    EXPECT_NE(page.find(source), std::string::npos) << source << "\n" << page;
  }
  core.Shutdown();
}

// The mail form posted over HTTP for a group of two operators and one further address (one of
// them reached twice): the scheduler's next pass makes the report as "$$tavrix" and the peer
// delivers it once to each of the three addresses, with its charts.
TEST(TAppReportMailTest, TheMailFormReachesEveryAddressOnce) {
  TMailedRunParts parts;
  ASSERT_TRUE(parts.lab.Ok()) << parts.lab.Error();
  TSmtpPeer& smtp = parts.smtp;
  ASSERT_TRUE(smtp.IsRunning()) << smtp.GetStartError();
  TTavrixCore& core = parts.core;
  ASSERT_NO_FATAL_FAILURE(StoreYesterdaysTestTimes(core, parts.clock));

  TOperatorStore& operators = core.GetModel().GetOperatorStore();
  const uint32_t clerk = AddTestOperator(operators, "clerk", "Secret1");
  operators.FindOperator(clerk)->SetRights(TOperator::kRightReportsRead);
  const uint32_t alice = AddTestOperator(operators, "alice");
  operators.FindOperator(alice)->SetEmail("alice@orvanta.test");
  const uint32_t bob = AddTestOperator(operators, "bob");
  operators.FindOperator(bob)->SetEmail("bob@orvanta.test");
  const uint32_t team = AddTestOperatorGroup(operators, "Team", {alice, bob});

  TRefPtr<TReport> report;
  ASSERT_NO_FATAL_FAILURE(report = AddLinksReport(core, 1));
  ASSERT_TRUE(core.GetWebServerSlot().Start());
  auto* web = dynamic_cast<TAppWebServer*>(core.GetWebServerSlot().GetServer());
  ASSERT_NE(web, nullptr);
  const uint16_t port = web->GetServer().GetPort();
  auto* actions = dynamic_cast<TTavrixActionThread*>(core.GetActionThread());
  ASSERT_NE(actions, nullptr);
  ASSERT_EQ(actions->Start(), 0);

  const std::string cookie = LogInCookie(port, "clerk", "Secret1");
  ASSERT_FALSE(cookie.empty());
  {
    TClient client(port);
    const TResponse sent = client.Post(
        "report.mail_2.xsi",
        "reportid=" + std::to_string(report->GetId()) + "&lstOperatorGroup=" +
            std::to_string(team) + "&lstOperator=" + std::to_string(bob) +
            "&txtRecipent=boss%40orvanta.test&lasturl=report.list.xsi",
        cookie);
    EXPECT_EQ(sent.status, "HTTP/1.1 302 Moved");
    EXPECT_EQ(sent.Header("Location"), "report.list.xsi");
  }

  core.Tick();
  ASSERT_TRUE(smtp.WaitForMails(3, 60s));
  // The stop waits for the action thread's last job: a repeated address would have gone too.
  core.Shutdown();
  const std::vector<std::string> mails = smtp.DeliveredMails();
  ASSERT_EQ(mails.size(), 3u);
  // One message to each address: Bob, reached as a member and as the operator, gets one.
  std::vector<std::string> recipients;
  for (const std::string& mail : mails) {
    const size_t to = mail.find("\nTo: ");
    ASSERT_NE(to, std::string::npos) << mail;
    recipients.push_back(mail.substr(to + 5, mail.find('\n', to + 1) - to - 5));
  }
  std::sort(recipients.begin(), recipients.end());
  EXPECT_EQ(recipients, (std::vector<std::string>{"alice@orvanta.test", "bob@orvanta.test",
                                                   "boss@orvanta.test"}));
  for (const std::string& mail : mails) {
    EXPECT_NE(mail.find("Subject: Orvanta report"), std::string::npos) << mail;
    TDecodedPng chart;
    const std::string part = InlinePart(mail, "graph_0");
    EXPECT_EQ(DecodePng(std::vector<uint8_t>(part.begin(), part.end()), chart), "");
    EXPECT_EQ(chart.width, 300u);
  }
}

// The same run with an FTP host in place of recipients: the page, its chart, the image and
// the logo are uploaded into the host's directory by the action thread's FTP executor.
TEST(TAppReportMailTest, AScheduledRunUploadsItsFilesByFtp) {
  TVsftpdPeer ftp("ovtest", "ftp-Secret1", true);
  ASSERT_TRUE(ftp.IsRunning()) << ftp.GetStartError();
  const std::string folder = ftp.GetUserDir() + "/daily";
  std::filesystem::create_directory(folder);
  std::filesystem::permissions(folder, std::filesystem::perms::all);

  const TTimeZoneGuard zone("UTC");
  TTempDir root(true);
  const TMailedRunParts::TRootFiles files(root);
  std::ofstream(root.File("reports/images/pic.png"), std::ios::binary) << "picture";

  TFakeClock clock(kYesterday);
  TAppCoreFactory factory;
  // Before the manager: its shutdown still logs.
  std::mutex mutex;
  std::vector<std::string> lines;
  TTavrixCore core(factory);
  core.GetSystemLog().SetLogObserver([&](const TString& text, uint32_t group) {
    std::lock_guard<std::mutex> hold(mutex);
    lines.push_back(std::to_string(group) + ": " + text.Str());
  });
  core.SetClock(clock);
  core.GetBitmapFont()->Load("font.kfv");
  ASSERT_NO_FATAL_FAILURE(StoreYesterdaysTestTimes(core, clock));

  TRefPtr<TReport> report;
  ASSERT_NO_FATAL_FAILURE(report = AddLinksReport(core, 1));
  {
    TWriteGuard reports(core.GetModel().GetReportStore().GetLock());
    ASSERT_TRUE(reports.Lock(TTavrixCore::kLockTimeoutMs));
    report->SetName("Uploaded");
    TRefPtr<TReportImage> image = MakeRef<TReportImage>();
    image->SetImage("pic.png");
    image->SetPlacement(1);
    report->AddItem(image);
  }
  ASSERT_TRUE(core.GetWebServerSlot().Start());
  auto* actions = dynamic_cast<TTavrixActionThread*>(core.GetActionThread());
  ASSERT_NE(actions, nullptr);
  ASSERT_EQ(actions->Start(), 0);

  TReportRunSettings settings;
  settings.requester = TReportRunSettings::kSystemRequester;
  settings.ftpHost = "127.0.0.1/daily";
  settings.ftpUser = TString(ftp.GetUser());
  settings.ftpPassword = TString(ftp.GetPassword());
  settings.ftpPort = ftp.GetPort();
  core.GetReportRuns().GenerateReport(report->GetId(), settings, kNow);
  const auto arrived = [&](const char* name) {
    return std::filesystem::exists(folder + "/" + name);
  };
  ASSERT_TRUE(WaitUntil(
      [&] {
        std::lock_guard<std::mutex> hold(mutex);
        return std::find(lines.begin(), lines.end(),
                         "0: File sent to host host 127.0.0.1/daily via FTP") != lines.end();
      },
      60s))
      << [&] {
           std::lock_guard<std::mutex> hold(mutex);
           std::string all;
           for (const std::string& line : lines) all += line + "\n";
           return all;
         }();
  for (const char* name : {"index.htm", "graph_0.png", "pic.png", "logo.png"}) {
    EXPECT_TRUE(arrived(name)) << name;
  }
  std::ifstream picture(folder + "/pic.png", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(picture), std::istreambuf_iterator<char>()),
            "picture");
  std::ifstream chart(folder + "/graph_0.png", std::ios::binary);
  const std::vector<uint8_t> png((std::istreambuf_iterator<char>(chart)),
                                 std::istreambuf_iterator<char>());
  TDecodedPng decoded;
  EXPECT_EQ(DecodePng(png, decoded), "");
  core.Shutdown();
}

}  // namespace
}  // namespace ov
