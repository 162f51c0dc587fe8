#include "agents/TSSH2ScriptPlugin.h"

#include <cstdlib>
#include <exception>
#include <string>

#include "agents/AgentSshClient.h"
#include "clients/ssh/TSshClient.h"
#include "core/IStatisticsCollection.h"
#include "core/TPropertyPageList.h"
#include "foundation/DataFileEntries.h"
#include "foundation/TDataFile.h"
#include "foundation/TPropertyRecord.h"

namespace ov {

TSSH2ScriptPlugin::TSSH2ScriptPlugin() : TTavrixPlugin(kActive | kNoLogonFields) {
  SetName("SSH2 Script");
  SetTypeName("SSH2 Script");
  SetPort(22);
  SetIcon("sym_ssh.gif");
  SetTextIcon("txt_ssh2script.gif");
  SetHelpPage("doc.xsi?docpage=279.htm");
  SetDescriptionText(kDescriptionText);
  // The value means something only beside the status.
  AddStatisticsParameter(kValueParameter, TStatisticsParameter::kNeedsStatus, 0);
  // Without a compare value every run that gave output passes.
  m_comparison.SetFlags(TValueComparison::kOptional);
}

void TSSH2ScriptPlugin::LoadSettings(TDataFile* file, const TString& key) {
  if (key == kOldOperationKey) {
    m_comparison.SetOperation(static_cast<uint16_t>(ReadLongValue(*file) & 0xFFFF));
  } else if (key == kOldCompareValueKey) {
    m_comparison.SetCompareValue(ReadTextValue(*file));
  } else if (key == kUnitKey) {
    m_unit = ReadTextValue(*file);
  } else if (!m_comparison.LoadSettings(key, file)) {
    LoadTelnetOption(file, key);
  }
}

void TSSH2ScriptPlugin::SaveSettings(TDataFile* file) {
  WriteTextEntry(*file, kUnitKey, m_unit);
  SaveTelnetOption(file);
  m_comparison.SaveSettings(file);
}

void TSSH2ScriptPlugin::CopyFrom(const TTavrixPlugin& other) {
  TTavrixPlugin::CopyFrom(other);
  if (const auto* script = dynamic_cast<const TSSH2ScriptPlugin*>(&other)) {
    m_comparison.CopyFrom(script->m_comparison);
    m_unit = script->m_unit;
  }
}

uint32_t TSSH2ScriptPlugin::GetSize() const {
  return TTavrixPlugin::GetSize() +
         static_cast<uint32_t>(m_comparison.GetCompareValue().GetLength());
}

void TSSH2ScriptPlugin::ApplyLimitLine() {
  TStatisticsParameter* parameter = FindStatisticsParameter(kValueParameter);
  if (parameter == nullptr) return;
  parameter->SetUnit(m_unit);
  parameter->SetMarkerLine1(m_comparison.GetValueType() == TValueComparison::kString
                                ? TStatisticsParameter::kNoValue
                                : std::atof(m_comparison.GetCompareValue().CStr()));
}

void TSSH2ScriptPlugin::AttachStatistics(bool spreadFirstTest) {
  TTavrixPlugin::AttachStatistics(spreadFirstTest);
  TStatisticsParameter* parameter = FindStatisticsParameter(kValueParameter);
  if (parameter == nullptr) return;
  parameter->SetCollection(GetStatisticsStore(kValueParameter));
  parameter->ApplyStorageFlag();
  parameter->SetUnit(m_unit);
  parameter->SetMarkerLine1(std::atof(m_comparison.GetCompareValue().CStr()));
}

void TSSH2ScriptPlugin::BuildPropertiesPage(TPropertyPageList* pages) {
  if (pages == nullptr) return;
  TPropertyPage page;
  page.SetTitle(LanguageText(kPageTitleText));
  TPropertyGroup group;
  AddLogonFields(group, false);
  // A text area: 40 columns (the visible width) of 5 rows.
  group.AddDescriptor(TPropertyDescriptor::Field(
      "txtCommand", LanguageText(kCommandLabelText), LanguageText(kCommandHelpText),
      TPropertyDescriptor::kMultiLineText, 5, 40, 0, GetDSN()));
  group.AddDescriptor(TPropertyDescriptor::Field("txtUnit", LanguageText(kUnitLabelText),
                                                 LanguageText(kUnitHelpText),
                                                 TPropertyDescriptor::kText, 100, 30, 0, m_unit));
  AddPortField(group, "SSH2 port", nullptr);
  AddTelnetField(group);
  page.AddGroup(group);
  pages->AddPage(page);
  m_comparison.BuildPropertiesPage(pages);
}

bool TSSH2ScriptPlugin::ParsePropertiesPage(const TPropertyRecord& form, TString& error,
                                            bool store) {
  TString command;
  TString unit;
  if (!form.GetValue("txtCommand", &command) || !form.GetValue("txtUnit", &unit)) {
    error = LanguageText(kMissingFieldText);
    return false;
  }
  if (!ParseHostLogonFields(form, error, store)) return false;
  if (!ParsePortField(form, error, store)) return false;
  if (command.IsEmpty()) {
    error = LanguageText(kEmptyCommandText);
    return false;
  }
  if (!ParseTelnetField(form, error, store)) return false;
  if (!m_comparison.ParsePropertiesPage(form, error, store, *this)) return false;
  if (store) {
    SetDSN(command);
    m_unit = unit;
    ApplyLimitLine();
  }
  return true;
}

void TSSH2ScriptPlugin::StoreValue(float value) {
  if (m_comparison.GetValueType() == TValueComparison::kString &&
      value != TStatisticsParameter::kNoValue) {
    value = 1.0f;
  }
  if (IStatisticsCollection* store = GetStatisticsStore(kValueParameter)) {
    store->StoreValue(NowSeconds(), value);
  }
}

TString TSSH2ScriptPlugin::FirstLine(const TString& output) {
  TString text = output;
  text.Trim();
  // Unix output ends its lines with LF alone: the first line ends at either.
  const size_t end = text.View().find_first_of("\r\n");
  return end == std::string_view::npos ? text : TString(text.View().substr(0, end));
}

bool TSSH2ScriptPlugin::RunCommand(TString& output, TString& error) {
  if (GetTelnetOption()) {
    const int code = TelnetLogin(GetDSN(), output);
    TString text;
    if (GetTelnetErrorText(code, text)) {
      error = TString::Formatted(LanguageText(kFailedFormat).CStr(), text.CStr());
      return false;
    }
    return true;
  }
  TSshClient client(kAgentSshClientName);
  PrepareAgentSshClient(client, *this);
  if (!client.Execute(std::string(GetHostAddress().View()), GetPort(),
                      std::string(GetUserName().View()), std::string(GetPassword().View()),
                      std::string(GetDSN().View()))) {
    error = TString::Formatted(LanguageText(kFailedFormat).CStr(), client.m_sError.c_str());
    return false;
  }
  output = TString(client.m_sStdout);
  return true;
}

bool TSSH2ScriptPlugin::FailRun(bool regular, const TString& message) {
  if (regular) AddError(message);
  StoreValue(TStatisticsParameter::kNoValue);
  SetResultText(LanguageText(kFailedText));
  return false;
}

bool TSSH2ScriptPlugin::Test(bool regular) {
  if (GetUserName().IsEmpty() || GetPassword().IsEmpty()) {
    // Nothing is sent without both.
    const TString message = LanguageText(kNoLogonText);
    if (regular) AddError(message);
    SetResultText(message);
    return false;
  }
  if (GetOwner() == nullptr) return FailRun(regular, LanguageText(kFailedText));
  try {
    TString output;
    TString error;
    if (!RunCommand(output, error)) return FailRun(regular, error);
    const TString result = FirstLine(output);
    const double value = std::atof(result.CStr());
    StoreValue(static_cast<float>(value));
    SetResultText(TString::Formatted(LanguageText(kValueFormat).CStr(),
                                     TValueComparison::NumberWithUnit(value, m_unit).CStr()));
    if (!m_comparison.Compare(result)) {
      // A value out of bounds is recorded whatever kind of test found it.
      AddError(m_comparison.GetMessage());
      return false;
    }
    return true;
  } catch (const std::exception&) {
    return FailRun(regular,
                   TString::Formatted(LanguageText(kFailedFormat).CStr(), "Protocol error"));
  }
}

}  // namespace ov
