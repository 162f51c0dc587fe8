#include "agents/TTCPPortScanPlugin.h"

#include <string>
#include <string_view>

#include "clients/TSocket.h"
#include "core/TPropertyPageList.h"
#include "foundation/DataFileEntries.h"
#include "foundation/TPropertyRecord.h"

namespace ov {

namespace {

// The value of a text's leading decimal digits (0 without any), held below 2^31 so that
// an overlong number stays a port no host has.
uint32_t LeadingNumber(std::string_view text) {
  uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value > 100000000 ? 1000000000 : value * 10 + static_cast<uint32_t>(c - '0');
  }
  return value;
}

// The parts of a text between any of the separators, empty parts dropped.
std::vector<std::string_view> Split(std::string_view text, std::string_view separators) {
  std::vector<std::string_view> parts;
  std::size_t at = 0;
  while (at <= text.size()) {
    const std::size_t end = text.find_first_of(separators, at);
    const std::size_t stop = end == std::string_view::npos ? text.size() : end;
    if (stop > at) parts.push_back(text.substr(at, stop - at));
    at = stop + 1;
  }
  return parts;
}

}  // namespace

TTCPPortScanPlugin::TTCPPortScanPlugin() : TTavrixPlugin(kFlags) {
  SetName("TCP Port scan");
  SetPort(0);
  SetTypeName("TCP Port scan");
  SetIcon("sym_server.gif");
  SetTextIcon("txt_tcpportscan.gif");
  SetHelpPage("doc.xsi?docpage=282.htm");
  SetDescriptionText(kDescriptionText);
  SetDSN(TString::Formatted("%d,%d-%d,%d,%d,%d,%d,%d,%d,%d,%d,%d", 143, 21, 23, 69, 3389, 1494, 25,
                            110, 80, 443, 53, 389));
}

bool TTCPPortScanPlugin::ParsePortList(const TString& text, std::vector<uint32_t>& ports) {
  if (text.IsEmpty()) return false;
  TString trimmed = text;
  trimmed.Trim();
  for (std::string_view token : Split(trimmed.View(), " ,")) {
    if (token.find('-') == std::string_view::npos) {
      if (ports.size() >= kMaxListPorts) return false;
      ports.push_back(LeadingNumber(token));
      continue;
    }
    const std::vector<std::string_view> ends = Split(token, " -");
    if (ends.size() != 2) return false;
    const auto low = static_cast<int64_t>(LeadingNumber(ends[0]));
    const auto high = static_cast<int64_t>(LeadingNumber(ends[1]));
    if (low >= high) return false;
    if (high - low + 1 > static_cast<int64_t>(kMaxListPorts - ports.size())) return false;
    for (int64_t port = low; port <= high; ++port) ports.push_back(static_cast<uint32_t>(port));
  }
  return true;
}

int TTCPPortScanPlugin::ProbePort(uint32_t port, bool regular) {
  TSocket socket;
  if (!socket.Create(0, TSocket::kTcp)) {
    if (regular) AddError(LanguageText(kSocketFailedText));
    return -1;
  }
  if (GetOwner() == nullptr || port > 0xFFFF) return 1;
  // Each connect is bounded by the connect time-out: a port whose SYN goes unanswered
  // counts as closed once it has passed.
  socket.SetConnectTimeout(GetConnectTimeout());
  if (!socket.Connect(GetHostAddress(), static_cast<uint16_t>(port))) return 1;
  socket.Close();
  return 0;
}

bool TTCPPortScanPlugin::Test(bool regular) {
  std::vector<uint32_t> ports;
  if (!ParsePortList(GetDSN(), ports)) {
    const TString text = LanguageText(kBadListText);
    if (regular) AddError(text);
    SetResultText(text.CStr());
  }
  const bool inverted = IsInverted();
  TString report = LanguageText(inverted ? kClosedReportText : kOpenReportText);
  bool listed = false;
  bool probeError = false;
  for (uint32_t port : ports) {
    const int state = ProbePort(port, regular);
    if (state < 0) {
      probeError = true;
      continue;
    }
    if (state == (inverted ? 1 : 0)) {
      if (listed) report += ",";
      report += TString::Formatted(" %d", static_cast<int>(port));
      listed = true;
    }
  }
  if (listed) {
    if (regular) AddError(report);
    SetResultText(report.CStr());
    return false;
  }
  if (probeError) {
    const TString text = LanguageText(kProbeErrorText);
    if (regular) AddError(text);
    SetResultText(text.CStr());
    return false;
  }
  SetResultText(LanguageText(inverted ? kAllOpenText : kNoneOpenText).CStr());
  return true;
}

void TTCPPortScanPlugin::LoadSettings(TDataFile* file, const TString& key) {
  if (key == kInvertKey) m_invert = ReadByteValue(*file) != 0 ? 1 : 0;
}

void TTCPPortScanPlugin::SaveSettings(TDataFile* file) {
  WriteByteEntry(*file, kInvertKey, m_invert);
}

void TTCPPortScanPlugin::BuildPropertiesPage(TPropertyPageList* pages) {
  if (pages == nullptr) return;
  TPropertyPage page;
  page.SetTitle(LanguageText(kPageTitle));
  TPropertyGroup group;
  group.AddDescriptor(TPropertyDescriptor::Field(
      kPortsField, LanguageText(kPortsLabel),
      TString::Formatted(LanguageText(kPortsHelp).CStr(), kMaxFormPorts),
      TPropertyDescriptor::kText, 200, 25, 0, GetDSN()));
  group.AddDescriptor(TPropertyDescriptor::Field(
      kInvertField, LanguageText(kInvertLabel), LanguageText(kInvertHelp),
      TPropertyDescriptor::kCheckBox, 150, 0, 0, IsInverted() ? "1" : ""));
  page.AddGroup(group);
  pages->AddPage(page);
}

bool TTCPPortScanPlugin::ParsePropertiesPage(const TPropertyRecord& form, TString& error,
                                             bool store) {
  TString list;
  if (!form.GetValue(kPortsField, &list)) {
    error = LanguageText(kMissingFieldText);
    return false;
  }
  std::vector<uint32_t> ports;
  if (list.IsEmpty() || !ParsePortList(list, ports)) {
    error = LanguageText(kBadListText);
    return false;
  }
  if (ports.size() > static_cast<std::size_t>(kMaxFormPorts)) {
    error = LanguageText(kTooManyText);
    return false;
  }
  if (store) {
    SetDSN(list);
    TString invert;
    SetInverted(form.GetValue(kInvertField, &invert) && invert == "1");
  }
  return true;
}

void TTCPPortScanPlugin::CopyFrom(const TTavrixPlugin& other) {
  TTavrixPlugin::CopyFrom(other);
  if (const auto* scan = dynamic_cast<const TTCPPortScanPlugin*>(&other)) {
    m_invert = scan->m_invert;
  }
}

uint32_t TTCPPortScanPlugin::GetSize() const {
  return TTavrixPlugin::GetSize() + static_cast<uint32_t>(sizeof(m_invert));
}

}  // namespace ov
