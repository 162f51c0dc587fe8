#include "agents/TODBCPlugin.h"

#include <algorithm>
#include <cinttypes>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/TPropertyPageList.h"
#include "foundation/DataFileEntries.h"
#include "foundation/TDataFile.h"
#include "foundation/TPropertyRecord.h"
#include "platform/OdbcConnection.h"

namespace ov {

namespace {

// Value types of the returned value (TValueComparison's); 0: a column that cannot be compared.
constexpr int kUnsupported = 0;

TPropertyDescriptor MakeField(const char* fieldName, const TString& label, const TString& help,
                              uint32_t type, const TString& value) {
  return TPropertyDescriptor::Field(fieldName, label, help, type, 100, 30, 0, value);
}

// The text of the value and its type, as the comparison takes them.
TString ValueText(const platform::OdbcValue& value, int* type) {
  using Kind = platform::OdbcValue::Kind;
  switch (value.kind) {
    case Kind::kBoolean:
    case Kind::kInteger:
      *type = TValueComparison::kInteger;
      return TString::Formatted("%" PRId64, value.integer);
    case Kind::kFloat:
      *type = TValueComparison::kFloatingPoint;
      return TString::Formatted("%f", value.real);
    case Kind::kString:
      *type = TValueComparison::kString;
      return TString(value.text);
    default:
      *type = kUnsupported;
      return TString();
  }
}

}  // namespace

TODBCPlugin::TODBCPlugin() : TTavrixPlugin(kActive) {
  SetName("ODBC Agent");
  SetPort(0);
  SetTypeName("ODBC");
  SetIcon("sym_odbc.gif");
  SetTextIcon("txt_odbc.gif");
  SetHelpPage("doc.xsi?docpage=269.htm");
  SetDescriptionText(kDescriptionText);
  AddStatisticsParameter(kValueParameter, kValueParameterFlags, 0);
  // The compare value may stay empty, and the column's type decides the value type.
  m_comparison.SetFlags(TValueComparison::kOptional | TValueComparison::kFixedType);
}

void TODBCPlugin::LoadSettings(TDataFile* file, const TString& key) {
  if (key == kQueryKey) {
    m_query = ReadTextValue(*file);
  } else if (key == kFailNoRowsKey) {
    m_failIfNoRows = ReadByteValue(*file);
  }
  m_comparison.LoadSettings(key, file);
}

void TODBCPlugin::SaveSettings(TDataFile* file) {
  WriteTextEntry(*file, kQueryKey, m_query);
  WriteByteEntry(*file, kFailNoRowsKey, m_failIfNoRows);
  m_comparison.SaveSettings(file);
}

void TODBCPlugin::CopyFrom(const TTavrixPlugin& other) {
  TTavrixPlugin::CopyFrom(other);
  if (const auto* odbc = dynamic_cast<const TODBCPlugin*>(&other)) {
    m_query = odbc->m_query;
    m_failIfNoRows = odbc->m_failIfNoRows;
    m_comparison.CopyFrom(odbc->m_comparison);
  }
}

void TODBCPlugin::AttachStatistics(bool spreadFirstTest) {
  TTavrixPlugin::AttachStatistics(spreadFirstTest);
  TStatisticsParameter* parameter = FindStatisticsParameter(kValueParameter);
  if (parameter == nullptr) return;
  parameter->SetCollection(GetStatisticsStore(kValueParameter));
  parameter->ApplyStorageFlag();
  const TString compareValue = m_comparison.GetCompareValue();
  if (!compareValue.IsEmpty()) parameter->SetMarkerLine1(std::atof(compareValue.CStr()));
}

void TODBCPlugin::BuildPropertiesPage(TPropertyPageList* pages) {
  if (pages == nullptr) return;
  TPropertyPage page;
  page.SetTitle(LanguageText(kPageTitleText));
  TPropertyGroup group;
  group.AddDescriptor(MakeField("txtDSN", LanguageText(kDataSourceLabelText),
                                LanguageText(kDataSourceHelpText), TPropertyDescriptor::kText,
                                TString::Formatted("%s", GetDSN().CStr())));
  group.AddDescriptor(MakeField("txtSQLQuery", "SQL query", "Optional SQL query to execute",
                                TPropertyDescriptor::kText,
                                TString::Formatted("%s", m_query.CStr())));
  group.AddDescriptor(MakeField("chkFailRows", "No rows fail", "Fail if no rows are returned",
                                TPropertyDescriptor::kCheckBox, m_failIfNoRows ? "1" : ""));
  page.AddGroup(group);
  pages->AddPage(page);
  m_comparison.BuildPropertiesPage(pages);
}

bool TODBCPlugin::ParsePropertiesPage(const TPropertyRecord& form, TString& error, bool store) {
  TString dsn;
  TString query;
  if (!form.GetValue("txtDSN", &dsn) || !form.GetValue("txtSQLQuery", &query)) {
    error = LanguageText(kMissingFieldText);
    return false;
  }
  dsn.Trim();
  if (dsn.IsEmpty()) {
    error = LanguageText(kEmptyDataSourceText);
    return false;
  }
  query.Trim();
  if (!m_comparison.ParsePropertiesPage(form, error, store, *this)) return false;
  if (store) {
    SetDSN(dsn);
    m_query = query;
    TString failRows;
    m_failIfNoRows = form.GetValue("chkFailRows", &failRows) ? 1 : 0;
  }
  return true;
}

void TODBCPlugin::StoreValue(float value, int valueType) {
  if (valueType == TValueComparison::kString && value != kNoValue) value = 1.0f;
  if (IStatisticsCollection* store = GetStatisticsStore(kValueParameter)) {
    store->StoreValue(NowSeconds(), value);
  }
}

bool TODBCPlugin::Fail(bool regular, const TString& text) {
  StoreValue(kNoValue, kUnsupported);
  if (regular) AddError(text);
  SetResultText(text);
  return false;
}

bool TODBCPlugin::Test(bool regular) {
  const TString dsn = GetDSN();
  const TString user = GetUserName();
  const TString password = GetPassword();
  // A name that is not a data source name would add attributes (DRIVER=, FILEDSN=) to the
  // connect string: no driver is loaded for it.
  if (!platform::IsSafeOdbcLogon(dsn.View(), user.View(), password.View())) {
    return Fail(regular, LanguageText(kNoConnectionText));
  }
  std::unique_ptr<platform::OdbcConnection> connection = platform::OdbcConnection::Create();
  const auto loginTimeout = std::chrono::seconds(std::max<int64_t>(
      1, std::chrono::ceil<std::chrono::seconds>(GetConnectTimeout()).count()));
  const auto databaseFailure = [&](const platform::OdbcError& e) {
    connection->Close();
    return Fail(regular, TString::Formatted("%s (%d)",
                                            platform::OdbcErrorLine(e, password.View()).c_str(),
                                            e.ReturnCode()));
  };
  if (platform::OdbcError e = connection->Open(
          platform::MakeOdbcConnectString(dsn.View(), user.View(), password.View()),
          loginTimeout)) {
    return databaseFailure(e);
  }
  if (m_query.IsEmpty()) {
    connection->Close();
    SetResultText(LanguageText(kNoValueText));
    return true;
  }
  platform::OdbcValue value;
  if (platform::OdbcError e = connection->QueryFirstValue(m_query.Str(), kQueryTimeout, &value)) {
    return databaseFailure(e);
  }
  connection->Close();
  if (value.kind == platform::OdbcValue::Kind::kNone) {
    if (m_failIfNoRows != 0) return Fail(regular, "No rows returned");
    SetResultText(LanguageText(kNoValueText));
    return true;
  }
  int valueType = kUnsupported;
  const TString text = ValueText(value, &valueType);
  const bool compared = !m_comparison.GetCompareValue().IsEmpty();
  if (compared && valueType == kUnsupported) return Fail(regular, "Unsupported return value");
  const bool passes = !compared || m_comparison.Compare(text, valueType);
  // An unsupported column stores 0.0 as an integer.
  StoreValue(static_cast<float>(std::atof(text.CStr())),
             valueType == kUnsupported ? TValueComparison::kInteger : valueType);
  if (!passes) {
    const TString message = m_comparison.GetMessage();
    if (regular) AddError(message);
    SetResultText(message);
    return false;
  }
  SetResultText(TString::Formatted("Returned value: %s\n", text.CStr()));
  return true;
}

}  // namespace ov
