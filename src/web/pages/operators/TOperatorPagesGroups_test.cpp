// The operator group pages through a real web server (the page-capture helper) over the real
// core model: the list in each order with its default mark, the form's Add and Remove round
// trips through "members" and "removed", its checks in their order, the store with its cut
// and default mark, the delete refusals, a delete while the groups lock is held, and the
// mail addresses of a group.
#include <gtest/gtest.h>
#include <strings.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/TModel.h"
#include "core/TOperator.h"
#include "core/TOperatorGroup.h"
#include "core/TTavrixCore.h"
#include "foundation/TTemplateVariable.h"
#include "foundation/TWriteGuard.h"
#include "testing/THeldLock.h"
#include "testing/TModelTestCore.h"
#include "testing/TPageCapture.h"
#include "web/pages/operators/TOperatorModule.h"

namespace ov {
namespace {

class TGroupPagesTest : public ::testing::Test {
 protected:
  TGroupPagesTest() : m_module(m_model.Core().GetPageContext(), 50) {
    m_capture.SetOperatorModule(&m_module);
    m_capture.AddOperator("admin", "pw", 0xFFFFF);
    m_admin = m_capture.LogIn("admin", "pw");
    EXPECT_FALSE(m_admin.empty());
    // The manager's settings always name a default group.
    m_defaultId = m_model.AddOperatorGroup("Admins", {});
    TWriteGuard groups(Store().GetOperatorGroupLock());
    EXPECT_TRUE(groups.Lock(TTavrixCore::kLockTimeoutMs));
    Store().SetDefaultOperatorGroupId(m_defaultId);
  }
  TOperatorStore& Store() { return m_model.Core().GetModel().GetOperatorStore(); }
  TPageCapture::TPage Get(const std::string& url) { return m_capture.Get(url, m_admin); }
  TPageCapture::TPage Post(const std::string& body) {
    return m_capture.Post("group.store.xsi", body, m_admin);
  }
  // A copy of the group with that name (id 0 when none).
  TOperatorGroup Group(const char* name) {
    TOperatorGroup copy;
    TWriteGuard groups(Store().GetOperatorGroupLock());
    EXPECT_TRUE(groups.Lock(TTavrixCore::kLockTimeoutMs));
    if (const TOperatorGroup* group = Store().FindOperatorGroupByName(name)) copy = *group;
    return copy;
  }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const std::string& name : Get("group.list.xsi?sort=-1").LoopValues("l1", "groupname")) {
      names.push_back(name);
    }
    return names;
  }

  TModelTestCore m_model;
  TOperatorModule m_module;
  TPageCapture m_capture;
  std::string m_admin;
  uint32_t m_defaultId = 0;
};

TEST_F(TGroupPagesTest, ListOrdersAndDefaultMark) {
  const uint32_t zulu = m_model.AddOperatorGroup("zulu", {});
  m_model.AddOperatorGroup("Alpha", {});
  {
    TWriteGuard groups(Store().GetOperatorGroupLock());
    ASSERT_TRUE(groups.Lock(TTavrixCore::kLockTimeoutMs));
    Store().FindOperatorGroup(zulu)->SetDescription("a");
    Store().FindOperatorGroupByName("Alpha")->SetDescription("b");
  }
  const std::vector<std::string> stored = Names();
  ASSERT_GE(stored.size(), 2u);
  const TPageCapture::TPage byName = Get("group.list.xsi");
  std::vector<std::string> names = byName.LoopValues("l1", "groupname");
  EXPECT_TRUE(
      std::is_sorted(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return strcasecmp(a.c_str(), b.c_str()) < 0;
      }));
  const std::vector<std::string> byDescription =
      Get("group.list.xsi?sort=1").LoopValues("l1", "groupname");
  EXPECT_EQ(std::find(byDescription.begin(), byDescription.end(), "zulu") -
                std::find(byDescription.begin(), byDescription.end(), "Alpha"),
            -1);
  EXPECT_EQ(stored[stored.size() - 2], "zulu");
  EXPECT_EQ(stored.back(), "Alpha");
  int defaults = 0;
  for (const std::string& mark : byName.LoopValues("l1", "group_default")) {
    defaults += mark == "1";
  }
  EXPECT_EQ(defaults, 1);
  EXPECT_EQ(byName.Variable("ACCESS_GROUPS_W"), "1");
  m_capture.AddOperator("reader", "pw", 0x2000);
  const TPageCapture::TPage reader =
      m_capture.Get("group.list.xsi", m_capture.LogIn("reader", "pw"));
  EXPECT_FALSE(reader.Has("ACCESS_GROUPS_W"));
}

TEST_F(TGroupPagesTest, AddRemoveRoundTripsAndChecks) {
  const uint32_t ann = m_model.AddOperator("ann");
  const uint32_t ben = m_model.AddOperator("ben");
  const uint32_t cid = m_model.AddOperator("cid");
  const uint32_t team = m_model.AddOperatorGroup("team", {cid});
  m_model.AddOperatorGroup(std::string(32, 'g').c_str(), {});
  const std::string id = "groupid=" + std::to_string(team);
  const std::string a = std::to_string(ann), b = std::to_string(ben), c = std::to_string(cid);
  // Add two: both become members and manager choices.
  TPageCapture::TPage page = Post(id + "&txtGroupName=team&txtGroupDescription=&btnAdd.x=3" +
                                  "&lstOperators=" + a + "&lstOperators=" + b);
  ASSERT_EQ(page.templateName, "group_edit.xsi");
  const std::vector<std::string> all{"ann", "ben", "cid"};
  EXPECT_EQ(page.LoopValues("l2", "operatorname"), all);
  EXPECT_EQ(page.LoopValues("l3", "managername"), all);
  const std::string members = page.Variable("tempMembers");
  // Remove the stored member: out, and it stays out on the next post although stored.
  page = Post(id + "&txtGroupName=team&txtGroupDescription=&btnRemove=1&members=" + members +
              "&lstMembers=" + c);
  EXPECT_EQ(page.LoopValues("l2", "operatorname"), (std::vector<std::string>{"ann", "ben"}));
  EXPECT_EQ(page.Variable("tempRemoved"), c + ";");
  const std::string removed = page.Variable("tempRemoved");
  page = Post(id + "&txtGroupName=team&txtGroupDescription=&btnAdd=1&members=" + members +
              "&removed=" + removed);
  EXPECT_EQ(page.LoopValues("l2", "operatorname"), (std::vector<std::string>{"ann", "ben"}));
  const std::vector<std::string> outside = page.LoopValues("l1", "operatorname");
  EXPECT_NE(std::find(outside.begin(), outside.end(), "cid"), outside.end());
  // A posted text never reaches the page as it came.
  page = Post(id + "&txtGroupName=team&txtGroupDescription=&btnAdd=1&members=%22%3E%3Cx&removed=");
  EXPECT_EQ(page.Variable("tempMembers"), "0;" + c + ";");
  // The checks in their order.
  const struct {
    std::string body;
    const char* message;
  } kCases[] = {
      {id + "&members=" + members + "&removed=" + a + ";&lstManager=" + a,
       "Group manager not listed as group member"},
      {id + "&lstManager=" + a, "Group manager not listed as group member"},
      {id + "&txtGroupDescription=", "Group name missing"},
      {id + "&txtGroupName=%20&txtGroupDescription=", "Group name can&#39;t be empty"},
      {"groupid=0&txtGroupName=team&txtGroupDescription=", "Group with this name already exists"},
      {"groupid=0&txtGroupName=" + std::string(40, 'g') + "&txtGroupDescription=",
       "Group with this name already exists"},
  };
  for (const auto& cs : kCases) {
    page = Post(cs.body);
    EXPECT_EQ(page.templateName, "group_edit.xsi") << cs.body;
    EXPECT_EQ(page.Variable("group_error"), cs.message) << cs.body;
    EXPECT_EQ(page.Variable("error"), "1") << cs.body;
  }
  // Store: removed wins, the manager among the members, the description cut.
  page = Post(id + "&txtGroupName=team&txtGroupDescription=" + std::string(300, 'd') +
              "&members=" + members + "&removed=" + c + ";&lstManager=" + b);
  EXPECT_EQ(page.status, 302);
  EXPECT_EQ(page.location, "group.list.xsi");
  TOperatorGroup stored = Group("team");
  EXPECT_EQ(stored.GetDescription().GetLength(), 255);
  EXPECT_EQ(stored.GetLeaderId(), ben);
  EXPECT_TRUE(stored.ContainsOperator(ann));
  EXPECT_FALSE(stored.ContainsOperator(cid));
  // Its own name passes; one of another case is another name.
  EXPECT_EQ(Post(id + "&txtGroupName=team&txtGroupDescription=").status, 302);
  EXPECT_EQ(Post("groupid=0&txtGroupName=TEAM&txtGroupDescription=").status, 302);
  EXPECT_NE(Group("TEAM").GetId(), 0u);
  // A group that went meanwhile.
  EXPECT_EQ(Post("groupid=999999&txtGroupName=gone&txtGroupDescription=").message,
            "Group not found");
}

TEST_F(TGroupPagesTest, DefaultMarkAndDeleteRefusals) {
  const uint32_t other = m_model.AddOperatorGroup("other", {});
  const uint32_t defaultId = m_module.GetDefaultGroupId();
  ASSERT_EQ(defaultId, m_defaultId);
  ASSERT_NE(Group("other").GetId(), 0u);
  // Clearing the box on the default group changes nothing; ticking it elsewhere moves it.
  const std::string def = "groupid=" + std::to_string(defaultId);
  TNameValueList stored;
  TString error;
  ASSERT_TRUE(m_module.GetGroup(defaultId, stored, error));
  EXPECT_EQ(
      Post(def + "&txtGroupName=" + stored.GetText("groupname").Str() + "&txtGroupDescription=")
          .status,
      302);
  EXPECT_EQ(m_module.GetDefaultGroupId(), defaultId);
  EXPECT_EQ(Get("group.confirmremove.xsi?" + def + "&lasturl=group.list.xsi").message,
            "Illegal to remove the default group");
  EXPECT_EQ(Get("group.delete.xsi?" + def).message, "Illegal to remove the default group");
  // The other group: confirmed, then deleted (the lock held first changes nothing).
  const std::string id = "groupid=" + std::to_string(other);
  EXPECT_EQ(Get("group.confirmremove.xsi?" + id).Variable("groupname"), "other");
  {
    THeldLock held(Store().GetOperatorGroupLock());
    EXPECT_EQ(Get("group.delete.xsi?" + id).message,
              "This function is currently locked by another user. Try again in a few moments");
  }
  EXPECT_NE(Group("other").GetId(), 0u);
  const TPageCapture::TPage deleted = Get("group.delete.xsi?" + id + "&lasturl=group.list.xsi");
  EXPECT_EQ(deleted.status, 302);
  EXPECT_EQ(Group("other").GetId(), 0u);
  // The last group.
  ASSERT_EQ(Names().size(), 1u);
  EXPECT_EQ(Get("group.delete.xsi?" + def).message, "Illegal to remove the last group");
}

TEST_F(TGroupPagesTest, GroupMailAddresses) {
  const uint32_t ann = m_model.AddOperator("ann");
  const uint32_t ben = m_model.AddOperator("ben");
  {
    TWriteGuard operators(Store().GetOperatorLock());
    ASSERT_TRUE(operators.Lock(TTavrixCore::kLockTimeoutMs));
    Store().FindOperator(ann)->SetEmail("a@x.org; a2@x.org");
    Store().FindOperator(ben)->SetEmail("b@x.org");
  }
  const uint32_t team = m_model.AddOperatorGroup("team", {ben, 424242, ann});
  TPtrArray<TString> addresses;
  static_cast<IOperatorModule&>(m_module).GetGroupEmailAddresses(team, ben, addresses);
  std::vector<std::string> texts;
  for (int i = 0; i < addresses.GetCount(); ++i) texts.push_back(addresses.GetAt(i).Str());
  EXPECT_EQ(texts, (std::vector<std::string>{"b@x.org", "b@x.org", "a@x.org", "a2@x.org"}));
}

}  // namespace
}  // namespace ov
