#include "agents/TCPULoadPlugin.h"

#include <bit>
#include <cstdlib>
#include <string_view>

#include "clients/perf/PerfQueries.h"
#include "core/TPropertyPageList.h"
#include "foundation/DataFileEntries.h"
#include "foundation/TPropertyRecord.h"

namespace ov {

namespace {

constexpr const char* kProcessorKey = "CPU_NR2";
constexpr const char* kMaxLoadKey = "PLUGIN_MAXLOAD";
constexpr const char* kReportKey = "CPU_DETAIL_ERR";

// The report lines of the idle process and of the sum of all are no process's own share.
bool IsOwnProcessLine(std::string_view line) {
  return line.find("Idle ") == std::string_view::npos &&
         line.find("_Total") == std::string_view::npos;
}

}  // namespace

TCPULoadPlugin::TCPULoadPlugin()
    : THostResourcePlugin("CPU load Agent", kDescriptionText, kParameter) {
  SetTypeName("CPU load");
  SetIcon("sym_cpuload.gif");
  SetTextIcon("txt_cpu.gif");
  SetHelpPage("doc.xsi?docpage=253.htm");
  SetPort(0);
}

bool TCPULoadPlugin::Test(bool regular) {
  double load = 0;
  const TRefPtr<TPerfHost> host = RunWindowsStep(
      regular, {kFailureText, kFailureText}, [&](TPerfHost& record, const TString& hostName) {
        return PerfGetProcessorLoad(load, &record, &m_processor, hostName, GetQueryClock());
      });
  if (host == nullptr) return false;
  StoreStatisticsValue(static_cast<float>(load));
  SetResultText(TString::Formatted(LanguageText(kLoadText).CStr(), load).CStr());
  // Without an error record the load is not judged: only whether it could be read counts.
  if (load <= static_cast<double>(m_maxLoad) || !regular) return true;
  AddError(AboveMaximumEntry(load, *host, GetHostAddress()));
  return false;
}

TString TCPULoadPlugin::AboveMaximumEntry(double load, TPerfHost& host,
                                          const TString& hostName) {
  TString entry = TString::Formatted(LanguageText(kAboveMaximumText).CStr(), m_processor.CStr(),
                                     load, static_cast<double>(m_maxLoad));
  if (!m_processReport) return entry;
  TPtrArray<TString> lines;
  if (!PerfGetProcessCpuReport(lines, &host, hostName, GetQueryClock())) {
    entry += "\r\n";
    entry += LanguageText(kReportFailedText);
    return entry;
  }
  entry += "\r\n";
  entry += LanguageText(kReportHeading);
  entry += "\r\n\r\n";
  for (const TString& line : lines) {
    if (IsOwnProcessLine(line.View())) entry += line;
  }
  entry += "\r\n";
  return entry;
}

void TCPULoadPlugin::LoadSettings(TDataFile* file, const TString& key) {
  if (key == kProcessorKey) {
    m_processor = ReadTextValue(*file);
  } else if (key == kMaxLoadKey) {
    m_maxLoad = std::bit_cast<float>(ReadLongValue(*file));
  } else if (key == kReportKey) {
    m_processReport = ReadByteValue(*file) != 0;
  }
}

void TCPULoadPlugin::SaveSettings(TDataFile* file) {
  WriteTextEntry(*file, kProcessorKey, m_processor);
  WriteLongEntry(*file, kMaxLoadKey, std::bit_cast<uint32_t>(m_maxLoad));
  WriteByteEntry(*file, kReportKey, m_processReport ? 1 : 0);
}

void TCPULoadPlugin::BuildPropertiesPage(TPropertyPageList* pages) {
  if (pages == nullptr) return;
  TPropertyPage logonPage;
  logonPage.SetTitle(LanguageText(kLogonPageTitle));
  TPropertyGroup logon;
  AddWindowsLogonFields(logon, false);
  logonPage.AddGroup(logon);
  pages->AddPage(logonPage);

  TPropertyPage page;
  page.SetTitle(LanguageText(kPageTitle));
  TPropertyGroup group;
  TPropertyDescriptor& processor = group.AddDescriptor(TPropertyDescriptor::Field(
      "txtCPUNumber", LanguageText(kProcessorLabel), LanguageText(kProcessorHelp),
      TPropertyDescriptor::kText, 15, 10, 0, m_processor));
  // The form offers the host's processors to pick from.
  processor.SetSelector("Processor");
  processor.SetEnumerate(1);
  group.AddDescriptor(TPropertyDescriptor::Field(
      "txtCPULoad", LanguageText(kMaximumLabel), LanguageText(kMaximumHelp),
      TPropertyDescriptor::kText, 4096, 10, 0,
      TString::Formatted("%.1f", static_cast<double>(m_maxLoad))));
  group.AddDescriptor(TPropertyDescriptor::Field(
      "chkLong", LanguageText(kReportLabel), LanguageText(kReportHelp),
      TPropertyDescriptor::kCheckBox, 0, 0, 0, m_processReport ? "1" : ""));
  page.AddGroup(group);
  pages->AddPage(page);
}

bool TCPULoadPlugin::ParsePropertiesPage(const TPropertyRecord& form, TString& error,
                                         bool store) {
  TString processor;
  TString maximum;
  if (!form.GetValue("txtCPUNumber", &processor) || !form.GetValue("txtCPULoad", &maximum)) {
    error = LanguageText(kMissingFieldText);
    return false;
  }
  processor.Trim();
  maximum.Trim();
  if (!store) {
    if (processor.IsEmpty()) {
      error = LanguageText(kProcessorEmptyText);
      return false;
    }
    if (maximum.IsEmpty()) {
      error = LanguageText(kMaximumEmptyText);
      return false;
    }
    if (!IsDecimalText(maximum.View()) || std::atof(maximum.CStr()) == 0) {
      error = LanguageText(kMaximumInvalidText);
      return false;
    }
    return ParseWindowsLogonFields(form, error, false);
  }
  if (!ParseWindowsLogonFields(form, error, true)) return false;
  m_processor = processor;
  m_maxLoad = static_cast<float>(std::atof(maximum.CStr()));
  ApplyStatisticsThreshold();
  TString report;
  m_processReport = form.GetValue("chkLong", &report);
  return true;
}

void TCPULoadPlugin::CopyFrom(const TTavrixPlugin& other) {
  TTavrixPlugin::CopyFrom(other);
  if (const auto* cpu = dynamic_cast<const TCPULoadPlugin*>(&other)) {
    m_processor = cpu->m_processor;
    m_maxLoad = cpu->m_maxLoad;
    m_processReport = cpu->m_processReport;
  }
}

}  // namespace ov
