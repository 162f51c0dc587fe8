// The SNMP trap agent's declaration, form and its test without a trap collector; its tests
// against Debian's snmptrap are in TSNMPTrapPlugin_peer_test.cpp.
#include "agents/TSNMPTrapPlugin.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/TPropertyPageList.h"
#include "foundation/TPropertyRecord.h"
#include "testing/TAgentTestBase.h"

namespace ov {
namespace {

class TSNMPTrapPluginTest : public TAgentTestBase {
 protected:
  std::unique_ptr<TSNMPTrapPlugin> MakeAgent() {
    std::unique_ptr<TTavrixPlugin> made = Make("TSNMPTrapPlugin", 0);
    return std::unique_ptr<TSNMPTrapPlugin>(dynamic_cast<TSNMPTrapPlugin*>(made.release()));
  }
};

TEST_F(TSNMPTrapPluginTest, Declaration) {
  auto agent = MakeAgent();
  ASSERT_NE(agent, nullptr);
  EXPECT_EQ(agent->GetName(), "SNMP Trap Agent");
  EXPECT_EQ(agent->GetTypeName(), "SNMP Trap");
  EXPECT_EQ(agent->GetIcon(), "sym_server.gif");
  EXPECT_EQ(agent->GetTextIcon(), "txt_snmptrap.gif");
  EXPECT_EQ(agent->GetHelpPage(), "doc.xsi?docpage=469.htm");
  EXPECT_EQ(agent->GetDescription(), Text(TSNMPTrapPlugin::kDescriptionText));
  EXPECT_EQ(agent->GetFlags(), TTavrixPlugin::kActive | TTavrixPlugin::kNoLogonFields);
  // The kind's own alarm settings win over the program's defaults.
  EXPECT_EQ(agent->GetAlarmGeneration(), 1u);
  EXPECT_EQ(agent->GetAlarmDelay(), 60u);
  EXPECT_EQ(agent->GetStatisticsParameterCount(), 2);
}

TEST_F(TSNMPTrapPluginTest, WithoutACollectorThereAreNoTraps) {
  auto agent = MakeAgent();
  EXPECT_TRUE(agent->Test(true));
  EXPECT_EQ(agent->GetResultText(), Text(TSNMPTrapPlugin::kNoTrapsText));
  EXPECT_EQ(agent->GetErrorLogCount(), 0);
}

TEST_F(TSNMPTrapPluginTest, FormKeepsTheCommunityHidden) {
  auto agent = MakeAgent();
  agent->SetDSN("secret");
  TPropertyPageList pages;
  agent->BuildPropertiesPage(&pages);
  ASSERT_EQ(pages.GetPageCount(), 1);
  EXPECT_EQ(pages.GetPage(0).GetTitle(), Text(TSNMPTrapPlugin::kPageTitleText));
  const TPropertyGroup& group = pages.GetPage(0).GetGroup(0);
  ASSERT_EQ(group.GetDescriptorCount(), 1);
  const TPropertyDescriptor& community = group.GetDescriptor(0);
  EXPECT_EQ(community.GetFieldName(), "txtCommunity");
  EXPECT_EQ(community.GetName(), Text(TSNMPTrapPlugin::kCommunityLabelText));
  EXPECT_EQ(community.GetLabel(), Text(TSNMPTrapPlugin::kCommunityHelpText));
  EXPECT_EQ(community.GetSize(), 30u);
  EXPECT_EQ(community.GetWidth(), 100u);
  EXPECT_EQ(community.GetOption(0).GetValue(), "******");

  static const struct {
    const char* community;  // null: not posted
    bool withProxy;
    bool ok;
    const char* stored;
  } kCases[] = {
      {"public", false, true, "public"},
      {"******", false, true, "secret"},
      {"", true, true, ""},
      {nullptr, true, false, "secret"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.community != nullptr ? c.community : "(none)");
    auto parsed = MakeAgent();
    parsed->SetDSN("secret");
    TPropertyRecord form;
    if (c.community != nullptr) form.AddValue("txtCommunity", TString(c.community));
    if (c.withProxy) form.AddValue("txtProxy", TString("proxy.example"));
    TString error;
    const bool ok = parsed->ParsePropertiesPage(form, error, false) &&
                    parsed->ParsePropertiesPage(form, error, true);
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(error, c.ok ? TString() : Text(TSNMPTrapPlugin::kMissingFieldText));
    EXPECT_EQ(parsed->GetDSN(), c.stored);
  }
}

}  // namespace
}  // namespace ov
