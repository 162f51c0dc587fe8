// The operator pages through a real web server (the page-capture helper) over the real core
// model: the list in each order, the form's checks in their order, the store with its cuts,
// the kept password and login, the rights an editor may grant, the quick-login key shown once,
// the live session's rights, the delete refusals on the confirmation and on a direct delete,
// and a delete while another user holds the operators lock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/TListLocks.h"
#include "core/TModel.h"
#include "core/TOperator.h"
#include "core/TTavrixCore.h"
#include "foundation/TTemplateVariable.h"
#include "foundation/TWriteGuard.h"
#include "testing/THeldLock.h"
#include "testing/TModelTestCore.h"
#include "testing/TPageCapture.h"
#include "web/THttpRouter.h"
#include "web/THttpSession.h"
#include "web/pages/operators/TOperatorModule.h"

namespace ov {
namespace {

constexpr const char* kLockedText =
    "This function is currently locked by another user. Try again in a few moments";
constexpr uint32_t kAllRights = 0xFFFFF;

// A complete form post: every text field, with `extra` appended (its fields come first in
// the server's look-up only when not already given here).
std::string OperatorFormBody(const std::string& fields) {
  std::string body = fields;
  const char* defaults[] = {
      "txtPassWord=secret", "txtPassWord2=secret", "txtDescription=", "txtSMSNumber=",
      "txtEmail=",          "txtPageGateUser=",    "txtCompression=", "txtInfoName=",
      "txtInfoPhone=",      "txtInfoCellphone=",   "txtAddress1=",    "txtAddress2=",
      "txtAdditional="};
  for (const char* field : defaults) {
    const std::string name = std::string(field).substr(0, std::string(field).find('=') + 1);
    if (("&" + body).find("&" + name) == std::string::npos) body += std::string("&") + field;
  }
  return body;
}

// The text as the page holds it: escaped once.
std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\'' ? std::string("&#39;") : std::string(1, c);
  return out;
}

class TOperatorFormPagesTest : public ::testing::Test {
 protected:
  TOperatorFormPagesTest() : m_module(m_model.Core().GetPageContext(), 50) {
    m_capture.SetOperatorModule(&m_module);
    // Only the operators of each test: the manager's own administrator goes.
    {
      TListLocks locks(m_model.Core().GetListLocks(),
                       {{TListLocks::kOperators, TListLocks::kWrite},
                        {TListLocks::kOperatorGroups, TListLocks::kWrite}});
      EXPECT_TRUE(locks.Lock(TTavrixCore::kLockTimeoutMs));
      while (Store().GetOperatorCount() > 0)
        Store().RemoveOperator(Store().GetOperator(0)->GetId());
    }
    m_adminId = AddOperator("admin", "pw", kAllRights);
    m_capture.AddOperator("admin", "pw", kAllRights);
    m_admin = m_capture.LogIn("admin", "pw");
    EXPECT_FALSE(m_admin.empty());
  }

  uint32_t AddOperator(const char* login, const char* password, uint32_t rights) {
    const uint32_t id = m_model.AddOperator(login, password);
    TWriteGuard operators(Store().GetOperatorLock());
    EXPECT_TRUE(operators.Lock(TTavrixCore::kLockTimeoutMs));
    Store().FindOperator(id)->SetRights(rights);
    return id;
  }
  TOperatorStore& Store() { return m_model.Core().GetModel().GetOperatorStore(); }
  // A copy of the stored operator (id 0 when there is none).
  TOperator Find(const char* login) {
    TOperator copy;
    Store().CopyOperatorByName(login, TTavrixCore::kLockTimeoutMs, copy);
    return copy;
  }
  std::string Session(const char* login, uint32_t rights) {
    m_capture.AddOperator(login, "pw", rights);
    return m_capture.LogIn(login, "pw");
  }
  TPageCapture::TPage Get(const std::string& url) { return m_capture.Get(url, m_admin); }
  TPageCapture::TPage Post(const std::string& body, const std::string& session = "") {
    return m_capture.Post("operator.store.xsi", OperatorFormBody(body),
                          session.empty() ? m_admin : session);
  }

  TModelTestCore m_model;
  TOperatorModule m_module;
  TPageCapture m_capture;
  uint32_t m_adminId = 0;
  std::string m_admin;
};

TEST_F(TOperatorFormPagesTest, ListOrdersAndRowFlags) {
  const uint32_t bert = AddOperator("bert", "pw", 0x20);
  const uint32_t carl = AddOperator("Carl", "pw", 0x20);
  {
    TWriteGuard operators(Store().GetOperatorLock());
    ASSERT_TRUE(operators.Lock(TTavrixCore::kLockTimeoutMs));
    Store().FindOperator(m_adminId)->SetDescription("c");
    Store().FindOperator(bert)->SetDescription("a");
    Store().FindOperator(carl)->SetDescription("b");
  }
  m_model.AddOperatorGroup("Zulu", {bert});
  m_model.AddOperatorGroup("Alpha", {carl, bert});
  const struct {
    const char* query;
    std::vector<std::string> names;
  } kCases[] = {
      {"", {"admin", "bert", "Carl"}},
      {"?sort=2", {"bert", "Carl", "admin"}},
      {"?sort=1", {"admin", "Carl", "bert"}},  // the first group's name: "", Alpha, Zulu
      {"?sort=-1", {"admin", "bert", "Carl"}},
  };
  for (const auto& c : kCases) {
    const TPageCapture::TPage page = Get(std::string("operator.list.xsi") + c.query);
    ASSERT_EQ(page.templateName, "operator_list.xsi") << c.query;
    EXPECT_EQ(page.LoopValues("l1", "username"), c.names) << c.query;
  }
  const TPageCapture::TPage page = Get("operator.list.xsi");
  using Values = std::vector<std::string>;
  EXPECT_EQ(page.LoopValues("l1", "isowner"), (Values{"1", "<absent>", "<absent>"}));
  EXPECT_EQ(page.LoopValues("l1", "SHOW_DELETE_ICON"), (Values{"<absent>", "1", "1"}));
  EXPECT_EQ(page.LoopValues("l1", "NOTASSIGNED"), (Values{"1", "<absent>", "<absent>"}));
  EXPECT_EQ(page.LoopValues("l1", "alarmgroup"), (Values{"", "Zulu, Alpha", "Alpha"}));

  // Read right only: the list without change links; neither right: refused.
  const TPageCapture::TPage reader = m_capture.Get("operator.list.xsi", Session("reader", 0x2000));
  EXPECT_FALSE(reader.Has("ACCESS_GROUPS_W"));
  EXPECT_EQ(reader.LoopValues("l1", "SHOW_DELETE_ICON"),
            (std::vector<std::string>{"<absent>", "<absent>", "<absent>"}));
  const TPageCapture::TPage none = m_capture.Get("operator.list.xsi", Session("none", 0x20));
  EXPECT_EQ(none.message, "You do not have sufficient access to view this page");
  EXPECT_EQ(m_capture.Get("operator.edit.xsi?operatorid=1", Session("reader2", 0x2000)).message,
            "You do not have sufficient access to view this page");
}

TEST_F(TOperatorFormPagesTest, FormChecksInOrder) {
  const uint32_t bert = AddOperator("bert", "pw", 0x20);
  const std::string id = "operatorid=" + std::to_string(bert);
  const struct {
    std::string body;
    const char* message;
  } kCases[] = {
      {"txtUserName=%20%20", "Username can't be empty"},
      {"txtUserName=ab", "Username is too short"},
      {"txtUserName=a%2Fb", "Username contains invalid characters"},
      {"txtUserName=%24%24tavrix", "Username contains invalid characters"},
      {"txtUserName=bert", "An operator with this username already exists"},
      {"txtUserName=newbie&txtPassWord=******&txtPassWord2=", "Password can't be empty"},
      {"txtUserName=newbie&txtPassWord=%20%20&txtPassWord2=", "Password can't be empty"},
      {"txtUserName=newbie&txtPassWord=ab&txtPassWord2=ab", "Password is too short"},
      {"txtUserName=newbie&txtPassWord=abc&txtPassWord2=abd", "Passwords doesn't match"},
      {id + "&txtPassWord=******&txtPassWord2=x", "Passwords doesn't match"},
      {"txtUserName=newbie&txtSMSNumber=%2B4711", "SMS number is invalid"},
      {"txtUserName=newbie&txtCompression=1a", "Compression threshold is invalid"},
      {"txtUserName=newbie&txtEmail=nobody", "Invalid email address"},
      {"txtUserName=newbie&txtEmail=a%40b.c%2Cx%20y%40b.c", "Invalid email address"},
      {"operatorid=" + std::to_string(m_adminId) + "&txtPassWord=******&txtPassWord2=",
       "Illegal to remove group/operator modify access for this operator"},
  };
  for (const auto& c : kCases) {
    const TPageCapture::TPage page = Post(c.body);
    EXPECT_EQ(page.templateName, "operator_edit.xsi") << c.body;
    EXPECT_EQ(page.Variable("operator_error"), Escaped(c.message)) << c.body;
    EXPECT_EQ(page.Variable("error"), "1") << c.body;
  }
  EXPECT_EQ(Find("newbie").GetId(), 0u);
  // Missing fields, in the order checked.
  const struct {
    std::string body;
    const char* message;
  } kMissing[] = {
      {"txtUserName=newbie", "Password missing"},
      {"txtUserName=newbie&txtPassWord=abc", "Password missing"},
      {"txtUserName=newbie&txtPassWord=abc&txtPassWord2=abc", "SMS missing"},
      {"txtUserName=newbie&txtPassWord=abc&txtPassWord2=abc&txtSMSNumber=",
       "Compression threshold missing"},
  };
  for (const auto& c : kMissing) {
    const TPageCapture::TPage page = m_capture.Post("operator.store.xsi", c.body, m_admin);
    EXPECT_EQ(page.Variable("operator_error"), Escaped(c.message)) << c.body;
  }
  // Lists that pass: several addresses, digits with blanks and dashes, an empty threshold.
  const TPageCapture::TPage stored =
      Post("txtUserName=newbie&txtEmail=a%40b.c%3B%20d%40e.f&txtSMSNumber=0171%20-%2012");
  EXPECT_EQ(stored.status, 302) << stored.Variable("operator_error");
  EXPECT_EQ(stored.location, "operator.list.xsi");
  EXPECT_EQ(Find("newbie").GetEmail(), "a@b.c; d@e.f");
}

TEST_F(TOperatorFormPagesTest, StoreCutsKeepsPasswordAndLogin) {
  const std::string longName(70, 'n');
  const std::string longText(300, 'x');
  ASSERT_EQ(Post("txtUserName=carol&txtInfoName=" + longName + "&txtAdditional=" + longText +
                 "&txtInfoPhone=012345678901234567890123&txtCompression=7&chkSimpleInterface=1")
                .status,
            302);
  TOperator carol = Find("carol");
  ASSERT_NE(carol.GetId(), 0u);
  TString name, phone, cell, address1, address2, other;
  carol.GetInfo(name, phone, cell, address1, address2, other);
  EXPECT_EQ(name.Str(), longName.substr(0, 64));
  EXPECT_EQ(other.Str(), longText.substr(0, 255));
  EXPECT_EQ(phone.Str(), "01234567890123456789");
  EXPECT_EQ(carol.GetThreshold(), 7u);
  EXPECT_TRUE(carol.GetSimpleInterface());
  EXPECT_TRUE(carol.CheckPassword("secret"));

  // The form shows the mask, never the password; storing it back keeps the password, and a
  // posted login name does not rename him.
  const std::string id = "operatorid=" + std::to_string(carol.GetId());
  const TPageCapture::TPage form = Get("operator.edit.xsi?" + id);
  EXPECT_EQ(form.Variable("password"), "******");
  EXPECT_EQ(form.Variable("username"), "carol");
  EXPECT_EQ(form.Variable("SIMPLE_INTERFACE"), "checked");
  ASSERT_EQ(Post(id + "&txtUserName=renamed&txtPassWord=******&txtPassWord2=").status, 302);
  carol = Find("carol");
  EXPECT_TRUE(carol.CheckPassword("secret"));
  EXPECT_EQ(Find("renamed").GetId(), 0u);
  EXPECT_FALSE(carol.GetSimpleInterface());
  ASSERT_EQ(Post(id + "&txtPassWord=changed&txtPassWord2=changed").status, 302);
  EXPECT_TRUE(Find("carol").CheckPassword("changed"));
  // A stored operator that went meanwhile.
  const TPageCapture::TPage gone = Post("operatorid=999999&txtPassWord=******&txtPassWord2=");
  EXPECT_EQ(gone.message, "Operator has been deleted");
}

TEST_F(TOperatorFormPagesTest, EditorGrantsOnlyHisOwnBits) {
  EXPECT_EQ(TOperatorPages::MergeRights(0x6000, 0xFFFFF, 0), 0x6080u);
  const struct {
    uint32_t editor;
    uint32_t posted;
    uint32_t stored;
    uint32_t result;
  } kCases[] = {
      {kAllRights, 0x20, 0x40000, 0x20},
      {0x6000, 0xFFFFF, 0x20, 0x6020 | 0x80},           // gains no bit he lacks
      {0x6000, 0, 0x40020, 0x40020},                    // clears none he lacks
      {0x6000 | 0x20, 0, 0x60, 0x40},                   // clears one he holds
      {0x6000, 0x80, 0, 0x80},                          // the limit: anyone sets it
      {0x6000, 0, 0x80, 0},                             // and an unlimited editor clears it
      {0x6000 | 0x80, 0, 0x80, 0x80},                   // a limited one cannot
      {0x40 | 0x4000, 0x20 | 0x800, 0, 0x20},           // a write bit hands out its read bit
      {0x4000 | 0x40000, 0x100 | 0x80000, 0, 0x80100},  // an administrator every bit
      {0x4000, 0x100, 0x40000, 0x40000},                // without it neither key nor admin
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(TOperatorPages::MergeRights(c.editor, c.posted, c.stored), c.result)
        << std::hex << c.editor << " " << c.posted << " " << c.stored;
  }
  // Through the form: an editor holding only the operator rights posts every box.
  const uint32_t bert = AddOperator("bert", "pw", 0x20);
  const std::string editor = Session("editor", 0x6000);
  std::string boxes;
  for (const char* box :
       {"chkRightActionlist", "chkRightSettings", "chkRightSysadmin", "chkRightGroups_R",
        "chkRightGroups_W", "chkQuickLogin", "chkRightOwnerObjects"}) {
    boxes += std::string("&") + box + "=1";
  }
  ASSERT_EQ(Post("operatorid=" + std::to_string(bert) + "&txtPassWord=******&txtPassWord2=" + boxes,
                 editor)
                .status,
            302);
  EXPECT_EQ(Find("bert").GetRights(), 0x20u | 0x6000u | 0x80u);
  // Clearing the write right on one of two holders is stored.
  ASSERT_EQ(Post("operatorid=" + std::to_string(bert) + "&txtPassWord=******&txtPassWord2=").status,
            302);
  EXPECT_EQ(Find("bert").GetRights(), 0x80u);
}

TEST_F(TOperatorFormPagesTest, StoreReachesTheLiveSession) {
  const uint32_t bert = AddOperator("bert", "pw", 0x2000);
  const std::string bertSession = Session("bert", 0x2000);
  ASSERT_FALSE(bertSession.empty());
  EXPECT_EQ(m_capture.Get("operator.new.xsi", bertSession).message,
            "You do not have sufficient access to view this page");
  ASSERT_EQ(Post("operatorid=" + std::to_string(bert) +
                 "&txtPassWord=******&txtPassWord2=&chkRightGroups_W=1&txtCompression=10")
                .status,
            302);
  EXPECT_EQ(m_capture.Get("operator.new.xsi", bertSession).templateName, "operator_edit.xsi");
  TRefPtr<THttpSession> session = m_capture.Router().GetSessions().FindByUser("bert");
  ASSERT_TRUE(session);
}

TEST_F(TOperatorFormPagesTest, AccessKeyShownOnce) {
  const TPageCapture::TPage page = Post("txtUserName=quick&chkQuickLogin=1&chkRightObject_R=1");
  ASSERT_EQ(page.templateName, "message_ok.xsi");
  EXPECT_EQ(page.status, 200);
  EXPECT_TRUE(page.location.empty());
  EXPECT_EQ(page.lastUrl, "operator.list.xsi");
  const size_t at = page.message.find(" is ");
  ASSERT_NE(at, std::string::npos) << page.message;
  const std::string key = page.message.substr(at + 4, 32);
  TOperator quick = Find("quick");
  EXPECT_TRUE(quick.CheckQuickLoginKey(key.c_str()));
  EXPECT_TRUE(m_module.CheckQuickLoginKey("quick", key.c_str()));
  for (const std::string& line : m_model.Messages()) EXPECT_EQ(line.find(key), std::string::npos);
  // A later store keeps the key and shows none; the button makes a new one.
  const std::string id = "operatorid=" + std::to_string(quick.GetId());
  const TPageCapture::TPage again =
      Post(id + "&txtPassWord=******&txtPassWord2=&chkQuickLogin=1&chkRightObject_R=1");
  EXPECT_EQ(again.status, 302);
  EXPECT_EQ(again.body.find(key), std::string::npos);
  EXPECT_EQ(Get("operator.edit.xsi?" + id).Variable("HAS_ACCESS_KEY"), "1");
  const TPageCapture::TPage renewed = Post(
      id +
      "&txtPassWord=******&txtPassWord2=&chkQuickLogin=1&chkRightObject_R=1&btnNewAccessKey=1");
  ASSERT_EQ(renewed.templateName, "message_ok.xsi");
  EXPECT_FALSE(Find("quick").CheckQuickLoginKey(key.c_str()));
  // Without the right no key is made.
  EXPECT_EQ(Post("txtUserName=plain").status, 302);
  EXPECT_FALSE(Find("plain").HasQuickLoginKey());
}

TEST_F(TOperatorFormPagesTest, DeleteRefusals) {
  const std::string self = "operatorid=" + std::to_string(m_adminId);
  // The last operator (a session of a name the model does not hold).
  const std::string ghost = Session("ghost", kAllRights);
  EXPECT_EQ(m_capture.Get("operator.delete.xsi?" + self, ghost).message,
            "Illegal to remove the last operator");
  EXPECT_EQ(m_capture.Get("operator.confirmremove.xsi?" + self, ghost).message,
            "Illegal to remove the last operator");
  EXPECT_NE(Find("admin").GetId(), 0u);
  EXPECT_EQ(Get("operator.confirmremove.xsi?" + self + "&lasturl=operator.list.xsi").message,
            "You are not allowed to remove yourself");
  EXPECT_EQ(Get("operator.delete.xsi?" + self).message, "You are not allowed to remove yourself");
  // Another editor's session: the admin is the last holder of the write right.
  const uint32_t bert = AddOperator("bert", "pw", 0x2000);
  const std::string editor = Session("bert", 0x4000);
  EXPECT_EQ(m_capture.Get("operator.confirmremove.xsi?" + self, editor).message,
            "Illegal to remove the last operator with group/operator modify access");
  EXPECT_EQ(m_capture.Get("operator.delete.xsi?" + self, editor).message,
            "Illegal to remove the last operator with group/operator modify access");
  EXPECT_NE(Find("admin").GetId(), 0u);
  // A confirmation of another operator, then the delete ends his session.
  const std::string other = "operatorid=" + std::to_string(bert);
  const TPageCapture::TPage confirm = Get("operator.confirmremove.xsi?" + other +
                                          "&lasturl=operator.list.xsi&nexturl=http://evil/");
  EXPECT_EQ(confirm.templateName, "operator_confirmdelete.xsi");
  EXPECT_EQ(confirm.Variable("operatorname"), "bert");
  EXPECT_FALSE(confirm.Has("nexturl"));
  const TPageCapture::TPage deleted = Get("operator.delete.xsi?" + other);
  EXPECT_EQ(deleted.status, 302);
  EXPECT_EQ(deleted.location, "operator.list.xsi");
  EXPECT_EQ(Find("bert").GetId(), 0u);
  EXPECT_FALSE(m_capture.Router().GetSessions().FindByUser("bert"));
}

TEST_F(TOperatorFormPagesTest, DeleteWhileLockedChangesNothing) {
  const uint32_t bert = AddOperator("bert", "pw", 0x20);
  {
    THeldLock held(Store().GetOperatorLock());
    const TPageCapture::TPage page = Get("operator.delete.xsi?operatorid=" + std::to_string(bert));
    EXPECT_EQ(page.message, kLockedText);
  }
  EXPECT_EQ(Find("bert").GetId(), bert);
  TString error;
  {
    THeldLock held(Store().GetOperatorGroupLock());
    EXPECT_FALSE(m_module.DeleteOperator(bert, error));
  }
  EXPECT_EQ(error, kLockedText);
  EXPECT_EQ(Find("bert").GetId(), bert);
}

TEST_F(TOperatorFormPagesTest, OwnSettingsChecksAndStore) {
  // An operator without any right.
  AddOperator("dora", "old-pw", 0);
  const std::string session = Session("dora", 0);
  const TPageCapture::TPage shown = m_capture.Get("operator.mysettings.xsi", session);
  ASSERT_EQ(shown.templateName, "operator_mysettings.xsi");
  EXPECT_EQ(shown.Variable("username"), "dora");
  EXPECT_EQ(shown.Variable("password"), "******");
  EXPECT_EQ(shown.Variable("nogroup"), "1");
  const struct {
    std::string body;
    const char* message;
  } kCases[] = {
      {"txtSMSNumber=", "Password missing"},
      {"txtPassWord=ab&txtPassWord2=ab", "Password is too short"},
      {"txtPassWord=", "Password missing"},
      {"txtPassWord=abc&txtPassWord2=abd", "Passwords doesn't match"},
      {"txtPassWord=******&txtPassWord2=x", "Passwords doesn't match"},
      {"txtPassWord=&txtPassWord2=", "SMS missing"},
      {"txtPassWord=&txtPassWord2=&txtSMSNumber=%2B1", "SMS number is invalid"},
      {"txtPassWord=&txtPassWord2=&txtSMSNumber=", "Compression threshold missing"},
      {"txtPassWord=&txtPassWord2=&txtSMSNumber=&txtCompression=x",
       "Compression threshold is invalid"},
      {"txtPassWord=&txtPassWord2=&txtSMSNumber=&txtCompression=&txtEmail=x",
       "Invalid email address"},
  };
  for (const auto& c : kCases) {
    const TPageCapture::TPage page =
        m_capture.Post("operator.mysettings_store.xsi", c.body + "&chkUseWizard=1", session);
    EXPECT_EQ(page.templateName, "operator_mysettings.xsi") << c.body;
    EXPECT_EQ(page.Variable("operator_error"), Escaped(c.message)) << c.body;
    // The stored flag or the posted box.
    EXPECT_EQ(page.Variable("WANTS_WIZARD"), "checked") << c.body;
  }
  // Both fields left at the mask, or both empty: the password stays.
  for (const char* passwords :
       {"txtPassWord=******&txtPassWord2=******", "txtPassWord=&txtPassWord2="}) {
    const TPageCapture::TPage page =
        m_capture.Post("operator.mysettings_store.xsi",
                       std::string(passwords) +
                           "&txtSMSNumber=1-2&txtEmail=d%40x.org&txtPageGateUser=pg&"
                           "txtCompression=10&chkSimpleInterface=1",
                       session);
    EXPECT_EQ(page.status, 302) << passwords;
    EXPECT_EQ(page.location, "index.xsi");
    EXPECT_TRUE(Find("dora").CheckPassword("old-pw")) << passwords;
  }
  const TOperator stored = Find("dora");
  EXPECT_EQ(stored.GetEmail(), "d@x.org");
  EXPECT_EQ(stored.GetSmsNumbers(), "1-2");
  EXPECT_EQ(stored.GetPageGateId(), "pg");
  EXPECT_EQ(stored.GetThreshold(), 10u);
  EXPECT_TRUE(stored.GetSimpleInterface());
  EXPECT_FALSE(stored.GetShowTips());
  TRefPtr<THttpSession> live = m_capture.Router().GetSessions().FindByUser("dora");
  ASSERT_TRUE(live);
  EXPECT_EQ(live->GetCompressionThreshold(), 10240u);
  EXPECT_TRUE(live->GetSimpleInterface());
  EXPECT_EQ(live->GetRights(), 0u);
  // Cleared at once, without a new login; a new password is taken.
  ASSERT_EQ(m_capture
                .Post("operator.mysettings_store.xsi",
                      "txtPassWord=new-pw&txtPassWord2=new-pw&txtSMSNumber=&txtEmail=&"
                      "txtPageGateUser=&txtCompression=",
                      session)
                .status,
            302);
  EXPECT_FALSE(live->GetSimpleInterface());
  EXPECT_EQ(live->GetCompressionThreshold(), 0u);
  EXPECT_TRUE(Find("dora").CheckPassword("new-pw"));
  // Cancel leaves without a check; the home page names him.
  EXPECT_EQ(m_capture.Post("operator.mysettings_store.xsi", "btnCancel=1", session).location,
            "index.xsi");
  const TPageCapture::TPage home = m_capture.Get("user.home.xsi", session);
  EXPECT_EQ(home.templateName, "user_home.xsi");
  EXPECT_EQ(home.Variable("username"), "dora");
}

}  // namespace
}  // namespace ov
