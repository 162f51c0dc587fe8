#include "agents/TMemorySizePlugin.h"

#include <cstdlib>

#include "clients/perf/PerfQueries.h"
#include "core/IAgentOwner.h"
#include "core/TPropertyPageList.h"
#include "foundation/DataFileEntries.h"
#include "foundation/TPropertyRecord.h"

namespace ov {

namespace {

constexpr const char* kMinimumKey = "PLUGIN_FDS";
constexpr const char* kReportKey = "PL_MEM_DETAIL";
constexpr double kBytesPerMegabyte = 1048576.0;
// In "free -m" the six column headings come first, then the memory line's label, total and
// used: the tenth field is its free column.
constexpr int kFreeField = 9;

}  // namespace

TMemorySizePlugin::TMemorySizePlugin()
    : THostResourcePlugin("Free memory Agent", kDescriptionText, kParameter) {
  SetTypeName("Memory size");
  SetIcon("sym_memorysize.gif");
  SetTextIcon("txt_memorysize.gif");
  SetHelpPage("doc.xsi?docpage=266.htm");
  SetPort(kUnixPort);
}

bool TMemorySizePlugin::Test(bool regular) { return TestByHostType(regular, false); }

bool TMemorySizePlugin::TestWindowsHost(bool regular) {
  double megabytes = 0;
  const TRefPtr<TPerfHost> host =
      RunWindowsStep(regular, {kLogonFailedText, kReadFailedText},
                     [&](TPerfHost& record, const TString& hostName) {
                       if (PerfGetAvailableMBytes(megabytes, &record, hostName)) return true;
                       double bytes = 0;
                       if (!PerfGetAvailableBytes(bytes, &record, hostName)) return false;
                       megabytes = bytes / kBytesPerMegabyte;
                       return true;
                     });
  if (host == nullptr) return false;
  // Whole megabytes, cut off: one byte short of 100 MB is 99 MB.
  return Judge(static_cast<uint32_t>(megabytes), regular, host.Get());
}

bool TMemorySizePlugin::TestUnixHost(bool regular) {
  return RunUnixStep(regular, {kCommand, kTelnetErrorText, kSshErrorText});
}

bool TMemorySizePlugin::ParseUnixOutput(const TString& output, bool regular) {
  TPtrArray<TString> fields;
  SplitFields(output, fields);
  if (fields.GetCount() <= kFreeField)
    return FailReading(regular, LanguageText(kUnexpectedOutputText));
  const uint32_t megabytes =
      static_cast<uint32_t>(std::strtoul(fields.GetAt(kFreeField).CStr(), nullptr, 10));
  return Judge(megabytes, regular, nullptr);
}

bool TMemorySizePlugin::Judge(uint32_t megabytes, bool regular, TPerfHost* host) {
  StoreStatisticsValue(static_cast<float>(megabytes));
  SetResultText(TString::Formatted(LanguageText(kFreeText).CStr(), megabytes).CStr());
  // Without an error record only whether the value could be read counts.
  if (megabytes >= m_minimum || !regular) return true;
  TString entry = TString::Formatted(LanguageText(kBelowMinimumText).CStr(), megabytes, m_minimum);
  if (host != nullptr && m_processReport) AppendMemoryReport(entry, *host, GetHostAddress());
  AddError(entry);
  return false;
}

void TMemorySizePlugin::LoadSettings(TDataFile* file, const TString& key) {
  if (key == kMinimumKey) {
    m_minimum = ReadLongValue(*file);
  } else if (key == kReportKey) {
    m_processReport = ReadByteValue(*file) != 0;
  }
  LoadTelnetOption(file, key);
}

void TMemorySizePlugin::SaveSettings(TDataFile* file) {
  WriteLongEntry(*file, kMinimumKey, m_minimum);
  WriteByteEntry(*file, kReportKey, m_processReport ? 1 : 0);
  SaveTelnetOption(file);
}

void TMemorySizePlugin::BuildPropertiesPage(TPropertyPageList* pages) {
  if (pages == nullptr) return;
  TPropertyPage page;
  page.SetTitle(LanguageText(kPageTitle));
  TPropertyGroup group;
  group.AddDescriptor(
      TPropertyDescriptor::Field("txtFreeSize", LanguageText(kMinimumLabel),
                                 LanguageText(kMinimumHelp), TPropertyDescriptor::kText, 20, 15, 0,
                                 TString::Formatted("%d", static_cast<int>(m_minimum))));
  AddUnixLogonFields(group, false);
  page.AddGroup(group);
  pages->AddPage(page);

  TPropertyPage reportPage;
  reportPage.SetTitle(LanguageText(kReportPageTitle));
  TPropertyGroup report;
  report.AddDescriptor(TPropertyDescriptor::Field(
      "chkWinReport", LanguageText(kReportLabel), LanguageText(kReportHelp),
      TPropertyDescriptor::kCheckBox, 0, 0, 0, m_processReport ? "1" : ""));
  reportPage.AddGroup(report);
  pages->AddPage(reportPage);

  // The logon fields stand on the first page: they decide the variant.
  AddUnixVariantPage(*pages, kUnixPageTitle, TPropertyGroup(), TUnixLogon::kElsewhere);
}

bool TMemorySizePlugin::ParsePropertiesPage(const TPropertyRecord& form, TString& error,
                                            bool store) {
  TString minimum;
  if (!form.GetValue("txtFreeSize", &minimum)) {
    error = LanguageText(kMissingFieldText);
    return false;
  }
  minimum.Trim();
  const bool logon = ReadLogonFields(form);
  if (!store) {
    // A number the field cannot hold is refused like any other bad one.
    const unsigned long long value = std::strtoull(minimum.CStr(), nullptr, 10);
    if (minimum.IsEmpty() || !minimum.IsNumeric() || value == 0 || value > 0xFFFFFFFFull) {
      error = LanguageText(kMinimumInvalidText);
      return false;
    }
    if (!ParsePortField(form, error, false) || !ParseTelnetField(form, error, false)) {
      return false;
    }
    return !logon || ParseHostLogonFields(form, error, false);
  }
  if (!ParsePortField(form, error, true) || !ParseTelnetField(form, error, true)) return false;
  // Credentials make it a Unix host (they log on there); without them the host's own
  // performance data are read.
  TString check;
  const bool unixLogon = logon && ParseHostLogonFields(form, check, false);
  if (unixLogon && !ParseHostLogonFields(form, error, true)) return false;
  SetOwnerHostTypeIfUnset(!unixLogon);
  m_minimum = static_cast<uint32_t>(std::strtoul(minimum.CStr(), nullptr, 10));
  ApplyStatisticsThreshold();
  TString report;
  m_processReport = form.GetValue("chkWinReport", &report);
  return true;
}

void TMemorySizePlugin::CopyFrom(const TTavrixPlugin& other) {
  TTavrixPlugin::CopyFrom(other);
  if (const auto* memory = dynamic_cast<const TMemorySizePlugin*>(&other)) {
    m_processReport = memory->m_processReport;
    m_minimum = memory->m_minimum;
  }
}

}  // namespace ov
