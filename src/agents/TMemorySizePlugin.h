// TMemorySizePlugin: watches the free physical memory of the owner's host, which must keep
// at least a minimum number of megabytes. A Windows host (this one) is read through its
// performance data, where a failed test can list every process's working set in its error
// record; a Unix host runs "free -m" over SSH2 or Telnet. One thread at a time, like every
// agent.
#pragma once

#include <cstdint>

#include "agents/THostResourcePlugin.h"
#include "foundation/TString.h"

namespace ov {

class TMemorySizePlugin : public THostResourcePlugin {
  OV_DECLARE_CLASS(TMemorySizePlugin, "TTavrixPlugin")

 public:
  static constexpr uint8_t kParameter = 10;
  static constexpr const char* kCommand = "free -m";
  // Language texts.
  static constexpr uint32_t kUnexpectedOutputText = 2;
  static constexpr uint32_t kTelnetErrorText = 20;
  static constexpr uint32_t kReadFailedText = 31;
  static constexpr uint32_t kBelowMinimumText = 32;
  static constexpr uint32_t kSshErrorText = 33;
  static constexpr uint32_t kMinimumInvalidText = 104;
  static constexpr uint32_t kMinimumLabel = 105;
  static constexpr uint32_t kMinimumHelp = 157;
  static constexpr uint32_t kDescriptionText = 220;
  static constexpr uint32_t kPageTitle = 240;
  static constexpr uint32_t kUnixPageTitle = 241;
  static constexpr uint32_t kReportPageTitle = 302;
  static constexpr uint32_t kReportLabel = 303;
  static constexpr uint32_t kReportHelp = 304;
  static constexpr uint32_t kFreeText = 361;
  static constexpr uint32_t kLogonFailedText = 474;

  TMemorySizePlugin();

  bool Test(bool regular) override;
  bool TestWindowsHost(bool regular) override;
  bool TestUnixHost(bool regular) override;
  bool ParseUnixOutput(const TString& output, bool regular) override;
  void LoadSettings(TDataFile* file, const TString& key) override;
  void SaveSettings(TDataFile* file) override;
  void BuildPropertiesPage(TPropertyPageList* pages) override;
  bool ParsePropertiesPage(const TPropertyRecord& form, TString& error, bool store) override;
  void CopyFrom(const TTavrixPlugin& other) override;

  uint32_t GetMinimum() const { return m_minimum; }
  void SetMinimum(uint32_t megabytes) { m_minimum = megabytes; }
  bool GetProcessReport() const { return m_processReport; }
  void SetProcessReport(bool on) { m_processReport = on; }

 protected:
  double GetStatisticsThreshold() const override { return m_minimum; }

 private:
  // Stores the reading, sets its result text and judges it; the error record of a reading
  // below the minimum gets the process report when `host` is given and the report is on.
  bool Judge(uint32_t megabytes, bool regular, TPerfHost* host);

  uint32_t m_minimum = 50;
  bool m_processReport = false;
};

}  // namespace ov
