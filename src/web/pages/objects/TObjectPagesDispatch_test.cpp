// The object module's dispatcher through a real server (TPageCapture): which page each
// command word reaches and with what, the Cancel buttons, the store and delete sequences, the
// redirects to "lasturl", and the words it leaves to the server's 404. The pages are stood in
// for by a module that answers with the message page naming the page and its arguments.
#include <gtest/gtest.h>

#include <atomic>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "testing/TObjectTestModel.h"
#include "testing/TPageCapture.h"
#include "web/THttpRequest.h"
#include "web/THttpServer.h"
#include "web/WebPageHelpers.h"
#include "web/pages/objects/TObjectModule.h"

namespace ov {
namespace {

// Every page answers the message page "<page>|<arguments>", or nothing at all when the
// request has a parameter "silent". A page whose result the dispatcher uses returns the
// parameter "result" (default: the answer "answered itself", true or 1); the form checks fail
// with their message when the request has "invalid". Stateless but for the call count, so
// any number of threads may use it.
class TRecordingPages final : public TObjectModule {
 public:
  using TObjectModule::TObjectModule;

  int Calls() const { return m_calls.load(); }

  void ObjectListPage(THttpServer& s, THttpConnection& c, THttpRequest& r) override {
    Answer(s, c, r, "ObjectListPage");
  }
  void CreateDepPage(THttpServer& s, THttpConnection& c, THttpRequest& r,
                     const TString& error) override {
    Answer(s, c, r, "CreateDepPage|" + error.Str());
  }
  void CreateDependencyPage(THttpServer& s, THttpConnection& c, THttpRequest& r) override {
    Answer(s, c, r, "CreateDependencyPage");
  }
  void ObjectCancelAutoscan(THttpServer& s, THttpConnection& c, THttpRequest& r) override {
    Answer(s, c, r, "ObjectCancelAutoscan");
  }
  void ObjectImportPage(THttpServer& s, THttpConnection& c, THttpRequest& r) override {
    Answer(s, c, r, "ObjectImportPage");
  }
  void ObjectDoImportPage(THttpServer& s, THttpConnection& c, THttpRequest& r) override {
    Answer(s, c, r, "ObjectDoImportPage");
  }
  void ObjectNocPage(THttpServer& s, THttpConnection& c, THttpRequest& r, const TString& name,
                     bool quick) override {
    Answer(s, c, r, Quick("ObjectNocPage", name, quick));
  }
  void Enum1Page(THttpServer& s, THttpConnection& c, THttpRequest& r) override {
    Answer(s, c, r, "Enum1Page");
  }
  void Enumerate2Page(THttpServer& s, THttpConnection& c, THttpRequest& r) override {
    Answer(s, c, r, "Enumerate2Page");
  }
  void Enumerate3Page(THttpServer& s, THttpConnection& c, THttpRequest& r) override {
    Answer(s, c, r, "Enumerate3Page");
  }
  void ObjectEditPage(THttpServer& s, THttpConnection& c, THttpRequest& r,
                      const TString& error) override {
    Answer(s, c, r, "ObjectEditPage|" + error.Str());
  }
  bool ObjectDeletePage(THttpServer& s, THttpConnection& c, THttpRequest& r) override {
    Answer(s, c, r, "ObjectDeletePage");
    return Result(r, 1) != 0;
  }
  void ObjectActivatePage(THttpServer& s, THttpConnection& c, THttpRequest& r) override {
    Answer(s, c, r, "ObjectActivatePage");
  }
  void ObjectAutoscanFirst(THttpServer& s, THttpConnection& c, THttpRequest& r) override {
    Answer(s, c, r, "ObjectAutoscanFirst");
  }
  void ObjectAutoscanStart(THttpServer& s, THttpConnection& c, THttpRequest& r) override {
    Answer(s, c, r, "ObjectAutoscanStart");
  }
  void ObjectAutoscanStatus(THttpServer& s, THttpConnection& c, THttpRequest& r) override {
    Answer(s, c, r, "ObjectAutoscanStatus");
  }
  void ObjectInfoPage(THttpServer& s, THttpConnection& c, THttpRequest& r) override {
    Answer(s, c, r, "ObjectInfoPage");
  }
  void ObjectConfirmRemove(THttpServer& s, THttpConnection& c, THttpRequest& r) override {
    Answer(s, c, r, "ObjectConfirmRemove");
  }
  bool ValidateObjectForm(const THttpRequest& r, TString& message) override {
    ++m_calls;
    if (r.FindParam("invalid", 0) == nullptr) return true;
    message = "Object name is missing";
    return false;
  }
  bool ObjectStore(THttpServer& s, THttpConnection& c, THttpRequest& r) override {
    Answer(s, c, r, "ObjectStore");
    return Result(r, 1) != 0;
  }
  void ObjectAgents(THttpServer& s, THttpConnection& c, THttpRequest& r) override {
    Answer(s, c, r, "ObjectAgents");
  }

  void AgentList(THttpServer& s, THttpConnection& c, THttpRequest& r, const TString& name,
                 bool quick) override {
    Answer(s, c, r, Quick("AgentList", name, quick));
  }
  void AgentUptimeList(THttpServer& s, THttpConnection& c, THttpRequest& r, const TString& name,
                       bool quick) override {
    Answer(s, c, r, Quick("AgentUptimeList", name, quick));
  }
  void AgentActivatePage(THttpServer& s, THttpConnection& c, THttpRequest& r) override {
    Answer(s, c, r, "AgentActivatePage");
  }
  void AgentDumpGraphPage(THttpServer& s, THttpConnection& c, THttpRequest& r) override {
    Answer(s, c, r, "AgentDumpGraphPage");
  }
  void AgentTestNowPage(THttpServer& s, THttpConnection& c, THttpRequest& r) override {
    Answer(s, c, r, "AgentTestNowPage");
  }
  void AgentMiniList(THttpServer& s, THttpConnection& c, THttpRequest& r) override {
    Answer(s, c, r, "AgentMiniList");
  }
  void AgentTypeList(THttpServer& s, THttpConnection& c, THttpRequest& r, const TString& name,
                     bool quick) override {
    Answer(s, c, r, Quick("AgentTypeList", name, quick));
  }
  void SetAgentTypeNodeState(THttpServer& s, THttpConnection& c, THttpRequest& r,
                             bool hide) override {
    Answer(s, c, r, std::string("SetAgentTypeNodeState|") + (hide ? "1" : "0"));
  }
  void AgentNewPage(THttpServer& s, THttpConnection& c, THttpRequest& r) override {
    Answer(s, c, r, "AgentNewPage");
  }
  void AddAgentsPage(THttpServer& s, THttpConnection& c, THttpRequest& r) override {
    Answer(s, c, r, "AddAgentsPage");
  }
  void AgentAckPage(THttpServer& s, THttpConnection& c, THttpRequest& r) override {
    Answer(s, c, r, "AgentAckPage");
  }
  void AgentAlarmAckPage(THttpServer& s, THttpConnection& c, THttpRequest& r) override {
    Answer(s, c, r, "AgentAlarmAckPage");
  }
  void AgentInfoPage(THttpServer& s, THttpConnection& c, THttpRequest& r) override {
    Answer(s, c, r, "AgentInfoPage");
  }
  void AgentConfirmRemove(THttpServer& s, THttpConnection& c, THttpRequest& r) override {
    Answer(s, c, r, "AgentConfirmRemove");
  }
  bool AgentDelete(THttpServer& s, THttpConnection& c, THttpRequest& r) override {
    Answer(s, c, r, "AgentDelete");
    return Result(r, 1) != 0;
  }
  void AgentEditPage(THttpServer& s, THttpConnection& c, THttpRequest& r) override {
    Answer(s, c, r, "AgentEditPage");
  }
  void AgentAutoscanFirst(THttpServer& s, THttpConnection& c, THttpRequest& r) override {
    Answer(s, c, r, "AgentAutoscanFirst");
  }
  void AgentAutoscanStart(THttpServer& s, THttpConnection& c, THttpRequest& r) override {
    Answer(s, c, r, "AgentAutoscanStart");
  }
  void AgentAutoscanStatus(THttpServer& s, THttpConnection& c, THttpRequest& r) override {
    Answer(s, c, r, "AgentAutoscanStatus");
  }
  int AgentStorePage(THttpServer& s, THttpConnection& c, THttpRequest& r) override {
    Answer(s, c, r, "AgentStorePage");
    return Result(r, 1);
  }

  void IndexHome(THttpServer& s, THttpConnection& c, THttpRequest& r) override {
    Answer(s, c, r, "IndexHome");
  }
  void IndexLogSearch(THttpServer& s, THttpConnection& c, THttpRequest& r) override {
    Answer(s, c, r, "IndexLogSearch");
  }

  void NetworkListPage(THttpServer& s, THttpConnection& c, THttpRequest& r, const TString& name,
                       bool quick) override {
    Answer(s, c, r, Quick("NetworkListPage", name, quick));
  }
  void NetworkNocPage(THttpServer& s, THttpConnection& c, THttpRequest& r, const TString& name,
                      bool quick) override {
    Answer(s, c, r, Quick("NetworkNocPage", name, quick));
  }
  void NetworkInfoPage(THttpServer& s, THttpConnection& c, THttpRequest& r) override {
    Answer(s, c, r, "NetworkInfoPage");
  }
  void NetworkByAgentPage(THttpServer& s, THttpConnection& c, THttpRequest& r) override {
    Answer(s, c, r, "NetworkByAgentPage");
  }
  void NetworkConfirmRemovePage(THttpServer& s, THttpConnection& c, THttpRequest& r) override {
    Answer(s, c, r, "NetworkConfirmRemovePage");
  }
  void NetworkNodeShowHidePage(THttpServer& s, THttpConnection& c, THttpRequest& r, bool hide,
                               int stateSet, uint32_t rights, std::string_view returnUrl) override {
    Answer(s, c, r,
           "NetworkNodeShowHidePage|" + std::to_string(hide) + "|" + std::to_string(stateSet) +
               "|" + std::to_string(rights) + "|" + std::string(returnUrl));
  }
  void NetworkActivatePage(THttpServer& s, THttpConnection& c, THttpRequest& r) override {
    Answer(s, c, r, "NetworkActivatePage");
  }
  void NetworkDeletePage(THttpServer& s, THttpConnection& c, THttpRequest& r) override {
    Answer(s, c, r, "NetworkDeletePage");
  }
  void NetworkNewPage(THttpServer& s, THttpConnection& c, THttpRequest& r,
                      const TString& error) override {
    Answer(s, c, r, "NetworkNewPage|" + error.Str());
  }
  void NetworkEditPage(THttpServer& s, THttpConnection& c, THttpRequest& r,
                       const TString& error) override {
    Answer(s, c, r, "NetworkEditPage|" + error.Str());
  }
  bool ValidateNetworkForm(THttpServer&, THttpConnection&, THttpRequest& r,
                           TString& error) override {
    ++m_calls;
    if (r.FindParam("invalid", 0) == nullptr) return true;
    error = "Network name is missing";
    return false;
  }
  bool NetworkStorePage(THttpServer& s, THttpConnection& c, THttpRequest& r) override {
    Answer(s, c, r, "NetworkStorePage");
    return Result(r, 1) != 0;
  }

 private:
  static std::string Quick(const char* page, const TString& name, bool quick) {
    return std::string(page) + "|" + name.Str() + "|" + (quick ? "1" : "0");
  }
  static int Result(const THttpRequest& r, int fallback) {
    const TNameValue* pair = r.FindParam("result", 0);
    return pair != nullptr ? pair->GetInt() : fallback;
  }
  void Answer(THttpServer& s, THttpConnection& c, THttpRequest& r, const std::string& text) {
    ++m_calls;
    if (r.FindParam("silent", 0) == nullptr) ShowMessagePage(s, c, r, text, kHomePage);
  }

  std::atomic<int> m_calls{0};
};

// Hands every request to the dispatcher under the module word of its parameter "module", so
// that words the server's router never sends can reach it.
class TModuleWordSwap final : public TWebModule {
 public:
  explicit TModuleWordSwap(TObjectPages& pages) : m_pages(pages) {}
  void Dispatch(THttpServer& server, std::string_view, THttpConnection& connection,
                THttpRequest& request, std::string_view commandWord) override {
    const TNameValue* module = request.FindParam("module", 0);
    m_pages.Dispatch(server, module != nullptr ? module->GetValue().View() : "", connection,
                     request, commandWord);
  }

 private:
  TObjectPages& m_pages;
};

// Every command of the four tables with the page it reaches and that page's arguments.
const struct {
  const char* url;
  const char* page;
} kRows[] = {
    {"object.list.xsi", "ObjectListPage"},
    {"object.createdep.xsi", "CreateDepPage|"},
    {"object.create_dependency.xsi", "CreateDependencyPage"},
    {"object.cancelautoscan.xsi", "ObjectCancelAutoscan"},
    {"object.import.xsi", "ObjectImportPage"},
    {"object.doimport.xsi", "ObjectDoImportPage"},
    {"object.noc.xsi", "ObjectNocPage||0"},
    {"object.enum1.xsi", "Enum1Page"},
    {"object.enumerate2.xsi", "Enumerate2Page"},
    {"object.enumerate3.xsi", "Enumerate3Page"},
    {"object.new.xsi", "ObjectEditPage|"},
    {"object.delete.xsi", "ObjectDeletePage"},
    {"object.activate.xsi", "ObjectActivatePage"},
    {"object.autoscan_first.xsi", "ObjectAutoscanFirst"},
    {"object.autoscan_start.xsi", "ObjectAutoscanStart"},
    {"object.autoscan_status.xsi", "ObjectAutoscanStatus"},
    {"object.info.xsi", "ObjectInfoPage"},
    {"object.confirmremove.xsi", "ObjectConfirmRemove"},
    {"object.edit.xsi", "ObjectEditPage|"},
    {"object.store.xsi", "ObjectStore"},
    {"object.agents.xsi", "ObjectAgents"},
    {"agent.list.xsi", "AgentList||0"},
    {"agent.uptimelist.xsi", "AgentUptimeList||0"},
    {"agent.activate.xsi", "AgentActivatePage"},
    {"agent.dumpgraph.xsi", "AgentDumpGraphPage"},
    {"agent.testnow.xsi", "AgentTestNowPage"},
    {"agent.minilist.xsi", "AgentMiniList"},
    {"agent.typelist.xsi", "AgentTypeList||0"},
    {"agent.typelist_shownode.xsi", "SetAgentTypeNodeState|0"},
    {"agent.typelist_hidenode.xsi", "SetAgentTypeNodeState|1"},
    {"agent.new.xsi", "AgentNewPage"},
    {"agent.addagents.xsi", "AddAgentsPage"},
    {"agent.ack.xsi", "AgentAckPage"},
    {"agent.alarm_ack.xsi", "AgentAlarmAckPage"},
    {"agent.info.xsi", "AgentInfoPage"},
    {"agent.confirmremove.xsi", "AgentConfirmRemove"},
    {"agent.delete.xsi", "AgentDelete"},
    {"agent.edit.xsi", "AgentEditPage"},
    {"agent.autoscan_first.xsi", "AgentAutoscanFirst"},
    {"agent.autoscan_start.xsi", "AgentAutoscanStart"},
    {"agent.autoscan_status.xsi", "AgentAutoscanStatus"},
    {"agent.store.xsi", "AgentStorePage"},
    {"index.xsi", "IndexHome"},
    {"index.logsearch.xsi", "IndexLogSearch"},
    {"network.list.xsi", "NetworkListPage||0"},
    {"network.noc.xsi", "NetworkNocPage||0"},
    {"network.info.xsi", "NetworkInfoPage"},
    {"network.byagent.xsi", "NetworkByAgentPage"},
    {"network.confirmremove.xsi", "NetworkConfirmRemovePage"},
    {"network.list_shownode.xsi", "NetworkNodeShowHidePage|0|2|1536|network.list.xsi"},
    {"network.list_hidenode.xsi", "NetworkNodeShowHidePage|1|2|1536|network.list.xsi"},
    {"network.typelist_shownode.xsi", "NetworkNodeShowHidePage|0|3|1536|network.byagent.xsi"},
    {"network.typelist_hidenode.xsi", "NetworkNodeShowHidePage|1|3|1536|network.byagent.xsi"},
    {"network.activate.xsi", "NetworkActivatePage"},
    {"network.delete.xsi", "NetworkDeletePage"},
    {"network.new.xsi", "NetworkNewPage|"},
    {"network.edit.xsi", "NetworkEditPage|"},
    {"network.store.xsi", "NetworkStorePage"},
};

// The rows that answer a Cancel button themselves.
const char* const kCancelRows[] = {
    "object.create_dependency.xsi", "object.autoscan_start.xsi", "object.store.xsi",
    "agent.addagents.xsi",          "agent.alarm_ack.xsi",       "agent.edit.xsi",
    "agent.autoscan_start.xsi",     "agent.store.xsi",           "network.store.xsi",
};

bool IsCancelRow(const std::string& url) {
  for (const char* row : kCancelRows) {
    if (url == row) return true;
  }
  return false;
}

// The forms' stores: POST only.
const char* const kStoreRows[] = {
    "object.create_dependency.xsi", "object.doimport.xsi", "object.store.xsi",
    "agent.addagents.xsi",          "agent.alarm_ack.xsi", "agent.store.xsi",
    "network.store.xsi",
};
// The command links: a GET acts only when a page of the server made it.
const char* const kCommandRows[] = {
    "object.delete.xsi",   "object.activate.xsi",     "object.cancelautoscan.xsi",
    "object.autoscan_start.xsi", "agent.activate.xsi", "agent.testnow.xsi",
    "agent.delete.xsi",    "agent.dumpgraph.xsi",     "agent.autoscan_start.xsi",
    "network.activate.xsi", "network.delete.xsi",
};

bool IsListed(const std::string& url, std::span<const char* const> rows) {
  for (const char* row : rows) {
    if (url == row) return true;
  }
  return false;
}
bool IsStoreRow(const std::string& url) { return IsListed(url, kStoreRows); }
bool IsCommandRow(const std::string& url) { return IsListed(url, kCommandRows); }

// The home page is "index.xsi" exactly: the server routes it only without a query.
bool TakesQuery(const std::string& url) { return url != "index.xsi"; }

std::string WithQuery(const std::string& url, const std::string& query) {
  return url + "?" + query;
}

class TObjectPagesDispatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_capture.SetObjectModule(&m_pages);
    m_capture.AddOperator("admin", "pw", 0xFFFFFFFF);
    m_capture.AddOperator("quick", "pw", 0x100, "k3y");
    m_session = m_capture.LogIn("admin", "pw");
    ASSERT_FALSE(m_session.empty());
  }

  // A page request that reaches a page: the message page naming it, one answer, one call.
  void ExpectPage(const std::string& url, const std::string& page) {
    const int before = m_pages.Calls();
    const TPageCapture::TPage answer = m_capture.Get(url, m_session);
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.templateName, "message_ok.xsi");
    EXPECT_EQ(answer.message, page);
    EXPECT_EQ(answer.trailing, "");
    EXPECT_GE(m_pages.Calls(), before + 1);
  }
  // A redirect of the dispatcher's own, with no page answering.
  void ExpectRedirect(const TPageCapture::TPage& answer, const std::string& location) {
    EXPECT_EQ(answer.status, 302);
    EXPECT_EQ(answer.location, location);
    EXPECT_EQ(answer.templateName, "");
    EXPECT_EQ(answer.trailing, "");
  }

  TObjectTestModel m_model;
  TRecordingPages m_pages{m_model.Core().GetPageContext(), 100};
  TPageCapture m_capture;
  std::string m_session;
};

TEST_F(TObjectPagesDispatchTest, EveryCommandReachesItsPage) {
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.url);
    if (!IsStoreRow(row.url)) {
      ExpectPage(row.url, row.page);
      continue;
    }
    // A store answers only its form's POST.
    const int before = m_pages.Calls();
    const TPageCapture::TPage answer = m_capture.Get(row.url, m_session);
    EXPECT_EQ(answer.status, 405);
    EXPECT_EQ(answer.trailing, "");
    EXPECT_EQ(m_pages.Calls(), before);
  }
}

// Every row against what the browser says of a GET's origin: a page acts for a click inside
// the interface; a command link opened from outside it (a mail, a chat program: "none", or
// no such header from an older client) only shows the confirmation, whose button posts the
// same request; another site's request has no session at all; a store wants its form's POST.
TEST_F(TObjectPagesDispatchTest, CommandLinksActOnlyForTheirOwnPages) {
  enum TOutcome { kActs, kConfirms, kLogin, kRefused };
  static const struct {
    const char* header;
    TOutcome view, command, store;
  } kSites[] = {
      {"Sec-Fetch-Site: same-origin\r\n", kActs, kActs, kRefused},
      {"Sec-Fetch-Site: none\r\n", kActs, kConfirms, kRefused},
      {"", kActs, kConfirms, kRefused},
      {"Sec-Fetch-Site: same-site\r\n", kLogin, kLogin, kLogin},
      {"Sec-Fetch-Site: cross-site\r\n", kLogin, kLogin, kLogin},
  };
  for (const auto& site : kSites) {
    for (const auto& row : kRows) {
      if (!TakesQuery(row.url)) continue;
      SCOPED_TRACE(std::string(row.url) + " " + site.header);
      const std::string url = WithQuery(row.url, "objectid=4&lasturl=object.list.xsi");
      const TOutcome expected = IsStoreRow(row.url)     ? site.store
                                : IsCommandRow(row.url) ? site.command
                                                        : site.view;
      const int before = m_pages.Calls();
      const TPageCapture::TPage answer = m_capture.GetRaw(url, site.header, m_session);
      EXPECT_EQ(m_pages.Calls() > before, expected == kActs);
      switch (expected) {
        case kActs:
          EXPECT_EQ(answer.message, row.page);
          break;
        case kConfirms: {
          EXPECT_EQ(answer.status, 200);
          EXPECT_EQ(answer.templateName, "confirm_command.xsi");
          EXPECT_EQ(answer.Variable("action"), row.url);
          // The button posts the path with the parameters as fields, and then it acts.
          EXPECT_NE(answer.body.find("<form method=\"post\" action=\"" + std::string(row.url)),
                    std::string::npos);
          EXPECT_NE(answer.body.find("name=\"objectid\" value=\"4\""), std::string::npos);
          EXPECT_NE(answer.body.find("name=\"lasturl\" value=\"object.list.xsi\""),
                    std::string::npos);
          const TPageCapture::TPage posted =
              m_capture.Post(row.url, "objectid=4&lasturl=object.list.xsi", m_session);
          EXPECT_EQ(posted.message, row.page);
          break;
        }
        case kLogin:
          EXPECT_EQ(answer.status, 302);
          EXPECT_EQ(answer.location, "login.htm");
          break;
        case kRefused:
          EXPECT_EQ(answer.status, 405);
          break;
      }
    }
  }
}

TEST_F(TObjectPagesDispatchTest, PostedCommandsReachTheSamePages) {
  for (const auto& row : kRows) {
    if (!TakesQuery(row.url)) continue;
    SCOPED_TRACE(row.url);
    const TPageCapture::TPage answer = m_capture.Post(row.url, "txtName=x", m_session);
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.message, row.page);
  }
}

TEST_F(TObjectPagesDispatchTest, QuickLoginPagesReceiveTheOperatorAndTheFlag) {
  static const struct {
    const char* page;
    const char* answer;
    const char* url;
    const char* normal;
  } kCases[] = {
      {"0", "AgentList|quick|1", "agent.list.xsi", "AgentList||0"},
      {"1", "AgentTypeList|quick|1", "agent.typelist.xsi", "AgentTypeList||0"},
      {"2", "NetworkListPage|quick|1", "network.list.xsi", "NetworkListPage||0"},
      {"3", "ObjectNocPage|quick|1", "object.noc.xsi", "ObjectNocPage||0"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.page);
    const TPageCapture::TPage answer =
        m_capture.Get(std::string("autologin.xsi?user=quick&key=k3y&page=") + c.page);
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.message, c.answer);
    EXPECT_EQ(answer.trailing, "");
    // The same page through the router: neither name nor flag.
    ExpectPage(c.url, c.normal);
  }
}

TEST_F(TObjectPagesDispatchTest, WordsWithoutARowAreLeftToTheServer) {
  static const char* const kUrls[] = {
      "agent.List.xsi",  "agent.list2.xsi", "object.LIST.xsi",  "index.other.xsi",
      "network.xsi.xsi", "Agent.list.xsi",  "objects.list.xsi",
  };
  for (const char* url : kUrls) {
    SCOPED_TRACE(url);
    const int before = m_pages.Calls();
    const TPageCapture::TPage answer = m_capture.Get(url, m_session);
    EXPECT_EQ(answer.status, 404);
    EXPECT_EQ(answer.trailing, "");
    EXPECT_EQ(m_pages.Calls(), before);
  }
}

TEST_F(TObjectPagesDispatchTest, UnknownModuleWordsAreLeftUnanswered) {
  TModuleWordSwap swap(m_pages);
  m_capture.SetObjectModule(&swap);
  static const struct {
    const char* module;
    int status;
    const char* message;
  } kCases[] = {
      {"agent", 200, "AgentList||0"},
      {"settings", 404, ""},
      {"Agent", 404, ""},
      {"", 404, ""},
      {"agents", 404, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.module);
    const TPageCapture::TPage answer =
        m_capture.Get(std::string("agent.list.xsi?module=") + c.module, m_session);
    EXPECT_EQ(answer.status, c.status);
    EXPECT_EQ(answer.message, c.message);
  }
}

// A page that stops without a word gets 400 instead of leaving the browser waiting.
TEST_F(TObjectPagesDispatchTest, APageThatAnswersNothingGetsBadRequest) {
  for (const auto& row : kRows) {
    if (!TakesQuery(row.url)) continue;
    SCOPED_TRACE(row.url);
    const TPageCapture::TPage answer =
        IsStoreRow(row.url) ? m_capture.Post(row.url, "silent=1", m_session)
                            : m_capture.Get(WithQuery(row.url, "silent=1"), m_session);
    EXPECT_EQ(answer.status, 400);
    EXPECT_EQ(answer.trailing, "");
  }
}

TEST_F(TObjectPagesDispatchTest, CancelButtonsRedirectWithoutCallingThePage) {
  static const char* const kButtons[] = {"btnCancel=1", "btnCancel.x=4&btnCancel.y=9",
                                         "xbtnCancelY="};
  for (const auto& row : kRows) {
    const std::string url = row.url;
    if (!TakesQuery(url)) continue;
    for (const char* button : kButtons) {
      SCOPED_TRACE(url + " " + button);
      const std::string query = std::string(button) + "&lasturl=object.list.xsi%3Fnetworkid%3D3";
      const int before = m_pages.Calls();
      if (IsCancelRow(url)) {
        ExpectRedirect(m_capture.Post(url, query, m_session), "object.list.xsi?networkid=3");
        ExpectRedirect(m_capture.Get(WithQuery(url, query), m_session),
                       "object.list.xsi?networkid=3");
        EXPECT_EQ(m_pages.Calls(), before);
      } else if (IsStoreRow(url)) {
        // Nothing special: the page runs (a store on its form's POST).
        EXPECT_EQ(m_capture.Post(url, query, m_session).message, row.page);
      } else {
        // Nothing special: the page runs.
        ExpectPage(WithQuery(url, query), row.page);
      }
    }
  }
}

TEST_F(TObjectPagesDispatchTest, AlarmAcknowledgeCancelReturnsToTheAgent) {
  static const struct {
    const char* name;
    const char* query;
    const char* location;
  } kCases[] = {
      {"no lasturl", "", "agent.info.xsi?objectid=5&agentid=7"},
      {"empty lasturl", "&lasturl=", "agent.info.xsi?objectid=5&agentid=7"},
      {"lasturl", "&lasturl=object.list.xsi", "object.list.xsi"},
      {"foreign lasturl", "&lasturl=https%3A%2F%2Fexample.invalid%2F", "index.xsi"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ExpectRedirect(
        m_capture.Post("agent.alarm_ack.xsi",
                       std::string("btnCancel=1&objectid=5&agentid=7") + c.query, m_session),
        c.location);
  }
  // Without ids both read as 0.
  ExpectRedirect(m_capture.Post("agent.alarm_ack.xsi", "btnCancel=1", m_session),
                 "agent.info.xsi?objectid=0&agentid=0");
  ExpectRedirect(
      m_capture.Post("agent.alarm_ack.xsi", "btnCancel=1&objectid=x9&agentid=12z", m_session),
      "agent.info.xsi?objectid=0&agentid=12");
}

TEST_F(TObjectPagesDispatchTest, StoreAndDeleteSequences) {
  static const struct {
    const char* name;
    const char* url;
    const char* body;
    int status;
    const char* message;   // the page that answered, when one did
    const char* location;  // the dispatcher's redirect otherwise
  } kCases[] = {
      {"object form refused", "object.store.xsi", "invalid=1&lasturl=a.b.xsi", 200,
       "ObjectEditPage|Object name is missing", ""},
      {"object stored", "object.store.xsi", "silent=1&result=0&lasturl=object.list.xsi", 302, "",
       "object.list.xsi"},
      {"object store failed", "object.store.xsi", "result=1&lasturl=a.b.xsi", 200, "ObjectStore",
       ""},
      {"object stored without lasturl", "object.store.xsi", "silent=1&result=0", 302, "",
       "index.xsi"},
      {"network form refused", "network.store.xsi", "invalid=1", 200,
       "NetworkEditPage|Network name is missing", ""},
      {"network stored", "network.store.xsi", "silent=1&result=0&lasturl=network.list.xsi", 302, "",
       "network.list.xsi"},
      {"network store failed", "network.store.xsi", "result=1", 200, "NetworkStorePage", ""},
      {"agent stored", "agent.store.xsi",
       "silent=1&result=2&lasturl=object.info.xsi%3Fobjectid%3D4", 302, "",
       "object.info.xsi?objectid=4"},
      {"agent store answered", "agent.store.xsi", "result=1&lasturl=x.y.xsi", 200, "AgentStorePage",
       ""},
      {"agent form again", "agent.store.xsi", "result=0&lasturl=x.y.xsi", 200, "AgentStorePage",
       ""},
      {"object deleted", "object.delete.xsi", "silent=1&result=0&lasturl=object.list.xsi", 302, "",
       "object.list.xsi"},
      {"object delete failed", "object.delete.xsi", "result=1&lasturl=object.list.xsi", 200,
       "ObjectDeletePage", ""},
      {"agent deleted", "agent.delete.xsi", "silent=1&result=0&lasturl=agent.list.xsi", 302, "",
       "agent.list.xsi"},
      {"agent delete failed", "agent.delete.xsi", "result=1", 200, "AgentDelete", ""},
      // A page that answered and still reports success keeps its one answer.
      {"stored and answered", "object.store.xsi", "result=0&lasturl=a.b.xsi", 200, "ObjectStore",
       ""},
      {"agent stored and answered", "agent.store.xsi", "result=2&lasturl=a.b.xsi", 200,
       "AgentStorePage", ""},
      // Another result of the agent store page is not a redirect, whether it answered or not.
      {"agent store silent", "agent.store.xsi", "silent=1&result=3&lasturl=a.b.xsi", 400, "", ""},
      // Network delete is not one of the redirecting pages.
      {"network delete", "network.delete.xsi", "result=0&lasturl=a.b.xsi", 200, "NetworkDeletePage",
       ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const TPageCapture::TPage answer = m_capture.Post(c.url, c.body, m_session);
    EXPECT_EQ(answer.status, c.status);
    EXPECT_EQ(answer.message, c.message);
    EXPECT_EQ(answer.location, c.location);
    EXPECT_EQ(answer.trailing, "");
  }
}

TEST_F(TObjectPagesDispatchTest, ForeignReturnAddressesBecomeTheHomePage) {
  static const struct {
    const char* name;
    const char* lastUrl;  // URL-encoded
  } kAddresses[] = {
      {"another site", "https%3A%2F%2Fexample.invalid%2F"},
      {"scheme-relative", "%2F%2Fx"},
      {"backslash", "%2F%5Cx"},
      {"header splitting", "object.list.xsi%0D%0ASet-Cookie%3A%20a%3D1"},
      {"script", "javascript%3Aalert(1)"},
      {"empty", ""},
  };
  static const struct {
    const char* url;
    const char* body;
  } kRedirects[] = {
      {"object.store.xsi", "btnCancel=1"},       {"agent.edit.xsi", "btnCancel.x=1"},
      {"network.store.xsi", "btnCancel=1"},      {"object.store.xsi", "silent=1&result=0"},
      {"agent.store.xsi", "silent=1&result=2"},  {"object.delete.xsi", "silent=1&result=0"},
      {"agent.delete.xsi", "silent=1&result=0"}, {"agent.alarm_ack.xsi", "xbtnCancelY=1"},
  };
  for (const auto& address : kAddresses) {
    for (const auto& redirect : kRedirects) {
      // The alarm acknowledgement returns to the agent for an empty address.
      const bool toAgent = std::string(redirect.url) == "agent.alarm_ack.xsi" &&
                           std::string(address.lastUrl).empty();
      SCOPED_TRACE(std::string(address.name) + " " + redirect.url);
      ExpectRedirect(
          m_capture.Post(redirect.url, std::string(redirect.body) + "&lasturl=" + address.lastUrl,
                         m_session),
          toAgent ? "agent.info.xsi?objectid=0&agentid=0" : "index.xsi");
    }
  }
}

// Eight connection threads at once on the one module object.
TEST_F(TObjectPagesDispatchTest, ConcurrentRequestsOnOneModule) {
  struct TRequest {
    std::string url;
    std::string body;  // empty: GET
    int status;
    std::string expected;  // Location of a redirect, else text the page shows
  };
  std::vector<TRequest> requests = {
      {"agent.list.xsi", "", 200, "AgentList||0"},
      {"object.store.xsi", "btnCancel.x=1&lasturl=object.list.xsi", 302, "object.list.xsi"},
      {"object.store.xsi", "invalid=1", 200, "Object name is missing"},
      {"agent.alarm_ack.xsi", "btnCancel=1&objectid=5&agentid=7", 302,
       "agent.info.xsi?objectid=5&agentid=7"},
      {"agent.store.xsi", "silent=1&result=2&lasturl=agent.list.xsi", 302, "agent.list.xsi"},
      {"network.list_hidenode.xsi", "", 200, "NetworkNodeShowHidePage|1|2|1536|network.list.xsi"},
      {"agent.List.xsi", "", 404, ""},
      {"index.xsi", "", 200, "IndexHome"},
      {"object.info.xsi?silent=1", "", 400, ""},
      {"network.store.xsi", "silent=1&result=0&lasturl=%2F%2Fx", 302, "index.xsi"},
  };
  constexpr int kThreads = 8;
  constexpr int kRounds = 4;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        for (size_t i = 0; i < requests.size(); ++i) {
          const TRequest& r = requests[(i + static_cast<size_t>(t)) % requests.size()];
          const TPageCapture::TPage answer = r.body.empty()
                                                 ? m_capture.Get(r.url, m_session)
                                                 : m_capture.Post(r.url, r.body, m_session);
          const bool ok = answer.status == r.status && answer.trailing.empty() &&
                          (r.status == 302 ? answer.location == r.expected
                                           : answer.body.find(r.expected) != std::string::npos);
          if (!ok) ++failures;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace
}  // namespace ov
