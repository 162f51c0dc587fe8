// The service agent against the stub systemctl: which services it queries, the texts of
// each outcome with the error-record flag set and clear, the refused logon and its form.
#include "agents/TServicePlugin.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "clients/TTavrixServiceCtrl.h"
#include "clients/perf/TPerfDataReader.h"
#include "core/TPropertyPageList.h"
#include "foundation/TPropertyRecord.h"
#include "testing/TAgentTestBase.h"
#include "testing/TBuiltPerfSource.h"
#include "testing/TSystemctlStub.h"

namespace ov {
namespace {

class TServicePluginTest : public TAgentTestBase {
 protected:
  std::unique_ptr<TServicePlugin> MakeService(const char* names) {
    std::unique_ptr<TTavrixPlugin> made = Make("TServicePlugin", 0);
    auto* agent = dynamic_cast<TServicePlugin*>(made.get());
    EXPECT_NE(agent, nullptr);
    made.release();
    std::unique_ptr<TServicePlugin> service(agent);
    service->SetServiceNames(names);
    return service;
  }
  std::string Format(uint32_t number, const char* a, const char* b = "") const {
    return TString::Formatted(Text(number).CStr(), a, b).Str();
  }

  TSystemctlStub m_stub;
};

TEST_F(TServicePluginTest, AnEmptyNameBetweenTwoCommasIsSkipped) {
  m_stub.AddUnit("a.service", "active");
  m_stub.AddUnit("b.service", "active");
  auto agent = MakeService("a,,b");
  EXPECT_TRUE(agent->Test(true));
  EXPECT_EQ(agent->GetResultText(), TString("All services are running"));
  const std::vector<std::string> calls = m_stub.Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_NE(calls[0].find("|--|a.service"), std::string::npos);
  EXPECT_NE(calls[1].find("|--|b.service"), std::string::npos);
}

TEST_F(TServicePluginTest, AStoppedAndAnUnknownServiceGiveOneLineEach) {
  m_stub.AddUnit("down.service", "inactive");
  const std::string unknown = "Unit nope.service not found.";
  static const struct {
    const char* names;
    bool stoppedFirst;
  } kCases[] = {{"down,nope", true}, {" nope , down ", false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.names);
    auto agent = MakeService(c.names);
    EXPECT_FALSE(agent->Test(true));
    const std::string stopped = Format(TServicePlugin::kNotRunningLine, "down") + "\n";
    const std::string failed =
        Format(TServicePlugin::kQueryFailedText, "nope", "unit nope.service not found.") + "\n";
    ASSERT_EQ(Errors(*agent).size(), 1u);
    EXPECT_EQ(Errors(*agent)[0], c.stoppedFirst ? stopped + failed : failed + stopped);
    EXPECT_EQ(agent->GetResultText().Str(),
              c.stoppedFirst ? Format(TServicePlugin::kNotRunningResult, "down") : unknown);
  }
}

TEST_F(TServicePluginTest, WithTheFlagClearAStoppedServicePasses) {
  m_stub.AddUnit("down.service", "inactive");
  auto agent = MakeService("down");
  EXPECT_TRUE(agent->Test(false));
  EXPECT_EQ(agent->GetResultText(), TString("All services are running"));
  EXPECT_TRUE(Errors(*agent).empty());

  // A failing query still counts in the error list, which the clear flag keeps unrecorded.
  auto both = MakeService("down,nope");
  EXPECT_TRUE(both->Test(false));
  EXPECT_EQ(both->GetResultText(), TString("All services are running"));
  EXPECT_TRUE(Errors(*both).empty());
}

TEST_F(TServicePluginTest, ARefusedLogonIsLoggedEvenWithTheFlagClear) {
  auto source = std::make_unique<TBuiltPerfSource>();
  source->SetConnectResult(1326);
  TPerfDataReader reader(std::move(source));
  m_context.SetPerfDataReader(&reader);
  auto agent = MakeService("a");
  agent->SetUserName("admin");
  agent->SetPassword("wrong");
  EXPECT_FALSE(agent->Test(false));
  EXPECT_EQ(agent->GetResultText(), TString("bad username or password"));
  EXPECT_EQ(Errors(*agent),
            std::vector<std::string>{Format(474, "bad username or password")});
  EXPECT_TRUE(m_stub.Calls().empty());
  m_context.SetPerfDataReader(nullptr);
}

TEST_F(TServicePluginTest, ARemoteHostFailsTheWholeTest) {
  auto agent = MakeService("a,b");
  TRefPtr<IAgentOwner> remote(new TAgentTestOwner("192.0.2.1"));
  agent->SetOwner(remote.Get());
  EXPECT_FALSE(agent->Test(true));
  TString lower(TTavrixServiceCtrl::kRemoteRefused);
  lower.MakeLower();
  const std::string text = Format(TServicePlugin::kQueryFailedText, "a,b", lower.CStr());
  EXPECT_EQ(agent->GetResultText().Str(), text);
  EXPECT_EQ(Errors(*agent), std::vector<std::string>{text});
  EXPECT_TRUE(m_stub.Calls().empty());
}

TEST_F(TServicePluginTest, TheFormStoresEachNameOnceKeepingItsBlanks) {
  auto agent = MakeService("");
  static const struct {
    const char* posted;  // null: not posted
    const char* error;   // expected message; "" when accepted
    const char* stored;
  } kCases[] = {{nullptr, "123", ""},
                {"  ", "106", ""},
                {"A, A,A", "", "A, A"},
                {",x,,y,x,", "", "x,y"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.posted != nullptr ? c.posted : "(none)");
    TPropertyRecord form;
    if (c.posted != nullptr) form.AddValue("txtServiceName", c.posted);
    form.AddValue("txtWinUser", "");
    form.AddValue("txtWinPass", "");
    TString error;
    const bool accepted = agent->ParsePropertiesPage(form, error, false);
    if (*c.error != '\0') {
      EXPECT_FALSE(accepted);
      EXPECT_EQ(error, Text(static_cast<uint32_t>(std::stoi(c.error))));
      continue;
    }
    ASSERT_TRUE(accepted) << error.Str();
    ASSERT_TRUE(agent->ParsePropertiesPage(form, error, true));
    EXPECT_EQ(agent->GetServiceNames(), TString(c.stored));
  }
}

TEST_F(TServicePluginTest, DeclarationAndForm) {
  auto agent = MakeService("a,b");
  EXPECT_EQ(agent->GetName(), TString("Service Agent"));
  EXPECT_EQ(agent->GetTypeName(), TString("Service"));
  EXPECT_EQ(agent->GetFlags(), 9u);
  EXPECT_EQ(agent->GetDescription(), Text(221));
  TPropertyPageList pages;
  agent->BuildPropertiesPage(&pages);
  ASSERT_EQ(pages.GetPageCount(), 1);
  const TPropertyPage& page = pages.GetPage(0);
  EXPECT_EQ(page.GetTitle(), Text(362));
  const TPropertyDescriptor& names = page.GetGroup(0).GetDescriptor(0);
  EXPECT_EQ(names.GetFieldName(), TString("txtServiceName"));
  EXPECT_EQ(names.GetSelector(), TString("Service_name"));
  EXPECT_EQ(names.GetOption(0).GetValue(), TString("a,b"));
  EXPECT_EQ(page.GetGroup(0).GetDescriptor(1).GetFieldName(), TString("txtWinUser"));

  auto copy = MakeService("");
  copy->CopyFrom(*agent);
  EXPECT_EQ(copy->GetServiceNames(), TString("a,b"));
}

}  // namespace
}  // namespace ov
