// The SNMP get agent's declaration, settings, copy and form; its tests against a real snmpd
// are in TSNMPPlugin_peer_test.cpp.
#include "agents/TSNMPPlugin.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/TPropertyPageList.h"
#include "foundation/DataFileEntries.h"
#include "foundation/TDataFile.h"
#include "foundation/TPropertyRecord.h"
#include "testing/TAgentTestBase.h"
#include "testing/TestDataFile.h"

namespace ov {
namespace {

class TSNMPPluginTest : public TAgentTestBase {
 protected:
  std::unique_ptr<TSNMPPlugin> MakeAgent() {
    std::unique_ptr<TTavrixPlugin> made = Make("TSNMPPlugin", 0);
    return std::unique_ptr<TSNMPPlugin>(dynamic_cast<TSNMPPlugin*>(made.release()));
  }
};

TEST_F(TSNMPPluginTest, Declaration) {
  auto agent = MakeAgent();
  ASSERT_NE(agent, nullptr);
  EXPECT_EQ(agent->GetName(), "SNMP Agent");
  EXPECT_EQ(agent->GetTypeName(), "SNMP");
  EXPECT_EQ(agent->GetIcon(), "sym_server.gif");
  EXPECT_EQ(agent->GetTextIcon(), "txt_snmp.gif");
  EXPECT_EQ(agent->GetHelpPage(), "doc.xsi?docpage=277.htm");
  EXPECT_EQ(agent->GetDescription(), Text(TSNMPPlugin::kDescriptionText));
  EXPECT_EQ(agent->GetFlags(), TTavrixPlugin::kActive | TTavrixPlugin::kNoLogonFields);
  EXPECT_EQ(agent->GetCombineOperation(), TSNMPPlugin::kAdd);
  EXPECT_EQ(agent->GetDivisor(), "1");
  const TStatisticsParameter* value = agent->FindStatisticsParameter(TSNMPPlugin::kValueParameter);
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->GetFlags() & TSNMPPlugin::kValueParameterFlags,
            TSNMPPlugin::kValueParameterFlags);
}

TEST_F(TSNMPPluginTest, TypesTheAgentReads) {
  static const struct {
    uint8_t type;
    bool supported;
    bool numeric;
    bool counter;
  } kCases[] = {
      {0x02, true, true, false},  {0x04, true, false, false}, {0x40, true, false, false},
      {0x41, true, true, true},   {0x42, true, true, false},  {0x43, true, true, false},
      {0x46, true, true, true},   {0x47, true, true, false},  {0x06, false, false, false},
      {0x05, false, false, false}, {0x44, false, false, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    EXPECT_EQ(TSNMPPlugin::IsSupportedType(c.type), c.supported);
    EXPECT_EQ(TSNMPPlugin::IsNumericType(c.type), c.numeric);
    EXPECT_EQ(TSNMPPlugin::IsCounterType(c.type), c.counter);
  }
}

TEST_F(TSNMPPluginTest, SettingsRoundTripAndCopy) {
  auto agent = MakeAgent();
  ASSERT_NE(agent, nullptr);
  agent->SetDSN("public");
  agent->SetOid("1.3.6.1.2.1.2.2.1.10@eth0");
  agent->SetOid2("8");
  agent->SetCombineOperation(TSNMPPlugin::kMultiply);
  agent->SetDivisor("1000");
  agent->SetUnit("kbit/s");
  agent->GetComparison().SetCompareValue("500");
  agent->GetComparison().SetOperation(TValueComparison::kGreater);
  const std::string path = m_root.File("agent.kvd");
  testfiles::WriteDataFile(path, [&](TDataFile& file) {
    file.BeginEntry("AGENT");
    file.EndEntry(0, 0);
    file.BeginSubDir();
    agent->SaveCommonSettings(&file);
    file.EndSubDir();
  });
  TDataFile file;
  ASSERT_TRUE(testfiles::OpenAtEntry(file, path, "AGENT"));
  const std::string layout = testfiles::BlockLayout(file);
  EXPECT_NE(layout.find("SNMP_OID:40,SNMP_OID2:16,SNMP_DIV:16,SNMP_KOMB:8,SNMP_UNIT:16,"
                        "VC_COMPVAL:16,VC_COMPOP:8,VC_VARIANCE:8,VC_COMPMODE:8"),
            std::string::npos)
      << layout;
  auto loaded = MakeAgent();
  loaded->LoadCommonSettings(&file);
  EXPECT_EQ(loaded->GetDSN(), "public");
  EXPECT_EQ(loaded->GetOid(), "1.3.6.1.2.1.2.2.1.10@eth0");
  EXPECT_EQ(loaded->GetOid2(), "8");
  EXPECT_EQ(loaded->GetCombineOperation(), TSNMPPlugin::kMultiply);
  EXPECT_EQ(loaded->GetDivisor(), "1000");
  EXPECT_EQ(loaded->GetUnit(), "kbit/s");
  EXPECT_EQ(loaded->GetComparison().GetCompareValue(), "500");
  EXPECT_EQ(loaded->GetComparison().GetOperation(), TValueComparison::kGreater);

  auto copy = MakeAgent();
  copy->CopyFrom(*loaded);
  EXPECT_EQ(copy->GetDSN(), "public");
  EXPECT_EQ(copy->GetOid(), "1.3.6.1.2.1.2.2.1.10@eth0");
  EXPECT_EQ(copy->GetOid2(), "8");
  EXPECT_EQ(copy->GetCombineOperation(), TSNMPPlugin::kMultiply);
  EXPECT_EQ(copy->GetDivisor(), "1000");
  EXPECT_EQ(copy->GetUnit(), "kbit/s");
  EXPECT_EQ(copy->GetComparison().GetCompareValue(), "500");
  EXPECT_GT(copy->GetSize(), 0u);
}

TEST_F(TSNMPPluginTest, OlderSettingsKeysFillTheComparison) {
  const std::string path = m_root.File("old.kvd");
  testfiles::WriteDataFile(path, [&](TDataFile& file) {
    file.BeginEntry("AGENT");
    file.EndEntry(0, 0);
    file.BeginSubDir();
    // Only the low 16 bits of the older operation word are the operation.
    WriteLongEntry(file, TSNMPPlugin::kOldOperationKey, 0x00070003);
    WriteTextEntry(file, TSNMPPlugin::kOldCompareKey, "17");
    WriteTextEntry(file, TSNMPPlugin::kOidKey, "1.3.6.1.2.1.1.3.0");
    WriteLongEntry(file, TSNMPPlugin::kCombineKey, TSNMPPlugin::kDivide);
    file.EndSubDir();
  });
  TDataFile file;
  ASSERT_TRUE(testfiles::OpenAtEntry(file, path, "AGENT"));
  auto loaded = MakeAgent();
  loaded->LoadCommonSettings(&file);
  EXPECT_EQ(loaded->GetComparison().GetOperation(), TValueComparison::kLess);
  EXPECT_EQ(loaded->GetComparison().GetCompareValue(), "17");
  EXPECT_EQ(loaded->GetOid(), "1.3.6.1.2.1.1.3.0");
  EXPECT_EQ(loaded->GetCombineOperation(), TSNMPPlugin::kDivide);
  EXPECT_EQ(loaded->GetDivisor(), "1");
}

TEST_F(TSNMPPluginTest, FormShowsNoCommunityAndMarksTheOidHelpAsMarkup) {
  auto agent = MakeAgent();
  agent->SetId(34);
  agent->SetDSN("secret");
  agent->SetOid("1.3.6.1.2.1.1.3.0");
  agent->SetCombineOperation(TSNMPPlugin::kSubtract);
  agent->SetUnit("ticks");
  TPropertyPageList pages;
  agent->BuildPropertiesPage(&pages);
  ASSERT_EQ(pages.GetPageCount(), 2);
  EXPECT_EQ(pages.GetPage(0).GetTitle(), Text(TSNMPPlugin::kPageTitleText));
  EXPECT_EQ(pages.GetPage(1).GetTitle(), "Comparison");
  const TPropertyGroup& group = pages.GetPage(0).GetGroup(0);
  ASSERT_EQ(group.GetDescriptorCount(), 6);
  const char* const kFields[] = {"txtCommunity", "txtOID", "txtOID2",
                                 "cboCombineOp", "txtDiv", "txtUnit"};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(group.GetDescriptor(i).GetFieldName(), kFields[i]);
  const TPropertyDescriptor& community = group.GetDescriptor(0);
  EXPECT_EQ(community.GetOption(0).GetValue(), "******");
  EXPECT_EQ(community.GetName(), Text(TSNMPPlugin::kCommunityLabelText));
  EXPECT_FALSE(community.IsHelpMarkup());
  EXPECT_EQ(group.GetDescriptor(1).GetOption(0).GetValue(), "1.3.6.1.2.1.1.3.0");
  // Both OID helps are markup on purpose: the line breaks stay, the link opens the interface
  // enumeration for the field it belongs to, through an attribute the shared script reads.
  static const struct {
    int index;
    const char* first;
    const char* field;
  } kHelps[] = {{1, "Object identifier.", "txtOID"},
                {2, "Object identifier (optional).", "txtOID2"}};
  for (const auto& h : kHelps) {
    SCOPED_TRACE(h.field);
    const TPropertyDescriptor& oid = group.GetDescriptor(h.index);
    EXPECT_TRUE(oid.IsHelpMarkup());
    const std::string help = oid.GetLabel().Str();
    EXPECT_EQ(help.rfind(std::string(h.first) +
                             "<br>It is possible to use the following syntax: OID@Interface.<br>",
                         0),
              0u)
        << help;
    const std::string url = std::string("object.enum1.xsi?objectid=0&amp;agentid=34&amp;") +
                            "selector=OID_INTERFACE&amp;field=" + h.field;
    EXPECT_NE(help.find("data-enumerate=\"" + url + "\""), std::string::npos) << help;
    EXPECT_EQ(help.find("<script"), std::string::npos);
    EXPECT_EQ(help.find("javascript:"), std::string::npos);
    EXPECT_EQ(help.find("onclick"), std::string::npos);
  }
  const TPropertyDescriptor& combine = group.GetDescriptor(3);
  ASSERT_EQ(combine.GetOptionCount(), 4);
  const char* const kChoices[][2] = {{"1", "Multiply"}, {"2", "Divide"}, {"4", "Add"}, {"3", "Subtract"}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(combine.GetOption(i).GetValue(), kChoices[i][0]);
    EXPECT_EQ(combine.GetOption(i).GetLabel(), kChoices[i][1]);
    EXPECT_EQ(combine.GetOption(i).IsSelected(), i == 3);
  }
  EXPECT_EQ(group.GetDescriptor(4).GetSize(), 30u);
  EXPECT_EQ(group.GetDescriptor(4).GetOption(0).GetValue(), "1");
  EXPECT_EQ(group.GetDescriptor(5).GetOption(0).GetValue(), "ticks");

  // Without a stored community the field is empty.
  auto fresh = MakeAgent();
  TPropertyPageList freshPages;
  fresh->BuildPropertiesPage(&freshPages);
  EXPECT_EQ(freshPages.GetPage(0).GetGroup(0).GetDescriptor(0).GetOption(0).GetValue(), "");
}

TEST_F(TSNMPPluginTest, FormParsing) {
  static const struct {
    const char* missing;  // a field left out of the post
    const char* oid;
    const char* divisor;
    const char* community;
    const char* compareValue;
    const char* valueType;
    const char* error;  // "#n": language text n; empty: accepted
    const char* storedCommunity;
    double limit;
  } kCases[] = {
      {"txtOID2", "1.3.6.1.2.1.1.3.0", "1", "public", "", "1", "#123", "old", -10000.0},
      {"txtUnit", "1.3.6.1.2.1.1.3.0", "1", "public", "", "1", "#123", "old", -10000.0},
      {"cboCombineOp", "1.3.6.1.2.1.1.3.0", "1", "public", "", "1", "#123", "old", -10000.0},
      {"", "", "1", "public", "", "1", "#291", "old", -10000.0},
      {"", "1.3.6.1.2.1.1.3.0", "", "public", "", "1", "Divisor cannot be empty", "old",
       -10000.0},
      {"", "1.3.6.1.2.1.1.3.0", "0", "public", "", "1", "Divisor cannot be zero", "old",
       -10000.0},
      {"", "1.3.6.1.2.1.1.3.0", "0.5", "public", "", "1", "Divisor cannot be zero", "old",
       -10000.0},
      {"", "1.3.6.1.2.1.1.3.0", "1", "", "", "1", "#292", "old", -10000.0},
      {"", "1.3.6.1.2.1.1.3.0", "8", "public", "12.5", "2", "", "public", 12.5},
      {"", "1.3.6.1.2.1.1.3.0", "1000", "******", "40", "1", "", "old", 40.0},
      {"", "1.3.6.1.2.1.1.3.0", "1", "public", "up", "3", "", "public", -10000.0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.missing) + "|" + c.oid + "|" + c.divisor + "|" + c.community);
    auto agent = MakeAgent();
    agent->SetDSN("old");
    agent->AttachStatistics(false);
    TPropertyRecord form;
    const std::pair<const char*, const char*> posted[] = {
        {"txtCommunity", c.community}, {"txtOID", c.oid},   {"txtOID2", "8"},
        {"cboCombineOp", "1"},         {"txtDiv", c.divisor}, {"txtUnit", "bit/s"},
        {"txtCompVal", c.compareValue}, {"cboValueOp", "4"}, {"cboValueType", c.valueType},
    };
    for (const auto& [name, value] : posted) {
      if (std::string(name) != c.missing) form.AddValue(name, TString(value));
    }
    TString error;
    const bool ok = agent->ParsePropertiesPage(form, error, false) &&
                    agent->ParsePropertiesPage(form, error, true);
    const TString expected =
        c.error[0] == '#' ? Text(static_cast<uint32_t>(std::stoul(c.error + 1))) : TString(c.error);
    EXPECT_EQ(error, expected);
    EXPECT_EQ(ok, c.error[0] == '\0');
    EXPECT_EQ(agent->GetDSN(), c.storedCommunity);
    const TStatisticsParameter* value =
        agent->FindStatisticsParameter(TSNMPPlugin::kValueParameter);
    ASSERT_NE(value, nullptr);
    if (ok) {
      EXPECT_EQ(agent->GetOid(), c.oid);
      EXPECT_EQ(agent->GetOid2(), "8");
      EXPECT_EQ(agent->GetCombineOperation(), TSNMPPlugin::kMultiply);
      EXPECT_EQ(agent->GetDivisor(), c.divisor);
      EXPECT_EQ(agent->GetUnit(), "bit/s");
      EXPECT_EQ(value->GetUnit(), "bit/s");
      EXPECT_EQ(value->GetMarkerLine1(), c.limit);
    } else {
      EXPECT_EQ(agent->GetOid(), "");
      EXPECT_EQ(agent->GetDivisor(), "1");
    }
  }
}

}  // namespace
}  // namespace ov
