// TCPULoadPlugin: watches the processor load of the owner's host: one processor, or all of
// them as "_Total", read from the host's performance data over one second, must stay at or
// below a maximum percentage. A failed test can list every process's share of processor time
// in its error record. One thread at a time, like every agent.
#pragma once

#include <cstdint>

#include "agents/THostResourcePlugin.h"
#include "foundation/TString.h"

namespace ov {

class TCPULoadPlugin : public THostResourcePlugin {
  OV_DECLARE_CLASS(TCPULoadPlugin, "TTavrixPlugin")

 public:
  static constexpr uint8_t kParameter = 5;
  // Language texts.
  static constexpr uint32_t kFailureText = 23;
  static constexpr uint32_t kAboveMaximumText = 24;
  static constexpr uint32_t kProcessorEmptyText = 90;
  static constexpr uint32_t kMaximumEmptyText = 92;
  static constexpr uint32_t kMaximumInvalidText = 93;
  static constexpr uint32_t kProcessorLabel = 94;
  static constexpr uint32_t kMaximumLabel = 95;
  static constexpr uint32_t kProcessorHelp = 151;
  static constexpr uint32_t kMaximumHelp = 152;
  static constexpr uint32_t kDescriptionText = 217;
  static constexpr uint32_t kReportHeading = 276;
  static constexpr uint32_t kReportLabel = 279;
  static constexpr uint32_t kReportHelp = 280;
  static constexpr uint32_t kReportFailedText = 282;
  static constexpr uint32_t kLoadText = 344;
  static constexpr uint32_t kPageTitle = 345;
  static constexpr uint32_t kLogonPageTitle = 563;

  TCPULoadPlugin();

  bool Test(bool regular) override;
  void LoadSettings(TDataFile* file, const TString& key) override;
  void SaveSettings(TDataFile* file) override;
  void BuildPropertiesPage(TPropertyPageList* pages) override;
  bool ParsePropertiesPage(const TPropertyRecord& form, TString& error, bool store) override;
  void CopyFrom(const TTavrixPlugin& other) override;

  const TString& GetProcessor() const { return m_processor; }
  void SetProcessor(const TString& processor) { m_processor = processor; }
  float GetMaxLoad() const { return m_maxLoad; }
  void SetMaxLoad(float percent) { m_maxLoad = percent; }
  bool GetProcessReport() const { return m_processReport; }
  void SetProcessReport(bool on) { m_processReport = on; }

 protected:
  double GetStatisticsThreshold() const override { return m_maxLoad; }

 private:
  // The error record of a load above the maximum, with the process report when it is on.
  TString AboveMaximumEntry(double load, TPerfHost& host, const TString& hostName);

  TString m_processor{"0"};
  float m_maxLoad = 50.0f;
  bool m_processReport = false;
};

}  // namespace ov
