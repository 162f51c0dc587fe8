#include "agents/TNetworkBytesPlugin.h"

#include <cstdint>
#include <string_view>

#include "clients/perf/PerfQueries.h"
#include "core/TPropertyPageList.h"
#include "foundation/DataFileEntries.h"
#include "foundation/TPropertyRecord.h"

namespace ov {

namespace {

constexpr const char* kMaximumKey = "TAVRIX_NIC_MAX";
constexpr const char* kInterfaceKey = "TAVRIX_NIC";

// The value of the leading decimal digits, held at the largest maximum there is.
uint32_t LeadingDigitsValue(std::string_view text) {
  uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    if (value > UINT32_MAX) return UINT32_MAX;
  }
  return static_cast<uint32_t>(value);
}

}  // namespace

TNetworkBytesPlugin::TNetworkBytesPlugin()
    : THostResourcePlugin("NIC load agent", kDescriptionText, kParameter) {
  SetTypeName("NIC load");
  SetTextIcon("txt_nicload.gif");
  SetHelpPage("doc.xsi?docpage=267.htm");
}

bool TNetworkBytesPlugin::Test(bool regular) {
  double bytes = 0;
  const TRefPtr<TPerfHost> host = RunWindowsStep(
      regular, {kLogonFailureFormat, kFailureText},
      [&](TPerfHost& record, const TString& hostName) {
        return PerfGetNetworkBytes(bytes, &record, &m_interface, hostName, GetQueryClock());
      });
  if (host == nullptr) return false;
  const double kilobytes = bytes / 1024.0;
  StoreStatisticsValue(static_cast<float>(kilobytes));
  SetResultText(
      TString::Formatted(LanguageText(kRateText).CStr(), static_cast<int>(kilobytes)).CStr());
  // Without an error record the rate is not judged: only whether it could be read counts.
  if (bytes <= static_cast<double>(m_maximum) || !regular) return true;
  AddError(TString::Formatted(LanguageText(kAboveMaximumText).CStr(), m_interface.CStr(), bytes,
                              m_maximum));
  return false;
}

void TNetworkBytesPlugin::LoadSettings(TDataFile* file, const TString& key) {
  if (key == kMaximumKey) {
    m_maximum = ReadLongValue(*file);
  } else if (key == kInterfaceKey) {
    m_interface = ReadTextValue(*file);
  }
}

void TNetworkBytesPlugin::SaveSettings(TDataFile* file) {
  WriteLongEntry(*file, kMaximumKey, m_maximum);
  WriteTextEntry(*file, kInterfaceKey, m_interface);
}

void TNetworkBytesPlugin::BuildPropertiesPage(TPropertyPageList* pages) {
  if (pages == nullptr) return;
  TPropertyPage page;
  page.SetTitle(LanguageText(kPageTitle));
  TPropertyGroup group;
  TPropertyDescriptor& name = group.AddDescriptor(TPropertyDescriptor::Field(
      "txtNIC", LanguageText(kInterfaceLabel), LanguageText(kInterfaceHelp),
      TPropertyDescriptor::kText, 250, 40, 0, m_interface));
  // The form offers the host's interfaces to pick from.
  name.SetSelector("Network Interface");
  name.SetEnumerate(1);
  group.AddDescriptor(TPropertyDescriptor::Field(
      "txtMaxBytes", LanguageText(kMaximumLabel), LanguageText(kMaximumHelp),
      TPropertyDescriptor::kText, 150, 15, 0,
      TString::Formatted("%u", m_maximum)));
  AddWindowsLogonFields(group, false);
  page.AddGroup(group);
  pages->AddPage(page);
}

bool TNetworkBytesPlugin::ParsePropertiesPage(const TPropertyRecord& form, TString& error,
                                              bool store) {
  TString name;
  TString maximum;
  if (!form.GetValue("txtNIC", &name) || !form.GetValue("txtMaxBytes", &maximum)) {
    error = LanguageText(kMissingFieldText);
    return false;
  }
  name.Trim();
  maximum.Trim();
  if (!store) {
    if (name.IsEmpty()) {
      error = LanguageText(kInterfaceEmptyText);
      return false;
    }
    // A sign is no digit: a negative maximum is refused with the rest.
    if (maximum.IsEmpty() || !IsDecimalText(maximum.View())) {
      error = LanguageText(kMaximumInvalidText);
      return false;
    }
    return ParseWindowsLogonFields(form, error, false);
  }
  if (!ParseWindowsLogonFields(form, error, true)) return false;
  m_interface = name;
  m_maximum = LeadingDigitsValue(maximum.View());
  ApplyStatisticsThreshold();
  return true;
}

void TNetworkBytesPlugin::CopyFrom(const TTavrixPlugin& other) {
  TTavrixPlugin::CopyFrom(other);
  if (const auto* nic = dynamic_cast<const TNetworkBytesPlugin*>(&other)) {
    m_interface = nic->m_interface;
    m_maximum = nic->m_maximum;
  }
}

uint32_t TNetworkBytesPlugin::GetSize() const {
  return TTavrixPlugin::GetSize() + static_cast<uint32_t>(m_interface.GetLength());
}

}  // namespace ov
