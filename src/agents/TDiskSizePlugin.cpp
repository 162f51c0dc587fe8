#include "agents/TDiskSizePlugin.h"

#include <cstdlib>
#include <string>

#include "agents/WindowsHostLogon.h"
#include "clients/perf/PerfQueries.h"
#include "core/IAgentOwner.h"
#include "core/TPropertyPageList.h"
#include "foundation/DataFileEntries.h"
#include "foundation/Escaping.h"
#include "foundation/LineBreaks.h"
#include "foundation/TPropertyRecord.h"
#include "platform/DiskSpace.h"

namespace ov {

namespace {

constexpr const char* kWindowsNameKey = "PLUGIN_DISK";
constexpr const char* kUnixNameKey = "PLUGIN_DISK_UN";
constexpr const char* kMinimumKey = "PLUGIN_FDS";
constexpr const char* kShareKey = "PLUGIN_DISK_GD";
constexpr const char* kUnitKey = "PLUGIN_DISK_PU";
constexpr double kMegabytesPerGigabyte = 1024.0;
constexpr uint64_t kBytesPerMegabyte = 1048576;
// df -k: file system, 1K-blocks, used, available (in 1024-byte blocks), ...
constexpr int kAvailableField = 3;
// A disk list's line: file system, size, used, available, use%, mount point.
constexpr int kListFields = 6;

}  // namespace

TDiskSizePlugin::TDiskSizePlugin()
    : THostResourcePlugin("Disksize Agent", kDescriptionText, kParameter) {
  SetTypeName("Disk size");
  SetIcon("sym_discsize.gif");
  SetTextIcon("txt_disksize.gif");
  SetHelpPage("doc.xsi?docpage=255.htm");
  SetPort(kUnixPort);
}

bool TDiskSizePlugin::Test(bool regular) { return TestByHostType(regular, false); }

bool TDiskSizePlugin::TestWindowsHost(bool regular) {
  if (!m_share) {
    double megabytes = 0;
    const TRefPtr<TPerfHost> host =
        RunWindowsStep(regular, {kLogonFailedText, kReadFailedText},
                       [&](TPerfHost& record, const TString& hostName) {
                         return PerfGetFreeDiskSpace(megabytes, &record, &m_windowsDisk,
                                                     hostName);
                       });
    if (host == nullptr) return false;
    return Judge(static_cast<float>(megabytes), m_windowsDisk, regular);
  }
  // The share is read without the performance data, after the same logon.
  if (HostRefusesLogon(*this)) {
    StoreStatisticsValue(TStatisticsParameter::kNoValue);
    return FailBadLogon(*this, kLogonFailedText);
  }
  const TString host = GetOwner() != nullptr ? GetHostAddress() : TString();
  const TString path = TString::Formatted("\\\\%s\\%s\\", host.CStr(), m_windowsDisk.CStr());
  uint64_t bytes = 0;
  if (const platform::Error error = platform::GetShareFreeSpace(path.Str(), bytes)) {
    return FailReading(regular, TString::Formatted(LanguageText(kReadFailedText).CStr(),
                                                   error.Text().c_str()));
  }
  return Judge(static_cast<float>(bytes / kBytesPerMegabyte), m_windowsDisk, regular);
}

bool TDiskSizePlugin::TestUnixHost(bool regular) {
  // Refused before any connection: the name would end the remote command line.
  if (HasLineBreakOrNul(m_unixDisk.View())) {
    return FailReading(regular, TString(kLineBreakInNameText));
  }
  // The name reaches the remote shell as one single-quoted word, so it can add no command.
  const std::string command =
      GetTelnetOption() ? std::string(kCommand)
                        : std::string(kCommand) + QuoteForShell(m_unixDisk).Str();
  return RunUnixStep(regular, {command.c_str(), kTelnetErrorText, kSshErrorText});
}

bool TDiskSizePlugin::ParseUnixOutput(const TString& output, bool regular) {
  TPtrArray<TString> lines;
  TakeOutputLines(output, lines);
  for (const TString& line : lines) {
    TPtrArray<TString> fields;
    SplitFields(line, fields);
    // The first column: a mount point (the last one) never matches.
    if (fields.GetCount() <= kAvailableField || fields.GetAt(0) != m_unixDisk) continue;
    const double kilobytes = std::strtod(fields.GetAt(kAvailableField).CStr(), nullptr);
    return Judge(static_cast<float>(kilobytes / 1024.0), m_unixDisk, regular);
  }
  return FailReading(regular, LanguageText(kNotFoundText));
}

bool TDiskSizePlugin::Judge(float megabytes, const TString& disk, bool regular) {
  StoreStatisticsValue(megabytes);
  const bool gigabytes = megabytes >= kMegabytesPerGigabyte;
  // Without an error record only whether the value could be read counts.
  if (megabytes >= static_cast<float>(m_minimum) || !regular) {
    const TString text =
        gigabytes ? TString::Formatted(LanguageText(kFreeGigabytesText).CStr(), disk.CStr(),
                                       megabytes / kMegabytesPerGigabyte)
                  : TString::Formatted(LanguageText(kFreeMegabytesText).CStr(), disk.CStr(),
                                       static_cast<int>(megabytes));
    SetResultText(text.CStr());
    return true;
  }
  const TString message =
      gigabytes ? TString::Formatted(LanguageText(kBelowMinimumGigabytesText).CStr(), disk.CStr(),
                                     megabytes / kMegabytesPerGigabyte,
                                     static_cast<double>(m_minimum))
                : TString::Formatted(LanguageText(kBelowMinimumText).CStr(), disk.CStr(),
                                     static_cast<int>(megabytes), static_cast<int>(m_minimum));
  AddError(message);
  SetResultText(message.CStr());
  return false;
}

bool TDiskSizePlugin::ListUnixDisks(IAgentContext& context, const TString& host, uint32_t port,
                                    const TString& userName, const TString& password,
                                    TPtrArray<TString>& disks, bool telnet) {
  TString output;
  if (!RunListCommand(context, host, port, userName, password, kListCommand, telnet, output)) {
    return false;
  }
  TPtrArray<TPtrArray<TString>> lines;
  TakeListLines(output, lines);
  for (const TPtrArray<TString>& fields : lines) {
    if (fields.GetCount() >= kListFields) disks.Add(fields.GetAt(0));
  }
  return true;
}

double TDiskSizePlugin::GetStatisticsThreshold() const {
  return m_unit == kUnitMegabyte ? static_cast<double>(m_minimum)
                                 : static_cast<double>(m_minimum) / kMegabytesPerGigabyte;
}

void TDiskSizePlugin::ApplyUnit() {
  ApplyStatisticsThreshold();
  if (TStatisticsParameter* parameter = FindStatisticsParameter(kParameter)) {
    parameter->SetUnit(m_unit == kUnitMegabyte ? "MB" : "GB");
  }
}

void TDiskSizePlugin::AttachStatistics(bool spreadFirstTest) {
  THostResourcePlugin::AttachStatistics(spreadFirstTest);
  ApplyUnit();
}

void TDiskSizePlugin::ConvertStatisticsValues(uint16_t parameterId,
                                              TPtrArray<TStatSample>& samples) {
  // The test and the minimum stay in megabytes; only what is shown changes.
  if (parameterId != kParameter || m_unit == kUnitMegabyte) return;
  for (TStatSample& sample : samples) {
    if (sample.value != TStatSample::kNoValue) {
      sample.value = static_cast<float>(sample.value / kMegabytesPerGigabyte);
    }
  }
}

void TDiskSizePlugin::LoadSettings(TDataFile* file, const TString& key) {
  if (key == kWindowsNameKey) {
    m_windowsDisk = ReadTextValue(*file);
  } else if (key == kUnixNameKey) {
    m_unixDisk = ReadTextValue(*file);
  } else if (key == kMinimumKey) {
    m_minimum = ReadLongValue(*file);
  } else if (key == kShareKey) {
    m_share = ReadByteValue(*file) != 0;
  } else if (key == kUnitKey) {
    m_unit = ReadLongValue(*file);
  }
  LoadTelnetOption(file, key);
}

void TDiskSizePlugin::SaveSettings(TDataFile* file) {
  WriteTextEntry(*file, kWindowsNameKey, m_windowsDisk);
  WriteTextEntry(*file, kUnixNameKey, m_unixDisk);
  WriteLongEntry(*file, kMinimumKey, m_minimum);
  WriteByteEntry(*file, kShareKey, m_share ? 1 : 0);
  WriteLongEntry(*file, kUnitKey, m_unit);
  SaveTelnetOption(file);
}

uint32_t TDiskSizePlugin::GetSize() const {
  return TTavrixPlugin::GetSize() +
         static_cast<uint32_t>(m_windowsDisk.GetLength() + m_unixDisk.GetLength());
}

void TDiskSizePlugin::BuildPropertiesPage(TPropertyPageList* pages) {
  if (pages == nullptr) return;
  TPropertyPage page;
  page.SetTitle(LanguageText(kPageTitle));
  TPropertyGroup group;
  group.AddDescriptor(
      TPropertyDescriptor::Field("txtFreeSize", LanguageText(kMinimumLabel),
                                 LanguageText(kMinimumHelp), TPropertyDescriptor::kText, 20, 15, 0,
                                 TString::Formatted("%d", static_cast<int>(m_minimum))));
  TPropertyDescriptor unit;
  unit.SetFieldName("cmbUnit");
  unit.SetName("Presentation unit");
  unit.SetLabel("Select presentation unit");
  unit.SetType(TPropertyDescriptor::kSelection);
  unit.AddOption("1", "Megabyte", m_unit == kUnitMegabyte ? 1 : 0);
  unit.AddOption("2", "Gigabyte", m_unit == kUnitGigabyte ? 1 : 0);
  group.AddDescriptor(unit);
  page.AddGroup(group);
  pages->AddPage(page);

  TPropertyGroup windows;
  windows.AddDescriptor(PickedNameField("txtDiskNameWin", LanguageText(kNameLabel),
                                        LanguageText(kWindowsNameHelp), 255, 20, m_windowsDisk,
                                        "LogicalDisk"));
  windows.AddDescriptor(TPropertyDescriptor::Field(
      "chkGDFSEx", "Use Windows share", "Use Win32 API instead of Windows performance API",
      TPropertyDescriptor::kCheckBox, 0, 0, 0, m_share ? "1" : ""));
  AddWindowsVariantPage(*pages, kWindowsPageTitle, windows, !m_unixDisk.IsEmpty());

  TPropertyGroup unix;
  unix.AddDescriptor(PickedNameField("txtDiskNameUnix", LanguageText(kNameLabel),
                                     LanguageText(kUnixNameHelp), 255, 20, m_unixDisk,
                                     "LogicalDisk_UNIX"));
  AddUnixVariantPage(*pages, kUnixPageTitle, unix,
                     m_windowsDisk.IsEmpty() ? TUnixLogon::kShown : TUnixLogon::kBlank);
}

bool TDiskSizePlugin::ParsePropertiesPage(const TPropertyRecord& form, TString& error,
                                          bool store) {
  TString windowsName;
  TString unixName;
  TString minimum;
  if (!form.GetValue("txtDiskNameWin", &windowsName) ||
      !form.GetValue("txtDiskNameUnix", &unixName) || !form.GetValue("txtFreeSize", &minimum)) {
    error = LanguageText(kMissingFieldText);
    return false;
  }
  windowsName.Trim();
  unixName.Trim();
  minimum.Trim();
  const bool windows = !windowsName.IsEmpty();
  if (!store) {
    if (!CheckOneVariantName(windowsName, unixName, kNoNameText, kBothNamesText, error)) {
      return false;
    }
    if (windows && ReadLogonFields(form)) {
      error = LanguageText(kNameAndLogonText);
      return false;
    }
    if (HasLineBreakOrNul(unixName.View())) {
      error = kLineBreakInNameText;
      return false;
    }
    // A number the field cannot hold is refused like any other bad one.
    const unsigned long long value = std::strtoull(minimum.CStr(), nullptr, 10);
    if (minimum.IsEmpty() || !minimum.IsNumeric() || value == 0 || value > 0xFFFFFFFFull) {
      error = LanguageText(kMinimumInvalidText);
      return false;
    }
    return ParseVariantFields(form, windows, error, false);
  }
  if (!ParseVariantFields(form, windows, error, true)) return false;
  m_windowsDisk = windowsName;
  m_unixDisk = unixName;
  TString share;
  m_share = form.GetValue("chkGDFSEx", &share);
  TString unit;
  if (form.GetValue("cmbUnit", &unit)) {
    // The options count the other way round from the stored unit.
    if (unit == "1") m_unit = kUnitMegabyte;
    if (unit == "2") m_unit = kUnitGigabyte;
  }
  SetOwnerHostTypeIfUnset(windows);
  m_minimum = static_cast<uint32_t>(std::strtoul(minimum.CStr(), nullptr, 10));
  ApplyUnit();
  return true;
}

void TDiskSizePlugin::CopyFrom(const TTavrixPlugin& other) {
  TTavrixPlugin::CopyFrom(other);
  if (const auto* disk = dynamic_cast<const TDiskSizePlugin*>(&other)) {
    m_windowsDisk = disk->m_windowsDisk;
    m_unixDisk = disk->m_unixDisk;
    m_minimum = disk->m_minimum;
    m_unit = disk->m_unit;
    m_share = disk->m_share;
  }
}

}  // namespace ov
