#include "agents/TDNSPlugin.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include "clients/TSocket.h"
#include "core/TPropertyPageList.h"
#include "foundation/TPropertyRecord.h"
#include "platform/DnsQuery.h"
#include "platform/Resolver.h"

namespace ov {

namespace {

bool HasLetter(const std::string& text) {
  for (char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  }
  return false;
}

}  // namespace

TDNSPlugin::TDNSPlugin() : TTavrixPlugin(kFlags) {
  SetName("DNS Agent");
  SetPort(kServerPort);
  SetTypeName("DNS");
  SetIcon("sym_dns.gif");
  SetTextIcon("txt_dns.gif");
  SetHelpPage("doc.xsi?docpage=256.htm");
  SetDescriptionText(kDescriptionText);
  SetDSN(kExampleName);
}

std::vector<std::string> TDNSPlugin::SplitQueryList(const TString& list) {
  TString trimmed = list;
  trimmed.Trim();
  const std::string text = trimmed.Str();
  std::vector<std::string> entries;
  std::size_t at = 0;
  while (at <= text.size()) {
    const std::size_t end = text.find_first_of(",;", at);
    const std::size_t stop = end == std::string::npos ? text.size() : end;
    if (stop > at) entries.push_back(text.substr(at, stop - at));
    at = stop + 1;
  }
  return entries;
}

bool TDNSPlugin::Test(bool regular) {
  if (GetOwner() == nullptr) return false;
  const TString destination = GetHostAddress();
  std::string server = destination.Str();
  if (TSocket::IsHostName(destination)) {
    std::vector<uint32_t> addresses;
    if (platform::ResolveIPv4Addresses(server, addresses) != 0 || addresses.empty()) {
      const TString text =
          TString::Formatted(LanguageText(kUnresolvedText).CStr(), destination.CStr());
      if (regular) AddError(text);
      SetResultText(text.CStr());
      return false;
    }
    in_addr first{};
    first.s_addr = addresses.front();
    char dotted[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &first, dotted, sizeof(dotted));
    server = dotted;
  }

  bool passed = true;
  TString errors;
  for (const std::string& entry : SplitQueryList(GetDSN())) {
    // Names ask for their address; an address asks for the name of its reverse-lookup
    // domain, where servers keep it.
    const bool name = HasLetter(entry);
    std::string query = entry;
    if (!name) {
      const std::string reverse = platform::ReverseLookupName(entry);
      if (!reverse.empty()) query = reverse;
    }
    const platform::DnsOutcome outcome = platform::QueryDnsServer(
        server, kServerPort, query, name ? platform::kDnsTypeA : platform::kDnsTypePtr,
        kQueryTimeout);
    if (outcome != platform::DnsOutcome::kAnswered) {
      errors += TString::Formatted("%s (%s)\n", platform::DnsOutcomeText(outcome), entry.c_str());
      passed = false;
      continue;
    }
    SetResultText(kPassedText);
  }
  if (!passed) {
    const TString text = TString::Formatted(LanguageText(kFailedQueriesText).CStr(), errors.CStr());
    if (regular) AddError(text);
    SetResultText(text.CStr());
    return false;
  }
  return true;
}

void TDNSPlugin::BuildPropertiesPage(TPropertyPageList* pages) {
  if (pages == nullptr) return;
  TPropertyPage page;
  page.SetTitle(LanguageText(kPageTitle));
  TPropertyGroup group;
  group.AddDescriptor(TPropertyDescriptor::Field(kNamesField, LanguageText(kNamesLabel),
                                                 LanguageText(kNamesHelp),
                                                 TPropertyDescriptor::kText, 4096, 40, 0,
                                                 GetDSN()));
  page.AddGroup(group);
  pages->AddPage(page);
}

bool TDNSPlugin::ParsePropertiesPage(const TPropertyRecord& form, TString& error, bool store) {
  TString names;
  if (!form.GetValue(kNamesField, &names)) {
    error = LanguageText(kMissingFieldText);
    return false;
  }
  names.Trim();
  if (names.IsEmpty()) {
    error = LanguageText(kEmptyText);
    return false;
  }
  if (names.Find(".") < 0) {
    error = LanguageText(kNoDotText);
    return false;
  }
  if (store) SetDSN(names);
  return true;
}

}  // namespace ov
