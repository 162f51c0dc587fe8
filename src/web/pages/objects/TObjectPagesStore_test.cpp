// The host store, agent delete and the two confirmation pages through a real server
// (TPageCapture) on the module's model (TObjectTestModel): the form's check order, stores of
// new, changed and template-copied hosts, refusals, and what the confirmations show.
#include <gtest/gtest.h>

#include <string>

#include "core/TModel.h"
#include "core/TTavrixObject.h"
#include "testing/TObjectTestModel.h"
#include "testing/TPageCapture.h"
#include "web/pages/objects/TObjectModule.h"

namespace ov {
namespace {

using TPage = TPageCapture::TPage;

constexpr uint32_t kAll = 0x200 | 0x400 | 0x20 | 0x40 | 0x800 | 0x1000;

class TObjectPagesStoreTest : public ::testing::Test {
 protected:
  TObjectPagesStoreTest() {
    m_capture.SetObjectModule(&m_module);
    m_capture.AddOperator("admin", "pw", kAll);
    m_capture.AddOperator("own", "pw", kAll | 0x80);
    m_capture.AddOperator("reader", "pw", 0x20 | 0x800);
    for (const char* login : {"admin", "reader"}) m_model.Model().AddOperator(login);
    m_session = m_capture.LogIn("admin", "pw");
  }
  std::string Id(const char* name) { return std::to_string(m_model.Object(name)->GetId()); }
  std::string Group(const char* name) { return std::to_string(m_model.GroupId(name)); }
  std::string Net() { return std::to_string(m_model.NetworkId(0)); }
  int ObjectCount() {
    return m_model.Core().GetModel().GetObjectStore().GetObjects().GetCount();
  }
  TRefPtr<TTavrixObject> Find(const char* name) {
    return m_model.Core().GetModel().GetObjectStore().FindObjectByName(name);
  }
  // A complete form for a host of group A in the first network.
  std::string Form(const std::string& name, const std::string& extra = "") {
    return "txtObjectName=" + name + "&txtObjectTarget=10.9.9.9&txtObjectDescription=d" +
           "&txtMAC=00-0A-95-9D-68-16&lstAlarmGroups=" + Group("own") + "&lstNetworks=" + Net() +
           "&chkActive=1&lasturl=object.list.xsi" + extra;
  }

  TObjectTestModel m_model;
  TObjectModule m_module{m_model.Core().GetPageContext(), 200};
  TPageCapture m_capture;
  std::string m_session;
};

TEST_F(TObjectPagesStoreTest, FormIsCheckedInOrder) {
  static const struct {
    const char* body;
    const char* error;  // nullptr: stored
  } kCases[] = {
      {"txtObjectTarget=h&txtObjectDescription=&txtMAC=", "Object name missing"},
      {"txtObjectName=n&txtObjectDescription=&txtMAC=", "Target key missing"},
      {"txtObjectName=n&txtObjectTarget=h&txtMAC=", "Description key missing"},
      {"txtObjectName=n&txtObjectTarget=h&txtObjectDescription=", "MAC key missing"},
      {"txtObjectName=+++&txtObjectTarget=h&txtObjectDescription=&txtMAC=zz",
       "Object name is missing"},
      {"txtObjectName=n&txtObjectTarget=h&txtObjectDescription=&txtMAC=00:0A:95:9D:68:16",
       "Invalid MAC-address entered"},
      {"txtObjectName=n&txtObjectTarget=h&txtObjectDescription=&txtMAC=000A959D6816",
       "Invalid MAC-address entered"},
      {"txtObjectName=n&txtObjectTarget=h&txtObjectDescription=&txtMAC=0-0A-95-9D-68-16",
       "Invalid MAC-address entered"},
      {"txtObjectName=n&txtObjectTarget=+&txtObjectDescription=&txtMAC=", "Object address is missing"},
      {"txtObjectName=mixed&txtObjectTarget=10.9.9.9&txtObjectDescription=&txtMAC=+00-0a-95-9D-68-16+",
       nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.body);
    const int before = ObjectCount();
    const TPage page = m_capture.Post("object.store.xsi",
                                      std::string(c.body) + "&lstNetworks=" + Net() +
                                          "&lasturl=object.list.xsi",
                                      m_session);
    if (c.error != nullptr) {
      EXPECT_EQ(page.templateName, "object_edit.xsi") << page.message;
      EXPECT_EQ(page.Variable("object_error"), c.error);
      EXPECT_EQ(ObjectCount(), before);
    } else {
      EXPECT_EQ(page.status, 302);
      EXPECT_EQ(page.location, "object.list.xsi");
      ASSERT_NE(Find("mixed").Get(), nullptr);
      EXPECT_EQ(Find("mixed")->GetMacAddress().Str(), "00-0a-95-9D-68-16");
    }
  }
}

TEST_F(TObjectPagesStoreTest, StoresAndRefusals) {
  // A new host, a changed one and a copy of a template host with its agents.
  TPage page = m_capture.Post("object.store.xsi", Form("fresh"), m_session);
  EXPECT_EQ(page.status, 302);
  EXPECT_EQ(page.location, "object.list.xsi");
  ASSERT_NE(Find("fresh").Get(), nullptr);
  EXPECT_EQ(Find("fresh")->GetDestination().Str(), "10.9.9.9");

  page = m_capture.Post("object.store.xsi", Form("alpha2", "&objectid=" + Id("alpha")), m_session);
  EXPECT_EQ(page.status, 302);
  EXPECT_EQ(m_model.Object("alpha")->GetName().Str(), "alpha2");

  page = m_capture.Post("object.store.xsi", Form("copy", "&objectid=&lstUseTemplate=" + Id("alpha")),
                        m_session);
  EXPECT_EQ(page.status, 302);
  ASSERT_NE(Find("copy").Get(), nullptr);
  EXPECT_EQ(Find("copy")->GetAgentCount(), m_model.Object("alpha")->GetAgentCount());

  // A host deleted meanwhile.
  const int before = ObjectCount();
  page = m_capture.Post("object.store.xsi", Form("gone", "&objectid=999999"), m_session);
  EXPECT_EQ(page.templateName, "message_ok.xsi");
  EXPECT_EQ(page.message, "Object has been deleted");
  // An own-objects operator filing a host in another group's: refused, nothing stored.
  const std::string own = m_capture.LogIn("own", "pw");
  const std::string foreign = "txtObjectName=foreign&txtObjectTarget=h&txtObjectDescription=" +
                              std::string("&txtMAC=&lstNetworks=") + Net() + "&lstAlarmGroups=" +
                              Group("other");
  page = m_capture.Post("object.store.xsi", foreign, own);
  EXPECT_EQ(page.templateName, "message_ok.xsi");
  EXPECT_EQ(page.message, "You do not have sufficient access to view this page");
  EXPECT_EQ(Find("foreign").Get(), nullptr);
  EXPECT_EQ(ObjectCount(), before);
  // Without the right.
  page = m_capture.Post("object.store.xsi", Form("nope"), m_capture.LogIn("reader", "pw"));
  EXPECT_EQ(page.message, "You do not have sufficient access to view this page");
  EXPECT_EQ(Find("nope").Get(), nullptr);
}

TEST_F(TObjectPagesStoreTest, AgentDelete) {
  const std::string agent = std::to_string(m_model.AgentId("a_ok"));
  TPage page = m_capture.Post(
      "agent.delete.xsi", "objectid=" + Id("alpha") + "&agentid=" + agent + "&lasturl=object.list.xsi",
      m_session);
  EXPECT_EQ(page.status, 302);
  EXPECT_EQ(page.location, "object.list.xsi");
  EXPECT_EQ(m_model.Object("alpha")->GetAgentCount(), 4);

  page = m_capture.Post("agent.delete.xsi", "objectid=999999&agentid=" + agent, m_session);
  EXPECT_EQ(page.message, "Object has been deleted");
  for (const char* body : {"objectid=1", "agentid=1", ""}) {
    SCOPED_TRACE(body);
    EXPECT_EQ(m_capture.Post("agent.delete.xsi", body, m_session).status, 400);
  }
}

TEST_F(TObjectPagesStoreTest, ConfirmationPages) {
  m_model.Object("alpha")->SetName("a<b");
  const std::string agent = std::to_string(m_model.AgentId("a_ok"));
  static const struct {
    const char* url;  // %o the host's id, %a the agent's
    const char* templateName;
    const char* objectName;  // nullptr: not set
    const char* agentName;
  } kCases[] = {
      {"object.confirmremove.xsi?objectid=%o&nexturl=object.list.xsi", "object_confirmdelete.xsi",
       "a&lt;b", nullptr},
      {"object.confirmremove.xsi?objectid=999999", "object_confirmdelete.xsi", "", nullptr},
      {"object.confirmremove.xsi", "object_confirmdelete.xsi", nullptr, nullptr},
      {"agent.confirmremove.xsi?objectid=%o&agentid=%a", "agent_confirmdelete.xsi", "a&lt;b",
       "a_ok"},
      {"agent.confirmremove.xsi?agentid=%a", "agent_confirmdelete.xsi", nullptr, nullptr},
      {"agent.confirmremove.xsi?objectid=999999&agentid=%a", "agent_confirmdelete.xsi", "",
       nullptr},
  };
  for (const auto& c : kCases) {
    std::string url = c.url;
    if (size_t at = url.find("%o"); at != std::string::npos) url.replace(at, 2, Id("alpha"));
    if (size_t at = url.find("%a"); at != std::string::npos) url.replace(at, 2, agent);
    SCOPED_TRACE(url);
    const TPage page = m_capture.Get(url, m_session);
    EXPECT_EQ(page.templateName, c.templateName);
    EXPECT_EQ(page.Has("objectname"), c.objectName != nullptr);
    if (c.objectName != nullptr) EXPECT_EQ(page.Variable("objectname"), c.objectName);
    EXPECT_EQ(page.Has("agentname"), c.agentName != nullptr);
    if (c.agentName != nullptr) EXPECT_EQ(page.Variable("agentname"), c.agentName);
  }
  const TPage page = m_capture.Get("object.confirmremove.xsi?objectid=1&nexturl=object.list.xsi",
                                   m_session);
  EXPECT_EQ(page.Variable("nexturl"), "object.list.xsi");
  EXPECT_FALSE(page.Has("lasturl"));
  // The form's own targets: local addresses only, else the host list.
  EXPECT_EQ(page.Variable("delete_nexturl"), "object.list.xsi");
  EXPECT_EQ(page.Variable("cancel_url"), "object.list.xsi");
  const TPage back = m_capture.Get(
      "agent.confirmremove.xsi?nexturl=http://elsewhere/&lasturl=object.info.xsi%3Fobjectid%3D1",
      m_session);
  EXPECT_EQ(back.Variable("delete_nexturl"), "object.list.xsi");
  EXPECT_EQ(back.Variable("cancel_url"), "object.info.xsi?objectid=1");
  // Nothing was removed, and without the right the page is refused.
  EXPECT_EQ(m_model.Object("alpha")->GetAgentCount(), 5);
  EXPECT_EQ(m_capture.Get("agent.confirmremove.xsi", m_capture.LogIn("reader", "pw")).message,
            "You do not have sufficient access to view this page");
}

}  // namespace
}  // namespace ov
