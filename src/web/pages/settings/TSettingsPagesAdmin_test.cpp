// The administration page and the small pages through a real web server (the page-capture
// helper) over the real core model: the switches with their messages, a rebuild held by the
// test, the shutdown's two confirmations, the setup guide's selection and close, the command
// line with a syslog text escaped, the documentation search and the information pages.
#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/ProgramVersion.h"
#include "core/TCoreAdminContext.h"
#include "core/TOperator.h"
#include "core/TTavrixCore.h"
#include "statistics/TStatisticsDatabase.h"
#include "testing/TModelTestCore.h"
#include "testing/TPageCapture.h"
#include "web/THttpSession.h"
#include "web/pages/operators/TOperatorModule.h"
#include "web/pages/operators/TSetupGuide.h"
#include "web/pages/settings/TSettingsModule.h"

namespace ov {
namespace {

constexpr uint32_t kAdminPageRights = 0xFFFFF & ~TOperator::kRightOwnObjects;

// The manager's statistics database, whose rebuild waits until the test lets it end.
class THeldRebuildDatabase : public TStatisticsDatabase {
 public:
  using TStatisticsDatabase::TStatisticsDatabase;
  bool ReloadAndRecreate() override {
    std::unique_lock<std::mutex> hold(m_mutex);
    ++m_rebuilds;
    m_running = true;
    m_changed.notify_all();
    m_changed.wait(hold, [this] { return !m_holding; });
    m_running = false;
    return true;
  }
  bool IsRebuilding() const override {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_running;
  }
  void Hold() {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_holding = true;
  }
  void Release() {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_holding = false;
    m_changed.notify_all();
  }
  void WaitRunning() {
    std::unique_lock<std::mutex> hold(m_mutex);
    m_changed.wait(hold, [this] { return m_running; });
  }
  int Rebuilds() const {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_rebuilds;
  }

 private:
  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_holding = false;
  bool m_running = false;
  int m_rebuilds = 0;
};

TModelTestCore::TOptions Later() {
  TModelTestCore::TOptions options;
  options.makeCore = false;
  return options;
}

class TAdminPagesTest : public ::testing::Test {
 protected:
  TAdminPagesTest() : m_model(Later()) {
    m_model.Factory().makeStatisticsDatabase = [this](TTavrixCore& core) {
      auto database = std::make_unique<THeldRebuildDatabase>(core.GetStatisticsContext());
      m_database = database.get();
      return std::unique_ptr<IStatisticsDatabase>(std::move(database));
    };
    m_model.MakeCore();
    m_admin = std::make_unique<TCoreAdminContext>(Core());
    m_module = std::make_unique<TSettingsModule>(Core().GetPageContext(), 200);
    m_module->SetAdministration(m_admin.get());
    m_capture.SetSettingsModule(m_module.get());
    m_capture.AddOperator("admin", "pw", kAdminPageRights);
    m_session = m_capture.LogIn("admin", "pw");
    EXPECT_FALSE(m_session.empty());
    m_model.ClearMessages();
  }

  TTavrixCore& Core() { return m_model.Core(); }
  TPageCapture::TPage Get(const std::string& url) { return m_capture.Get(url, m_session); }
  TPageCapture::TPage Post(const std::string& url, const std::string& body) {
    return m_capture.Post(url, body, m_session);
  }
  std::vector<bool> Switches() {
    return {Core().IsTestingDisabled(), Core().AreActionsDisabled(), Core().IsStatisticsDisabled()};
  }

  TModelTestCore m_model;
  THeldRebuildDatabase* m_database = nullptr;
  std::unique_ptr<TCoreAdminContext> m_admin;
  std::unique_ptr<TSettingsModule> m_module;
  TPageCapture m_capture;
  std::string m_session;
};

// One box flips its switch with its message; the same post flips it back. Every state shows
// on the page.
TEST_F(TAdminPagesTest, EachBoxTogglesAndTheSamePostUndoesIt) {
  static const struct {
    const char* box;
    int index;
    const char* variable;
    const char* off;
    const char* on;
  } kCases[] = {
      {"chkToggleTests", 0, "curstatus_tests", "System administrator has disabled all testing",
       "System administrator has enabled all testing"},
      {"chkToggleActions", 1, "curstatus_actions", "System administrator has disabled all actions",
       "System administrator has enabled all actions"},
      {"chkToggleStat", 2, "curstatus_stat",
       "System administrator disabled statistical data storage",
       "System administrator enabled statistical data storage"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.box);
    m_model.ClearMessages();
    TPageCapture::TPage page = Post("settings.adminform.xsi", std::string(c.box) + "=1");
    EXPECT_EQ(page.status, 302);
    EXPECT_EQ(page.location, "settings.admin.xsi");
    std::vector<bool> expected{false, false, false};
    expected[static_cast<size_t>(c.index)] = true;
    EXPECT_EQ(Switches(), expected);
    page = Get("settings.admin.xsi");
    EXPECT_EQ(page.templateName, "settings_admin.xsi");
    EXPECT_EQ(page.Variable(c.variable), "Disabled");
    EXPECT_FALSE(page.Has("toggletext_rebuild"));
    EXPECT_FALSE(page.Has("VERSION_CHECK"));
    EXPECT_EQ(Post("settings.adminform.xsi", std::string(c.box) + "=on").status, 302);
    EXPECT_EQ(Switches(), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(Get("settings.admin.xsi").Variable(c.variable), "Enabled");
    EXPECT_EQ(m_model.Messages(), (std::vector<std::string>{c.off, c.on}));
  }
  // A store by GET changes nothing.
  EXPECT_EQ(Get("settings.adminform.xsi?chkToggleTests=1").status, 405);
  EXPECT_FALSE(Core().IsTestingDisabled());
}

// The rebuild switches off what is on, keeps the request until it ends and restores only
// what it switched off; the page shows it running meanwhile.
TEST_F(TAdminPagesTest, RebuildSwitchesOffWhatIsOnAndRestoresIt) {
  static const struct {
    const char* name;
    bool actionsOffBefore;
    const char* body;
    std::vector<std::string> messages;
  } kCases[] = {
      {"all on",
       false,
       "chkToggleRebuild=1",
       {"System administrator has disabled all actions",
        "System administrator has disabled all testing",
        "System administrator disabled statistical data storage",
        "System administrator has enabled all actions",
        "System administrator has enabled all testing",
        "System administrator enabled statistical data storage"}},
      {"actions off already",
       true,
       "chkToggleRebuild=1",
       {"System administrator has disabled all testing",
        "System administrator disabled statistical data storage",
        "System administrator has enabled all testing",
        "System administrator enabled statistical data storage"}},
      {"actions and rebuild together",
       false,
       "chkToggleActions=1&chkToggleRebuild=1",
       {"System administrator has disabled all actions",
        "System administrator has disabled all testing",
        "System administrator disabled statistical data storage",
        "System administrator has enabled all testing",
        "System administrator enabled statistical data storage"}},
  };
  ASSERT_NE(m_database, nullptr);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Core().SetActionsDisabled(c.actionsOffBefore);
    m_model.ClearMessages();
    m_database->Hold();
    const int before = m_database->Rebuilds();
    std::future<TPageCapture::TPage> store =
        std::async(std::launch::async, [&] { return Post("settings.adminform.xsi", c.body); });
    m_database->WaitRunning();
    // While it runs everything is off, and the page says so.
    EXPECT_EQ(Switches(), (std::vector<bool>{true, true, true}));
    const TPageCapture::TPage during = Get("settings.admin.xsi");
    EXPECT_EQ(during.Variable("toggletext_rebuild"), "In progress");
    EXPECT_EQ(during.Variable("curstatus_tests"), "Disabled");
    EXPECT_EQ(store.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    m_database->Release();
    const TPageCapture::TPage answer = store.get();
    EXPECT_EQ(answer.status, 302);
    EXPECT_EQ(answer.location, "settings.admin.xsi");
    EXPECT_EQ(m_database->Rebuilds(), before + 1);
    const bool actionsOff =
        c.actionsOffBefore || std::string(c.body).find("Actions") != std::string::npos;
    EXPECT_EQ(Switches(), (std::vector<bool>{false, actionsOff, false}));
    EXPECT_EQ(m_model.Messages(), c.messages);
    EXPECT_FALSE(Get("settings.admin.xsi").Has("toggletext_rebuild"));
  }
}

// One confirmation alone shuts nothing down: back to the home page, nothing logged, the
// server still runs. Without the right nothing happens either.
TEST_F(TAdminPagesTest, ShutdownNeedsBothConfirmations) {
  static const char* const kBodies[] = {"chkShutdown1=1", "chkShutdown2=1", "x=1"};
  for (const char* body : kBodies) {
    SCOPED_TRACE(body);
    const TPageCapture::TPage page = Post("settings.admin_shutdown.xsi", body);
    EXPECT_EQ(page.status, 302);
    EXPECT_EQ(page.location, "index.xsi");
  }
  m_capture.AddOperator("plain", "pw", kAdminPageRights & ~TOperator::kRightSysadmin);
  const std::string plain = m_capture.LogIn("plain", "pw");
  const TPageCapture::TPage refused =
      m_capture.Post("settings.admin_shutdown.xsi", "chkShutdown1=1&chkShutdown2=1", plain);
  EXPECT_EQ(refused.message, "You do not have sufficient access to view this page");
  EXPECT_TRUE(Core().IsRunning());
  EXPECT_TRUE(m_model.Messages().empty());
  EXPECT_EQ(Get("settings.admin_shutdown.xsi?chkShutdown1=1&chkShutdown2=1").status, 405);
}

// The version page needs no right; without an update host it says the connection failed and
// still shows the switches' states.
TEST_F(TAdminPagesTest, VersionCheckWithoutUpdateHost) {
  m_capture.AddOperator("none", "pw", 0);
  const std::string none = m_capture.LogIn("none", "pw");
  const TPageCapture::TPage page = m_capture.Get("settings.versioncheck.xsi", none);
  EXPECT_EQ(page.templateName, "settings_admin.xsi");
  EXPECT_EQ(page.Variable("VERSION_CHECK"), "1");
  EXPECT_FALSE(page.Has("NEW_VERSION"));
  EXPECT_EQ(page.Variable("NO_NEW_VERSION_MESSAGE"),
            "Connection to the update host (none set) failed.");
  EXPECT_EQ(page.Variable("curstatus_tests"), "Enabled");
}

// The command line runs for the session's operator; the commands' markup stays markup and a
// syslog text sent by any host comes out escaped.
TEST_F(TAdminPagesTest, DebugCommandEscapesWhatHostsSent) {
  ISyslogServer::TMessage message;
  message.facilityText = "user";
  message.priorityText = "notice";
  message.text = "<script>alert('x')</script>";
  message.receiveTime = 1700000000;
  message.host = "10.0.0.9";
  message.port = 40000;
  m_model.Factory().syslogMessages.push_back(message);
  Core().GetProgramSettings().SetSyslogServerSettings(true, 5514, 600);
  Core().GetSystemLog().UpdateSyslogServer();

  TPageCapture::TPage page = Post("settings.debugcmd.xsi", "txtCmd=%20dump-syslog%201%20");
  EXPECT_EQ(page.templateName, "settings_debug.xsi");
  EXPECT_EQ(page.Variable("debug_result"), "1");
  const std::vector<std::string> lines = page.LoopValues("l1", "result_entry");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "&gt; dump-syslog 1");
  EXPECT_EQ(lines.back(), "<br>");
  EXPECT_NE(page.body.find("&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;"), std::string::npos);
  EXPECT_EQ(page.body.find("<script>alert"), std::string::npos);
  EXPECT_NE(page.body.find("<table>"), std::string::npos);

  // Blanks only: an empty command line, answered by the interpreter.
  page = Post("settings.debugcmd.xsi", "txtCmd=%20%20");
  EXPECT_EQ(page.LoopValues("l1", "result_entry").front(), "&gt; ");
  // Without a command line the form alone; without the right nothing runs.
  page = Get("settings.debugcmd.xsi");
  EXPECT_EQ(page.templateName, "settings_debug.xsi");
  EXPECT_FALSE(page.Has("debug_result"));
  m_capture.AddOperator("plain", "pw", kAdminPageRights & ~TOperator::kRightSysadmin);
  page = m_capture.Post("settings.debugcmd.xsi", "txtCmd=flush-settings",
                        m_capture.LogIn("plain", "pw"));
  EXPECT_EQ(page.message, "You do not have sufficient access to view this page");
  EXPECT_EQ(Get("settings.debug.xsi").templateName, "settings_debug.xsi");
}

// The administration context with a real setup guide (the model's is a recording fake).
class TContextWithGuide : public TCoreAdminContext {
 public:
  TContextWithGuide(TTavrixCore& core, ISetupGuide& guide)
      : TCoreAdminContext(core), m_guide(guide) {}
  ISetupGuide* GetSetupGuide() override { return &m_guide; }

 private:
  ISetupGuide& m_guide;
};

// The setup guide's selection: a guide that exists is followed (a new start clears its
// steps), any other index goes home and changes nothing; "close" hides the panel; the close
// page also switches the operator's own setting off.
TEST_F(TAdminPagesTest, SetupGuideSelection) {
  TSetupGuide guide(Core().GetPageContext());
  guide.BuildSteps();
  ASSERT_GT(guide.GetGuideCount(), 1);
  TContextWithGuide admin(Core(), guide);
  m_module->SetAdministration(&admin);
  TRefPtr<THttpSession> session = m_capture.Router().GetSessions().FindByUser("admin");
  ASSERT_TRUE(session);
  static const struct {
    const char* query;
    const char* location;
    int guideIndex;  // -2: unchanged
    int step;
    bool shownBefore;  // the panel flag before and after
    bool shown;
    bool stepsCleared;
  } kCases[] = {
      {"", "index.xsi", -2, 0, false, false, false},
      {"?s=99&sub=1", "index.xsi", -2, 0, true, true, false},
      {"?s=-1&close=1", "index.xsi", -2, 0, true, false, false},
      {"?s=1&sub=2&lasturl=object.list.xsi", "object.list.xsi", 1, 2, false, true, false},
      {"?s=0", "index.xsi", 0, -1, true, true, true},
      {"?s=0&close=1&lasturl=http://evil.example/", "index.xsi", 0, -1, true, false, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.query);
    session->SetShowSetupGuide(c.shownBefore);
    session->SetGuideIndex(7);
    session->SetGuideStep(0);
    guide.GetStep(0)->MarkAllDone();
    const TPageCapture::TPage page = Get(std::string("settings.wizard.xsi") + c.query);
    EXPECT_EQ(page.status, 302);
    EXPECT_EQ(page.location, c.location);
    EXPECT_EQ(session->GetGuideIndex(), c.guideIndex == -2 ? 7 : c.guideIndex);
    EXPECT_EQ(session->GetGuideStep(), c.step);
    EXPECT_EQ(session->GetShowSetupGuide(), c.shown);
    EXPECT_EQ(guide.GetStep(0)->IsDone(), !c.stepsCleared);
  }
  m_module->SetAdministration(m_admin.get());
}

TEST_F(TAdminPagesTest, CloseSetupGuideSwitchesTheOperatorsSettingOff) {
  m_model.Factory().makeOperatorModule = [](TTavrixCore& core) {
    return std::unique_ptr<IOperatorModule>(
        std::make_unique<TOperatorModule>(core.GetPageContext(), 1000));
  };
  m_model.MakeCore();
  m_admin = std::make_unique<TCoreAdminContext>(Core());
  m_module = std::make_unique<TSettingsModule>(Core().GetPageContext(), 200);
  m_module->SetAdministration(m_admin.get());
  m_capture.SetSettingsModule(m_module.get());
  m_model.AddOperator("admin", "pw");
  TOperator* op = Core().GetModel().GetOperatorStore().FindOperatorByName("admin");
  ASSERT_NE(op, nullptr);
  op->SetShowWizard(true);
  TRefPtr<THttpSession> session = m_capture.Router().GetSessions().FindByUser("admin");
  ASSERT_TRUE(session);
  session->SetShowSetupGuide(true);
  const TPageCapture::TPage page = Get("settings.wizard_close.xsi?lasturl=agent.list.xsi");
  EXPECT_EQ(page.status, 302);
  EXPECT_EQ(page.location, "agent.list.xsi");
  EXPECT_FALSE(session->GetShowSetupGuide());
  EXPECT_FALSE(op->GetShowWizard());
  EXPECT_EQ(Get("settings.wizard_close.xsi").location, "index.xsi");
}

// The documentation search: too short, nothing found, and the form alone without words.
TEST_F(TAdminPagesTest, DocumentationSearchAndInformationPages) {
  static const struct {
    const char* url;
    const char* flag;  // the one of search_error, search_noitems, search_result set
  } kCases[] = {
      {"settings.dosearch.xsi?txtKeywords=%20%20", "search_error"},
      {"settings.dosearch.xsi?txtKeywords=%20a%20", "search_error"},
      {"settings.dosearch.xsi?txtKeywords=zzqqxx&btnMode=2", "search_noitems"},
      {"settings.dosearch.xsi?txtKeywords=zzqqxx&btnMode=3&chkWW=1", "search_noitems"},
      {"settings.dosearch.xsi", nullptr},
      {"settings.search.xsi", nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.url);
    const TPageCapture::TPage page = Get(c.url);
    EXPECT_EQ(page.templateName, "settings_search.xsi");
    for (const char* flag : {"search_error", "search_noitems", "search_result"}) {
      EXPECT_EQ(page.Has(flag), c.flag != nullptr && std::string(c.flag) == flag) << flag;
    }
  }
  const TPageCapture::TPage about = Get("settings.about.xsi");
  EXPECT_EQ(about.templateName, "settings_about.xsi");
  EXPECT_EQ(about.Variable("program_version"), kProgramVersion);
  EXPECT_EQ(Get("settings.credits.xsi").templateName, "settings_credits.xsi");
}

}  // namespace
}  // namespace ov
