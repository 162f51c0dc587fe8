#include "agents/TMailQOSPlugin.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <exception>

#include "agents/TMailQOSClient.h"
#include "core/TInitSettings.h"
#include "core/TPropertyPageList.h"
#include "foundation/DataFileEntries.h"
#include "foundation/LineBreaks.h"
#include "foundation/TDataFile.h"
#include "foundation/TFile.h"
#include "foundation/TPropertyRecord.h"

namespace ov {

namespace {

constexpr std::chrono::milliseconds kWaitStep{100};

TPropertyDescriptor MakeField(const char* fieldName, const TString& name, const TString& label,
                              uint32_t type, uint32_t width, uint32_t size, const TString& value) {
  return TPropertyDescriptor::Field(fieldName, name, label, type, width, size, 0, value);
}

// A posted number of digits only; saturated to the u32 range.
uint32_t DecimalValue(const TString& text) {
  uint64_t value = 0;
  const std::string_view digits = text.View();
  const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (result.ec == std::errc::result_out_of_range) return UINT32_MAX;
  return static_cast<uint32_t>(std::min<uint64_t>(value, UINT32_MAX));
}

TString Trimmed(TString text) {
  text.Trim();
  return text;
}

}  // namespace

TMailQOSPlugin::TMailQOSPlugin() : TTavrixPlugin(kActive | kNoLogonFields) {
  SetName("Mail QOS Agent");
  SetTypeName("Mail QOS");
  SetPort(kPop3Port);
  SetTestInterval(kTestInterval);
  SetIcon("sym_pop3.gif");
  SetTextIcon("txt_mailqos.gif");
  SetHelpPage("doc.xsi?docpage=489.htm");
  SetDescriptionText(kDescriptionText);
  AddStatisticsParameter(kDeliveryParameter, kParameterFlags, 0);
  AddStatisticsParameter(kSendParameter, kParameterFlags, 0);
  AddStatisticsParameter(kLoginParameter, kParameterFlags, 0);
}

void TMailQOSPlugin::ApplyContextDefaults() {
  TTavrixPlugin::ApplyContextDefaults();
  SetTestInterval(kTestInterval);
}

void TMailQOSPlugin::LoadSettings(TDataFile* file, const TString& key) {
  if (key == kMailTimeoutKey) {
    m_mailTimeout = ReadLongValue(*file);
  } else if (key == kSmtpServerKey) {
    m_smtpServer = ReadTextValue(*file);
  } else if (key == kSmtpPortKey) {
    m_smtpPort = ReadLongValue(*file);
  } else if (key == kMailAddressKey) {
    m_mailAddress = ReadTextValue(*file);
  } else if (key == kEicarFlagKey) {
    m_eicar = ReadByteValue(*file) != 0;
  }
}

void TMailQOSPlugin::SaveSettings(TDataFile* file) {
  WriteLongEntry(*file, kMailTimeoutKey, m_mailTimeout);
  WriteTextEntry(*file, kSmtpServerKey, m_smtpServer);
  WriteLongEntry(*file, kSmtpPortKey, m_smtpPort);
  WriteTextEntry(*file, kMailAddressKey, m_mailAddress);
  WriteByteEntry(*file, kEicarFlagKey, m_eicar ? 1 : 0);
}

void TMailQOSPlugin::CopyOwnValues(const TMailQOSPlugin& other) {
  m_mailTimeout = other.m_mailTimeout;
  m_smtpPort = other.m_smtpPort;
  m_smtpServer = other.m_smtpServer;
  m_mailAddress = other.m_mailAddress;
  m_eicar = other.m_eicar;
}

void TMailQOSPlugin::CopyFrom(const TTavrixPlugin& other) {
  TTavrixPlugin::CopyFrom(other);
  if (const auto* mail = dynamic_cast<const TMailQOSPlugin*>(&other)) CopyOwnValues(*mail);
}

void TMailQOSPlugin::CopyStatisticsFrom(const TTavrixPlugin& other) {
  TTavrixPlugin::CopyStatisticsFrom(other);
  if (const auto* mail = dynamic_cast<const TMailQOSPlugin*>(&other)) CopyOwnValues(*mail);
}

void TMailQOSPlugin::AttachStatistics(bool spreadFirstTest) {
  TTavrixPlugin::AttachStatistics(spreadFirstTest);
  for (const uint8_t id : {kDeliveryParameter, kSendParameter, kLoginParameter}) {
    if (TStatisticsParameter* parameter = FindStatisticsParameter(id)) {
      parameter->SetCollection(GetStatisticsStore(id));
      parameter->ApplyStorageFlag();
      parameter->SetMarkerLine1(static_cast<double>(m_mailTimeout));
    }
  }
}

bool TMailQOSPlugin::LoadEicarFile(std::vector<uint8_t>& bytes, bool checkOnly) const {
  IAgentContext* context = GetContext();
  const TString path = context != nullptr ? context->MakeRootPath(kEicarFile) : TString(kEicarFile);
  const TFileKey key = context != nullptr ? context->GetInitSettings().GetFileKey() : TFileKey();
  try {
    TFile file(key);
    file.Open(path, "rb");
    if (checkOnly) {
      file.Close();
      return true;
    }
    const int64_t length = file.GetLength();
    if (length < 0 || length >= static_cast<int64_t>(kEicarBufferSize)) {
      file.Close();
      return false;
    }
    bytes.assign(static_cast<size_t>(length), 0);
    if (length > 0) file.Read(bytes.data(), static_cast<uint32_t>(length));
    file.Close();
  } catch (const std::exception&) {
    return false;
  }
  // The cipher works in 8-byte blocks: the padding of the last one is no part of the file.
  while (!bytes.empty() && bytes.back() == 0) bytes.pop_back();
  return true;
}

void TMailQOSPlugin::StoreValue(uint8_t parameter, uint32_t time, float value) {
  if (IStatisticsCollection* store = GetStatisticsStore(parameter)) store->StoreValue(time, value);
}

bool TMailQOSPlugin::Fail(bool regular, const TString& text) {
  if (regular) AddError(text);
  SetResultText(text.CStr());
  const uint32_t now = NowSeconds();
  for (const uint8_t id : {kDeliveryParameter, kSendParameter, kLoginParameter}) {
    StoreValue(id, now, kNoValue);
  }
  return false;
}

bool TMailQOSPlugin::Test(bool regular) {
  TMailQOSClient client(GetClock());
  client.SetConnectTimeout(GetConnectTimeout());
  client.ComposeTestMail();
  client.SetAccount(m_mailAddress, GetUserName(), GetPassword());
  client.SetPop3Server(GetOwner() != nullptr ? GetHostAddress() : TString(), GetPort());
  client.SetSmtpServer(m_smtpServer, m_smtpPort);
  if (m_eicar) {
    std::vector<uint8_t> bytes;
    if (!LoadEicarFile(bytes, false)) return Fail(regular, kEicarLoadFailedText);
    client.AttachEicar(bytes.data(), bytes.size());
  }
  if (!client.SendTestMail()) return Fail(regular, client.GetErrorText());

  IAgentContext* context = GetContext();
  const auto deadline = GetClock().SteadyNow() + std::chrono::seconds(m_mailTimeout);
  bool running = context == nullptr || context->IsRunning();
  while (running && GetClock().SteadyNow() < deadline) {
    GetClock().Sleep(kWaitStep);
    running = context == nullptr || context->IsRunning();
  }
  // A shutdown ends the test without a text of its own.
  if (!running) return Fail(regular, TString());
  if (!client.FetchTestMail()) return Fail(regular, client.GetErrorText());

  const uint32_t now = NowSeconds();
  StoreValue(kDeliveryParameter, now, static_cast<float>(client.GetDeliveryTime()));
  StoreValue(kSendParameter, now, client.GetSendDuration());
  StoreValue(kLoginParameter, now, client.GetLoginTime());
  SetResultText(
      TString::Formatted(LanguageText(kPassedText).CStr(), static_cast<int>(client.GetDeliveryTime()))
          .CStr());
  return true;
}

void TMailQOSPlugin::BuildPropertiesPage(TPropertyPageList* pages) {
  if (pages == nullptr) return;
  TPropertyPage page;
  page.SetTitle(LanguageText(kPageTitleText));
  TPropertyGroup group;
  group.AddDescriptor(MakeField("txtMailTimeout", LanguageText(kTimeoutLabelText),
                                LanguageText(kTimeoutHelpText), TPropertyDescriptor::kText, 100,
                                30, TString::Formatted("%u", m_mailTimeout)));
  group.AddDescriptor(MakeField("txtPortNumberSMTP", LanguageText(kSmtpPortLabelText),
                                LanguageText(kSmtpPortHelpText), TPropertyDescriptor::kText, 100,
                                10, TString::Formatted("%u", m_smtpPort)));
  group.AddDescriptor(MakeField("txtSMTPAddress", LanguageText(kSmtpServerLabelText),
                                LanguageText(kSmtpServerHelpText), TPropertyDescriptor::kText, 100,
                                30, m_smtpServer));
  // Plain text like every value: the page escapes it when it shows it.
  group.AddDescriptor(MakeField("txtPop3Server", LanguageText(kPop3ServerLabelText),
                                LanguageText(kPop3ServerHelpText),
                                TPropertyDescriptor::kMultiLineText2, 100, 30,
                                GetOwner() != nullptr ? GetHostAddress() : TString(kNoOwnerText)));
  AddPortField(group, LanguageText(kPop3PortLabelText).CStr(),
               LanguageText(kPop3PortHelpText).CStr());
  group.AddDescriptor(MakeField("txtMailAddress", LanguageText(kAddressLabelText),
                                LanguageText(kAddressHelpText), TPropertyDescriptor::kText, 100,
                                30, m_mailAddress));
  AddLogonFields(group, false);
  std::vector<uint8_t> unused;
  if (LoadEicarFile(unused, true)) {
    group.AddDescriptor(MakeField("chkEicar", LanguageText(kEicarLabelText),
                                  LanguageText(kEicarHelpText), TPropertyDescriptor::kCheckBox,
                                  150, 0, m_eicar ? "1" : ""));
  } else {
    m_eicar = false;
  }
  page.AddGroup(group);
  pages->AddPage(page);
}

bool TMailQOSPlugin::ParsePropertiesPage(const TPropertyRecord& form, TString& error,
                                         bool store) {
  TString timeout;
  TString smtpPort;
  TString smtpServer;
  TString address;
  if (!form.GetValue("txtMailTimeout", &timeout)) {
    error = LanguageText(kMissingFieldText);
    return false;
  }
  if (timeout.IsEmpty()) {
    error = LanguageText(kTimeoutEmptyText);
    return false;
  }
  if (!timeout.IsNumeric()) {
    error = LanguageText(kTimeoutDigitsText);
    return false;
  }
  if (!form.GetValue("txtPortNumberSMTP", &smtpPort)) {
    error = LanguageText(kMissingFieldText);
    return false;
  }
  if (smtpPort.IsEmpty()) {
    error = LanguageText(kSmtpPortEmptyText);
    return false;
  }
  if (!smtpPort.IsNumeric()) {
    error = LanguageText(kSmtpPortDigitsText);
    return false;
  }
  if (!form.GetValue("txtSMTPAddress", &smtpServer)) {
    error = LanguageText(kMissingFieldText);
    return false;
  }
  TString eicar;
  const bool eicarChecked = form.GetValue("chkEicar", &eicar);
  if (smtpServer.IsEmpty()) {
    error = LanguageText(kSmtpServerEmptyText);
    return false;
  }
  if (!form.GetValue("txtMailAddress", &address)) {
    error = LanguageText(kMissingFieldText);
    return false;
  }
  if (address.IsEmpty()) {
    error = LanguageText(kAddressEmptyText);
    return false;
  }
  // The address goes out on SMTP command and header lines.
  if (HasLineBreakOrNul(address.View())) {
    error = kAddressControlText;
    return false;
  }
  if (!ParsePortField(form, error, store)) return false;

  // The logon is optional here: a pair the common rule refuses leaves the stored one as it
  // was, and so does a blank pair. A line break or NUL is refused all the same, since the
  // values go out on POP3 command lines.
  TString user;
  TString password;
  const bool posted = form.GetValue("txtUser", &user) && form.GetValue("txtPass", &password);
  if (posted && (HasLineBreakOrNul(user.View()) || HasLineBreakOrNul(password.View()))) {
    return ParseServiceLogonFields(form, error, false);
  }
  TString logonError;
  const bool logonAccepted = posted && !(Trimmed(user).IsEmpty() && Trimmed(password).IsEmpty()) &&
                             ParseServiceLogonFields(form, logonError, false);
  if (!store) return true;
  if (logonAccepted) ParseServiceLogonFields(form, logonError, true);
  m_eicar = eicarChecked;
  m_mailTimeout = DecimalValue(timeout);
  m_smtpPort = DecimalValue(smtpPort);
  m_smtpServer = smtpServer;
  m_mailAddress = address;
  return true;
}

}  // namespace ov
