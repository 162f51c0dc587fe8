#include "agents/TSNMPTrapPlugin.h"

#include <string_view>

#include "clients/SocketLookups.h"
#include "core/IMibTree.h"
#include "core/ISnmpManager.h"
#include "core/TPropertyPageList.h"
#include "foundation/TPropertyRecord.h"

namespace ov {

namespace {

bool HasLetter(const TString& text) {
  for (char c : text.View()) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  }
  return false;
}

}  // namespace

TSNMPTrapPlugin::TSNMPTrapPlugin() : TTavrixPlugin(kActive | kNoLogonFields) {
  SetName("SNMP Trap Agent");
  SetTypeName("SNMP Trap");
  SetIcon("sym_server.gif");
  SetTextIcon("txt_snmptrap.gif");
  SetHelpPage("doc.xsi?docpage=469.htm");
  SetDescriptionText(kDescriptionText);
  GetAlarmState().SetAlarmGeneration(kAlarmGeneration);
  GetAlarmState().SetAlarmDelay(kAlarmDelay);
}

void TSNMPTrapPlugin::ApplyContextDefaults() {
  TTavrixPlugin::ApplyContextDefaults();
  // The kind keeps its own alarm settings.
  GetAlarmState().SetAlarmGeneration(kAlarmGeneration);
  GetAlarmState().SetAlarmDelay(kAlarmDelay);
}

void TSNMPTrapPlugin::BuildPropertiesPage(TPropertyPageList* pages) {
  if (pages == nullptr) return;
  TPropertyPage page;
  page.SetTitle(LanguageText(kPageTitleText));
  TPropertyGroup group;
  // The community is the device's password: a stored one is never shown back.
  group.AddDescriptor(TPropertyDescriptor::Field(
      "txtCommunity", LanguageText(kCommunityLabelText), LanguageText(kCommunityHelpText),
      TPropertyDescriptor::kText, 100, 30, 0,
      GetDSN().IsEmpty() ? TString() : TString(kPasswordPlaceholder)));
  page.AddGroup(group);
  pages->AddPage(page);
}

bool TSNMPTrapPlugin::ParsePropertiesPage(const TPropertyRecord& form, TString& error,
                                          bool store) {
  TString community;
  if (!form.GetValue("txtCommunity", &community)) {
    error = LanguageText(kMissingFieldText);
    return false;
  }
  // An older form posts a proxy field; it means nothing to this kind.
  TString proxy;
  (void)form.GetValue("txtProxy", &proxy);
  if (store && community != kPasswordPlaceholder) SetDSN(community);
  return true;
}

TString TSNMPTrapPlugin::FormatReport(const TSnmpTrapArray& traps) const {
  IMibTree* tree = GetContext() != nullptr ? GetContext()->GetMibTree() : nullptr;
  TString report;
  for (const TSnmpTrap& trap : traps) {
    report += TString::Formatted(
        "Agent: %s\nComunity: %s\nGeneric Trap: %s\nSpecific Trap: %s\nTimestamp: %s\n"
        "Enterpirse OID: %s\nSource IP: %s\n",
        trap.agentAddress.CStr(), trap.community.CStr(), trap.genericTrap.CStr(),
        trap.specificTrap.CStr(), trap.timeStamp.CStr(), trap.enterprise.CStr(),
        trap.sourceAddress.CStr());
    for (const auto& [oid, data] : trap.bindings) {
      report += "Addidtional OID's\n";
      TString name;
      TString description;
      bool found = tree != nullptr && tree->FindNode(oid.View(), name, description);
      // A table instance (ifDescr.1) is named after its column.
      const std::size_t dot = oid.View().rfind('.');
      if (!found && tree != nullptr && dot != std::string_view::npos) {
        found = tree->FindNode(oid.View().substr(0, dot), name, description);
      }
      if (found) {
        report += TString::Formatted("OID: %s\nData: %s\nDesc: %s\n", name.CStr(), data.CStr(),
                                     description.CStr());
      } else {
        report += TString::Formatted("OID: %s\nData: %s\n", oid.CStr(), data.CStr());
      }
    }
    report += "\n";
  }
  return report;
}

bool TSNMPTrapPlugin::Test(bool) {
  const TString address = GetHostAddress();
  TString name = address;
  if (!HasLetter(address)) LookupHostName(address, name);
  TString dotted = name;
  if (HasLetter(name)) LookupHostAddress(name, dotted);
  ISnmpManager* collector = GetContext() != nullptr ? GetContext()->GetSnmpManager() : nullptr;
  TSnmpTrapArray traps;
  if (collector == nullptr || !collector->GetTraps(dotted, name, GetDSN(), traps)) {
    SetResultText(LanguageText(kNoTrapsText).CStr());
    return true;
  }
  TString title = LanguageText(kReportTitleText);
  title.Trim();
  // Every trap fails exactly one test, so its report is kept whatever the test's kind.
  AddError(title + "\n" + FormatReport(traps));
  SetResultText(LanguageText(kTrapsText).CStr());
  return false;
}

}  // namespace ov
