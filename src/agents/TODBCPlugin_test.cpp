// The ODBC agent's declaration, settings, copy and form; its tests against real drivers are
// in TODBCPluginPeer_test.cpp.
#include "agents/TODBCPlugin.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/TPropertyPageList.h"
#include "foundation/TDataFile.h"
#include "foundation/TPropertyRecord.h"
#include "testing/TAgentTestBase.h"
#include "testing/TestDataFile.h"

namespace ov {
namespace {

class TODBCPluginTest : public TAgentTestBase {
 protected:
  std::unique_ptr<TODBCPlugin> MakeAgent() {
    std::unique_ptr<TTavrixPlugin> made = Make("TODBCPlugin", 0);
    return std::unique_ptr<TODBCPlugin>(dynamic_cast<TODBCPlugin*>(made.release()));
  }
};

TEST_F(TODBCPluginTest, Declaration) {
  auto agent = MakeAgent();
  ASSERT_NE(agent, nullptr);
  EXPECT_EQ(agent->GetName(), "ODBC Agent");
  EXPECT_EQ(agent->GetTypeName(), "ODBC");
  EXPECT_EQ(agent->GetIcon(), "sym_odbc.gif");
  EXPECT_EQ(agent->GetTextIcon(), "txt_odbc.gif");
  EXPECT_EQ(agent->GetHelpPage(), "doc.xsi?docpage=269.htm");
  EXPECT_EQ(agent->GetDescription(), Text(TODBCPlugin::kDescriptionText));
  EXPECT_EQ(agent->GetPort(), 0u);
  EXPECT_EQ(agent->GetFlags(), TTavrixPlugin::kActive);
  const TStatisticsParameter* value = agent->FindStatisticsParameter(TODBCPlugin::kValueParameter);
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->GetName(), "SQL Query value");
  EXPECT_EQ(value->GetFlags() & TODBCPlugin::kValueParameterFlags,
            TODBCPlugin::kValueParameterFlags);
  EXPECT_EQ(agent->GetComparison().GetFlags(),
            TValueComparison::kOptional | TValueComparison::kFixedType);
}

TEST_F(TODBCPluginTest, SettingsRoundTripAndCopy) {
  auto agent = MakeAgent();
  ASSERT_NE(agent, nullptr);
  agent->SetDSN("Reports");
  agent->SetQuery("SELECT COUNT(*) FROM log");
  agent->SetFailIfNoRows(true);
  agent->GetComparison().SetCompareValue("10");
  agent->GetComparison().SetOperation(TValueComparison::kLess);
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
  EXPECT_NE(layout.find("ODBC_SQLQ:40,ODBC_FNR:8,VC_COMPVAL:16,VC_COMPOP:8,VC_VARIANCE:8,"
                        "VC_COMPMODE:8"),
            std::string::npos)
      << layout;
  auto loaded = MakeAgent();
  loaded->LoadCommonSettings(&file);
  EXPECT_EQ(loaded->GetDSN(), "Reports");
  EXPECT_EQ(loaded->GetQuery(), "SELECT COUNT(*) FROM log");
  EXPECT_TRUE(loaded->GetFailIfNoRows());
  EXPECT_EQ(loaded->GetComparison().GetCompareValue(), "10");
  EXPECT_EQ(loaded->GetComparison().GetOperation(), TValueComparison::kLess);

  auto copy = MakeAgent();
  copy->CopyFrom(*loaded);
  EXPECT_EQ(copy->GetDSN(), "Reports");
  EXPECT_EQ(copy->GetQuery(), "SELECT COUNT(*) FROM log");
  EXPECT_TRUE(copy->GetFailIfNoRows());
  EXPECT_EQ(copy->GetComparison().GetCompareValue(), "10");
  EXPECT_EQ(copy->GetComparison().GetOperation(), TValueComparison::kLess);
}

TEST_F(TODBCPluginTest, ThresholdIsTheCompareValue) {
  auto agent = MakeAgent();
  agent->GetComparison().SetCompareValue("12.5");
  agent->AttachStatistics(false);
  const TStatisticsParameter* value = agent->FindStatisticsParameter(TODBCPlugin::kValueParameter);
  ASSERT_NE(value, nullptr);
  EXPECT_NE(value->GetCollection(), nullptr);
  EXPECT_EQ(value->GetMarkerLine1(), 12.5);
}

TEST_F(TODBCPluginTest, FormPagesAndParsing) {
  auto agent = MakeAgent();
  agent->SetDSN("Reports");
  agent->SetQuery("SELECT 1");
  agent->SetFailIfNoRows(true);
  TPropertyPageList pages;
  agent->BuildPropertiesPage(&pages);
  ASSERT_EQ(pages.GetPageCount(), 2);
  EXPECT_EQ(pages.GetPage(0).GetTitle(), Text(TODBCPlugin::kPageTitleText));
  EXPECT_EQ(pages.GetPage(1).GetTitle(), "Comparison");
  const TPropertyGroup& group = pages.GetPage(0).GetGroup(0);
  ASSERT_EQ(group.GetDescriptorCount(), 3);
  EXPECT_EQ(group.GetDescriptor(0).GetFieldName(), "txtDSN");
  EXPECT_EQ(group.GetDescriptor(0).GetName(), Text(TODBCPlugin::kDataSourceLabelText));
  EXPECT_EQ(group.GetDescriptor(0).GetLabel(), Text(TODBCPlugin::kDataSourceHelpText));
  EXPECT_EQ(group.GetDescriptor(0).GetOption(0).GetValue(), "Reports");
  EXPECT_EQ(group.GetDescriptor(1).GetOption(0).GetValue(), "SELECT 1");
  EXPECT_EQ(group.GetDescriptor(2).GetFieldName(), "chkFailRows");
  EXPECT_EQ(group.GetDescriptor(2).GetOption(0).GetValue(), "1");
  EXPECT_EQ(pages.GetPage(1).GetGroup(0).FindField("cboValueType"), nullptr);

  static const struct {
    const char* dsn;  // null: not posted
    const char* query;
    bool failRows;
    bool ok;
    uint32_t errorText;
    const char* storedDsn;
    const char* storedQuery;
  } kCases[] = {
      {" Other ", " SELECT 2 ", false, true, 0, "Other", "SELECT 2"},
      {"Other", "", true, true, 0, "Other", ""},
      {"   ", "SELECT 2", false, false, TODBCPlugin::kEmptyDataSourceText, "Reports", "SELECT 1"},
      {nullptr, "SELECT 2", false, false, TODBCPlugin::kMissingFieldText, "Reports", "SELECT 1"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.dsn != nullptr ? c.dsn : "(none)");
    auto parsed = MakeAgent();
    parsed->SetDSN("Reports");
    parsed->SetQuery("SELECT 1");
    TPropertyRecord form;
    if (c.dsn != nullptr) form.AddValue("txtDSN", TString(c.dsn));
    form.AddValue("txtSQLQuery", TString(c.query));
    if (c.failRows) form.AddValue("chkFailRows", TString("on"));
    form.AddValue("txtCompVal", TString(""));
    form.AddValue("cboValueOp", TString("2"));
    TString error;
    const bool ok = parsed->ParsePropertiesPage(form, error, false) &&
                    parsed->ParsePropertiesPage(form, error, true);
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(error, c.errorText == 0 ? TString() : Text(c.errorText));
    EXPECT_EQ(parsed->GetDSN(), c.storedDsn);
    EXPECT_EQ(parsed->GetQuery(), c.storedQuery);
    EXPECT_EQ(parsed->GetFailIfNoRows(), c.ok && c.failRows);
    EXPECT_EQ(parsed->GetComparison().GetOperation(), c.ok ? 2 : TValueComparison::kNotEqual);
  }
}

}  // namespace
}  // namespace ov
