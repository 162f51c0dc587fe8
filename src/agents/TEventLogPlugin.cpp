#include "agents/TEventLogPlugin.h"

#include <cstdlib>
#include <exception>

#include "agents/WindowsHostLogon.h"
#include "core/TPropertyPageList.h"
#include "core/TTavrixEventLog.h"
#include "foundation/DataFileEntries.h"
#include "foundation/TException.h"
#include "foundation/TPropertyRecord.h"

namespace ov {

namespace {

struct TChoice {
  const char* value;
  const char* text;
};

// The form's event types: option n stands for type bit n-1.
constexpr TChoice kTypes[] = {{"1", "Error "},        {"2", "Warning"},
                              {"3", "Informational"}, {"4", "Audit success"},
                              {"5", "Audit failure"}};
constexpr TChoice kLogs[] = {{"1", "System"},
                             {"2", "Application"},
                             {"3", "Security"},
                             {"4", "Directory Service"},
                             {"5", "DNS Server"},
                             {"6", "File Replication service"}};

bool ContainsAnyWord(const TString& text, const TString& list, bool& anyWord) {
  TPtrArray<TString> words;
  list.MakeTokenList(&words, ",");
  anyWord = words.GetCount() > 0;
  for (int i = 0; i < words.GetCount(); ++i) {
    if (text.Find(words.GetAt(i).CStr()) >= 0) return true;
  }
  return false;
}

TPropertyDescriptor TextField(const char* fieldName, const TString& name, const TString& help,
                              const TString& value) {
  TPropertyDescriptor field;
  field.SetFieldName(fieldName);
  field.SetName(name);
  field.SetLabel(help);
  field.SetType(TPropertyDescriptor::kText);
  field.SetWidth(100);
  field.SetSize(30);
  field.AddOption(value, TString(), 0);
  return field;
}

// A combo box or check box of the form's width 150; its options follow.
TPropertyDescriptor ControlField(const char* fieldName, const TString& name, const TString& help,
                                 uint32_t type) {
  TPropertyDescriptor field;
  field.SetFieldName(fieldName);
  field.SetName(name);
  field.SetLabel(help);
  field.SetType(type);
  field.SetWidth(150);
  return field;
}

}  // namespace

TEventLogPlugin::TEventLogPlugin() : TTavrixPlugin(kFlags) {
  SetName("Eventlog Agent");
  SetPort(0);
  SetTypeName("Eventlog");
  SetIcon("sym_event.gif");
  SetTextIcon("txt_eventlog.gif");
  SetHelpPage("doc.xsi?docpage=257.htm");
  SetDescriptionText(kDescriptionText);
  GetAlarmState().SetAlarmDelay(kAlarmDelay);
  GetAlarmState().SetAlarmGeneration(kAlarmGeneration);
}

void TEventLogPlugin::ApplyContextDefaults() {
  TTavrixPlugin::ApplyContextDefaults();
  // One matching event is worth an alarm at once; the kind keeps its own alarm settings.
  GetAlarmState().SetAlarmDelay(kAlarmDelay);
  GetAlarmState().SetAlarmGeneration(kAlarmGeneration);
}

bool TEventLogPlugin::PassesInclude(const TString& text) const {
  if (text.IsEmpty() || m_include.IsEmpty()) return true;
  bool anyWord = false;
  const bool found = ContainsAnyWord(text, m_include, anyWord);
  return anyWord && found;
}

bool TEventLogPlugin::PassesExclude(const TString& text) const {
  if (text.IsEmpty() || m_exclude.IsEmpty()) return true;
  bool anyWord = false;
  return !ContainsAnyWord(text, m_exclude, anyWord);
}

bool TEventLogPlugin::OpenFailed(bool regular, const TString& reason) {
  if (m_ignoreError) return true;
  if (regular) AddError(TString::Formatted(LanguageText(kReadErrorText).CStr(), reason.CStr()));
  SetResultText(LanguageText(kOpenFailedText).CStr());
  return false;
}

bool TEventLogPlugin::Test(bool regular) {
  if (HostRefusesLogon(*this)) return FailBadLogon(*this);
  const TString host = GetOwner() != nullptr ? GetHostAddress() : TString();
  const TString logName = m_customLog.IsEmpty() ? m_logName : m_customLog;
  IAgentContext* context = GetContext();
  TTavrixEventLog log(context != nullptr ? context->MakeRootPath(kStoreFolder)
                                         : TString(kStoreFolder));
  TString reason;
  bool opened = false;
  for (int attempt = 0; attempt < kOpenAttempts && !opened; ++attempt) {
    if (attempt > 0) GetClock().Sleep(kOpenRetryWait);
    try {
      log.Open(host, logName);
      opened = true;
    } catch (const TException& e) {
      reason = e.GetText();
    }
  }
  if (!opened) return OpenFailed(regular, reason);

  try {
    const uint32_t newest = log.GetLastRecordNumber();
    if (m_lastRecord == 0) {
      m_lastRecord = newest;
      return true;
    }
    if (m_lastRecord == newest) {
      SetResultText(LanguageText(kNoNewEventsText).CStr());
      return true;
    }
    const bool withTexts = !m_include.IsEmpty() || !m_exclude.IsEmpty() || m_showText;
    TPtrArray<TRefPtr<TEventLogRecord>> records;
    if (!log.ReadRecords(m_lastRecord, records, m_eventId, withTexts)) {
      if (regular) {
        AddError(TString::Formatted(LanguageText(kReadErrorText).CStr(), "Access denied"));
      }
      SetResultText(kReadFailed);
      return false;
    }
    m_lastRecord = newest;

    TString failure;
    for (int i = 0; i < records.GetCount(); ++i) {
      const TEventLogRecord& record = *records.GetAt(i);
      const bool matches =
          (m_eventId == -1 || record.m_eventCode == static_cast<uint32_t>(m_eventId)) &&
          record.m_eventType == m_eventType &&
          (m_computer.IsEmpty() || m_computer == record.m_computer) &&
          (m_source.IsEmpty() || m_source == record.m_source) &&
          PassesInclude(record.m_message) && PassesExclude(record.m_message);
      if (!matches) continue;
      failure += "\n";
      failure += TString::Formatted(LanguageText(kEventLineText).CStr(), record.m_eventCode,
                                    record.m_computer.CStr(), record.m_source.CStr(),
                                    record.m_user.CStr(), record.m_time.CStr());
      failure += m_showText ? record.m_message : LanguageText(kNoMessageText);
    }
    if (failure.IsEmpty()) {
      SetResultText(LanguageText(kNoNewEventsText).CStr());
      return true;
    }
    SetResultText(LanguageText(kMatchesText).CStr());
    if (regular) AddError(LanguageText(kMatchesText) + failure);
    return false;
  } catch (const TException& e) {
    return OpenFailed(regular, e.GetText());
  } catch (const std::exception& e) {
    return OpenFailed(regular, TString(e.what()));
  }
}

void TEventLogPlugin::LoadSettings(TDataFile* file, const TString& key) {
  if (key == kTypeKey) m_eventType = ReadLongValue(*file);
  else if (key == kSourceKey) m_source = ReadTextValue(*file);
  else if (key == kLogKey) m_logName = ReadTextValue(*file);
  else if (key == kComputerKey) m_computer = ReadTextValue(*file);
  else if (key == kIdKey) m_eventId = static_cast<int32_t>(ReadLongValue(*file));
  else if (key == kIncludeKey) m_include = ReadTextValue(*file);
  else if (key == kExcludeKey) m_exclude = ReadTextValue(*file);
  else if (key == kShowTextKey) m_showText = ReadByteValue(*file) != 0;
  else if (key == kIgnoreKey) m_ignoreError = ReadByteValue(*file) != 0;
  else if (key == kCustomLogKey) m_customLog = ReadTextValue(*file);
}

void TEventLogPlugin::SaveSettings(TDataFile* file) {
  WriteLongEntry(*file, kTypeKey, m_eventType);
  WriteTextEntry(*file, kSourceKey, m_source);
  WriteTextEntry(*file, kLogKey, m_logName);
  WriteTextEntry(*file, kComputerKey, m_computer);
  WriteLongEntry(*file, kIdKey, static_cast<uint32_t>(m_eventId));
  WriteTextEntry(*file, kIncludeKey, m_include);
  WriteTextEntry(*file, kExcludeKey, m_exclude);
  WriteByteEntry(*file, kShowTextKey, m_showText ? 1 : 0);
  WriteByteEntry(*file, kIgnoreKey, m_ignoreError ? 1 : 0);
  WriteTextEntry(*file, kCustomLogKey, m_customLog);
}

void TEventLogPlugin::BuildPropertiesPage(TPropertyPageList* pages) {
  if (pages == nullptr) return;
  TPropertyPage page;
  page.SetTitle(LanguageText(kPageTitle));
  TPropertyGroup group;
  group.AddDescriptor(TextField("txtSOURCE", LanguageText(164), LanguageText(165), m_source));
  group.AddDescriptor(TextField("txtMachine", LanguageText(262), LanguageText(263), m_computer));
  group.AddDescriptor(TextField("txtEventID", LanguageText(264), LanguageText(265),
                                TString::Formatted("%d", m_eventId)));
  group.AddDescriptor(TextField("txtInclude", LanguageText(269), LanguageText(270), m_include));
  group.AddDescriptor(TextField("txtExclude", LanguageText(271), LanguageText(272), m_exclude));

  TPropertyDescriptor& type = group.AddDescriptor(
      ControlField("cmbType", LanguageText(266), LanguageText(267), TPropertyDescriptor::kSelection));
  for (int n = 0; n < 5; ++n) {
    type.AddOption(kTypes[n].value, kTypes[n].text, (m_eventType >> n) & 1 ? 1 : 0);
  }

  group
      .AddDescriptor(ControlField("chkErrorText", LanguageText(283), LanguageText(284),
                                  TPropertyDescriptor::kCheckBox))
      .AddOption(m_showText ? "1" : "", TString(), 0);

  TPropertyDescriptor& logs = group.AddDescriptor(
      ControlField("cmbLog", LanguageText(175), LanguageText(176), TPropertyDescriptor::kSelection));
  for (const TChoice& choice : kLogs) {
    logs.AddOption(choice.value, choice.text, m_logName == choice.text ? 1 : 0);
  }
  group.AddDescriptor(
      TextField("txtCustomLog", LanguageText(319), LanguageText(320), m_customLog));

  AddIgnoreErrorField(group, m_ignoreError);
  AddWindowsLogonFields(group, false);
  page.AddGroup(group);
  pages->AddPage(page);
}

bool TEventLogPlugin::ParsePropertiesPage(const TPropertyRecord& form, TString& error,
                                          bool store) {
  TString source, log, type, id, computer;
  if (!form.GetValue("txtSOURCE", &source) || !form.GetValue("cmbLog", &log) ||
      !form.GetValue("cmbType", &type) || !form.GetValue("txtEventID", &id) ||
      !form.GetValue("txtMachine", &computer)) {
    error = LanguageText(kMissingFieldText);
    return false;
  }
  if (id.IsEmpty()) {
    error = LanguageText(kEmptyIdText);
    return false;
  }
  for (const char c : id.View()) {
    if (!((c >= '0' && c <= '9') || c == '-')) {
      error = LanguageText(kBadIdText);
      return false;
    }
  }
  bool ignore = m_ignoreError;
  if (!ParseIgnoreErrorField(form, error, ignore, store)) return false;
  if (!ParseWindowsLogonFields(form, error, store)) return false;
  if (!store) return true;

  TString include, exclude, customLog, showText;
  form.GetValue("txtInclude", &include);
  form.GetValue("txtExclude", &exclude);
  form.GetValue("txtCustomLog", &customLog);
  m_ignoreError = ignore;
  m_source = source;
  m_computer = computer;
  m_customLog = customLog;
  m_include = include;
  m_exclude = exclude;
  m_eventId = std::atoi(id.CStr());
  m_showText = form.GetValue("chkErrorText", &showText) && showText == "1";
  m_eventType = 0;
  for (int n = 0; n < 5; ++n) {
    if (type == kTypes[n].value) m_eventType = 1u << n;
  }
  for (const TChoice& choice : kLogs) {
    if (log == choice.value) m_logName = choice.text;
  }
  return true;
}

void TEventLogPlugin::CopyFrom(const TTavrixPlugin& other) {
  TTavrixPlugin::CopyFrom(other);
  const auto* theirs = dynamic_cast<const TEventLogPlugin*>(&other);
  if (theirs == nullptr || theirs == this) return;
  m_lastRecord = theirs->m_lastRecord;
  m_eventType = theirs->m_eventType;
  m_eventId = theirs->m_eventId;
  m_showText = theirs->m_showText;
  m_ignoreError = theirs->m_ignoreError;
  m_logName = theirs->m_logName;
  m_customLog = theirs->m_customLog;
  m_source = theirs->m_source;
  m_computer = theirs->m_computer;
  m_include = theirs->m_include;
  m_exclude = theirs->m_exclude;
}

void TEventLogPlugin::CopyStatisticsFrom(const TTavrixPlugin& other) {
  TTavrixPlugin::CopyStatisticsFrom(other);
  // The position a test's working copy learnt reaches the agent.
  if (const auto* theirs = dynamic_cast<const TEventLogPlugin*>(&other)) {
    m_lastRecord = theirs->m_lastRecord;
  }
}

uint32_t TEventLogPlugin::GetSize() const {
  return TTavrixPlugin::GetSize() +
         static_cast<uint32_t>(m_logName.GetLength() + m_source.GetLength());
}

}  // namespace ov
