#include "agents/TFilePlugin.h"

#include "agents/AgentSshClient.h"
#include "agents/FileListing.h"
#include "clients/ssh/TSshClient.h"
#include "core/IAgentOwner.h"
#include "core/TPropertyPageList.h"
#include "foundation/DataFileEntries.h"
#include "foundation/TDataFile.h"
#include "foundation/TException.h"
#include "foundation/TFile.h"
#include "foundation/TPropertyRecord.h"

namespace ov {

namespace {

// The check boxes of the form and their bits.
struct TCheckBox {
  const char* field;
  uint32_t labelText;
  uint32_t helpText;
  uint32_t bit;
};
constexpr TCheckBox kCheckBoxes[] = {
    {"chkDate", 193, 190, TFilePlugin::kTimeChanged},
    {"chkLarger", 194, 191, TFilePlugin::kLarger},
    {"chkSmaller", 195, 192, TFilePlugin::kSmaller},
    {"chgChanged", 557, 558, TFilePlugin::kUnchanged},
};

bool IsTicked(const TPropertyRecord& form, const char* field) {
  TString value;
  return form.GetValue(field, &value) && value == "1";
}

}  // namespace

TFilePlugin::TFilePlugin() : TTavrixPlugin(kActive | kNoLogonFields) {
  SetName("File check");
  SetTypeName("File check");
  SetIcon("sym_event.gif");
  SetTextIcon("txt_file.gif");
  SetHelpPage("doc.xsi?docpage=260.htm");
  SetDescriptionText(kDescriptionText);
  SetPort(22);
  GetAlarmState().SetAlarmGeneration(kAlarmGeneration);
  GetAlarmState().SetAlarmDelay(kAlarmDelay);
}

void TFilePlugin::ApplyContextDefaults() {
  TTavrixPlugin::ApplyContextDefaults();
  GetAlarmState().SetAlarmGeneration(kAlarmGeneration);
  GetAlarmState().SetAlarmDelay(kAlarmDelay);
}

void TFilePlugin::LoadSettings(TDataFile* file, const TString& key) {
  if (key == kPathKey) {
    m_path = ReadTextValue(*file);
  } else if (key == kChecksKey) {
    m_checks = ReadLongValue(*file);
  }
}

void TFilePlugin::SaveSettings(TDataFile* file) {
  WriteTextEntry(*file, kPathKey, m_path);
  WriteLongEntry(*file, kChecksKey, m_checks);
}

void TFilePlugin::CopyFrom(const TTavrixPlugin& other) {
  TTavrixPlugin::CopyFrom(other);
  if (const auto* watched = dynamic_cast<const TFilePlugin*>(&other)) {
    m_path = watched->m_path;
    m_lastSize = watched->m_lastSize;
    m_lastTime = watched->m_lastTime;
    m_referenceTaken = watched->m_referenceTaken;
    m_checks = watched->m_checks;
  }
}

void TFilePlugin::CopyStatisticsFrom(const TTavrixPlugin& other) {
  // The references the test took return to the agent with the results.
  if (const auto* watched = dynamic_cast<const TFilePlugin*>(&other)) {
    m_lastSize = watched->m_lastSize;
    SetDSN(watched->GetDSN());
    m_lastTime = watched->m_lastTime;
    m_referenceTaken = watched->m_referenceTaken;
  }
  TTavrixPlugin::CopyStatisticsFrom(other);
}

uint32_t TFilePlugin::GetSize() const {
  return TTavrixPlugin::GetSize() + static_cast<uint32_t>(m_path.GetLength());
}

void TFilePlugin::BuildPropertiesPage(TPropertyPageList* pages) {
  if (pages == nullptr) return;
  TPropertyPage page;
  page.SetTitle(LanguageText(kPageTitleText));
  TPropertyGroup group;
  group.AddDescriptor(TPropertyDescriptor::Field("txtPath", LanguageText(kPathLabelText),
                                                 LanguageText(kPathHelpText),
                                                 TPropertyDescriptor::kText, 100, 30, 0, m_path));
  for (const TCheckBox& box : kCheckBoxes) {
    group.AddDescriptor(TPropertyDescriptor::Field(
        box.field, LanguageText(box.labelText), LanguageText(box.helpText),
        TPropertyDescriptor::kCheckBox, 0, 0, 0, (m_checks & box.bit) != 0 ? "1" : ""));
  }
  page.AddGroup(group);
  pages->AddPage(page);

  TPropertyPage logon;
  logon.SetTitle(LanguageText(kLogonPageTitleText));
  TPropertyGroup logonGroup;
  AddLogonFields(logonGroup, false);
  AddPortField(logonGroup, "SSH2 port", nullptr);
  logon.AddGroup(logonGroup);
  pages->AddPage(logon);
}

bool TFilePlugin::ParsePropertiesPage(const TPropertyRecord& form, TString& error, bool store) {
  TString path;
  if (!form.GetValue("txtPath", &path)) {
    error = LanguageText(kMissingFieldText);
    return false;
  }
  TString user;
  TString password;
  form.GetValue("txtUser", &user);
  form.GetValue("txtPass", &password);
  user.Trim();
  password.Trim();
  // The logon and the port matter only for the Unix variant, which needs a logon.
  if (!user.IsEmpty() || !password.IsEmpty()) {
    if (!ParsePortField(form, error, store)) return false;
    if (!ParseHostLogonFields(form, error, store)) return false;
  }
  if (path.IsEmpty()) {
    error = LanguageText(kEmptyPathText);
    return false;
  }
  uint32_t checks = 0;
  for (const TCheckBox& box : kCheckBoxes) {
    if (IsTicked(form, box.field)) checks |= box.bit;
  }
  if (!store && checks == 0) {
    error = LanguageText(kNoCheckText);
    return false;
  }
  if (store) {
    m_path = path;
    m_checks = checks;
  }
  return true;
}

bool TFilePlugin::Fail(bool regular, uint32_t format, const TString& result) {
  if (regular) AddError(TString::Formatted(LanguageText(format).CStr(), m_path.CStr()));
  SetResultText(result);
  return false;
}

bool TFilePlugin::Test(bool regular) {
  IAgentOwner* owner = GetOwner();
  if (owner == nullptr) return false;
  switch (owner->GetHostType()) {
    case kLocalHost:
      return TestLocal(regular);
    case kUnixHost:
      return TestUnix(regular);
    case kUnknownHost:
      break;
    default:
      return false;
  }
  // Neither try writes to the error log: only whether a variant can read the file counts.
  if (TestLocal(false)) {
    owner->SetHostTypeIfUnset(kLocalHost);
    return true;
  }
  if (TestUnix(false)) {
    owner->SetHostTypeIfUnset(kUnixHost);
    return true;
  }
  // The result text stays the one the Unix try left.
  if (regular) AddError(LanguageText(kNoVariantText));
  return false;
}

bool TFilePlugin::TestLocal(bool regular) {
  uint64_t size = 0;
  int64_t modified = 0;
  try {
    // Read-only: watching needs no more, and a file the service may only read must pass.
    TFile file;
    file.DisableEncryption();
    file.Open(m_path, "r");
    file.Close();
    TFile::GetSizeAndTime(m_path.CStr(), &size, &modified);
  } catch (const TException& e) {
    const TString message = TString::Formatted(LanguageText(kUnreadableFormat).CStr(),
                                               m_path.CStr(), e.GetText().CStr());
    if (regular) AddError(message);
    SetResultText(LanguageText(kUnreadableText));
    return false;
  }
  if (!m_referenceTaken) {
    m_lastSize = size;
    m_lastTime = modified;
    m_referenceTaken = true;
    return true;
  }
  m_localTime = modified;
  return Judge(regular, false, size, modified == m_lastTime);
}

bool TFilePlugin::TestUnix(bool regular) {
  IAgentOwner* owner = GetOwner();
  TSshClient client(kAgentSshClientName);
  PrepareAgentSshClient(client, *this);
  if (!client.Execute(std::string(GetHostAddress().View()), GetPort(),
                      std::string(GetUserName().View()), std::string(GetPassword().View()),
                      FileListingCommand(m_path.View()))) {
    const TString message =
        TString::Formatted(LanguageText(kCommandFailedFormat).CStr(), client.m_sError.c_str());
    if (regular) AddError(message);
    SetResultText(message);
    return false;
  }
  owner->SetHostTypeIfUnset(kUnixHost);
  // Standard output alone: an error message on the other stream is no listing.
  TFileListing listing;
  if (!ParseFileListing(client.m_sStdout, m_path.View(), listing)) {
    return Fail(regular, kNotListedFormat, LanguageText(kNotListedText));
  }
  m_listedTime = TString(listing.timeText);
  if (GetDSN().IsEmpty()) SetDSN(m_listedTime);
  if (!m_referenceTaken) {
    m_lastSize = listing.size;
    m_referenceTaken = true;
  }
  return Judge(regular, true, listing.size, m_listedTime == GetDSN());
}

bool TFilePlugin::Judge(bool regular, bool unix, uint64_t size, bool timeEqual) {
  const bool unchangedOption = (m_checks & kUnchanged) != 0;
  const bool sizeEqual = size == m_lastSize;
  const TString unchanged = LanguageText(kUnchangedText);
  if (m_checks == kUnchanged && sizeEqual && timeEqual) {
    return Fail(regular, kUnchangedFormat, unchanged);
  }
  if (unchangedOption && (m_checks & kLarger) != 0 && sizeEqual) {
    return Fail(regular, kSizeUnchangedFormat, unchanged);
  }
  if (unchangedOption && (m_checks & kSmaller) != 0 && sizeEqual) {
    return Fail(regular, kSizeUnchangedFormat, unchanged);
  }
  if (unchangedOption && (m_checks & kTimeChanged) != 0 && timeEqual) {
    return Fail(regular, kTimeUnchangedFormat, unchanged);
  }
  if ((m_checks & kTimeChanged) != 0 && !timeEqual) {
    if (unix) {
      SetDSN(m_listedTime);
    } else {
      m_lastTime = m_localTime;
    }
    return Fail(regular, kTimeChangedFormat,
                LanguageText(unix ? kUnixTimeChangedText : kTimeChangedText));
  }
  if ((m_checks & kLarger) != 0 && size > m_lastSize) {
    m_lastSize = size;
    return Fail(regular, kLargerFormat, LanguageText(kLargerText));
  }
  if ((m_checks & kSmaller) != 0 && size < m_lastSize) {
    m_lastSize = size;
    return Fail(regular, kSmallerFormat, LanguageText(kSmallerText));
  }
  SetResultText(unix ? TString() : LanguageText(kPassedText));
  return true;
}

}  // namespace ov
