#include "agents/TProcessPlugin.h"

#include <string_view>

#include "clients/perf/PerfQueries.h"
#include "core/IAgentOwner.h"
#include "core/TPropertyPageList.h"
#include "foundation/DataFileEntries.h"
#include "foundation/LineBreaks.h"
#include "foundation/TPropertyRecord.h"

namespace ov {

namespace {

constexpr const char* kWindowsNameKey = "TAVRIX_PLUG_PN";
constexpr const char* kUnixNameKey = "TAVRIX_PLUG_PN2";
// "ps -e -f": UID PID PPID C STIME TTY TIME CMD; the command column is the eighth and runs
// to the end of the line.
constexpr int kPidField = 1;
constexpr int kParentPidField = 2;
constexpr int kCommandField = 7;
constexpr std::string_view kBlanks = " \t\r\n";

// The command column of a process line (from its eighth field to the end of the line);
// empty for a line of fewer fields.
std::string_view CommandColumn(std::string_view line) {
  size_t at = 0;
  for (int field = 0; field < kCommandField; ++field) {
    at = line.find_first_not_of(kBlanks, at);
    if (at == std::string_view::npos) return {};
    at = line.find_first_of(kBlanks, at);
    if (at == std::string_view::npos) return {};
  }
  at = line.find_first_not_of(kBlanks, at);
  if (at == std::string_view::npos) return {};
  const size_t end = line.find_last_not_of(kBlanks);
  return line.substr(at, end + 1 - at);
}

}  // namespace

TProcessPlugin::TProcessPlugin() : THostResourcePlugin("Process agent", kDescriptionText, 0) {
  SetTypeName("Process");
  SetIcon("sym_process.gif");
  SetTextIcon("txt_process.gif");
  SetHelpPage("doc.xsi?docpage=272.htm");
  SetPort(kUnixPort);
}

bool TProcessPlugin::Test(bool regular) { return TestByHostType(regular, true); }

bool TProcessPlugin::TestWindowsHost(bool regular) {
  const TRefPtr<TPerfHost> host =
      RunWindowsStep(regular, {kLogonFailedText, kWindowsFailureText, true, kNotRunning},
                     [&](TPerfHost& record, const TString& hostName) {
                       uint32_t processId = 0;
                       return PerfFindProcess(m_windowsName, processId, &record, hostName);
                     });
  if (host == nullptr) return false;
  SetResultText(LanguageText(kRunningText).CStr());
  return true;
}

bool TProcessPlugin::TestUnixHost(bool regular) {
  return RunUnixStep(regular, {kCommand, kRemoteErrorText, kRemoteErrorText, true});
}

bool TProcessPlugin::ParseUnixOutput(const TString& output, bool regular) {
  TPtrArray<TString> lines;
  // The column header never counts.
  TakeOutputLines(output, lines);
  // An empty name would be found in every line.
  if (!m_unixName.IsEmpty()) {
    for (const TString& line : lines) {
      const std::string_view command = CommandColumn(line.View());
      // User names, times and the listing's own command would report a process that is not
      // there: only the other processes' command columns count.
      if (command.empty() || command == kCommand) continue;
      if (TString(command).Find(m_unixName.CStr(), true) >= 0) return true;
    }
  }
  const TString message =
      TString::Formatted(LanguageText(kNotRunningText).CStr(), m_unixName.CStr());
  if (regular) AddError(message);
  SetResultText(message.CStr());
  return false;
}

bool TProcessPlugin::ListUnixProcesses(IAgentContext& context, const TString& host,
                                       uint32_t port, const TString& userName,
                                       const TString& password,
                                       TPtrArray<TRefPtr<TUnixProcessInfo>>& processes,
                                       bool telnet) {
  TString output;
  if (!RunListCommand(context, host, port, userName, password, kCommand, telnet, output)) {
    return false;
  }
  TPtrArray<TPtrArray<TString>> lines;
  TakeListLines(output, lines);
  for (const TPtrArray<TString>& fields : lines) {
    if (fields.GetCount() <= kCommandField) continue;
    processes.Add(MakeRef<TUnixProcessInfo>(fields.GetAt(kPidField), fields.GetAt(kParentPidField),
                                            fields.GetAt(kCommandField)));
  }
  return true;
}

void TProcessPlugin::LoadSettings(TDataFile* file, const TString& key) {
  if (key == kWindowsNameKey) {
    m_windowsName = ReadTextValue(*file);
  } else if (key == kUnixNameKey) {
    m_unixName = ReadTextValue(*file);
  }
  LoadTelnetOption(file, key);
}

void TProcessPlugin::SaveSettings(TDataFile* file) {
  WriteTextEntry(*file, kWindowsNameKey, m_windowsName);
  WriteTextEntry(*file, kUnixNameKey, m_unixName);
  SaveTelnetOption(file);
}

bool TProcessPlugin::IsSameAgent(const TTavrixPlugin& other) const {
  if (!TTavrixPlugin::IsSameAgent(other)) return false;
  const auto* process = dynamic_cast<const IProcessAgentFields*>(&other);
  return process != nullptr && process->GetWindowsProcessName() == m_windowsName &&
         process->GetUnixProcessName() == m_unixName;
}

uint32_t TProcessPlugin::GetSize() const {
  return TTavrixPlugin::GetSize() +
         static_cast<uint32_t>(m_windowsName.GetLength() + m_unixName.GetLength());
}

void TProcessPlugin::BuildPropertiesPage(TPropertyPageList* pages) {
  if (pages == nullptr) return;
  TPropertyGroup windows;
  windows.AddDescriptor(PickedNameField("txtProcessWin", LanguageText(kNameLabel),
                                        LanguageText(kNameHelp), 100, 30, m_windowsName,
                                        "Process"));
  AddWindowsVariantPage(*pages, kWindowsPageTitle, windows, !m_unixName.IsEmpty());

  TPropertyGroup unix;
  unix.AddDescriptor(PickedNameField("txtProcessUnix", LanguageText(kNameLabel),
                                     LanguageText(kNameHelp), 100, 30, m_unixName,
                                     "Process_NIX"));
  AddUnixVariantPage(*pages, kUnixPageTitle, unix,
                     m_windowsName.IsEmpty() ? TUnixLogon::kShown : TUnixLogon::kBlank);
}

bool TProcessPlugin::ParsePropertiesPage(const TPropertyRecord& form, TString& error,
                                         bool store) {
  TString windowsName;
  TString unixName;
  if (!form.GetValue("txtProcessWin", &windowsName) ||
      !form.GetValue("txtProcessUnix", &unixName)) {
    error = LanguageText(kMissingFieldText);
    return false;
  }
  windowsName.Trim();
  unixName.Trim();
  const bool windows = !windowsName.IsEmpty();
  if (!store) {
    if (!CheckOneVariantName(windowsName, unixName, kNoNameText, kBothNamesText, error)) {
      return false;
    }
    if (HasLineBreakOrNul(unixName.View())) {
      error = kLineBreakInNameText;
      return false;
    }
    return ParseVariantFields(form, windows, error, false);
  }
  if (!ParseVariantFields(form, windows, error, true)) return false;
  m_windowsName = windowsName;
  m_unixName = unixName;
  SetOwnerHostTypeIfUnset(windows);
  return true;
}

void TProcessPlugin::CopyFrom(const TTavrixPlugin& other) {
  TTavrixPlugin::CopyFrom(other);
  if (const auto* process = dynamic_cast<const TProcessPlugin*>(&other)) {
    m_windowsName = process->m_windowsName;
    m_unixName = process->m_unixName;
  }
}

}  // namespace ov
