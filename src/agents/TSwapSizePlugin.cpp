#include "agents/TSwapSizePlugin.h"

#include <bit>
#include <cstdlib>
#include <string_view>

#include "clients/perf/PerfQueries.h"
#include "core/IAgentOwner.h"
#include "core/TPropertyPageList.h"
#include "foundation/DataFileEntries.h"
#include "foundation/TPropertyRecord.h"

namespace ov {

namespace {

constexpr const char* kMinimumKey = "PLUGIN_MAXLOAD";
constexpr const char* kNameKey = "PLUGIN_SWAP";
constexpr const char* kReportKey = "PL_SWAP_DETAIL";
// The swap line of "free -m": label, total, used, free.
constexpr int kSwapFields = 4;
// Older procps print a buffers line between the memory and the swap line: the fourth line.
constexpr int kFallbackLine = 3;

// The line of the output whose first field is "Swap:"; else the fourth line. False when the
// output has neither (fewer than three line feeds). The last line counts without a line
// feed too.
bool FindSwapLine(std::string_view output, std::string_view& line) {
  std::string_view fallback;
  int feeds = 0;
  size_t start = 0;
  while (start <= output.size()) {
    size_t end = output.find('\n', start);
    if (end == std::string_view::npos) end = output.size();
    const std::string_view current = output.substr(start, end - start);
    const size_t first = current.find_first_not_of(" \t\r");
    if (first != std::string_view::npos && current.substr(first).starts_with("Swap:")) {
      line = current;
      return true;
    }
    if (feeds == kFallbackLine) fallback = current;
    if (end == output.size()) break;
    ++feeds;
    start = end + 1;
  }
  if (feeds < kFallbackLine) return false;
  line = fallback;
  return true;
}

}  // namespace

TSwapSizePlugin::TSwapSizePlugin()
    : THostResourcePlugin("Swap size Agent", kDescriptionText, kParameter) {
  SetTypeName("Swap size");
  SetIcon("sym_swapsize.gif");
  SetTextIcon("txt_swapsize.gif");
  SetHelpPage("doc.xsi?docpage=280.htm");
  SetPort(kUnixPort);
}

bool TSwapSizePlugin::Test(bool regular) { return TestByHostType(regular, true); }

bool TSwapSizePlugin::TestWindowsHost(bool regular) {
  double usage = 0;
  bool noSwap = false;
  const TRefPtr<TPerfHost> host = RunWindowsStep(
      regular, {kLogonFailedText, kReadFailedText},
      [&](TPerfHost& record, const TString& hostName) {
        return PerfGetPagingFileUsage(usage, &record,
                                      m_pagingFile.IsEmpty() ? nullptr : &m_pagingFile, hostName,
                                      &noSwap) ||
               noSwap;
      });
  if (host == nullptr) return false;
  if (noSwap) return JudgeNoSwap(regular);
  const float free = static_cast<float>(100.0 - usage);
  StoreStatisticsValue(free);
  SetResultText(
      TString::Formatted(LanguageText(kFreeText).CStr(), static_cast<double>(free)).CStr());
  if (free >= m_minimum || !regular) return true;
  TString entry = TString::Formatted(LanguageText(kBelowMinimumText).CStr(),
                                     static_cast<double>(free), static_cast<double>(m_minimum));
  if (m_processReport) AppendMemoryReport(entry, *host, GetHostAddress());
  AddError(entry);
  return false;
}

bool TSwapSizePlugin::TestUnixHost(bool regular) {
  return RunUnixStep(regular, {kCommand, kRemoteErrorText, kRemoteErrorText});
}

bool TSwapSizePlugin::ParseUnixOutput(const TString& output, bool regular) {
  std::string_view line;
  // Nothing to read: the test fails without a text.
  if (!FindSwapLine(output.View(), line)) return false;
  TPtrArray<TString> fields;
  SplitFields(TString(line), fields);
  if (fields.GetCount() < kSwapFields) {
    StoreStatisticsValue(TStatisticsParameter::kNoValue);
    return false;
  }
  const double total = std::strtod(fields.GetAt(1).CStr(), nullptr);
  const double used = std::strtod(fields.GetAt(2).CStr(), nullptr);
  if (total <= 0) return JudgeNoSwap(regular);
  const auto free = static_cast<float>(100.0 - used / total * 100.0);
  StoreStatisticsValue(free);
  // Without an error record only whether the output could be read counts.
  if (free >= m_minimum || !regular) {
    SetResultText(
        TString::Formatted(LanguageText(kFreeText).CStr(), static_cast<double>(free)).CStr());
    return true;
  }
  const TString message =
      TString::Formatted(LanguageText(kBelowMinimumText).CStr(), static_cast<double>(free),
                         static_cast<double>(m_minimum));
  SetResultText(message.CStr());
  AddError(message);
  return false;
}

bool TSwapSizePlugin::JudgeNoSwap(bool regular) {
  // No percentage to give: the chart shows a gap rather than a made-up value.
  StoreStatisticsValue(TStatisticsParameter::kNoValue);
  // Without an error record only whether the host could be read counts.
  if (m_minimum <= 0.0f || !regular) {
    SetResultText(kNoSwapText);
    return true;
  }
  const TString message =
      TString::Formatted(kNoSwapBelowMinimumText, static_cast<double>(m_minimum));
  SetResultText(message.CStr());
  AddError(message);
  return false;
}

void TSwapSizePlugin::LoadSettings(TDataFile* file, const TString& key) {
  if (key == kMinimumKey) {
    m_minimum = std::bit_cast<float>(ReadLongValue(*file));
  } else if (key == kNameKey) {
    m_pagingFile = ReadTextValue(*file);
  } else if (key == kReportKey) {
    m_processReport = ReadByteValue(*file) != 0;
  }
  LoadTelnetOption(file, key);
}

void TSwapSizePlugin::SaveSettings(TDataFile* file) {
  WriteLongEntry(*file, kMinimumKey, std::bit_cast<uint32_t>(m_minimum));
  WriteTextEntry(*file, kNameKey, m_pagingFile);
  WriteByteEntry(*file, kReportKey, m_processReport ? 1 : 0);
  SaveTelnetOption(file);
}

uint32_t TSwapSizePlugin::GetSize() const {
  return TTavrixPlugin::GetSize() + static_cast<uint32_t>(m_pagingFile.GetLength());
}

void TSwapSizePlugin::BuildPropertiesPage(TPropertyPageList* pages) {
  if (pages == nullptr) return;
  const bool windows = !m_pagingFile.IsEmpty();
  TPropertyPage page;
  page.SetTitle(LanguageText(kPageTitle));
  TPropertyGroup group;
  group.AddDescriptor(
      TPropertyDescriptor::Field("txtSwapSize", LanguageText(kMinimumLabel),
                                 LanguageText(kMinimumHelp), TPropertyDescriptor::kText, 20, 10, 0,
                                 TString::Formatted("%.1f", static_cast<double>(m_minimum))));
  page.AddGroup(group);
  pages->AddPage(page);

  TPropertyGroup windowsGroup;
  windowsGroup.AddDescriptor(PickedNameField("txtSwapFile", LanguageText(kNameLabel),
                                             LanguageText(kNameHelp), 255, 20, m_pagingFile,
                                             "Paging File"));
  windowsGroup.AddDescriptor(TPropertyDescriptor::Field(
      "chkWinReport", LanguageText(kReportLabel), LanguageText(kReportHelp),
      TPropertyDescriptor::kCheckBox, 0, 0, 0, m_processReport ? "1" : ""));
  AddWindowsVariantPage(*pages, kWindowsPageTitle, windowsGroup, !windows);
  AddUnixVariantPage(*pages, kUnixPageTitle, TPropertyGroup(),
                     windows ? TUnixLogon::kBlank : TUnixLogon::kShown);
}

bool TSwapSizePlugin::ParsePropertiesPage(const TPropertyRecord& form, TString& error, bool store) {
  TString name;
  TString minimum;
  if (!form.GetValue("txtSwapFile", &name) || !form.GetValue("txtSwapSize", &minimum)) {
    error = LanguageText(kMissingFieldText);
    return false;
  }
  name.Trim();
  minimum.Trim();
  const bool windows = !name.IsEmpty();
  if (!store) {
    const bool logon = ReadLogonFields(form);
    if (!windows && !logon) {
      error = LanguageText(kNoNameNorLogonText);
      return false;
    }
    if (windows && logon) {
      error = LanguageText(kNameAndLogonText);
      return false;
    }
    const double value = std::atof(minimum.CStr());
    if (minimum.IsEmpty() || !IsDecimalText(minimum.View()) || value <= 0 || value > 100) {
      error = LanguageText(kMinimumInvalidText);
      return false;
    }
    if (!ParseVariantFields(form, windows, error, false)) return false;
    // The variant the form was filled in for is the host's, also before anything is stored.
    SetOwnerHostTypeIfUnset(windows);
    return true;
  }
  if (!ParseVariantFields(form, windows, error, true)) return false;
  SetOwnerHostTypeIfUnset(windows);
  m_pagingFile = name;
  m_minimum = static_cast<float>(std::atof(minimum.CStr()));
  ApplyStatisticsThreshold();
  TString report;
  m_processReport = form.GetValue("chkWinReport", &report);
  return true;
}

void TSwapSizePlugin::CopyFrom(const TTavrixPlugin& other) {
  TTavrixPlugin::CopyFrom(other);
  if (const auto* swap = dynamic_cast<const TSwapSizePlugin*>(&other)) {
    m_pagingFile = swap->m_pagingFile;
    m_minimum = swap->m_minimum;
    m_processReport = swap->m_processReport;
  }
}

}  // namespace ov
