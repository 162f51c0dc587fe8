#include "agents/THostResourcePlugin.h"

#include <memory>
#include <string>

#include "agents/AgentSshClient.h"
#include "agents/WindowsHostLogon.h"
#include "clients/ssh/TSshClient.h"
#include "core/ITelnetSession.h"
#include "core/IAgentOwner.h"
#include "core/IPerfDataReader.h"
#include "clients/perf/PerfQueries.h"
#include "core/IStatisticsCollection.h"
#include "core/TPropertyGroup.h"
#include "core/TPropertyPageList.h"
#include "platform/PerfSource.h"

namespace ov {

namespace {

// Flag bits of the own parameter: its value is only meaningful with the status beside it.
constexpr uint32_t kOwnParameterFlags = TStatisticsParameter::kNeedsStatus;
// Where a field of a host list's line ends.
constexpr const char* kListDelimiters = " \t\n";

}  // namespace

THostResourcePlugin::THostResourcePlugin(const char* displayName, uint32_t descriptionText,
                                         uint8_t parameterId)
    : TTavrixPlugin(kHostAgentFlags), m_parameterId(parameterId) {
  SetName(displayName);
  SetDescriptionText(descriptionText);
  if (parameterId != 0) AddStatisticsParameter(parameterId, kOwnParameterFlags, 0);
}

void THostResourcePlugin::AttachStatistics(bool spreadFirstTest) {
  TTavrixPlugin::AttachStatistics(spreadFirstTest);
  if (m_parameterId == 0) return;
  TStatisticsParameter* parameter = FindStatisticsParameter(m_parameterId);
  if (parameter == nullptr || parameter->GetSubId() != 0) return;
  parameter->SetCollection(GetStatisticsStore(m_parameterId));
  parameter->ApplyStorageFlag();
  parameter->SetMarkerLine1(GetStatisticsThreshold());
}

void THostResourcePlugin::ApplyStatisticsThreshold() {
  if (m_parameterId == 0) return;
  if (TStatisticsParameter* parameter = FindStatisticsParameter(m_parameterId)) {
    parameter->SetMarkerLine1(GetStatisticsThreshold());
  }
}

void THostResourcePlugin::StoreStatisticsValue(float value) {
  if (m_parameterId == 0) return;
  if (IStatisticsCollection* store = GetStatisticsStore(m_parameterId)) {
    store->StoreValue(NowSeconds(), value);
  }
}

bool THostResourcePlugin::IsDecimalText(std::string_view text) {
  for (const char c : text) {
    if ((c < '0' || c > '9') && c != '.') return false;
  }
  return true;
}

const platform::Clock& THostResourcePlugin::GetQueryClock() const {
  return GetContext() != nullptr ? GetContext()->GetClock() : platform::Clock::Real();
}

TRefPtr<TPerfHost> THostResourcePlugin::RunWindowsStep(bool regular, const TWindowsTexts& texts,
                                                       const TQuery& query) {
  IAgentContext* context = GetContext();
  IPerfDataReader* reader = context != nullptr ? context->GetPerfDataReader() : nullptr;
  const TString host = GetOwner() != nullptr ? GetHostAddress() : TString();
  // Any other answer of the connection lets the test go on: the data may still be readable
  // under the program's own account.
  if (HostRefusesLogon(*this)) {
    FailBadLogon(*this, texts.logonFormat);
    StoreStatisticsValue(TStatisticsParameter::kNoValue);
    return nullptr;
  }
  TRefPtr<TPerfHost> record = reader != nullptr ? reader->GetHost(host) : nullptr;
  const char* failure = nullptr;
  if (record == nullptr) {
    failure = platform::kRemotePerfDataNotSupported;
  } else if (!query(*record, host)) {
    failure = texts.queryFailure;
  }
  if (failure == nullptr) return record;
  StoreStatisticsValue(TStatisticsParameter::kNoValue);
  const TString message = TString::Formatted(LanguageText(texts.failureFormat).CStr(), failure);
  if (regular) AddError(message);
  SetResultText(texts.bareResultText ? failure : message.CStr());
  return nullptr;
}

bool THostResourcePlugin::TestWindowsHost(bool) { return false; }

bool THostResourcePlugin::TestUnixHost(bool) { return false; }

bool THostResourcePlugin::ParseUnixOutput(const TString&, bool) { return false; }

bool THostResourcePlugin::TestByHostType(bool regular, bool noVariantResult) {
  IAgentOwner* owner = GetOwner();
  if (owner == nullptr) return false;
  switch (owner->GetHostType()) {
    case kWindowsHost: return TestWindowsHost(regular);
    case kUnixHost: return TestUnixHost(regular);
    case kUnknownHost: break;
    default: return false;
  }
  // Only whether a variant can read the value counts here: a reading beyond the limit must
  // not make the Windows variant pass over for the Unix one.
  if (TestWindowsHost(false)) {
    owner->SetHostTypeIfUnset(kWindowsHost);
    return true;
  }
  if (TestUnixHost(false)) {
    owner->SetHostTypeIfUnset(kUnixHost);
    return true;
  }
  const TString message = LanguageText(kNoVariantText);
  if (regular) AddError(message);
  if (noVariantResult) SetResultText(message.CStr());
  return false;
}

bool THostResourcePlugin::RunUnixStep(bool regular, const TUnixStep& step) {
  IAgentOwner* owner = GetOwner();
  const TString command(step.command);
  TString output;
  TString error;
  uint32_t format = step.sshFormat;
  bool ran = false;
  if (owner == nullptr) {
    error = "No host";
  } else if (GetTelnetOption()) {
    format = step.telnetFormat;
    const int code = TelnetLogin(command, output);
    ran = !GetTelnetErrorText(code, error);
  } else {
    TSshClient client(kAgentSshClientName);
    PrepareAgentSshClient(client, *this);
    ran = client.Execute(std::string(GetHostAddress().View()), GetPort(),
                         std::string(GetUserName().View()), std::string(GetPassword().View()),
                         step.command);
    output = TString(client.m_sStdout);
    error = TString(client.m_sError);
  }
  if (ran) {
    owner->SetHostTypeIfUnset(kUnixHost);
    return ParseUnixOutput(output, regular);
  }
  StoreStatisticsValue(TStatisticsParameter::kNoValue);
  const TString message = TString::Formatted(LanguageText(format).CStr(), error.CStr());
  if (regular) AddError(message);
  SetResultText(step.bareResultText ? error.CStr() : message.CStr());
  return false;
}

bool THostResourcePlugin::FailReading(bool regular, const TString& message) {
  StoreStatisticsValue(TStatisticsParameter::kNoValue);
  if (regular) AddError(message);
  SetResultText(message.CStr());
  return false;
}

void THostResourcePlugin::AppendMemoryReport(TString& entry, TPerfHost& host,
                                             const TString& hostName) {
  TPtrArray<TString> lines;
  if (!PerfGetProcessMemoryReport(lines, &host, hostName)) {
    entry += "\r\n";
    entry += LanguageText(kMemoryReportFailedText);
    return;
  }
  entry += "\r\n";
  entry += LanguageText(kMemoryReportHeading);
  entry += "\r\n";
  for (const TString& line : lines) entry += line;
  entry += "\r\n";
}

void THostResourcePlugin::AddUnixLogonFields(TPropertyGroup& group, bool blankFields) {
  TPropertyGroup logon;
  AddLogonFields(logon, blankFields);
  for (int i = 0; i < logon.GetDescriptorCount(); ++i) {
    TPropertyDescriptor& field = group.AddDescriptor(logon.GetDescriptor(i));
    field.SetLabel(field.GetFieldName() == "txtUser" ? "The user name on the host"
                                                     : "The password on the host");
  }
}

TPropertyDescriptor THostResourcePlugin::PickedNameField(const char* fieldName,
                                                         const TString& name,
                                                         const TString& label, uint32_t width,
                                                         uint32_t size, const TString& value,
                                                         const char* selector) {
  TPropertyDescriptor field = TPropertyDescriptor::Field(
      fieldName, name, label, TPropertyDescriptor::kText, width, size, 0,
      TString::Formatted("%s", value.CStr()));
  field.SetSelector(selector);
  field.SetEnumerate(1);
  return field;
}

bool THostResourcePlugin::CheckOneVariantName(const TString& windowsName,
                                              const TString& unixName, uint32_t noNameText,
                                              uint32_t bothNamesText, TString& error) {
  if (windowsName.IsEmpty() && unixName.IsEmpty()) {
    error = LanguageText(noNameText);
    return false;
  }
  if (!windowsName.IsEmpty() && !unixName.IsEmpty()) {
    error = LanguageText(bothNamesText);
    return false;
  }
  return true;
}

void THostResourcePlugin::AddWindowsVariantPage(TPropertyPageList& pages, uint32_t title,
                                                TPropertyGroup fields, bool blankLogon) {
  // The credentials show on the page of the variant they belong to.
  AddWindowsLogonFields(fields, blankLogon);
  TPropertyPage page;
  page.SetTitle(LanguageText(title));
  page.AddGroup(fields);
  pages.AddPage(page);
}

void THostResourcePlugin::AddUnixVariantPage(TPropertyPageList& pages, uint32_t title,
                                             TPropertyGroup fields, TUnixLogon logon) {
  if (logon != TUnixLogon::kElsewhere) AddUnixLogonFields(fields, logon == TUnixLogon::kBlank);
  AddPortField(fields, "SSH2 port", nullptr);
  AddTelnetField(fields);
  TPropertyPage page;
  page.SetTitle(LanguageText(title));
  page.AddGroup(fields);
  pages.AddPage(page);
}

bool THostResourcePlugin::ParseVariantFields(const TPropertyRecord& form, bool windows,
                                             TString& error, bool store) {
  if (windows) return ParseWindowsLogonFields(form, error, store);
  return ParsePortField(form, error, store) && ParseHostLogonFields(form, error, store) &&
         ParseTelnetField(form, error, store);
}

void THostResourcePlugin::SetOwnerHostTypeIfUnset(bool windows) {
  if (IAgentOwner* owner = GetOwner()) {
    owner->SetHostTypeIfUnset(windows ? kWindowsHost : kUnixHost);
  }
}

void THostResourcePlugin::TakeOutputLines(TString output, TPtrArray<TString>& lines) {
  output.TakeLine();
  for (TString line = output.TakeLine(); !line.IsEmpty(); line = output.TakeLine()) {
    lines.Add(line);
  }
}

bool THostResourcePlugin::RunListCommand(IAgentContext& context, const TString& host,
                                         uint32_t port, const TString& userName,
                                         const TString& password, const char* command,
                                         bool telnet, TString& output) {
  output = TString();
  if (telnet) {
    std::unique_ptr<ITelnetSession> session = context.CreateTelnetSession();
    if (!session) return false;
    if (session->Execute(host, port, TString(command), userName, password) !=
        ITelnetSession::kOk) {
      return false;
    }
    output = session->GetOutput();
    return true;
  }
  TSshClient client(kAgentSshClientName);
  PrepareAgentSshClient(client, &context);
  if (!client.Execute(std::string(host.View()), port, std::string(userName.View()),
                      std::string(password.View()), command)) {
    return false;
  }
  output = TString(client.m_sStdout);
  return true;
}

void THostResourcePlugin::TakeListLines(const TString& output,
                                        TPtrArray<TPtrArray<TString>>& lines) {
  TPtrArray<TString> texts;
  TakeOutputLines(output, texts);
  for (const TString& text : texts) {
    TPtrArray<TString> fields;
    text.MakeTokenList(&fields, kListDelimiters);
    lines.Add(fields);
  }
}

void THostResourcePlugin::SplitFields(const TString& text, TPtrArray<TString>& fields) {
  text.MakeTokenList(&fields, kFieldDelimiters);
}

}  // namespace ov
