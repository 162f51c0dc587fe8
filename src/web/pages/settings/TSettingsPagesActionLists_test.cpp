// The action-list pages through a real web server (the page-capture helper) over the real
// core model: the lists in each order, the list form and its store, one list with its
// actions, the default mark, the confirmation, the deletes, the message pages' links, the
// values escaped once and the position markup kept, and a lock held by another user.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/TModel.h"
#include "core/TTavrixCore.h"
#include "foundation/TTemplateVariable.h"
#include "foundation/TWriteGuard.h"
#include "model/TAlarmAction.h"
#include "model/TAlarmActionList.h"
#include "testing/THeldLock.h"
#include "testing/TModelTestCore.h"
#include "testing/TPageCapture.h"
#include "web/ModuleLocks.h"
#include "web/pages/settings/TSettingsModule.h"

namespace ov {
namespace {

constexpr const char* kLocked = kListsLockedText;

class TActionListPagesTest : public ::testing::Test {
 protected:
  TActionListPagesTest() : m_module(m_model.Core().GetPageContext(), 50) {
    m_capture.SetSettingsModule(&m_module);
    m_capture.AddOperator("admin", "pw", 0xFFFFF);
    m_admin = m_capture.LogIn("admin", "pw");
    EXPECT_FALSE(m_admin.empty());
  }

  TTavrixCore& Core() { return m_model.Core(); }
  TPageCapture::TPage Get(const std::string& url) { return m_capture.Get(url, m_admin); }
  TPageCapture::TPage Post(const std::string& url, const std::string& body) {
    return m_capture.Post(url, body, m_admin);
  }

  // A list made through the store page; its id from the redirect.
  uint32_t Store(const std::string& body) {
    const TPageCapture::TPage page = Post("settings.actionlist_store.xsi", body);
    EXPECT_EQ(page.status, 302) << page.Variable("settings_error");
    const std::string prefix = "settings.actionlist_edit.xsi?listid=";
    EXPECT_EQ(page.location.rfind(prefix, 0), 0u) << page.location;
    return page.location.size() > prefix.size()
               ? static_cast<uint32_t>(std::stoul(page.location.substr(prefix.size())))
               : 0;
  }
  void AddAction(uint32_t listId, uint32_t actionId, uint32_t type, uint32_t position,
                 const char* execute = "") {
    TRefPtr<TAlarmAction> action = MakeRef<TAlarmAction>();
    action->SetId(actionId);
    action->SetType(type);
    action->SetPosition(position);
    action->SetExecute(execute);
    TWriteGuard lists(Core().GetModel().GetActionListStore().GetLock());
    ASSERT_TRUE(lists.Lock(TTavrixCore::kLockTimeoutMs));
    Core().GetModel().GetActionListStore().FindActionList(listId)->AddAction(action);
  }
  // The values of one variable over the rows of the loop `l1`.
  static std::vector<std::string> Loop(const TPageCapture::TPage& page, const char* name) {
    std::vector<std::string> values;
    const TTemplateVariable* loop = page.variables.Find("l1");
    if (loop == nullptr) return values;
    for (int i = 0; i < loop->GetRowCount(); ++i) {
      const TTemplateVariable* value = loop->GetRow(i).Find(name);
      values.push_back(value != nullptr ? value->GetValue().Str() : "<absent>");
    }
    return values;
  }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (int i = 0; i < Core().GetModel().GetActionListStore().GetActionListCount(); ++i) {
      names.push_back(Core().GetModel().GetActionListStore().GetActionList(i)->GetName().Str());
    }
    return names;
  }

  TModelTestCore m_model;
  TSettingsModule m_module;
  TPageCapture m_capture;
  std::string m_admin;
};

// Pages missing a required parameter answer 400 and change nothing.
TEST_F(TActionListPagesTest, MissingParametersGive400) {
  const uint32_t listId = Store("txtName=keep&txtDescription=");
  AddAction(listId, 501, TAlarmAction::kSendMail, 1);
  const std::vector<std::string> before = Names();
  const uint32_t defaultId = Core().GetModel().GetActionListStore().GetDefaultActionListId();
  static const struct {
    const char* url;
    const char* body;  // null: GET
  } kCases[] = {
      {"settings.actionlist_settings.xsi", nullptr},
      {"settings.actionlist_store.xsi", "txtName=x"},
      {"settings.actionlist_store.xsi", "txtDescription=x"},
      {"settings.actionlist_edit.xsi", nullptr},
      {"settings.actionlist_edit.xsi?listid=0", nullptr},
      {"settings.actionlist_makedefault.xsi", nullptr},
      {"settings.deletelist.xsi?lasturl=index.xsi", nullptr},
      {"settings.deletetask.xsi?taskid=501", nullptr},
      {"settings.deletetask.xsi?listid=1", nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.url) + (c.body != nullptr ? c.body : ""));
    const TPageCapture::TPage page = c.body != nullptr ? Post(c.url, c.body) : Get(c.url);
    EXPECT_EQ(page.status, 400);
    EXPECT_TRUE(page.templateName.empty());
    EXPECT_TRUE(page.location.empty());
  }
  EXPECT_EQ(Names(), before);
  EXPECT_EQ(Core().GetModel().GetActionListStore().GetDefaultActionListId(), defaultId);
  EXPECT_EQ(Core().GetModel().GetActionListStore().FindActionList(listId)->GetActionCount(), 1);
}

// The store trims, refuses an empty name and a clash with the form again, and redirects to
// the stored list's view; the default mark is given, never taken.
TEST_F(TActionListPagesTest, StoreForm) {
  const uint32_t first = Store("txtName=%20%20Mail%20team%09&txtDescription=%20all%20mail%20");
  ASSERT_NE(first, 0u);
  TAlarmActionList* list = Core().GetModel().GetActionListStore().FindActionList(first);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetName().Str(), "Mail team");
  EXPECT_EQ(list->GetDescription().Str(), "all mail");

  static const struct {
    const char* name;
    const char* body;
    const char* error;
    const char* shownName;
  } kCases[] = {
      {"blank name", "txtName=%20%20&txtDescription=d&lasturl=settings.actionlist.xsi",
       "Name can not be empty", ""},
      {"clash", "txtName=Mail%20team%20&txtDescription=%3Cd%3E",
       "Action list with this name already exists", "Mail team"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> before = Names();
    const TPageCapture::TPage page = Post("settings.actionlist_store.xsi", c.body);
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.templateName, "settings_actionlist_prop.xsi");
    EXPECT_EQ(page.Variable("settings_error"), c.error);
    EXPECT_EQ(page.Variable("error"), "1");
    EXPECT_EQ(page.Variable("name"), c.shownName);
    EXPECT_EQ(page.Variable("listid"), "0");
    EXPECT_EQ(page.Variable("lasturl"), "settings.actionlist.xsi");
    EXPECT_EQ(Names(), before);
  }
  // The posted description comes back escaped once.
  const TPageCapture::TPage clash =
      Post("settings.actionlist_store.xsi", "txtName=Mail%20team&txtDescription=%3Cd%3E");
  EXPECT_EQ(clash.Variable("comment"), "&lt;d&gt;");
  EXPECT_NE(clash.body.find("&lt;d&gt;"), std::string::npos);

  // The default: given by chkDefault, kept when a store goes without it.
  const uint32_t second = Store("txtName=Pager&txtDescription=&chkDefault=on");
  EXPECT_EQ(Core().GetModel().GetActionListStore().GetDefaultActionListId(), second);
  EXPECT_EQ(Store("listid=" + std::to_string(second) + "&txtName=Pager2&txtDescription=x"), second);
  EXPECT_EQ(Core().GetModel().GetActionListStore().GetDefaultActionListId(), second);
  EXPECT_EQ(Core().GetModel().GetActionListStore().FindActionList(second)->GetName().Str(),
            "Pager2");
  // Renaming onto another list's name: the form with the list's own id.
  const TPageCapture::TPage rename =
      Post("settings.actionlist_store.xsi",
           "listid=" + std::to_string(second) + "&txtName=Mail%20team&txtDescription=");
  EXPECT_EQ(rename.Variable("settings_error"), "Action list with this name already exists");
  EXPECT_EQ(rename.Variable("listid"), std::to_string(second));
  // The empty form and the filled one.
  TPageCapture::TPage page = Get("settings.actionlist_new.xsi");
  EXPECT_EQ(page.templateName, "settings_actionlist_prop.xsi");
  EXPECT_EQ(page.Variable("newlist"), "1");
  EXPECT_EQ(page.Variable("lasturl"), "settings.actionlist.xsi");
  page = Get("settings.actionlist_settings.xsi?listid=" + std::to_string(second) +
             "&lasturl=settings.actionlist_edit.xsi%3Flistid%3D1");
  EXPECT_EQ(page.Variable("name"), "Pager2");
  EXPECT_EQ(page.Variable("comment"), "x");
  EXPECT_EQ(page.Variable("defaultchecked"), "checked");
  EXPECT_EQ(page.Variable("lasturl"), "settings.actionlist_edit.xsi?listid=1");
  page = Get("settings.actionlist_settings.xsi?listid=" + std::to_string(first));
  EXPECT_FALSE(page.Has("defaultchecked"));
  EXPECT_FALSE(page.Has("newlist"));
}

// The lists in each order, names escaped once, the default row marked; the history entry.
TEST_F(TActionListPagesTest, ListsPage) {
  for (const char* body :
       {"txtName=beta&txtDescription=a", "txtName=%3Cb%3Ex%3C%2Fb%3E&txtDescription=c",
        "txtName=Alpha&txtDescription=b&chkDefault=1"}) {
    Store(body);
  }
  static const struct {
    const char* query;
    std::vector<std::string> names;
  } kCases[] = {
      {"", {"&lt;b&gt;x&lt;/b&gt;", "Alpha", "beta"}},
      {"?sort=1", {"beta", "Alpha", "&lt;b&gt;x&lt;/b&gt;"}},
      {"?sort=-1", {"beta", "&lt;b&gt;x&lt;/b&gt;", "Alpha"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.query);
    const TPageCapture::TPage page = Get(std::string("settings.actionlist.xsi") + c.query);
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.templateName, "settings_actionlist.xsi");
    std::vector<std::string> names;
    for (const std::string& name : Loop(page, "actionname")) {
      if (name != "Default list") names.push_back(name);
    }
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(page.body.find("<b>x</b>"), std::string::npos);
  }
  const TPageCapture::TPage page = Get("settings.actionlist.xsi?sort=-1");
  std::vector<std::string> marks = Loop(page, "ISDEFAULT");
  const std::vector<std::string> names = Loop(page, "actionname");
  for (size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(marks[i], names[i] == "Alpha" ? "1" : "<absent>");
  }
  EXPECT_NE(page.body.find("href=\"settings.actionlist.xsi\">Action list</a>"), std::string::npos);
}

// One list with its actions: the position markup kept, the texts escaped once.
TEST_F(TActionListPagesTest, EditPage) {
  const uint32_t listId = Store("txtName=%3Cops%3E&txtDescription=a%20%26%20b");
  AddAction(listId, 601, TAlarmAction::kWindowsCommand, 1, "run <x>");
  AddAction(listId, 602, TAlarmAction::kListReset, 2);
  AddAction(listId, 603, TAlarmAction::kRebootHost, 3);
  const std::string url = "settings.actionlist_edit.xsi?listid=" + std::to_string(listId);
  const TPageCapture::TPage page = Get(url);
  EXPECT_EQ(page.templateName, "settings_actionlist_edit.xsi");
  EXPECT_EQ(
      Loop(page, "taskorder"),
      (std::vector<std::string>{"<b>1</b> <i>(3,5,7...)</i>", "<b>2</b> <i>(4,6,8...)</i>", "--"}));
  EXPECT_EQ(Loop(page, "tasktype"),
            (std::vector<std::string>{"Execute Windows command", "List reset", "Reboot host"}));
  EXPECT_EQ(Loop(page, "taskdescr"), (std::vector<std::string>{" run &lt;x&gt;", "", ""}));
  EXPECT_EQ(Loop(page, "taskid"), (std::vector<std::string>{"601", "602", "603"}));
  const std::string id = std::to_string(listId);
  EXPECT_EQ(Loop(page, "listid"), (std::vector<std::string>{id, id, id}));
  EXPECT_EQ(page.Variable("listname"), "&lt;ops&gt;");
  EXPECT_EQ(page.Variable("comment"), "a &amp; b");
  EXPECT_EQ(page.Variable("listid"), id);
  EXPECT_NE(page.body.find("<b>1</b> <i>(3,5,7...)</i>"), std::string::npos);
  EXPECT_EQ(page.body.find("<ops>"), std::string::npos);
  // The history bar names the list, escaped once.
  const TPageCapture::TPage again = Get("settings.actionlist.xsi");
  EXPECT_NE(again.body.find("Action list info &lt;ops&gt;"), std::string::npos);
  EXPECT_EQ(again.body.find("&amp;lt;ops"), std::string::npos);
  // An empty list: no rows, the name and description shown.
  const uint32_t empty = Store("txtName=empty&txtDescription=nothing");
  const TPageCapture::TPage none =
      Get("settings.actionlist_edit.xsi?listid=" + std::to_string(empty));
  EXPECT_EQ(Loop(none, "taskid"), std::vector<std::string>{});
  EXPECT_EQ(none.Variable("listname"), "empty");
  EXPECT_EQ(none.Variable("comment"), "nothing");
}

// The message page's link for each failure, the request's lasturl where it has one.
TEST_F(TActionListPagesTest, FailureLinks) {
  const uint32_t listId = Store("txtName=one&txtDescription=&chkDefault=1");
  const std::string id = std::to_string(listId);
  static const struct {
    const char* name;
    std::string url;
    const char* message;
    std::string link;
  } kCases[] = {
      {"edit, list gone", "settings.actionlist_edit.xsi?listid=4242",
       "Alarm action list has been deleted", "settings.actionlist_edit.xsi?listid=4242"},
      {"properties, list gone", "settings.actionlist_settings.xsi?listid=4242",
       "Alarm action list has been deleted", "settings.actionlist_settings.xsi?listid=4242"},
      {"properties, list gone, lasturl",
       "settings.actionlist_settings.xsi?listid=4242&lasturl=settings.actionlist.xsi",
       "Alarm action list has been deleted", "settings.actionlist.xsi"},
      {"make default, list gone", "settings.actionlist_makedefault.xsi?listid=4242",
       "Actionlist has been deleted", "settings.actionlist_edit.xsi?listid=4242"},
      {"delete action, list gone", "settings.deletetask.xsi?listid=4242&taskid=1",
       "Actionlist has been deleted", "settings.actionlist_edit.xsi?listid=4242"},
      {"delete action, action gone", "settings.deletetask.xsi?taskid=9&listid=" + id,
       "Task has been deleted", "settings.actionlist_edit.xsi?listid=" + id},
      {"confirm, list gone", "settings.actionlistconfirmremove.xsi?listid=4242",
       "Alarm action list has been deleted", ""},
      {"confirm, the default", "settings.actionlistconfirmremove.xsi?listid=" + id,
       "Illegal to remove the default actionlist", ""},
      {"confirm, the default, lasturl",
       "settings.actionlistconfirmremove.xsi?lasturl=settings.actionlist.xsi&listid=" + id,
       "Illegal to remove the default actionlist", "settings.actionlist.xsi"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const TPageCapture::TPage page = Get(c.url);
    EXPECT_EQ(page.templateName, "message_ok.xsi");
    EXPECT_EQ(page.message, c.message);
    EXPECT_EQ(page.lastUrl, c.link);
  }
  EXPECT_NE(Core().GetModel().GetActionListStore().FindActionList(listId), nullptr);
}

// The confirmation page, the delete and where it leads; deleting the default hands the mark
// to the list that stands in for it.
TEST_F(TActionListPagesTest, ConfirmAndDelete) {
  const uint32_t keep = Store("txtName=keep&txtDescription=&chkDefault=1");
  const uint32_t drop = Store("txtName=%3Cdrop%3E&txtDescription=");
  TPageCapture::TPage page =
      Get("settings.actionlistconfirmremove.xsi?listid=" + std::to_string(drop) +
          "&lasturl=settings.actionlist.xsi&nexturl=settings.deletelist.xsi%3Flistid%3D" +
          std::to_string(drop));
  EXPECT_EQ(page.templateName, "settings_alconfirmdelete.xsi");
  EXPECT_EQ(page.Variable("listname"), "&lt;drop&gt;");
  EXPECT_EQ(page.Variable("lasturl"), "settings.actionlist.xsi");
  EXPECT_EQ(page.Variable("nexturl"), "settings.deletelist.xsi?listid=" + std::to_string(drop));
  // Without a list: the page alone; links to another site are not offered.
  page = Get("settings.actionlistconfirmremove.xsi?nexturl=javascript%3Aalert(1)");
  EXPECT_EQ(page.templateName, "settings_alconfirmdelete.xsi");
  EXPECT_EQ(page.Variable("nexturl"), "index.xsi");
  EXPECT_FALSE(page.Has("lasturl"));
  EXPECT_FALSE(page.Has("listname"));

  page = Get("settings.deletelist.xsi?listid=" + std::to_string(drop) +
             "&lasturl=settings.actionlist.xsi%3Fsort%3D1");
  EXPECT_EQ(page.status, 302);
  EXPECT_EQ(page.location, "settings.actionlist.xsi?sort=1");
  EXPECT_EQ(Core().GetModel().GetActionListStore().FindActionList(drop), nullptr);
  // A list that is gone already counts as deleted; without lasturl the lists follow.
  page = Get("settings.deletelist.xsi?listid=" + std::to_string(drop));
  EXPECT_EQ(page.location, "settings.actionlist.xsi");
  page = Get("settings.deletelist.xsi?listid=" + std::to_string(drop) +
             "&lasturl=http%3A%2F%2Fevil.example%2F");
  EXPECT_EQ(page.location, "index.xsi");

  // deletelist removes the default too; a remaining list takes the mark.
  const uint32_t other = Store("txtName=other&txtDescription=");
  page = Get("settings.deletelist.xsi?listid=" + std::to_string(keep));
  EXPECT_EQ(page.status, 302);
  EXPECT_EQ(Core().GetModel().GetActionListStore().FindActionList(keep), nullptr);
  const uint32_t standIn = Core().GetModel().GetActionListStore().GetActionList(0)->GetId();
  EXPECT_EQ(Core().GetModel().GetActionListStore().GetDefaultActionListId(), standIn);
  page = Get("settings.actionlistconfirmremove.xsi?listid=" + std::to_string(standIn));
  EXPECT_EQ(page.message, "Illegal to remove the default actionlist");
  static_cast<void>(other);

  // Make default and delete one action redirect to the list.
  page = Get("settings.actionlist_makedefault.xsi?listid=" + std::to_string(other));
  EXPECT_EQ(page.location, "settings.actionlist_edit.xsi?listid=" + std::to_string(other));
  EXPECT_EQ(Core().GetModel().GetActionListStore().GetDefaultActionListId(), other);
  AddAction(other, 701, TAlarmAction::kSendMail, 1);
  page = Get("settings.deletetask.xsi?listid=" + std::to_string(other) + "&taskid=701");
  EXPECT_EQ(page.location, "settings.actionlist_edit.xsi?listid=" + std::to_string(other));
  EXPECT_EQ(Core().GetModel().GetActionListStore().FindActionList(other)->GetActionCount(), 0);
}

// Another user holds the action-list lock: every page answers the lock text and nothing
// changes.
TEST_F(TActionListPagesTest, LockHeld) {
  const uint32_t listId = Store("txtName=one&txtDescription=&chkDefault=1");
  const uint32_t other = Store("txtName=two&txtDescription=");
  AddAction(other, 801, TAlarmAction::kSendMail, 1);
  const std::vector<std::string> before = Names();
  const std::string id = std::to_string(listId);
  const std::string otherId = std::to_string(other);
  THeldLock held(Core().GetModel().GetActionListStore().GetLock());
  static const struct {
    const char* name;
    std::string url;
    std::string body;
  } kCases[] = {
      {"lists", "settings.actionlist.xsi", ""},
      {"properties", "settings.actionlist_settings.xsi?listid=" + id, ""},
      {"edit", "settings.actionlist_edit.xsi?listid=" + id, ""},
      {"make default", "settings.actionlist_makedefault.xsi?listid=" + otherId, ""},
      {"confirm", "settings.actionlistconfirmremove.xsi?listid=" + otherId, ""},
      {"delete list", "settings.deletelist.xsi?listid=" + otherId, ""},
      {"delete action", "settings.deletetask.xsi?taskid=801&listid=" + otherId, ""},
      {"store new", "settings.actionlist_store.xsi", "txtName=three&txtDescription="},
      {"store rename", "settings.actionlist_store.xsi",
       "listid=" + id + "&txtName=renamed&txtDescription="},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const TPageCapture::TPage page = c.body.empty() ? Get(c.url) : Post(c.url, c.body);
    EXPECT_EQ(page.status, 200);
    if (page.templateName == "settings_actionlist_prop.xsi") {
      EXPECT_EQ(page.Variable("settings_error"), kLocked);
    } else {
      EXPECT_EQ(page.message, kLocked);
    }
  }
  EXPECT_EQ(Names(), before);
  EXPECT_EQ(Core().GetModel().GetActionListStore().GetDefaultActionListId(), listId);
  EXPECT_EQ(Core().GetModel().GetActionListStore().FindActionList(other)->GetActionCount(), 1);
}

}  // namespace
}  // namespace ov
