// The settings module's dispatcher, driven as an operator's browser would through a real web
// server (the page-capture helper) over the real core model: the command table with its right
// bits, the cancel button of the store forms and where it leads, the return addresses it
// refuses, and the values of the shared page layer escaped exactly once.
#include "web/pages/settings/TSettingsPages.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "foundation/Escaping.h"
#include "foundation/TNameValueList.h"
#include "foundation/TTemplateParams.h"
#include "testing/TModelTestCore.h"
#include "testing/TPageCapture.h"
#include "web/WebPageHelpers.h"
#include "web/pages/settings/TSettingsModule.h"

namespace ov {
namespace {

constexpr uint32_t kAllRights = 0xFFFFF;
constexpr const char* kNoAccess = "You do not have sufficient access to view this page";

struct TExpectedCommand {
  const char* word;
  const char* pageMethod;
  uint32_t rights;
};

// The command words in the order of comparison, with their page methods and right bits.
const TExpectedCommand kExpected[] = {
    {"actionlist", "ActionLists", 0x4},
    {"admin", "Administration", 0x40000},
    {"admin_shutdown", "AdminShutdown", 0x40000},
    {"adminform", "StoreAdminSwitches", 0x40000},
    {"adminreload", "", 0},
    {"credits", "Credits", 0},
    {"logsearch", "LogSearch", 0},
    {"actionlist_new", "NewActionList", 0x4},
    {"actionlist_edit", "EditActionList", 0x4},
    {"tasklist", "TaskLists", 0x80000},
    {"tasklist_new", "TaskListProperties", 0x80000},
    {"tasklist_confirmremove", "ConfirmRemoveTaskList", 0x80000},
    {"tasklist_edit", "EditTaskList", 0x80000},
    {"tasklist_delete", "DeleteTaskList", 0x80000},
    {"tasklist_prop", "TaskListProperties", 0x80000},
    {"tasklist_store", "ValidateTaskList", 0x80000},
    {"wizard", "SetupGuideStep", 0},
    {"wizard_close", "CloseSetupGuide", 0},
    {"versioncheck", "VersionCheck", 0},
    {"actionlist_settings", "ActionListProperties", 0x4},
    {"actionlist_store", "StoreActionList", 0x4},
    {"deletelist", "DeleteActionList", 0x4},
    {"actionlistconfirmremove", "ConfirmRemoveActionList", 0x4},
    {"actionlist_edittask", "EditAction", 0x4},
    {"newaction1", "ChooseActionKind", 0x4},
    {"newaction2", "NewAction", 0x4},
    {"actionlist_makedefault", "MakeDefaultActionList", 0x4},
    {"storeaction", "StoreAction", 0x4},
    {"deletetask", "DeleteAction", 0x4},
    {"tavrix", "ProgramSettings", 0x8},
    {"tavrix_store", "StoreProgramSettings", 0x8},
    {"depgroup2", "DependencyTrees", 0x8000},
    {"deptree_new", "NewDependencyTree", 0x8000},
    {"deptree_edit", "EditDependencyTree", 0x8000},
    {"schedule_list", "ScheduleList", 0x10},
    {"schedule_new", "NewSchedule", 0x10},
    {"schedule_store", "StoreSchedule", 0x10},
    {"schedule_prop", "ScheduleProperties", 0x10},
    {"schedule_edit", "EditSchedule", 0x10},
    {"schedule_newevent", "SelectScheduleEventType", 0x10},
    {"schedule_eventproperties", "ShowScheduleEventForm", 0x10},
    {"schedule_storeevent", "StoreScheduleEvent", 0x10},
    {"schedule_editevent", "EditScheduleEvent", 0x10},
    {"schedule_confirmremoveevent", "ConfirmRemoveScheduleEvent", 0x10},
    {"schedule_confirmremove", "ConfirmRemoveSchedule", 0x10},
    {"schedule_deleteevent", "DeleteScheduleEvent", 0x10},
    {"schedule_deleteblock", "DeleteScheduleBlock", 0x10},
    {"schedule_storeblock", "StoreScheduleBlock", 0x10},
    {"schedule_addblock", "AddScheduleBlock", 0x10},
    {"schedule_editblock", "EditScheduleBlock", 0x10},
    {"schedule_delete", "DeleteSchedule", 0x10},
    {"schedule_storeblockrule", "StoreScheduleRule", 0x10},
    {"schedule_moveblock", "MoveScheduleBlock", 0x10},
    {"schedule_addrule", "AddScheduleRule", 0x10},
    {"schedule_editrule", "EditScheduleRule", 0x10},
    {"schedule_deleterule", "DeleteScheduleRule", 0x10},
    {"schedule_copy", "CopySchedule", 0x10},
    {"maint_new", "NewMaintenance", 0x10},
    {"maint_store", "StoreMaintenance", 0x10},
    {"maint_edit", "EditMaintenance", 0x10},
    {"maint_confirmremove", "ConfirmRemoveMaintenance", 0x10},
    {"maint_delete", "DeleteMaintenance", 0x10},
    {"globalchange", "GlobalChange", 0x1040},
    {"globalchange_del", "GlobalChangeDelete", 0x1040},
    {"globalchange_apply", "ApplyGlobalChange", 0x1040},
    {"deptree_addnode", "AddDependencyTreeNode", 0x8000},
    {"deptree_addchild", "AddDependencyChildNode", 0x8000},
    {"deptree_selectagent", "SelectDependencyAgent", 0x8000},
    {"deptree_hidenode", "HideDependencyNode", 0x8000},
    {"deptree_shownode", "ShowDependencyNode", 0x8000},
    {"deptree_confirmdelete_node", "ConfirmDeleteDependencyNode", 0x8000},
    {"deptree_deletenode", "DeleteDependencyNode", 0x8000},
    {"deptree_store", "StoreDependencyTree", 0x8000},
    {"deptree_setagent", "SetDependencyAgent", 0x8000},
    {"deptree_settings", "DependencyTreeProperties", 0x8000},
    {"deptree_confirmdelete", "ConfirmDeleteDependencyTree", 0x8000},
    {"deptree_delete", "DeleteDependencyTree", 0x8000},
    {"about", "About", 0},
    {"search", "Search", 0},
    {"dosearch", "DoSearch", 0},
    {"debug", "DebugPage", 0x40000},
    {"debugcmd", "DebugCommand", 0x40000},
};

class TSettingsPagesTest : public ::testing::Test {
 protected:
  TSettingsPagesTest() : m_module(m_model.Core().GetPageContext(), 50) {
    m_capture.SetSettingsModule(&m_module);
    m_capture.AddOperator("admin", "pw", kAllRights);
    m_admin = m_capture.LogIn("admin", "pw");
    EXPECT_FALSE(m_admin.empty());
  }

  // A session of an operator with exactly these rights.
  std::string SessionWith(uint32_t rights) {
    const std::string name = "op" + std::to_string(++m_operators);
    m_capture.AddOperator(name, "pw", rights);
    const std::string session = m_capture.LogIn(name, "pw");
    EXPECT_FALSE(session.empty());
    return session;
  }

  TModelTestCore m_model;
  TSettingsModule m_module;
  TPageCapture m_capture;
  std::string m_admin;
  int m_operators = 0;
};

TEST(TSettingsPagesTableTest, CommandTable) {
  int count = 0;
  const TSettingsPages::TCommand* commands = TSettingsPages::GetCommands(count);
  ASSERT_EQ(count, static_cast<int>(sizeof(kExpected) / sizeof(kExpected[0])));
  EXPECT_EQ(count, 82);
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE(kExpected[i].word);
    EXPECT_STREQ(commands[i].word, kExpected[i].word);
    EXPECT_STREQ(commands[i].pageMethod, kExpected[i].pageMethod);
    EXPECT_EQ(commands[i].rights, kExpected[i].rights);
    EXPECT_EQ(TSettingsPages::FindCommand(kExpected[i].word), &commands[i]);
  }
  // Exact words only: letter case and partial words match nothing.
  static const char* const kUnknown[] = {"ActionList", "actionlist ", "action", "", "ADMIN"};
  for (const char* word : kUnknown) {
    SCOPED_TRACE(word);
    EXPECT_EQ(TSettingsPages::FindCommand(word), nullptr);
  }
  const TSettingsPages::TCommand* reload = TSettingsPages::FindCommand("adminreload");
  ASSERT_NE(reload, nullptr);
  EXPECT_EQ(reload->flow, TSettingsPages::TFlow::kNoReply);
  EXPECT_EQ(TSettingsPages::FindCommand("deletelist")->flow, TSettingsPages::TFlow::kDeleteList);
}

// Words in no row, "adminreload" and words whose page is not served are left unanswered, and
// the server answers 404; so is a word the router hands over with another module's name.
TEST_F(TSettingsPagesTest, UnansweredWordsGet404) {
  static const char* const kUrls[] = {
      "settings.ActionList.xsi",
      "settings.adminreload.xsi",
      "settings.nosuchpage.xsi",
      "settings.adminreload.xsi?btnCancel=1",
  };
  for (const char* url : kUrls) {
    SCOPED_TRACE(url);
    const TPageCapture::TPage page = m_capture.Get(url, m_admin);
    EXPECT_EQ(page.status, 404);
    EXPECT_TRUE(page.templateName.empty());
  }
  // The same module object handed the words of another module answers nothing either.
  m_capture.SetObjectModule(&m_module);
  const TPageCapture::TPage page = m_capture.Get("object.actionlist.xsi", m_admin);
  EXPECT_EQ(page.status, 404);
  EXPECT_TRUE(page.templateName.empty());
}

// Every page with right bits refuses a session that has all other rights but none of its own,
// with the one message and "index.xsi"; with its bit the request passes the check.
TEST_F(TSettingsPagesTest, EachRightBitMissing) {
  std::map<uint32_t, std::string> sessions;
  for (const TExpectedCommand& command : kExpected) {
    if (command.rights == 0) continue;
    SCOPED_TRACE(command.word);
    std::string& without = sessions[command.rights];
    if (without.empty()) without = SessionWith(kAllRights & ~command.rights);
    const std::string url = std::string("settings.") + command.word + ".xsi";
    TPageCapture::TPage page = m_capture.Get(url, without);
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.templateName, "message_ok.xsi");
    EXPECT_EQ(page.message, kNoAccess);
    EXPECT_EQ(page.lastUrl, "index.xsi");
    // Any one of the row's bits opens it (a page not served yet answers 404).
    const TSettingsPages::TCommand* row = TSettingsPages::FindCommand(command.word);
    const bool served = row->method != nullptr || row->check != nullptr;
    for (uint32_t bit = 1; bit != 0 && bit <= command.rights; bit <<= 1) {
      if ((command.rights & bit) == 0) continue;
      std::string& with = sessions[0x80000000u | bit];
      if (with.empty()) with = SessionWith(bit);
      page = m_capture.Get(url, with);
      if (!served) {
        EXPECT_EQ(page.status, 404) << "bit " << bit;
      }
      EXPECT_NE(page.message, kNoAccess);
    }
  }
}

// The eight pages without a right bit still need a valid session: without one the router
// sends the login page, GET and POST alike; any session passes.
TEST_F(TSettingsPagesTest, PagesWithoutRightsNeedASession) {
  int open = 0;
  const std::string none = SessionWith(0);
  for (const TExpectedCommand& command : kExpected) {
    if (command.rights != 0 || std::string(command.word) == "adminreload") continue;
    ++open;
    SCOPED_TRACE(command.word);
    const std::string url = std::string("settings.") + command.word + ".xsi";
    TPageCapture::TPage page = m_capture.Get(url);
    EXPECT_EQ(page.status, 302);
    EXPECT_EQ(page.location, "login.htm");
    page = m_capture.Post(url, "x=1");
    EXPECT_EQ(page.status, 302);
    EXPECT_EQ(page.location, "login.htm");
    page = m_capture.Get(url, none);
    EXPECT_NE(page.location, "login.htm");
    EXPECT_NE(page.message, kNoAccess);
  }
  EXPECT_EQ(open, 8);
}

// The cancel button of every store form: any parameter whose name contains "btnCancel"; the
// form is not stored and the dispatcher redirects where the form's table says.
TEST_F(TSettingsPagesTest, CancelTable) {
  static const struct {
    const char* name;
    const char* url;
    const char* location;
  } kCases[] = {
      {"task list store",
       "settings.tasklist_store.xsi?btnCancel=Cancel&lasturl=settings.tasklist.xsi",
       "settings.tasklist.xsi"},
      {"task list store without lasturl", "settings.tasklist_store.xsi?btnCancel=1", "index.xsi"},
      {"action list store",
       "settings.actionlist_store.xsi?btnCancel=1&lasturl=settings.actionlist.xsi%3Fsort%3D1",
       "settings.actionlist.xsi?sort=1"},
      {"new action with list", "settings.newaction2.xsi?listid=12&btnCancel=1",
       "settings.actionlist_edit.xsi?listid=12"},
      {"new action, list id without digits", "settings.newaction2.xsi?listid=abc&btnCancel=1",
       "settings.actionlist_edit.xsi?listid=0"},
      {"new action without list", "settings.newaction2.xsi?btnCancel=1", "settings.actionlist.xsi"},
      {"store action", "settings.storeaction.xsi?listid=7&xbtnCancelx=1",
       "settings.actionlist_edit.xsi?listid=7"},
      {"program settings", "settings.tavrix_store.xsi?btnCancel=1&lasturl=settings.tavrix.xsi",
       "index.xsi"},
      {"schedule store",
       "settings.schedule_store.xsi?btnCancel=1&lasturl=settings.schedule_prop.xsi%3Fscheduleid%"
       "3D4",
       "settings.schedule_prop.xsi?scheduleid=4"},
      {"schedule store, empty lasturl",
       "settings.schedule_store.xsi?btnCancel=1&lasturl=", "settings.schedule_list.xsi"},
      {"schedule store without lasturl", "settings.schedule_store.xsi?btnCancel=1",
       "settings.schedule_list.xsi"},
      {"event form", "settings.schedule_eventproperties.xsi?btnCancel=1",
       "settings.schedule_list.xsi"},
      {"event store", "settings.schedule_storeevent.xsi?btnCancel=1", "settings.schedule_list.xsi"},
      {"block store", "settings.schedule_storeblock.xsi?scheduleid=9&btnCancel=1",
       "settings.schedule_edit.xsi?scheduleid=9"},
      {"block store, schedule 0", "settings.schedule_storeblock.xsi?scheduleid=0&btnCancel=1",
       "settings.schedule_list.xsi"},
      {"rule store without schedule", "settings.schedule_storeblockrule.xsi?btnCancel=1",
       "settings.schedule_list.xsi"},
      {"rule store", "settings.schedule_storeblockrule.xsi?scheduleid=5&btnCancel=1",
       "settings.schedule_edit.xsi?scheduleid=5"},
      {"maintenance store", "settings.maint_store.xsi?btnCancel=1", "settings.schedule_list.xsi"},
      {"global change", "settings.globalchange_apply.xsi?btnCancel=1", "index.xsi"},
      {"tree store", "settings.deptree_store.xsi?btnCancel=1&lasturl=settings.depgroup2.xsi",
       "settings.depgroup2.xsi"},
      {"tree agent", "settings.deptree_setagent.xsi?treeid=3&btnCancel=1",
       "settings.deptree_edit.xsi?treeid=3"},
      {"tree agent without tree", "settings.deptree_setagent.xsi?btnCancel=1",
       "settings.deptree_edit.xsi?treeid=0"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const TPageCapture::TPage page = m_capture.Get(c.url, m_admin);
    EXPECT_EQ(page.status, 302);
    EXPECT_EQ(page.location, c.location);
    EXPECT_TRUE(page.templateName.empty());
  }
  // A posted form's cancel button counts the same.
  const TPageCapture::TPage page =
      m_capture.Post("settings.tavrix_store.xsi", "txtRefresh=5&btnCancel=Cancel", m_admin);
  EXPECT_EQ(page.status, 302);
  EXPECT_EQ(page.location, "index.xsi");
  // Forms without a cancel test are not redirected by the button.
  const TPageCapture::TPage shown = m_capture.Get("settings.tavrix.xsi?btnCancel=1", m_admin);
  EXPECT_EQ(shown.status, 200);
  EXPECT_TRUE(shown.location.empty());
}

// A return address from the request is followed only when it is a relative address of this
// server; anything else counts as absent and the form's default applies.
TEST_F(TSettingsPagesTest, ForeignReturnAddressesAreRefused) {
  static const struct {
    const char* name;
    const char* lastUrl;  // URL-encoded
  } kCases[] = {
      {"off-site", "http%3A%2F%2Fevil.example%2F"},
      {"protocol-relative", "%2F%2Fevil.example%2Fx"},
      {"script", "javascript%3Aalert(1)"},
      {"header splitting", "index.xsi%0D%0ALocation%3A%20http%3A%2F%2Fevil.example"},
      {"backslash", "%5C%5Cevil.example"},
      {"blank", "index.xsi%20x"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TPageCapture::TPage page = m_capture.Get(
        std::string("settings.deptree_store.xsi?btnCancel=1&lasturl=") + c.lastUrl, m_admin);
    EXPECT_EQ(page.status, 302);
    EXPECT_EQ(page.location, "index.xsi");
    page = m_capture.Get(
        std::string("settings.schedule_store.xsi?btnCancel=1&lasturl=") + c.lastUrl, m_admin);
    EXPECT_EQ(page.location, "settings.schedule_list.xsi");
    // The refusal page's way back.
    page = m_capture.Get(std::string("settings.admin.xsi?lasturl=") + c.lastUrl, SessionWith(0));
    EXPECT_EQ(page.message, kNoAccess);
    EXPECT_EQ(page.lastUrl, "index.xsi");
  }
}

// A value from the request is escaped exactly once on its way into the page.
TEST_F(TSettingsPagesTest, ValuesAreEscapedOnce) {
  const TPageCapture::TPage page =
      m_capture.Get("settings.admin.xsi?lasturl=%3Cscript%3E%26%27%22", SessionWith(0));
  ASSERT_EQ(page.templateName, "message_ok.xsi");
  EXPECT_EQ(page.lastUrl, "&lt;script&gt;&amp;&#39;&quot;");
  EXPECT_NE(page.body.find("&lt;script&gt;&amp;&#39;&quot;"), std::string::npos);
  EXPECT_EQ(page.body.find("<script>"), std::string::npos);
  EXPECT_EQ(page.body.find("&amp;lt;"), std::string::npos);
}

// A record's plain values enter escaped once; a text the record built as markup keeps its
// tags, with the name it embeds escaped (by the record) and not escaped again.
TEST(TSettingsPageValuesTest, RecordValuesAndMarkup) {
  TNameValueList record;
  record.AddPair("name", "<script>&'\"");
  record.AddPair("objectnames", TString("Router<br>&nbsp;") + HtmlEscape("Mail <server> & co"));
  record.AddPair("id", 7);
  TTemplateParams variables;
  AddRecordVariables(variables, record, {"objectnames"});
  ASSERT_NE(variables.Find("name"), nullptr);
  EXPECT_EQ(variables.Find("name")->GetValue().Str(), "&lt;script&gt;&amp;&#39;&quot;");
  EXPECT_EQ(variables.Find("objectnames")->GetValue().Str(),
            "Router<br>&nbsp;Mail &lt;server&gt; &amp; co");
  EXPECT_EQ(variables.Find("id")->GetValue().Str(), "7");
  std::string output;
  variables.Process("<p><TMPL_VAR NAME=\"name\"></p><div><TMPL_VAR NAME=\"objectnames\"></div>",
                    nullptr, "en", output);
  EXPECT_EQ(output,
            "<p>&lt;script&gt;&amp;&#39;&quot;</p>"
            "<div>Router<br>&nbsp;Mail &lt;server&gt; &amp; co</div>");
}

// The page base's data operations answer false (the next position 1) and change nothing.
TEST(TSettingsPagesTableTest, DataOperationDefaultsAnswerFalse) {
  TSettingsPages pages;
  TNameValueList result;
  TString error;
  TPtrArray<uint32_t> ids;
  TPropertyRecordList names;
  uint32_t id = 0;
  EXPECT_FALSE(pages.GetActionLists(result, 0, error));
  EXPECT_FALSE(pages.GetActionList(1, result, error));
  EXPECT_FALSE(pages.MakeDefaultActionList(1, error));
  EXPECT_FALSE(pages.CreateActionList(id, "a", "b", false, error));
  EXPECT_EQ(pages.GetNextActionPosition(1, error), 1u);
  EXPECT_FALSE(pages.GetReportList(result, error));
  EXPECT_FALSE(pages.GetObjectNamesById(ids, names, error));
  EXPECT_FALSE(pages.GetObjectList(result, "admin", false, 0, 0, error));
  EXPECT_FALSE(pages.GetDependencyTreeList(result, 0, error));
  EXPECT_FALSE(pages.UpdateAgentTriggerMark(1, 2));
  EXPECT_FALSE(pages.GetSystemSettings(result));
  EXPECT_TRUE(error.IsEmpty());
  EXPECT_EQ(result.GetPairCount(), 0);
  EXPECT_EQ(result.GetRecords().GetCount(), 0);
  EXPECT_EQ(id, 0u);
}

}  // namespace
}  // namespace ov
