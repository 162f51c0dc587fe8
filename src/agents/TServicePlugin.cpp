#include "agents/TServicePlugin.h"

#include <exception>
#include <string>
#include <vector>

#include "agents/WindowsHostLogon.h"
#include "clients/TTavrixServiceCtrl.h"
#include "core/TPropertyPageList.h"
#include "foundation/DataFileEntries.h"
#include "foundation/TException.h"
#include "foundation/TPropertyRecord.h"

namespace ov {

namespace {

TString Lower(TString text) {
  text.MakeLower();
  return text;
}

// The parts of a text between commas, in order, empty parts included.
std::vector<std::string> SplitAtCommas(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t at = 0;
  while (true) {
    const std::size_t comma = text.find(',', at);
    parts.push_back(text.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return parts;
}

}  // namespace

TServicePlugin::TServicePlugin() : TTavrixPlugin(kFlags) {
  SetName("Service Agent");
  SetPort(0);
  SetTypeName("Service");
  SetIcon("sym_service.gif");
  SetTextIcon("txt_service.gif");
  SetHelpPage("doc.xsi?docpage=275.htm");
  SetDescriptionText(kDescriptionText);
}

bool TServicePlugin::Test(bool regular) {
  try {
    if (HostRefusesLogon(*this)) return FailBadLogon(*this);
    TTavrixServiceCtrl control(GetOwner() != nullptr ? GetHostAddress() : TString());
    control.OpenManager();

    TString errors;
    TString firstFailure;
    for (const std::string& part : SplitAtCommas(m_serviceNames.Str())) {
      TString name(part);
      name.Trim();
      if (name.IsEmpty()) continue;
      try {
        const uint32_t state = control.QueryServiceState(name);
        if (state != TTavrixServiceCtrl::kRunning && regular) {
          errors += TString::Formatted(LanguageText(kNotRunningLine).CStr(), name.CStr());
          errors += "\n";
          if (firstFailure.IsEmpty()) {
            firstFailure = TString::Formatted(LanguageText(kNotRunningResult).CStr(), name.CStr());
          }
        }
      } catch (const TException& e) {
        errors += TString::Formatted(LanguageText(kQueryFailedText).CStr(), name.CStr(),
                                     Lower(e.GetText()).CStr());
        errors += "\n";
        if (firstFailure.IsEmpty()) firstFailure = e.GetText();
      }
    }
    if (!firstFailure.IsEmpty()) SetResultText(firstFailure.CStr());
    if (!errors.IsEmpty() && regular) {
      AddError(errors);
      return false;
    }
    SetResultText(kPassedText);
    return true;
  } catch (const TException& e) {
    const TString text = TString::Formatted(LanguageText(kQueryFailedText).CStr(),
                                            m_serviceNames.CStr(), Lower(e.GetText()).CStr());
    if (regular) AddError(text);
    SetResultText(text.CStr());
  } catch (const std::exception&) {
    const TString text = LanguageText(kOtherFailureText);
    if (regular) AddError(text);
    SetResultText(text.CStr());
  }
  return false;
}

void TServicePlugin::LoadSettings(TDataFile* file, const TString& key) {
  if (key == kNamesKey) m_serviceNames = ReadTextValue(*file);
}

void TServicePlugin::SaveSettings(TDataFile* file) {
  WriteTextEntry(*file, kNamesKey, m_serviceNames);
}

void TServicePlugin::BuildPropertiesPage(TPropertyPageList* pages) {
  if (pages == nullptr) return;
  TPropertyPage page;
  page.SetTitle(LanguageText(kPageTitle));
  TPropertyGroup group;
  TPropertyDescriptor names;
  names.SetFieldName(kNamesField);
  names.SetName(LanguageText(kNamesLabel));
  names.SetLabel(LanguageText(kNamesHelp));
  names.SetType(TPropertyDescriptor::kText);
  names.SetWidth(1024);
  names.SetSize(25);
  // The page offers the host's services to pick from.
  names.SetSelector("Service_name");
  names.SetEnumerate(1);
  names.AddOption(m_serviceNames, TString(), 0);
  group.AddDescriptor(names);
  AddWindowsLogonFields(group, false);
  page.AddGroup(group);
  pages->AddPage(page);
}

bool TServicePlugin::ParsePropertiesPage(const TPropertyRecord& form, TString& error,
                                         bool store) {
  TString value;
  if (!form.GetValue(kNamesField, &value)) {
    error = LanguageText(kMissingFieldText);
    return false;
  }
  value.Trim();
  if (value.IsEmpty()) {
    error = LanguageText(kEmptyNamesText);
    return false;
  }
  if (!ParseWindowsLogonFields(form, error, store)) return false;
  if (store) {
    std::vector<std::string> kept;
    for (const std::string& name : SplitAtCommas(value.Str())) {
      if (name.empty()) continue;
      bool repeated = false;
      for (const std::string& earlier : kept) repeated = repeated || earlier == name;
      if (!repeated) kept.push_back(name);
    }
    std::string joined;
    for (const std::string& name : kept) joined += (joined.empty() ? "" : ",") + name;
    m_serviceNames = TString(joined);
  }
  return true;
}

void TServicePlugin::CopyFrom(const TTavrixPlugin& other) {
  TTavrixPlugin::CopyFrom(other);
  if (const auto* theirs = dynamic_cast<const TServicePlugin*>(&other)) {
    m_serviceNames = theirs->m_serviceNames;
  }
}

uint32_t TServicePlugin::GetSize() const {
  return TTavrixPlugin::GetSize() + static_cast<uint32_t>(m_serviceNames.GetLength());
}

}  // namespace ov
