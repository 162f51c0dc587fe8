#include "agents/TSyslogPlugin.h"

#include <cctype>
#include <exception>
#include <memory>

#include "clients/SocketLookups.h"
#include "clients/TTavrixSyslogServer.h"
#include "core/TPropertyPageList.h"
#include "foundation/DataFileEntries.h"
#include "foundation/TDataFile.h"
#include "foundation/TException.h"
#include "foundation/TPropertyRecord.h"

namespace ov {

namespace {

// The list's strings: the whole list trimmed, split at "," and ";", empty pieces dropped.
bool ContainsAny(const TString& list, std::string_view text) {
  TPtrArray<TString> pieces;
  list.MakeTokenList(&pieces, ",;");
  for (const TString& piece : pieces) {
    if (text.find(piece.View()) != std::string_view::npos) return true;
  }
  return false;
}

// Whether the name is one of the selection's blank-separated words, so that "Auth" and
// "Authpriv" are told apart, as the server's take-out tells them.
bool IsSelected(const TString& selection, const char* name) {
  TPtrArray<TString> words;
  selection.MakeTokenList(&words, " ");
  for (const TString& word : words) {
    if (word == name) return true;
  }
  return false;
}

}  // namespace

TSyslogPlugin::TSyslogPlugin() : TTavrixPlugin(kActive | kNoLogonFields) {
  SetName("Syslog");
  SetTypeName("Syslog");
  SetDSN(kDefaultSelection);
  SetPort(19);
  SetIcon("sym_syslog.gif");
  SetTextIcon("txt_syslog.gif");
  SetHelpPage("doc.xsi?docpage=281.htm");
  SetDescriptionText(kDescriptionText);
  GetAlarmState().SetAlarmGeneration(kAlarmGeneration);
  GetAlarmState().SetAlarmDelay(kAlarmDelay);
}

void TSyslogPlugin::ApplyContextDefaults() {
  TTavrixPlugin::ApplyContextDefaults();
  // The kind keeps its own alarm settings.
  GetAlarmState().SetAlarmGeneration(kAlarmGeneration);
  GetAlarmState().SetAlarmDelay(kAlarmDelay);
}

void TSyslogPlugin::LoadSettings(TDataFile* file, const TString& key) {
  if (key == kIncludeKey) {
    m_include = ReadTextValue(*file);
  } else if (key == kExcludeKey) {
    m_exclude = ReadTextValue(*file);
  }
}

void TSyslogPlugin::SaveSettings(TDataFile* file) {
  WriteTextEntry(*file, kIncludeKey, m_include);
  WriteTextEntry(*file, kExcludeKey, m_exclude);
}

void TSyslogPlugin::CopyFrom(const TTavrixPlugin& other) {
  TTavrixPlugin::CopyFrom(other);
  if (const auto* syslog = dynamic_cast<const TSyslogPlugin*>(&other)) {
    m_include = syslog->m_include;
    m_exclude = syslog->m_exclude;
  }
}

uint32_t TSyslogPlugin::GetSize() const {
  return TTavrixPlugin::GetSize() + static_cast<uint32_t>(m_include.GetLength());
}

void TSyslogPlugin::BuildPropertiesPage(TPropertyPageList* pages) {
  if (pages == nullptr) return;
  TPropertyPage page;
  page.SetTitle(LanguageText(kPageTitleText));
  TPropertyGroup group;
  const TString selection = GetDSN();
  const TString facilityHelp = LanguageText(kFacilityHelpText);
  for (const auto& facility : TTavrixSyslogServer::GetSyslogFacilityTable()) {
    group.AddDescriptor(TPropertyDescriptor::Field(
        facility.name, facility.name, facilityHelp, TPropertyDescriptor::kCheckBox, 0, 0, 0,
        IsSelected(selection, facility.name) ? "1" : ""));
  }
  const TString severityHelp = LanguageText(kSeverityHelpText);
  for (const auto& severity : TTavrixSyslogServer::GetSyslogPriorityTable()) {
    group.AddDescriptor(TPropertyDescriptor::Field(
        severity.name, severity.name, severityHelp, TPropertyDescriptor::kCheckBox, 0, 0, 0,
        IsSelected(selection, severity.name) ? "1" : ""));
  }
  group.AddDescriptor(TPropertyDescriptor::Field("txtInclude", LanguageText(kIncludeLabelText),
                                                 LanguageText(kIncludeHelpText),
                                                 TPropertyDescriptor::kText, 255, 40, 0,
                                                 m_include));
  group.AddDescriptor(TPropertyDescriptor::Field("txtExclude", LanguageText(kExcludeLabelText),
                                                 LanguageText(kExcludeHelpText),
                                                 TPropertyDescriptor::kText, 255, 40, 0,
                                                 m_exclude));
  page.AddGroup(group);
  pages->AddPage(page);
}

bool TSyslogPlugin::ParsePropertiesPage(const TPropertyRecord& form, TString& error,
                                        bool store) {
  TString include;
  TString exclude;
  if (!form.GetValue("txtInclude", &include) || !form.GetValue("txtExclude", &exclude)) {
    error = LanguageText(kMissingFieldText);
    return false;
  }
  // Severity names first, then facility names, each in its table's order.
  TString selection;
  int ticked = 0;
  for (const auto* table : {&TTavrixSyslogServer::GetSyslogPriorityTable(),
                            &TTavrixSyslogServer::GetSyslogFacilityTable()}) {
    for (const auto& entry : *table) {
      TString value;
      if (!form.GetValue(entry.name, &value)) continue;
      ++ticked;
      selection += entry.name;
      selection += " ";
    }
  }
  if (!store) {
    if (ticked == 0) {
      error = LanguageText(kNothingSelectedText);
      return false;
    }
    return true;
  }
  SetDSN(selection);
  m_include = include;
  m_exclude = exclude;
  return true;
}

bool TSyslogPlugin::Counts(const TString& text) const {
  // An empty text passes both lists.
  if (text.IsEmpty()) return true;
  if (ContainsAny(m_exclude, text.View())) return false;
  TPtrArray<TString> pieces;
  m_include.MakeTokenList(&pieces, ",;");
  return pieces.GetCount() == 0 || ContainsAny(m_include, text.View());
}

bool TSyslogPlugin::Test(bool regular) {
  try {
    return RunTest(regular);
  } catch (const TException&) {
  } catch (const std::exception&) {
  }
  if (regular) AddError(LanguageText(kErrorText));
  SetResultText(LanguageText(kFailedText).CStr());
  return false;
}

bool TSyslogPlugin::RunTest(bool) {
  IAgentContext* context = GetContext();
  TString sender = GetHostAddress();
  if (!sender.IsEmpty() && std::isdigit(static_cast<unsigned char>(sender.View()[0])) == 0) {
    // A name that does not resolve is compared as it is.
    TString dotted;
    if (LookupHostAddress(sender, dotted)) sender = dotted;
  }
  TPtrArray<std::shared_ptr<const ISyslogServer::TMessage>> messages;
  // Without a running server (or its list's lock) nothing is taken.
  if (context == nullptr || !context->TakeSyslogMessages(GetDSN(), sender, messages)) {
    SetResultText(LanguageText(kNoMessagesText).CStr());
    return true;
  }
  TString report;
  for (const auto& message : messages) {
    if (!Counts(message->text)) continue;
    report += TString::Formatted("%s:%s %s\n", message->facilityText.CStr(),
                                 message->priorityText.CStr(), message->text.CStr());
  }
  if (report.IsEmpty()) {
    SetResultText(LanguageText(kNoMessagesText).CStr());
    return true;
  }
  // Taken messages are gone from the server: they are reported whatever the test's kind.
  AddError(TString::Formatted(LanguageText(kReportText).CStr(), report.CStr()));
  SetResultText(LanguageText(kMessagesText).CStr());
  return false;
}

}  // namespace ov
