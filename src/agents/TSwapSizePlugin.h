// TSwapSizePlugin: watches the paging file (swap space) of the owner's host, which must keep
// at least a minimum percentage free. A Windows host (this one) is read through the usage of
// a "Paging File" instance of its performance data, where a failed test can list every
// process's working set in its error record; a Unix host runs "free -m" over SSH2 or Telnet
// and its swap line is read. One thread at a time, like every agent.
#pragma once

#include <cstdint>

#include "agents/THostResourcePlugin.h"
#include "foundation/TString.h"

namespace ov {

class TSwapSizePlugin : public THostResourcePlugin {
  OV_DECLARE_CLASS(TSwapSizePlugin, "TTavrixPlugin")

 public:
  static constexpr uint8_t kParameter = 8;
  static constexpr const char* kCommand = "free -m";
  // Language texts.
  static constexpr uint32_t kReadFailedText = 25;
  static constexpr uint32_t kBelowMinimumText = 26;
  static constexpr uint32_t kRemoteErrorText = 27;
  static constexpr uint32_t kNoNameNorLogonText = 96;
  static constexpr uint32_t kMinimumInvalidText = 97;
  static constexpr uint32_t kNameLabel = 98;
  static constexpr uint32_t kMinimumLabel = 99;
  static constexpr uint32_t kNameHelp = 153;
  static constexpr uint32_t kMinimumHelp = 154;
  static constexpr uint32_t kDescriptionText = 218;
  static constexpr uint32_t kPageTitle = 245;
  static constexpr uint32_t kReportLabel = 298;
  static constexpr uint32_t kReportHelp = 299;
  static constexpr uint32_t kFreeText = 349;
  static constexpr uint32_t kNameAndLogonText = 350;
  static constexpr uint32_t kWindowsPageTitle = 351;
  static constexpr uint32_t kUnixPageTitle = 352;
  static constexpr uint32_t kLogonFailedText = 474;
  // A host without swap space: the result, and the failure under a minimum above 0.
  static constexpr const char* kNoSwapText = "The host has no swap space.";
  static constexpr const char* kNoSwapBelowMinimumText =
      "The host has no swap space (minimum %.1f%% free).";

  TSwapSizePlugin();

  bool Test(bool regular) override;
  bool TestWindowsHost(bool regular) override;
  bool TestUnixHost(bool regular) override;
  bool ParseUnixOutput(const TString& output, bool regular) override;
  void LoadSettings(TDataFile* file, const TString& key) override;
  void SaveSettings(TDataFile* file) override;
  void BuildPropertiesPage(TPropertyPageList* pages) override;
  bool ParsePropertiesPage(const TPropertyRecord& form, TString& error, bool store) override;
  void CopyFrom(const TTavrixPlugin& other) override;
  uint32_t GetSize() const override;

  const TString& GetPagingFile() const { return m_pagingFile; }
  void SetPagingFile(const TString& name) { m_pagingFile = name; }
  float GetMinimum() const { return m_minimum; }
  void SetMinimum(float percent) { m_minimum = percent; }
  bool GetProcessReport() const { return m_processReport; }
  void SetProcessReport(bool on) { m_processReport = on; }

 protected:
  double GetStatisticsThreshold() const override { return m_minimum; }

 private:
  // Judges a host without swap: nothing free, so only a minimum of 0 passes; no value stored.
  bool JudgeNoSwap(bool regular);

  TString m_pagingFile;
  float m_minimum = 50.0f;
  bool m_processReport = false;
};

}  // namespace ov
