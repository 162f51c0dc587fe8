// The report run, mail and data extraction pages through a real web server (the page-capture
// helper) over a real manager whose report threads are the recording factory's: they record
// the settings they were handed, hold while the test says so and then leave the run list as a
// real one does. The operator module is the real one, the scheduler the recording fake.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/IOperatorModule.h"
#include "core/TModel.h"
#include "core/TOperator.h"
#include "core/TReportStore.h"
#include "core/TTavrixCore.h"
#include "foundation/TWriteGuard.h"
#include "testing/THeldLock.h"
#include "testing/TModelTestCore.h"
#include "testing/TPageCapture.h"
#include "testing/WaitUntil.h"
#include "web/pages/operators/TOperatorModule.h"
#include "web/pages/reports/TReportModule.h"

namespace ov {
namespace {

using namespace std::chrono_literals;

constexpr uint32_t kReports = TOperator::kRightReportsRead | TOperator::kRightReportsWrite;
constexpr uint32_t kTimeoutMs = 100;
constexpr const char* kLocked =
    "This function is currently locked by another user. Try again in a few moments";

TModelTestCore::TOptions Later() {
  TModelTestCore::TOptions options;
  options.makeCore = false;
  return options;
}

class TReportRunPagesTest : public ::testing::Test {
 protected:
  TReportRunPagesTest() : m_model(Later()) {
    m_model.Factory().makeOperatorModule = [](TTavrixCore& core) {
      return std::unique_ptr<IOperatorModule>(
          std::make_unique<TOperatorModule>(core.GetPageContext(), kTimeoutMs));
    };
    m_model.MakeCore();
    m_module = std::make_unique<TReportModule>(m_model.Core().GetPageContext(), kTimeoutMs);
    m_capture.SetReportModule(m_module.get());
    m_capture.AddOperator("alice", "pw", kReports);
    m_capture.AddOperator("bob", "pw", TOperator::kRightReportsRead);
    m_capture.AddOperator("nobody", "pw", 0);
    m_alice = m_capture.LogIn("alice", "pw");
    m_bob = m_capture.LogIn("bob", "pw");
    EXPECT_FALSE(m_alice.empty());
    EXPECT_FALSE(m_bob.empty());
    m_model.Factory().holdReportThreads = true;
    m_first = AddReport("First");
    m_second = AddReport("Second");
  }
  ~TReportRunPagesTest() override {
    m_model.Factory().holdReportThreads = false;
    // Every report thread has left the run list before the manager goes.
    EXPECT_TRUE(WaitUntil([&] { return m_model.Core().GetRegisteredThreadCount() == 0; }, 10s));
  }

  uint32_t AddReport(const char* name) {
    TRefPtr<TReport> report = MakeRef<TReport>();
    report->SetName(name);
    TReportStore& store = m_model.Core().GetModel().GetReportStore();
    TWriteGuard reports(store.GetLock());
    EXPECT_TRUE(reports.Lock(TTavrixCore::kLockTimeoutMs));
    EXPECT_TRUE(store.AddReport(report, true));
    return report->GetId();
  }
  TReportRunList& Runs() { return m_model.Core().GetReportRuns().GetRunList(); }
  std::vector<std::string> Calls(const std::string& prefix) {
    return m_model.Recorder().GetCallsStartingWith(prefix);
  }
  bool WaitFor(const std::string& call, int times) {
    return m_model.Recorder().WaitFor(call, times, 10s);
  }
  // Ends the held runs and waits until `count` threads have left the list.
  void Release(int count) {
    m_model.Factory().holdReportThreads = false;
    EXPECT_TRUE(WaitFor("report thread: done", count));
  }
  void SetProgress(const char* name, uint32_t percent) {
    const TRefPtr<TReportRun> run = Runs().Find(name);
    ASSERT_TRUE(run);
    run->SetStatus(percent);
  }
  // The page the report thread leaves for an operator's view.
  void StorePage(const std::string& login, const std::string& body) {
    const std::string page = "<!DOCTYPE html><html><head><style>body{margin:0}</style></head><body>" +
                             body + "</body></html>";
    ASSERT_TRUE(m_capture.Server().GetWebFileStore()->StoreUserFile(
        "/usr/" + login + "/reports/immediate/report_graph_data.ihtm", page.data(),
        static_cast<uint32_t>(page.size())));
  }
  static int DarkCells(const std::string& bar) {
    int count = 0;
    for (size_t at = bar.find("#404080"); at != std::string::npos; at = bar.find("#404080", at + 1)) {
      ++count;
    }
    return count;
  }
  std::string Id(uint32_t id) { return std::to_string(id); }
  TPageCapture::TPage Get(const std::string& url, const std::string& session) {
    return m_capture.Get(url, session);
  }
  TPageCapture::TPage Post(const std::string& url, const std::string& body) {
    return m_capture.Post(url, body, m_alice);
  }

  TModelTestCore m_model;
  std::unique_ptr<TReportModule> m_module;
  TPageCapture m_capture;
  std::string m_alice;
  std::string m_bob;
  uint32_t m_first = 0;
  uint32_t m_second = 0;
};

TEST_F(TReportRunPagesTest, OneRunPerOperatorShowsTheFirstReport) {
  // Two quick starts of two reports: the second finds the first's run and starts nothing.
  for (uint32_t report : {m_first, m_second}) {
    const TPageCapture::TPage page = Get("report.viewinit.xsi?reportid=" + Id(report), m_alice);
    EXPECT_EQ(page.status, 302);
    EXPECT_EQ(page.location, "report.status.xsi");
  }
  ASSERT_TRUE(WaitFor("report thread: start", 1));
  EXPECT_EQ(Calls("report thread: create").size(), 1u);
  const std::vector<std::string> reports = Calls("report thread: report ");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].rfind("report thread: report First #", 0), 0u) << reports[0];
  EXPECT_EQ(Calls("report thread: run ")[0], "report thread: run 'alice'");

  SetProgress("alice", 45);
  TPageCapture::TPage status = Get("report.status.xsi", m_alice);
  EXPECT_EQ(status.status, 200);
  EXPECT_EQ(status.templateName, "report_status.xsi");
  EXPECT_EQ(status.Variable("progress"), "45");
  EXPECT_EQ(DarkCells(status.Variable("progress_status_html")), 9);
  EXPECT_FALSE(status.Has("isexport"));

  StorePage("alice", "<div class=\"report\"><h1>First</h1><img src=\"graph_0.png\"></div>");
  Release(1);
  status = Get("report.status.xsi", m_alice);
  EXPECT_EQ(status.status, 302);
  EXPECT_EQ(status.location, "report.view.xsi");
  const TPageCapture::TPage view = Get("report.view.xsi", m_alice);
  EXPECT_EQ(view.templateName, "report_view.xsi");
  // The report's body as the thread built it, without the document around it.
  EXPECT_EQ(view.Variable("report_interndata"),
            "<div class=\"report\"><h1>First</h1><img src=\"graph_0.png\"></div>");
  EXPECT_NE(view.body.find("<h1>First</h1>"), std::string::npos);
}

TEST_F(TReportRunPagesTest, TwoOperatorsEachSeeTheirOwnRun) {
  EXPECT_EQ(Get("report.viewinit.xsi?reportid=" + Id(m_first), m_alice).status, 302);
  EXPECT_EQ(Get("report.viewinit.xsi?reportid=" + Id(m_second), m_bob).status, 302);
  ASSERT_TRUE(WaitFor("report thread: start", 2));
  SetProgress("alice", 10);
  SetProgress("bob", 70);
  EXPECT_EQ(Get("report.status.xsi", m_alice).Variable("progress"), "10");
  EXPECT_EQ(Get("report.status.xsi", m_bob).Variable("progress"), "70");

  StorePage("alice", "<p>alice's</p>");
  StorePage("bob", "<p>bob's</p>");
  Release(2);
  EXPECT_EQ(Get("report.view.xsi", m_alice).Variable("report_interndata"), "<p>alice's</p>");
  EXPECT_EQ(Get("report.view.xsi", m_bob).Variable("report_interndata"), "<p>bob's</p>");
  // One who never ran a report.
  m_capture.AddOperator("carol", "pw", kReports);
  const TPageCapture::TPage none = Get("report.view.xsi", m_capture.LogIn("carol", "pw"));
  EXPECT_EQ(none.templateName, "message_ok.xsi");
  EXPECT_EQ(none.message, "Report not found");
}

TEST_F(TReportRunPagesTest, AnExtractionAndAViewShareTheOperatorsRun) {
  TPageCapture::TPage page =
      Post("report.extract_start.xsi", "lstReport=" + Id(m_first) + "&txtSeparator=");
  EXPECT_EQ(page.status, 302);
  EXPECT_EQ(page.location, "report.extract_status.xsi");
  ASSERT_TRUE(WaitFor("report thread: start", 1));
  page = Get("report.viewinit.xsi?reportid=" + Id(m_second), m_alice);
  EXPECT_EQ(page.location, "report.status.xsi");
  EXPECT_EQ(Calls("report thread: create").size(), 1u);
  EXPECT_EQ(Calls("report thread: run ")[0], "report thread: run 'alice' export");

  SetProgress("alice", 55);
  const TPageCapture::TPage status = Get("report.status.xsi", m_alice);
  EXPECT_EQ(status.Variable("progress"), "55");
  EXPECT_TRUE(status.Has("isexport"));
  const TPageCapture::TPage extract = Get("report.extract_status.xsi", m_alice);
  EXPECT_EQ(extract.templateName, "extract_status.xsi");
  EXPECT_EQ(DarkCells(extract.Variable("progress_status_html")), 11);
}

TEST_F(TReportRunPagesTest, StatusAndCancel) {
  // No run: the view, and for an extraction the reports.
  TPageCapture::TPage page = Get("report.status.xsi", m_alice);
  EXPECT_EQ(page.location, "report.view.xsi");
  page = Get("report.extract_status.xsi", m_alice);
  EXPECT_EQ(page.location, "report.list.xsi");
  // Cancel without a run still goes back.
  page = Get("report.cancelreport.xsi?lasturl=report.report_info.xsi%3Freportid%3D3", m_alice);
  EXPECT_EQ(page.status, 302);
  EXPECT_EQ(page.location, "report.report_info.xsi?reportid=3");
  EXPECT_EQ(Get("report.cancelreport.xsi", m_alice).location, "report.list.xsi");

  EXPECT_EQ(Get("report.viewinit.xsi?reportid=" + Id(m_first), m_alice).status, 302);
  ASSERT_TRUE(WaitFor("report thread: start", 1));
  const TRefPtr<TReportRun> run = Runs().Find("alice");
  ASSERT_TRUE(run);
  // Bob's cancel is his own: Alice's run goes on.
  EXPECT_EQ(Get("report.cancelreport.xsi", m_bob).status, 302);
  EXPECT_TRUE(run->IsRunning());
  EXPECT_EQ(Get("report.cancelreport.xsi", m_alice).location, "report.list.xsi");
  EXPECT_FALSE(run->IsRunning());
  ASSERT_TRUE(WaitFor("report thread: cancelled", 1));
  ASSERT_TRUE(WaitFor("report thread: done", 1));
  EXPECT_EQ(Get("report.status.xsi", m_alice).location, "report.view.xsi");
}

TEST_F(TReportRunPagesTest, RefusalsAndMissingFields) {
  const std::string nobody = m_capture.LogIn("nobody", "pw");
  static const struct {
    const char* method;
    std::string url;
    std::string body;
    bool asNobody;
    int status;
    const char* message;
  } kCases[] = {
      {"GET", "report.viewinit.xsi", "", false, 400, ""},
      {"GET", "report.viewinit.xsi?reportid=424242", "", false, 200, "Report has been deleted"},
      {"GET", "report.viewinit.xsi?reportid=1", "", true, 200,
       "You do not have sufficient access to view this page"},
      {"GET", "report.view.xsi", "", true, 200,
       "You do not have sufficient access to view this page"},
      {"GET", "report.extract.xsi", "", true, 200,
       "You do not have sufficient access to view this page"},
      {"POST", "report.extract_start.xsi", "lstReport=1", false, 400, ""},
      {"POST", "report.extract_start.xsi", "txtSeparator=%3B", false, 400, ""},
      {"GET", "report.extract_start.xsi?lstReport=1&txtSeparator=x", "", false, 405, ""},
      {"POST", "report.mail_2.xsi", "reportid=1&lstOperatorGroup=0&txtRecipent=a@x", false, 400,
       ""},
      {"GET", "report.mail_1.xsi", "", false, 400, ""},
      {"GET", "report.mail_1.xsi?reportid=424242", "", false, 200,
       "You do not have sufficient access to view this page"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.url + " " + c.body);
    const std::string& session = c.asNobody ? nobody : m_alice;
    const TPageCapture::TPage page = std::string(c.method) == "GET"
                                         ? Get(c.url, session)
                                         : m_capture.Post(c.url, c.body, session);
    EXPECT_EQ(page.status, c.status);
    if (*c.message != '\0') EXPECT_EQ(page.message, c.message);
  }
  EXPECT_TRUE(Calls("report thread: create").empty());
  EXPECT_TRUE(Calls("scheduler: queue").empty());
}

TEST_F(TReportRunPagesTest, ExtractionSettingsHandedToTheRun) {
  m_model.Factory().holdReportThreads = false;
  static const struct {
    std::string fields;
    const char* settings;
    const char* odbc;
  } kCases[] = {
      {"txtSeparator=&txtExpFile=", "file '' separator ;", "odbc '' db '' user '' password ''"},
      {"txtSeparator=+%7C+&txtExpFile=+values.csv+", "file 'values.csv' separator |",
       "odbc '' db '' user '' password ''"},
      {"txtSeparator=%2C&txtExpFile=out.txt&txtODBCSource=Default&txtODBCDB=reports_db"
       "&txtODBCUser=exp&txtODBCPass=s3cret",
       "file 'out.txt' separator ,", "odbc 'Default' db 'reports_db' user 'exp' password 's3cret'"},
  };
  int runs = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.fields);
    const TPageCapture::TPage page =
        Post("report.extract_start.xsi", "lstReport=" + Id(m_first) + "&" + c.fields);
    EXPECT_EQ(page.location, "report.extract_status.xsi");
    ASSERT_TRUE(WaitFor("report thread: done", ++runs));
    const std::string settings = Calls("report thread: settings").back();
    EXPECT_NE(settings.find("'alice'"), std::string::npos) << settings;
    EXPECT_NE(settings.find("export on " + std::string(c.settings)), std::string::npos)
        << settings;
    EXPECT_EQ(Calls("report thread: odbc").back(), "report thread: " + std::string(c.odbc));
  }
}

TEST_F(TReportRunPagesTest, RefusedExtractionStartsNothing) {
  constexpr const char* kSubfolder = "Invalid outfile specified. No subdirectories are allowed";
  static const struct {
    const char* fields;
    const char* message;
  } kCases[] = {
      {"txtExpFile=a%2Fb", kSubfolder},
      {"txtExpFile=a%5Cb", kSubfolder},
      {"txtExpFile=..", kSubfolder},
      {"txtExpFile=x..y", kSubfolder},
      {"txtExpFile=a%0D%0Ab", "Control characters are not allowed"},
      {"txtODBCUser=a%01b", "Control characters are not allowed"},
      {"txtODBCDB=a%7Fb", "Control characters are not allowed"},
      {"txtODBCSource=Default%3BDRIVER%3Dx", "Invalid ODBC data source specified"},
      {"txtODBCSource=Default&txtODBCDB=..%2Fx", "Invalid database specified"},
      {"txtODBCSource=Default&txtODBCDB=two+words", "Invalid database specified"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.fields);
    const TPageCapture::TPage page =
        Post("report.extract_start.xsi", "lstReport=" + Id(m_second) +
                                             "&txtSeparator=%7C&txtODBCPass=Pa55word-typed&" +
                                             c.fields);
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.templateName, "settings_extract.xsi");
    EXPECT_EQ(page.Variable("settings_error"), c.message);
    // The form comes back with the choice, never with the password.
    EXPECT_EQ(page.Variable("format_separator"), "|");
    EXPECT_EQ(page.LoopValues("lReports", "reportid_sel"),
              (std::vector<std::string>{"<absent>", "selected"}));
    EXPECT_EQ(page.body.find("Pa55word-typed"), std::string::npos);
  }
  EXPECT_TRUE(Calls("report thread: create").empty());
  EXPECT_EQ(Runs().GetCount(), 0);
}

class TReportMailPagesTest : public TReportRunPagesTest {
 protected:
  TReportMailPagesTest() {
    m_carol = AddOperator("carol", "carol@example.org");
    m_dave = AddOperator("dave", "dave@example.org");
    m_mute = AddOperator("mute", "");
    m_team = m_model.AddOperatorGroup("Team", {m_carol, m_dave});
    m_silent = m_model.AddOperatorGroup("Silent", {m_mute});
  }
  uint32_t AddOperator(const char* login, const char* mail) {
    const uint32_t id = m_model.AddOperator(login);
    m_model.Core().GetModel().GetOperatorStore().FindOperator(id)->SetEmail(mail);
    return id;
  }
  TPageCapture::TPage Mail(uint32_t group, uint32_t op, const std::string& recipient) {
    return Post("report.mail_2.xsi", "reportid=" + Id(m_first) +
                                         "&lstOperatorGroup=" + Id(group) +
                                         "&lstOperator=" + Id(op) + "&txtRecipent=" + recipient +
                                         "&lasturl=report.report_info.xsi");
  }
  uint32_t m_carol = 0;
  uint32_t m_dave = 0;
  uint32_t m_mute = 0;
  uint32_t m_team = 0;
  uint32_t m_silent = 0;
};

TEST_F(TReportMailPagesTest, FormAndItsMessages) {
  const TPageCapture::TPage form =
      Get("report.mail_1.xsi?reportid=" + Id(m_first) + "&lasturl=report.list.xsi", m_alice);
  EXPECT_EQ(form.templateName, "report_email.xsi");
  EXPECT_EQ(form.Variable("report_name"), "First");
  const std::vector<std::string> groups = form.LoopValues("l1", "groupname");
  EXPECT_NE(std::find(groups.begin(), groups.end(), "Team"), groups.end());
  EXPECT_NE(std::find(groups.begin(), groups.end(), "Silent"), groups.end());
  EXPECT_FALSE(form.Has("error"));

  static const struct {
    uint32_t group;
    bool toCarol;
    const char* recipient;
    const char* message;
  } kCases[] = {
      {0, false, "", "Either select an operator group, operator or specify a recipient"},
      {0, false, "+++", "Either select an operator group, operator or specify a recipient"},
      {0, false, "a@b@example.org", "Recipient field is invalid"},
      {0, false, "a@example.org,b@example.org", "Recipient field is invalid"},
      {0, true, "a+b@example.org", "Recipient field is invalid"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.recipient);
    const TPageCapture::TPage page = Mail(c.group, c.toCarol ? m_carol : 0, c.recipient);
    EXPECT_EQ(page.templateName, "report_email.xsi");
    EXPECT_EQ(page.Variable("error_message"), c.message);
    // The choice stays on the form.
    if (c.toCarol) {
      const std::vector<std::string> names = page.LoopValues("l2", "operatorname");
      const std::vector<std::string> chosen = page.LoopValues("l2", "operatorid_sel");
      ASSERT_EQ(std::count(chosen.begin(), chosen.end(), "selected"), 1);
      EXPECT_EQ(names[std::find(chosen.begin(), chosen.end(), "selected") - chosen.begin()],
                "carol");
    }
  }
  EXPECT_TRUE(Calls("scheduler: queue").empty());
}

TEST_F(TReportMailPagesTest, AddressesQueuedOnce) {
  // Carol through the group, as the operator and typed in: one mail each.
  TPageCapture::TPage page = Mail(m_team, m_carol, "+carol%40example.org+");
  EXPECT_EQ(page.status, 302);
  EXPECT_EQ(page.location, "report.report_info.xsi");
  ASSERT_EQ(Calls("scheduler: queue").size(), 1u);
  EXPECT_EQ(Calls("scheduler: queue")[0], "scheduler: queue report run " + Id(m_first) +
                                              " carol@example.org,dave@example.org");
  // A group without an address: nothing queued, and back without a word.
  page = Mail(m_silent, 0, "");
  EXPECT_EQ(page.status, 302);
  EXPECT_EQ(page.location, "report.report_info.xsi");
  EXPECT_EQ(Calls("scheduler: queue").size(), 1u);
  // A typed address alone.
  EXPECT_EQ(Mail(0, 0, "ops.team-1%40example.org").status, 302);
  EXPECT_EQ(Calls("scheduler: queue").back(),
            "scheduler: queue report run " + Id(m_first) + " ops.team-1@example.org");
}

TEST_F(TReportMailPagesTest, HeldSchedulerLockGivesTheLockMessage) {
  THeldLock held(m_model.Core().GetSchedulerLock());
  const TPageCapture::TPage page = Mail(m_team, 0, "");
  EXPECT_EQ(page.templateName, "message_ok.xsi");
  EXPECT_EQ(page.message, kLocked);
  EXPECT_EQ(page.lastUrl, "report.report_info.xsi");
  EXPECT_TRUE(Calls("scheduler: queue").empty());
}

}  // namespace
}  // namespace ov
